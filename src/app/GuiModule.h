// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows live in a module of their own (ekranix-gui.so), loaded only
// when they are needed: a scripted capture to a file then never loads Qt
// Widgets and Gui, which would double the time it takes to start.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "platform/ScreenSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

struct GuiCall {
    enum Op { Window, PickZone, End, PortalGrab, OpenFile, Notify, ScreenLayout };
    Op op = Window;
    // Window: the picture to open (nullptr: none); PickZone: the frozen screen.
    const Bitmap* picture = nullptr;
    Rect desktop;   // PickZone: where the overlay goes
    Rect pictureAt; // PickZone: where the frozen screen was read
    Rect zone;      // PickZone: the zone chosen, in the frozen screen's pixels
    // PortalGrab: the whole screen of a Wayland session through the desktop
    // portal, into *grabbed; windows: windows follow (the full application
    // starts now, not a bare one); screens: the outputs as the display
    // tells them, in its logical units (none when it cannot); message: why
    // it failed.
    Bitmap* grabbed = nullptr;
    std::vector<ScreenOutput>* screens = nullptr;
    bool windows = false;
    // ScreenLayout: the outputs into *screens (logical units, as for
    // PortalGrab, nothing captured) and their scales into *scales.
    std::vector<double>* scales = nullptr;
    std::string message;
    // OpenFile: the bytes of a picture file (fileName names it) to decode
    // and open in the window; message: why it could not be read.
    std::vector<std::uint8_t>* fileBytes = nullptr; // emptied once decoded
    std::string fileName;
    // Notify: the encoded NotificationRequest to show, in the helper
    // process; stays while its buttons (or other captures') need answering.
    const std::vector<std::uint8_t>* request = nullptr;
};

// The module's entry. Window: runs the main window until it closes and
// gives its exit status. PickZone: 1 when a zone was chosen, 0 when the
// choice was abandoned. End: releases the application object (call it once
// after the others, before the process ends). PortalGrab: 0 done, 1
// refused or cancelled, 2 failed. OpenFile: as Window, or 2 when the file
// cannot be read (before any window shows). Notify: 0, whatever happened.
// ScreenLayout: 0.
using GuiEntry = int(int argc, char** argv, GuiCall* call);
inline constexpr const char* kGuiEntryName = "ekranix_gui";
inline constexpr const char* kGuiModuleName = "ekranix-gui.so";

} // namespace ekx
