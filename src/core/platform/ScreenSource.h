// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the desktop tells us about its screens, pointer and windows, and the
// pixels on them, and what it can do at all: the commands ask the source
// chosen for the session (platform/Session.h), never the session itself.
// Real: X11 through xcb; KWin's interface, grim or the desktop portal on
// Wayland. Tests: a
// scripted fake.
#include "core/Bitmap.h"
#include "core/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ekx {

struct CursorImage {
    bool showing = false;
    Point position;           // screen coordinates of the hotspot
    Point hotspot;            // from the image's top-left corner
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb; // premultiplied ARGB, row by row
};

// One screen of the desktop: a monitor's name (a RandR output name on X11)
// and where it lies in screen coordinates, in device pixels.
struct ScreenOutput {
    std::string name;
    Rect rect;
    bool primary = false;
    bool operator==(const ScreenOutput&) const = default;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Size of the primary screen.
    virtual Point primaryScreenSize() = 0;
    // The primary screen's rectangle in screen coordinates; on X11 it need
    // not be at the origin.
    virtual Rect primaryScreenRect()
    {
        const Point size = primaryScreenSize();
        return {0, 0, size.x, size.y};
    }
    // Bounding rectangle of all screens.
    virtual Rect desktopRect() = 0;
    // The primary screen less the panels and docks.
    virtual Rect workArea() = 0;
    // Reads the rectangle's pixels into out (already sized to the rectangle,
    // 24-bit); areas outside every screen come back black.
    virtual void readRect(const Rect& rect, Bitmap& out) = 0;
    // Cursor state; nullopt when the system cannot tell.
    virtual std::optional<CursorImage> cursor() = 0;
    // Outer rectangle (frame included) of the window with the focus.
    virtual std::optional<Rect> foregroundWindowRect() = 0;
    // The active window as the compositor itself draws it (frame included,
    // the pointer when asked), where the source takes it whole instead of
    // telling its rectangle; nullptr elsewhere, or when it cannot.
    virtual std::unique_ptr<Bitmap> activeWindowPicture(bool /*pointer*/) { return nullptr; }
    // The screens, in the order the system lists them; empty when it cannot
    // tell them apart.
    virtual std::vector<ScreenOutput> screens() { return {}; }
    // The same screens, known without reading any pixel: where reading the
    // screen means taking a picture (a Wayland session's portal), listing
    // the screens must not take one.
    virtual std::vector<ScreenOutput> layout() { return screens(); }
    // Whether foregroundWindowRect() can answer at all, asked before the
    // capture to warn when it cannot.
    virtual bool tellsActiveWindow() { return true; }
    // Whether a pointer asked for comes in the picture: drawn by us from
    // cursor(), or by the source itself.
    virtual bool drawsPointer() { return true; }
    // What the user picks in the desktop's own picker (a window, an area),
    // as it is; nullptr where the desktop has no picker, and the active
    // window is read instead.
    virtual std::unique_ptr<Bitmap> pickWindow() { return nullptr; }
    // Whether the desktop keeps other programs' windows from us (Wayland):
    // a window capture that finds none says why it took the desktop.
    virtual bool hidesWindows() { return false; }
    // Whether a window of ours lies where we place it, over the whole
    // desktop (the zone overlay); where it does not, the overlay covers the
    // grabbed picture only.
    virtual bool placesOverlay() { return true; }
    // Every screen in one picture, where the source reads the screen as
    // whole pictures (a Wayland session's layout, at its finest scale):
    // that picture, and in *at where it lies in screen coordinates. nullopt
    // where any rectangle can be read, the desktop's then.
    virtual std::optional<Bitmap> wholePicture(Rect* /*at*/) { return std::nullopt; }
};

} // namespace ekx
