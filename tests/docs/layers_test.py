#!/usr/bin/env python3
"""Every include against the layers docs/ARCHITECTURE.md states, and its folder list against the
tree.

    layers_test.py [SOURCE_DIR]

The table under "## What each folder may include" names each code folder and the folders its
files may include besides their own; an include of any other folder of the project is refused.
The table under "## The other folders" names the rest, so that every folder of the tree is named
once and every folder named exists. Only platform/ includes the libraries behind the engine
(the server keeps SQLite for its storage).
"""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", ".."))
DOC = "docs/ARCHITECTURE.md"

# The libraries only the engine layer sees, by the start of their header's path.
ENGINE_LIBRARIES = ("SDL", "GLES", "EGL/", "GL/", "AL/", "bt", "Bullet", "LinearMath", "sqlite3",
                    "curl/")
SERVER_LIBRARIES = ("sqlite3",)

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)
FOLDER = re.compile(r"`([a-z][a-z0-9_/-]*)/`")


def table(text, heading):
    """The rows of the table under `heading`: lists of cells."""
    section = text.split(heading, 1)
    if len(section) < 2:
        raise SystemExit("%s has no section %r" % (DOC, heading))
    rows = []
    for line in section[1].split("\n## ", 1)[0].splitlines():
        if line.startswith("|") and not line.startswith("|---"):
            rows.append([c.strip() for c in line.strip("|").split("|")])
    return rows[1:]  # without the header


def folder_of(path, code_folders):
    """The deepest code folder holding `path` (relative to the root), or None."""
    parts = path.split("/")
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in code_folders:
            return candidate
    return None


def tracked_files():
    out = subprocess.run(["git", "ls-files"], cwd=ROOT, capture_output=True, text=True)
    if out.returncode == 0 and out.stdout:
        return [f for f in out.stdout.splitlines() if os.path.exists(os.path.join(ROOT, f))]
    files = []
    for dirpath, dirnames, filenames in os.walk(ROOT):
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and d != "build"]
        files += [os.path.relpath(os.path.join(dirpath, f), ROOT) for f in filenames]
    return files


def main():
    text = open(os.path.join(ROOT, DOC), encoding="utf-8").read()
    allowed = {}
    for cells in table(text, "## What each folder may include"):
        names = FOLDER.findall(cells[0])
        if len(names) != 1:
            raise SystemExit("%s: a row names one folder first: %s" % (DOC, cells[0]))
        allowed[names[0]] = set(FOLDER.findall(cells[-1]))
    # A parent folder stands for all of its folders in the table.
    for name, uses in allowed.items():
        for use in list(uses):
            children = {n for n in allowed if n.startswith(use + "/")}
            if children:
                uses.discard(use)
                uses |= children
    others = set()
    for cells in table(text, "## The other folders"):
        others.update(FOLDER.findall(cells[0]))
    faults = []
    for name, uses in allowed.items():
        for use in uses - set(allowed):
            faults.append("%s: %s may include %s/, which is not a code folder" % (DOC, name, use))

    files = tracked_files()
    named = set(allowed) | others
    # Every folder of the tree is named: each top-level folder, or each of its own folders where
    # the tables name those (platform/).
    split = {n.split("/")[0] for n in named if "/" in n}
    tree = set()
    for f in files:
        parts = f.split("/")
        if len(parts) < 2 or parts[0].startswith("."):
            continue
        if parts[0] not in split:
            tree.add(parts[0])
        elif len(parts) > 2:
            tree.add("/".join(parts[:2]))
    for folder in sorted(tree - named):
        faults.append("%s names no folder %s/" % (DOC, folder))
    for folder in sorted(named - tree):
        faults.append("%s names %s/, which the tree does not hold" % (DOC, folder))

    for path in files:
        if not path.endswith((".cpp", ".h")):
            continue
        here = folder_of(path, allowed)
        if here is None:
            continue
        source = open(os.path.join(ROOT, path), encoding="utf-8", errors="replace").read()
        for kind, included in INCLUDE.findall(source):
            if kind == "<":
                if here.split("/")[0] == "platform":
                    continue
                allowed_here = SERVER_LIBRARIES if here == "server" else ()
                if included.startswith(ENGINE_LIBRARIES) and not included.startswith(
                        allowed_here):
                    faults.append("%s includes <%s>: only platform/ sees that library" %
                                  (path, included))
                continue
            there = folder_of(included, allowed)
            if there is None or there == here:
                continue
            if there not in allowed[here]:
                faults.append("%s includes %s: %s/ may not include %s/ (%s)" %
                              (path, included, here, there, DOC))
    for f in faults:
        print(f)
    if faults:
        return 1
    print("layers: %d files' includes follow %s; it names all %d folders" %
          (len(files), DOC, len(named)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
