#!/usr/bin/env bash
# Every entry of the lists of labelled tests still names a test of the
# binary: a test renamed or removed would otherwise drop out of its label
# unseen, and an everyday run would take a slow test again.
#   test_labels_test.sh TEST_BINARY PATTERN...
set -euo pipefail
binary=${1:?usage: test_labels_test.sh TEST_BINARY PATTERN...}
shift
stale=()
for pattern in "$@"; do
  # Listed tests are the indented lines; suite names are not.
  if ! "$binary" --gtest_list_tests --gtest_filter="$pattern" | grep -q '^  '; then
    stale+=("$pattern")
  fi
done
if [ "${#stale[@]}" -gt 0 ]; then
  echo "test labels: no test matches ${stale[*]} (cmake/TestLabels.cmake)" >&2
  exit 1
fi
