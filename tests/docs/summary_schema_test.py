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


def relations(name, summary, frames):
    """What the keys must say of one another in a run from an empty saved game."""
    s = summary
    checks = [
        (s["frames"] == frames, "frames %d, not the %d asked for" % (s["frames"], frames)),
        (abs(s["game_time_s"] - frames / 60.0) < 0.0015,
         "game_time_s %s for %d frames at 60 a second" % (s["game_time_s"], frames)),
        (s["crashes"] <= s["runs"] + s["revives"], "more crashes than runs and revives"),
        (s["revives"] <= s["crashes"], "more revives than crashes"),
        (s["coins_taken"] <= s["coins"], "more coins taken than stored, from none"),
        (s["bar"] == 5 - s["runs"], "bar %d after %d runs from 5" % (s["bar"], s["runs"])),
        (s["keys_remapped"] == 0, "keys remapped in a saved game that has none"),
        (s["planet_name"] != "" and s["vehicle_name"] != "", "a planet or vehicle without a name"),
        (s["top_gear"] <= 5, "top gear past the fifth"),
        ((s["top_gear"] >= 1) == (s["scene"] == "Sandbox"),
         "a top gear outside the sandbox, or none in it (gears count from 1)"),
        (s["top_speed"] <= 90.05, "faster than the car's 90 mph"),
        (frames > 0 or (s["score"] == 0 and s["runs"] <= 1), "a score or runs in no frames"),
    ]
    failed = [why for ok, why in checks if not ok]
    for why in failed:
        print("%s: %s: %s" % (name, why, json.dumps(summary)))
    return len(failed)


def main(game):
    with open(os.path.join(ROOT, "docs", "summary.schema.json")) as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    # A debug build reports leaks; the system libraries' own are set aside.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"))
    tmp = tempfile.mkdtemp(prefix="orbit-summary-")
    replay = os.path.join(tmp, "run.rpl")
    # Each run's name, command line and the frames it plays.
    runs = [
        ("headless", [game, "--headless", "--frames", "120", "--record", replay], 120),
        ("replay verification", [game, "--headless", "--replay", replay], 120),
        ("bot from the menu", [game, "--headless", "--scene", "Menu 1", "--bot", "--frames", "900",
                               "--data-dir", tmp], 900),
        ("sandbox", [game, "--headless", "--scene", "Sandbox", "--bot", "--frames", "300"], 300),
        ("no frames", [game, "--headless", "--frames", "0"], 0),
        # Nothing listens on the discard port: the online keys with nothing sent.
        ("online", [game, "--headless", "--frames", "60", "--server", "http://127.0.0.1:9",
                    "--data-dir", os.path.join(tmp, "online")], 60),
    ]
    if shutil.which("xvfb-run"):
        window_env = dict(env)
        del window_env["SDL_VIDEODRIVER"]
        runs.append(("window", ["xvfb-run", "-a", game, "--frames", "60",
                                "--data-dir", os.path.join(tmp, "window")], 60, window_env))
    else:
        print("summary schema test: no xvfb-run here; the window's summary is not checked")
    failures = 0
    try:
        for run in runs:
            name, args, frames = run[0], run[1], run[2]
            result = subprocess.run(args, capture_output=True, text=True, timeout=300,
                                    env=run[3] if len(run) > 3 else env)
            if result.returncode != 0:
                print("%s: exit %d\n%s" % (name, result.returncode, result.stderr[-2000:]))
                failures += 1
                continue
            summary = last_json_line(result.stdout)
            errors = sorted(validator.iter_errors(summary), key=lambda e: list(e.path))
            for e in errors:
                print("%s: %s at %s" % (name, e.message, "/".join(map(str, e.path)) or "top"))
            failures += len(errors)
            if not errors:
                failures += relations(name, summary, frames)
            print("%s: %d keys checked" % (name, len(summary)))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
