#!/usr/bin/python3
"""The desktop's side of the end-to-end tests, on the private session bus and display of a test.

  desktop_peers.py serve --notifications FILE --items FILE
      Owns org.freedesktop.Notifications (records every Notify call as one JSON line in FILE) and
      org.kde.StatusNotifierWatcher (records every registered tray item as one JSON line). Prints
      "ready" once both names are owned; runs until killed.
  desktop_peers.py menu-click --items FILE LABEL
      Chooses the tray menu entry labelled LABEL through the item's com.canonical.dbusmenu object.
  desktop_peers.py close-window WINDOW_ID
      Asks an X11 window to close, as a window manager does (WM_DELETE_WINDOW).
"""

import argparse
import ctypes
import json
import os
import sys
import time


def serve(args):
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()

    def append(path, record):
        with open(path, "a", encoding="utf-8") as f:
            f.write(json.dumps(record, ensure_ascii=False) + "\n")

    def plain(value):
        if isinstance(value, dbus.Boolean):
            return bool(value)
        if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
            return int(value)
        if isinstance(value, dbus.String):
            return str(value)
        if isinstance(value, (dbus.Array, list)):
            return [plain(v) for v in value]
        if isinstance(value, (dbus.Dictionary, dict)):
            return {str(k): plain(v) for k, v in value.items()}
        if isinstance(value, dbus.Struct):
            return [plain(v) for v in value]
        return str(value)

    class Notifications(dbus.service.Object):
        next_id = 1

        @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u",
                             sender_keyword="sender")
        def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, timeout, sender=None):
            number = Notifications.next_id
            Notifications.next_id += 1
            append(args.notifications, {"app_name": str(app_name), "replaces_id": int(replaces_id),
                                        "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                                        "actions": plain(actions), "hints": plain(hints),
                                        "hint_types": {str(k): type(v).__name__ for k, v in hints.items()},
                                        "timeout": int(timeout), "id": number})
            return number

        @dbus.service.method("org.freedesktop.Notifications", out_signature="as")
        def GetCapabilities(self):
            return ["body"]

        @dbus.service.method("org.freedesktop.Notifications", out_signature="ssss")
        def GetServerInformation(self):
            return ("zuva-e2e-recorder", "zuva", "1.0", "1.2")

        @dbus.service.method("org.freedesktop.Notifications", in_signature="u")
        def CloseNotification(self, number):
            pass

    class Watcher(dbus.service.Object):
        items = []

        @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s", sender_keyword="sender")
        def RegisterStatusNotifierItem(self, service, sender=None):
            # The service is a bus name, or an object path on the caller's own connection.
            name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
            Watcher.items.append(name + path)
            append(args.items, {"bus_name": str(name), "path": str(path), "sender": str(sender)})
            self.StatusNotifierItemRegistered(name + path)

        @dbus.service.method("org.kde.StatusNotifierWatcher", in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.signal("org.kde.StatusNotifierWatcher", signature="s")
        def StatusNotifierItemRegistered(self, service):
            pass

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
        def Get(self, interface, prop):
            return self.GetAll(interface)[prop]

        @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {"RegisteredStatusNotifierItems": dbus.Array(Watcher.items, signature="s"),
                    "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                    "ProtocolVersion": dbus.Int32(0)}

    Notifications(bus, "/org/freedesktop/Notifications")
    Watcher(bus, "/StatusNotifierWatcher")
    names = [dbus.service.BusName("org.freedesktop.Notifications", bus),
             dbus.service.BusName("org.kde.StatusNotifierWatcher", bus)]
    print("ready", flush=True)
    GLib.MainLoop().run()
    del names


def menu_click(args):
    import dbus

    bus = dbus.SessionBus()
    deadline = time.monotonic() + 10
    item = None
    while item is None:
        if os.path.exists(args.items):
            with open(args.items, encoding="utf-8") as f:
                lines = [line for line in f if line.strip()]
            if lines:
                item = json.loads(lines[-1])
        if item is None:
            if time.monotonic() > deadline:
                sys.exit("no tray item registered")
            time.sleep(0.1)
    menu = bus.get_object(item["bus_name"], "/MenuBar")
    _, layout = menu.GetLayout(0, -1, ["label"], dbus_interface="com.canonical.dbusmenu")

    def find(node):
        number, props, children = node
        if str(props.get("label", "")) == args.label:
            return int(number)
        for child in children:
            found = find(child)
            if found is not None:
                return found
        return None

    number = find(layout)
    if number is None:
        sys.exit("no menu entry labelled %r" % args.label)
    menu.Event(number, "clicked", dbus.String("", variant_level=1), dbus.UInt32(int(time.time())),
               dbus_interface="com.canonical.dbusmenu")


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def close_window(args):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("cannot open the display")
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = int(args.window, 0)
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, event.xclient.window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("serve")
    p.add_argument("--notifications", required=True)
    p.add_argument("--items", required=True)
    p = sub.add_parser("menu-click")
    p.add_argument("--items", required=True)
    p.add_argument("label")
    p = sub.add_parser("close-window")
    p.add_argument("window")
    args = parser.parse_args()
    {"serve": serve, "menu-click": menu_click, "close-window": close_window}[args.command](args)


if __name__ == "__main__":
    main()
