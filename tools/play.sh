#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orbit-rush >/dev/null
exec build/release/orbit-rush "$@"
