#!/usr/bin/env bash
# Fetches and unpacks Debian's source packages named on the command line into build/deps/src/,
# once: the libraries the game compiles itself (Bullet always, with the project's own flags; SDL2,
# SQLite and zlib for the browser build). Apt runs with a private list, the system untouched.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD/build/deps/src
missing=()
for p in "$@"; do
  [ -f "$src/.$p" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "sources: fetching the Debian sources of ${missing[*]}"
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
for p in "${missing[@]}"; do
  tmp=$(mktemp -d "$src/.fetch.XXXXXX")
  (cd "$tmp" && apt-get "${apt_private[@]}" source --download-only -qq "$p" 2>&1 |
     grep -v "unsandboxed as root" || true)
  (cd "$tmp" && for d in *.dsc; do dpkg-source -x --no-check "$d" >/dev/null; done)
  dir=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -1)
  [ -n "$dir" ] || { echo "sources: apt-get source $p gave nothing" >&2; exit 1; }
  rm -rf "$src/$p"
  mv "$dir" "$src/$p"
  rm -rf "$tmp"
  touch "$src/.$p"
done
