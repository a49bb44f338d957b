"""The loopback site a soak run browses: linked pages with text to find, pages that ask for
permissions, a slow page, and files to download (one that arrives at once, one that takes minutes)."""

import http.server
import threading
import time

PAGE_COUNT = 12
SMALL_FILE = bytes(range(256)) * 800  # 200 KB
SLOW_FILE_SIZE = 64 * 1024 * 1024


def page(number):
    links = "".join(f"<a href='/page/{(number + step) % PAGE_COUNT}.html'>page {(number + step) % PAGE_COUNT}</a> "
                    for step in (1, 2, 5))
    words = " ".join(f"needle{n} haystack" for n in range(number % 4 + 1)) * 20
    hue = number * 29 % 360
    return (f"<!doctype html><title>Soak page {number}</title>"
            f"<body style='background:hsl({hue},60%,80%);font:18px sans-serif'><h1>Soak page {number}</h1>"
            f"<p>{links}</p><p>{words}</p><a href='/file/small.bin'>small file</a> "
            f"<a href='/file/slow.bin'>slow file</a><input id=field value='typed'>"
            f"<div style='height:2000px'></div></body>")


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, kind):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_file(self, size, chunk, pause):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        sent = 0
        while sent < size:
            part = SMALL_FILE[:min(chunk, size - sent)]
            self.wfile.write(part + bytes(min(chunk, size - sent) - len(part)))
            sent += chunk
            time.sleep(pause)

    def do_GET(self):  # noqa: N802 (the standard library's name)
        path = self.path.split("?")[0]
        try:
            if path == "/file/small.bin":
                return self.send_file(len(SMALL_FILE), 64 * 1024, 0)
            if path == "/file/slow.bin":  # about three minutes
                return self.send_file(SLOW_FILE_SIZE, 64 * 1024, 0.2)
            if path.startswith("/slow"):
                time.sleep(6)
            number = 0
            if path.startswith("/page/") and path.endswith(".html"):
                number = int(path[len("/page/"):-len(".html")] or 0) % PAGE_COUNT
            return self.send_body(page(number).encode(), "text/html; charset=utf-8")
        except (BrokenPipeError, ConnectionResetError, ValueError):
            return None


class _Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A page or download the program stopped halfway (a tab closed, a quit) hangs up on its request.
        pass


class SoakServer:
    """Serves the soak site on 127.0.0.1 at a free port until closed."""

    def __init__(self):
        self.server = _Server(("127.0.0.1", 0), _Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()
