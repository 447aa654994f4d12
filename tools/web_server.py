#!/usr/bin/env python3
"""Serves the site tools/web.sh made on 127.0.0.1: each file in the smallest copy the browser
takes (brotli, gzip or none), files with a hash in their name as never changing, the others to be
checked again on each load.

    web_server.py SITE_DIR PORT
"""
import http.server
import os
import re
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
         ".wasm": "application/wasm", ".data": "application/octet-stream",
         ".png": "image/png", ".webmanifest": "application/manifest+json",
         ".po": "text/x-gettext-translation; charset=utf-8"}
ENCODINGS = (("gzip", ".gz"), ("br", ".br"))
HASHED = re.compile(r"\.[0-9a-f]{12}\.[a-z]+$")


class Handler(http.server.BaseHTTPRequestHandler):
    site = "."

    def do_HEAD(self):
        self.reply(body=False)

    def do_GET(self):
        self.reply(body=True)

    def reply(self, body):
        name = self.path.split("?", 1)[0].lstrip("/") or "index.html"
        path = os.path.join(self.site, name)
        ending = os.path.splitext(name)[1]
        if "/" in name or ending not in TYPES or not os.path.isfile(path):
            self.send_error(404)
            return
        accepted = {e.split(";")[0].strip()
                    for e in self.headers.get("Accept-Encoding", "").split(",")}
        # The smallest copy the browser takes: an image may come out of a compressor larger.
        encoding, sent = None, path
        for coding, suffix in ENCODINGS:
            copy = path + suffix
            if coding in accepted and os.path.isfile(copy) and \
                    os.path.getsize(copy) < os.path.getsize(sent):
                encoding, sent = coding, copy
        with open(sent, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ending])
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Cache-Control", "public, max-age=31536000, immutable"
                         if HASHED.search(name) else "no-cache")
        self.end_headers()
        if body:
            try:
                self.wfile.write(data)
            except ConnectionError:
                pass  # the page went away (a reload) before it had the whole file

    def log_message(self, format, *args):
        pass


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    Handler.site = argv[0]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(argv[1])), Handler)
    print(f"web: serving http://127.0.0.1:{argv[1]}/ (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
