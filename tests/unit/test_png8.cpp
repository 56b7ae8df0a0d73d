// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bitmap.h"
#include "core/output/Halftone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>

using namespace ekx;

namespace {

// Plain search over the whole palette, the reference for the fast one.
int BruteNearest(int r, int g, int b)
{
    const std::vector<PaletteEntry>& pal = HalftonePalette();
    // The start value exceeds the largest possible squared distance, 3 * 255 * 255 = 195075, so
    // the first entry is always accepted.
    int best = -1, bestDistance = 1 << 30;
    for (int i = 0; i < int(pal.size()); ++i) {
        const int dr = r - pal[i].r, dg = g - pal[i].g, db = b - pal[i].b;
        // Squared distances order the colours just as real distances do, which keeps the
        // arithmetic in exact integers.
        const int d = dr * dr + dg * dg + db * db;
        // Strictly less keeps the earlier entry when distances are equal, which gives the lower
        // index on ties.
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Returns the position of the first exact match, or the palette size when the colour is absent. A
// result below 256 therefore means found.
int IndexOf(PaletteEntry e)
{
    const std::vector<PaletteEntry>& pal = HalftonePalette();
    return int(std::find(pal.begin(), pal.end(), e) - pal.begin());
}

} // namespace

TEST(HalftonePalette, Has256DistinctColoursWithTheSystemOnes)
{
    const std::vector<PaletteEntry>& pal = HalftonePalette();
    ASSERT_EQ(pal.size(), 256u);
    std::set<std::tuple<int, int, int>> distinct;
    for (const PaletteEntry& e : pal)
        distinct.insert({e.r, e.g, e.b});
    EXPECT_EQ(distinct.size(), 256u);

    // The 16 standard colours, then the four extra static system colours.
    const PaletteEntry system[] = {
        {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128},
        {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255},
        {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
        {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
    };
    for (const PaletteEntry& e : system)
        EXPECT_LT(IndexOf(e), 256) << int(e.r) << "," << int(e.g) << "," << int(e.b);

    // The documented order.
    EXPECT_EQ(IndexOf({0, 0, 0}), 0);
    // The first 216 entries form a cube with six levels per channel in steps of 51, red counting
    // 36, green 6 and blue 1. Full red is level 5, so 5 * 36 = 180.
    EXPECT_EQ(IndexOf({255, 0, 0}), 180);
    // Levels 1, 2 and 3 of the three channels.
    EXPECT_EQ(IndexOf({51, 102, 153}), 36 + 12 + 3);
    EXPECT_EQ(IndexOf({255, 255, 255}), 215);
    EXPECT_EQ(IndexOf({128, 0, 0}), 216);
    EXPECT_EQ(IndexOf({128, 128, 128}), 227);
    EXPECT_EQ(IndexOf({8, 8, 8}), 228);
    EXPECT_EQ(IndexOf({240, 240, 240}), 255);
}

TEST(HalftonePalette, NearestColourByRgbDistanceLowerIndexOnTies)
{
    struct Case {
        int r, g, b, want;
    };
    // Expected values can be checked by hand. (250, 5, 5) is 25 + 25 + 25 = 75 from pure red at
    // 180. (12, 12, 12) is 48 from both grey 8 and grey 16, and grey 8 at 228 comes first.
    const Case cases[] = {
        {0, 0, 0, 0},        {255, 255, 255, 215}, {250, 5, 5, 180},    {128, 0, 0, 216},
        {130, 130, 130, 227}, // grey 128 beats 136
        {100, 100, 100, 86},  // cube grey 102 and grey 104 tie
        {4, 4, 4, 0},         // black and grey 8 tie: the lower index
        {12, 12, 12, 228},    // 8 and 16 tie: the lower index
        {190, 218, 195, 223}, // money green
        {255, 250, 235, 225}, // cream
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestHalftoneIndex(std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b)), c.want)
            << c.r << "," << c.g << "," << c.b;
        // Holds the reference search to the same table, so that the comparison with it in the next
        // tests rests on checked answers.
        EXPECT_EQ(BruteNearest(c.r, c.g, c.b), c.want) << "table entry " << c.r << "," << c.g << "," << c.b;
    }
}

TEST(HalftonePalette, FastSearchAgreesWithTheFullSearch)
{
    // Every colour on a lattice crossing all block edges, plus random ones.
    for (int r = 0; r < 256; r += 5)
        for (int g = 0; g < 256; g += 3)
            for (int b = 0; b < 256; b += 7)
                ASSERT_EQ(NearestHalftoneIndex(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)),
                          BruteNearest(r, g, b))
                    << r << "," << g << "," << b;
    // The fixed seed repeats the same 100000 colours on each run, so a mismatch can be reproduced.
    std::mt19937 rng(42);
    for (int i = 0; i < 100000; ++i) {
        const int r = int(rng() & 255), g = int(rng() & 255), b = int(rng() & 255);
        ASSERT_EQ(NearestHalftoneIndex(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)), BruteNearest(r, g, b))
            << r << "," << g << "," << b;
    }
}

TEST(ReduceTo8Bit, MapsEveryPixelToItsNearestColour)
{
    // Large enough for the per-colour cache, with repeats and runs.
    for (const int width : {7, 300}) {
        SCOPED_TRACE(width);
        Bitmap picture(width, 50);
        std::mt19937 rng(width);
        // Every fourth pixel copies its left neighbour, which guarantees repeats. The others are
        // greys from 0 to 252 in steps of 4, with 0 to 2 added to the lowest byte. That byte
        // reaches at most 254, so nothing carries into the next channel.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, x % 4 == 3 ? picture.pixel(x - 1, y) : (rng() % 64) * 0x040404u + rng() % 3);
        Bitmap reduced = picture;
        ReduceTo8Bit(reduced);
        // Must hold before the loop below, which reads the scan line as one palette index per
        // pixel.
        ASSERT_EQ(reduced.format(), PixelFormat::pf8bit);
        ASSERT_EQ(reduced.width(), picture.width());
        ASSERT_EQ(reduced.height(), picture.height());
        EXPECT_EQ(reduced.palette(), HalftonePalette());
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                // The colour comes from the untouched original, since the reduced copy holds only
                // indices.
                const std::uint32_t c = picture.pixel(x, y);
                ASSERT_EQ(reduced.scanLine(y)[x], BruteNearest(GetRValue(c), GetGValue(c), GetBValue(c)))
                    << x << "," << y;
            }
    }
}

TEST(ReduceTo8Bit, LeavesAnIndexedPictureAlone)
{
    Bitmap indexed(5, 3, PixelFormat::pf8bit);
    // Differs from the halftone palette, so replacing the colour table or remapping the indices
    // would show in the comparison.
    indexed.palette() = {{1, 2, 3}, {4, 5, 6}};
    indexed.scanLine(1)[2] = 1;
    const Bitmap before = indexed;
    ReduceTo8Bit(indexed);
    EXPECT_EQ(indexed, before);
}
