#!/usr/bin/env python3
"""Loads the browser build in headless Chromium, waits for the menu, starts a run with a key,
checks that the score grows, that the game runs 60 game frames a second on displays of 30 and
120 Hz, and takes a screenshot. Only Python's standard library: the page is
driven through Chromium's DevTools protocol over a small WebSocket client."""

import base64
import json
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WEB = os.path.join(ROOT, "build", "web")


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
            if reply.get("method") == "Runtime.consoleAPICalled":
                self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                             for a in reply["params"]["args"]))
            elif reply.get("method") == "Runtime.exceptionThrown":
                details = reply["params"]["exceptionDetails"]
                self.console.append("uncaught: " + details.get("exception", {}).get(
                    "description", details.get("text", "")))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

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


# The page's display, as the test drives it: the browser's own until `take()`, then a frame only
# when `run(n, hz)` asks for one, at a time of its own that the game reads as its clock.
DISPLAY = """
(function () {
  var browserFrame = window.requestAnimationFrame.bind(window);
  var browserNow = performance.now.bind(performance);
  var waiting = [];
  var taken = false;
  var now = 0;
  window.requestAnimationFrame = function (callback) {
    if (!taken) return browserFrame(callback);
    waiting.push(callback);
    return waiting.length;
  };
  performance.now = function () { return taken ? now : browserNow(); };
  window.testDisplay = {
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


def main():
    browser = os.environ.get("ORBIT_CHROMIUM") or "chromium"
    if not os.path.exists(os.path.join(WEB, "index.html")):
        print("web test: build/web/index.html is missing; run tools/web.sh --build-only first")
        return 1
    port = free_port()
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               "--directory", WEB, str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        page = DevTools(next(p for p in pages if p["type"] == "page")["webSocketDebuggerUrl"])
        page.call("Page.enable")
        page.call("Runtime.enable")
        page.call("Page.addScriptToEvaluateOnNewDocument", source=DISPLAY)

        loaded = time.time()
        page.call("Page.navigate", url=f"http://127.0.0.1:{port}/index.html")
        summary = "(function(){try{return Module.summary();}catch(e){return null;}})()"
        first = wait_for("the first frame", lambda: (page.evaluate(summary) or {}).get("frames"),
                         60)
        first_frame_s = time.time() - loaded
        menu = wait_for("the menu", lambda: (page.evaluate(summary) or {}).get("scene"), 30)
        print(f"web test: first frame {first_frame_s:.2f} s after loading; scene \"{menu}\"")

        def screenshot(name):
            shot = page.call("Page.captureScreenshot", format="png")
            path = os.path.join(WEB, name)
            with open(path, "wb") as f:
                f.write(base64.b64decode(shot["data"]))
            print(f"web test: screenshot {path}")

        time.sleep(1)  # the menu's first frames: its controls slide in
        screenshot("menu.png")
        if menu != "Main":
            for kind in ("keyDown", "keyUp"):
                page.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter",
                          windowsVirtualKeyCode=13, nativeVirtualKeyCode=13)
        wait_for("the run", lambda: (page.evaluate(summary) or {}).get("scene") == "Main", 30)
        before = page.evaluate(summary)
        time.sleep(3)
        after = page.evaluate(summary)
        frames = after["frames"] - before["frames"]
        print(f"web test: score {before['score']} -> {after['score']} over {frames} frames "
              f"({frames / 3:.0f} frames per second)")
        screenshot("run.png")
        if not after["score"] > before["score"]:
            print("web test: the score did not grow")
            return 1

        page.evaluate("testDisplay.take()")
        time.sleep(0.2)  # a frame the browser had already asked for comes in on its own

        def game_frames_per_second(hz):
            # A second to settle, then two seconds of the page's time measured.
            page.evaluate(f"testDisplay.run({hz}, {hz})")
            start = page.evaluate(summary)
            for _ in range(2):
                page.evaluate(f"testDisplay.run({hz}, {hz})")
            end = page.evaluate(summary)
            return (end["frames"] - start["frames"]) / 2, end["game_time_s"] - start["game_time_s"]

        rates = {}
        for hz in (30, 120):
            rates[hz], game_time = game_frames_per_second(hz)
            print(f"web test: a {hz} Hz display runs {rates[hz]:g} game frames a second "
                  f"({game_time:.3f} s of game time in 2 s)")
            if rates[hz] != 60:
                print(f"web test: a {hz} Hz display must run 60 game frames a second")
                return 1
        # The saved game lives in the browser's storage: a reload finds the bar this run spent.
        page.call("Page.reload")
        def new_page():
            # The new page counts its frames from the start again.
            s = page.evaluate(summary)
            return s if s and 0 < s["frames"] < after["frames"] else None

        reloaded = wait_for("the reloaded page", new_page, 60)
        print(f"web test: bars {before['bar']} before the reload, {reloaded['bar']} after")
        # A fresh store would show all five bars again.
        if reloaded["bar"] > before["bar"]:
            print("web test: the spent bar came back after a reload: the store did not persist")
            return 1
        if reloaded["high_score"] < before["high_score"]:
            print("web test: the best score was lost in the reload")
            return 1
        print(json.dumps({"first_frame_s": round(first_frame_s, 2), "fps": round(frames / 3),
                          "score": after["score"], "first_frames": first,
                          "game_fps_at_30_hz": rates[30], "game_fps_at_120_hz": rates[120]}))
        return 0
    finally:
        chrome.kill()
        server.kill()


if __name__ == "__main__":
    sys.exit(main())
