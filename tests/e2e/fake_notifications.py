#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop's notification server, on the session bus.

Each Notify call is written to LOG as one JSON line (its arguments, the
caller's process id); a thumbnail's pixels go to LOG.N.rgb. The test answers
the last notification through Answer(key): "close" closes it, any other key
is invoked as an action, then the notification closes.

--hold: GetCapabilities is answered only when the test calls Release(), and
LOG.held says one is waiting. --file-manager: also a file manager offering
org.freedesktop.FileManager1.ShowItems, each call's URIs written to LOG.shown."""
import argparse
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

IFACE = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Server(dbus.service.Object):
    def __init__(self, bus, caps, log, hold):
        super().__init__(bus, PATH)
        self.bus, self.caps, self.log, self.last = bus, caps, log, 0
        self.hold, self.held = hold, []

    @dbus.service.method(IFACE, in_signature="", out_signature="as", async_callbacks=("ok", "err"),
                         sender_keyword="sender")
    def GetCapabilities(self, ok, err, sender=None):
        if not self.hold:
            ok(self.caps)
            return
        self.held.append(ok)
        with open(self.log + ".held", "a") as f:
            f.write("%d\n" % self.pid_of(sender))

    def pid_of(self, sender):
        bus = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        return int(bus.GetConnectionUnixProcessID(sender, dbus_interface="org.freedesktop.DBus"))

    @dbus.service.method("org.ekranix.Test", in_signature="", out_signature="")
    def Release(self):
        self.hold = False
        for ok in self.held:
            ok(self.caps)
        self.held = []

    @dbus.service.method(IFACE, in_signature="susssasa{sv}i", out_signature="u", sender_keyword="sender")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout, sender=None):
        self.last += 1
        pid = self.pid_of(sender)
        entry = {"id": self.last, "app": str(app), "replaces": int(replaces), "icon": str(icon),
                 "summary": str(summary), "body": str(body), "actions": [str(a) for a in actions],
                 "hints": sorted(str(k) for k in hints), "timeout": int(timeout), "pid": pid,
                 "desktop_entry": str(hints.get("desktop-entry", "")), "sender": str(sender)}
        if "image-data" in hints:
            w, h, stride, alpha, bits, channels, data = hints["image-data"]
            entry["image"] = [int(w), int(h), int(stride), bool(alpha), int(bits), int(channels)]
            with open("%s.%d.rgb" % (self.log, self.last), "wb") as f:
                f.write(bytes(data))
        with open(self.log, "a") as f:
            f.write(json.dumps(entry, ensure_ascii=False) + "\n")
        return self.last

    @dbus.service.method(IFACE, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        with open(self.log + ".closed", "a") as f:
            f.write("%d\n" % nid)
        self.NotificationClosed(nid, 3)

    @dbus.service.method(IFACE, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("fake", "ekranix-tests", "1", "1.2")

    @dbus.service.method("org.ekranix.Test", in_signature="s", out_signature="")
    def Answer(self, key):
        if key != "close":
            self.ActionInvoked(self.last, key)
        self.NotificationClosed(self.last, 2)

    @dbus.service.signal(IFACE, signature="us")
    def ActionInvoked(self, nid, key):
        pass

    @dbus.service.signal(IFACE, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass


class FileManager(dbus.service.Object):
    def __init__(self, bus, log):
        super().__init__(bus, "/org/freedesktop/FileManager1")
        self.log = log

    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(self.log + ".shown", "a") as f:
            f.write(" ".join(str(u) for u in uris) + "\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--caps", default="")
    parser.add_argument("--log", required=True)
    parser.add_argument("--hold", action="store_true")
    parser.add_argument("--file-manager", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    server = Server(bus, [c for c in args.caps.split(",") if c], args.log, args.hold)
    names = []
    if args.file_manager:
        manager = FileManager(bus, args.log)
        names.append(dbus.service.BusName("org.freedesktop.FileManager1", bus, do_not_queue=True))
    names.append(dbus.service.BusName(IFACE, bus, do_not_queue=True))
    GLib.MainLoop().run()
    del server, names


if __name__ == "__main__":
    sys.exit(main())
