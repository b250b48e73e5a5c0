#!/usr/bin/env bash
# The Debian package: installs what it takes to make and check one, builds
# the program in build-package/, makes the .deb with CPack, checks that it
# holds the program, its compressed manual page, copyright and changelog,
# and the changelog's version, and runs lintian on it, which must report
# no error and no warning.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake g++ ninja-build dpkg-dev lintian

build=build-package
source tools/generator.sh
choose_generator "$build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORTANELLE_TESTS=OFF
cmake --build "$build" --parallel "$(nproc)"
rm -f "$build"/vortanelle_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/vortanelle_*.deb)

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/vortanelle ./usr/share/man/man1/vortanelle.1.gz \
    ./usr/share/doc/vortanelle/copyright ./usr/share/doc/vortanelle/changelog.gz; do
  grep -qx "$path" <<<"$contents" || {
    echo "ci-package: $deb lacks $path" >&2
    exit 1
  }
done

# The package carries the version of the changelog's newest entry.
packaged=$(dpkg-deb -f "$deb" Version)
logged=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [ "$packaged" != "$logged" ]; then
  echo "ci-package: $deb is version $packaged, the changelog's newest entry $logged" >&2
  exit 1
fi

lintian --fail-on error,warning "$deb"
echo "ci-package: $deb made, complete and lintian clean"
