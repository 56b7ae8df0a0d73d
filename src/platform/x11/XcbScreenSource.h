// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The X11 screen through xcb: exact pixels (MIT-SHM when the server has it),
// the primary output from RandR, the cursor from XFixes and the active
// window from the window manager's EWMH properties.
#include "core/platform/ScreenSource.h"

#include <cstddef>
#include <memory>

struct xcb_connection_t;

namespace ekx {

class XcbScreenSource : public ScreenSource {
public:
    // Works on an existing connection (Qt's own, so our window requests and
    // our grabs are ordered); the connection stays the caller's.
    XcbScreenSource(xcb_connection_t* connection, int screenNumber);
    // Opens its own connection to the display (nullptr: $DISPLAY); nullptr
    // when it cannot.
    static std::unique_ptr<XcbScreenSource> open(const char* display = nullptr);
    ~XcbScreenSource() override;

    Point primaryScreenSize() override;
    Rect desktopRect() override;
    Rect workArea() override;
    void readRect(const Rect& rect, Bitmap& out) override;
    std::optional<CursorImage> cursor() override;
    std::optional<Rect> foregroundWindowRect() override;
    // RandR monitors (1.5), else the outputs that show something.
    std::vector<ScreenOutput> screens() override;

    // The primary monitor's rectangle (RandR 1.5, virtual monitors
    // included), else the primary output's, else the first connected
    // output's, else the root window's. Not always at (0, 0).
    Rect primaryScreenRect() override;

    // For tests and measurements: plain GetImage requests only, no shared
    // memory, in bands of at most bandBytes (0: the server's own limit).
    void usePlainReads(std::size_t bandBytes = 0);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ekx
