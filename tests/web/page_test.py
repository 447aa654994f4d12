#!/usr/bin/env python3
"""Loads the browser build from tools/web_server.py in headless Chromium and fails when the page
is broken: an uncaught error or a console error; a menu or run screenshot of one flat colour, or
the two alike; a score that does not grow; other than 60 game frames a second on displays of 30
and 120 Hz; a saved game (best score, coins, spent bars) lost in a reload right after a crash; a
blank screen or a stopped run after the GL context is lost and restored; Quit on the pause
screen not going back to the menu, Escape in the menu stopping the game; F not entering and
leaving full screen; installability errors; at 390x844 with touch, a tap that does not start a
run, a drag that does not steer, a tap on fire that launches no rocket, a canvas past twice the
page's pixels; a page that does not start from its service worker with the server stopped, or
that runs an old script after an update; a first visit past 1.8 MB, or files sent without their
compressed copies and caching headers; a run played in the page against a real leaderboard server
(on a loopback port, with the browser build's verifier module) that its board does not list, or
whose replay the server without the module does not refuse with "build", with a wrong claim does
not refuse with "mismatch", or on Redis (an api and a verifier process) does not accept. It
reports the bytes a first visit and a visit after an update transfer, the frame rate on the
phone-sized page and the seconds the verifier module takes for the page's run. Only Python's standard library: the page is driven through
Chromium's DevTools protocol over a small WebSocket client."""

import base64
import hashlib
import http.client
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB = os.path.join(ROOT, "build", "web")
SITE = os.path.join(WEB, "site")
VERIFIER = os.path.join(WEB, "verifier", "orbit-rush-verify.js")
# The leaderboard server: any native build verifies the page's runs with the module.
SERVERS = [os.environ.get("ORBIT_SERVER", ""), os.path.join(ROOT, "build", "debug", "orbit-rush-server"),
           os.path.join(ROOT, "build", "release", "orbit-rush-server")]
sys.path.insert(0, os.path.join(ROOT, "tools"))
import web_server  # noqa: E402  (the server the page is served by)
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey  # noqa: E402
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat  # noqa: E402


class DevTools:
    """One WebSocket connection to a page's DevTools endpoint."""

    def __init__(self, url):
        m = re.match(r"ws://([^:/]+):(\d+)(/.*)", url)
        self.sock = socket.create_connection((m.group(1), int(m.group(2))), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {m.group(3)} HTTP/1.1\r\nHost: {m.group(1)}:{m.group(2)}\r\n"
                           "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(4096)
        if b" 101 " not in reply.split(b"\r\n")[0]:
            raise RuntimeError("DevTools refused the connection: " + reply.decode(errors="replace"))
        self.buffer = reply.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0
        self.console = []  # what the page wrote to its console, and its uncaught errors
        self.errors = []  # the console errors and uncaught errors among them

    def _recv_exact(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:n], self.buffer[n:]
        return data

    def _send(self, text):
        payload = text.encode()
        header = bytes([0x81])
        mask = os.urandom(4)
        n = len(payload)
        if n < 126:
            header += bytes([0x80 | n])
        elif n < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def _receive(self):
        message = b""
        while True:
            b0, b1 = self._recv_exact(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._recv_exact(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._recv_exact(8))[0]
            message += self._recv_exact(n)
            if b0 & 0x80:
                return json.loads(message)

    def call(self, method, **params):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = self._receive()
            self._note(reply)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def _note(self, event):
        method = event.get("method")
        if method == "Runtime.consoleAPICalled":
            params = event["params"]
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append(text)
            if params["type"] in ("error", "assert"):
                self.errors.append("console error: " + text)
        elif method == "Runtime.exceptionThrown":
            details = event["params"]["exceptionDetails"]
            text = "uncaught: " + details.get("exception", {}).get(
                "description", details.get("text", ""))
            self.console.append(text)
            self.errors.append(text)
        elif method == "Log.entryAdded" and event["params"]["entry"]["level"] == "error":
            self.errors.append("browser error: " + event["params"]["entry"]["text"])

    def evaluate(self, expression):
        try:
            result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        except RuntimeError as e:
            # A reload cuts off an evaluation under way: no value yet, ask again.
            if "navigated or closed" in str(e):
                return None
            raise
        if "exceptionDetails" in result:
            return None
        return result["result"].get("value")


# The page's display, as the test drives it: the browser's own (counted) until `take()`, then a frame only
# when `run(n, hz)` asks for one, at a time of its own that the game reads as its clock.
DISPLAY = """
(function () {
  var browserFrame = window.requestAnimationFrame.bind(window);
  var browserNow = performance.now.bind(performance);
  var waiting = [];
  var taken = false;
  var now = 0;
  window.requestAnimationFrame = function (callback) {
    if (!taken) return browserFrame(function (time) { ++window.testDisplay.shown; callback(time); });
    waiting.push(callback);
    return waiting.length;
  };
  performance.now = function () { return taken ? now : browserNow(); };
  window.testDisplay = {
    shown: 0,  // frames the browser's own display has drawn
    take: function () { if (!taken) { now = browserNow(); taken = true; } },
    run: function (frames, hz) {
      for (var i = 0; i < frames; ++i) {
        now += 1000 / hz;
        var due = waiting;
        waiting = [];
        due.forEach(function (callback) { callback(now); });
      }
    },
  };
})();
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, timeout):
    end = time.time() + timeout
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise RuntimeError(f"timed out after {timeout} s waiting for {what}")


def png_pixels(data):
    """The RGB(A) rows of an 8-bit PNG as Chromium writes its screenshots: (width, height,
    channels, bytes of the rows without their filter bytes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
            assert depth == 8 and colour in (2, 6), "an 8-bit RGB or RGBA screenshot"
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + n
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line
    return width, height, channels, rows


class Screenshot:
    """A screenshot, sampled on a grid of 64 x 64 points."""

    def __init__(self, png):
        width, height, channels, rows = png_pixels(png)
        self.samples = []
        for gy in range(64):
            row = rows[(gy * height) // 64 + height // 128]
            for gx in range(64):
                x = ((gx * width) // 64 + width // 128) * channels
                self.samples.append(tuple(row[x:x + 3]))

    def find(self, colour, below=0.5):
        """Where on the screen (fractions of its width and height from the top left) the samples
        near `colour` lie, in its part below `below`; None when none is."""
        near = [(i % 64, i // 64) for i, c in enumerate(self.samples)
                if i // 64 >= below * 64 and max(abs(x - y) for x, y in zip(c, colour)) < 24]
        if not near:
            return None
        return ((sum(x for x, _ in near) / len(near) + 0.5) / 64,
                (sum(y for _, y in near) / len(near) + 0.5) / 64)

    def varied(self):
        """Not one flat colour: no colour covers 90% of the screen, and there are many."""
        counts = {}
        for c in self.samples:
            key = tuple(v // 8 for v in c)
            counts[key] = counts.get(key, 0) + 1
        return len(counts) >= 24 and max(counts.values()) < 0.9 * len(self.samples)

    def differs_from(self, other):
        """A tenth of the screen or more changed clearly."""
        changed = sum(1 for a, b in zip(self.samples, other.samples)
                      if max(abs(x - y) for x, y in zip(a, b)) > 40)
        return changed >= 0.1 * len(self.samples)


class Server:
    """tools/web_server.py on a site folder, in a thread of this test, stopped and started again
    at will; it counts the bytes of the files it sends."""

    def __init__(self):
        self.port = free_port()
        self.site = SITE
        self.sent = 0
        self.paths = []
        self.http = None

    def start(self):
        owner = self

        class Counting(web_server.Handler):
            site = self.site

            def send_header(self, keyword, value):
                if keyword == "Content-Length" and self.command == "GET":
                    owner.sent += int(value)
                    owner.paths.append(self.path)
                super().send_header(keyword, value)

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), Counting)
        threading.Thread(target=self.http.serve_forever, daemon=True).start()

    def stop(self):
        if self.http:
            self.http.shutdown()
            self.http.server_close()
            self.http = None


START_COLOUR = (74, 206, 190)  # the menu's start control (meta/EnergyBars.h)
SUMMARY = "(function(){try{return Module.summary();}catch(e){return null;}})()"


class Page:
    """The game's page in Chromium, and what the test does to it."""

    def __init__(self, devtools, url):
        self.dev = devtools
        self.url = url
        self.failures = []

    def check(self, ok, what):
        if not ok:
            print("web test: FAILED: " + what)
            self.failures.append(what)
        return ok

    def summary(self):
        return self.dev.evaluate(SUMMARY) or {}

    def load(self, reload=False):
        """Opens the page (or reloads it) and waits for the game's menu or run to draw."""
        before = self.summary().get("frames")
        if reload:
            self.dev.call("Page.reload")
        else:
            self.dev.call("Page.navigate", url=self.url)

        def new_page():
            # A new page counts its frames from the start again.
            s = self.dev.evaluate(SUMMARY)
            return s if s and s.get("frames") and s.get("scene") and (
                before is None or s["frames"] < before) else None
        return wait_for("the game to start", new_page, 60)

    def screenshot(self, name):
        shot = base64.b64decode(self.dev.call("Page.captureScreenshot", format="png")["data"])
        path = os.path.join(WEB, name)
        with open(path, "wb") as f:
            f.write(shot)
        print(f"web test: screenshot {path}")
        return Screenshot(shot)

    def key(self, key, code, keycode):
        for kind in ("keyDown", "keyUp"):
            self.dev.call("Input.dispatchKeyEvent", type=kind, key=key, code=code,
                          windowsVirtualKeyCode=keycode, nativeVirtualKeyCode=keycode)

    def touch(self, kind, x, y):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y, "id": 1}]
        self.dev.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def tap(self, x, y):
        self.touch("touchStart", x, y)
        time.sleep(0.15)  # a few frames see the finger down
        self.touch("touchEnd", x, y)

    def wait_scene(self, scene, timeout=30):
        return wait_for(f"the scene {scene}", lambda: self.summary().get("scene") == scene, timeout)


class Process:
    """A process of the test's own, its output in a file, stopped by stop(), which removes the
    file and the folder the process kept its data in, if any."""

    def __init__(self, argv, ready, what, folder=None):
        self.folder = folder
        self.log = tempfile.NamedTemporaryFile(prefix="orbit-", suffix=".log", delete=False)
        env = dict(os.environ, LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"))
        self.process = subprocess.Popen(argv, stdout=self.log, stderr=subprocess.STDOUT, env=env)
        def started():
            if self.process.poll() is not None:
                raise RuntimeError(f"{what} stopped: {self.read()}")
            return ready(self)
        wait_for(what, started, 30)

    def read(self):
        with open(self.log.name, errors="replace") as f:
            return f.read()

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        os.unlink(self.log.name)
        if self.folder:
            shutil.rmtree(self.folder, ignore_errors=True)


def listening(port):
    def ready(_):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    return ready


def board_server(binary, *options):
    """orbit-rush-server on a loopback port with a database of its own: (process, port)."""
    port = free_port()
    folder = tempfile.mkdtemp(prefix="orbit-board-")
    argv = [binary, "--port", str(port), "--db", os.path.join(folder, "board.db"), *options]
    return Process(argv, listening(port), "the leaderboard server", folder), port


def request(port, method, path, body=None, device=None):
    """One request to the leaderboard server, signed for `device` (id, Ed25519 private key) when
    given: the status and the answer (JSON, or the bytes of a replay)."""
    raw = b"" if body is None else json.dumps(body).encode()
    headers = {"Content-Type": "application/json"}
    if device:
        now = str(int(time.time()))
        text = "\n".join([method, path, now, hashlib.sha256(raw).hexdigest()]).encode()
        headers.update({"X-Orbit-Device": device[0], "X-Orbit-Time": now,
                        "X-Orbit-Signature": device[1].sign(text).hex()})
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=150)
    conn.request(method, path, body=raw if body is not None else None, headers=headers)
    answer = conn.getresponse()
    data = answer.read()
    conn.close()
    kind = answer.getheader("Content-Type", "")
    return answer.status, json.loads(data) if kind.startswith("application/json") else data


def submit(port, replay, claim):
    """The replay submitted by a device of its own: the status and the reason ("" accepted)."""
    key = Ed25519PrivateKey.generate()
    public = key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex()
    _, device = request(port, "POST", "/v1/devices", {"name": "Page test", "key": public})
    status, answer = request(port, "POST", "/v1/runs",
                             {"claim": claim, "replay": base64.b64encode(replay).decode()},
                             (device["device"], key))
    # Taken and queued: its state is asked for until its verdict comes.
    for _ in range(8):
        if status != 202:
            break
        status, answer = request(port, "GET", f"/v1/runs/{answer['run']}?wait=25")
    return status, answer["reason"]


def first_visit(page, server):
    """The menu, a run started with a key, the game frame rate at 30 and 120 Hz, a crash and a
    reload right after it. Returns the seconds to the first frame and the bytes transferred."""
    loaded = time.time()
    menu = page.load()
    first_frame_s = time.time() - loaded
    # What the page needs to start, and the service worker's copy of it (from the HTTP cache).
    wait_for("the service worker", lambda: page.dev.evaluate(
        "!!navigator.serviceWorker.controller"), 30)
    received = server.sent
    print(f"web test: first frame {first_frame_s:.2f} s after loading; scene \"{menu['scene']}\"")
    time.sleep(1)  # the menu's first frames: its controls slide in
    menu_shot = page.screenshot("menu.png")
    page.check(menu_shot.varied(), "the menu's screenshot is one flat colour")
    if menu["scene"] != "Main":
        page.key("Enter", "Enter", 13)
    page.wait_scene("Main")
    before = page.summary()
    shown = page.dev.evaluate("testDisplay.shown")
    time.sleep(3)
    after = page.summary()
    fps = (page.dev.evaluate("testDisplay.shown") - shown) / 3
    print(f"web test: score {before['score']} -> {after['score']} at {fps:.0f} frames per second")
    run_shot = page.screenshot("run.png")
    page.check(run_shot.varied(), "the run's screenshot is one flat colour")
    page.check(run_shot.differs_from(menu_shot), "the run's screenshot looks like the menu's")
    page.check(after["score"] > before["score"], "the score did not grow")

    page.dev.evaluate("testDisplay.take()")
    time.sleep(0.2)  # a frame the browser had already asked for comes in on its own

    def game_frames_per_second(hz):
        # A second to settle, then two seconds of the page's time measured.
        page.dev.evaluate(f"testDisplay.run({hz}, {hz})")
        start = page.summary()
        for _ in range(2):
            page.dev.evaluate(f"testDisplay.run({hz}, {hz})")
        end = page.summary()
        return (end["frames"] - start["frames"]) / 2, end["game_time_s"] - start["game_time_s"]

    rates = {}
    for hz in (30, 120):
        rates[hz], game_time = game_frames_per_second(hz)
        print(f"web test: a {hz} Hz display runs {rates[hz]:g} game frames a second "
              f"({game_time:.3f} s of game time in 2 s)")
        page.check(rates[hz] == 60, f"a {hz} Hz display must run 60 game frames a second")

    # The run goes on a game frame at a time until the player has crashed with a best score
    # stored; the page reloads in the same task, before the browser can do anything else.
    # The crash counted from the run's start, not each batch's: the best is stored when the
    # game-over panel comes in, a moment after the crash, which may fall in the next batch.
    page.dev.evaluate("window.testCrashes = Module.summary().crashes; true")
    crash = """(function () {
      var start = window.testCrashes;
      for (var i = 0; i < 300; ++i) {
        testDisplay.run(1, 60);
        var s = Module.summary();
        if (s.crashes > start && s.high_score > 0) {
          sessionStorage.setItem('crashed', JSON.stringify(s));
          location.reload();
          return true;
        }
      }
      return false;
    })()"""
    crashed = False
    for _ in range(60):  # up to five minutes of game time
        crashed = page.dev.evaluate(crash) is not False
        if crashed:
            break
    if not page.check(crashed, "no crash with a best score in five minutes of a run"):
        page.load(reload=True)
        return first_frame_s, received
    reloaded = wait_for(
        "the reloaded page", lambda: (page.dev.evaluate(
            "sessionStorage.getItem('crashed') && typeof Module !== 'undefined' && "
            "Module.calledRun && [JSON.parse(sessionStorage.getItem('crashed')), "
            "Module.summary()]") or None), 60)
    saved, now = reloaded
    print(f"web test: crashed with best score {saved['high_score']}, {saved['coins']} coins and "
          f"{saved['bar']} bars; after the reload {now['high_score']}, {now['coins']}, {now['bar']}")
    page.check(now["high_score"] >= saved["high_score"], "the best score was lost in the reload")
    # Coins are picked up now and then; a run without any has none to lose.
    if saved["coins"] == 0:
        print("web test: no coins picked up before the crash: their reload is not checked")
    page.check(now["coins"] >= saved["coins"], "the coins were lost in the reload")
    page.check(now["bar"] <= saved["bar"], "a spent bar came back after the reload")
    return first_frame_s, received


def context_loss(page):
    """A run whose GL context is lost pauses, and draws again once it is restored."""
    page.key("Enter", "Enter", 13)
    page.wait_scene("Main")
    time.sleep(1)
    page.dev.evaluate("window.testLoss = document.getElementById('canvas')"
                      ".getContext('webgl2').getExtension('WEBGL_lose_context'); "
                      "testLoss.loseContext(); true")
    time.sleep(0.5)
    shown = "getComputedStyle(document.getElementById('lost')).display !== 'none'"
    page.check(page.dev.evaluate(shown), "no message of the page's own while the GL context is lost")
    lost = page.summary()
    time.sleep(1)
    page.check(page.summary()["game_time_s"] == lost["game_time_s"],
               "the game went on while its GL context was lost")
    page.dev.evaluate("testLoss.restoreContext(); true")
    time.sleep(1.5)
    page.check(not page.dev.evaluate(shown), "the lost-context message stays after the restore")
    page.check(page.screenshot("restored.png").varied(),
               "the screen is one flat colour after the GL context came back")
    page.key("Escape", "Escape", 27)  # off the pause screen: after its count the run goes on
    resumed = page.summary()["game_time_s"]
    try:
        wait_for("the run to go on", lambda: page.summary()["game_time_s"] > resumed, 15)
    except RuntimeError:
        page.check(False, "the run did not go on after the GL context came back")


def quit_to_menu(page):
    """A page cannot close itself: Quit on the pause screen, and Yes, go back to the menu."""
    page.key("Escape", "Escape", 27)
    time.sleep(0.5)
    for _ in range(3):  # Resume, Settings, Menu, Quit
        page.key("Tab", "Tab", 9)
        time.sleep(0.2)
    for _ in range(2):  # Quit, then Yes
        page.key("Enter", "Enter", 13)
        time.sleep(0.5)
    try:
        page.wait_scene("Menu 1", 10)
    except RuntimeError:
        page.check(False, "Quit on the pause screen did not go back to the menu")
        return
    # Escape quits the menu of a window; a page's menu stays, and its game goes on.
    page.key("Escape", "Escape", 27)
    time.sleep(0.3)
    frames = page.summary()["frames"]
    time.sleep(0.5)
    page.check(page.summary()["frames"] > frames, "Escape in the menu stopped the page's game")


def full_screen(page):
    """F enters full screen, and F again leaves it."""
    states = []
    for _ in range(2):
        page.key("f", "KeyF", 70)
        time.sleep(0.5)
        states.append(page.dev.evaluate("!!document.fullscreenElement"))
    page.check(states == [True, False], f"F, F gave full screen {states}, not [True, False]")


def phone(page):
    """At 390x844 with a pixel ratio of 3 and touch: tap start, drag to steer, tap fire."""
    width, height = 390, 844
    page.dev.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=3, mobile=True)
    page.dev.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    page.load(reload=True)
    page.wait_scene("Menu 1")
    time.sleep(1)
    # Canvas units to page pixels: the canvas scales its shorter side to 720 (see platform/ui).
    unit = min(width, height) / 720
    start = page.screenshot("phone-menu.png").find(START_COLOUR)
    if not page.check(start, "no start control in the phone's menu"):
        return None
    page.tap(start[0] * width, start[1] * height)
    try:
        page.wait_scene("Main", 10)
    except RuntimeError:
        page.check(False, "a tap on start did not start a run")
        return None
    # Steering and firing first, early in the run: once it has crashed the game-over panel hides
    # the touch controls.
    time.sleep(1)
    # The steering control at the bottom left, held off to the right.
    x, y = (60 + 110) * unit, height - (60 + 110) * unit
    page.touch("touchStart", x, y)
    steering = []
    for step in range(1, 6):
        page.touch("touchMove", x + 12 * step * unit, y)
        time.sleep(0.1)
        steering.append(page.summary()["steering"])
    page.touch("touchEnd", x, y)
    page.check(any(abs(s) > 0.01 for s in steering), f"a drag did not steer ({steering})")

    fired = page.summary()["rockets_fired"]
    page.tap(width - (60 + 85) * unit, height - (60 + 85) * unit)
    time.sleep(0.3)
    page.check(page.summary()["rockets_fired"] > fired, "a tap on fire launched no rocket")
    time.sleep(3)  # the resolution settles
    shown = page.dev.evaluate("testDisplay.shown")
    time.sleep(3)
    fps = (page.dev.evaluate("testDisplay.shown") - shown) / 3
    canvas = page.dev.evaluate("[canvas.width, canvas.height]")
    print(f"web test: {fps:.0f} frames per second at {width}x{height} and a pixel ratio of 3, "
          f"canvas {canvas[0]}x{canvas[1]}")
    page.check(canvas[0] <= 2 * width and canvas[1] <= 2 * height,
               f"the canvas {canvas} has more than twice the page's pixels")

    page.dev.call("Emulation.setTouchEmulationEnabled", enabled=False)
    page.dev.call("Emulation.clearDeviceMetricsOverride")
    return fps


def languages(page, server):
    """A browser that asks for German gets the page in German: it fetches German's catalogue and
    no other language's."""
    agent = page.dev.evaluate("navigator.userAgent")
    page.dev.call("Network.enable")
    page.dev.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="de-DE,de")
    server.paths = []
    page.load(reload=True)
    wait_for("German's catalogue", lambda: any(p.startswith("/locale-de.po") for p in server.paths),
             10)
    others = [p for p in server.paths if p.startswith("/locale-") and
              not p.startswith("/locale-de.po")]
    page.check(not others, f"a German page fetched other catalogues too: {others}")
    page.dev.call("Network.setUserAgentOverride", userAgent=agent, acceptLanguage="en-US,en")
    page.load(reload=True)


def offline(page, server):
    """With the server stopped the page starts from its service worker's copy."""
    try:
        wait_for("the service worker", lambda: page.dev.evaluate(
            "!!navigator.serviceWorker.controller"), 30)
    except RuntimeError:
        page.check(False, "no service worker controls the page")
        return
    server.stop()
    try:
        page.load(reload=True)
    except RuntimeError as e:
        page.check(False, f"with the server stopped the page did not start: {e}")
    server.start()


def update(page, server):
    """A new build on the server: the next load runs its script and module, none of the old
    build's. Returns the bytes that load transferred."""
    build = tempfile.mkdtemp(prefix="orbit-update-")
    game = os.path.join(WEB, "game")
    for name in ("orbit-rush.html", "orbit-rush.js", "orbit-rush.wasm", "orbit-rush.data"):
        with open(os.path.join(game, name), "rb") as f:
            data = f.read()
        # A new build of the code: the script and the module change, the data stays.
        if name.endswith(".js"):
            data += b"\n// another build\n"
        elif name.endswith(".wasm"):
            data += b"\x00\x07\x06update"  # a custom section the module does not read
        with open(os.path.join(build, name), "wb") as f:
            f.write(data)
    site = os.path.join(build, "site")
    subprocess.run([sys.executable, os.path.join(ROOT, "tools", "web_site.py"), build, site],
                   check=True, stdout=subprocess.DEVNULL)
    script = next(n for n in os.listdir(site) if re.match(r"orbit-rush\.\w+\.js$", n))
    server.stop()
    server.site = site
    server.start()
    server.sent = 0
    page.load(reload=True)
    time.sleep(2)  # the new service worker copies the new build
    received = server.sent
    loaded = page.dev.evaluate("[].map.call(document.scripts, function (s) { return s.src; })"
                               ".filter(function (s) { return s; })")
    page.check(any(src.endswith("/" + script) for src in loaded),
               f"after an update the page runs {loaded}, not the new {script}")
    return received


def headers(page, server):
    """The server sends each file in the smallest copy the browser takes, and lets the browser keep
    only the files whose names change with their content."""
    names = os.listdir(SITE)
    module = next(n for n in names if n.endswith(".wasm"))
    cases = [("index.html", "br", "br", "no-cache"), ("index.html", "gzip", "gzip", "no-cache"),
             ("index.html", "identity", None, "no-cache"),
             (module, "gzip, br", "br", "immutable"), ("icon-192.png", "gzip, br", None, "no-cache")]
    for name, accepted, encoding, caching in cases:
        request = urllib.request.Request(f"http://127.0.0.1:{server.port}/{name}",
                                         headers={"Accept-Encoding": accepted})
        with urllib.request.urlopen(request) as reply:
            got = (reply.headers.get("Content-Encoding"), reply.headers.get("Cache-Control", ""))
        page.check(got[0] == encoding and caching in got[1],
                   f"{name} for \"{accepted}\" came as {got}, not {encoding} and {caching}")


def online(page, site_port):
    """A run in the page against a leaderboard server that verifies it with the browser build's
    module; then its replay against servers without the module, with a wrong claim, and on Redis.
    Returns the seconds the module takes to verify the run."""
    binary = next((b for b in SERVERS if b and os.path.exists(b)), None)
    if not page.check(binary, "no orbit-rush-server is built (build/debug or build/release)") or \
            not page.check(os.path.exists(VERIFIER), f"{VERIFIER} is missing"):
        return None
    origin = f"http://127.0.0.1:{site_port}"
    board, port = board_server(binary, "--cors-origin", origin, "--web-verifier", VERIFIER)
    offline_url = page.url
    try:
        page.url = offline_url + "&server=" + urllib.parse.quote(f"http://127.0.0.1:{port}")
        if page.load()["scene"] != "Main":
            page.key("Enter", "Enter", 13)
        page.wait_scene("Main")
        # The run goes on until it crashes (a run left from the pause menu counts for nothing);
        # the next run's scene load, after the game-over panel's 5 s, ends its recording, and the
        # page submits it, a frame at a time.
        page.dev.evaluate("testDisplay.take()")
        crash = """(function () {
          var start = Module.summary().crashes;
          for (var i = 0; i < 600; ++i) {
            testDisplay.run(1, 60);
            if (Module.summary().crashes > start) return true;
          }
          return false;
        })()"""
        if not page.check(any(page.dev.evaluate(crash) for _ in range(30)),
                          "the page's run did not crash in five minutes"):
            return None
        page.dev.evaluate("testDisplay.run(360, 60)")

        def listed():
            page.dev.evaluate("testDisplay.run(6, 60)")
            return request(port, "GET", "/v1/boards/all")[1]["rows"]
        try:
            rows = wait_for("the board to list the page's run", listed, 150)
        except RuntimeError as e:
            page.check(False, f"{e}; the server's log: {board.read()[-2000:]}")
            return None
        _, replay = request(port, "GET", "/v1/boards/all/runs/1/replay")
    finally:
        board.stop()
        page.url = offline_url
        page.load()
    claim = rows[0]["score"]
    started = time.time()
    checked = subprocess.run(["node", VERIFIER, "-"], input=replay, capture_output=True,
                             timeout=300)
    seconds = time.time() - started
    found = json.loads(checked.stdout)
    print(f"web test: the page's run is on the board with {claim} points; the verifier module "
          f"took {seconds:.2f} s for its {found['frames']} frames: {found}")
    page.check(found["verified"] and found["best_score"] == claim,
               f"the verifier module does not verify the page's run of {claim} points: {found}")
    # Each on a server of its own, where the replay was never submitted.
    cases = [((), claim, 400, "build"), (("--web-verifier", VERIFIER), claim + 1, 422, "mismatch")]
    for options, claimed, status, reason in cases:
        board, port = board_server(binary, *options)
        try:
            got = submit(port, replay, claimed)
        finally:
            board.stop()
        page.check(got == (status, reason), f"the page's run claiming {claimed} with options "
                   f"{options} was answered {got}, not {(status, reason)}")
    redis_port = free_port()
    folder = tempfile.mkdtemp(prefix="orbit-redis-")
    redis = Process(["redis-server", "--port", str(redis_port), "--bind", "127.0.0.1", "--dir",
                     folder, "--save", "", "--appendonly", "yes", "--appendfsync", "always"],
                    listening(redis_port), "redis-server", folder)
    api_port = free_port()
    common = ["--redis", f"127.0.0.1:{redis_port}", "--web-verifier", VERIFIER]
    api = verifier = None
    try:
        api = Process([binary, "--port", str(api_port), "--role", "api", *common],
                      listening(api_port), "the api process")
        verifier = Process([binary, "--role", "verifier", *common],
                           lambda p: "verifying the browser build" in p.read(), "the verifier")
        got = submit(api_port, replay, claim)
        page.check(got == (200, ""), f"on Redis the page's run was answered {got}, not accepted")
    finally:
        for p in (verifier, api, redis):
            if p:
                p.stop()
    return seconds


def main():
    browser = os.environ.get("ORBIT_CHROMIUM") or "chromium"
    if not os.path.exists(os.path.join(SITE, "index.html")):
        print("web test: build/web/site/index.html is missing; run tools/web.sh --build-only first")
        return 1
    server = Server()
    server.start()
    profile = tempfile.mkdtemp(prefix="orbit-chromium-")
    flags = ["--headless=new", "--disable-gpu", "--use-angle=swiftshader",
             "--enable-unsafe-swiftshader", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--autoplay-policy=no-user-gesture-required", "--window-size=1280,720",
             f"--user-data-dir={profile}", "--remote-debugging-port=0"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium will not start as root otherwise
    chrome = subprocess.Popen([browser] + flags + ["about:blank"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True)
    try:
        endpoint = None
        for line in chrome.stderr:
            m = re.search(r"DevTools listening on (ws://\S+)", line)
            if m:
                endpoint = m.group(1)
                break
        if not endpoint:
            raise RuntimeError("Chromium did not start its DevTools endpoint")
        debug_port = re.match(r"ws://[^:]+:(\d+)/", endpoint).group(1)
        pages = json.load(urllib.request.urlopen(f"http://127.0.0.1:{debug_port}/json/list"))
        dev = DevTools(next(p for p in pages if p["type"] == "page")["webSocketDebuggerUrl"])
        for domain in ("Page", "Runtime", "Log"):
            dev.call(domain + ".enable")
        dev.call("Page.addScriptToEvaluateOnNewDocument", source=DISPLAY)
        # A fixed seed: the run left to itself meets a crash within the test's time.
        page = Page(dev, f"http://127.0.0.1:{server.port}/index.html?seed=1")

        first_frame_s, first_visit_bytes = first_visit(page, server)
        page.check(first_visit_bytes <= 1_800_000,
                   f"a first visit transferred {first_visit_bytes} bytes, more than 1.8 MB")
        headers(page, server)
        context_loss(page)
        quit_to_menu(page)
        full_screen(page)
        verify_s = online(page, server.port)
        errors = dev.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
        page.check(not errors, f"Chromium finds the page not installable: {errors}")
        fps = phone(page)
        languages(page, server)
        offline(page, server)
        update_bytes = update(page, server)
        for error in dev.errors:
            page.check(False, error)
        print(json.dumps({"first_frame_s": round(first_frame_s, 2),
                          "first_visit_bytes": first_visit_bytes,
                          "update_visit_bytes": update_bytes,
                          "phone_fps": fps and round(fps),
                          "web_verifier_s": verify_s and round(verify_s, 2),
                          "failures": len(page.failures)}))
        return 1 if page.failures else 0
    finally:
        chrome.kill()
        server.stop()


if __name__ == "__main__":
    sys.exit(main())
