#!/usr/bin/env bash
# Times a plain rebuild of two large generated databases against a copy of
# their three files, the floor for anything that rewrites them, and against
# baseline-rebuild, the same job done with one seek and one small read or
# write per record access and the name tree walked on disk. The run forces
# its new files onto the disk before it puts them in place, so the copy is
# timed twice: as cp leaves it (in the page cache), and with the copied
# files and their directory synced as the run syncs its own.
#
# Usage: tools/bench.sh [BUILD_DIR]     (default: build)
#
# Builds nothing: BUILD_DIR must hold paf-gen and vortanelle, and
# baseline-rebuild for the baseline columns. Each database (65,000
# individuals, 30,000 marriages, 65,000 names) comes in two orders: random,
# and sorted, where the names reach the rebuild in ascending order, the
# worst case for an unbalanced tree. Wall times of the copies and the
# program are the best of REPEAT tries (default 3), each on a fresh copy,
# read from a nanosecond clock (the copy takes milliseconds, below the
# 10 ms steps of /usr/bin/time); the peak memory is /usr/bin/time's %M.
#
# The baseline runs once, on a fresh copy, and is stopped after
# BASELINE_LIMIT seconds (default 600). A stopped baseline is shown as
# "> LIMIT" and its ratio as "> N", a lower bound, with the record it had
# reached. On the sorted database it walks the whole right spine of the
# tree for every name, so its time grows with the square of the size; a
# second table times the sorted order at the smaller sizes of SIZES
# (individuals and names each; default "2000 4000 8000", empty to skip)
# to show the growth. A baseline that finishes must leave the same files
# as the program.
set -euo pipefail

build=${1:-build}
repeat=${REPEAT:-3}
limit=${BASELINE_LIMIT:-600}
sizes_list=${SIZES-2000 4000 8000}
gen=$build/paf-gen
prog=$build/vortanelle
base=$build/baseline-rebuild
timer=/usr/bin/time
files=(INDIV2.DAT MARR2.DAT NAME2.DAT)

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $timer ]] || fail "$timer is missing; install it with: apt-get install time"
[[ -x $gen ]] || fail "$gen is missing; build the paf-gen target first"
command -v timeout >/dev/null || fail "timeout (coreutils) is missing"
[[ $limit =~ ^[1-9][0-9]*$ ]] || fail "BASELINE_LIMIT must be a whole number of seconds"
have_prog=1
if [[ ! -x $prog ]]; then
  echo "bench: $prog is missing; timing the copies only" >&2
  have_prog=0
elif ! "$prog" --version >/dev/null 2>&1 </dev/null; then
  echo "bench: $prog --version fails; timing the copies only" >&2
  have_prog=0
fi
have_base=1
if [[ ! -x $base ]]; then
  echo "bench: $base is missing; no baseline" >&2
  have_base=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vortanelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# Individuals, marriages and names of a database of $1 individuals, in the
# proportions of the large one.
sizes_for() {
  echo "--individuals $1 --marriages $(($1 * 30000 / 65000)) --names $1"
}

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
# Enter at the closing prompt. The last run's files stay in $work/run.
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

# Prints the baseline's wall time in seconds on a fresh copy of database
# $1, or "stopped" when the limit stopped it; its report of how far it got
# is left in $work/baseline.err. A finished baseline must leave the files
# the program's last run left.
time_baseline() {
  local dir=$work/baseline start elapsed status=0 f
  fresh_copy "$1" "$dir"
  start=$(now_ns)
  timeout -k 10 "$limit" "$base" "$dir" 2>"$work/baseline.err" || status=$?
  elapsed=$(($(now_ns) - start))
  if ((status == 124 || status == 137)); then
    echo stopped
    return
  fi
  ((status == 0)) || fail "the baseline on $1 failed: $(cat "$work/baseline.err")"
  if ((have_prog)); then
    for f in "${files[@]}"; do
      cmp -s "$dir/$f" "$work/run/$f" ||
        fail "the baseline and the program leave different $f for $1"
    done
  fi
  awk -v ns="$elapsed" 'BEGIN { printf "%.4f", ns / 1e9 }'
}

# Prints the baseline's time and its ratio to the program's time $2 as two
# tab-separated fields, from time_baseline's output $1; a stopped baseline
# gives lower bounds, "-" stands where there is nothing.
baseline_fields() {
  awk -v b="$1" -v r="$2" -v limit="$limit" 'BEGIN {
    known = r != "-" && r > 0
    if (b == "") { printf "-\t-\n"; exit }
    if (b == "stopped") {
      printf "> %d\t%s\n", limit, known ? sprintf("> %d", limit / r) : "-"
      exit
    }
    printf "%.4f\t%s\n", b, known ? sprintf("%.0f", b / r) : "-" }'
}

# Keeps a line for the notes under the tables when the baseline on
# database $1 was stopped.
note_stop() {
  [[ $2 == stopped ]] || return 0
  local reached
  reached=$(grep -o 'before M*RIN [0-9]* of [0-9]*' "$work/baseline.err" || true)
  notes+=("$1: the baseline was stopped after $limit s${reached:+, $reached}")
}

# Generates database $2 in the order $1 with the paf-gen options $3.
generate() {
  # shellcheck disable=SC2086  # $3 is a list of options
  "$gen" $3 --order "$1" --no-alpha "$2" >/dev/null ||
    fail "paf-gen failed for the $1 order"
}

notes=()
rows=()
for order in random sorted; do
  db=$work/$order
  generate "$order" "$db" "$(sizes_for 65000)"
  copy=$(time_copy "$db")
  synced=$(time_copy "$db" sync)
  if ((have_prog)); then
    result=$(time_run "$db") || exit 1
    read -r run peak <<<"$result"
  else
    run=- peak=-
  fi
  baseline=""
  if ((have_base)); then
    baseline=$(time_baseline "$db") || exit 1
    note_stop "$order" "$baseline"
  fi
  IFS=$'\t' read -r base_s base_ratio <<<"$(baseline_fields "$baseline" "$run")"
  rows+=("$(awk -v o="$order" -v c="$copy" -v s="$synced" -v r="$run" -v k="$peak" \
      -v b="$base_s" -v br="$base_ratio" 'BEGIN {
    prog = r == "-" ? "-" : sprintf("%.4f", r)
    ratio = r != "-" && c > 0 ? sprintf("%.1f", r / c) : "-"
    sratio = r != "-" && s > 0 ? sprintf("%.1f", r / s) : "-"
    mb = k == "-" ? "-" : sprintf("%.1f", k / 1024)
    printf "%-10s %9.4f %12.4f %10s %11s %13s %18s %17s %12s",
      o, c, s, prog, b, ratio, sratio, br, mb }')")
  rm -rf "$db"
done

printf '%-10s %9s %12s %10s %11s %13s %18s %17s %12s\n' database copy_s \
  copy+sync_s program_s baseline_s program/copy program/copy+sync \
  baseline/program peak_RSS_MB
printf '%s\n' "${rows[@]}"

if [[ -n $sizes_list ]] && ((have_prog && have_base)); then
  echo
  echo "sorted order at smaller sizes (individuals = names, marriages in proportion):"
  printf '%-12s %10s %11s %17s\n' individuals program_s baseline_s baseline/program
  for n in $sizes_list; do
    db=$work/sorted-$n
    generate sorted "$db" "$(sizes_for "$n")"
    result=$(time_run "$db") || exit 1
    read -r run _ <<<"$result"
    baseline=$(time_baseline "$db") || exit 1
    note_stop "sorted $n" "$baseline"
    IFS=$'\t' read -r base_s base_ratio <<<"$(baseline_fields "$baseline" "$run")"
    printf '%-12s %10.4f %11s %17s\n' "$n" "$run" "$base_s" "$base_ratio"
    rm -rf "$db"
  done
fi

if ((${#notes[@]})); then
  echo
  printf '%s\n' "${notes[@]}"
fi
