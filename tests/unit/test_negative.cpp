// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/annotate/Negative.h"

#include <gtest/gtest.h>

using namespace ekx;

// Checks that NegateBitmap replaces each channel v by 255 - v in the bitmap it is given, and
// returns that same bitmap. Paletted pictures change format on the way, and empty ones pass
// through.
TEST(NegateBitmap, ComplementsEveryChannel)
{
    struct Case { std::uint32_t in, out; };
    const Case cases[] = {
        {RGB(255, 255, 255), RGB(0, 0, 0)},
        {RGB(255, 255, 0), RGB(0, 0, 255)},
        {RGB(200, 100, 50), RGB(55, 155, 205)},
    };
    Bitmap b(3, 1);
    for (int i = 0; i < 3; ++i)
        b.setPixel(i, 0, cases[i].in);
    EXPECT_EQ(&NegateBitmap(b), &b); // in place
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b.pixel(i, 0), cases[i].out) << i;
}

TEST(NegateBitmap, TwiceRestoresAndRowPaddingIsLeftAlone)
{
    // Width 5: 15 bytes of pixels, one byte of padding per row.
    Bitmap b(5, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            b.setPixel(x, y, RGB(std::uint8_t(x * 40), std::uint8_t(y * 70), std::uint8_t(x + y)));
        // Pixels fill bytes 0 to 14, so index 15 is the padding byte.
        b.scanLine(y)[15] = 0x5A;
    }
    const Bitmap before = b;
    NegateBitmap(b);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(b.scanLine(y)[15], 0x5A) << y;
    // The last pixel was written as 4 * 40 = 160, 2 * 70 = 140 and 4 + 2 = 6.
    EXPECT_EQ(b.pixel(4, 2), RGB(255 - 160, 255 - 140, 255 - 6));
    NegateBitmap(b);
    EXPECT_EQ(b, before);
}

TEST(NegateBitmap, PalettedBitmapBecomesATrueColourNegative)
{
    Bitmap b(2, 1, PixelFormat::pf8bit);
    b.palette() = {{10, 20, 30}, {255, 0, 128}};
    b.scanLine(0)[0] = 1;
    b.scanLine(0)[1] = 0;
    NegateBitmap(b);
    ASSERT_EQ(b.format(), PixelFormat::pf24bit);
    // Pixel 0 has index 1, the colour 255, 0, 128, whose complement is 0, 255, 127.
    EXPECT_EQ(b.pixel(0, 0), RGB(0, 255, 127));
    EXPECT_EQ(b.pixel(1, 0), RGB(245, 235, 225));
}

TEST(NegateBitmap, EmptyBitmapStaysEmpty)
{
    Bitmap b;
    EXPECT_TRUE(NegateBitmap(b).empty());
}
