// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the X window manager does to our top-level windows, asked of the
// server directly: Qt's own idea of the frame is only known once the window
// manager has framed the window again after each show, which races with us.
#include <QMargins>

#include <optional>
#include <string>

class QWidget;
struct xcb_connection_t;

namespace ekx {

// Qt's own X connection; nullptr off X11.
xcb_connection_t* QtXcbConnection();

// The frame the window manager puts around window (left, top, right,
// bottom). Zero margins when no window manager runs; nullopt off X11 or
// when the window manager does not say.
std::optional<QMargins> X11FrameExtents(QWidget* window);

// Keeps window above the others or not, without recreating its native
// window (Qt recreates it at the next show when the flag changes). Returns
// false off X11, where the caller uses Qt's flag. Call it again after each
// show: Qt sets the state of its flags when it maps the window.
bool X11SetKeepAbove(QWidget* window, bool on);

// The name the running window manager gives itself (_NET_WM_NAME of its
// check window); empty off X11 or when none runs.
std::string X11WindowManagerName();

} // namespace ekx
