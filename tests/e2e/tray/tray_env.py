"""A private desktop for the tray tests: a session bus, an X server, and processes whose output
lines the tests wait for."""

import ctypes
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    """Runs in the child before exec: the child gets SIGTERM when the test process goes, so that a
    test killed by its time limit leaves no bus, display or program behind."""
    os.setsid()
    ctypes.CDLL(None, use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGTERM)


def driver_path():
    path = os.environ.get("ZUVA_TRAY_DRIVER")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError("ZUVA_TRAY_DRIVER must name the built zuva_tray_driver")
    return path


def ours(env):
    """The environment for a program of ours under test: a GLib critical in it ends it, so that none
    passes unseen (the desktop's own tools keep GLib's default)."""
    return dict(env, G_DEBUG="fatal-criticals")


def output_dir():
    path = os.environ.get("ZUVA_TRAY_OUTPUT") or os.getcwd()
    os.makedirs(path, exist_ok=True)
    return path


class LineProcess:
    """A child process whose standard output is read line by line in the background."""

    def __init__(self, argv, env, stdin=False, name=None):
        self.name = name or os.path.basename(argv[0])
        self.lines = queue.Queue()
        self.seen = []
        # Standard error goes to a log beside the screenshots, where sanitizer reports land too.
        self._log = open(os.path.join(output_dir(), f"{self.name}.stderr.log"), "a")
        self.proc = subprocess.Popen(
            argv, env=env, stdout=subprocess.PIPE, stderr=self._log,
            stdin=subprocess.PIPE if stdin else subprocess.DEVNULL, text=True, bufsize=1,
            preexec_fn=_die_with_parent)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def expect(self, pattern, timeout=10.0, pump=None):
        """Waits for a line that matches `pattern` (a regular expression) and returns its match;
        lines before it are kept in `seen`. `pump` is called while waiting (to run a main loop)."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"{self.name}: no line matching {pattern!r}; saw {self.seen[-10:]}")
            try:
                line = self.lines.get(timeout=min(left, 0.05))
            except queue.Empty:
                if pump:
                    pump()
                continue
            if line is None:
                raise AssertionError(f"{self.name} ended before {pattern!r}; saw {self.seen[-10:]}")
            self.seen.append(line)
            found = re.fullmatch(pattern, line)
            if found:
                return found

    def quiet_for(self, seconds, pump=None):
        """The lines that arrive within `seconds`."""
        got = []
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self.lines.get(timeout=0.05)
            except queue.Empty:
                if pump:
                    pump()
                continue
            if line is None:
                break
            self.seen.append(line)
            got.append(line)
        return got

    def stop(self):
        if self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()
        for stream in (self.proc.stdin, self.proc.stdout, self._log):
            if stream:
                try:
                    stream.close()
                except OSError:
                    pass


class Desktop:
    """A session bus of its own and, if asked for, an X server; closed with close()."""

    def __init__(self, with_x=True, screen="640x480x24"):
        self._procs = []
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY")}
        self.env["NO_AT_BRIDGE"] = "1"  # no accessibility bus inside the test desktop
        self.env["GDK_BACKEND"] = "x11"
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                               text=True, preexec_fn=_die_with_parent)
        self._procs.append(bus)
        self.bus_address = bus.stdout.readline().strip()
        if not self.bus_address:
            self.close()
            raise RuntimeError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        self.display = None
        if with_x:
            read_end, write_end = os.pipe()
            xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen,
                                     "-nolisten", "tcp", "-noreset"],
                                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL, preexec_fn=_die_with_parent)
            os.close(write_end)
            self._procs.append(xvfb)
            with os.fdopen(read_end) as reader:
                number = reader.readline().strip()
            if not number:
                self.close()
                raise RuntimeError("Xvfb gave no display")
            self.display = ":" + number
            self.env["DISPLAY"] = self.display

    def start(self, argv, stdin=False, name=None, env=None):
        process = LineProcess(argv, env or self.env, stdin=stdin, name=name)
        return process

    def watcher(self):
        process = self.start([sys.executable, os.path.join(HERE, "sni_watcher.py")], name="watcher")
        process.expect("watcher ready")
        return process

    def driver(self):
        process = self.start([driver_path()], stdin=True, name="driver", env=ours(self.env))
        process.expect("ready")
        return process

    def close(self):
        for proc in reversed(self._procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            if proc.stdout:
                proc.stdout.close()
        self._procs = []


def run_quietly(argv, env):
    """The standard output of a short command."""
    return subprocess.run(argv, env=env, capture_output=True, text=True).stdout


def tool(name):
    path = shutil.which(name)
    if not path:
        raise RuntimeError(f"{name} is not installed")
    return path
