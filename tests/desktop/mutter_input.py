#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Mutter's own D-Bus interfaces, for tests in a headless GNOME session.

  mutter_input.py scale S    the one monitor at scale S (not stored)
  mutter_input.py input      a remote-desktop session, whose virtual
                             keyboard gives the seat a keyboard (wl-copy and
                             wl-paste need one) and whose pointer moves as
                             told, one command a line on stdin:
                               home         pointer to the top-left corner
                               move X Y     pointer to X,Y, in logical
                                            pixels (half the device pixels
                                            at scale 2), from home
                               press | release   the left button
                             It prints "ready" once the devices exist, and
                             ends when stdin closes (the session with it).
"""
import sys

from gi.repository import Gio, GLib

BUS = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(dest, path, iface, method, args=None, reply=None):
    return BUS.call_sync(dest, path, iface, method, args,
                         GLib.VariantType(reply) if reply else None,
                         Gio.DBusCallFlags.NONE, 10000, None).unpack()


def scale(value):
    conf = ('org.gnome.Mutter.DisplayConfig', '/org/gnome/Mutter/DisplayConfig', 'org.gnome.Mutter.DisplayConfig')
    serial, monitors, _, _ = call(*conf, 'GetCurrentState')
    (connector, _, _, _), modes, _ = monitors[0][0], monitors[0][1], monitors[0][2]
    mode = next(m[0] for m in modes if m[6].get('is-current'))
    call(*conf, 'ApplyMonitorsConfig',
         GLib.Variant('(uua(iiduba(ssa{sv}))a{sv})',
                      (serial, 1, [(0, 0, value, 0, True, [(connector, mode, {})])], {})))


def session():
    rd = 'org.gnome.Mutter.RemoteDesktop'
    (path,) = call(rd, '/org/gnome/Mutter/RemoteDesktop', rd, 'CreateSession', reply='(o)')
    iface = rd + '.Session'
    call(rd, path, iface, 'Start')
    # The keyboard exists once it has been used.
    for state in (True, False):
        call(rd, path, iface, 'NotifyKeyboardKeysym', GLib.Variant('(ub)', (0xffe1, state)))  # Shift_L
    # Relative moves only (absolute ones need a screen cast stream): far up
    # and left first, to the corner, then to the place asked for.
    where = [0.0, 0.0]

    def home():
        call(rd, path, iface, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (-100000.0, -100000.0)))
        where[:] = [0.0, 0.0]
    home()
    print('ready', flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == 'home':
            home()
        elif words[0] == 'move':
            x, y = float(words[1]), float(words[2])
            call(rd, path, iface, 'NotifyPointerMotionRelative', GLib.Variant('(dd)', (x - where[0], y - where[1])))
            where[:] = [x, y]
        elif words[0] in ('press', 'release'):
            call(rd, path, iface, 'NotifyPointerButton', GLib.Variant('(ib)', (0x110, words[0] == 'press')))  # BTN_LEFT
        print('done', flush=True)
    call(rd, path, iface, 'Stop')


if __name__ == '__main__':
    if sys.argv[1] == 'scale':
        scale(float(sys.argv[2]))
    else:
        session()
