// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// sway's IPC socket ($SWAYSOCK): the outputs and the focused window, in the
// layout's logical coordinates. Its answers are believed only within size
// and depth limits.
#include "core/Geometry.h"
#include "core/platform/ScreenSource.h"

#include <optional>
#include <string>
#include <vector>

namespace ekx {

struct SwayOutput {
    std::string name;
    Rect rect;          // logical
    double scale = 1;
};

// The active outputs in sway's order; nullopt when no sway answers.
std::optional<std::vector<SwayOutput>> SwayOutputs();
// The focused window's rectangle, its border and title bar included;
// nullopt when no sway answers or no window has the focus.
std::optional<Rect> SwayFocusedWindow();

// The answers' readers, apart for the tests.
std::vector<SwayOutput> ParseSwayOutputs(const std::string& json);
std::optional<Rect> ParseSwayFocusedWindow(const std::string& json);

// The outputs in the picture grim takes of them all: from the layout's
// top-left corner, at the largest output's scale. The first is primary
// (Qt's first screen is the first output).
std::vector<ScreenOutput> SwayLayoutLogical(const std::vector<SwayOutput>& outputs);
Point SwayPictureSize(const std::vector<SwayOutput>& outputs);

} // namespace ekx
