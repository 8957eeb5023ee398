"""The stand-in service: plays the ZUVA service on loopback for the demo and the tests.

Run as `python3 tools/standin --cert-dir DIR [options]`; see README.md beside this file.
"""

import argparse
import errno
import json
import os
import signal
import ssl
import sys
import threading
import time

import certs
from server import ControlServer, TlsServer
from state import State


class Site:
    """What the listeners need to know about each other: names, ports and the certificate files."""

    def __init__(self, args, paths):
        self.args = args
        self.paths = paths
        self.ports = {}

    def status_origin(self):
        port = self.args.public_port or self.ports["https"]
        return "https://%s:%d" % (self.args.status_host, port)

    def info(self):
        return {
            "ports": dict(self.ports),
            "ca_file": self.paths["ca"],
            "cert_dir": self.args.cert_dir,
            "status_host": self.args.status_host,
            "hosts": list(certs.DEV_HOSTS) + list(self.args.host),
            "wrong_host": certs.WRONG_HOST,
            "pid": os.getpid(),
        }


def tls_context(cert_and_key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(*cert_and_key)
    context.set_alpn_protocols(["http/1.1"])
    return context


def parse_args(argv):
    parser = argparse.ArgumentParser(prog="standin", description=__doc__)
    parser.add_argument("--cert-dir", required=True, help="folder for the test CA and certificates")
    parser.add_argument("--certs-only", action="store_true", help="make the certificates, then exit")
    parser.add_argument("--bind", default="127.0.0.1", help="loopback address to listen on")
    parser.add_argument("--port", type=int, default=0, help="HTTPS port (0: a free one)")
    parser.add_argument("--control-port", type=int, default=0, help="plain-HTTP control port (0: a free one)")
    parser.add_argument("--expired-port", type=int, default=0, help="HTTPS port with the expired certificate")
    parser.add_argument("--wrong-host-port", type=int, default=0, help="HTTPS port with the wrong-host certificate")
    parser.add_argument("--ports-file", help="write the ports and paths here as JSON once listening")
    parser.add_argument("--host", action="append", default=[], help="another name for the certificates")
    parser.add_argument("--status-host", default="api.zuva.localhost", help="host of the status API in page links")
    parser.add_argument("--public-port", type=int, default=0, help="port to show in page links (0: the HTTPS port)")
    parser.add_argument("--exit-with-parent", action="store_true", help="exit when the parent process ends")
    return parser.parse_args(argv)


def watch_parent(parent):
    while True:
        if os.getppid() != parent:
            os._exit(0)
        time.sleep(0.5)


def write_ports_file(path, info):
    # Written whole and renamed, so that a reader never sees half of it.
    partial = path + ".partial"
    with open(partial, "w") as f:
        json.dump(info, f, sort_keys=True)
        f.write("\n")
    os.replace(partial, path)


def port_holder(port):
    """Who listens on TCP `port` in this network namespace: "pid N (command line)" for each process
    that holds such a socket, read from /proc (every process is visible to root)."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            with open(table) as f:
                rows = f.read().splitlines()[1:]
        except OSError:
            continue
        for row in rows:
            fields = row.split()
            if len(fields) > 9 and fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                inodes.add("socket:[%s]" % fields[9])
    holders = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir("/proc/%s/fd" % pid)
            if not any(os.readlink("/proc/%s/fd/%s" % (pid, fd)) in inodes for fd in fds):
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode("utf-8", "replace").strip()
            holders.append("pid %s (%s)" % (pid, command))
        except OSError:
            continue
    if holders:
        return ", ".join(holders)
    if inodes:
        return "a listening socket of a process this user cannot see"
    return "a socket that is not listening (a connection still closing)"


def main(argv):
    args = parse_args(argv)
    paths = certs.ensure_certificates(args.cert_dir, args.host)
    if args.certs_only:
        print(json.dumps({"ca_file": paths["ca"], "cert_dir": args.cert_dir}))
        return 0

    state = State()
    site = Site(args, paths)
    listeners = {}
    wanted = [
        ("https", args.port, lambda address: TlsServer(address, "https", tls_context(paths["server"]), state, site)),
        ("expired", args.expired_port,
         lambda address: TlsServer(address, "expired", tls_context(paths["expired"]), state, site)),
        ("wrong_host", args.wrong_host_port,
         lambda address: TlsServer(address, "wrong_host", tls_context(paths["wrong-host"]), state, site)),
        ("control", args.control_port, lambda address: ControlServer(address, state, site)),
    ]
    for name, port, make in wanted:
        try:
            listeners[name] = make((args.bind, port))
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                raise
            # Said in full, so that the test that needed the port fails with the reason.
            print("standin: cannot listen on %s port %d: it is taken by %s" % (args.bind, port, port_holder(port)),
                  file=sys.stderr, flush=True)
            return 1
    for name, listener in listeners.items():
        site.ports[name] = listener.server_address[1]

    signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
    if args.exit_with_parent:
        threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    for listener in listeners.values():
        threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()

    if args.ports_file:
        write_ports_file(args.ports_file, site.info())
    print("standin ready " + " ".join("%s=%d" % item for item in sorted(site.ports.items())), flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
