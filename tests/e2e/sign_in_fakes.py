"""Loopback stand-ins for the sign-in's outside services, for the end-to-end tests: a test certificate
authority, the identity service (login page and token endpoint) and the hosted database's REST
interface, each an HTTPS server on 127.0.0.1, and a private Secret Service (GNOME Keyring on a private
D-Bus session) through scripts/with_secret_service."""

import base64
import hashlib
import http.server
import json
import os
import ssl
import subprocess
import threading
import urllib.parse
from pathlib import Path

from harness import REPO

CODE = "e2e-authorization-code-7f3a9"
ACCESS_TOKEN = "e2e-access-token-c41d88"
REFRESH_TOKEN = "e2e-refresh-token-90be12"
USER_ID = "5b0e1c2d-user"
PUBLISHABLE_KEY_HEADER = "apikey"


def make_certificates(folder):
    """A certificate authority and a server certificate for 127.0.0.1 signed by it; answers the CA's
    PEM path and the server's (certificate, key) paths."""
    folder = Path(folder)
    run = lambda *args: subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=folder)
    run("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=Quorvane e2e test CA", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    (folder / "server.ext").write_text("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                       "extendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return folder / "ca.pem", (folder / "server.pem", folder / "server.key")


class _Handler(http.server.BaseHTTPRequestHandler):
    timeout = 10
    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/json", headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.server.owner.on_get(self)

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.body = self.rfile.read(length).decode()
        self.server.owner.on_post(self)


class FakeServer:
    def __init__(self, certificate=None):
        self.requests = []
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self.httpd.owner = self
        self.scheme = "http"
        if certificate:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*map(str, certificate))
            # The handshake runs in each request's own thread: a client that connects and stays
            # silent (the web engine's spare connections do) must not hold up the others.
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True, do_handshake_on_connect=False)
            self.scheme = "https"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def origin(self):
        return f"{self.scheme}://127.0.0.1:{self.httpd.server_address[1]}"

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()

    def on_get(self, handler):
        handler.send(404, "{}")

    def on_post(self, handler):
        handler.send(404, "{}")


FORGED_CALLBACKS = 20


class FakeIdentityService(FakeServer):
    """The login page sends the browser straight back to the callback with the state it was given and
    a fixed code; the token endpoint hands out a session only for the verifier that matches the
    challenge of the last login."""

    def __init__(self, certificate=None):
        super().__init__(certificate)
        self.logins = []
        self.token_requests = []
        self.hold_login = False  # the login page then waits instead of sending the browser back

    def on_get(self, handler):
        address = urllib.parse.urlsplit(handler.path)
        if address.path == "/frames":
            # Any page can point frames at the callback link, without a click, as often as it likes.
            frames = "".join(f'<iframe src="quorvane://auth/callback?code=c{i}&amp;state=s{i}"></iframe>'
                             for i in range(FORGED_CALLBACKS))
            return handler.send(200, f"<!doctype html><title>Frames</title>{frames}", "text/html; charset=utf-8")
        if address.path != "/auth/connect/login":
            return handler.send(404, "{}")
        query = urllib.parse.parse_qs(address.query)
        self.logins.append({"raw": address.query, **{k: v[0] for k, v in query.items()}})
        callback = "quorvane://auth/callback?" + urllib.parse.urlencode({"code": CODE, "state": query["state"][0]})
        if self.hold_login:
            return handler.send(200, "<!doctype html><title>Mirravel ID</title><p>Waiting…</p>", "text/html; charset=utf-8")
        page = ("<!doctype html><title>Mirravel ID</title><p>Signing you in…</p>"
                f"<script>setTimeout(() => location.assign({json.dumps(callback)}), 300)</script>")
        # As a real login page: the code in it must not be kept by the web engine's cache.
        handler.send(200, page, "text/html; charset=utf-8", [("Cache-Control", "no-store")])

    def on_post(self, handler):
        if handler.path != "/api/connect/token":
            return handler.send(404, "{}")
        body = json.loads(handler.body)
        self.token_requests.append({"body": body, "content_type": handler.headers.get("Content-Type")})
        challenge = self.logins[-1]["code_challenge"] if self.logins else ""
        verifier = body.get("code_verifier", "")
        expected = base64.urlsafe_b64encode(hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
        if body.get("code") != CODE or expected != challenge:
            return handler.send(400, json.dumps({"error": "invalid_code_verifier"}))
        handler.send(200, json.dumps({"access_token": ACCESS_TOKEN, "refresh_token": REFRESH_TOKEN,
                                      "expires_in": 3600, "user": {"id": USER_ID, "email": "ada@example.com"}}))


class LoginPageMirror(FakeServer):
    """The identity service's login page over plain HTTP, on a port of its own. The web engine trusts
    only the system's certificate authorities, so the login tab cannot open the HTTPS stand-in; the
    test sends the tab here with the same query instead. The program's own requests (token, REST)
    still go over HTTPS to the stand-ins, trusting the test authority."""

    def __init__(self, identity):
        super().__init__(None)
        self.identity = identity

    def on_get(self, handler):
        self.identity.on_get(handler)


class FakeDatabase(FakeServer):
    """The profiles and organizations resources, answering only the right key and bearer token."""

    def __init__(self, key, certificate=None):
        super().__init__(certificate)
        self.key = key

    def on_get(self, handler):
        address = urllib.parse.urlsplit(handler.path)
        query = urllib.parse.parse_qs(address.query)
        self.requests.append({"path": address.path, "query": query,
                              "apikey": handler.headers.get("apikey"),
                              "authorization": handler.headers.get("Authorization")})
        if handler.headers.get("apikey") != self.key or handler.headers.get("Authorization") != f"Bearer {ACCESS_TOKEN}":
            return handler.send(401, "{}")
        if address.path == "/rest/v1/profiles" and query.get("id") == [f"eq.{USER_ID}"]:
            return handler.send(200, json.dumps([{
                "display_name": "Ada Lovelace", "avatar_url": None, "country": "NL", "tov_plus": True,
                "deactivated": None, "organization": "org-7", "org_role": "Engineer"}]))
        if address.path == "/rest/v1/organizations" and query.get("id") == ["eq.org-7"]:
            return handler.send(200, json.dumps([{"name": "Analytical Engines Ltd", "logo_url": None}]))
        handler.send(200, "[]")


class PrivateSecretService:
    """A private D-Bus session with GNOME Keyring on it, for as long as this object lives."""

    def __init__(self):
        self.process = subprocess.Popen(
            [str(REPO / "scripts" / "with_secret_service"), "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; read stop'],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("no private Secret Service: " + self.process.stderr.read())

    def secret_tool(self, *args):
        return subprocess.run(["secret-tool", *args], env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": self.address},
                              capture_output=True, text=True, timeout=20)

    def entry(self, user):
        """The text stored for (the sign-in's service, user), or None."""
        found = self.secret_tool("lookup", "service", "com.brimcastle.quorvane.mirravel-id", "user", user)
        return found.stdout if found.returncode == 0 else None

    def close(self):
        try:
            self.process.communicate("stop\n", timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)
