// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which part of a desktop of several screens a capture takes. Knows only the
// screens' rectangles, so every screen source (X11, a portal's picture
// cropped by the outputs' geometry) shares the same choice.
#include "core/Bitmap.h"
#include "core/Geometry.h"
#include "core/platform/ScreenSource.h"

#include <string>
#include <string_view>
#include <vector>

namespace ekx {

// The screen a user named: by its exact name first, else by its number in
// the list (from 0, the order the list is printed in). Throws Error with the
// text to show when there is no such screen.
const ScreenOutput& ChooseScreen(const std::vector<ScreenOutput>& screens, std::string_view nameOrNumber);

// The smallest rectangle holding every screen; empty for no screen.
Rect AllScreensRect(const std::vector<ScreenOutput>& screens);

// Blacks out what of the picture (which shows area of the desktop) lies on
// no screen: the gaps between screens of different sizes or positions.
// The picture is a 24-bit grab.
void BlackOutsideScreens(Bitmap& picture, const Rect& area, const std::vector<ScreenOutput>& screens);

// The screens of a layout known in logical units (a Wayland session's
// outputs), placed in a picture of the whole layout taken at one scale, as
// the desktop portal hands it out: the picture's size over the layout's
// gives that scale, the same on both axes. Empty when the picture is not of
// that layout (another shape), so that nothing is cropped wrongly.
std::vector<ScreenOutput> ScreensInPicture(const std::vector<ScreenOutput>& logical, Point pictureSize);

// The same screens placed without the picture, as the portal's picture of
// the whole layout will show them: at the finest output's scale (scales[i]
// is logical[i]'s, device pixels per logical unit, as Qt tells it).
std::vector<ScreenOutput> ScreensInLayout(const std::vector<ScreenOutput>& logical, const std::vector<double>& scales);

// The list --list-screens prints: one line per screen, "N NAME WxH+X+Y",
// " principal" after the primary one.
std::string ScreenListText(const std::vector<ScreenOutput>& screens);

} // namespace ekx
