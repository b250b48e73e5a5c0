#!/usr/bin/env bash
# Times a full rebuild of generated databases against a durable copy of
# their three files that keeps the old ones, the floor for anything that
# replaces them safely and keeps what it replaced, and against
# baseline-rebuild, the same plain job done with one seek and one small
# read or write per record access and the name tree walked on disk.
#
# Usage: tools/bench.sh [BUILD_DIR]     (default: build)
#
# Builds nothing: BUILD_DIR must hold paf-gen, vortanelle and durable-copy,
# slow-flush.so for the rounds on a slow disk, and baseline-rebuild for the
# baseline columns. With OTHER set to the path of another vortanelle
# binary (an older build, say), that one runs in the same rounds too, so
# that the two are compared on the machine in the same state.
#
# The first table is the goal. Its databases: the largest (65,000
# individuals, 30,000 marriages, 65,000 names) in two orders, random, and
# sorted, where the names reach the rebuild in ascending order, the worst
# case for an unbalanced tree, each plain (synthetic places, the plain
# run) and with edits (United States places, all three kinds of edit:
# county term added in level 2, state names to codes in level 3, "USA"
# put into level four); then the same as users have them, with a third of
# the names unused (paf-gen --unused 33), a tenth of them a used name in
# capitals (--case-twins 10) and ALPHA.DAT present; and a database of
# 1,000 people as users have it. Last, for reference, the largest record
# files with only two names ("two-names-plain"), whose ratio is what the
# run's own work on the files costs when no slot misses the cache. Each
# case runs in three ways: on every processor the process may use
# ("all"), on one processor (taskset -c 0),
# and with every fsync and fdatasync made 10 ms slower through the
# slow-flush.so preload, as on a slow disk ("flush"). The program and
# durable-copy (each file copied into a fresh file, fdatasync'ed, the old
# file renamed aside and the copy renamed into its place, then the
# directory fsync'ed: no file is freed) run alternately ROUNDS times
# (default 7), each on a fresh copy, under the same processors, preload
# and /usr/bin/time. The table shows the median of the rounds' ratios
# program/copy, the median times, the median of the program's processor
# time (user + system) over its wall time, and its highest peak memory
# (/usr/bin/time's %M). Wall times are read from a nanosecond clock: the
# copy takes milliseconds, below the 10 ms steps of /usr/bin/time.
# CASES and WAYS narrow the table to the names given (such as
# CASES="random-plain users-random-edits" WAYS="all one").
#
# The second table keeps the older yardsticks of the plain cases: the copy
# as cp leaves it (in the page cache) and synced with sync, the best of
# REPEAT tries (default 3), and the baseline. GOAL_ONLY=1 leaves it out,
# and the third.
#
# The baseline runs once, on a fresh copy, and is stopped after
# BASELINE_LIMIT seconds (default 600). A stopped baseline is shown as
# "> LIMIT" and its ratio as "> N", a lower bound, with the record it had
# reached. On the sorted database it walks the whole right spine of the
# tree for every name, so its time grows with the square of the size; a
# third table times the sorted order at the smaller sizes of SIZES
# (individuals and names each; default "2000 4000 8000", empty to skip)
# to show the growth. A baseline that finishes must leave the same files
# as the program.
set -euo pipefail

build=${1:-build}
repeat=${REPEAT:-3}
rounds=${ROUNDS:-7}
limit=${BASELINE_LIMIT:-600}
sizes_list=${SIZES-2000 4000 8000}
gen=$build/paf-gen
prog=$build/vortanelle
base=$build/baseline-rebuild
floor=$build/durable-copy
shim=$build/slow-flush.so
other=${OTHER:-}
goal_only=${GOAL_ONLY:-0}
cases_wanted=${CASES:-}
ways_wanted=${WAYS:-all one flush}
timer=/usr/bin/time
files=(INDIV2.DAT MARR2.DAT NAME2.DAT)

fail() {
  echo "bench: $*" >&2
  exit 1
}

[[ -x $timer ]] || fail "$timer is missing; install it with: apt-get install time"
[[ -x $gen ]] || fail "$gen is missing; build the paf-gen target first"
command -v timeout >/dev/null || fail "timeout (coreutils) is missing"
[[ -x $floor ]] || fail "$floor is missing; build the durable-copy target first"
[[ $limit =~ ^[1-9][0-9]*$ ]] || fail "BASELINE_LIMIT must be a whole number of seconds"
[[ $rounds =~ ^[1-9][0-9]*$ ]] || fail "ROUNDS must be a whole number above 0"
have_prog=1
if [[ ! -x $prog ]]; then
  echo "bench: $prog is missing; timing the copies only" >&2
  have_prog=0
elif ! "$prog" --version >/dev/null 2>&1 </dev/null; then
  echo "bench: $prog --version fails; timing the copies only" >&2
  have_prog=0
fi
if [[ -n $other ]] && ! "$other" --version >/dev/null 2>&1 </dev/null; then
  fail "OTHER=$other does not run"
fi
if [[ $ways_wanted == *one* ]] && ! command -v taskset >/dev/null; then
  echo "bench: taskset (util-linux) is missing; no rounds on one processor" >&2
  ways_wanted=${ways_wanted//one/}
fi
if [[ $ways_wanted == *flush* ]] && [[ ! -e $shim ]]; then
  echo "bench: $shim is missing; no rounds on a slow disk" >&2
  ways_wanted=${ways_wanted//flush/}
fi
have_base=1
if [[ ! -x $base ]]; then
  echo "bench: $base is missing; no baseline" >&2
  have_base=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vortanelle-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

now_ns() { date +%s%N; }

# Runs a command under $timer, which writes "wall peak-KB user system"
# into file $1.
timed() {
  local out=$1
  shift
  "$timer" -o "$out" -f '%e %M %U %S' "$@"
}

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
  if [[ -e $1/ALPHA.DAT ]]; then cp "$1/ALPHA.DAT" "$2/"; fi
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

# The menu keys of each case, before the 7 that starts the run: 1 with
# counties in level 2 of every place, 3 with states in level 3, and 5.
plain_keys=""
edit_keys="12223333""5"

# The command words that put a command in way $1: all processors, one,
# or every flush 10 ms slower.
way_prefix() {
  case $1 in
    all) way=() ;;
    one) way=(taskset -c 0) ;;
    flush) way=(env "LD_PRELOAD=$shim") ;;
  esac
}

# Prints "nanoseconds peak-KB processor-seconds" of one run of program $3
# (default: the one built) on a fresh copy of database $1 with the menu
# keys $2, in the way $4 (default all): Enter at the title, Ctrl-P at the
# warning, the path, the keys and 7 at the menu, and Enter at the closing
# prompt. Its files stay in $work/run.
run_once() {
  local start elapsed dir=$work/run program=${3:-$prog}
  local -a way
  way_prefix "${4:-all}"
  fresh_copy "$1" "$dir"
  printf '\n\x10%s\n%s7\n\n' "$dir/" "$2" >"$work/keys"
  start=$(now_ns)
  if ! timed "$work/time.out" "${way[@]}" "$program" \
      <"$work/keys" >"$work/run.log" 2>&1; then
    echo "bench: the run on $1 failed; its last output:" >&2
    tail -c 2000 "$work/run.log" >&2
    cat "$work/time.out" >&2
    exit 1
  fi
  elapsed=$(($(now_ns) - start))
  echo "$elapsed $(tail -1 "$work/time.out" | awk '{ print $2, $3 + $4 }')"
}

# Prints the nanoseconds of one durable copy of a fresh copy of database
# $1, in the way $2. It runs under the same $timer as the program, so that
# the fork and wait of the timer, a millisecond or two, weigh on both
# sides of the ratio alike.
durable_once() {
  local start elapsed dir=$work/copy
  local -a way
  way_prefix "$2"
  fresh_copy "$1" "$dir"
  start=$(now_ns)
  timed "$work/copy-time.out" "${way[@]}" "$floor" "$dir" "${files[@]}" ||
    fail "durable-copy failed on $1"
  elapsed=$(($(now_ns) - start))
  echo "$elapsed"
}

# Prints, for program $3, "median-ratio median-program-s median-copy-s
# median-cpu/wall peak-KB" of the rounds whose lines are in file $1 (one
# line a round: copy-ns, then for each program ns, KB, cpu-s), the
# program's fields starting at field $2.
case_figures() {
  awk -v f="$2" '
    function median(a, n,   i, j, t) {
      for (i = 2; i <= n; i++)
        for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    { n++; ratio[n] = $f / $1; prog[n] = $f; copy[n] = $1; cpu[n] = $(f + 2) / ($f / 1e9)
      if ($(f + 1) > kb) kb = $(f + 1) }
    END { printf "%.2f %.4f %.4f %.2f %d", median(ratio, n), median(prog, n) / 1e9,
          median(copy, n) / 1e9, median(cpu, n), kb }' "$1"
}

# Runs ROUNDS rounds on database $1 with the menu keys $2 in the way $3,
# each a durable copy and then a run of the program (and of OTHER), so
# that all meet the machine in the same state; leaves a line a round in
# $work/rounds.
time_case() {
  local i line
  : >"$work/rounds"
  for ((i = 0; i < rounds; i++)); do
    line=$(durable_once "$1" "$3") || exit 1
    line+=" $(run_once "$1" "$2" "$prog" "$3")" || exit 1
    if [[ -n $other ]]; then line+=" $(run_once "$1" "$2" "$other" "$3")" || exit 1; fi
    echo "$line" >>"$work/rounds"
  done
}

# Prints "seconds peak-KB" of the best plain run on copies of database $1.
# The last run's files stay in $work/run.
time_run() {
  local best=0 peak=0 elapsed i result
  for ((i = 0; i < repeat; i++)); do
    result=$(run_once "$1" "$plain_keys") || exit 1
    read -r elapsed peak <<<"$result"
    ((best == 0 || elapsed < best)) && best=$elapsed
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

# The goal's cases: name, paf-gen options, and whether the edits run.
as_users="--unused 33 --case-twins 10"
goal_cases=(
  "random-plain|$(sizes_for 65000) --order random --no-alpha|plain"
  "random-edits|$(sizes_for 65000) --order random --places us --no-alpha|edits"
  "sorted-plain|$(sizes_for 65000) --order sorted --no-alpha|plain"
  "sorted-edits|$(sizes_for 65000) --order sorted --places us --no-alpha|edits"
  "users-random-plain|$(sizes_for 65000) --order random $as_users|plain"
  "users-random-edits|$(sizes_for 65000) --order random --places us $as_users|edits"
  "users-sorted-plain|$(sizes_for 65000) --order sorted $as_users|plain"
  "users-sorted-edits|$(sizes_for 65000) --order sorted --places us $as_users|edits"
  "users-1000-plain|$(sizes_for 1000) --order random $as_users|plain"
  "users-1000-edits|$(sizes_for 1000) --order random --places us $as_users|edits"
  # Not a goal case but its reference: the largest record files with two
  # names, so that every table a slot reads stays in the cache and what is
  # left is the run's own work on the files (reading, checking, writing,
  # reading back, the journal and the moves).
  "two-names-plain|--individuals 65000 --marriages 30000 --names 2 --no-alpha|plain"
)

if ((have_prog)); then
  printf '%-20s %-5s %10s %15s %20s %8s %12s' case way program_s durable_copy_s \
    median_program/copy cpu/wall peak_RSS_MB
  [[ -n $other ]] && printf ' %12s %18s %8s %12s' other_s median_other/copy cpu/wall peak_RSS_MB
  echo
  for entry in "${goal_cases[@]}"; do
    IFS='|' read -r name options kind <<<"$entry"
    if [[ -n $cases_wanted && " $cases_wanted " != *" $name "* ]]; then continue; fi
    db=$work/db-$name
    rm -rf "$db"
    # shellcheck disable=SC2086  # $options is a list of options
    "$gen" $options "$db" >/dev/null || fail "paf-gen failed for $name"
    keys=$plain_keys
    [[ $kind == edits ]] && keys=$edit_keys
    for w in $ways_wanted; do
      time_case "$db" "$keys" "$w"
      read -r ratio run copy cpu peak <<<"$(case_figures "$work/rounds" 2)"
      printf '%-20s %-5s %10.4f %15.4f %20.2f %8.2f %12.1f' "$name" "$w" "$run" "$copy" \
        "$ratio" "$cpu" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
      if [[ -n $other ]]; then
        read -r ratio run copy cpu peak <<<"$(case_figures "$work/rounds" 5)"
        printf ' %12.4f %18.2f %8.2f %12.1f' "$run" "$ratio" "$cpu" \
          "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')"
      fi
      echo
    done
    rm -rf "$db"
  done
  echo
fi
((goal_only)) && exit 0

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
