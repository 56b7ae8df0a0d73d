// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which kind of desktop session we run in, from the environment the session
// gives its programs.
namespace ekx {

// A Wayland session: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE=wayland. Its
// screen is read through the desktop portal, even when DISPLAY names the
// session's Xwayland: an X11 grab there is black for every Wayland window.
bool IsWaylandSession();

} // namespace ekx
