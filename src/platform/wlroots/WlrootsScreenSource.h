// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screen of a wlroots desktop (sway...) on the command line: grim reads
// it through the compositor's screencopy, straight to us as raw pixels; the
// desktop portal only where grim is missing or the compositor refuses it.
// sway's IPC tells the outputs and the focused window.
#include "core/platform/PictureScreenSource.h"
#include "platform/wlroots/SwayIpc.h"

#include <memory>

namespace ekx {

// Whether the session's desktop is GNOME (XDG_CURRENT_DESKTOP).
bool OnGnome();

class WlrootsScreenSource : public PictureScreenSource {
public:
    // portal: the picture and outputs when grim cannot give them; grim:
    // whether to ask grim first; layout: the outputs without a picture,
    // where sway cannot tell them.
    WlrootsScreenSource(TakeWithScreens portal, bool pointer, bool grim, Layout layout = {});

    std::optional<Rect> foregroundWindowRect() override;
    bool tellsActiveWindow() override { return sway_.has_value(); }
    // grim draws it where the compositor offers screencopy; GNOME's does
    // not, and there the portal decides (grim is tried all the same).
    bool drawsPointer() override { return grim_ && !OnGnome(); }
    // From sway's outputs, without a picture, where sway answers.
    std::vector<ScreenOutput> screens() override;
    std::vector<ScreenOutput> layout() override;
    Rect primaryScreenRect() override;

private:
    Bitmap take(TakeWithScreens& portal, bool pointer, std::vector<ScreenOutput>& screens);
    std::optional<std::vector<SwayOutput>> sway_;
    bool grim_ = false;
};

// The window rectangle in the picture of every output grim takes, in
// device pixels: the logical one scaled as the picture is.
std::optional<Rect> WindowInPicture(const std::vector<SwayOutput>& outputs, const Rect& window, Point pictureSize);

} // namespace ekx
