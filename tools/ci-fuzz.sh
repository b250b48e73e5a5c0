#!/usr/bin/env bash
# The rebuild fuzzer in CI: every seed of fuzz/corpus once with every menu
# choice, then a short fuzzing run. A crash, hang, leak or broken property
# fails the run; the input that caused it is left in build-fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."

# clang brings the compiler, libclang-rt-14-dev the libFuzzer runtime.
tools/ensure-packages.sh cmake ninja-build clang libclang-rt-14-dev

tools/fuzz.sh --regress
tools/fuzz.sh 60
