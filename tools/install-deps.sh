#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing the game use.
# Idempotent: quiet and quick when everything is already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format git
  # Bullet is compiled from Debian's source package (tools/sources.sh), with the game's own flags
  dpkg-dev
  libsdl2-dev libglm-dev libopenal-dev libsqlite3-dev libstb-dev zlib1g-dev
  # GL through glvnd, and Mesa's drivers behind it (llvmpipe where there is no GPU)
  libgl-dev libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0 libgbm1
  # the body font, and the rounded display font of titles, buttons and the score
  fonts-dejavu-core fonts-comfortaa
  nlohmann-json3-dev
  # the leaderboard client's HTTP, and the loopback server its tests start
  libcurl4-openssl-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev
  # the leaderboard server: TLS and hashes, Redis and its client (openssl makes test certificates)
  libssl-dev redis-server libhiredis-dev openssl
  # its configuration file (TOML)
  libtomlplusplus-dev
  # libFuzzer for the fuzz targets (its runtime is only recommended by clang)
  clang libclang-rt-14-dev
  xvfb xauth
  # the sound test measures the game's output, written by OpenAL Soft's wave-file driver
  sox
  # the icon is drawn at build time; the run summaries are checked against their schema
  python3 python3-jsonschema
  # the tests sign as a device does, with an Ed25519 key pair of their own
  python3-cryptography
  # the server tests read its metrics with the Prometheus client library's own parser
  python3-prometheus-client
  # the language catalogues: msgfmt --check in the tests, xgettext and msgmerge to keep them
  gettext
)

# The browser build and its test: Emscripten, the tools that unpack and prepare Debian's sources,
# the font subsetter and compressor of the page's files, and a browser.
if [ "${1:-}" = web ]; then
  packages=(build-essential cmake ninja-build emscripten node-acorn dpkg-dev python3 tcl
            libglm-dev libstb-dev fonts-dejavu-core fonts-comfortaa fonttools brotli chromium)
fi

# The Debian package and its checks.
if [ "${1:-}" = package ]; then
  packages+=(dpkg-dev lintian desktop-file-utils appstream systemd)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "install-deps: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The sources the build compiles itself: Bullet always; SDL2, SQLite and zlib for the page.
sources=(bullet)
[ "${1:-}" = web ] && sources+=(libsdl2 sqlite3 zlib)
bash "$(dirname "$0")/sources.sh" "${sources[@]}"
