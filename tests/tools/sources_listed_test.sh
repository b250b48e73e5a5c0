#!/usr/bin/env bash
# Every .cc under src/, tests/ and tools/paf_gen/ is named in
# cmake/Sources.cmake, and every name there is a file: a stray or
# forgotten source fails here instead of being built, or left out,
# unseen.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}"
listed=$(grep -o '^  [^ )]*\.cc' cmake/Sources.cmake | sed 's/^  //' | sort)
found=$(find src tests tools/paf_gen -name '*.cc' ! -path src/main.cc | sort)
status=0
while read -r file; do
  [[ -n $file ]] && echo "$file is not listed in cmake/Sources.cmake" && status=1
done < <(comm -13 <(echo "$listed") <(echo "$found"))
while read -r file; do
  [[ -n $file ]] && echo "cmake/Sources.cmake lists $file, which does not exist" && status=1
done < <(comm -23 <(echo "$listed") <(echo "$found"))
if [[ $(echo "$listed" | uniq -d) ]]; then
  echo "cmake/Sources.cmake lists twice: $(echo "$listed" | uniq -d | tr '\n' ' ')"
  status=1
fi
exit "$status"
