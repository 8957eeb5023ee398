"""The tray icon as a StatusNotifierItem with its dbusmenu menu, on a private session bus with a
test watcher, read and worked by a test host as a panel would."""

import subprocess
import time
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import GLib  # noqa: E402

import tray_env  # noqa: E402
from sni_host import ITEM, MENU, Host, layout_entries, number_of  # noqa: E402

GRAY = (160, 168, 180)
GREEN = (35, 203, 97)
GRAY_TOOLTIP = "ZUVA \u2014 watching for your matches"


def entry(kind, label=None, enabled=True, toggle=None):
    return (kind, label, enabled, toggle)


def gray_menu(autostart=0, start_min=1):
    return [
        entry("plain", "Open ZUVA"), entry("separator"),
        entry("plain", "Games"), entry("plain", "Wagers"), entry("plain", "FFA"), entry("plain", "Ranks"),
        entry("plain", "Clans"), entry("plain", "Profile"), entry("plain", "Wallet"),
        entry("separator"),
        entry("check", "Start on boot", toggle=autostart),
        entry("check", "Start minimized to tray", toggle=start_min),
        entry("separator"),
        entry("plain", "ZUVA v0.2.1", enabled=False),
        entry("plain", "Quit"),
    ]


def describe(layout):
    out = []
    for _number, props in layout_entries(layout):
        if props.get("type") == "separator":
            out.append(entry("separator"))
        elif props.get("toggle-type") == "checkmark":
            out.append(entry("check", props["label"], props["enabled"], props["toggle-state"]))
        else:
            out.append(entry("plain", props["label"], props["enabled"]))
    return out


def center_argb(pixmaps):
    width, height, data = pixmaps[0]
    at = ((height // 2) * width + width // 2) * 4
    return tuple(data[at:at + 4])


class StatusNotifierItemTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = tray_env.Desktop(with_x=True)
        cls.addClassCleanup(cls.desktop.close)
        cls.host = Host(cls.desktop.bus_address)
        cls.addClassCleanup(cls.host.close)

    def setUp(self):
        self.watcher = self.desktop.watcher()
        self.driver = self.desktop.driver()
        found = self.watcher.expect(r"registered (\S+) (\S+) (\S+) (\S+)")
        self.service, self.sender, self.bus, self.path = found.groups()

    def tearDown(self):
        self.driver.stop()
        self.watcher.stop()

    def item(self):
        return self.host.properties(self.bus, self.path, ITEM)

    def layout(self):
        return self.host.call(self.bus, "/MenuBar", MENU, "GetLayout", "(iias)", (0, -1, []))

    def menu_call(self, method, signature, args):
        return self.host.call(self.bus, "/MenuBar", MENU, method, signature, args)

    def click(self, number, event="clicked"):
        self.menu_call("Event", "(isvu)", (number, event, GLib.Variant("i", 0), 0))

    def test_registers_under_its_own_bus_name(self):
        self.assertEqual(self.service, f"org.kde.StatusNotifierItem-{self.driver.proc.pid}-1")
        self.assertEqual(self.path, "/StatusNotifierItem")
        owner = self.host.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetNameOwner", "(s)", (self.service,))[0]
        self.assertEqual(owner, self.sender)

    def test_properties_carry_the_gray_icon_and_tooltip_at_start(self):
        props = self.item()
        self.assertEqual(props["Category"], "ApplicationStatus")
        self.assertEqual(props["Id"], "app.korvane.desktop")
        self.assertEqual(props["Title"], "ZUVA")
        self.assertEqual(props["Status"], "Active")
        self.assertIs(props["ItemIsMenu"], False)
        self.assertEqual(props["Menu"], "/MenuBar")
        pixmaps = props["IconPixmap"]
        self.assertEqual(len(pixmaps), 1)
        width, height, data = pixmaps[0]
        self.assertEqual((width, height, len(data)), (32, 32, 32 * 32 * 4))
        self.assertEqual(center_argb(pixmaps), (255,) + GRAY)  # A, R, G, B
        self.assertEqual(data[0], 0)  # the corner is transparent
        self.assertEqual(props["ToolTip"], ("", [], GRAY_TOOLTIP, ""))
        menu = self.host.properties(self.bus, "/MenuBar", MENU)
        self.assertEqual(menu["Version"], 3)
        self.assertEqual(menu["Status"], "normal")

    def test_icon_tooltip_and_menu_changes_emit_their_signals(self):
        new_icon = self.host.subscribe(self.bus, ITEM, "NewIcon")
        new_tooltip = self.host.subscribe(self.bus, ITEM, "NewToolTip")
        layout_updated = self.host.subscribe(self.bus, MENU, "LayoutUpdated")

        self.driver.send("icon green")
        self.driver.expect("ok icon")
        self.host.wait_for(new_icon)
        self.assertEqual(center_argb(self.item()["IconPixmap"]), (255,) + GREEN)

        self.driver.send("tooltip ZUVA \u2014 match on")
        self.driver.expect("ok tooltip")
        self.host.wait_for(new_tooltip)
        self.assertEqual(self.item()["ToolTip"][2], "ZUVA \u2014 match on")

        self.driver.send("menu yellow 1 0 0.3.0")
        self.driver.expect("ok menu")
        self.host.wait_for(layout_updated)
        self.assertEqual(layout_updated[0], (2, 0))
        revision, layout = self.layout()
        self.assertEqual(revision, 2)
        expected = gray_menu(autostart=1, start_min=0)
        expected[9:9] = [entry("separator"), entry("plain", "Cancel open wager")]
        expected.insert(-1, entry("plain", "Update available (v0.3.0) \u2014 click to install"))
        self.assertEqual(describe(layout), expected)

    def test_tooltip_is_cut_to_128_utf16_units_without_splitting_a_pair(self):
        for sent, shown in [
            ("a" * 127 + "\U0001F3AE" + "b", "a" * 127),  # the pair would take units 128 and 129
            ("a" * 126 + "\U0001F3AE" + "b", "a" * 126 + "\U0001F3AE"),
            ("\u00e9" * 200, "\u00e9" * 128),
        ]:
            self.driver.send("tooltip " + sent)
            self.driver.expect("ok tooltip")
            self.assertEqual(self.item()["ToolTip"][2], shown)

    def test_activate_is_a_left_click_and_other_actions_are_not(self):
        self.host.call(self.bus, self.path, ITEM, "SecondaryActivate", "(ii)", (1, 2))
        self.host.call(self.bus, self.path, ITEM, "Scroll", "(is)", (120, "vertical"))
        self.host.call(self.bus, self.path, ITEM, "Activate", "(ii)", (10, 20))
        self.driver.expect(r"pointer .*")
        self.assertEqual(self.driver.seen[-1], "pointer click left up 10 20")

    def test_context_menu_pops_the_menu_up_at_the_pointer(self):
        def visible_windows():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "Zuva_tray_driver"],
                                   env=self.desktop.env, capture_output=True, text=True)
            return found.stdout.split()

        self.assertEqual(visible_windows(), [])
        self.host.call(self.bus, self.path, ITEM, "ContextMenu", "(ii)", (30, 40))
        self.driver.expect("pointer click right up 30 40")
        deadline = time.monotonic() + 5
        while not visible_windows() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(len(visible_windows()), 1)

    def test_menu_layout_has_the_entries_in_order(self):
        revision, layout = self.layout()
        self.assertEqual(revision, 1)
        self.assertEqual(layout[0], 0)
        self.assertEqual(layout[1], {"children-display": "submenu"})
        self.assertEqual(describe(layout), gray_menu())
        numbers = [number for number, _ in layout_entries(layout)]
        self.assertEqual(len(set(numbers)), len(numbers))
        # Depth 0 gives the root alone; a filter gives only the properties asked for.
        _, root = self.menu_call("GetLayout", "(iias)", (0, 0, []))
        self.assertEqual(root[2], [])
        _, labels = self.menu_call("GetLayout", "(iias)", (0, -1, ["label"]))
        self.assertEqual(layout_entries(labels)[0][1], {"label": "Open ZUVA"})

    def test_clicked_events_give_the_entry_ids_unchanged(self):
        _, layout = self.layout()
        for label, entry_id in [("Wagers", "nav:/marketplace"), ("Start on boot", "autostart"), ("Quit", "quit")]:
            self.click(number_of(layout, label))
            self.driver.expect(r"choice .*")
            self.assertEqual(self.driver.seen[-1], "choice " + entry_id)
        # The driver removes the icon from inside the "quit" callback.
        self.driver.expect("removed")
        self.watcher.expect(f"unregistered {self.service} /StatusNotifierItem")

    def test_quit_that_ends_the_process_still_answers_the_click(self):
        # A program ends right after its Quit entry takes the icon down; the host's click gets its
        # answer all the same, not "recipient disconnected without replying".
        self.driver.send("end-on-quit")
        self.driver.expect("ok end-on-quit")
        _, layout = self.layout()
        self.click(number_of(layout, "Quit"))
        self.driver.expect("removed")
        self.assertEqual(self.driver.proc.wait(timeout=10), 0)
        self.watcher.expect(f"unregistered {self.service} /StatusNotifierItem")

    def test_disabled_entries_separators_and_other_events_make_no_choice(self):
        _, layout = self.layout()
        separator = next(n for n, p in layout_entries(layout) if p.get("type") == "separator")
        self.click(number_of(layout, "ZUVA v0.2.1"))
        self.click(separator)
        self.click(number_of(layout, "Games"), event="hovered")
        self.click(0, event="opened")
        self.click(number_of(layout, "Open ZUVA"))
        self.driver.expect(r"choice .*")
        self.assertEqual(self.driver.seen[-1], "choice show")

    def test_event_group_and_group_queries(self):
        _, layout = self.layout()
        games, clans = number_of(layout, "Games"), number_of(layout, "Clans")
        errors = self.menu_call("EventGroup", "(a(isvu))", ([
            (games, "clicked", GLib.Variant("i", 0), 0),
            (999, "clicked", GLib.Variant("i", 0), 0),
            (clans, "clicked", GLib.Variant("i", 0), 0),
        ],))
        self.assertEqual(errors, ([999],))
        self.driver.expect("choice nav:/games")
        self.driver.expect("choice nav:/clans")

        start_min = number_of(layout, "Start minimized to tray")
        (group,) = self.menu_call("GetGroupProperties", "(aias)", ([games, start_min, 999], ["label", "toggle-state"]))
        self.assertEqual(group, [(games, {"label": "Games"}),
                                 (start_min, {"label": "Start minimized to tray", "toggle-state": 1})])
        self.assertEqual(self.menu_call("GetProperty", "(is)", (start_min, "toggle-type")), ("checkmark",))
        with self.assertRaises(GLib.Error):
            self.menu_call("GetProperty", "(is)", (games, "toggle-type"))
        with self.assertRaises(GLib.Error):
            self.click(999)
        self.assertEqual(self.menu_call("AboutToShow", "(i)", (0,)), (False,))
        self.assertEqual(self.menu_call("AboutToShowGroup", "(ai)", ([0, games, 999],)), ([], [999]))

    def test_a_rebuilt_menu_keeps_the_numbers_of_its_entries(self):
        _, before = self.layout()
        self.driver.send("menu yellow 0 1")
        self.driver.expect("ok menu")
        revision, after = self.layout()
        self.assertEqual(revision, 2)
        self.assertEqual(number_of(after, "Quit"), number_of(before, "Quit"))
        cancel = number_of(after, "Cancel open wager")
        self.driver.send("menu gray 0 1")
        self.driver.expect("ok menu")
        # The entry is gone from the menu now shown: a late click on it is refused, not misrouted.
        with self.assertRaises(GLib.Error):
            self.click(cancel)
        self.click(number_of(before, "Quit"))
        self.driver.expect("choice quit")

    def test_registers_again_when_the_watcher_restarts(self):
        self.watcher.stop()
        self.watcher = self.desktop.watcher()
        found = self.watcher.expect(r"registered (\S+) .*")
        self.assertEqual(found.group(1), self.service)

    def test_registers_when_a_watcher_appears_later(self):
        self.watcher.stop()
        self.driver.stop()
        self.driver = self.desktop.driver()
        time.sleep(0.3)
        self.watcher = self.desktop.watcher()
        found = self.watcher.expect(r"registered (\S+) .*")
        self.assertEqual(found.group(1), f"org.kde.StatusNotifierItem-{self.driver.proc.pid}-1")

    def test_remove_takes_the_item_off_the_bus(self):
        self.driver.send("remove")
        self.driver.expect("ok remove")
        self.watcher.expect(f"unregistered {self.service} /StatusNotifierItem")
        self.assertFalse(self.host.name_has_owner(self.service))
        self.driver.send("icon green")
        self.driver.expect("error icon the tray icon is gone")

    def test_the_item_goes_when_the_process_ends(self):
        self.driver.proc.kill()
        self.watcher.expect(f"unregistered {self.service} /StatusNotifierItem")


if __name__ == "__main__":
    unittest.main()
