#!/usr/bin/env bash
# Cross-builds the Windows program and its unit tests with MinGW-w64 into
# build-windows/, runs the tests under Wine, then runs vortanelle.exe under
# Wine and the Linux build side by side on copies of the sample database
# with the same scripted dialogues: the files they leave must be the same,
# byte for byte. Texts written for a person (*.txt, the screen) are
# compared too, once the data directory, the time and the line ends, which
# differ by platform, are masked.
#
# The console itself is tried on a pseudo-terminal: the editing keys at the
# path prompt, and the request for a larger window.
#
# Installs nothing: needs the Debian packages g++-mingw-w64-x86-64-posix,
# googletest and wine64 (.ci/run installs them) and the Linux build, which
# tools/build.sh makes when it is missing. VORTANELLE_LINUX_BUILD and
# VORTANELLE_WINDOWS_BUILD name other build directories.
set -euo pipefail
cd "$(dirname "$0")/.."

linux_build=${VORTANELLE_LINUX_BUILD:-build}
windows_build=${VORTANELLE_WINDOWS_BUILD:-build-windows}
started=$SECONDS

# Debian's wine64 without the wine package puts its loader outside PATH.
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
if [ ! -x "$wine" ]; then
  echo "windows-check: no Wine loader (package wine64)" >&2
  exit 1
fi
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")

work=$(mktemp -d)
export WINEPREFIX="$work/wine" WINEDEBUG=-all
cleanup() {
  "$wineserver" -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ ! -x "$linux_build/vortanelle" ] || [ ! -x "$linux_build/paf-gen" ]; then
  if [ "$linux_build" != build ]; then
    echo "windows-check: no Linux build in $linux_build" >&2
    exit 1
  fi
  tools/build.sh
fi

source tools/generator.sh
choose_generator "$windows_build"
if [ ! -f "$windows_build/CMakeCache.txt" ]; then
  cmake -S . -B "$windows_build" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$windows_build" --parallel "$(nproc)" \
  --target vortanelle vortanelle_tests
built=$SECONDS

failures=0

# The first start of Wine makes its prefix, which takes a few seconds.
echo "== Unit tests under Wine"
if ! "$wine" "$windows_build/vortanelle_tests.exe"; then
  echo "windows-check: unit tests failed under Wine" >&2
  failures=$((failures + 1))
fi
tested=$SECONDS

# Wine's drive Z: is the Linux root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Masks what differs by platform in a text: CR LF, the data directory as
# typed and as normalised, and times (a backup folder's name holds one);
# on the closing screen also the program's name in a command, where the
# longer name and directory break the command's line, and the separator
# of a path in the backup folder.
mask() {
  TYPED="$2" NORMAL="$3" perl -pe '
    s/\r\n/\n/g;
    s/\Q$ENV{NORMAL}\E/<data>/g;
    s/\Q$ENV{TYPED}\E/<data>/g;
    s/\d{4}-\d\d-\d\d \d\d:\d\d:\d\d/<time>/g;
    s/\d{8}-\d{6}/<time>/g;
    s/\bvortanelle\.exe --/vortanelle --/g;
    s/(vortanelle-backup-<time>)\\/$1\//g;
  ' "$1" | perl -0pe 's/(vortanelle --(?:check|undo))\n</$1 </g'
}

# A file's path inside its run, with the time in a backup folder's name
# masked.
masked_name() { sed -E 's/[0-9]{8}-[0-9]{6}/<time>/' <<<"$1"; }

# Compares the files of the two runs, byte for byte or, for texts, masked;
# gives non-zero on any difference.
compare_runs() {
  local lin=$1 win=$2 lin_typed=$3 win_typed=$4
  local -A win_files=()
  local file key other same=0
  while IFS= read -r file; do
    win_files[$(masked_name "$file")]=$file
  done < <(cd "$win" && find . -type f)
  while IFS= read -r file; do
    key=$(masked_name "$file")
    other=${win_files[$key]:-}
    if [ -z "$other" ]; then
      echo "  $key: only on Linux" >&2
      return 1
    fi
    unset 'win_files[$key]'
    if [[ "$file" == *.txt ]]; then
      if ! diff <(mask "$lin/$file" "$lin_typed" "$lin_typed/") \
                <(mask "$win/$other" "$win_typed" "$win_typed\\") >&2; then
        echo "  $key differs" >&2
        return 1
      fi
    elif ! cmp "$lin/$file" "$win/$other" >&2; then
      return 1
    fi
    same=$((same + 1))
  done < <(cd "$lin" && find . -type f | sort)
  for key in "${!win_files[@]}"; do
    echo "  $key: only under Wine" >&2
    return 1
  done
  echo "  $same files the same"
}

# The directory as typed under Wine, in one of the forms Windows takes:
# drive and backslashes (the default), drive and forward slashes, or
# relative to the current directory (the run's folder).
typed_path() {
  case "$1" in
    slashes) printf 'Z:%s' "$2" ;;
    relative) basename "$2" ;;
    *) windows_path "$2" ;;
  esac
}

# name, paf-gen options, menu keys (options, level answers, 7 to run),
# form of the typed directory.
dialogues=(
  "plain||7|"
  "county terms||12227|"
  "state codes||33337|"
  "county terms, state codes and USA||1222""3333""57|"
  "delete terms, state names, no USA||2333""4444""67|"
  "plain, lower-case file names|--case lower|7|"
  "plain, typed with forward slashes||7|slashes"
  "county terms, typed relative to the current directory||12227|relative"
)

echo "== The same dialogues on Linux and under Wine"
windows_exe=$(realpath "$windows_build/vortanelle.exe")
"$linux_build/paf-gen" --sample "$work/sample" >/dev/null
"$linux_build/paf-gen" --sample --case lower "$work/sample-lower" >/dev/null
compared=0
for dialogue in "${dialogues[@]}"; do
  IFS='|' read -r name gen_options keys form <<<"$dialogue"
  source_db="$work/sample"
  if [ -n "$gen_options" ]; then source_db="$work/sample-lower"; fi
  run="$work/run$compared"
  mkdir -p "$run"
  cp -r "$source_db" "$run/lin"
  cp -r "$source_db" "$run/win-data"
  lin_typed="$run/lin"
  win_typed=$(typed_path "$form" "$run/win-data")
  echo "-- $name: menu keys $keys"
  lin_status=0
  win_status=0
  printf '\n\x10%s\n%s\n\n' "$lin_typed" "$keys" |
    "$linux_build/vortanelle" >"$run/lin.screen" 2>&1 || lin_status=$?
  printf '\n\x10%s\n%s\n\n' "$win_typed" "$keys" |
    (cd "$run" && "$wine" "$windows_exe") \
      >"$run/win.screen" 2>&1 || win_status=$?
  ok=1
  if [ "$lin_status" -ne 0 ] || [ "$win_status" -ne 0 ]; then
    echo "  exit status: Linux $lin_status, Windows $win_status" >&2
    ok=0
  fi
  # What the program shows for the directory, with its closing backslash.
  win_shown=$win_typed
  if [ "$form" = slashes ]; then win_shown=$(windows_path "$run/win-data"); fi
  if [ "$ok" = 1 ] && ! compare_runs "$run/lin" "$run/win-data" "$lin_typed" \
      "$win_shown"; then
    ok=0
  fi
  if [ "$ok" = 1 ] && ! cmp -s \
      <(mask "$run/lin.screen" "$lin_typed" "$lin_typed/") \
      <(mask "$run/win.screen" "$win_typed" "$win_shown\\"); then
    echo "  the screens differ" >&2
    ok=0
  fi
  if [ "$ok" = 1 ]; then
    echo "  same files and screen"
  else
    failures=$((failures + 1))
  fi
  compared=$((compared + 1))
done

# The console itself. Wine makes a console of a pseudo-terminal (given by
# script), so that the keys reach the program as the key events of a
# console, and its window has the terminal's size. Runs vortanelle.exe in
# directory $3 on one of $1 columns and $2 rows; once the screen shows $4
# the keys $5 are typed. The terminal is raw from the start, so that its
# own line editing never takes a key before Wine's console does.
# The screen goes to $6; gives the exit status (124 when the program was
# still waiting after a minute; wineserver -k ends it at the latest).
console_dialogue() {
  local columns=$1 rows=$2 dir=$3 shown=$4 keys=$5 screen=$6
  local seen="" c status=0
  coproc CONSOLE {
    cd "$dir" && exec timeout 60 script -qec \
      "stty raw -echo cols $columns rows $rows; exec '$wine' '$windows_exe'" /dev/null
  }
  local from=${CONSOLE[0]} to=${CONSOLE[1]} pid=$CONSOLE_PID
  while [[ "$seen" != *"$shown"* ]]; do
    if ! IFS= read -r -N 1 -t 30 -u "$from" c; then
      echo "  the screen never showed \"$shown\"" >&2
      printf '%s' "$seen" >"$screen"
      kill "$pid" 2>/dev/null || true
      return 1
    fi
    seen+=$c
  done
  printf '%s' "$keys" >&"$to"
  { printf '%s' "$seen"; cat <&"$from"; } >"$screen"
  wait "$pid" || status=$?
  return "$status"
}

echo "== The console under Wine"
consoles=0
run="$work/console-edit"
mkdir -p "$run"
cp -r "$work/sample" "$run/lin"
cp -r "$work/sample" "$run/win-data"
echo "-- the path typed with the editing keys, at 80x25: menu keys 12227"
# Ctrl-U drops the junk; Left, Backspace, Home, Delete and End mend the
# rest; the blanks at both ends go.
win_path=$(windows_path "$run/win-data")
typed="${win_path:0:${#win_path}-3}X${win_path: -3}"
printf -v keys '\r\x10junk\x15  %s\e[D\e[D\e[D\x7f\e[H\e[3~\e[3~\e[FQ\x7f  \r%s\r\r' \
  "$typed" 12227
printf '\n\x10%s\n%s\n\n' "$run/lin" 12227 |
  "$linux_build/vortanelle" >"$run/lin.screen" 2>&1 || true
win_status=0
console_dialogue 80 25 "$run" "Press <ENTER> to continue" "$keys" "$run/win.screen" ||
  win_status=$?
if [ "$win_status" -eq 0 ] && compare_runs "$run/lin" "$run/win-data" "$run/lin" "$win_path"
then
  echo "  same files"
else
  echo "  exit status $win_status" >&2
  failures=$((failures + 1))
fi
consoles=$((consoles + 1))

run="$work/console-small"
mkdir -p "$run"
cp -r "$work/sample" "$run/win-data"
echo "-- a console of 60x20: Enter asks again, Q quits"
win_status=0
console_dialogue 60 20 "$run" "press Q to quit." $'\rq' "$run/win.screen" || win_status=$?
requests=$(grep -c -F "(this one is 60x20)." "$run/win.screen" || true)
if [ "$win_status" -eq 0 ] && [ "$requests" -ge 2 ] &&
    grep -q -F "No file was changed." "$run/win.screen" &&
    diff -r "$work/sample" "$run/win-data" >&2; then
  echo "  asked $requests times, quit, no file changed"
else
  echo "  exit status $win_status, asked $requests times" >&2
  failures=$((failures + 1))
fi
consoles=$((consoles + 1))

echo "windows-check: build $((built - started)) s, unit tests" \
  "$((tested - built)) s, $compared dialogues and $consoles on the console" \
  "$((SECONDS - tested)) s, $failures failures"
[ "$failures" -eq 0 ]
