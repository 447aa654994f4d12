#!/usr/bin/env bash
# Installs what is missing, builds the game and its tests (Debug, with sanitizers) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${ORBIT_TEST_BUILD:-build/debug}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$build"
export SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
