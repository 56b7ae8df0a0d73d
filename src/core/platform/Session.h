// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which kind of desktop session we run in, from the environment the session
// gives its programs, and the one choice of how its screen is read.
namespace ekx {

// A Wayland session: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland. Its
// screen is read through the desktop portal, even when DISPLAY names the
// session's Xwayland: an X11 grab there is black for every Wayland window.
bool IsWaylandSession();

// A Wayland display to talk to (wl-copy needs one; XDG_SESSION_TYPE alone
// names none).
bool HasWaylandDisplay();

// How the screen is read. The command line and the window both build their
// ScreenSource from this one choice, then ask the source what it can do
// (active window, pointer, window picker, layout without a picture) rather
// than which session runs.
enum class ScreenRoute {
    X11,     // xcb: MIT-SHM, RandR, XFixes, EWMH
    Wayland, // grim where the compositor offers wlroots' screencopy, else the desktop portal
};

// The first route of the table whose session test holds; X11 otherwise. A
// new route is one more row there and one more source built for it.
ScreenRoute ChooseScreenRoute();

} // namespace ekx
