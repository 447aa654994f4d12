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
# Opening a store file, loading a replay and parsing the server's requests under libFuzzer, where clang is installed: bounded runs
# from the seed files, with a fixed seed so that every run explores alike.
if command -v clang++ >/dev/null; then
  cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build/fuzz
  mkdir -p build/fuzz/corpus
  if ! build/fuzz/store_open_fuzzer -seed=1 -max_total_time=45 -timeout=10 -artifact_prefix=build/fuzz/ \
      build/fuzz/corpus fuzz/corpus \
      >build/fuzz/store_open.log 2>&1; then
    tail -60 build/fuzz/store_open.log >&2
    echo "test: the store fuzz target failed; the input that did it is in build/fuzz/" >&2
    exit 1
  fi
  echo "test: store fuzz target ran clean for 45 s ($(grep -o 'Done [0-9]* runs' build/fuzz/store_open.log))"
  mkdir -p build/fuzz/replay-corpus
  if ! build/fuzz/replay_load_fuzzer -seed=1 -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
      build/fuzz/replay-corpus fuzz/replay-corpus >build/fuzz/replay_load.log 2>&1; then
    tail -60 build/fuzz/replay_load.log >&2
    echo "test: the replay fuzz target failed; the input that did it is in build/fuzz/" >&2
    exit 1
  fi
  echo "test: replay fuzz target ran clean for 30 s ($(grep -o 'Done [0-9]* runs' build/fuzz/replay_load.log))"
  mkdir -p build/fuzz/server-corpus
  if ! build/fuzz/server_request_fuzzer -seed=1 -max_total_time=30 -timeout=10 -artifact_prefix=build/fuzz/ \
      build/fuzz/server-corpus fuzz/server-corpus >build/fuzz/server_request.log 2>&1; then
    tail -60 build/fuzz/server_request.log >&2
    echo "test: the server request fuzz target failed; the input that did it is in build/fuzz/" >&2
    exit 1
  fi
  echo "test: server request fuzz target ran clean for 30 s ($(grep -o 'Done [0-9]* runs' build/fuzz/server_request.log))"
fi
# The browser build, and its page loaded in headless Chromium: the menu, a run, a reload.
bash tools/web.sh --build-only
python3 tests/web/page_test.py
