"""An update service on the loopback for the install tests: HTTPS with a certificate authority made for
the test run, a release manifest signed with an Ed25519 key made for the test run (no private key is
ever stored), and copies of the built program that trust that key."""

import base64
import datetime
import hashlib
import http.server
import ipaddress
import re
import ssl
import threading
from pathlib import Path

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec, ed25519
from cryptography.x509.oid import NameOID

from harness import REPO

BUILT_VERSION = b"1.0.0-preview.9"
NEXT_VERSION = "1.0.1-preview.9"  # the same length, so a copy can carry it in place of the built one


def built_key_text():
    """The update key the build under test was made with (its cache value)."""
    cache = (REPO / "build" / "CMakeCache.txt").read_text()
    return re.search(r"^QV_UPDATE_KEY:STRING=(.*)$", cache, re.MULTILINE).group(1).strip().encode()


class SigningKey:
    def __init__(self):
        self.key = ed25519.Ed25519PrivateKey.generate()

    def public_text(self):
        der = self.key.public_key().public_bytes(serialization.Encoding.DER,
                                                 serialization.PublicFormat.SubjectPublicKeyInfo)
        return base64.b64encode(der)

    def sign(self, message):
        return base64.b64encode(self.key.sign(message)).decode()


def program_copy(source, target, key, version=None):
    """A copy of the built program that trusts `key`, optionally reporting `version` as its own."""
    data = source.read_bytes()
    built_key = built_key_text()
    if data.count(built_key) != 1:
        raise AssertionError("the built program does not hold its update key exactly once")
    data = data.replace(built_key, key.public_text())
    if version is not None:
        if BUILT_VERSION not in data:
            raise AssertionError("the built program does not hold its version text")
        data = data.replace(BUILT_VERSION, version.encode())
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(data)
    target.chmod(0o755)
    return target


def _certificate(subject, issuer_name, public_key, signing_key, ca, alt_names=None):
    now = datetime.datetime.now(datetime.timezone.utc)
    builder = (x509.CertificateBuilder()
               .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, subject)]))
               .issuer_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, issuer_name)]))
               .public_key(public_key).serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(hours=1)).not_valid_after(now + datetime.timedelta(days=1))
               .add_extension(x509.BasicConstraints(ca=ca, path_length=None), critical=True))
    if alt_names:
        builder = builder.add_extension(x509.SubjectAlternativeName(alt_names), critical=False)
    return builder.sign(signing_key, hashes.SHA256())


class UpdateServer:
    """Serves `files` (path below "/quorvane" to bytes) over HTTPS on 127.0.0.1; anything else is 404."""

    def __init__(self, folder):
        folder = Path(folder)
        ca_key = ec.generate_private_key(ec.SECP256R1())
        ca_cert = _certificate("quorvane update test CA", "quorvane update test CA", ca_key.public_key(), ca_key, True)
        server_key = ec.generate_private_key(ec.SECP256R1())
        server_cert = _certificate("127.0.0.1", "quorvane update test CA", server_key.public_key(), ca_key, False,
                                   [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))])
        self.ca_file = folder / "update-ca.pem"
        self.ca_file.write_bytes(ca_cert.public_bytes(serialization.Encoding.PEM))
        chain = folder / "update-server.pem"
        chain.write_bytes(server_cert.public_bytes(serialization.Encoding.PEM) +
                          server_key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                   serialization.NoEncryption()))
        self.files = {}
        self.trickled = set()
        self.requests = []
        self.stopping = threading.Event()
        files, trickled, requests, stopping = self.files, self.trickled, self.requests, self.stopping

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (the standard library's name)
                requests.append(self.path)
                name = self.path.removeprefix("/quorvane/") if self.path.startswith("/quorvane/") else None
                body = files.get(name)
                self.send_response(200 if body is not None else 404)
                body = body if body is not None else b"not here"
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                try:
                    if name in trickled:
                        # The head, then a byte a second: the answer never ends and never gets anywhere.
                        for byte in body:
                            self.wfile.write(bytes([byte]))
                            self.wfile.flush()
                            if stopping.wait(1):
                                return
                    else:
                        self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(chain)
        chain.unlink()
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def base(self):
        return f"https://127.0.0.1:{self.httpd.server_address[1]}/quorvane"

    def environment(self):
        return {"QUORVANE_UPDATE_BASE_URL": self.base, "QUORVANE_UPDATE_CA_FILE": str(self.ca_file)}

    def publish(self, key, version, artifact, served_artifact=None, trickle=False):
        """A manifest offering `version` on the preview branch of linux-x86_64, with `artifact`'s digest and
        signature; the service hands out `served_artifact` (default: the artifact itself), a byte a second
        when `trickle` is set."""
        digest = hashlib.sha256(artifact).digest()
        name = f"quorvane-{version}"
        manifest = (
            '{"platforms":{"linux-x86_64":{"branches":{"preview":{"releases":[{"version":"%s","notes":"Test build",'
            '"released":"2026-12-01","files":[{"path":"%s","type":"full","sha256":"%s","sig":"%s"}]}]}}}}}'
            % (version, name, digest.hex(), key.sign(digest))).encode()
        self.files["manifest.json"] = manifest
        self.files["manifest.json.sig"] = (key.sign(manifest) + "\n").encode()
        self.files[f"linux-x86_64/preview/{name}"] = served_artifact if served_artifact is not None else artifact
        if trickle:
            self.trickled.add(f"linux-x86_64/preview/{name}")
        return digest.hex()

    def close(self):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()
