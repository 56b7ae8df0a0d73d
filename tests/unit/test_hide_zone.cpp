// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HideZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

using namespace ekx;

namespace {

Bitmap Noise(int w, int h, unsigned seed)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            b.setPixel(x, y, seed >> 8 & 0xFFFFFF);
        }
    return b;
}

struct Case {
    const char* name;
    Rect zone;
    HideKind kind;
};

// Independent of the code under test: each pixel of the zone looks up its
// block by division and takes the mean of the original block's pixels.
Bitmap Expected(const Bitmap& original, const Case& c)
{
    Bitmap out = original;
    const Rect z{std::max(c.zone.left, 0), std::max(c.zone.top, 0), std::min(c.zone.right, original.width()),
                 std::min(c.zone.bottom, original.height())};
    if (z.isEmpty())
        return out;
    const int side = std::max(12, std::min(z.width(), z.height()) / 8);
    std::map<std::pair<int, int>, std::tuple<long, long, long, long>> sums;
    for (int y = z.top; y < z.bottom; ++y)
        for (int x = z.left; x < z.right; ++x) {
            auto& [r, g, b, n] = sums[{(x - z.left) / side, (y - z.top) / side}];
            const std::uint32_t p = original.pixel(x, y);
            r += GetRValue(p), g += GetGValue(p), b += GetBValue(p), ++n;
        }
    for (int y = z.top; y < z.bottom; ++y)
        for (int x = z.left; x < z.right; ++x) {
            std::uint32_t colour = c.kind == HideKind::Black ? 0 : 0xFFFFFF;
            if (c.kind == HideKind::Pixelate) {
                auto [r, g, b, n] = sums[{(x - z.left) / side, (y - z.top) / side}];
                colour = RGB((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n);
            }
            out.setPixel(x, y, colour);
        }
    return out;
}

} // namespace

TEST(HideZone, FillsAndBlocksExactlyTheZone)
{
    const Case cases[] = {
        {"black, odd sizes", {3, 5, 3 + 37, 5 + 21}, HideKind::Black},
        {"white, whole picture", {0, 0, 101, 67}, HideKind::White},
        {"pixelated, smaller than a block", {10, 10, 17, 15}, HideKind::Pixelate},
        {"pixelated, blocks of 12 cut at the edges", {1, 2, 1 + 50, 2 + 29}, HideKind::Pixelate},
        {"pixelated, large zone: blocks of side/8", {0, 0, 101, 67}, HideKind::Pixelate},
        {"pixelated, past the right and bottom edges", {80, 40, 200, 300}, HideKind::Pixelate},
        {"black, past the left and top edges", {-10, -4, 7, 9}, HideKind::Black},
        {"outside the picture", {120, 10, 130, 20}, HideKind::Black},
    };
    const Bitmap original = Noise(101, 67, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap picture = original;
        HideZone(picture, c.zone, c.kind);
        EXPECT_TRUE(picture == Expected(original, c));
    }
}

TEST(HideZone, BlockSide)
{
    EXPECT_EQ(PixelBlockSide({0, 0, 5, 300}), 12);
    EXPECT_EQ(PixelBlockSide({0, 0, 103, 300}), 12);
    EXPECT_EQ(PixelBlockSide({0, 0, 104, 300}), 13);
    EXPECT_EQ(PixelBlockSide({0, 0, 1920, 1080}), 135);
}

TEST(HideZone, ZonesWrittenOnTheCommandLine)
{
    EXPECT_EQ(ParseZone("10,20,30,40"), (Rect{10, 20, 40, 60}));
    EXPECT_EQ(ParseZone("30x40+10+20"), (Rect{10, 20, 40, 60}));
    EXPECT_EQ(ParseZone("0,0,1,1"), (Rect{0, 0, 1, 1}));
    for (const char* bad : {"", "10,20,30", "10,20,30,40,", "10,20,0,40", "-1,0,5,5", "10,20,30,-4", "30x40+10",
                            "30x40-10+20", "a,b,c,d", " 10,20,30,40", "10,20,30,99999999999999999999"})
        EXPECT_FALSE(ParseZone(bad)) << bad;
}
