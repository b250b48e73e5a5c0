#!/usr/bin/env bash
# Installs what the build and the tests need, builds everything and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-packages.sh cmake g++ ninja-build libgtest-dev libgmock-dev \
  man-db groff-base
tools/build.sh
ctest --test-dir build --output-on-failure --no-tests=error --parallel "$(nproc)"
