#!/usr/bin/env python3
"""A local stand-in for the Quorvex Cloud web API, for development and tests.

It answers the five requests Tabulo makes (sign-in, profile, experiment list,
run-time information file, result archive) under /api/, from a folder of sample
experiments (see tools/standin-data/), and checks the API key and the bearer
token as the real service does. It can be told to misbehave.

    quorvex-standin.py --port 0 --data tools/standin-data --api-key KEY
        [--tls-cert cert.pem --tls-key key.pem] [--misbehave MODE [--only PREFIX]]
        [--exit-with-stdin]

With --port 0 a free port is chosen. The first line on standard output is
always "PORT <n>". Log lines go to standard error and never hold secrets.
With --exit-with-stdin the stand-in ends when its standard input closes, so a
test that starts it cannot leave it behind, even when the test crashes.

Misbehaviour modes, for the requests under /api/ whose path (after /api/)
starts with PREFIX, or for all of them without --only:
    refuse      close the connection without an answer
    garbage     status 200 with bytes that are not JSON
    status500   status 500 with a JSON error body
    html        status 200 with an HTML page
    stall       send the headers and one byte of the body, then nothing
    trickle     send the body a byte at a time, 2.5 bytes a second
    cut         announce the whole body but send only its first half
    oversized   the usual answer padded beyond 64 MiB, without announcing its length
    wrongtypes  the usual answers with fields of other JSON types

Control requests, for tests; they need the API key in "X-Authorization" (no
token), as what they return holds the keys and passwords that were sent:
    GET /__stats      {"counts": {path: n}, "requests": [{method, path, headers, body}]}
    GET /__control?misbehave=MODE&only=PREFIX    (misbehave=none: behave again)
    GET /__control?expiry=CODE:DATE        list experiment CODE with that expiry date
    GET /__control?participants=CODE:N     serve a run-time information file of N lines
    GET /__reset      forget counts, requests and changed experiments, behave again
"""

import argparse
import copy
import hmac
import io
import json
import secrets
import ssl
import sys
import threading
import zipfile
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

API_PREFIX = "/api/"
MODES = ("refuse", "garbage", "status500", "html", "stall", "trickle", "cut", "oversized",
         "wrongtypes")
LISTED_FIELDS = ("code", "name", "expiry_date", "is_terminated", "size")
STALL_SECONDS = 600
TRICKLE_SECONDS = 0.4
OVERSIZED_BYTES = 65 * 1024 * 1024


def build_archive(folder):
    """The result archive of an experiment: its data files, flat, deflated."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in sorted(folder.iterdir()):
            if path.is_file():
                archive.write(path, path.name)
    return buffer.getvalue()


class Service:
    """The accounts, experiments and sessions, and what the tests asked for."""

    def __init__(self, data_folder, api_key):
        data_folder = Path(data_folder)
        catalogue = json.loads((data_folder / "experiments.json").read_text(encoding="utf-8"))
        self.api_key = api_key
        self.users = catalogue["users"]
        self.experiments = {e["code"]: e for e in catalogue["experiments"]}
        self.rt_infos = {}
        self.archives = {}
        for code in self.experiments:
            folder = data_folder / str(code)
            if (folder / "rt_info").is_file():
                self.rt_infos[code] = (folder / "rt_info").read_bytes()
            if (folder / "results").is_dir():
                self.archives[code] = build_archive(folder / "results")
        self.original_experiments = copy.deepcopy(self.experiments)
        self.original_rt_infos = dict(self.rt_infos)
        self.lock = threading.Lock()
        self.sessions = {}
        self.counts = {}
        self.requests = []
        self.misbehave = None
        self.only = None
        self.stopping = threading.Event()

    def record(self, method, path, headers, body):
        with self.lock:
            self.counts[path] = self.counts.get(path, 0) + 1
            self.requests.append({"method": method, "path": path,
                                  "headers": [[k, v] for k, v in headers],
                                  "body": body.decode("utf-8", "replace")})

    def stats(self):
        with self.lock:
            return {"counts": dict(self.counts), "requests": list(self.requests)}

    def reset(self):
        with self.lock:
            self.counts.clear()
            self.requests.clear()
            self.misbehave = None
            self.only = None
            self.experiments = copy.deepcopy(self.original_experiments)
            self.rt_infos = dict(self.original_rt_infos)

    def change_experiment(self, setting, value):
        """Applies "CODE:VALUE" of an expiry or participants control; False if unusable."""
        code_text, _, text = value.partition(":")
        try:
            code = int(code_text)
        except ValueError:
            return False
        with self.lock:
            if code not in self.experiments:
                return False
            if setting == "expiry":
                self.experiments[code]["expiry_date"] = text
                return True
            if not text.isdigit():
                return False
            self.rt_infos[code] = b"participant\t0\n" * int(text)
            return True

    def mode_for(self, route):
        with self.lock:
            if self.misbehave and (not self.only or route.startswith(self.only)):
                return self.misbehave
            return None

    def sign_in(self, email, password):
        for user in self.users:
            if user["email"] == email and user["password"] == password:
                token = secrets.token_urlsafe(24)
                with self.lock:
                    self.sessions[token] = user
                return token
        return None

    def user_of(self, authorization):
        scheme, _, token = (authorization or "").partition(" ")
        if scheme != "Bearer":
            return None
        with self.lock:
            return self.sessions.get(token.strip())


def json_answer(status, document):
    return status, "application/json", json.dumps(document).encode("utf-8")


def failure(status, message):
    return json_answer(status, {"success": False, "message": message})


def with_wrong_types(route, document):
    """The same answer with fields of other JSON types than the service uses."""
    data = document.get("data")
    if route == "user/v1/login":
        data["access_token"] = 12345
    elif route == "user/v1/profile":
        data["name"] = [data.get("name")]
        data["set_password"] = bool(data.get("set_password"))
        data["delegates_count"] = str(data.get("delegates_count"))
        data["role"] = (data.get("role") or {}).get("slug")
        data["parent"] = None
        data["current_subscription"] = [data.get("current_subscription")]
    elif route == "user/v1/get-all-experiments":
        for experiment in data:
            experiment["code"] = str(experiment["code"])
            experiment["is_terminated"] = bool(experiment["is_terminated"])
            experiment["size"] = str(experiment["size"])
            experiment["expiry_date"] = None
    return document


class Handler(BaseHTTPRequestHandler):
    server_version = "QuorvexStandIn/1.0"

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def do_PUT(self):
        self.handle_request()

    def do_PATCH(self):
        self.handle_request()

    def do_DELETE(self):
        self.handle_request()

    @property
    def service(self):
        return self.server.service

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_request(self):
        url = urlsplit(self.path)
        body = self.read_body()
        if url.path.startswith("/__"):
            self.send(*self.control(url))
            return
        self.service.record(self.command, url.path, self.headers.items(), body)
        route = url.path[len(API_PREFIX):] if url.path.startswith(API_PREFIX) else None
        mode = self.service.mode_for(route) if route is not None else None
        if mode == "refuse":
            self.close_connection = True
            return
        status, content_type, payload = self.answer(route, body, mode == "wrongtypes")
        if mode == "garbage":
            status, content_type, payload = 200, "application/json", b"\x89PNG\r\n\x1a\n\x00\xff{{not json"
        elif mode == "status500":
            status, content_type, payload = failure(500, "Server Error")
        elif mode == "html":
            status, content_type = 200, "text/html; charset=utf-8"
            payload = b"<!DOCTYPE html><html><body><h1>Maintenance</h1></body></html>"
        self.send(status, content_type, payload, mode)

    def control(self, url):
        key = self.headers.get("X-Authorization") or ""
        if not hmac.compare_digest(key.encode("utf-8"), self.service.api_key.encode("utf-8")):
            return failure(401, "Invalid API key.")
        if url.path == "/__stats":
            return json_answer(200, self.service.stats())
        if url.path == "/__reset":
            self.service.reset()
            return json_answer(200, {"success": True})
        if url.path == "/__control":
            query = parse_qs(url.query, keep_blank_values=True)
            for setting in ("expiry", "participants"):
                for value in query.get(setting, []):
                    if not self.service.change_experiment(setting, value):
                        return failure(400, f"unusable {setting}")
            if "misbehave" in query:
                mode = query["misbehave"][0] or "none"
                if mode != "none" and mode not in MODES:
                    return failure(400, "unknown mode")
                with self.service.lock:
                    self.service.misbehave = None if mode == "none" else mode
                    self.service.only = query.get("only", [None])[0] or None
            return json_answer(200, {"success": True})
        return failure(404, "Not found.")

    def answer(self, route, body, wrong_types):
        if route is None:
            return failure(404, "Not found.")
        if self.headers.get("X-Authorization") != self.service.api_key:
            return failure(401, "Invalid API key.")
        if route == "user/v1/login":
            result = self.login(body)
        else:
            user = self.service.user_of(self.headers.get("Authorization"))
            if user is None:
                return failure(401, "Unauthenticated.")
            result = self.signed_in_answer(route, user)
        status, content_type, payload = result
        if wrong_types and status == 200 and content_type == "application/json":
            document = with_wrong_types(route, json.loads(payload))
            return json_answer(status, document)
        return result

    def login(self, body):
        if self.command != "POST":
            return failure(405, "Method not allowed.")
        try:
            fields = json.loads(body.decode("utf-8"))
        except (UnicodeDecodeError, ValueError):
            return failure(422, "The request body is not JSON.")
        if not isinstance(fields, dict) or not all(
                isinstance(fields.get(k), str) for k in ("email", "password")):
            return failure(422, "The e-mail and the password are required.")
        token = self.service.sign_in(fields["email"], fields["password"])
        if token is None:
            return failure(401, "These credentials do not match our records.")
        return json_answer(200, {"success": True, "data": {
            "access_token": token, "token_type": "bearer", "expires_in": 3600}})

    def signed_in_answer(self, route, user):
        if self.command != "GET":
            return failure(405, "Method not allowed.")
        if route == "user/v1/profile":
            return json_answer(200, {"success": True, "data": user["profile"]})
        if route == "user/v1/get-all-experiments":
            listed = [{f: self.service.experiments[c][f] for f in LISTED_FIELDS}
                      for c in user["experiments"]]
            return json_answer(200, {"success": True, "data": listed})
        for prefix, files, content_type in (
                ("user/v1/download-rtinfo-file/", self.service.rt_infos, "text/plain"),
                ("user/v1/download-result/", self.service.archives, "application/zip")):
            if route.startswith(prefix):
                return self.download(route[len(prefix):], user, files, content_type)
        return failure(404, "Not found.")

    def download(self, code_text, user, files, content_type):
        try:
            code = int(code_text)
        except ValueError:
            return failure(404, "Not found.")
        if code not in user["experiments"] or code not in files:
            return failure(404, "No such file for this experiment.")
        return 200, content_type, files[code]

    def send(self, status, content_type, payload, mode=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if mode == "oversized":
            self.end_headers()
            self.send_oversized(payload)
            return
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if mode == "stall":
            self.wfile.write(payload[:1])
            self.wfile.flush()
            self.service.stopping.wait(STALL_SECONDS)
        elif mode == "trickle":
            for offset in range(len(payload)):
                if self.service.stopping.wait(TRICKLE_SECONDS):
                    break
                self.wfile.write(payload[offset:offset + 1])
                self.wfile.flush()
        elif mode == "cut":
            self.wfile.write(payload[:len(payload) // 2])
        else:
            self.wfile.write(payload)
        self.close_connection = True

    def send_oversized(self, payload):
        """The JSON object of the answer with a long padding field before its
        closing brace, sent until the connection ends."""
        head, _, tail = payload.rpartition(b"}")
        padding = b"x" * (1024 * 1024)
        try:
            self.wfile.write(head + b', "padding": "')
            for _ in range(OVERSIZED_BYTES // len(padding)):
                self.wfile.write(padding)
            self.wfile.write(b'"}' + tail)
        except OSError:
            pass  # the client gave up, as it should
        self.close_connection = True


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, service, tls):
        super().__init__(address, Handler)
        self.service = service
        self.tls = tls

    def finish_request(self, request, client_address):
        if self.tls is None:
            super().finish_request(request, client_address)
            return
        try:
            request = self.tls.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError) as error:
            sys.stderr.write(f"TLS handshake failed: {error}\n")
            return
        try:
            super().finish_request(request, client_address)
        finally:
            request.close()


def shut_down_at_end_of_input(server):
    sys.stdin.buffer.read()
    server.shutdown()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--data", default=str(Path(__file__).with_name("standin-data")))
    parser.add_argument("--api-key", required=True)
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--misbehave", choices=MODES)
    parser.add_argument("--only")
    parser.add_argument("--exit-with-stdin", action="store_true")
    args = parser.parse_args()

    tls = None
    if args.tls_cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.tls_cert, args.tls_key)
    service = Service(args.data, args.api_key)
    service.misbehave = args.misbehave
    service.only = args.only
    server = Server(("127.0.0.1", args.port), service, tls)
    print(f"PORT {server.server_address[1]}", flush=True)
    if args.exit_with_stdin:
        threading.Thread(target=shut_down_at_end_of_input, args=(server,), daemon=True).start()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        service.stopping.set()
        server.server_close()


if __name__ == "__main__":
    main()
