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
# The browser build, and its page loaded in headless Chromium: the menu, a run, a reload.
bash tools/web.sh --build-only
python3 tests/web/page_test.py
