#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A stand-in for the desktop portal (org.freedesktop.portal.Desktop) with
its Screenshot interface, on the session bus.

Every call it receives (the version asked too) is one line of COUNT.
--into DIR: the answer is a copy of --picture saved as GNOME's shell saves
its screenshots, DIR/Screenshot.png or the first free Screenshot-N.png.
--response N: the request ends with that code and no picture.
--vanish: the portal leaves the bus instead of answering."""
import argparse
import os
import shutil
import sys
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SCREENSHOT = "org.freedesktop.portal.Screenshot"


class Request(dbus.service.Object):
    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        pass


class Portal(dbus.service.Object):
    def __init__(self, bus, args, loop):
        super().__init__(bus, PATH)
        self.bus, self.args, self.loop = bus, args, loop

    def count(self, what):
        with open(self.args.count, "a") as f:
            f.write(what + "\n")

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        self.count("Get " + prop)
        return dbus.UInt32(2, variant_level=1)

    @dbus.service.method(SCREENSHOT, in_signature="sa{sv}", out_signature="o", sender_keyword="sender")
    def Screenshot(self, parent, options, sender):
        self.count("Screenshot")
        path = "%s/request/%s/%s" % (PATH, sender[1:].replace(".", "_"), options["handle_token"])
        request = Request(self.bus, path)
        GLib.timeout_add(50, self.answer, request)
        return dbus.ObjectPath(path)

    def answer(self, request):
        if self.args.vanish:
            self.loop.quit()
            return False
        if self.args.response:
            request.Response(dbus.UInt32(self.args.response), dbus.Dictionary({}, signature="sv"))
            return False
        name, n = os.path.join(self.args.into, "Screenshot.png"), 0
        while os.path.lexists(name):
            n += 1
            name = os.path.join(self.args.into, "Screenshot-%d.png" % n)
        shutil.copyfile(self.args.picture, name)
        uri = "file://" + urllib.parse.quote(name)
        request.Response(dbus.UInt32(0), dbus.Dictionary({"uri": dbus.String(uri, variant_level=1)}, signature="sv"))
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", required=True)
    parser.add_argument("--into")
    parser.add_argument("--picture")
    parser.add_argument("--response", type=int, default=0)
    parser.add_argument("--vanish", action="store_true")
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    loop = GLib.MainLoop()
    bus = dbus.SessionBus()
    portal = Portal(bus, args, loop)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop.run()
    del portal, name


if __name__ == "__main__":
    sys.exit(main())
