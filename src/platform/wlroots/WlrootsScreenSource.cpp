// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/WlrootsScreenSource.h"

#include "core/capture/ScreenChoice.h"
#include "platform/wlroots/Grim.h"

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace ekx {

// Takes the picture of a wlroots desktop and places the outputs and the focused window in it.
// take() goes to the base class as a callback that tries grim first and falls back on the portal.
// sway_ and grim_ are set only after the base is built, so the callback must not run before
// construction ends. Until a picture is taken the outputs come from sway_; afterwards, or without
// sway_, the base class answers.
WlrootsScreenSource::WlrootsScreenSource(TakeWithScreens portal, bool pointer, bool grim, Layout layout)
    : PictureScreenSource(TakeWithScreens(
                              [this, portal = std::move(portal), pointer](std::vector<ScreenOutput>& screens) mutable {
                                  return take(portal, pointer, screens);
                              }),
                          std::move(layout)),
      sway_(SwayOutputs()), grim_(grim)
{
    // An empty list counts as no sway, so a set sway_ holds at least one output.
    if (sway_ && sway_->empty())
        sway_.reset();
}

Bitmap WlrootsScreenSource::take(TakeWithScreens& portal, bool pointer, std::vector<ScreenOutput>& screens)
{
    // One failed grim run clears grim_ for good: later calls go straight to the portal and
    // drawsPointer() turns false.
    if (grim_) {
        GrimRequest request;
        request.pointer = pointer;
        if (std::optional<Bitmap> picture = RunGrim(request)) {
            if (sway_)
                screens = ScreensInPicture(SwayLayoutLogical(*sway_), {picture->width(), picture->height()});
            return std::move(*picture);
        }
        // No screencopy here after all: the pointer is the portal's again.
        grim_ = false;
    }
    return portal(screens);
}

bool OnGnome()
{
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop)
        return false;
    // Whole entries are compared: "ubuntu:GNOME" gives "ubuntu", then "GNOME", which matches.
    for (std::string_view rest = desktop; !rest.empty();) {
        const auto colon = rest.find(':');
        const std::string_view name = rest.substr(0, colon);
        if (name == "GNOME" || name == "gnome")
            return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

std::vector<ScreenOutput> WlrootsScreenSource::screens()
{
    // Once there is a picture, the outputs are placed in it as it is.
    if (!sway_ || taken())
        return PictureScreenSource::screens();
    return ScreensInPicture(SwayLayoutLogical(*sway_), SwayPictureSize(*sway_));
}

std::vector<ScreenOutput> WlrootsScreenSource::layout()
{
    if (!sway_ || taken())
        return PictureScreenSource::layout();
    return screens();
}

Rect WlrootsScreenSource::primaryScreenRect()
{
    if (!sway_ || taken())
        return PictureScreenSource::primaryScreenRect();
    for (const ScreenOutput& s : screens())
        if (s.primary)
            return s.rect;
    return PictureScreenSource::primaryScreenRect();
}

std::optional<Rect> WlrootsScreenSource::foregroundWindowRect()
{
    if (!sway_)
        return std::nullopt;
    const std::optional<Rect> window = SwayFocusedWindow();
    if (!window)
        return std::nullopt;
    const Bitmap& p = picture();
    return WindowInPicture(*sway_, *window, {p.width(), p.height()});
}

std::optional<Rect> WindowInPicture(const std::vector<SwayOutput>& outputs, const Rect& window, Point pictureSize)
{
    const Rect layout = AllScreensRect(SwayLayoutLogical(outputs));
    // Keeps a zero width out of the division below.
    if (layout.isEmpty() || pictureSize.x <= 0)
        return std::nullopt;
    // The width alone sets the scale for both axes. With a layout starting at -1920 and 3840 wide
    // in a 7680 pixel picture it is 2, so a left edge at -1820 lands on 200.
    const double scale = double(pictureSize.x) / layout.width();
    const auto at = [scale](int v, int origin) { return int(std::lround((v - origin) * scale)); };
    return Rect{at(window.left, layout.left), at(window.top, layout.top), at(window.right, layout.left),
                at(window.bottom, layout.top)};
}

} // namespace ekx
