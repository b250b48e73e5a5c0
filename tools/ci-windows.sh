#!/usr/bin/env bash
# The Windows build: installs the MinGW-w64 cross compiler, GoogleTest's
# sources and Wine, then runs tools/windows-check.sh (the cross-built unit
# tests under Wine, and vortanelle.exe against the Linux build).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/ensure-packages.sh cmake g++ ninja-build libgtest-dev libgmock-dev \
  googletest g++-mingw-w64-x86-64-posix wine64

tools/windows-check.sh
