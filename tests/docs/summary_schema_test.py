#!/usr/bin/env python3
"""Real run summaries, of every kind of run, against docs/summary.schema.json.

    summary_schema_test.py GAME_BINARY
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

import jsonschema

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def last_json_line(out):
    lines = [l for l in out.splitlines() if l.startswith("{")]
    if not lines:
        raise AssertionError("no summary line in:\n" + out)
    return json.loads(lines[-1])


def main(game):
    with open(os.path.join(ROOT, "docs", "summary.schema.json")) as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    # A debug build reports leaks; the system libraries' own are set aside.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"))
    tmp = tempfile.mkdtemp(prefix="orbit-summary-")
    replay = os.path.join(tmp, "run.rpl")
    runs = [
        ("headless", [game, "--headless", "--frames", "120", "--record", replay]),
        ("replay verification", [game, "--headless", "--replay", replay]),
        ("bot from the menu", [game, "--headless", "--scene", "Menu 1", "--bot", "--frames", "900",
                               "--data-dir", tmp]),
        ("sandbox", [game, "--headless", "--scene", "Sandbox", "--bot", "--frames", "300"]),
        # Nothing listens on the discard port: the online keys with nothing sent.
        ("online", [game, "--headless", "--frames", "60", "--server", "http://127.0.0.1:9",
                    "--data-dir", os.path.join(tmp, "online")]),
    ]
    if shutil.which("xvfb-run"):
        window_env = dict(env)
        del window_env["SDL_VIDEODRIVER"]
        runs.append(("window", ["xvfb-run", "-a", game, "--frames", "60",
                                "--data-dir", os.path.join(tmp, "window")], window_env))
    else:
        print("summary schema test: no xvfb-run here; the window's summary is not checked")
    failures = 0
    try:
        for run in runs:
            name, args = run[0], run[1]
            result = subprocess.run(args, capture_output=True, text=True, timeout=300,
                                    env=run[2] if len(run) > 2 else env)
            if result.returncode != 0:
                print("%s: exit %d\n%s" % (name, result.returncode, result.stderr[-2000:]))
                failures += 1
                continue
            summary = last_json_line(result.stdout)
            errors = sorted(validator.iter_errors(summary), key=lambda e: list(e.path))
            for e in errors:
                print("%s: %s at %s" % (name, e.message, "/".join(map(str, e.path)) or "top"))
            failures += len(errors)
            print("%s: %d keys checked" % (name, len(summary)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
