"""Sound as a player hears it: the game in a window (under Xvfb) plays into OpenAL Soft's
wave-file driver, and sox measures the written output in windows of time.

The game logs where in the device's output each clip first plays; that position is a count of
mixed samples, so the windows hold however fast the machine runs the game.

Usage: sound_test.py GAME_BINARY
"""

import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

# Before and after a sound starts; the mixer takes it up within one update (a few ms).
BEFORE = (-0.35, 0.3)
AFTER = (0.0, 0.3)
# An effect at least this many times louder than just before it, and plainly audible.
ONSET_RATIO = 2.5
AUDIBLE_RMS = 0.02
# The music plays softly (about 0.018 RMS) under the menu.
MUSIC_RMS = 0.008
# What "nothing" is: below one step of 16-bit output.
SILENT_PEAK = 1.0 / 32768

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FIRST_PLAY = re.compile(r'audio: "([^"]+)" first plays at ([0-9.]+) s of the device\'s output')


def rms(wav, start, length):
    """The RMS amplitude of `length` seconds of `wav` from `start`."""
    result = subprocess.run(["sox", wav, "-n", "trim", "%.3f" % start, "%.3f" % length, "stat"],
                            capture_output=True, text=True, check=True)
    return float(re.search(r"RMS\s+amplitude:\s+([0-9.e+-]+)", result.stderr).group(1))


def stat(wav, name):
    result = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True,
                            check=True)
    return float(re.search(name + r":\s+([0-9.e+-]+)", result.stderr).group(1))


class Run:
    """One session of the game in a window, its sound written to `wav`."""

    def __init__(self, game, tmp, name, args, music=True):
        self.name = name
        self.wav = os.path.join(tmp, name + ".wav")
        data = os.path.join(tmp, name)
        # A saved game of its own; with the music switched off as the Settings switch stores it.
        subprocess.run([game, "--headless", "--frames", "1", "--data-dir", data],
                       capture_output=True, check=True)
        if not music:
            with sqlite3.connect(os.path.join(data, "orbit-rush.db")) as db:
                db.execute("INSERT OR REPLACE INTO entries VALUES ('Audio', 'int', 1)")
        conf = os.path.join(tmp, name + ".conf")
        with open(conf, "w") as f:
            f.write("[general]\ndrivers=wave\n[wave]\nfile=%s\n" % self.wav)
        # In a sanitizer build, as the suite's own tests run: the leak check's record of the
        # threads' dynamic TLS (the mixer's thread, the GL driver's) is misread now and then.
        env = dict(os.environ, ALSOFT_DRIVERS="wave", ALSOFT_CONF=conf,
                   LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"),
                   ASAN_OPTIONS="intercept_tls_get_addr=0")
        env.pop("SDL_VIDEODRIVER", None)
        self.process = subprocess.Popen(
            ["xvfb-run", "-a", game, "--verbose", "--data-dir", data] + args,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)

    def finish(self):
        """Waits for the session; returns the first plays it logged, by clip name. A session that
        plays nothing opens no device and writes no file."""
        out, err = self.process.communicate(timeout=280)
        if self.process.returncode != 0:
            raise AssertionError("%s: exit %d\n%s" % (self.name, self.process.returncode,
                                                      err[-2000:]))
        return {m.group(1): float(m.group(2)) for m in FIRST_PLAY.finditer(err)}


def check_onset(run, plays, clip, failures):
    """`clip` played, and the output grows loud as it starts."""
    if clip not in plays:
        failures.append("%s: \"%s\" never played (played: %s)" % (run.name, clip,
                                                                 ", ".join(sorted(plays))))
        return
    t = plays[clip]
    length = stat(run.wav, "Length \\(seconds\\)")
    if t + AFTER[0] + AFTER[1] > length:
        failures.append("%s: \"%s\" starts at %.3f s, too near the end (%.3f s)" %
                        (run.name, clip, t, length))
        return
    before = rms(run.wav, max(t + BEFORE[0], 0.0), BEFORE[1])
    after = rms(run.wav, t + AFTER[0], AFTER[1])
    print("%s: \"%s\" at %.3f s: RMS %.4f before, %.4f after" % (run.name, clip, t, before, after))
    if after < AUDIBLE_RMS or after < ONSET_RATIO * before:
        failures.append("%s: \"%s\" at %.3f s is not heard (RMS %.4f before, %.4f after)" %
                        (run.name, clip, t, before, after))


def main(game):
    if not shutil.which("xvfb-run") or not shutil.which("sox"):
        print("sound test: needs xvfb-run and sox (tools/install-deps.sh installs them)")
        return 1
    tmp = tempfile.mkdtemp(prefix="orbit-sound-")
    failures = []
    runs = {}
    try:
        runs.update({
            # The menu, as the window opens on it.
            "menu": Run(game, tmp, "menu", ["--frames", "240"]),
            "menu_off": Run(game, tmp, "menu_off", ["--frames", "240"], music=False),
            # A bot's run on this seed takes a coin and fires a rocket after some 15 s.
            "bot": Run(game, tmp, "bot", ["--scene", "Main", "--bot", "--seed", "10", "--frames",
                                          "1080"]),
            # Left to itself, the run on this seed crashes after some 18 s.
            "crash": Run(game, tmp, "crash", ["--scene", "Main", "--seed", "1", "--frames",
                                              "1200"], music=False),
        })
        plays = {name: run.finish() for name, run in runs.items()}

        menu = runs["menu"]
        if "MainTheme" not in plays["menu"]:
            failures.append("menu: the music never played")
        else:
            # Heard all through: every half second after the music starts.
            start = plays["menu"]["MainTheme"]
            length = stat(menu.wav, "Length \\(seconds\\)")
            t = start + 0.1
            while t + 0.5 <= length:
                level = rms(menu.wav, t, 0.5)
                if level < MUSIC_RMS:
                    failures.append("menu: silent from %.2f s (RMS %.4f)" % (t, level))
                    break
                t += 0.5
            print("menu: music heard from %.3f s to %.3f s" % (start, length))

        # With nothing to play, the device is never opened and no file is written.
        off = runs["menu_off"].wav
        peak = stat(off, "Maximum amplitude") if os.path.exists(off) else 0.0
        print("menu with the music off: peak %.6f, plays %s" % (peak, sorted(plays["menu_off"])))
        if "MainTheme" in plays["menu_off"] or peak > SILENT_PEAK:
            failures.append("menu with the music off: not silent (peak %.6f)" % peak)

        check_onset(runs["bot"], plays["bot"], "RocketLaunch", failures)
        check_onset(runs["bot"], plays["bot"], "Coin", failures)
        check_onset(runs["crash"], plays["crash"], "PlayerExplosion", failures)
        if "MainTheme" in plays["crash"]:
            failures.append("crash: the music played though it is off")
    except AssertionError as e:
        failures.append(str(e))
    finally:
        for run in runs.values():
            if run.process.poll() is None:
                run.process.kill()
                run.process.wait()
        shutil.rmtree(tmp, ignore_errors=True)
    for f in failures:
        print("FAIL " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
