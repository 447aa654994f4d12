#!/usr/bin/env bash
# Builds the Debian package of the game into build/package/ with CPack and checks it with lintian.
# As Debian places games, the executable goes to /usr/games.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh package
out=build/package
cmake -S . -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBIT_TESTS=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games >/dev/null
cmake --build "$out"
(cd "$out" && cpack -G DEB >/dev/null)
deb=$(ls "$out"/orbit-rush_*.deb)
# Errors fail the build; warnings are shown.
if ! lintian --fail-on error "$deb"; then
  echo "package: lintian found errors in $deb" >&2
  exit 1
fi
echo "package: $deb"
