#!/usr/bin/env bash
# The installed game and its Debian package: installed to a temporary prefix it runs with the
# source and build trees out of its reach; its menu entry and metainfo validate; the package
# installs, runs from PATH and is removed cleanly.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
fail() { echo "package test: $*" >&2; exit 1; }

bash tools/package.sh
deb=$(ls "$root"/build/package/orbit-rush_*.deb)
tmp=$(mktemp -d /tmp/orbit-rush-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT

prefix=$tmp/prefix
cmake --install build/package --prefix "$prefix" >/dev/null
game=$prefix/games/orbit-rush
[ -x "$game" ] || fail "no executable at $game"

# A private mount namespace hides the source tree (and the build tree in it) behind an empty
# folder; where namespaces are not allowed, the run from another folder has to do.
run="cd $tmp && SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null $game --headless --frames 60"
if unshare --mount --propagation private true 2>/dev/null; then
  summary=$(unshare --mount --propagation private sh -c "mount -t tmpfs none $root && $run")
else
  echo "package test: no mount namespace here; running from another folder only"
  summary=$(sh -c "$run")
fi
echo "$summary" | tail -1 | grep -q '"frames":60' || fail "the installed game did not run: $summary"
echo "package test: the installed game runs away from its trees"

desktop-file-validate "$prefix/share/applications/org.orbitrush.OrbitRush.desktop" ||
  fail "the desktop file does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.orbitrush.OrbitRush.metainfo.xml" ||
  fail "the metainfo does not validate"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "package test: skipping the dpkg install (needs root or sudo)"
    exit 0
  fi
  sudo="sudo"
fi
dpkg-query -W -f='${Status}' orbit-rush 2>/dev/null | grep -q "install ok installed" &&
  fail "orbit-rush is installed already; remove it first"
$sudo dpkg -i "$deb" >/dev/null
# Debian puts games in /usr/games, on every user's PATH.
version=$(PATH="$PATH:/usr/games" orbit-rush --version)
expected="orbit-rush $(sed -n "s/^project(OrbitRush VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)"
[ "$version" = "$expected" ] || fail "orbit-rush --version said \"$version\""
# The server's units load as systemd reads them (the template through an instance), and its user
# was made.
units=/usr/lib/systemd/system
systemd-analyze verify --man=no "$units/orbit-rush-server.service" \
  "$units/orbit-rush-server-verifier@1.service" || fail "the server's units do not verify"
id orbit-rush-server >/dev/null 2>&1 || fail "the package made no orbit-rush-server user"
echo "package test: the server's units verify and its user is there"
files=$(dpkg-query -L orbit-rush | grep -E '^/usr/(games|share/orbit-rush)/')
# Purged, not only removed: with maintainer scripts a removed package stays known until then.
$sudo dpkg --purge orbit-rush >/dev/null
for f in $files; do
  [ ! -e "$f" ] || fail "$f is left after removing the package"
done
dpkg-query -W -f='${Status}' orbit-rush 2>/dev/null | grep -q "install ok installed" &&
  fail "the package is still installed"
echo "package test: the package installs, runs from PATH and is removed cleanly"
