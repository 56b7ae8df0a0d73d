// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Who reads the screen of a Wayland session, once the session's variables
// have chosen that route (core/platform/Session.h): asked of the desktop
// itself, who answers on the session bus and which programs are installed.
// The command line and the window both start from this one choice.
#include "core/platform/PictureScreenSource.h"

#include <functional>
#include <memory>
#include <string>

namespace ekx {

enum class WaylandReader {
    KWin,   // KWin's screenshot interface (Plasma); the portal once KWin refuses us
    Grim,   // grim, wlroots' screencopy (sway...); the portal where the compositor refuses it
    Portal, // the desktop portal alone (GNOME...)
};

// KWin where it answers with its screenshot interface, else grim where it
// is on PATH, else the portal.
WaylandReader ChooseWaylandReader();

// The command line's source for that reader. portal: the picture and its
// screens when the reader cannot give them; layout: the screens without a
// picture; kwinRefused: told once why KWin said no.
std::unique_ptr<PictureScreenSource> OpenWaylandSource(WaylandReader reader, PictureScreenSource::TakeWithScreens portal,
                                                       bool pointer, PictureScreenSource::Layout layout,
                                                       std::function<void(const std::string&)> kwinRefused = {});

} // namespace ekx
