// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture/ZoneCut.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

using namespace ekx;
using ekx::testing::Pattern;

namespace {

Bitmap Part(const Bitmap& b, const Rect& r)
{
    Bitmap out(r.width(), r.height());
    CopyRect(b, out, -r.left, -r.top);
    return out;
}

} // namespace

// A layout of two outputs as a Wayland session's picture shows it: LEFT at
// scale 1, enlarged twice (each of its pixels a 2 × 2 block), beside RIGHT
// at the picture's scale 2; the picture lies at (-8, -4) of the screen
// coordinates, as the window's do around the primary output.
TEST(ZoneCut, AZoneOnOneOutputComesInItsOwnDevicePixels)
{
    const Bitmap left = Pattern(6, 5, 1), right = Pattern(10, 10, 2);
    Bitmap frozen(22, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            frozen.setPixel(x, y, left.pixel(x / 2, y / 2));
    CopyRect(right, frozen, 12, 0);
    const Rect at{-8, -4, 14, 6};
    const std::vector<FrozenScreen> screens{{{-8, -4, 4, 6}, 2.0}, {{4, -4, 14, 6}, 1.0}};
    struct Case {
        const char* what;
        Rect zone;
        Bitmap want;
    };
    Bitmap past(6, 4);
    CopyRect(Part(frozen, {18, 6, 22, 10}), past, 0, 0);
    const Case cases[] = {
        {"on LEFT: its own pixels", {-6, -2, 2, 6}, Part(left, {1, 1, 5, 5})},
        {"all of LEFT", {-8, -4, 4, 6}, left},
        {"on RIGHT: the picture's", {5, -3, 11, 5}, Part(frozen, {13, 1, 19, 9})},
        {"across both: at the finest scale", {0, -4, 8, 2}, Part(frozen, {8, 0, 16, 6})},
        {"past the picture: black there", {10, 2, 16, 6}, past},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CutZone(frozen, at, c.zone, screens), c.want);
    }
    // Without screens (X11, one scale), the picture's pixels whatever the zone.
    EXPECT_EQ(CutZone(frozen, at, {-6, -2, 2, 6}, {}), Part(frozen, {2, 2, 10, 10}));
}
