"""The host side of the tray tests: reads a StatusNotifierItem and its dbusmenu the way a panel
does, calls its methods and collects its signals."""

import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


class Host:
    def __init__(self, bus_address):
        flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT |
                 Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.connection = Gio.DBusConnection.new_for_address_sync(bus_address, flags, None, None)
        self.context = GLib.MainContext.default()
        self._subscriptions = []

    def close(self):
        for sub in self._subscriptions:
            self.connection.signal_unsubscribe(sub)
        self.connection.close_sync(None)

    def pump(self):
        while self.context.pending():
            self.context.iteration(False)

    def call(self, bus, path, interface, method, signature=None, args=None, timeout_ms=5000):
        parameters = GLib.Variant(signature, args) if signature else None
        reply = self.connection.call_sync(bus, path, interface, method, parameters, None,
                                          Gio.DBusCallFlags.NONE, timeout_ms, None)
        return reply.unpack() if reply is not None else None

    def properties(self, bus, path, interface):
        return self.call(bus, path, "org.freedesktop.DBus.Properties", "GetAll", "(s)", (interface,))[0]

    def name_has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", "(s)", (name,))[0]

    def subscribe(self, bus, interface, member):
        """Collects the parameters of every `member` signal from `bus` in the returned list."""
        got = []

        def on_signal(connection, sender, path, iface, name, parameters):
            got.append(parameters.unpack())

        self._subscriptions.append(self.connection.signal_subscribe(
            bus, interface, member, None, None, Gio.DBusSignalFlags.NONE, on_signal))
        # The match rule goes out without a reply; a call answered by the bus after it means the
        # bus has it, so no signal sent from now on is missed.
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId")
        return got

    def wait_for(self, collected, count=1, timeout=10.0):
        deadline = time.monotonic() + timeout
        while len(collected) < count:
            if time.monotonic() > deadline:
                raise AssertionError(f"expected {count} signal(s), got {len(collected)}")
            self.context.iteration(False) if self.context.pending() else time.sleep(0.01)
        return collected


def layout_entries(layout):
    """The root's children of a GetLayout answer as (number, properties) pairs."""
    _number, _props, children = layout
    return [(child[0], child[1]) for child in children]


def number_of(layout, label):
    for number, props in layout_entries(layout):
        if props.get("label") == label:
            return number
    raise AssertionError(f"no menu entry {label!r}")
