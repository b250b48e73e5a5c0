#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet: as root
# directly, otherwise with sudo; without either it names them and fails.
# On a system without dpkg it says what to install and goes on.
set -euo pipefail
missing=()
if ! command -v dpkg-query >/dev/null 2>&1; then
  echo "ensure-packages: not a Debian system; make sure these (or their" \
       "equivalents) are installed: $*" >&2
  exit 0
fi
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "VORTANELLE needs these Debian packages, which are not installed:" \
         "${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), then run this" \
         "again." >&2
    exit 1
  fi
  echo "Installing ${missing[*]} with sudo (it may ask for your password)." >&2
  as_root=(sudo)
else
  echo "Installing ${missing[*]}." >&2
fi
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y --no-install-recommends "${missing[@]}"
