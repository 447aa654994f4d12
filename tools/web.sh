#!/usr/bin/env bash
# Builds the game for web browsers into build/web/site/ (only the files to serve, each with its
# compressed copies) and serves it on http://127.0.0.1:8080/; --build-only builds without serving.
# Beside the site, build/web/verifier/ gets the leaderboard server's verifier of the page's runs
# (orbit-rush-verify.js, run by Node; see docs/server.md). Emscripten and the sources of SDL2,
# Bullet, SQLite and zlib come from Debian's packages (the sources through tools/sources.sh, the
# system untouched); Bullet is compiled inside the game's build, as natively.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/web
deps=$out/deps
serve=1
port=8080
for a in "$@"; do
  case $a in
    --build-only) serve=0 ;;
    --port=*) port=${a#--port=} ;;
    *) echo "web: unknown option $a (options: --build-only, --port=N)" >&2; exit 2 ;;
  esac
done

bash tools/install-deps.sh web
mkdir -p "$deps"
jobs=$(nproc)
say() { echo "web: $*"; }

# Debian freezes Emscripten's own cache of system libraries; a writable copy serves this build.
export EM_CACHE=$deps/emcache NODE_PATH=/usr/share/nodejs
[ -d "$EM_CACHE" ] || cp -r /usr/share/emscripten/cache "$EM_CACHE"

# The sources of the libraries, as Debian ships them (fetched by tools/install-deps.sh web).
src=$root/build/deps/src
sdl_src=$src/libsdl2
sqlite_src=$src/sqlite3
zlib_src=$src/zlib
prefix=$deps/prefix

build_dep() {  # name, source folder, cmake options...
  local name=$1 dir=$2
  shift 2
  [ -f "$deps/.$name" ] && return
  say "building $name for the web (once; a few minutes)"
  emcmake cmake -S "$dir" -B "$deps/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/$name.log" 2>&1 ||
    { tail -20 "$deps/$name.log"; exit 1; }
  cmake --build "$deps/build-$name" -j "$jobs" >>"$deps/$name.log" 2>&1 &&
    cmake --install "$deps/build-$name" >>"$deps/$name.log" 2>&1 ||
    { tail -20 "$deps/$name.log"; exit 1; }
  touch "$deps/.$name"
}
build_dep sdl2 "$sdl_src" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
if [ ! -f "$deps/.zlib" ]; then
  # Debian's zlib source lacks the Windows files its CMake build names; its own script serves.
  say "building zlib for the web"
  (cd "$zlib_src" && emconfigure ./configure --static --prefix="$prefix" >"$deps/zlib.log" 2>&1 &&
     emmake make -j "$jobs" libz.a >>"$deps/zlib.log" 2>&1 &&
     make install >>"$deps/zlib.log" 2>&1) || { tail -20 "$deps/zlib.log"; exit 1; }
  touch "$deps/.zlib"
fi
if [ ! -f "$sqlite_src/sqlite3.c" ]; then
  say "making SQLite's single-file source"
  (cd "$sqlite_src" && ./configure --disable-tcl >"$deps/sqlite.log" 2>&1 &&
     make sqlite3.c >>"$deps/sqlite.log" 2>&1) || { tail -20 "$deps/sqlite.log"; exit 1; }
fi

say "cutting the fonts down to the glyphs the game shows"
fonts=(/usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,-Oblique,-BoldOblique}.ttf
       /usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf)
python3 tools/web_fonts.py "$out/fonts" "${fonts[@]}"

say "building the game for the web"
emcmake cmake -S "$root" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DORBIT_WEB_PREFIX="$prefix" -DORBIT_SQLITE_SOURCE="$sqlite_src" -DORBIT_WEB_FONTS="$out/fonts" \
  >"$out/game.log" 2>&1 || { tail -30 "$out/game.log"; exit 1; }
cmake --build "$out/game" -j "$jobs" --target orbit-rush orbit-rush-verify
python3 tools/web_site.py "$out/game" "$out/site"
mkdir -p "$out/verifier"
cp "$out/game/orbit-rush-verify.js" "$out/game/orbit-rush-verify.wasm" "$out/verifier/"
kib() { cat "$@" 2>/dev/null | wc -c | awk '{printf "%d KiB", $1 / 1024}'; }
say "the site in build/web/site/: $(kib "$out"/site/*[^rz]) as built, $(kib "$out"/site/*.gz) in gzip, \
$(kib "$out"/site/*.br) in brotli"

if [ "$serve" = 1 ]; then
  exec python3 tools/web_server.py "$out/site" "$port"
fi
