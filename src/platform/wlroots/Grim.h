// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// grim, the wlroots desktops' screen reader (their screencopy protocol),
// run with an argument list, its raw PPM read from a pipe.
#include "core/Bitmap.h"

#include <optional>
#include <string>

namespace ekx {

struct GrimRequest {
    bool pointer = false;  // -c
    std::string output;    // -o NAME; empty: every output
    std::string region;    // -g "X,Y WxH", logical; empty: all
};

// True when a program named grim is on PATH.
bool GrimInstalled();
// The picture, or nullopt when grim is missing or fails (a compositor
// without screencopy): the caller then asks the desktop portal. Throws
// Error when grim answers with something that is not a picture.
std::optional<Bitmap> RunGrim(const GrimRequest& request);

} // namespace ekx
