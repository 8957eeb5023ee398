"""The tray icon's XEmbed fallback: no StatusNotifierWatcher on the bus, an X server with Debian's
trayer as the system tray. Clicks come from xdotool; screenshots go to the build folder."""

import os
import subprocess
import time
import unittest

import tray_env

PANEL = ["--edge", "top", "--align", "left", "--widthtype", "pixel", "--width", "120",
         "--heighttype", "pixel", "--height", "32", "--SetDockType", "false", "--SetPartialStrut", "false",
         "--transparent", "false"]


class XembedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = tray_env.Desktop(with_x=True)
        cls.addClassCleanup(cls.desktop.close)
        trayer = os.environ.get("ZUVA_TRAYER") or tray_env.tool("trayer")
        cls.trayer = cls.desktop.start([trayer] + PANEL, name="trayer")
        cls.addClassCleanup(cls.trayer.stop)
        cls.wait_until(lambda: cls.x("xdotool", "search", "--class", "trayer"))

    @classmethod
    def x(cls, *argv):
        return subprocess.run(list(argv), env=cls.desktop.env, capture_output=True, text=True).stdout.split()

    @staticmethod
    def wait_until(probe, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = probe()
            if found:
                return found
            time.sleep(0.05)
        raise AssertionError("timed out")

    def setUp(self):
        self.driver = self.desktop.driver()
        self.icon = self.wait_until(self.icon_windows)[0]

    def tearDown(self):
        self.x("xdotool", "key", "Escape")
        self.driver.stop()

    def icon_windows(self):
        # The icon's window is titled with the tray title; the tray maps it once it embedded it.
        return self.x("xdotool", "search", "--onlyvisible", "--name", "^ZUVA$")

    def menus(self):
        # Mapped windows of the driver other than the icon: the pop-up menu.
        windows = self.x("xdotool", "search", "--onlyvisible", "--class", "Zuva_tray_driver")
        return [w for w in windows if w not in self.icon_windows()]

    def click_icon(self, button):
        self.x("xdotool", "mousemove", "--window", self.icon, "16", "15", "click", str(button))

    def screenshot(self, name, crop=None):
        path = os.path.join(tray_env.output_dir(), name)
        argv = ["import", "-window", "root"]
        if crop:
            argv += ["-crop", crop, "+repage"]
        subprocess.run(argv + [path], env=self.desktop.env, check=True)
        return path

    def test_icon_is_embedded_in_the_tray(self):
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.desktop.env, capture_output=True,
                              text=True).stdout
        panel = tree[tree.index('"panel": ("panel" "trayer")'):]
        self.assertIn('"ZUVA": ("zuva_tray_driver" "Zuva_tray_driver")', panel)
        self.assertTrue(os.path.getsize(self.screenshot("tray-xembed.png", "120x32+0+0")) > 0)

    def test_left_click_gives_the_click_and_opens_no_menu(self):
        self.click_icon(1)
        self.driver.expect(r"pointer click left up \S+ \S+")
        self.assertEqual(self.driver.seen[-2].split()[:4], ["pointer", "click", "left", "down"])
        time.sleep(0.3)
        self.assertEqual(self.menus(), [])

    def test_right_click_opens_the_menu_and_a_chosen_entry_gives_its_id(self):
        self.click_icon(3)
        self.driver.expect(r"pointer click right up \S+ \S+")
        menu = self.wait_until(self.menus)[0]
        self.screenshot("tray-xembed-menu.png", "240x340+0+0")
        # The first entry is "Open ZUVA".
        self.x("xdotool", "mousemove", "--window", menu, "60", "16", "click", "1")
        self.driver.expect("choice show")
        self.wait_until(lambda: not self.menus())

    def test_the_menu_opens_as_it_is_now(self):
        self.driver.send("menu yellow 0 0")
        self.driver.expect("ok menu")
        self.click_icon(3)
        self.wait_until(self.menus)
        # Down to the eleventh entry, "Cancel open wager": separators are skipped.
        for _ in range(9):
            self.x("xdotool", "key", "Down")
        self.x("xdotool", "key", "Return")
        self.driver.expect("choice cancel")

    def test_a_new_icon_reaches_the_tray(self):
        def middle(name):
            path = self.screenshot(name, "32x32+0+0")
            return subprocess.run(["convert", path, "-format", "%[pixel:p{16,16}]", "info:"],
                                  capture_output=True, text=True).stdout

        gray = middle("tray-xembed-gray.png")
        self.driver.send("icon green")
        self.driver.expect("ok icon")
        # The tray repaints the icon in its own time: look until the middle pixel turned green.
        self.wait_until(lambda: middle("tray-xembed-green.png") != gray)

    def test_quit_from_the_menu_can_remove_the_icon_at_once(self):
        self.click_icon(3)
        self.wait_until(self.menus)
        self.x("xdotool", "key", "End", "Return")  # the last entry, "Quit"
        self.driver.expect("choice quit")
        self.driver.expect("removed")
        self.wait_until(lambda: not self.icon_windows())

    def test_the_icon_comes_back_when_the_tray_restarts(self):
        self.driver.send("icon green")
        self.driver.expect("ok icon")
        cls = type(self)
        cls.trayer.stop()
        self.wait_until(lambda: not self.icon_windows())
        cls.trayer = self.desktop.start([os.environ.get("ZUVA_TRAYER") or tray_env.tool("trayer")] + PANEL,
                                        name="trayer")
        self.addClassCleanup(cls.trayer.stop)
        self.icon = self.wait_until(self.icon_windows)[0]

        # With the image it had: the middle of the icon is green (the panel behind it is light gray,
        # the gray icon has much red).
        def green_in_the_middle():
            path = self.screenshot("tray-xembed-restarted.png", "32x32+0+0")
            levels = subprocess.run(["convert", path, "-format", "%[fx:int(255*p{16,16}.r)] %[fx:int(255*p{16,16}.g)]",
                                     "info:"], capture_output=True, text=True).stdout.split()
            return len(levels) == 2 and int(levels[0]) < 80 and int(levels[1]) > 180

        self.wait_until(green_in_the_middle)

    def test_remove_takes_the_icon_out_of_the_tray(self):
        self.driver.send("remove")
        self.driver.expect("ok remove")
        self.wait_until(lambda: not self.icon_windows())


if __name__ == "__main__":
    unittest.main()
