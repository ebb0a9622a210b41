#!/usr/bin/env bash
# Installs what the build needs on Debian 12 when run as root; otherwise names what is missing.
set -euo pipefail
pkgs=(g++ cmake python3 ninja-build libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libsodium-dev pkg-config gzip libxml2-utils libmodbus-dev mbpoll clang)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
