#!/usr/bin/env bash
# The Windows build: installs the MinGW-w64 cross compiler, GoogleTest's
# sources, Wine and groff, runs tools/windows-check.sh (the cross-built
# unit tests under Wine, and vortanelle.exe against the Linux build), then
# makes the zip for Windows users with CPack.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake g++ ninja-build libgtest-dev libgmock-dev \
  googletest g++-mingw-w64-x86-64-posix wine64 groff-base

# The zip is made whatever the check found, and the check's verdict kept.
checked=0
tools/windows-check.sh || checked=$?

# The zip for Windows users: vortanelle.exe, README.txt and the manual as
# plain text, the two texts with CR LF line ends.
windows_build=${VORTANELLE_WINDOWS_BUILD:-build-windows}
cmake --build "$windows_build" --target vortanelle windows-texts
rm -f "$windows_build"/vortanelle-*-win64.zip
(cd "$windows_build" && cpack -G ZIP)
zip=$(ls "$windows_build"/vortanelle-*-win64.zip)
listed=$(cmake -E tar tf "$zip" | sort)
expected=$(printf '%s\n' README.txt vortanelle.exe vortanelle.txt)
if [ "$listed" != "$expected" ]; then
  printf 'ci-windows: %s holds:\n%s\n' "$zip" "$listed" >&2
  exit 1
fi
for text in README.txt vortanelle.txt; do
  file=$windows_build/windows-texts/$text
  if grep -q $'[^\r]$' "$file" || [ ! -s "$file" ]; then
    echo "ci-windows: $text has lines that do not end in CR LF" >&2
    exit 1
  fi
done
echo "ci-windows: $zip made"
exit "$checked"
