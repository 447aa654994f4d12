#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests (Debug, with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
# The code keeps the repository's format; a drift fails the run before the build.
unformatted=$(git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\)' | sort -u || true)
if [ -n "$unformatted" ]; then
  echo "test: not formatted with .clang-format (run clang-format -i on them):" >&2
  echo "$unformatted" >&2
  exit 1
fi
cmake --preset debug >/dev/null
cmake --build --preset debug
ctest --preset debug -j "$(nproc)"
# The installed game and the Debian package.
bash tests/package/package_test.sh
# Opening a store file, loading a replay, parsing the server's requests and reading its answers
# under libFuzzer, where clang is installed: bounded runs from the seed files, with a fixed seed so
# that every run explores alike.
# fuzz TARGET SECONDS SEEDS WHAT: runs build/fuzz/TARGET from fuzz/SEEDS for SECONDS.
fuzz() {
  local target=$1 seconds=$2 seeds=$3 what=$4
  mkdir -p "build/fuzz/$seeds"
  if ! "build/fuzz/$target" -seed=1 -max_total_time="$seconds" -timeout=10 -artifact_prefix=build/fuzz/ \
      "build/fuzz/$seeds" "fuzz/$seeds" >"build/fuzz/$target.log" 2>&1; then
    tail -60 "build/fuzz/$target.log" >&2
    echo "test: the $what fuzz target failed; the input that did it is in build/fuzz/" >&2
    exit 1
  fi
  echo "test: $what fuzz target ran clean for $seconds s ($(grep -o 'Done [0-9]* runs' "build/fuzz/$target.log"))"
}
if command -v clang++ >/dev/null; then
  cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/fuzz
  fuzz store_open_fuzzer 45 corpus store
  fuzz replay_load_fuzzer 30 replay-corpus replay
  fuzz server_request_fuzzer 30 server-corpus "server request"
  fuzz server_answer_fuzzer 20 answer-corpus "server answer"
fi
# The browser build, and its page tried in headless Chromium (tests/web/page_test.py says how),
# online too: against the debug build's leaderboard server with the browser build's verifier.
bash tools/web.sh --build-only
python3 tests/web/page_test.py
