// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/WaylandWindowSource.h"

#include "platform/wlroots/Grim.h"
#include "platform/wlroots/SwayIpc.h"
#include "platform/wlroots/WlrootsScreenSource.h"

namespace ekx {

Bitmap WaylandWindowSource::takePicture()
{
    if (grim_) {
        if (std::optional<Bitmap> picture = RunGrim({}))
            return std::move(*picture);
        // No grim, or a compositor without screencopy: not asked again.
        grim_ = false;
    }
    return PortalScreenSource::takePicture();
}

bool WaylandWindowSource::tellsActiveWindow()
{
    const auto outputs = SwayOutputs();
    return outputs && !outputs->empty();
}

std::optional<Rect> WaylandWindowSource::foregroundWindowRect()
{
    const auto outputs = SwayOutputs();
    if (!outputs || outputs->empty())
        return std::nullopt;
    const auto window = SwayFocusedWindow();
    if (!window)
        return std::nullopt;
    // In our coordinates: from the primary screen's corner in the picture.
    const Point size = SwayPictureSize(*outputs);
    auto rect = WindowInPicture(*outputs, *window, size);
    if (!rect)
        return std::nullopt;
    const Point origin = PrimaryInPicture(size);
    return Rect{rect->left - origin.x, rect->top - origin.y, rect->right - origin.x, rect->bottom - origin.y};
}

} // namespace ekx
