#!/usr/bin/env bash
# Times a plain rebuild of two large generated databases against a copy of
# their three files, the floor for anything that rewrites them. The run
# forces its new files onto the disk before it puts them in place, so the
# copy is timed twice: as cp leaves it (in the page cache), and with the
# copied files and their directory synced as the run syncs its own.
#
# Usage: tools/bench.sh [BUILD_DIR]     (default: build)
#
# Builds nothing: BUILD_DIR must hold paf-gen and vortanelle. Each database
# (65,000 individuals, 30,000 marriages, 65,000 names) comes in two orders:
# random, and sorted, where the names reach the rebuild in ascending order,
# the worst case for an unbalanced tree. Wall times are the best of REPEAT
# tries (default 3), each on a fresh copy, read from a nanosecond clock
# (the copy takes milliseconds, below the 10 ms steps of /usr/bin/time);
# the peak memory is /usr/bin/time's %M.
set -euo pipefail

build=${1:-build}
repeat=${REPEAT:-3}
gen=$build/paf-gen
prog=$build/vortanelle
timer=/usr/bin/time
files=(INDIV2.DAT MARR2.DAT NAME2.DAT)
sizes=(--individuals 65000 --marriages 30000 --names 65000)

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $timer ]] || fail "$timer is missing; install it with: apt-get install time"
[[ -x $gen ]] || fail "$gen is missing; build the paf-gen target first"
have_prog=1
if [[ ! -x $prog ]]; then
  echo "bench: $prog is missing; timing the copies only" >&2
  have_prog=0
elif ! "$prog" --version >/dev/null 2>&1 </dev/null; then
  echo "bench: $prog --version fails; timing the copies only" >&2
  have_prog=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vortanelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# Copies the three files of database $1 into a fresh directory $2.
fresh_copy() {
  rm -rf "$2"
  mkdir "$2"
  cp "${files[@]/#/$1/}" "$2/"
}

# Prints the best wall time in seconds of copying database $1; with $2 set
# to "sync", the copies and their directory are synced too.
time_copy() {
  local best=0 start elapsed i
  for ((i = 0; i < repeat; i++)); do
    rm -rf "$work/copy"
    mkdir "$work/copy"
    start=$(now_ns)
    cp "${files[@]/#/$1/}" "$work/copy/"
    if [[ ${2:-} == sync ]]; then sync "${files[@]/#/$work/copy/}" "$work/copy"; fi
    elapsed=$(($(now_ns) - start))
    ((best == 0 || elapsed < best)) && best=$elapsed
  done
  awk -v ns="$best" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# Prints "seconds peak-KB" of the best plain run on copies of database $1:
# Enter at the title, Ctrl-P at the warning, the path, 7 at the menu and
# Enter at the closing prompt.
time_run() {
  local best=0 peak=0 start elapsed i dir=$work/run
  for ((i = 0; i < repeat; i++)); do
    fresh_copy "$1" "$dir"
    printf '\n\x10%s\n7\n\n' "$dir/" >"$work/keys"
    start=$(now_ns)
    if ! "$timer" -o "$work/time.out" -f '%e %M' "$prog" \
        <"$work/keys" >"$work/run.log" 2>&1; then
      echo "bench: the run on $1 failed; its last output:" >&2
      tail -c 2000 "$work/run.log" >&2
      cat "$work/time.out" >&2
      exit 1
    fi
    elapsed=$(($(now_ns) - start))
    ((best == 0 || elapsed < best)) && best=$elapsed
    peak=$(tail -1 "$work/time.out" | awk '{ print $2 }')
  done
  awk -v ns="$best" -v kb="$peak" 'BEGIN { printf "%.4f %d", ns / 1e9, kb }'
}

rows=()
for order in random sorted; do
  db=$work/$order
  "$gen" "${sizes[@]}" --order "$order" --no-alpha "$db" >/dev/null ||
    fail "paf-gen failed for the $order order"
  copy=$(time_copy "$db")
  synced=$(time_copy "$db" sync)
  if ((have_prog)); then
    result=$(time_run "$db") || exit 1
    read -r run peak <<<"$result"
    rows+=("$(awk -v o="$order" -v c="$copy" -v s="$synced" -v r="$run" -v k="$peak" 'BEGIN {
      ratio = c > 0 ? sprintf("%.1f", r / c) : "-"
      sratio = s > 0 ? sprintf("%.1f", r / s) : "-"
      printf "%-10s %10.4f %12.4f %10.4f %10s %12s %12.1f", o, c, s, r, ratio, sratio, k / 1024 }')")
  else
    rows+=("$(printf '%-10s %10.4f %12.4f %10s %10s %12s %12s' "$order" "$copy" "$synced" - - - -)")
  fi
done

printf '%-10s %10s %12s %10s %10s %12s %12s\n' database copy_s copy+sync_s run_s run/copy run/copy+sync peak_RSS_MB
printf '%s\n' "${rows[@]}"
