// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/output/JpegWriter.h"

#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

using namespace ekx;
using Bytes = std::vector<std::uint8_t>;

using ekx::testing::Shell;
using ekx::testing::TempDir;

namespace {

// Marker segments before the scan, by marker code (0xC0 for SOF0...).
std::multimap<int, Bytes> Segments(const Bytes& jpeg)
{
    std::multimap<int, Bytes> seg;
    // The size is tested first, so a short result is reported without reading past its end. The
    // function returns a value, so it can't use ASSERT, and goes on after a failure.
    EXPECT_TRUE(jpeg.size() > 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8) << "starts with SOI";
    std::size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const int marker = jpeg[at + 1];
        // The length is big-endian and counts its own two bytes but not the marker's. A length of
        // 17 means 15 bytes of payload, from at + 4 up to at + 19, where the next marker starts.
        const std::size_t length = (std::size_t(jpeg[at + 2]) << 8) | jpeg[at + 3];
        seg.emplace(marker, Bytes(jpeg.begin() + at + 4, jpeg.begin() + at + 2 + length));
        // Coded picture data follows the scan header without any length, so the walk can't go on
        // past it. The header itself is still recorded.
        if (marker == 0xDA)
            break;
        at += 2 + length;
    }
    return seg;
}

// Four quadrants: red, green / blue, white.
Bitmap Quadrants(int w, int h)
{
    // The halves are integer divisions: with an odd size, the middle column or row belongs to the
    // right or lower side.
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y,
                       y < h / 2 ? (x < w / 2 ? RGB(255, 0, 0) : RGB(0, 255, 0))
                                 : (x < w / 2 ? RGB(0, 0, 255) : RGB(255, 255, 255)));
    return b;
}

} // namespace

TEST(Jpeg, IsBaselineJfifWithDefaultSamplingAndQualityScaledTables)
{
    const Bytes jpeg = EncodeJpeg(Quadrants(64, 48), 50);
    // Guards the reads of the last two bytes below.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg.back(), 0xD9) << "ends with EOI";
    const auto seg = Segments(jpeg);
    ASSERT_EQ(seg.count(0xE0), 1u);
    // The length 5 is given explicitly because the identifier includes its closing NUL, which a
    // plain C string would drop.
    EXPECT_EQ(std::string(seg.find(0xE0)->second.begin(), seg.find(0xE0)->second.begin() + 5),
              std::string("JFIF\0", 5));
    EXPECT_EQ(seg.count(0xC2), 0u) << "not progressive";
    EXPECT_EQ(seg.count(0xC1), 0u) << "not extended";
    ASSERT_EQ(seg.count(0xC0), 1u) << "baseline frame";
    const Bytes& sof = seg.find(0xC0)->second;
    // precision, height, width, 3 components: Y 2x2, Cb 1x1, Cr 1x1.
    EXPECT_EQ(sof, (Bytes {8, 0, 48, 0, 64, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1}));

    // At quality 50 the standard tables come out unscaled.
    ASSERT_GE(seg.count(0xDB), 1u);
    // An encoder may put both tables in one segment or in two; joining the payloads makes the
    // checks independent of that.
    Bytes tables;
    for (auto [it, end] = seg.equal_range(0xDB); it != end; ++it)
        tables.insert(tables.end(), it->second.begin(), it->second.end());
    // Each table is one byte of precision and number, then 64 one-byte entries, so the second
    // starts at 65.
    ASSERT_EQ(tables.size(), 2u * 65);
    EXPECT_EQ(tables[0], 0) << "8-bit table 0";
    // Entries are stored in zigzag order, not row by row: 16, 11 are from the first row, the 12
    // after them from the second.
    EXPECT_EQ(Bytes(tables.begin() + 1, tables.begin() + 9), (Bytes {16, 11, 12, 14, 12, 10, 16, 14}));
    EXPECT_EQ(tables[65], 1) << "8-bit table 1";
    EXPECT_EQ(Bytes(tables.begin() + 66, tables.begin() + 70), (Bytes {17, 18, 18, 24}));
}

TEST(Jpeg, QualityIsForcedIntoItsRange)
{
    const Bitmap picture = Quadrants(16, 16);
    const Bytes q1 = EncodeJpeg(picture, 1), q100 = EncodeJpeg(picture, 100);
    // Without this, an encoder that ignored the quality would pass the range checks that follow.
    EXPECT_NE(q1, q100);
    EXPECT_EQ(EncodeJpeg(picture, 0), q1);
    EXPECT_EQ(EncodeJpeg(picture, -5), q1);
    EXPECT_EQ(EncodeJpeg(picture, 101), q100);
    // A quality inside the range must not be pushed to its upper end.
    EXPECT_NE(EncodeJpeg(picture, 75), q100);
}

// The indexed path feeds R, G, B rows; true colour feeds the picture's own
// B, G, R rows: both must code the same bytes.
TEST(Jpeg, IndexedPictureIsEncodedThroughItsColourTable)
{
    const int w = 37, h = 23; // partial blocks and MCUs on both axes
    Bitmap indexed(w, h, PixelFormat::pf8bit);
    indexed.palette().resize(256);
    // The components wrap at 256 and follow different curves, so a swapped channel or wrong entry
    // changes the colours. For i = 100 they are 116, 155 and 226.
    for (int i = 0; i < 256; ++i)
        indexed.palette()[i] = {std::uint8_t(i * 37), std::uint8_t(255 - i), std::uint8_t(i * i >> 3)};
    Bitmap rgb(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Mixes both coordinates so that neighbouring pixels use distant entries; the
            // remainder keeps the index within the 256 entries.
            const int i = (x * 7 + y * 13 + x * y) % 256;
            indexed.scanLine(y)[x] = std::uint8_t(i);
            const PaletteEntry& e = indexed.palette()[i];
            rgb.setPixel(x, y, RGB(e.r, e.g, e.b));
        }
    for (int quality : {30, 80, 100})
        EXPECT_EQ(EncodeJpeg(indexed, quality), EncodeJpeg(rgb, quality)) << quality;
}

TEST(JpegFile, DjpegDecodesTheSizeAndColours)
{
    TempDir dir;
    const std::string path = dir / "shot.jpg";
    WriteJpegFile(Quadrants(64, 48), 90, path);
    // djpeg is a separate program, so the file is judged by a decoder other than our own code.
    const auto [rc, ppm] = Shell("djpeg -ppm '" + path + "'");
    ASSERT_EQ(rc, 0);
    const std::string header = "P6\n64 48\n255\n";
    ASSERT_EQ(ppm.substr(0, header.size()), header);
    // Must hold before the probes, which read straight from this buffer.
    ASSERT_EQ(ppm.size(), header.size() + 64 * 48 * 3);
    struct Probe {
        int x, y, r, g, b;
    };
    // Each probe lies in a 16 × 16 coding unit of a single colour. The change at y = 24 cuts
    // through the units of rows 16 to 31, so those rows are avoided.
    for (const Probe p : {Probe {10, 10, 255, 0, 0}, Probe {50, 10, 0, 255, 0}, Probe {10, 40, 0, 0, 255},
                          Probe {50, 40, 255, 255, 255}}) {
        // PPM rows have no padding and three bytes a pixel: (50, 10) is at 3 * (10 * 64 + 50) =
        // 2070 past the header.
        const auto* px = reinterpret_cast<const std::uint8_t*>(ppm.data() + header.size() + 3 * (p.y * 64 + p.x));
        // JPEG is lossy, hence the tolerance.
        EXPECT_NEAR(px[0], p.r, 16) << p.x << "," << p.y;
        EXPECT_NEAR(px[1], p.g, 16) << p.x << "," << p.y;
        EXPECT_NEAR(px[2], p.b, 16) << p.x << "," << p.y;
    }

    // Noise at the best quality: output well past one buffer's worth.
    Bitmap noise(500, 400);
    std::uint32_t seed = 1;
    // A fixed seed gives the same noise on each run. Three bytes are filled per pixel, up to the
    // row's visible end.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < 3 * noise.width(); ++x)
            noise.scanLine(y)[x] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
    WriteJpegFile(noise, 100, path);
    EXPECT_GT(ReadWholeFile(path).size(), 300000u);
    // Error output is joined to the picture, so a mere warning from djpeg also breaks the header
    // or size check below.
    const auto [rc2, big] = Shell("djpeg -ppm '" + path + "' 2>&1");
    EXPECT_EQ(rc2, 0);
    EXPECT_EQ(big.substr(0, 15), "P6\n500 400\n255\n");
    EXPECT_EQ(big.size(), 15u + 500 * 400 * 3);
}

TEST(JpegFile, FailuresAreErrorsAndLeaveTheOldFile)
{
    TempDir dir;
    const std::string path = dir / "keep.jpg";
    WriteJpegFile(Quadrants(8, 8), 75, path);
    const Bytes before = ReadWholeFile(path);

    // libjpeg refuses these; its failure must come back to us, not end the process.
    for (const Bitmap& bad : {Bitmap(0, 0), Bitmap(70000, 1)}) {
        try {
            WriteJpegFile(bad, 75, path);
            ADD_FAILURE() << "no error for " << bad.width() << "x" << bad.height();
        } catch (const Error& e) {
            // The text shows that the encoder's refusal was reported, not some file error.
            EXPECT_NE(std::string(e.what()).find("JPEG"), std::string::npos) << e.what();
        }
        EXPECT_EQ(ReadWholeFile(path), before);
    }
    // The folder is not created for the caller.
    EXPECT_THROW(WriteJpegFile(Quadrants(8, 8), 75, dir / "missing/x.jpg"), Error);

    // Still usable after a failure.
    WriteJpegFile(Quadrants(8, 8), 10, path);
    // Quality 10 codes the picture differently from 75, so changed bytes prove that the file was
    // replaced.
    EXPECT_NE(ReadWholeFile(path), before);
}
