#!/usr/bin/env bash
# Installs what is missing, builds the leaderboard server and starts it: on SQLite at
# 127.0.0.1:8787 unless told otherwise. --port, --db, --redis and --role pass through, as does any
# other option of orbit-rush-server (see --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orbit-rush-server orbit-rush
exec build/release/orbit-rush-server --db build/orbit-rush-server.db "$@"
