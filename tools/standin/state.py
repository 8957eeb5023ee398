"""What tests set and what the stand-in saw: answers, files, the request log and the TLS counts.

One State object is shared by every listener thread; every access goes through its lock.
"""

import base64
import gzip
import threading
import time

DEFAULT_TRAY_BODY = b'{"state":"gray"}'
# Bodies are built in memory once, when a test sets them; this bounds what a test can ask for.
MAX_PAYLOAD = 256 * 1024 * 1024
DEFAULT_CHUNK = 64 * 1024


class SpecError(ValueError):
    pass


class Answer:
    """One prepared answer: status, headers and the body bytes as they go on the wire."""

    def __init__(self, status=200, reason=None, headers=(), payload=b"", content_type=None,
                 gzip_encoded=False, chunked=False, chunk_size=DEFAULT_CHUNK, delay=0.0,
                 stall_after=None, stall=3600.0, close=False):
        self.status = status
        self.reason = reason
        self.headers = list(headers)
        self.payload = payload
        self.content_type = content_type
        self.gzip_encoded = gzip_encoded
        self.chunked = chunked
        self.chunk_size = chunk_size
        self.delay = delay
        self.stall_after = stall_after
        self.stall = stall
        self.close = close

    @staticmethod
    def from_spec(spec):
        """Builds an answer from a test's JSON route description (see README.md)."""
        if not isinstance(spec, dict):
            raise SpecError("a route is a JSON object")
        known = {"status", "reason", "headers", "body", "body_base64", "repeat", "content_type", "gzip",
                 "chunked", "chunk_size", "delay", "stall_after", "stall", "redirect", "close"}
        unknown = set(spec) - known
        if unknown:
            raise SpecError("unknown route fields: " + ", ".join(sorted(unknown)))

        status = int(spec.get("status", 302 if "redirect" in spec else 200))
        if not 100 <= status <= 999:
            raise SpecError("status out of range")
        headers = []
        for pair in spec.get("headers", []):
            if not (isinstance(pair, list) and len(pair) == 2):
                raise SpecError("headers are [name, value] pairs")
            headers.append((str(pair[0]), str(pair[1])))
        if "redirect" in spec:
            headers.append(("Location", str(spec["redirect"])))

        if "body_base64" in spec:
            body = base64.b64decode(spec["body_base64"], validate=True)
        else:
            body = str(spec.get("body", "")).encode("utf-8")
        repeat = int(spec.get("repeat", 1))
        if repeat < 0 or len(body) * repeat > MAX_PAYLOAD:
            raise SpecError("body too large")
        payload = body * repeat
        gzip_encoded = bool(spec.get("gzip", False))
        if gzip_encoded:
            payload = gzip.compress(payload, compresslevel=9, mtime=0)

        chunk_size = int(spec.get("chunk_size", DEFAULT_CHUNK))
        if chunk_size <= 0:
            raise SpecError("chunk_size must be positive")
        stall_after = spec.get("stall_after")
        return Answer(status=status, reason=spec.get("reason"), headers=headers, payload=payload,
                      content_type=spec.get("content_type"), gzip_encoded=gzip_encoded,
                      chunked=bool(spec.get("chunked", False)), chunk_size=chunk_size,
                      delay=float(spec.get("delay", 0.0)),
                      stall_after=None if stall_after is None else int(stall_after),
                      stall=float(spec.get("stall", 3600.0)), close=bool(spec.get("close", False)))


def default_tray():
    return Answer(payload=DEFAULT_TRAY_BODY, content_type="application/json")


class State:
    def __init__(self):
        self._lock = threading.Lock()
        self._wake = threading.Event()
        self._clear()

    def _clear(self):
        self.tray = default_tray()
        self.manifest = None  # None: 204 No Content
        self.files = {}  # path -> bytes
        self.routes = {}  # path -> Answer; wins over everything else
        self._clear_log()

    def _clear_log(self):
        self.log = []
        self.connections = {}
        self.handshakes = {}
        self.failed_handshakes = {}
        self._next_connection = 1

    # --- set by the control listener -------------------------------------------------------------

    def reset(self):
        with self._lock:
            self._clear()
            self._wake_sleepers()

    def clear_log(self):
        with self._lock:
            self._clear_log()

    def set_tray(self, answer):
        with self._lock:
            self.tray = answer

    def set_manifest(self, answer):
        with self._lock:
            self.manifest = answer

    def put_file(self, path, data):
        with self._lock:
            self.files[path] = data

    def delete_file(self, path):
        with self._lock:
            return self.files.pop(path, None) is not None

    def set_route(self, path, answer):
        with self._lock:
            self.routes[path] = answer

    def delete_route(self, path):
        with self._lock:
            return self.routes.pop(path, None) is not None

    # --- read by the serving listeners -------------------------------------------------------------

    def lookup(self, path):
        """Gives ("route", Answer), ("file", bytes) or (None, None) for what a test set at `path`."""
        with self._lock:
            if path in self.routes:
                return "route", self.routes[path]
            if path in self.files:
                return "file", self.files[path]
            return None, None

    def tray_answer(self):
        with self._lock:
            return self.tray

    def manifest_answer(self):
        with self._lock:
            return self.manifest

    def new_connection(self, listener):
        with self._lock:
            number = self._next_connection
            self._next_connection += 1
            self.connections[listener] = self.connections.get(listener, 0) + 1
            return number

    def count_handshake(self, listener, ok):
        with self._lock:
            table = self.handshakes if ok else self.failed_handshakes
            table[listener] = table.get(listener, 0) + 1

    def record(self, entry):
        with self._lock:
            entry["seq"] = len(self.log) + 1
            entry["time"] = time.time()
            self.log.append(entry)

    def snapshot(self):
        with self._lock:
            return {
                "requests": list(self.log),
                "connections": dict(self.connections),
                "handshakes": dict(self.handshakes),
                "failed_handshakes": dict(self.failed_handshakes),
            }

    def stats(self):
        with self._lock:
            return {
                "requests": len(self.log),
                "handshakes": sum(self.handshakes.values()),
                "failed_handshakes": sum(self.failed_handshakes.values()),
                "connections": sum(self.connections.values()),
                "per_listener": {
                    "handshakes": dict(self.handshakes),
                    "failed_handshakes": dict(self.failed_handshakes),
                    "connections": dict(self.connections),
                },
            }

    # --- waits that a reset cuts short -------------------------------------------------------------

    def sleeper(self):
        """The event that the current delays and stalls wait on."""
        with self._lock:
            return self._wake

    def _wake_sleepers(self):
        self._wake.set()
        self._wake = threading.Event()
