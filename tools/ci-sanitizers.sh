#!/usr/bin/env bash
# The whole test suite once more, built with AddressSanitizer (leaks
# included) and UndefinedBehaviorSanitizer, in build-asan. The end-to-end
# tests start the sanitized binaries, so these are checked as well. Any
# report fails the run: undefined behaviour is made fatal. Then the tests
# of the threads once more with ThreadSanitizer, in build-tsan.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake g++ ninja-build libgtest-dev libgmock-dev

build=build-asan
# Debug keeps the assertions; -O1 because unoptimised code under the
# sanitizers makes the crash test alone take five minutes instead of two.
flags="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer"
flags+=" -fno-sanitize-recover=all"
source tools/generator.sh
choose_generator "$build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$build" --parallel "$(nproc)"

# A leak fails the test whose process leaked. LeakSanitizer stops the
# threads with ptrace; where a container forbids that it says so and
# fails, and detect_leaks=0 is the way out.
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

# The one kind of work a run does on other threads, the flushes (of the
# new files, and of the directory beside the passes) while it goes on,
# under ThreadSanitizer: the tests that compare runs with any number of
# threads, on the real file system too, and the test of the flush order. (Not the
# run without threads: it limits the user's processes, which the
# sanitizer's own thread needs.)
build=build-tsan
choose_generator "$build"
cmake -S . -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS="-O1 -fsanitize=thread -fno-omit-frame-pointer"
cmake --build "$build" --parallel "$(nproc)" --target vortanelle_tests
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir "$build" --output-on-failure \
  -R '^PassesTest\.|^DurableOrderTest\.' -E 'ARunWithoutThreads'
