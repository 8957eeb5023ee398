"""The listeners: HTTPS that plays the service, and plain HTTP on loopback for the tests' controls."""

import http.server
import json
import socket
import socketserver
import ssl
import sys
import urllib.parse

import pages
from state import Answer, SpecError

HANDSHAKE_TIMEOUT = 10.0
# Idle keep-alive connections are closed after this long, so that a forgotten client costs nothing.
IDLE_TIMEOUT = 300.0
TRAY_PATH = "/api/desktop/tray"
MANIFEST_PATH = "/desktop/latest.json"
REDIRECT_PREFIX = "/redirect/"
# Errors of a client that went away or refused our certificate: expected, never printed.
QUIET_ERRORS = (ConnectionError, ssl.SSLError, socket.timeout, TimeoutError, BrokenPipeError)


class HandshakeFailed(Exception):
    pass


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """One HTTPS listener; `name` tells the listeners apart in counts and logs."""

    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, address, name, context, state, site):
        self.name = name
        self.context = context
        self.state = state
        self.site = site
        super().__init__(address, ServiceHandler)

    def get_request(self):
        sock, address = self.socket.accept()
        # Heads and bodies go out in separate writes; without this, delayed ACKs add 40 ms to each answer.
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        # The handshake runs on the connection's own thread (see ServiceHandler.setup), so a slow
        # client never holds up the accept loop.
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if isinstance(error, (HandshakeFailed,) + QUIET_ERRORS):
            return
        super().handle_error(request, client_address)


class ServiceHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, so that clients can reuse one connection
    server_version = "ZuvaStandin/1"
    timeout = IDLE_TIMEOUT

    def setup(self):
        state = self.server.state
        self.connection_number = state.new_connection(self.server.name)
        self.request.settimeout(HANDSHAKE_TIMEOUT)
        try:
            self.request.do_handshake()
        except (ssl.SSLError, OSError) as error:
            state.count_handshake(self.server.name, ok=False)
            raise HandshakeFailed(str(error)) from error
        state.count_handshake(self.server.name, ok=True)
        super().setup()

    def handle(self):
        try:
            super().handle()
        except QUIET_ERRORS:
            self.close_connection = True

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    # --- requests ------------------------------------------------------------------------------

    def do_GET(self):  # noqa: N802 - the base class's name
        target = urllib.parse.urlsplit(self.path)
        path = target.path
        self.server.state.record({
            "listener": self.server.name,
            "connection": self.connection_number,
            "method": self.command,
            "target": self.path,
            "path": path,
            "query": target.query,
            "version": self.request_version,
            "user_agent": self.headers.get("User-Agent"),
            "headers": {name.lower(): value for name, value in self.headers.items()},
        })

        # Tests set paths as plain text; the request carries them percent-encoded.
        kind, found = self.server.state.lookup(urllib.parse.unquote(path))
        if kind == "route":
            self.send_answer(found)
        elif kind == "file":
            self.send_answer(Answer(payload=found, content_type="application/octet-stream"))
        elif path == TRAY_PATH:
            self.send_answer(self.server.state.tray_answer())
        elif path == MANIFEST_PATH:
            manifest = self.server.state.manifest_answer()
            self.send_answer(manifest if manifest is not None else Answer(status=204))
        elif path.startswith(REDIRECT_PREFIX):
            self.send_answer(redirect_chain(path, target.query))
        elif path.startswith("/downloads/"):
            self.send_answer(Answer(status=404, payload=b"no such download\n", content_type="text/plain"))
        elif pages.sign_in_page(path) is not None:
            self.send_answer(Answer(payload=pages.sign_in_page(path), content_type="text/html; charset=utf-8"))
        else:
            # Every other path is a page of the web application (the tray menu navigates to many).
            body = pages.app_page(self.path, self.headers.get("User-Agent"), self.server.site.status_origin())
            self.send_answer(Answer(payload=body, content_type="text/html; charset=utf-8"))

    def send_answer(self, answer):
        wake = self.server.state.sleeper()
        if answer.delay > 0 and wake.wait(answer.delay):
            self.close_connection = True
            return

        self.send_response(answer.status, answer.reason)
        names = {name.lower() for name, _ in answer.headers}
        if answer.content_type and "content-type" not in names:
            self.send_header("Content-Type", answer.content_type)
        if answer.gzip_encoded and "content-encoding" not in names:
            self.send_header("Content-Encoding", "gzip")
        no_body = answer.status in (204, 304) or answer.status < 200
        if answer.chunked and not no_body:
            self.send_header("Transfer-Encoding", "chunked")
        elif "content-length" not in names and not no_body:
            self.send_header("Content-Length", str(len(answer.payload)))
        for name, value in answer.headers:
            self.send_header(name, value)
        if answer.close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if no_body:
            return

        payload = answer.payload
        limit = len(payload) if answer.stall_after is None else min(answer.stall_after, len(payload))
        sent = 0
        while sent < limit:
            piece = payload[sent:min(sent + answer.chunk_size, limit)]
            self.write_piece(piece, answer.chunked)
            sent += len(piece)
        if answer.stall_after is not None:
            # Stop flowing mid-answer; a reset cuts the wait short. The answer is never finished.
            wake.wait(answer.stall)
            self.close_connection = True
            return
        if answer.chunked:
            self.wfile.write(b"0\r\n\r\n")

    def write_piece(self, piece, chunked):
        if chunked:
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        else:
            self.wfile.write(piece)


def redirect_chain(path, query):
    """/redirect/N?to=URL answers with N redirects in a row, the last one to URL (default "/")."""
    try:
        hops = int(path[len(REDIRECT_PREFIX):])
    except ValueError:
        hops = -1
    if hops < 1:
        return Answer(status=400, payload=b"redirect count must be 1 or more\n", content_type="text/plain")
    target = urllib.parse.parse_qs(query).get("to", ["/"])[0]
    if hops == 1:
        location = target
    else:
        location = "%s%d?%s" % (REDIRECT_PREFIX, hops - 1, urllib.parse.urlencode({"to": target}))
    return Answer(status=302, headers=[("Location", location)], payload=b"", content_type="text/plain")


# --- the control listener -----------------------------------------------------------------------


class ControlServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, state, site):
        self.state = state
        self.site = site
        super().__init__(address, ControlHandler)


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # one request per connection: the simplest client will do
    server_version = "ZuvaStandinControl/1"

    def log_message(self, format, *args):  # noqa: A002
        pass

    def reply(self, status, document):
        body = (json.dumps(document, sort_keys=True) + "\n").encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def dispatch(self):
        target = urllib.parse.urlsplit(self.path)
        query = {k: v[0] for k, v in urllib.parse.parse_qs(target.query, keep_blank_values=True).items()}
        handler = CONTROL_ROUTES.get((self.command, target.path))
        if handler is None:
            self.reply(404, {"error": "no control %s %s" % (self.command, target.path)})
            return
        try:
            document = handler(self.server.state, self.server.site, query, self.read_body())
        except (SpecError, ValueError, KeyError, TypeError) as error:
            self.reply(400, {"error": str(error)})
            return
        self.reply(200, document if document is not None else {"ok": True})

    do_GET = do_PUT = do_POST = do_DELETE = dispatch  # noqa: N815


def _path_arg(query):
    path = query.get("path", "")
    if not path.startswith("/"):
        raise ValueError("path must begin with /")
    return path


def _raw_answer(query, body, content_type):
    return Answer(status=int(query.get("status", 200)), payload=body,
                  content_type=query.get("content_type", content_type))


def _set_tray(state, site, query, body):
    state.set_tray(_raw_answer(query, body, "application/json"))


def _set_tray_state(state, site, query, body):
    text = '{"state":"%s"}' % query["state"]
    state.set_tray(Answer(payload=text.encode("utf-8"), content_type="application/json"))


def _set_manifest(state, site, query, body):
    state.set_manifest(_raw_answer(query, body, "application/json"))


def _put_file(state, site, query, body):
    state.put_file(_path_arg(query), body)


def _set_route(state, site, query, body):
    state.set_route(_path_arg(query), Answer.from_spec(json.loads(body.decode("utf-8") or "{}")))


CONTROL_ROUTES = {
    ("GET", "/control/ping"): lambda state, site, q, b: {"ok": True},
    ("GET", "/control/info"): lambda state, site, q, b: site.info(),
    ("POST", "/control/reset"): lambda state, site, q, b: state.reset(),
    ("PUT", "/control/tray"): _set_tray,
    ("POST", "/control/tray-state"): _set_tray_state,
    ("PUT", "/control/manifest"): _set_manifest,
    ("DELETE", "/control/manifest"): lambda state, site, q, b: state.set_manifest(None),
    ("PUT", "/control/file"): _put_file,
    ("DELETE", "/control/file"): lambda state, site, q, b: {"removed": state.delete_file(_path_arg(q))},
    ("PUT", "/control/route"): _set_route,
    ("DELETE", "/control/route"): lambda state, site, q, b: {"removed": state.delete_route(_path_arg(q))},
    ("GET", "/control/log"): lambda state, site, q, b: state.snapshot(),
    ("GET", "/control/stats"): lambda state, site, q, b: state.stats(),
    ("POST", "/control/log/clear"): lambda state, site, q, b: state.clear_log(),
}
