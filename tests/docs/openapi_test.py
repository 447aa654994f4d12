#!/usr/bin/env python3
"""The leaderboard server against docs/openapi.json: every request the test sends and every answer
the server gives are checked against the documented schemas, and every status against the
documented ones. The server is started on a loopback port and stopped.

    openapi_test.py SERVER_BINARY GAME_BINARY
"""
import base64
import hashlib
import http.client
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

import jsonschema
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from cryptography.hazmat.primitives.serialization import Encoding, PublicFormat

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class Api:
    def __init__(self, document, port):
        self.document = document
        self.port = port
        self.checked = 0

    def validate(self, instance, schema, what):
        resolver_schema = dict(schema, components=self.document["components"])
        jsonschema.Draft202012Validator(resolver_schema).validate(instance)
        self.checked += 1

    def operation(self, template, method):
        return self.document["paths"][template][method]

    def call(self, method, path, template, body=None, signer=None, valid=True):
        """Sends a request (one the document allows, or with `valid` False one it refuses) and
        checks the answer against the document."""
        op = self.operation(template, method.lower())
        raw = b""
        if body is not None:
            request_schema = op["requestBody"]["content"]["application/json"]["schema"]
            if valid:
                self.validate(body, request_schema, "request to " + template)
            else:
                try:
                    self.validate(body, request_schema, "request to " + template)
                except jsonschema.ValidationError:
                    pass
                else:
                    raise AssertionError("the document allows %s to %s" % (body, template))
            raw = json.dumps(body).encode()
        headers = {"Content-Type": "application/json"}
        if signer:
            headers.update(signer(method, path, raw))
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        conn.request(method, path, body=raw if body is not None else None, headers=headers)
        answer = conn.getresponse()
        data = answer.read()
        status = str(answer.status)
        if status not in op["responses"]:
            raise AssertionError("%s %s answered %s, which is not documented" %
                                 (method, template, status))
        documented = op["responses"][status]
        if "$ref" in documented:
            documented = self.document["components"]["responses"][documented["$ref"].split("/")[-1]]
        content = documented.get("content", {})
        kind = answer.getheader("Content-Type", "").split(";")[0]
        if kind not in content:
            raise AssertionError("%s %s answered %s as %s, documented as %s" %
                                 (method, template, status, kind, list(content)))
        if kind == "application/json":
            value = json.loads(data)
            self.validate(value, content[kind]["schema"], "answer of " + template)
            return answer.status, value
        return answer.status, data


def verdict(api, queued):
    """The state of a run once its verifier has answered, asked for with the longest wait."""
    status, run = 202, queued
    for _ in range(8):
        if status != 202:
            break
        status, run = api.call("GET", "/v1/runs/%s?wait=25" % run["run"], "/v1/runs/{run}")
    return status, run


def signer_for(device, private_key):
    def sign(method, path, body):
        now = str(int(time.time()))
        text = "\n".join([method, path, now, hashlib.sha256(body).hexdigest()]).encode()
        return {"X-Orbit-Device": device, "X-Orbit-Time": now,
                "X-Orbit-Signature": private_key.sign(text).hex()}
    return sign


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main(server, game):
    with open(os.path.join(ROOT, "docs", "openapi.json")) as f:
        document = json.load(f)
    tmp = tempfile.mkdtemp(prefix="orbit-openapi-")
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", ALSOFT_DRIVERS="null",
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"))
    replay = os.path.join(tmp, "run.rpl")
    # A fixed seed whose bot run is still going at its end: the score it stopped at is the claim.
    recorded = subprocess.run([game, "--headless", "--bot", "--seed", "1", "--frames", "600",
                               "--record", replay],
                              capture_output=True, text=True, env=env, timeout=300)
    if recorded.returncode != 0:
        print(recorded.stderr)
        return 1
    score = json.loads(recorded.stdout.strip().splitlines()[-1])["score"]
    port = free_port()
    process = subprocess.Popen([server, "--host", "127.0.0.1", "--port", str(port),
                                "--db", os.path.join(tmp, "board.db")],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        api = Api(document, port)
        key = Ed25519PrivateKey.generate()
        public = key.public_key().public_bytes(Encoding.Raw, PublicFormat.Raw).hex()
        status, device = api.call("POST", "/v1/devices", "/v1/devices",
                                  {"name": "  Ada ", "key": public})
        assert status == 201, status
        sign = signer_for(device["device"], key)
        status, named = api.call("POST", "/v1/devices/name", "/v1/devices/name", {"name": "Ada L"},
                                 sign)
        assert status == 200 and named["name"] == "Ada L", named
        status, _ = api.call("POST", "/v1/devices/name", "/v1/devices/name", {"name": "Bo"})
        assert status == 401, status
        status, bad = api.call("POST", "/v1/devices", "/v1/devices", {"name": "<script>", "key": public},
                               valid=False)
        assert status == 400 and bad["reason"] == "bad_request", bad
        with open(replay, "rb") as f:
            encoded = base64.b64encode(f.read()).decode()
        status, run = api.call("POST", "/v1/runs", "/v1/runs",
                               {"claim": score + 1, "replay": encoded}, sign)
        assert status == 202 and run["state"] == "queued", run
        status, run = verdict(api, run)
        assert status == 422 and run["reason"] == "mismatch" and run["state"] == "refused", run
        # Refused as a mismatch, the same run may come again with another claim.
        status, run = api.call("POST", "/v1/runs", "/v1/runs",
                               {"claim": score, "replay": encoded}, sign)
        assert status == 202, run
        status, run = verdict(api, run)
        assert status == 200 and run["accepted"] and run["score"] == score, run
        status, _ = api.call("GET", "/v1/runs/999999", "/v1/runs/{run}")
        assert status == 400, status
        status, _ = api.call("GET", "/v1/runs/1?wait=26", "/v1/runs/{run}")
        assert status == 400, status
        status, board = api.call("GET", "/v1/boards/all?limit=5&around=" + device["device"],
                                 "/v1/boards/{board}")
        assert status == 200, board
        if board["rows"]:
            status, data = api.call("GET", "/v1/boards/all/runs/1/replay",
                                    "/v1/boards/{board}/runs/{rank}/replay")
            assert status == 200 and data[:8] == b"ORBITRPL", status
        status, daily = api.call("GET", "/v1/daily", "/v1/daily")
        assert status == 200 and daily["board"] == "daily-" + daily["date"], daily
        status, board = api.call("GET", "/v1/boards/" + daily["board"], "/v1/boards/{board}")
        assert status == 200 and board["rows"] == [], board
        status, _ = api.call("GET", "/v1/boards/all?limit=1000", "/v1/boards/{board}")
        assert status == 400, status
        status, missing = api.call("GET", "/v1/boards/all/runs/99/replay",
                                   "/v1/boards/{board}/runs/{rank}/replay")
        assert status == 404 and missing["reason"] == "not_found", missing
        banned = subprocess.run([server, "admin", "--db", os.path.join(tmp, "board.db"), "ban",
                                 device["device"]], capture_output=True, text=True, env=env,
                                timeout=60)
        assert banned.returncode == 0, banned.stderr
        status, refused = api.call("POST", "/v1/runs", "/v1/runs",
                                   {"claim": score, "replay": encoded}, sign)
        assert status == 403 and refused["reason"] == "banned", refused
        # Every reason the server has is documented, and no other.
        with open(os.path.join(ROOT, "server", "Reason.cpp")) as f:
            codes = set(re.findall(r'Entry\{\s*Reason::\w+,\s*"([a-z_]+)"', f.read()))
        documented = {r["const"] for r in
                      document["components"]["schemas"]["Error"]["properties"]["reason"]["oneOf"]}
        assert codes == documented, "the server's reasons %s, documented %s" % (
            sorted(codes), sorted(documented))
        print("openapi test: %d requests and answers match the document" % api.checked)
        return 0
    except (AssertionError, jsonschema.ValidationError) as e:
        print("openapi test: %s" % e)
        return 1
    finally:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
