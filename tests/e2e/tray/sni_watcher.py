"""A StatusNotifierWatcher for the tray tests. It owns org.kde.StatusNotifierWatcher on the
session bus, takes registrations as a desktop's watcher does and reports each on standard output:

    watcher ready
    registered <service as given> <sender> <bus name> <object path>
    unregistered <bus name> <object path>
"""

import sys

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.kde.StatusNotifierWatcher"
XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>"""


def say(line):
    print(line, flush=True)


class Watcher:
    def __init__(self, connection):
        self.connection = connection
        self.items = {}  # "bus/path" -> name watch id
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        connection.register_object("/StatusNotifierWatcher", info, self.on_call, self.on_property, None)

    def on_call(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "RegisterStatusNotifierItem":
            service = parameters.unpack()[0]
            if service.startswith("/"):
                bus, item_path = sender, service
            else:
                bus, item_path = service, "/StatusNotifierItem"
            key = bus + item_path
            invocation.return_value(None)
            if key not in self.items:
                self.items[key] = Gio.bus_watch_name_on_connection(
                    connection, bus, Gio.BusNameWatcherFlags.NONE, None,
                    lambda c, n, k=key, p=item_path: self.vanished(k, n, p))
            say(f"registered {service} {sender} {bus} {item_path}")
            connection.emit_signal(None, "/StatusNotifierWatcher", NAME, "StatusNotifierItemRegistered",
                                   GLib.Variant("(s)", (key,)))
        elif method == "RegisterStatusNotifierHost":
            invocation.return_value(None)
        else:
            invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)

    def vanished(self, key, bus, path):
        watch = self.items.pop(key, None)
        if watch is None:
            return
        Gio.bus_unwatch_name(watch)
        say(f"unregistered {bus} {path}")
        self.connection.emit_signal(None, "/StatusNotifierWatcher", NAME, "StatusNotifierItemUnregistered",
                                    GLib.Variant("(s)", (key,)))

    def on_property(self, connection, sender, path, interface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", list(self.items))
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", True)
        if name == "ProtocolVersion":
            return GLib.Variant("i", 0)
        return None


def main():
    loop = GLib.MainLoop()
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    watcher = Watcher(connection)

    def acquired(*_):
        say("watcher ready")

    def lost(*_):
        say("watcher lost its name")
        loop.quit()

    Gio.bus_own_name_on_connection(connection, NAME, Gio.BusNameOwnerFlags.NONE, acquired, lost)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del watcher
    return 0


if __name__ == "__main__":
    sys.exit(main())
