// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kwin/KWinWindowSource.h"

#include "platform/kwin/KWinScreenshot.h"

namespace ekx {

Bitmap KWinWindowSource::takePicture()
{
    if (kwin_) {
        if (std::optional<Bitmap> picture = KWinCapture({KWinRequest::Workspace, false}))
            return std::move(*picture);
        // Refused (a copy not installed, whose entry KWin cannot find): the
        // portal from now on.
        kwin_ = false;
    }
    return WaylandWindowSource::takePicture();
}

std::unique_ptr<Bitmap> KWinWindowSource::activeWindowPicture(bool pointer)
{
    if (!kwin_)
        return nullptr;
    if (std::optional<Bitmap> picture = KWinCapture({KWinRequest::ActiveWindow, pointer}))
        return std::make_unique<Bitmap>(std::move(*picture));
    kwin_ = false;
    return nullptr;
}

std::unique_ptr<Bitmap> KWinWindowSource::pickWindow()
{
    return kwin_ ? nullptr : WaylandWindowSource::pickWindow();
}

} // namespace ekx
