#!/usr/bin/env bash
# Builds the game for web browsers into build/web/site/ (only the files to serve, each with its
# compressed copies) and serves it on http://127.0.0.1:8080/; --build-only builds without serving.
# Beside the site, build/web/verifier/ gets the leaderboard server's verifier of the page's runs
# (orbit-rush-verify.js, run by Node; see docs/server.md). Emscripten and the sources of SDL2,
# Bullet, SQLite and zlib come from Debian's packages (the sources through apt with a private
# list, the system untouched).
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

# The sources of the libraries, as Debian ships them.
src=$deps/src
if [ ! -f "$src/.fetched" ]; then
  say "fetching the sources of SDL2, Bullet, SQLite and zlib from Debian"
  mkdir -p "$src/apt/lists/partial" "$src/apt/cache/archives/partial" "$src/apt/parts"
  python3 - "$src/apt/parts/orbit.sources" <<'PY'
import glob, sys
stanzas = []
for f in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for st in open(f).read().strip().split('\n\n'):
        # Security updates ship binaries only here; the source packages are in the main archive.
        if 'Types: deb' in st and 'security' not in st and 'debian' in st:
            stanzas.append(st.replace('Types: deb\n', 'Types: deb-src\n'))
open(sys.argv[1], 'w').write('\n\n'.join(stanzas) + '\n')
PY
  apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$src/apt/parts"
               -o "Dir::State::Lists=$src/apt/lists" -o "Dir::Cache=$src/apt/cache")
  apt-get "${apt_private[@]}" update -qq
  (cd "$src" && apt-get "${apt_private[@]}" source --download-only -qq libsdl2 bullet sqlite3 zlib 2>&1 |
     grep -v "unsandboxed as root" || true)
  (cd "$src" && for d in *.dsc; do dpkg-source -x --no-check "$d" >/dev/null; done)
  touch "$src/.fetched"
fi
sdl_src=$(ls -d "$src"/libsdl2-*/ | head -1)
bullet_src=$(ls -d "$src"/bullet-*/ | head -1)
sqlite_src=$(ls -d "$src"/sqlite3-*/ | head -1)
zlib_src=$(ls -d "$src"/zlib-*/ | head -1)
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
build_dep bullet "$bullet_src" -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET2_DEMOS=OFF \
  -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_EXTRAS=OFF \
  -DBUILD_PYBULLET=OFF -DINSTALL_LIBS=ON -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF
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
