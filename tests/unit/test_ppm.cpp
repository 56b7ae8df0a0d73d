// SPDX-License-Identifier: GPL-3.0-or-later
// The PPM reader for grim's pictures: a picture from another program, its
// header believed only within the picture limits.
#include "core/Errors.h"
#include "core/Ppm.h"
#include "support/PipeWriter.h"

#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

namespace {

using ekx::Bitmap;

// Numbers each byte by pixel and channel: pixel 3 is 31, 32, 33 for R, G, B, so a swapped channel
// or a shifted pixel shows in the value itself. Keep `count` at 12 or less: the last byte is then
// 113, and from pixel 12 on values would pass 127, the top of a signed char.
std::string Pixels(int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += {char(10 * i + 1), char(10 * i + 2), char(10 * i + 3)};
    return s;
}

Bitmap Decode(const std::string& s)
{
    return ekx::DecodePpm(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// Through a pipe, written in pieces of `piece` bytes.
Bitmap ReadThroughPipe(const std::string& s, std::size_t piece = 7)
{
    // A named local, so the writer lives until ReadPpm has returned.
    const ekx::testing::PipeWriter pipe(s, piece);
    return ekx::ReadPpm(pipe.fd());
}

TEST(Ppm, ReadsRgbIntoBgrRowsWithCommentsInTheHeader)
{
    const std::string file = "P6\n# grim\n2 2 # wide\n255\n" + Pixels(4);
    for (const Bitmap& b : {Decode(file), ReadThroughPipe(file)}) {
        ASSERT_EQ(b.width(), 2);
        ASSERT_EQ(b.height(), 2);
        EXPECT_EQ(b.scanLine(0)[0], 3);
        EXPECT_EQ(b.scanLine(0)[2], 1);
        // Pixel 3 begins the second half of row 1: its blue, 10 * 3 + 3 = 33, is stored first and
        // its red, 31, two bytes later.
        EXPECT_EQ(b.scanLine(1)[3], 33);
        EXPECT_EQ(b.scanLine(1)[5], 31);
    }
}

TEST(Ppm, RowsWithAndWithoutPaddingWhateverThePiecesOfThePipe)
{
    // 4 pixels a row fill 12 bytes exactly; 3 take 9, padded to 12.
    for (int width : {4, 3})
        for (std::size_t piece : {std::size_t(1), std::size_t(5), std::size_t(4096)}) {
            SCOPED_TRACE(std::to_string(width) + " wide, pieces of " + std::to_string(piece));
            const std::string file = "P6 " + std::to_string(width) + " 3 255\n" + Pixels(3 * width);
            const Bitmap b = ReadThroughPipe(file, piece);
            // Checked against both the in-memory reading and the formula, so an error common to
            // the two readers is still caught.
            const Bitmap expected = Decode(file);
            ASSERT_EQ(b.width(), width);
            ASSERT_EQ(b.height(), 3);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 3 * width; ++x) {
                    EXPECT_EQ(b.scanLine(y)[x], expected.scanLine(y)[x]);
                    // For width 4, y = 1 and x = 5: pixel 4 + 1 = 5, third byte of its BGR, so
                    // red: 50 + 3 - 2 = 51.
                    const int i = y * width + x / 3; // pixel number, BGR from RGB
                    EXPECT_EQ(b.scanLine(y)[x], 10 * i + 3 - x % 3);
                }
        }
}

TEST(Ppm, RefusesWhatIsNotOnePictureWithinTheLimits)
{
    struct Case {
        const char* what;
        std::string file;
    };
    // Each file has one thing wrong where possible. The 16-bit one carries the 6 bytes such a
    // pixel would take, so its length is not the reason, and the endless header is followed by a
    // complete small picture, so only the 5000-byte comment can be.
    const Case cases[] = {
        {"ASCII PPM", "P3\n1 1\n255\n1 2 3\n"},
        {"16 bits", "P6\n1 1\n65535\n" + Pixels(2)},
        {"no width", "P6\n0 1\n255\n"},
        {"a sign", "P6\n-1 1\n255\n"},
        {"past the picture limit", "P6\n16385 8193\n255\n" + Pixels(4)},
        {"a number past any int", "P6\n99999999999999999999 1\n255\n" + Pixels(1)},
        {"short", "P6\n2 2\n255\n" + Pixels(3)},
        {"long", "P6\n1 1\n255\n" + Pixels(2)},
        {"no blank before the pixels", "P6\n1 1\n255" + Pixels(1)},
        {"a header without end", "P6\n#" + std::string(5000, 'x') + "\n1 1\n255\n" + Pixels(1)},
        {"nothing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(Decode(c.file), ekx::Error);
        EXPECT_THROW(ReadThroughPipe(c.file), ekx::Error);
        EXPECT_THROW(ReadThroughPipe(c.file, 4096), ekx::Error);
    }
}

TEST(Ppm, AHeaderPastTheLimitIsRefusedBeforeItsPixelsAreRead)
{
    // The writer would block on a full pipe if we read on: we do not.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string header = "P6\n16384 8193\n255\n";
    // These few bytes fit in the pipe's buffer, so the write returns with nobody reading yet. The
    // write end stays open during ReadPpm: a reader that went on to the pixels would wait here
    // instead of meeting the end of the file.
    ASSERT_EQ(::write(fds[1], header.data(), header.size()), ssize_t(header.size()));
    EXPECT_THROW(ekx::ReadPpm(fds[0]), ekx::Error);
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
