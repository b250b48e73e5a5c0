#!/usr/bin/env bash
# Each folder of src/ is a layer that may include only itself and the
# layers before it in this list; tests (and the fixtures of a folder's
# tests, *_test_*.h) may also include the shared test support. Prints
# every include that runs back up a layer.
set -euo pipefail
cd "${1:-$(dirname "$0")/../..}/src"
layers=(base files console paf places commit rebuild dialogue run)
rank() {
  local i
  for i in "${!layers[@]}"; do [[ ${layers[$i]} == "$1" ]] && echo "$i" && return; done
  echo -1
}
bad=0
for dir in */; do
  dir=${dir%/}
  own=$(rank "$dir")
  if ((own < 0)); then
    echo "src/$dir is in no layer: add it to the list in $0"
    bad=1
    continue
  fi
  while IFS=: read -r file line used; do
    used_rank=$(rank "$used")
    if [[ $used == support && ($file == *_test.cc || $file == *_test_*.h) ]]; then continue; fi
    if ((used_rank < 0 || used_rank > own)); then
      echo "src/$file:$line includes $used/, a layer above $dir/"
      bad=1
    fi
  done < <(grep -Ho -n '^#include "[a-z_]*/' "$dir"/*.h "$dir"/*.cc 2>/dev/null |
             sed 's/#include "//; s/\/$//')
done
exit "$bad"
