#!/usr/bin/env bash
# Builds the program, makes a fresh copy of the sample database in
# sample-db/ and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/build.sh >/dev/null
rm -rf sample-db
build/paf-gen --sample sample-db >/dev/null
echo "A fresh sample database is in $(pwd)/sample-db/"
echo "At the prompt for the data files, type:  $(pwd)/sample-db/"
read -r -p "Press Enter to start VORTANELLE. " _
exec build/vortanelle
