// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HideZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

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

Rect Clipped(const Bitmap& picture, const Rect& zone)
{
    return {std::max(zone.left, 0), std::max(zone.top, 0), std::min(zone.right, picture.width()),
            std::min(zone.bottom, picture.height())};
}

// A solid fill: every pixel of the clipped zone in one colour, the rest as it was.
Bitmap Filled(const Bitmap& original, const Rect& zone, std::uint32_t colour)
{
    Bitmap out = original;
    const Rect z = Clipped(original, zone);
    for (int y = z.top; y < z.bottom; ++y)
        for (int x = z.left; x < z.right; ++x)
            out.setPixel(x, y, colour);
    return out;
}

// Something to hide: bars of a four-digit code drawn in dark ink on a light
// field, different for each code.
void DrawCode(Bitmap& b, const Rect& z, int code)
{
    for (int y = z.top; y < z.bottom; ++y)
        for (int x = z.left; x < z.right; ++x)
            b.setPixel(x, y, 0xF0F0F0);
    for (int digit = 0; digit < 4; ++digit) {
        const int value = code / int(std::pow(10, 3 - digit)) % 10;
        const int x0 = z.left + 2 + digit * (z.width() - 4) / 4;
        for (int bar = 0; bar <= value % 5; ++bar)
            for (int y = z.top + 2 + bar * 3; y < z.top + 4 + bar * 3 && y < z.bottom; ++y)
                for (int x = x0; x < x0 + 2 + value / 2 && x < z.right; ++x)
                    b.setPixel(x, y, 0x101010);
    }
}

} // namespace

TEST(HideZone, FillsExactlyTheZone)
{
    const Case cases[] = {
        {"black, odd sizes", {3, 5, 3 + 37, 5 + 21}, HideKind::Black},
        {"white, whole picture", {0, 0, 101, 67}, HideKind::White},
        {"black, past the left and top edges", {-10, -4, 7, 9}, HideKind::Black},
        {"outside the picture", {120, 10, 130, 20}, HideKind::Black},
    };
    const Bitmap original = Noise(101, 67, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap picture = original;
        HideZone(picture, c.zone, c.kind);
        EXPECT_TRUE(picture == Filled(original, c.zone, c.kind == HideKind::Black ? 0 : 0xFFFFFF));
    }
}

// Whatever lies under a pixelated zone, the picture comes out the same:
// pixelating every candidate secret the same way tells them nothing. Only
// the zone changes, in blocks of one colour each.
TEST(HideZone, PixelatedZoneCarriesNothingOfWhatItCovers)
{
    const Rect zones[] = {
        {10, 10, 17, 15},             // smaller than a block
        {1, 2, 1 + 50, 2 + 29},       // blocks of 12 cut at the edges
        {0, 0, 101, 67},              // the whole picture: nothing around it
        {80, 40, 200, 300},           // past the right and bottom edges
        {-5, -5, 30, 20},             // past the left and top edges
    };
    const Bitmap around = Noise(101, 67, 7);
    for (const Rect& zone : zones) {
        SCOPED_TRACE(::testing::Message() << zone.left << "," << zone.top << " " << zone.right << "," << zone.bottom);
        const Rect z = Clipped(around, zone);
        Bitmap first;
        for (int code : {1234, 9876, 5555, 1, 8080}) {
            Bitmap picture = around;
            DrawCode(picture, z, code);
            HideZone(picture, zone, HideKind::Pixelate);
            if (first.empty())
                first = picture;
            EXPECT_TRUE(picture == first) << "code " << code << " shows through";
        }
        // Noise under the zone, as an untouched screen would have it.
        Bitmap noisy = around;
        HideZone(noisy, zone, HideKind::Pixelate);
        EXPECT_TRUE(noisy == first);

        const int side = PixelBlockSide(z);
        for (int y = 0; y < around.height(); ++y)
            for (int x = 0; x < around.width(); ++x) {
                const bool inside = x >= z.left && x < z.right && y >= z.top && y < z.bottom;
                if (!inside) {
                    ASSERT_EQ(first.pixel(x, y), around.pixel(x, y)) << x << "," << y;
                    continue;
                }
                const int bx = z.left + (x - z.left) / side * side, by = z.top + (y - z.top) / side * side;
                ASSERT_EQ(first.pixel(x, y), first.pixel(bx, by)) << x << "," << y << ": not one block";
            }
    }
}

// Zones pixelated together take nothing from one another: what lies under
// the second zone does not change the first one's mosaic, which borders it.
TEST(HideZone, ZonesPixelatedTogetherLeakNothingIntoEachOther)
{
    const Bitmap around = Noise(101, 67, 11);
    const Rect first{10, 10, 40, 30}, second{40, 10, 70, 30}; // side by side
    const Rect apart{80, 40, 95, 60};
    Bitmap reference;
    for (int code : {1234, 9876}) {
        Bitmap picture = around;
        DrawCode(picture, second, code);
        DrawCode(picture, apart, code);
        PixelateZones(picture, {first, second, apart});
        if (reference.empty())
            reference = picture;
        EXPECT_TRUE(picture == reference) << "code " << code << " shows through";
    }
    // Alone, a zone is pixelated as HideZone does it.
    Bitmap alone = around, single = around;
    PixelateZones(alone, {first});
    HideZone(single, first, HideKind::Pixelate);
    EXPECT_TRUE(alone == single);
}

// The mosaic takes its colours from the zone's surroundings, give or take
// a small shade, so that it blends in where it lies.
TEST(HideZone, PixelatedZoneLooksLikeItsSurroundings)
{
    struct Scene {
        const char* name;
        std::uint32_t left, right; // colours of the two halves of the picture
        Rect zone;
    };
    const Scene scenes[] = {
        {"one colour all around", 0x3060C0, 0x3060C0, {20, 10, 60, 40}},
        {"a dark and a light side", 0x000000, 0xFFFFFF, {20, 10, 80, 40}},
    };
    for (const Scene& s : scenes) {
        SCOPED_TRACE(s.name);
        Bitmap picture(100, 50);
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                picture.setPixel(x, y, x < 50 ? s.left : s.right);
        DrawCode(picture, s.zone, 4321);
        HideZone(picture, s.zone, HideKind::Pixelate);
        const auto near = [](std::uint32_t a, std::uint32_t b, int by) {
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > by)
                    return false;
            return true;
        };
        // The blocks at either end take the colour of their side.
        EXPECT_TRUE(near(picture.pixel(s.zone.left, s.zone.top + 15), s.left, 12 + 255 / 3));
        EXPECT_TRUE(near(picture.pixel(s.zone.right - 1, s.zone.top + 15), s.right, 12 + 255 / 3));
        if (s.left == s.right)
            for (int y = s.zone.top; y < s.zone.bottom; ++y)
                for (int x = s.zone.left; x < s.zone.right; ++x)
                    ASSERT_TRUE(near(picture.pixel(x, y), s.left, 12)) << x << "," << y;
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
