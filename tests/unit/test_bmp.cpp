// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "support/Pictures.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace ekx;
using ekx::testing::Capture;
using ekx::testing::TempDir;

namespace {

using ekx::testing::Pattern;

} // namespace

// Checks the BMP writer and reader byte by byte, against each other and against ImageMagick, then
// the file writing beneath them. Small pictures are encoded and header fields looked up at fixed
// offsets; damaged copies of a good file must raise Error. The last test makes writes fail and
// looks at what is left in the folder. The convert command has to be installed.
TEST(Bmp, HeadersAndRowsAreLaidOutAsWindowsWritesThem)
{
    const Bitmap b = Pattern(3, 2); // 9 bytes per row, padded to 12
    const auto bytes = EncodeBmp(b);
    ASSERT_EQ(bytes.size(), 14u + 40u + 24u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(bytes[2], 78);  // file size
    EXPECT_EQ(bytes[10], 54); // pixel offset
    EXPECT_EQ(bytes[14], 40);
    EXPECT_EQ(bytes[28], 24);
    // Bottom row first, blue green red.
    EXPECT_EQ(bytes[54 + 3], b.scanLine(1)[3]);
    // The top row comes second, 12 bytes on; bytes 9 to 11 of a row are padding.
    EXPECT_EQ(bytes[54 + 12], b.scanLine(0)[0]);
    EXPECT_EQ(bytes[54 + 9], 0) << "padding";
}

TEST(Bmp, EightBitBitmapsKeepIndicesAndColourTable)
{
    Bitmap b(5, 1, PixelFormat::pf8bit);
    b.palette().resize(256);
    b.palette()[7] = {10, 20, 30};
    b.scanLine(0)[2] = 7;
    const auto bytes = EncodeBmp(b);
    EXPECT_EQ(bytes[28], 8);
    // The table holds 256 entries of 4 bytes, so pixels start at 1078 and entry 7 at 54 + 28 = 82.
    EXPECT_EQ(bytes[10] | (bytes[11] << 8), 54 + 1024);
    EXPECT_EQ(bytes[54 + 4 * 7], 30); // blue first in the table
    EXPECT_EQ(bytes[54 + 1024 + 2], 7);
    const Bitmap back = DecodeBmp(bytes.data(), bytes.size());
    EXPECT_EQ(back.pixel(2, 0), RGB(10, 20, 30));
    // Pixels left at index 0 show table entry 0, black after the resize.
    EXPECT_EQ(back.pixel(0, 0), 0u);
}

TEST(Bmp, IndependentReadersAgreeWithUs)
{
    TempDir dir;
    const Bitmap b = Pattern(17, 5);
    WriteBmpFile(b, dir / "ours.bmp");
    EXPECT_EQ(LoadBmpFile(dir / "ours.bmp"), b);
    // ImageMagick reads our file...
    const std::string rgb = Capture("convert '" + (dir / "ours.bmp") + "' -depth 8 rgb:-");
    // Capture drops the exit status, so a convert that failed shows up here as a wrong size,
    // before the loop indexes into the text.
    ASSERT_EQ(rgb.size(), 17u * 5 * 3);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * 17 + x);
            ASSERT_EQ(RGB(p[0], p[1], p[2]), b.pixel(x, y)) << x << "," << y;
        }
    // ...and we read what it writes, top-down and 32-bit variants included.
    for (const char* options : {"-type TrueColor BMP3:", "-type TrueColorAlpha BMP:", "-flip -type TrueColor BMP3:"}) {
        const std::string target = dir / "theirs.bmp";
        ASSERT_EQ(std::system(("convert '" + (dir / "ours.bmp") + "' " + options + "'" + target + "'").c_str()), 0);
        const Bitmap theirs = LoadBmpFile(target);
        ASSERT_EQ(theirs.width(), 17) << options;
        // A flip moves row 0 to the last of the 5 rows, row 4.
        const bool flipped = std::string(options).find("-flip") != std::string::npos;
        EXPECT_EQ(theirs.pixel(3, flipped ? 4 : 0), b.pixel(3, 0)) << options;
    }
}

TEST(Bmp, MalformedFilesAreRefusedWithTheirName)
{
    // The good file is 54 + 4 × 12 = 102 bytes long. Each case below spoils one thing in a copy of
    // it, apart from the empty one, whose data pointer may be null.
    auto valid = EncodeBmp(Pattern(4, 4));
    struct Case { const char* what; std::vector<std::uint8_t> bytes; };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"magic", std::vector<std::uint8_t>(valid.begin(), valid.end())});
    cases.back().bytes[0] = 'X';
    cases.push_back({"truncated pixels", std::vector<std::uint8_t>(valid.begin(), valid.end() - 5)});
    cases.push_back({"truncated header", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 30)});
    auto huge = valid;
    // Fields are little-endian. At 3 bytes per pixel this width gives a row size that does not fit
    // in 32 bits.
    huge[18] = 0xFF; huge[19] = 0xFF; huge[20] = 0xFF; huge[21] = 0x7F; // width 2^31-1
    cases.push_back({"huge width", huge});
    auto zero = valid;
    zero[22] = zero[23] = zero[24] = zero[25] = 0;
    cases.push_back({"zero height", zero});
    auto depth = valid;
    depth[28] = 7;
    cases.push_back({"depth", depth});
    auto offset = valid;
    // The pixel offset now points far past the 102 bytes.
    offset[10] = 0xFF; offset[11] = 0xFF; offset[12] = 0xFF; offset[13] = 0xFF;
    cases.push_back({"offset", offset});
    auto rle = valid;
    // Byte 30 starts the compression field, where 1 means run-length coding.
    rle[30] = 1;
    cases.push_back({"compressed", rle});
    for (const Case& c : cases) {
        try {
            DecodeBmp(c.bytes.data(), c.bytes.size(), "ekranixo.bmp");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const Error& e) {
            // The name passed as third argument must appear in the message; an exception of
            // another type escapes and fails the test.
            EXPECT_NE(std::string(e.what()).find("ekranixo.bmp"), std::string::npos) << c.what;
        }
    }
}

TEST(FileIO, AFailedWriteLeavesTheOldFileAndNoLitter)
{
    TempDir dir;
    const std::string path = dir / "keep.bin";
    WriteFileAtomic(path, std::vector<std::uint8_t>{1, 2, 3});
    // The parent folder does not exist and is not created, as the listing at the end confirms.
    EXPECT_THROW(WriteFileAtomic(dir / "missing/x.bin", std::vector<std::uint8_t>{1}), Error);
    // A directory in the way of the rename: the write fails, the folder stays clean.
    ASSERT_EQ(std::system(("mkdir '" + (dir / "blocked") + "'").c_str()), 0);
    ASSERT_EQ(std::system(("touch '" + (dir / "blocked/inside") + "'").c_str()), 0);
    EXPECT_THROW(WriteFileAtomic(dir / "blocked", std::vector<std::uint8_t>{9}), Error);
    EXPECT_EQ(ReadWholeFile(path), (std::vector<std::uint8_t>{1, 2, 3}));
    // The -A option lists hidden names too, so a leftover temporary file would show even if its
    // name began with a dot.
    EXPECT_EQ(Capture("ls -A '" + dir.path() + "'"), "blocked\nkeep.bin\n");
}
