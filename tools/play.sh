#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target orbit-rush >/dev/null
exec build/release/orbit-rush "$@"
