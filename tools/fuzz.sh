#!/usr/bin/env bash
# Builds the rebuild fuzzer into build-fuzz (clang, libFuzzer, with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs it.
#
#   tools/fuzz.sh [SECONDS]   fuzzes for SECONDS (default 60) from the seeds
#                             in fuzz/corpus; the inputs it finds go to
#                             build-fuzz/corpus, never into fuzz/corpus, and
#                             a crashing input to build-fuzz/crashes
#   tools/fuzz.sh --regress   runs every seed once with every menu choice
#   tools/fuzz.sh --build     only builds
#
# Exits non-zero when an input crashes, hangs, leaks or breaks a property
# that the fuzzer checks. Needs clang and the libFuzzer runtime (Debian:
# clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/generator.sh

build=build-fuzz
fuzzer="$build/rebuild-fuzzer"
# A run longer than this is reported as a hang.
timeout_seconds=10
max_len=16384

build_fuzzer() {
  local generator
  choose_generator "$build"
  cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVORTANELLE_FUZZ=ON -DVORTANELLE_TESTS=OFF \
    >/dev/null
  cmake --build "$build" --parallel "$(nproc)" \
    --target rebuild-fuzzer fuzz-corpus paf-gen
}

regress() {
  mkdir -p "$build/crashes"
  VORTANELLE_FUZZ_EVERY_CHOICE=1 "$fuzzer" -timeout="$timeout_seconds" \
    -artifact_prefix="$build/crashes/" fuzz/corpus/*
}

# libFuzzer writes new inputs into the first corpus directory only.
fuzz() {
  local seconds="$1"
  mkdir -p "$build/corpus" "$build/crashes"
  echo "Fuzzing for $seconds s; full log in $build/fuzz.log"
  set +e
  "$fuzzer" -max_total_time="$seconds" -timeout="$timeout_seconds" \
    -max_len="$max_len" -dict=fuzz/rebuild.dict -print_final_stats=1 \
    -artifact_prefix="$build/crashes/" "$build/corpus" fuzz/corpus 2>&1 |
    tee "$build/fuzz.log" |
    grep --line-buffered -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE) '
  local status="${PIPESTATUS[0]}"
  set -e
  return "$status"
}

arg="${1:-60}"
case "$arg" in
  --build) build_fuzzer ;;
  --regress)
    build_fuzzer
    regress
    ;;
  *[!0-9]* | '' | 0*)
    echo "usage: tools/fuzz.sh [SECONDS | --regress | --build]" >&2
    exit 2
    ;;
  *)
    build_fuzzer
    fuzz "$arg"
    ;;
esac
