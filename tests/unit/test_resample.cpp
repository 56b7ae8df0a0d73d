// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resize/U_Interpolation_BiLineaire.h"

#include "core/Errors.h"
#include "unit/resample_reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace ekx;
using ekx_test::ReferenceResizeBilinear;

namespace {

// A picture whose three bytes of each pixel hold the same value, rows given
// top to bottom.
Bitmap Grey(int w, int h, const std::vector<int>& values)
{
    // Values are taken row by row: {1, 2, 3, 4} at 2x2 puts 1, 2 on top and 3, 4 below. `values`
    // must hold at least w * h entries, as nothing checks it.
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(b.scanLine(y) + 3 * x, values[static_cast<std::size_t>(y * w + x)], 3);
    return b;
}

// The inverse of Grey, for 24-bit pictures only since it steps 3 bytes a pixel. A pixel whose
// channels differ is reported, which catches a resize that treats one channel differently.
std::vector<int> GreyValues(const Bitmap& b)
{
    std::vector<int> v;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* p = b.scanLine(y) + 3 * x;
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2]) << "pixel " << x << "," << y << " is not grey";
            v.push_back(p[0]);
        }
    return v;
}

// The kinds of picture given to Picture, which explains the first three; Ramp is the one that
// draws nothing per byte and gives each channel its own offset.
enum class Content { Noise, Uniform, FewValues, Ramp };

// Noise exercises the general case; uniform and few-valued areas put the
// quotient on or next to whole numbers, where truncation is decided by the
// last bit.
Bitmap Picture(int w, int h, Content content, std::mt19937& rng)
{
    Bitmap b(w, h);
    const int levels[] = {0, 1, 127, 128, 200, 254, 255};
    // Drawn whatever the content is, so every picture moves the generator on. Moving this into the
    // Uniform case would change all the later pictures of a seeded test.
    const int uniform = levels[rng() % std::size(levels)];
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int i = 0; i < 3 * w; ++i) {
            switch (content) {
            case Content::Noise: row[i] = static_cast<std::uint8_t>(rng()); break;
            case Content::Uniform: row[i] = static_cast<std::uint8_t>(uniform); break;
            case Content::FewValues: row[i] = static_cast<std::uint8_t>(levels[rng() % std::size(levels)]); break;
            // i / 3 is the column and i % 3 the channel: pixel (1, 1) holds 20, 70, 120. The mask
            // wraps the slope at 256, which adds sharp edges to it.
            case Content::Ramp: row[i] = static_cast<std::uint8_t>((i / 3 * 7 + y * 13 + i % 3 * 50) & 0xFF); break;
            }
        }
    }
    return b;
}

// Byte-for-byte comparison of the pixels (not the row padding).
::testing::AssertionResult SamePixels(const Bitmap& got, const Bitmap& want)
{
    // The size must be checked first, as the loops below index both pictures by the wanted one's.
    // A result that is not 24-bit fails here too, since the comparison counts 3 bytes a pixel.
    if (got.width() != want.width() || got.height() != want.height() || got.format() != PixelFormat::pf24bit)
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height() << ", want "
                                             << want.width() << "x" << want.height();
    for (int y = 0; y < want.height(); ++y)
        for (int i = 0; i < 3 * want.width(); ++i)
            if (got.scanLine(y)[i] != want.scanLine(y)[i])
                return ::testing::AssertionFailure() << "byte " << i % 3 << " of pixel (" << i / 3 << ", " << y
                                                     << ") is " << int(got.scanLine(y)[i]) << ", want "
                                                     << int(want.scanLine(y)[i]);
    return ::testing::AssertionSuccess();
}

void ExpectMatchesReference(const Bitmap& source, int nw, int nh)
{
    const Bitmap want = ReferenceResizeBilinear(source, nw, nh);
    // ResizeBilinear works in place, so it gets a copy and `source` stays as it was for the
    // message.
    Bitmap got = source;
    ResizeBilinear(got, nw, nh);
    EXPECT_TRUE(SamePixels(got, want)) << source.width() << "x" << source.height() << " -> " << nw << "x" << nh;
}

// Keeps the progress calls as text, in order, so a test can compare the whole sequence at once.
struct Recorder : ResizeProgress {
    std::vector<std::string> calls;
    std::string failOn; // throw std::runtime_error on this call
    void record(const std::string& call)
    {
        // Recorded before the throw, so the failing call is in the list as well.
        calls.push_back(call);
        if (call == failOn)
            throw std::runtime_error("barre refusée");
    }
    void showProgress() override { record("show"); }
    void setRange(int minimum, int maximum) override
    {
        record("range " + std::to_string(minimum) + " " + std::to_string(maximum));
    }
    void setPosition(int position) override { record("position " + std::to_string(position)); }
    void hideProgress() override { record("hide"); }
};

} // namespace

TEST(ResizeBilinear, WorkedExamples)
{
    struct Case {
        const char* what;
        int w, h;
        std::vector<int> source;
        int nw, nh;
        std::vector<int> want;
    };
    // In the one-row cases, the wanted values fit a source position of x * w / nw - 0.5, not below
    // 0, with the mix cut to a whole number. Halving: x = 1 gives 2 - 0.5 = 1.5, midway between 20
    // and 30, so 25; x = 0 falls before the first pixel and copies 10. From 2 to 4 pixels, x = 2
    // gives 0.5 and 127.5 becomes 127.
    const Case cases[] = {
        {"copies, a mix at dx 0.5, the clamped last column", 2, 1, {0, 255}, 4, 1, {0, 0, 127, 255}},
        {"same size shifts by half a pixel", 5, 1, {0, 60, 120, 180, 240}, 5, 1, {0, 30, 90, 150, 210}},
        {"halving", 4, 1, {10, 20, 30, 40}, 2, 1, {10, 25}},
        {"2x2 to 3x3", 2, 2, {0, 255, 255, 0}, 3, 3, {0, 42, 212, 42, 80, 174, 212, 174, 80}},
        {"a uniform area loses one", 2, 2, {200, 200, 200, 200}, 3, 3, {200, 199, 199, 199, 199, 199, 199, 199, 199}},
        {"1x1 result is the top-left pixel", 3, 2, {17, 90, 250, 4, 5, 6}, 1, 1, {17}},
        {"one column, vertical mixes", 1, 2, {0, 255}, 1, 4, {0, 0, 127, 255}},
        {"one row to a single row height", 3, 3, {9, 1, 2, 3, 4, 5, 6, 7, 8}, 2, 1, {9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bitmap source = Grey(c.w, c.h, c.source);
        Bitmap b = source;
        ResizeBilinear(b, c.nw, c.nh);
        ASSERT_EQ(b.width(), c.nw);
        ASSERT_EQ(b.height(), c.nh);
        EXPECT_EQ(GreyValues(b), c.want);
        // The reference must give the same hand-written values, as the tests below trust it on
        // sizes nobody worked out by hand.
        EXPECT_EQ(GreyValues(ReferenceResizeBilinear(source, c.nw, c.nh)), c.want) << "reference";
    }
}

TEST(ResizeBilinear, MatchesReferenceOnShapes)
{
    struct Shape { int w, h, nw, nh; };
    // Single rows and columns leave no neighbour to mix with in one direction; the others cover
    // equal sizes, whole and uneven ratios, and pictures enlarged in one direction while shrunk in
    // the other.
    const Shape shapes[] = {
        {1, 1, 1, 1}, {1, 1, 5, 3}, {1, 9, 1, 4}, {1, 9, 1, 23}, {1, 9, 6, 9}, {9, 1, 4, 1}, {9, 1, 31, 1},
        {9, 1, 9, 5}, {17, 11, 17, 11}, {16, 12, 8, 6}, {16, 12, 32, 24}, {16, 12, 48, 5}, {7, 7, 3, 3},
        {3, 3, 1000, 7}, {3, 2, 7, 1000}, {1920, 8, 1366, 5}, {1080, 6, 768, 3}, {64, 48, 400, 300},
        {640, 480, 401, 301}, {5, 300, 3, 999}, {333, 2, 334, 2}, {2, 333, 1, 332},
    };
    // A fixed seed and plain % instead of a standard distribution, whose results differ between
    // libraries, so a failure comes back with the same pictures.
    std::mt19937 rng(20240601);
    for (const Shape& s : shapes)
        for (Content content : {Content::Noise, Content::Uniform, Content::FewValues, Content::Ramp})
            ExpectMatchesReference(Picture(s.w, s.h, content, rng), s.nw, s.nh);
}

TEST(ResizeBilinear, MatchesReferenceOnFullHdToLaptopScreen)
{
    std::mt19937 rng(7);
    ExpectMatchesReference(Picture(1920, 1080, Content::FewValues, rng), 1366, 768);
}

TEST(ResizeBilinear, MatchesReferenceOnRandomSizes)
{
    std::mt19937 rng(12345);
    const Content contents[] = {Content::Noise, Content::Uniform, Content::FewValues, Content::Ramp};
    for (int i = 0; i < 600; ++i) {
        // The 1 + keeps sizes off zero, which ResizeBilinear refuses: sources are 1 to 40 a side,
        // results 1 to 90.
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        const int nw = 1 + static_cast<int>(rng() % 90), nh = 1 + static_cast<int>(rng() % 90);
        ExpectMatchesReference(Picture(w, h, contents[i % 4], rng), nw, nh);
        // One mismatch is enough; the rest would likely flood the log with the same fault.
        if (HasFailure())
            break;
    }
}

TEST(ResizeBilinear, ReportsRowsToTheProgressWindow)
{
    for (int nh : {1, 4}) {
        Recorder r;
        Bitmap b = Grey(2, 2, {1, 2, 3, 4});
        ResizeBilinear(b, 3, nh, &r);
        // For 4 rows the range is 0 to 30 and the positions 0, 10, 20, 30, one for each new row,
        // then back to 0 before hiding. A single row gives the range 0 to 0 and must still go
        // through the whole sequence.
        std::vector<std::string> want = {"show", "position 0", "range 0 " + std::to_string(10 * (nh - 1))};
        for (int y = 0; y < nh; ++y)
            want.push_back("position " + std::to_string(10 * y));
        want.insert(want.end(), {"position 0", "hide"});
        EXPECT_EQ(r.calls, want) << "new height " << nh;
    }
}

TEST(ResizeBilinear, RefusesEmptySizesWithoutShowingProgress)
{
    // An 8-bit picture is still converted to 24 bits: the refusal comes after.
    Bitmap source(3, 2, PixelFormat::pf8bit);
    source.palette() = {{10, 20, 30}, {40, 50, 60}};
    // Only the bottom-right pixel uses the second colour; the others keep index 0, which as24
    // spells out in 24 bits.
    source.scanLine(1)[2] = 1;
    Bitmap as24(3, 2);
    as24.fill(RGB(10, 20, 30));
    as24.setPixel(2, 1, RGB(40, 50, 60));

    const int sizes[][2] = {{4, 0}, {0, 4}, {-3, 5}, {5, -1}, {0, 0}};
    for (const auto& s : sizes) {
        Bitmap b = source;
        Recorder r;
        // A try block instead of EXPECT_THROW, so that the message can be checked too; it must
        // name the minimum of one pixel.
        try {
            ResizeBilinear(b, s[0], s[1], &r);
            ADD_FAILURE() << s[0] << "x" << s[1] << " was accepted";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("au moins 1 pixel"), std::string::npos) << e.what();
        }
        EXPECT_TRUE(r.calls.empty()) << "the progress window must not appear";
        EXPECT_EQ(b, as24);
    }

    // The target size is valid here, so it is the empty source that must be refused.
    Bitmap empty;
    EXPECT_THROW(ResizeBilinear(empty, 10, 10), Error);
}

TEST(ResizeBilinear, AFailingProgressBarStillHidesTheWindow)
{
    const Bitmap source = Grey(2, 2, {1, 2, 3, 4});
    Bitmap b = source;
    Recorder r;
    // Position 20 belongs to row 2 of 5, so the failure comes in the middle of the work, with the
    // window already shown.
    r.failOn = "position 20";
    EXPECT_THROW(ResizeBilinear(b, 5, 5, &r), std::runtime_error);
    EXPECT_EQ(r.calls.back(), "hide");
    // The source is already 24-bit, so no conversion changes it, and a picture left half resized
    // would differ.
    EXPECT_EQ(b, source) << "the caller's picture keeps its pixels";
}

TEST(ResizeBilinear, EightBitPictureIsResampledInItsColours)
{
    std::mt19937 rng(3);
    Bitmap indexed(13, 9, PixelFormat::pf8bit);
    // All 256 entries are filled, so any random byte below is a valid index. With random colours,
    // mixing indices instead of colours would give plainly wrong pixels.
    for (int i = 0; i < 256; ++i)
        indexed.palette().push_back({static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                                     static_cast<std::uint8_t>(rng())});
    Bitmap as24(13, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 13; ++x) {
            const std::uint8_t index = static_cast<std::uint8_t>(rng());
            indexed.scanLine(y)[x] = index;
            const PaletteEntry& c = indexed.palette()[index];
            as24.setPixel(x, y, RGB(c.r, c.g, c.b));
        }
    ResizeBilinear(indexed, 20, 6);
    EXPECT_EQ(indexed.format(), PixelFormat::pf24bit);
    EXPECT_TRUE(indexed.palette().empty());
    // as24 is the same picture with its colours looked up beforehand, so resizing the indexed one
    // must equal converting first and resizing after.
    EXPECT_TRUE(SamePixels(indexed, ReferenceResizeBilinear(as24, 20, 6)));
}

TEST(ResizeBilinear, VeryWideRowDoesNotWrapPositions)
{
    // x × width passes 2^31 here; a 32-bit product would wrap negative and
    // the right end would read the left end's pixels.
    const int w = 50000;
    // For the last pixel, 49999 * 50000 = 2499950000, above 2147483647. At equal sizes each pixel
    // lies half a pixel to the left, so the last one mixes black and white to 127, while the one
    // before it mixes two black pixels and stays 0.
    Bitmap b(w, 1);
    std::memset(b.scanLine(0) + 3 * (w - 1), 255, 3);
    ResizeBilinear(b, w, 1);
    EXPECT_EQ(b.scanLine(0)[3 * (w - 1)], 127) << "last pixel mixes the last two source pixels";
    EXPECT_EQ(b.scanLine(0)[3 * (w - 2)], 0);
}
