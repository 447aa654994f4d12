#!/usr/bin/env python3
"""Keeps the game's catalogues in content/locale/: the template orbit-rush.pot (every text a player
reads: the sources' texts marked N_(), Tr() and TrN(), found by xgettext, and the names in
content/catalogue.json) and one PO file a language.

    locale.py           writes the template anew and merges it into every PO file (msgmerge)
    locale.py --check   fails when the template is not up to date, or a PO file does not pass
                        msgfmt --check, lacks a translation or keeps a fuzzy one
"""
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LOCALE = os.path.join(ROOT, "content", "locale")
TEMPLATE = os.path.join(LOCALE, "orbit-rush.pot")
SOURCES = ["app", "bot", "content", "core", "meta", "platform", "replay", "services", "session",
           "world"]


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def catalogue_names():
    """The planets', vehicles' and parts' names, as a PO template of their own."""
    with open(os.path.join(ROOT, "content", "catalogue.json"), encoding="utf-8") as f:
        data = json.load(f)
    names = []

    def walk(node):
        if isinstance(node, dict):
            if isinstance(node.get("name"), str):
                names.append(node["name"])
            for value in node.values():
                walk(value)
        elif isinstance(node, list):
            for value in node:
                walk(value)

    walk(data)
    out = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', ""]
    for name in dict.fromkeys(names):
        out += ["#. a name in content/catalogue.json", "msgid " + quote(name), 'msgstr ""', ""]
    return "\n".join(out)


def run(command, **kw):
    done = subprocess.run(command, capture_output=True, text=True, **kw)
    if done.returncode != 0:
        sys.stderr.write(done.stderr)
        raise SystemExit(f"catalogues: {command[0]} failed")
    return done


def template():
    files = []
    for folder in SOURCES:
        for ending in ("cpp", "h"):
            files += glob.glob(os.path.join(ROOT, folder, "**", "*." + ending), recursive=True)
    files = sorted(os.path.relpath(f, ROOT) for f in files)
    with tempfile.TemporaryDirectory() as tmp:
        code = os.path.join(tmp, "code.pot")
        # No source lines in it: the template changes only when a text does.
        run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=N_", "--keyword=Tr",
             "--keyword=TrN:1,2", "--no-location", "--sort-output", "--package-name=Orbit Rush",
             "--omit-header", "--output=" + code] + files, cwd=ROOT)
        names = os.path.join(tmp, "names.pot")
        with open(names, "w", encoding="utf-8") as f:
            f.write(catalogue_names())
        header = os.path.join(tmp, "header.pot")
        with open(header, "w", encoding="utf-8") as f:
            f.write('# The texts of Orbit Rush; made by tools/catalogues.py, not by hand.\n'
                    'msgid ""\nmsgstr ""\n"Project-Id-Version: Orbit Rush\\n"\n'
                    '"MIME-Version: 1.0\\n"\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
                    '"Content-Transfer-Encoding: 8bit\\n"\n'
                    '"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\\n"\n')
        return run(["msgcat", "--use-first", "--sort-output", "--no-location", header, code,
                    names]).stdout


def catalogues():
    return sorted(glob.glob(os.path.join(LOCALE, "*.po")))


def check():
    failed = []
    with open(TEMPLATE, encoding="utf-8") as f:
        kept = f.read()
    if kept != template():
        failed.append(f"{os.path.relpath(TEMPLATE, ROOT)} is not up to date: run tools/catalogues.py")
    texts = len(re.findall(r"^msgid ", kept, re.M)) - 1
    for po in catalogues():
        name = os.path.relpath(po, ROOT)
        done = subprocess.run(["msgfmt", "--check", "--statistics", "-o", os.devnull, po],
                              capture_output=True, text=True)
        if done.returncode != 0:
            failed.append(f"{name}: msgfmt --check: {done.stderr.strip()}")
            continue
        if "warning" in done.stderr:
            failed.append(f"{name}: msgfmt --check: {done.stderr.strip()}")
        stats = done.stderr.strip().splitlines()[-1]
        counted = re.match(r"(\d+) translated", stats)
        if not counted or "fuzzy" in stats or "untranslated" in stats or int(counted[1]) != texts:
            failed.append(f"{name}: {stats} (the template holds {texts})")
        missing = subprocess.run(["msgcmp", po, TEMPLATE], capture_output=True, text=True)
        if missing.returncode != 0:
            failed.append(f"{name}: {missing.stderr.strip()}")
    for line in failed:
        print("catalogues: " + line, file=sys.stderr)
    if not failed:
        print(f"catalogues: {len(catalogues())} catalogues, {texts} texts each, all translated")
    return 1 if failed else 0


def update():
    with open(TEMPLATE, "w", encoding="utf-8") as f:
        f.write(template())
    for po in catalogues():
        run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-fuzzy-matching",
             "--no-location", "--sort-output", po, TEMPLATE])
    return 0


def main(argv):
    if argv == ["--check"]:
        return check()
    if argv:
        sys.stderr.write(__doc__)
        return 2
    return update()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
