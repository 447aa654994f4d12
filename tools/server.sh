#!/usr/bin/env bash
# Installs what is missing, builds the leaderboard server and starts it: on SQLite at
# 127.0.0.1:8787 unless told otherwise. --port, --db, --redis and --role pass through, as does any
# other option of orbit-rush-server (see --help). Once the browser build is there (tools/web.sh),
# its verifier is given too, so that runs recorded in the page are verified.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target orbit-rush-server orbit-rush
web=()
if [ -f build/web/verifier/orbit-rush-verify.js ]; then
  web=(--web-verifier build/web/verifier/orbit-rush-verify.js)
fi
exec build/release/orbit-rush-server --db build/orbit-rush-server.db "${web[@]}" "$@"
