#!/usr/bin/env python3
"""Writes the page's fonts with only the glyphs the game can show: printable ASCII and Latin-1
(names typed in), and every other character the game's sources catalogue and language catalogues hold.

    web_fonts.py OUT_DIR FONT.ttf...   writes OUT_DIR/<the font's file name>, each only when changed
"""
import glob
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCES = ["app", "content", "core", "meta", "services", "world", "platform"]


def characters():
    chars = {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x100)}
    files = [os.path.join(ROOT, "content", "catalogue.json")]
    files += glob.glob(os.path.join(ROOT, "content", "locale", "*.po"))
    for folder in SOURCES:
        for ending in ("cpp", "h"):
            files += glob.glob(os.path.join(ROOT, folder, "**", "*." + ending), recursive=True)
    for path in files:
        with open(path, encoding="utf-8") as f:
            chars |= {c for c in f.read() if ord(c) > 0x7F}
    return "".join(sorted(chars))


def main(argv):
    if len(argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    out, fonts = argv[0], argv[1:]
    os.makedirs(out, exist_ok=True)
    text = characters()
    for font in fonts:
        target = os.path.join(out, os.path.basename(font))
        with tempfile.NamedTemporaryFile(dir=out, suffix=".ttf", delete=False) as tmp:
            made = tmp.name
        # The game rasterises outlines itself: hinting is of no use to it.
        done = subprocess.run(["pyftsubset", font, "--text=" + text, "--no-hinting",
                               "--layout-features=kern", "--output-file=" + made],
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.stderr.write(done.stderr)
            return 1
        os.chmod(made, 0o644)
        with open(made, "rb") as f:
            new = f.read()
        if os.path.exists(target) and open(target, "rb").read() == new:
            os.remove(made)
        else:
            os.replace(made, target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
