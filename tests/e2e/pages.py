"""A loopback web server with a few pages for the end-to-end tests."""

import http.server
import threading
import time

PAGES = {
    "/one.html": "<!doctype html><title>Page One</title><body style='background:#3b82f6'><h1>One</h1>"
                 "<a id=next href='/two.html'>next</a></body>",
    "/two.html": "<!doctype html><title>Page Two</title><body style='background:#f59e0b'><h1>Two</h1></body>",
    "/mail.html": "<!doctype html><title>Mail</title><body style='margin:0'>"
                  "<a id=mail href='mailto:someone@example.com?subject=hi' "
                  "style='display:block;width:100vw;height:100vh;background:#10b981'>write</a></body>",
}


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the standard library's name)
        if self.path.startswith("/slow"):
            time.sleep(8)
        body = PAGES.get(self.path.split("?")[0], "<!doctype html><title>Slow</title>slow").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def log_message(self, *args):
        pass


class PageServer:
    """Serves PAGES on 127.0.0.1 at a free port until closed."""

    def __init__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def free_port_that_refuses():
    """A loopback port nothing listens on."""
    import socket
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    return port
