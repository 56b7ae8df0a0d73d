// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What our windows can ask of the window system Qt runs on (X11, Wayland or
// a stand-in), chosen once from Qt's platform plugin: the windows ask it
// what it can do rather than which plugin runs.
#include <QMargins>

#include <optional>
#include <string>

class QWidget;

namespace ekx {

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // Keeps window above the others or not, told to the window manager
    // directly; false where the caller must use Qt's flag. Call it again
    // after each show: Qt sets the state of its flags when it maps the window.
    virtual bool keepAbove(QWidget* window, bool on);
    // After hide(): returns once the window is off the screen, as far as
    // the window system lets us know.
    virtual void waitUntilHidden(QWidget* window);
    // Whether a window lies where we place it (an overlay over the whole
    // desktop); Wayland places windows itself.
    virtual bool placesWindows() { return true; }
    // The frame the window manager puts around window (left, top, right,
    // bottom), in device pixels, asked of the window system directly;
    // nullopt where it does not say.
    virtual std::optional<QMargins> frameExtents(QWidget*) { return std::nullopt; }
    // The name the running window manager gives itself; empty when unknown.
    virtual std::string managerName() { return {}; }
    // Whether the clipboard is a selection its owner serves (X11): a later
    // owner's claim refuses ours, and what we placed goes with us unless a
    // clipboard manager or a helper of ours takes it on.
    virtual bool servesSelections() { return false; }
    // Whether Qt's screens are the desktop's outputs (names and places); a
    // stand-in screen says nothing of them.
    virtual bool describesOutputs() { return true; }
    // Whether the screens' places and sizes already count device pixels,
    // whatever scale each output says (see MutterLayout.h).
    virtual bool placesInDevicePixels() { return false; }
};

// The window system of Qt's platform plugin, decided at the first call
// once the QGuiApplication exists (and again if a later one has another).
WindowSystem& Windows();

} // namespace ekx
