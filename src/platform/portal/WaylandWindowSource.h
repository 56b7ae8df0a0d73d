// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's screen in a Wayland session: grim where the compositor
// offers wlroots' screencopy, the desktop portal elsewhere; the focused
// window from sway's IPC where sway answers.
#include "platform/portal/PortalScreenSource.h"

namespace ekx {

class WaylandWindowSource : public PortalScreenSource {
public:
    // grim: whether to ask grim before the portal.
    explicit WaylandWindowSource(bool grim = true) : grim_(grim) {}

    std::optional<Rect> foregroundWindowRect() override;
    bool tellsActiveWindow() override;

protected:
    Bitmap takePicture() override;

private:
    bool grim_ = true;
};

} // namespace ekx
