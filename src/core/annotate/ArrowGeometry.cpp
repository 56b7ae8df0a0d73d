// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/annotate/ArrowGeometry.h"

#include <cmath>
#include <numbers>

namespace ekx {

// Turns a shaft's direction into an angle, then sets two barbs behind the tip, 22.5 degrees to
// either side of the way back.
double ArrowAngle(int dx, int dy)
{
    constexpr double pi = std::numbers::pi;
    if (dx != 0) {
        const double theta = std::atan(static_cast<double>(dy) / static_cast<double>(dx));
        // atan covers the right half plane, so a leftward shaft needs half a turn more.
        return dx < 0 ? theta + pi : theta;
    }
    if (dy > 0)
        return pi / 2;
    if (dy < 0)
        return -pi / 2;
    return 0.0;
}

ArrowHead ArrowHeadPoints(Point from, Point to, int penWidth)
{
    constexpr double pi = std::numbers::pi;
    const double theta = ArrowAngle(to.x - from.x, to.y - from.y);
    const double length = 5.0 * penWidth;
    const double a1 = theta + pi - pi / 8;
    const double a2 = theta + pi + pi / 8;
    auto cut = [](double v) { return static_cast<int>(std::trunc(v)); };
    // A level shaft ending at (100, 0) with pen width 2 has barbs (91, 3) and (91, -3).
    return {to,
            {to.x + cut(length * std::cos(a1)), to.y + cut(length * std::sin(a1))},
            {to.x + cut(length * std::cos(a2)), to.y + cut(length * std::sin(a2))}};
}

} // namespace ekx
