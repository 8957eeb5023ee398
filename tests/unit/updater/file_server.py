#!/usr/bin/env python3
"""A tiny HTTP server for the updater's unit tests, on 127.0.0.1 only.

GET /NAME answers with the bytes of ROOT/NAME (404 when missing). When ROOT/NAME.status exists, its
number is the status code instead (no body for 204). Every request's path, Accept and User-Agent
headers are appended as one JSON line to ROOT/requests.log. The chosen port is printed on the first
line of standard output.
"""
import http.server
import json
import os
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        root = self.server.root
        name = self.path.lstrip("/").split("?", 1)[0]
        with open(os.path.join(root, "requests.log"), "a", encoding="utf-8") as log:
            log.write(json.dumps({"path": self.path,
                                  "accept": self.headers.get("Accept"),
                                  "user_agent": self.headers.get("User-Agent")}) + "\n")
        if "/" in name or name.startswith(".") or not name:
            self.answer(404, b"")
            return
        path = os.path.join(root, name)
        status = 200
        if os.path.exists(path + ".status"):
            with open(path + ".status", encoding="ascii") as f:
                status = int(f.read().strip())
        elif not os.path.exists(path):
            status = 404
        body = b""
        if os.path.exists(path) and status != 204:
            with open(path, "rb") as f:
                body = f.read()
        self.answer(status, body)

    def answer(self, status, body):
        self.send_response(status)
        if status != 204:
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status != 204:
            self.wfile.write(body)


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = sys.argv[1]
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
