#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, with apt-get.
# Runs itself through sudo when not started as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config  # build
  libgtest-dev                      # tests
  libcli11-dev                      # quillox-cli's argument parsing
  locales                           # C.UTF-8 for the end-to-end tests
)
if [ "${QUILLOX_FUZZ:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  exec sudo QUILLOX_FUZZ="${QUILLOX_FUZZ:-0}" "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
