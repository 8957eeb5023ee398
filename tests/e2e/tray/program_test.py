"""The tray of the real program (zuva-desktop) on a private desktop: session bus with the test
watcher, an X server, private XDG folders, and the stand-in service as the status API. The program
is built to talk to the stand-in on loopback (the ci and dev presets)."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.request

import gi

gi.require_version("Gio", "2.0")
from gi.repository import GLib  # noqa: E402

import tray_env  # noqa: E402
from sni_host import ITEM, MENU, Host, layout_entries, number_of  # noqa: E402

GRAY = (160, 168, 180)
GREEN = (35, 203, 97)


def solid_tint(pixmaps):
    """The mean colour of the fully opaque pixels of the first pixmap (ARGB32, network order)."""
    width, height, data = pixmaps[0]
    total, count = [0, 0, 0], 0
    for at in range(0, width * height * 4, 4):
        if data[at] == 255:
            for i in range(3):
                total[i] += data[at + 1 + i]
            count += 1
    return tuple(round(t / count) for t in total) if count else None


def close_to(colour, expected, slack=12):
    return colour is not None and all(abs(a - b) <= slack for a, b in zip(colour, expected))


class Standin:
    def __init__(self, env, folder):
        source = os.environ["ZUVA_SOURCE_DIR"]
        ports_file = os.path.join(folder, "standin-ports.json")
        if os.path.exists(ports_file):
            os.remove(ports_file)
        argv = [sys.executable, os.path.join(source, "tools", "standin"), "--cert-dir",
                os.environ["ZUVA_STANDIN_CERT_DIR"], "--port", os.environ["ZUVA_STANDIN_PORT"],
                "--ports-file", ports_file, "--exit-with-parent"]
        # The program is built for one fixed port; the test runs on a loopback of its own, so the
        # port is free. If it is not, the stand-in's last line names the port and its holder.
        self.process = tray_env.LineProcess(argv, env, name="standin")
        try:
            self.process.expect(r"standin ready .*", timeout=30)
        except AssertionError as error:
            with open(os.path.join(tray_env.output_dir(), "standin.stderr.log")) as log:
                raise AssertionError(f"{error}; its standard error ends: {log.read()[-2000:]}") from None
        with open(ports_file) as f:
            self.control_port = json.load(f)["ports"]["control"]

    def control(self, method, target):
        request = urllib.request.Request(f"http://127.0.0.1:{self.control_port}{target}", method=method,
                                         data=b"" if method in ("POST", "PUT") else None)
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read() or b"null")

    def paths_requested(self):
        return [r["path"] for r in self.control("GET", "/control/log")["requests"]]

    def stop(self):
        self.process.stop()


class ProgramDesktop(unittest.TestCase):
    """A desktop for the program: the stand-in, private XDG folders for each test, and the test
    watcher when `with_watcher` is set. The screen is large enough for the main window (no window
    manager places it) to leave the bottom edge, where a tray panel goes, uncovered."""

    with_watcher = True

    @classmethod
    def setUpClass(cls):
        if not os.environ.get("ZUVA_DESKTOP"):
            raise AssertionError("ZUVA_DESKTOP is not set: ctest gives it the program built for the stand-in")
        cls.folder = os.path.join(tray_env.output_dir(), "program-" + cls.__name__)
        shutil.rmtree(cls.folder, ignore_errors=True)
        os.makedirs(cls.folder)
        cls.desktop = tray_env.Desktop(with_x=True, screen="1600x1000x24")
        cls.addClassCleanup(cls.desktop.close)
        cls.standin = Standin(cls.desktop.env, cls.folder)
        cls.addClassCleanup(cls.standin.stop)
        cls.host = Host(cls.desktop.bus_address)
        cls.addClassCleanup(cls.host.close)

    def setUp(self):
        self.standin.control("POST", "/control/reset")
        home = os.path.join(self.folder, self.id().rsplit(".", 1)[-1])
        self.env = dict(self.desktop.env)
        for name, sub in [("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache")]:
            self.env[name] = os.path.join(home, sub)
            os.makedirs(self.env[name], mode=0o700, exist_ok=True)
        # The runtime folder holds the program's single-instance socket, whose path must fit in 108
        # bytes. One under the build folder is too deep: the program would fall back to its folder
        # per user in /tmp, which every other run on the machine shares, and another run's instance
        # would take the launch over (and show its own window). A short private folder instead.
        self.env["XDG_RUNTIME_DIR"] = tempfile.mkdtemp(prefix="zuva-e2e-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.env["XDG_RUNTIME_DIR"], True)
        self.watcher = None
        if self.with_watcher:
            self.watcher = tray_env.LineProcess([sys.executable, os.path.join(tray_env.HERE, "sni_watcher.py")],
                                                self.env, name="watcher")
            self.watcher.expect("watcher ready")
        self.program = None

    def tearDown(self):
        if self.program:
            self.program.stop()
        if self.watcher:
            self.watcher.stop()

    def x(self, *argv):
        return tray_env.run_quietly(list(argv), self.env).split()

    def wait_for_exit(self, timeout=15.0):
        deadline = time.monotonic() + timeout
        while self.program.proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.program.proc.poll()

    def start(self, start_minimised=False, registers=True):
        if start_minimised:
            folder = os.path.join(self.env["XDG_CONFIG_HOME"], "app.korvane.desktop")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "start-minimized"), "w") as f:
                f.write("1")
        self.program = tray_env.LineProcess([os.environ["ZUVA_DESKTOP"]], tray_env.ours(self.env),
                                            name="zuva-desktop")
        if registers:
            found = self.watcher.expect(r"registered (\S+) (\S+) (\S+) (\S+)", timeout=30,
                                        pump=self.check_running)
            self.bus, self.path = found.group(3), found.group(4)

    def check_running(self):
        code = self.program.proc.poll()
        if code is not None:
            raise AssertionError(f"zuva-desktop ended with {code} "
                                 "(a launch handed over to another instance ends with 0)")

    def wait_for_page_request(self):
        """Waits until the main window, shown or not, has asked the stand-in for its page: the
        program is through its start, and a window it were to show at start would be up."""
        self.wait_until(lambda: self.check_running() or "/" in self.standin.paths_requested())

    def visible_windows(self):
        return self.x("xdotool", "search", "--onlyvisible", "--pid", str(self.program.proc.pid))

    def wait_until(self, probe, timeout=15.0):
        """Polls `probe` (pumping the host's bus) until it gives something true, and returns that."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.host.pump()
            found = probe()
            if found:
                return found
            time.sleep(0.05)
        raise AssertionError("timed out")


class ProgramTrayTest(ProgramDesktop):
    """The program's StatusNotifierItem, held by the test watcher."""

    def item(self):
        return self.host.properties(self.bus, self.path, ITEM)

    def layout(self):
        return self.host.call(self.bus, "/MenuBar", MENU, "GetLayout", "(iias)", (0, -1, []))[1]

    def choose(self, label):
        number = number_of(self.layout(), label)
        self.host.call(self.bus, "/MenuBar", MENU, "Event", "(isvu)", (number, "clicked", GLib.Variant("i", 0), 0))

    def test_the_icon_follows_the_state_that_the_service_reports(self):
        self.start()
        props = self.item()
        self.assertTrue(close_to(solid_tint(props["IconPixmap"]), GRAY), solid_tint(props["IconPixmap"]))
        self.assertEqual(props["ToolTip"][2], "ZUVA \u2014 watching for your matches")
        self.assertEqual(props["Id"], "app.korvane.desktop")
        self.assertEqual(props["Title"], "ZUVA")

        # The program's first answer from the service (gray too) may still be on its way and bring
        # its own change signals: the first change is waited for in the properties, and the signals
        # are taken on the second, when no earlier answer can be pending.
        self.standin.control("POST", "/control/tray-state?state=green")

        def green():
            found = self.item()
            return found if close_to(solid_tint(found["IconPixmap"]), GREEN) else None

        props = self.wait_until(green)
        self.assertEqual(props["ToolTip"][2], "ZUVA \u2014 match on")

        new_icon = self.host.subscribe(self.bus, ITEM, "NewIcon")
        new_tooltip = self.host.subscribe(self.bus, ITEM, "NewToolTip")
        layout_updated = self.host.subscribe(self.bus, MENU, "LayoutUpdated")
        self.standin.control("POST", "/control/tray-state?state=yellow")
        self.host.wait_for(new_icon, timeout=15)
        self.host.wait_for(new_tooltip, timeout=5)
        self.host.wait_for(layout_updated, timeout=5)
        props = self.item()
        self.assertFalse(close_to(solid_tint(props["IconPixmap"]), GREEN), solid_tint(props["IconPixmap"]))
        self.assertEqual(props["ToolTip"][2], "ZUVA \u2014 open wager pending")
        labels = [p.get("label") for _, p in layout_entries(self.layout())]
        self.assertIn("Cancel open wager", labels)
        self.assertEqual(labels.index("Cancel open wager"), 10)

    def test_activate_shows_the_main_window(self):
        self.start(start_minimised=True)
        # The window is created hidden and stays so while its page loads.
        self.wait_for_page_request()
        self.item()  # a round trip through the program's main loop, where a window would be shown
        self.assertEqual(self.visible_windows(), [])
        self.host.call(self.bus, self.path, ITEM, "Activate", "(ii)", (5, 5))
        self.wait_until(self.visible_windows)

    def test_menu_choices_navigate_and_quit_ends_with_0(self):
        self.start(start_minimised=True)
        self.choose("Wagers")
        self.wait_until(lambda: "/marketplace" in self.standin.paths_requested())
        self.wait_until(self.visible_windows)
        self.choose("Quit")
        self.assertEqual(self.wait_for_exit(), 0)
        self.watcher.expect(f"unregistered {self.bus} {self.path}")

    def test_quit_in_a_batch_of_menu_events_wins_and_the_rest_is_dropped(self):
        # A host may send several clicks in one EventGroup call; "Quit" takes the tray down, and the
        # events after it in the batch must find nothing to run on.
        for later in ["Open ZUVA", "Start minimized to tray"]:
            with self.subTest(later=later):
                self.start(start_minimised=False)
                layout = self.layout()
                events = [(number_of(layout, label), "clicked", GLib.Variant("i", 0), 0)
                          for label in ["Quit", later]]
                errors = self.host.call(self.bus, "/MenuBar", MENU, "EventGroup", "(a(isvu))", (events,))
                self.assertEqual(errors, ([],))
                self.assertEqual(self.wait_for_exit(), 0)
                setting = os.path.join(self.env["XDG_CONFIG_HOME"], "app.korvane.desktop", "start-minimized")
                self.assertFalse(os.path.exists(setting), "the event after quit was carried out")
                self.watcher.expect(f"unregistered {self.bus} {self.path}")
                self.program.stop()
                self.program = None


class ProgramXembedTest(ProgramDesktop):
    """No watcher on the bus: the program's icon goes into trayer, an XEmbed tray."""

    with_watcher = False

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        trayer = os.environ.get("ZUVA_TRAYER") or tray_env.tool("trayer")
        cls.trayer = cls.desktop.start([trayer, "--edge", "bottom", "--align", "left", "--widthtype", "pixel",
                                        "--width", "120", "--heighttype", "pixel", "--height", "32",
                                        "--SetDockType", "false", "--SetPartialStrut", "false",
                                        "--transparent", "false"], name="trayer")
        cls.addClassCleanup(cls.trayer.stop)

    def test_icon_in_the_tray_left_click_shows_the_window_right_click_opens_the_menu(self):
        self.start(start_minimised=True, registers=False)
        # Hidden at start, the main window leaves the icon as the program's only visible window.
        icon = self.wait_until(lambda: self.check_running() or self.visible_windows())[0]
        # The icon's window gets its title a moment after it is embedded and shown.
        def panel():
            tree = tray_env.run_quietly(["xwininfo", "-root", "-tree"], self.env)
            return tree[tree.index('"panel": ("panel" "trayer")'):]
        self.wait_until(lambda: f"0x{int(icon):x} \"ZUVA\"" in panel())
        self.assertIn(f"0x{int(icon):x} \"ZUVA\"", panel())
        self.x("import", "-window", "root", "-crop", "120x32+0+968", "+repage",
               os.path.join(tray_env.output_dir(), "program-tray-xembed.png"))
        self.wait_for_page_request()
        self.assertEqual(self.visible_windows(), [icon])

        self.x("xdotool", "mousemove", "--window", icon, "16", "15", "click", "1")
        main_window = self.wait_until(lambda: [w for w in self.visible_windows() if w != icon])[0]

        self.x("xdotool", "mousemove", "--window", icon, "16", "15", "click", "3")
        self.wait_until(lambda: [w for w in self.visible_windows() if w not in (icon, main_window)])
        self.x("import", "-window", "root", os.path.join(tray_env.output_dir(), "program-xembed-menu.png"))
        self.x("xdotool", "key", "End", "Return")  # the last entry, "Quit"
        self.assertEqual(self.wait_for_exit(), 0)


if __name__ == "__main__":
    unittest.main()
