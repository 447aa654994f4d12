#!/bin/bash
# Records the golden corpus (tests/golden) again, after the simulation version was raised: builds
# the recorder in the debug build and writes every session's replay and the listing of their
# final hashes. Recording twice with no change to the rules gives the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset debug >/dev/null
cmake --build --preset debug -j 6 --target orbit-rush-golden
build/debug/orbit-rush-golden tests/golden
git status --short tests/golden
