#!/usr/bin/env bash
# Installs what the build needs, builds the program and the generator of
# sample databases (not the tests), makes a fresh copy of the sample
# database in sample-db/ and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/ensure-packages.sh cmake g++
log=$(mktemp)
trap 'rm -f "$log"' EXIT
echo "Building VORTANELLE…"
if ! tools/build.sh vortanelle paf-gen >"$log" 2>&1; then
  cat "$log" >&2
  echo "try-sample: the build failed (its output is above)." >&2
  exit 1
fi
rm -rf sample-db
build/paf-gen --sample sample-db >/dev/null
echo "A fresh sample database is in $(pwd)/sample-db/"
echo "At the prompt for the data files, type:  $(pwd)/sample-db/"
read -r -p "Press Enter to start VORTANELLE. " _
exec build/vortanelle
