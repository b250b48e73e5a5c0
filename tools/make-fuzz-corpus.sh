#!/usr/bin/env bash
# Writes the seed corpus of the rebuild fuzzer into fuzz/corpus: the
# hand-built databases of fuzz/make_corpus.cc and a few small ones from
# paf-gen. Their output depends only on the options, so the files change
# only when the generators do.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/fuzz.sh --build
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

build-fuzz/paf-gen --no-alpha --seed 1 --individuals 6 --marriages 3 \
  --names 12 "$work/random" >/dev/null
build-fuzz/paf-gen --no-alpha --seed 2 --individuals 5 --marriages 4 \
  --names 10 --order sorted "$work/sorted" >/dev/null

rm -rf fuzz/corpus
build-fuzz/fuzz-corpus fuzz/corpus "gen-random=$work/random" \
  "gen-sorted=$work/sorted"
ls -l fuzz/corpus
