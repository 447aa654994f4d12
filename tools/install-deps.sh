#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing the game use.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format git
  libsdl2-dev libglm-dev libbullet-dev libopenal-dev libsqlite3-dev libstb-dev zlib1g-dev
  # GL through glvnd, and Mesa's drivers behind it (llvmpipe where there is no GPU)
  libgl-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libgbm1
  fonts-dejavu-core
  libgtest-dev libgmock-dev
  xvfb xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
