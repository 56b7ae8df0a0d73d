// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen of a KDE Plasma session on the command line: KWin's own
// screenshot interface (the workspace, the active window with its frame,
// the pointer only when asked), the desktop portal once KWin refuses us.
#include "core/platform/PictureScreenSource.h"

#include <functional>
#include <memory>
#include <string>

namespace ekx {

class KWinScreenSource : public PictureScreenSource {
public:
    // portal: the picture once KWin refuses; layout: the outputs, placed as
    // in KWin's picture of the workspace (the portal's is the same);
    // refused: told once why KWin said no.
    KWinScreenSource(TakeWithScreens portal, bool pointer, Layout layout,
                     std::function<void(const std::string&)> refused = {});

    bool tellsActiveWindow() override { return kwin_; }
    bool drawsPointer() override { return kwin_; }
    std::unique_ptr<Bitmap> activeWindowPicture(bool pointer) override;

private:
    Bitmap take(TakeWithScreens& portal, bool pointer, std::vector<ScreenOutput>& screens);
    void refuse(const std::string& why);
    Layout layout_;
    std::function<void(const std::string&)> refused_;
    bool kwin_ = true;
};

} // namespace ekx
