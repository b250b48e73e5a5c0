#!/usr/bin/env bash
# Configures and builds into build/ (Ninja when it is installed); with
# target names, builds only those. Configures every time: it takes a
# moment, and so a configure that failed, or a package installed since,
# is never left behind. VORTANELLE_CMAKE_OPTIONS adds options to the
# configure (such as -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON, to build as
# on a machine without GoogleTest).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh
choose_generator build
read -r -a extra <<<"${VORTANELLE_CMAKE_OPTIONS:-}"
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}"
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build --parallel "$(nproc)" "${targets[@]}"
