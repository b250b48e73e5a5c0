#!/usr/bin/env bash
# The Windows build: installs the MinGW-w64 cross compiler, GoogleTest's
# sources and Wine, runs tools/windows-check.sh (the cross-built unit
# tests under Wine, and vortanelle.exe against the Linux build), then
# makes the zip for Windows users with the commands of docs/DEVELOPING.md,
# run as they are written there, and checks what the zip holds.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake g++ ninja-build libgtest-dev libgmock-dev \
  googletest g++-mingw-w64-x86-64-posix wine64

# The zip is made whatever the check found, and the check's verdict kept.
checked=0
tools/windows-check.sh || checked=$?

# The indented lines of the section "Windows" of docs/DEVELOPING.md, in
# which a line that ends in "\" goes on in the next.
commands=$(awk '/^## / { on = ($0 == "## Windows") } on && /^    / { print substr($0, 5) }' \
  docs/DEVELOPING.md)
if ! grep -q 'cpack -G ZIP' <<<"$commands"; then
  echo "ci-windows: docs/DEVELOPING.md gives no command that makes the zip:" >&2
  printf '%s\n' "$commands" >&2
  exit 1
fi
rm -f build-windows/vortanelle-*-win64.zip
echo "== The commands of docs/DEVELOPING.md"
printf '%s\n' "$commands"
bash -euo pipefail -c "$commands"

zips=(build-windows/vortanelle-*-win64.zip)
if [ "${#zips[@]}" -ne 1 ] || [ ! -f "${zips[0]}" ]; then
  echo "ci-windows: the commands made no zip in build-windows/" >&2
  exit 1
fi
zip=$(realpath "${zips[0]}")
listed=$(cmake -E tar tf "$zip" | sort)
expected=$(printf '%s\n' LICENSE.txt README.txt vortanelle.exe vortanelle.txt)
if [ "$listed" != "$expected" ]; then
  printf 'ci-windows: %s holds:\n%s\n' "$zip" "$listed" >&2
  exit 1
fi

# What a Windows user unpacks: texts with CR LF line ends, and a program
# that runs and tells its version and help as the Linux build does.
unpacked=$(mktemp -d)
export WINEPREFIX="$unpacked/wine" WINEDEBUG=-all
wine=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo "$(dirname "$wine")/wineserver")
trap '"$wineserver" -k >/dev/null 2>&1 || true; rm -rf "$unpacked"' EXIT
(cd "$unpacked" && cmake -E tar xf "$zip")
for text in LICENSE.txt README.txt vortanelle.txt; do
  file=$unpacked/$text
  if [ ! -s "$file" ] || grep -q $'[^\r]$' "$file"; then
    echo "ci-windows: $text has lines that do not end in CR LF" >&2
    exit 1
  fi
done
for option in --version '/?'; do
  linux_option=$option
  if [ "$option" = '/?' ]; then linux_option=--help; fi
  if ! diff <("$wine" "$unpacked/vortanelle.exe" "$option" | tr -d '\r') \
            <(build/vortanelle "$linux_option") >&2; then
    echo "ci-windows: vortanelle.exe $option from the zip says other than vortanelle $linux_option" >&2
    exit 1
  fi
done
echo "ci-windows: $zip made; it holds $(tr '\n' ' ' <<<"$listed")and its program runs"
exit "$checked"
