#!/usr/bin/env python3
"""Makes the folder a web server serves the game from, out of the browser build's output.

The script, module and data get their content's hash in their names (served as never changing);
the page, its manifest, icons and service worker keep theirs. Each file gets a gzip copy beside
it, and a brotli copy where the brotli tool is installed.

    web_site.py BUILD_DIR SITE_DIR
"""
import glob
import hashlib
import json
import os
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
NAME = "Orbit Rush"
BACKGROUND = "#0b1026"
ICON_SIZES = (192, 512)


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed(site, name, data):
    stem, ending = name.rsplit(".", 1)
    new = f"{stem}.{digest(data)}.{ending}"
    with open(os.path.join(site, new), "wb") as f:
        f.write(data)
    return new


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    build, site = argv
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)

    # The module and data first: the script names them, and the page names the script.
    names = {}
    for name in ("orbit-rush.wasm", "orbit-rush.data"):
        names[name] = hashed(site, name, read(os.path.join(build, name)))
    script = read(os.path.join(build, "orbit-rush.js"))
    for old, new in names.items():
        script = script.replace(old.encode(), new.encode())
    names["orbit-rush.js"] = hashed(site, "orbit-rush.js", script)
    page = read(os.path.join(build, "orbit-rush.html")).replace(
        b'"orbit-rush.js"', f'"{names["orbit-rush.js"]}"'.encode())
    with open(os.path.join(site, "index.html"), "wb") as f:
        f.write(page)

    icons = os.path.join(build, "icons")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "icon.py"), icons, "orbit-rush"] +
                   [str(s) for s in ICON_SIZES], check=True)
    for size in ICON_SIZES:
        shutil.copy(os.path.join(icons, f"{size}x{size}", "orbit-rush.png"),
                    os.path.join(site, f"icon-{size}.png"))
    manifest = {
        "name": NAME, "short_name": NAME, "start_url": "./", "scope": "./", "id": "./",
        "display": "fullscreen", "background_color": BACKGROUND, "theme_color": BACKGROUND,
        "icons": [{"src": f"icon-{s}.png", "sizes": f"{s}x{s}", "type": "image/png",
                   "purpose": "any"} for s in ICON_SIZES],
    }
    with open(os.path.join(site, "manifest.webmanifest"), "w") as f:
        json.dump(manifest, f, indent=1)

    # One catalogue a language, which the page fetches only when it shows that language.
    catalogues = []
    for po in sorted(glob.glob(os.path.join(ROOT, "content", "locale", "*.po"))):
        catalogues.append("locale-" + os.path.basename(po))
        shutil.copy(po, os.path.join(site, catalogues[-1]))

    files = ["./", "manifest.webmanifest"] + [f"icon-{s}.png" for s in ICON_SIZES] + \
        sorted(names.values())
    version = digest(b"".join(read(os.path.join(site, f))
                              for f in ["index.html"] + files[1:] + catalogues))
    worker = read(os.path.join(ROOT, "web", "sw.js")).decode()
    worker = worker.replace("@VERSION@", version).replace("@FILES@", json.dumps(files))
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(worker)

    brotli = shutil.which("brotli")
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        subprocess.run(["gzip", "-9", "-n", "-k", "-f", path], check=True)
        if brotli:
            subprocess.run([brotli, "-q", "11", "-k", "-f", path], check=True)
    print(f"web: build {version} in {site}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
