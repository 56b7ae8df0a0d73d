// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A zone cut out of the frozen desktop. The frozen picture holds every
// screen at one scale, the finest (a Wayland session's picture of its whole
// layout): a screen of a coarser scale comes enlarged in it, and a zone
// lying on that screen is given back in the screen's own device pixels.
#include "core/Bitmap.h"
#include "core/Geometry.h"

#include <vector>

namespace ekx {

// One screen of the frozen picture, in the same coordinates as the zone:
// where it lies, and how many of the picture's pixels make one of its own
// device pixels (1 at the picture's scale, 2 for a screen at scale 1 in a
// picture at scale 2).
struct FrozenScreen {
    Rect rect;
    double enlargement = 1;
};

// The pixels of zone, from frozen (which lies at frozenAt; everything in
// screen coordinates), black where the zone leaves the picture. A zone
// within one screen that the picture shows enlarged comes at the screen's
// size, each pixel the mean of the picture's pixels over it; any other zone
// (one across screens of different scales included) as the picture has it.
Bitmap CutZone(const Bitmap& frozen, const Rect& frozenAt, const Rect& zone, const std::vector<FrozenScreen>& screens);

} // namespace ekx
