// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The head of an arrow: a triangle at the tip, opening 45 degrees, five
// line widths long. Offsets are cut toward zero, not rounded.
#include "core/Geometry.h"

namespace ekx {

struct ArrowHead {
    Point tip, barb1, barb2;
    bool operator==(const ArrowHead&) const = default;
};

// Direction of the shaft from (0, 0) to (dx, dy) in radians, y downward;
// 0 for a shaft of no length.
double ArrowAngle(int dx, int dy);

ArrowHead ArrowHeadPoints(Point from, Point to, int penWidth);

} // namespace ekx
