#!/usr/bin/env bash
# tools/ensure-packages.sh with dpkg-query, apt-get, sudo and id replaced
# by stubs that log their calls: a missing package is installed as root
# directly, otherwise through sudo, and without sudo it is named and
# nothing is run; installed packages are left alone.
#   ensure_packages_test.sh SOURCE_DIR
set -euo pipefail
script=${1:?usage: ensure_packages_test.sh SOURCE_DIR}/tools/ensure-packages.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "ensure-packages test: $*" >&2
  exit 1
}

# Stubs: "have" lists the installed packages, "uid" the user's id.
stub() {
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$scratch/bin/$1"
  chmod +x "$scratch/bin/$1"
}
mkdir "$scratch/bin"
for tool in bash env grep cat; do ln -s "$(command -v "$tool")" "$scratch/bin/$tool"; done
stub dpkg-query 'grep -qx "${@: -1}" "$STUBS/have" && printf "install ok installed"; exit 0'
stub apt-get 'echo "apt-get $* (uid $(cat "$STUBS/uid"))" >>"$STUBS/log"'
stub id 'cat "$STUBS/uid"'
with_sudo() { stub sudo 'echo 0 >"$STUBS/uid"; "$@"'; }
without_sudo() { rm -f "$scratch/bin/sudo"; }

run() {  # uid, then the packages asked for; gives the exit status
  echo "$1" >"$scratch/uid"
  shift
  : >"$scratch/log"
  STUBS=$scratch PATH=$scratch/bin "$script" "$@" 2>"$scratch/err" && return 0
  return $?
}

printf 'cmake\ng++\n' >"$scratch/have"
install_line="apt-get install -y --no-install-recommends libgtest-dev libgmock-dev (uid 0)"

without_sudo
run 1000 cmake g++ || fail "all installed: exit $?"
[ ! -s "$scratch/log" ] || fail "all installed, yet: $(cat "$scratch/log")"

run 0 cmake libgtest-dev g++ libgmock-dev || fail "as root: exit $?"
grep -qx "$install_line" "$scratch/log" || fail "as root: $(cat "$scratch/log")"

with_sudo
run 1000 cmake libgtest-dev libgmock-dev || fail "with sudo: exit $?"
grep -qx "$install_line" "$scratch/log" || fail "with sudo: $(cat "$scratch/log")"
grep -q "with sudo" "$scratch/err" || fail "with sudo, no word of it: $(cat "$scratch/err")"

without_sudo
if run 1000 libgtest-dev libgmock-dev; then fail "without sudo it succeeded"; fi
[ ! -s "$scratch/log" ] || fail "without sudo, yet: $(cat "$scratch/log")"
grep -q "not installed: libgtest-dev libgmock-dev" "$scratch/err" ||
  fail "without sudo, the packages are not named: $(cat "$scratch/err")"

echo "ensure-packages test: root, sudo and neither behave"
