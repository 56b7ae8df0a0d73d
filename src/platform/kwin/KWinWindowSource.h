// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's screen in a KDE Plasma session: KWin's own screenshot
// interface for the screen and the active window (frame included), the
// desktop portal (and its picker) once KWin refuses us.
#include "platform/portal/WaylandWindowSource.h"

namespace ekx {

class KWinWindowSource : public WaylandWindowSource {
public:
    bool tellsActiveWindow() override { return kwin_ || WaylandWindowSource::tellsActiveWindow(); }
    std::unique_ptr<Bitmap> activeWindowPicture(bool pointer) override;
    // KWin tells the active window itself: no picker while it answers.
    std::unique_ptr<Bitmap> pickWindow() override;

protected:
    Bitmap takePicture() override;

private:
    bool kwin_ = true;
};

} // namespace ekx
