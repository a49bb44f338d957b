"""A loopback web server with a few pages for the end-to-end tests."""

import http.server
import threading
import time

# A text area that fills its page, for tests that type into a page; and scripts that read it.
NOTES_AREA = "<textarea id=notes style='width:100vw;height:100vh;border:0;margin:0;display:block'></textarea>"
NOTES_FOCUSED = "document.hasFocus() && document.activeElement.id === 'notes'"
NOTES_TEXT = "document.getElementById('notes').value"

PAGES = {
    "/notes.html": f"<!doctype html><title>Notes</title><body style='margin:0'>{NOTES_AREA}</body>",
    "/one.html": "<!doctype html><title>Page One</title><body style='background:#3b82f6'><h1>One</h1>"
                 "<a id=next href='/two.html'>next</a></body>",
    "/two.html": "<!doctype html><title>Page Two</title><body style='background:#f59e0b'><h1>Two</h1></body>",
    "/node-basics.html": "<!doctype html><title>Node basics</title><body><h1>Node basics</h1></body>",
    "/node-streams.html": "<!doctype html><title>Node streams</title><body><h1>Node streams</h1></body>",
    "/mail.html": "<!doctype html><title>Mail</title><body style='margin:0'>"
                  "<a id=mail href='mailto:someone@example.com?subject=hi' "
                  "style='display:block;width:100vw;height:100vh;background:#10b981'>write</a></body>",
}




def one_page_pdf(text):
    """A small valid PDF document of one page that shows `text`."""
    stream = f"BT /F1 24 Tf 72 720 Td ({text}) Tj ET".encode()
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length " + str(len(stream)).encode() + b" >>\nstream\n" + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    out += b"".join(f"{offset:010d} 00000 n \n".encode() for offset in offsets)
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)


DOCUMENTS = {"/report.pdf": one_page_pdf("Quarterly report")}

# Pages whose address ends so are served as style sheets and scripts; every other page as HTML.
TEXT_TYPES = {"css": "text/css", "js": "text/javascript"}


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the standard library's name)
        if self.path.startswith("/slow"):
            time.sleep(8)
        path = self.path.split("?")[0]
        if path in DOCUMENTS:
            body, kind = DOCUMENTS[path], "application/pdf"
        else:
            body = PAGES.get(path, "<!doctype html><title>Slow</title>slow").encode()
            kind = TEXT_TYPES.get(path.rsplit(".", 1)[-1], "text/html") + "; charset=utf-8"
        self.send_response(200)
        self.send_header("Content-Type", kind)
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
