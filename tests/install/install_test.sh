#!/usr/bin/env bash
# Installs the build, stripped as the README says, into a temporary prefix
# and checks what arrives there: exactly the program, its compressed
# manual page, copyright and changelog; the program carries no symbols
# and runs; and the page renders without a single warning.
#   install_test.sh BUILD_DIR BUILT_BINARY
set -euo pipefail

build=${1:?usage: install_test.sh BUILD_DIR BUILT_BINARY}
built=${2:?usage: install_test.sh BUILD_DIR BUILT_BINARY}

nl=$'\n'

fail() {
  echo "install test: $*" >&2
  exit 1
}

if ! command -v man >/dev/null 2>&1; then
  fail "'man' is not installed; install the Debian packages man-db and" \
       "groff-base (apt-get install man-db groff-base)"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

unset DESTDIR
cmake --install "$build" --prefix "$prefix" --strip >"$scratch/log" 2>&1 ||
  fail "cmake --install --strip failed:$nl$(cat "$scratch/log")"

program=$prefix/bin/vortanelle
page=$prefix/share/man/man1/vortanelle.1.gz

expected=$(printf '%s\n' bin/vortanelle share/doc/vortanelle/changelog.gz \
  share/doc/vortanelle/copyright share/man/man1/vortanelle.1.gz)
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort)
[ "$installed" = "$expected" ] ||
  fail "installed files differ; expected:$nl$expected${nl}got:$nl$installed"
[ -x "$program" ] || fail "$program is not executable"
if readelf -S "$program" | grep -Eq '\.(symtab|debug_info)'; then
  fail "$program is not stripped"
fi
[ "$(stat -c %s "$program")" -lt "$(stat -c %s "$built")" ] ||
  fail "$program is no smaller than the unstripped build"
for compressed in "$page" "$prefix/share/doc/vortanelle/changelog.gz"; do
  gzip -t "$compressed" || fail "$compressed is no gzip file"
done

# The installed program is the one just built, and it runs.
for option in --version --help; do
  out=$("$program" "$option") || fail "$program $option exited with $?"
  [ "$out" = "$("$built" "$option")" ] ||
    fail "$program $option prints other text than the built program"
done
[[ $("$program" --version) == "vortanelle "[0-9]* ]] ||
  fail "unexpected --version output: $("$program" --version)"

# Render as a user would, in a UTF-8 locale at 80 columns, with every
# groff warning on; anything on standard error fails the test.
warnings=$scratch/warnings
rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat \
           man --warnings=w -l "$page" 2>"$warnings") ||
  fail "man -l $page failed: $(cat "$warnings")"
[ ! -s "$warnings" ] || fail "man -l $page warns:$nl$(cat "$warnings")"
grep -q '^NAME' <<<"$rendered" || fail "man -l $page rendered no NAME section"
grep -q 'vortanelle .* rebuild the name file' <<<"$rendered" ||
  fail "man -l $page rendered no name line"

echo "install test: $program and $page installed and working"
