#!/usr/bin/env bash
# Installs what is missing, builds the game (Release) and starts it; arguments go to the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
[ -x build/release/orbit-rush ] ||
  echo "play: building the game for the first time (a few minutes; progress below)"
# The build's own lines show only when something is built.
cmake --build --preset release --target orbit-rush |
  { grep --line-buffered -v -e "^ninja: no work to do" -e "Re-checking globbed" || true; }
exec build/release/orbit-rush "$@"
