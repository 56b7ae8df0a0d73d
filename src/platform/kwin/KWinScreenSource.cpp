// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kwin/KWinScreenSource.h"

#include "platform/kwin/KWinScreenshot.h"

#include <utility>

namespace ekx {

// Asks KWin first and turns to the portal for good at the first refusal: both capture paths read
// kwin_, which refuse clears and nothing sets again. An error thrown by KWinCapture passes through
// and leaves kwin_ true.
KWinScreenSource::KWinScreenSource(TakeWithScreens portal, bool pointer, Layout layout,
                                   std::function<void(const std::string&)> refused)
    : PictureScreenSource(TakeWithScreens(
                              [this, portal = std::move(portal), pointer](std::vector<ScreenOutput>& screens) mutable {
                                  // take uses members built after the base, so the base must not
                                  // call this while it is being constructed.
                                  return take(portal, pointer, screens);
                              }),
                          layout),
      layout_(std::move(layout)), refused_(std::move(refused))
{
}

void KWinScreenSource::refuse(const std::string& why)
{
    // Cleared first, so that it holds even if refused_ throws.
    kwin_ = false;
    if (refused_)
        refused_(why);
}

Bitmap KWinScreenSource::take(TakeWithScreens& portal, bool pointer, std::vector<ScreenOutput>& screens)
{
    if (kwin_) {
        std::string why;
        if (std::optional<Bitmap> picture = KWinCapture({KWinRequest::Workspace, pointer}, &why)) {
            // KWin draws the workspace as the portal does (it is the
            // portal's own source on Plasma): the same layout holds.
            if (layout_)
                screens = layout_();
            return std::move(*picture);
        }
        refuse(why);
    }
    // Also reached in the very call KWin refused, which so still asks for a picture.
    return portal(screens);
}

std::unique_ptr<Bitmap> KWinScreenSource::activeWindowPicture(bool pointer)
{
    if (!kwin_)
        return nullptr;
    std::string why;
    if (std::optional<Bitmap> picture = KWinCapture({KWinRequest::ActiveWindow, pointer}, &why))
        return std::make_unique<Bitmap>(std::move(*picture));
    refuse(why);
    return nullptr;
}

} // namespace ekx
