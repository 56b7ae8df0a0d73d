// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's raw picture on our pipe: the reply's numbers come from another
// program, believed only within the picture limits and the bytes sent.
#include "core/Errors.h"
#include "core/Limits.h"
#include "core/platform/kwin/KWinPicture.h"
#include "support/PipeWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ekx::Bitmap;
using ekx::KWinPictureInfo;

// These are the numbers of Qt's QImage::Format, by which the reply names its pixel layout.
constexpr std::int64_t kRgb32 = 4, kArgb32 = 5, kArgb32Pre = 6, kRgb888 = 13, kRgba8888 = 17, kRgba8888Pre = 18,
                       kBgr888 = 29;

// The bytes count up from first and wrap at 256, so a lost or shifted byte shows in the values
// read back.
std::vector<std::uint8_t> Body(std::size_t size, std::uint8_t first = 0)
{
    std::vector<std::uint8_t> b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = std::uint8_t(first + i);
    return b;
}

TEST(KWinPicture, EachFormatGivesBgrOverBlackWithoutTheRowsPadding)
{
    // One pixel red 200, green 100, blue 50, alpha 128 where there is one,
    // as each format lays it out; the rows padded to 8 bytes, the padding
    // filled with noise that must not show.
    struct Case {
        // The pixel is in memory order; b, g and r are what the decoded picture must hold.
        std::int64_t format;
        std::vector<std::uint8_t> pixel;
        std::uint8_t b, g, r;
    };
    // Straight alpha is multiplied in: 200 * 128 / 255 is 100, and likewise 100 becomes 50 and 50
    // becomes 25. Premultiplied values already have that done and must not be scaled again. In
    // kRgb32 the fourth byte is no alpha and is dropped.
    const Case cases[] = {
        {kRgb32, {50, 100, 200, 255}, 50, 100, 200},
        {kArgb32Pre, {25, 50, 100, 128}, 25, 50, 100},
        {kArgb32, {50, 100, 200, 128}, 25, 50, 100},
        {kRgba8888Pre, {100, 50, 25, 128}, 25, 50, 100},
        {kRgba8888, {200, 100, 50, 128}, 25, 50, 100},
        {kRgb888, {200, 100, 50}, 50, 100, 200},
        {kBgr888, {50, 100, 200}, 50, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        std::vector<std::uint8_t> body;
        // Two rows are needed: a decoder that ignored the stride would read the first one
        // correctly and take the second from the padding.
        for (int row = 0; row < 2; ++row) {
            body.insert(body.end(), c.pixel.begin(), c.pixel.end());
            body.resize(body.size() + (8 - c.pixel.size()), 0xEE);
        }
        // The numbers are width, height, bytes per row and format.
        const Bitmap b = ekx::DecodeKWinPicture(body.data(), body.size(), {1, 2, 8, c.format});
        ASSERT_EQ(b.width(), 1);
        ASSERT_EQ(b.height(), 2);
        for (int y = 0; y < 2; ++y) {
            EXPECT_EQ(b.scanLine(y)[0], c.b);
            EXPECT_EQ(b.scanLine(y)[1], c.g);
            EXPECT_EQ(b.scanLine(y)[2], c.r);
        }
    }
}

TEST(KWinPicture, HostileNumbersAreRefusedBeforeAnyMemoryIsTaken)
{
    // 2^40 squared is 2^80, which is 0 in 64 bits: a plain product would look like an empty
    // picture and pass a limit check.
    const std::int64_t big = std::int64_t(1) << 40;
    struct Case {
        const char* what;
        KWinPictureInfo info;
    };
    // Each case breaks a rule of its own. Ten pixels of kRgb32 need 40 bytes a row, so 39 is one
    // short, and 30 would fit only a format of three bytes a pixel.
    const Case cases[] = {
        {"missing numbers", {-1, -1, -1, -1}},
        {"no width", {0, 10, 40, kRgb32}},
        {"negative height", {10, -1, 40, kRgb32}},
        {"unknown format", {10, 10, 40, 0}},
        {"indexed format", {10, 10, 12, 3}},
        {"format past Qt's", {10, 10, 40, 1000}},
        {"stride shorter than a row", {10, 10, 39, kRgb32}},
        {"stride of a narrower format", {10, 10, 30, kRgb32}},
        {"stride far past the row", {10, 10, 1 << 30, kRgb32}},
        {"more pixels than the limit", {ekx::kMaxPicturePixels, 2, 4 * ekx::kMaxPicturePixels, kRgb32}},
        {"wide and tall enough to wrap", {big, big, 4 * big, kRgb32}},
        {"at the limit, padding taking it past the bytes", {1 << 17, 1024, (4 << 17) + 64, kRgb32}},
        {"uint32 maximum", {4294967295, 4294967295, 4294967295, kRgb32}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both entry points have to refuse: this one gives the size to expect, the decoder gets
        // the same numbers along with the bytes.
        EXPECT_THROW(ekx::KWinPictureBytes(c.info), ekx::Error);
        const auto small = Body(64);
        EXPECT_THROW(ekx::DecodeKWinPicture(small.data(), small.size(), c.info), ekx::Error);
    }
    // Within the limits: the size the rows make.
    EXPECT_EQ(ekx::KWinPictureBytes({1920, 1080, 7680, kArgb32Pre}), std::size_t(7680) * 1080);
    // Three pixels take 9 bytes, but the stride of 12 counts for both rows, the last one's padding
    // included.
    EXPECT_EQ(ekx::KWinPictureBytes({3, 2, 12, kRgb888}), std::size_t(24));
}

TEST(KWinPicture, ABodyShorterOrLongerThanTheRowsIsRefused)
{
    // Rows of exactly 12 bytes without padding, so the two need 24.
    const KWinPictureInfo info{3, 2, 12, kRgb32};
    // Nothing, one byte short, one pixel short, one byte over, and twice the size: extra bytes are
    // refused just like missing ones.
    for (std::size_t size : {std::size_t(0), std::size_t(23), std::size_t(20), std::size_t(25), std::size_t(48)}) {
        SCOPED_TRACE(size);
        const auto body = Body(size);
        EXPECT_THROW(ekx::DecodeKWinPicture(body.data(), body.size(), info), ekx::Error);
    }
    const auto exact = Body(24);
    // Shows that the refusals above come from the size and not from the numbers.
    EXPECT_NO_THROW(ekx::DecodeKWinPicture(exact.data(), exact.size(), info));
}

TEST(KWinPicture, AWindowIsItsOpaquePartWithoutTheTranslucentShadowAround)
{
    // 5 × 4, alpha 40 everywhere (a shadow) but a 2 × 2 frame at (1, 1)
    // with one translucent corner, as a rounded frame has.
    const int w = 5, h = 4;
    std::vector<std::uint8_t> body(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = body.data() + (std::size_t(y) * w + x) * 4;
            // Only (2, 1), (1, 2) and (2, 2) are opaque. The box around them still starts at (1,
            // 1), so the translucent corner is kept with the window.
            const bool frame = x >= 1 && x <= 2 && y >= 1 && y <= 2 && !(x == 1 && y == 1);
            // The first two bytes encode the pixel's position, so the result tells where the cut
            // was made.
            p[0] = std::uint8_t(10 * x);
            p[1] = std::uint8_t(10 * y);
            p[2] = 7;
            p[3] = frame ? 255 : 40;
        }
    // Both formats have alpha as their fourth byte, so one body serves for both.
    for (std::int64_t format : {kArgb32Pre, kRgba8888Pre}) {
        SCOPED_TRACE(format);
        // The last argument asks for the cut to the opaque part.
        const Bitmap b = ekx::DecodeKWinPicture(body.data(), body.size(), {w, h, w * 4, format}, true);
        ASSERT_EQ(b.width(), 2);
        ASSERT_EQ(b.height(), 2);
        // The top-left corner of the window is (1, 1) of the picture.
        EXPECT_EQ(b.scanLine(1)[3 + (format == kArgb32Pre ? 0 : 2)], 20);
        // Pixel (1, 1) of the result is (2, 2) of the source, where both position bytes are 20.
        // The first one is blue in kArgb32Pre but red in kRgba8888Pre, hence the offset of 0 or 2
        // above; the second is green in both.
        EXPECT_EQ(b.scanLine(1)[3 + 1], 20);
    }
    // A format without alpha, or nothing opaque: the whole picture.
    EXPECT_EQ(ekx::DecodeKWinPicture(body.data(), body.size(), {w, h, w * 4, kRgb32}, true).width(), w);
    // Makes the frame as translucent as its shadow, so no opaque pixel is left to cut to.
    for (std::size_t i = 3; i < body.size(); i += 4)
        body[i] = 40;
    EXPECT_EQ(ekx::DecodeKWinPicture(body.data(), body.size(), {w, h, w * 4, kArgb32Pre}, true).height(), h);
}

// What a writer sends on a pipe, read back with that limit.
std::vector<std::uint8_t> ThroughPipe(std::size_t size, std::size_t limit, bool stall = false)
{
    using namespace std::chrono_literals;
    const ekx::testing::PipeWriter pipe(Body(size, 7), 4093, stall ? 600ms : 0ms);
    // When stalling, the reader's 100 ms run out well before the writer's 600 ms. Otherwise 20
    // seconds leave room for a slow machine. The writer is a local object, so it outlives the
    // read.
    return ekx::ReadPipeBounded(pipe.fd(), limit, stall ? std::chrono::milliseconds(100) : std::chrono::seconds(20));
}

TEST(KWinPicture, ThePipeIsReadWholeUpToItsLimitAndNoFurther)
{
    // Exactly at the limit is allowed, so the reader has to find the end of the data there to tell
    // this from one byte more.
    const auto all = ThroughPipe(300000, 300000);
    ASSERT_EQ(all.size(), 300000u);
    EXPECT_EQ(all[0], 7);
    // 300006 modulo 256 is 230: the count has run on without a gap to the last byte.
    EXPECT_EQ(all[299999], std::uint8_t(7 + 299999));
    // A writer that closes without sending gives an empty result, not an error.
    EXPECT_TRUE(ThroughPipe(0, 10).empty());
    EXPECT_THROW(ThroughPipe(300001, 300000), ekx::Error);
    EXPECT_THROW(ThroughPipe(11, 10), ekx::Error);
}

TEST(KWinPicture, AWriterThatStallsWithoutClosingIsGivenUp)
{
    // 1000 bytes are far below the limit of 1 << 20, so only the time running out can cause the
    // error.
    EXPECT_THROW(ThroughPipe(1000, 1 << 20, true), ekx::Error);
}

} // namespace
