// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real desktop services of a Linux session.
#include "core/platform/Services.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtDialogs.h"
#include "platform/x11/X11Pause.h"
#include "platform/qt/XdgShell.h"

#include <memory>

namespace ekx {

// Screens as Qt sees them: the fallback where there is no X11 connection.
// Pixels come from the window system's own grab.
class QtScreenSource : public ScreenSource {
public:
    Point primaryScreenSize() override;
    Rect desktopRect() override;
    Rect workArea() override;
    void readRect(const Rect& rect, Bitmap& out) override;
    std::optional<CursorImage> cursor() override;
    std::optional<Rect> foregroundWindowRect() override { return std::nullopt; }
};

class LinuxServices {
public:
    LinuxServices(); // after the QApplication exists
    ~LinuxServices();
    Services services() { return {*screen_, dialogs_, pause_, shell_, clipboard_}; }

private:
    std::unique_ptr<ScreenSource> screen_;
    QtDialogs dialogs_;
    X11Pause pause_;
    XdgShell shell_;
    QtClipboard clipboard_;
};

} // namespace ekx
