// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/annotate/ArrowGeometry.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace ekx;

// Checks the two barb points and the shaft angle of an arrow against values worked out by hand.
// The barbs lie five line widths from the tip, at 7π/8 to either side of the shaft's direction, so
// width 3 gives 15 and width 10 gives 50. An arrow of no length counts as pointing along +x.
TEST(ArrowHead, WorkedHeadsComeOutExactly)
{
    struct Case { Point from, to; int width; Point b1, b2; };
    const Case cases[] = {
        {{0, 0}, {100, 0}, 3, {87, 5}, {87, -5}},
        {{100, 0}, {0, 0}, 3, {13, -5}, {13, 5}},
        {{50, 10}, {50, 110}, 3, {45, 97}, {55, 97}},
        {{50, 110}, {50, 10}, 3, {55, 23}, {45, 23}},
        {{10, 10}, {60, 60}, 3, {47, 55}, {55, 47}},
        {{20, 20}, {20, 20}, 3, {7, 25}, {7, 15}},
        {{0, 0}, {100, 0}, 10, {54, 19}, {54, -19}},
        // A short vertical shaft: the head is symmetric about it.
        {{50, 100}, {50, 102}, 3, {45, 89}, {55, 89}},
    };
    for (const Case& c : cases) {
        const ArrowHead head = ArrowHeadPoints(c.from, c.to, c.width);
        EXPECT_EQ(head.tip, c.to);
        EXPECT_EQ(head.barb1, c.b1) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y
                                    << " got " << head.barb1.x << "," << head.barb1.y;
        EXPECT_EQ(head.barb2, c.b2) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y
                                    << " got " << head.barb2.x << "," << head.barb2.y;
    }
}

TEST(ArrowHead, OffsetsAreCutTowardZeroNotRounded)
{
    // 15 × cos(7π/8) = −13.86 and 15 × sin(7π/8) = 5.74: rounding would give 86 and 6.
    const ArrowHead head = ArrowHeadPoints({0, 0}, {100, 0}, 3);
    // The offset is cut before it is added to the tip: 100 − 13 = 87, whereas cutting the sum
    // 86.14 would give 86.
    EXPECT_EQ(head.barb1, (Point{87, 5}));
    // Leftward: the offsets are positive, still cut toward zero.
    const ArrowHead back = ArrowHeadPoints({100, 0}, {0, 0}, 3);
    // The y offset is −5.74 here, and a floor would give −6.
    EXPECT_EQ(back.barb1, (Point{13, -5}));
}

TEST(ArrowHead, AngleFollowsTheShaftInEveryQuadrant)
{
    constexpr double pi = std::numbers::pi;
    struct Case { int dx, dy; double theta; };
    // Angles run from −π/2 up to 3π/2, so up and to the left is 5π/4, not the −3π/4 that atan2
    // returns.
    const Case cases[] = {
        {1, 0, 0}, {0, 1, pi / 2}, {0, -1, -pi / 2}, {-1, 0, pi}, {0, 0, 0},
        {1, 1, pi / 4}, {-1, 1, 3 * pi / 4}, {-1, -1, 5 * pi / 4}, {1, -1, -pi / 4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ArrowAngle(c.dx, c.dy), c.theta, 1e-12) << c.dx << "," << c.dy;
}
