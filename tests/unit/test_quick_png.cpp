// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's PNG writer: at every level, files that pngcheck
// accepts and that libpng decodes to the very pixels, in the same chunks
// as the window's PNG files.
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/output/Halftone.h"
#include "core/output/QuickPng.h"

#include "support/Pictures.h"
#include "support/PngChunks.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <random>
#include <string>

using namespace ekx;
using Bytes = std::vector<std::uint8_t>;

namespace {

using ekx::testing::Noise;

// Flat areas, sharp edges and a gradient, as a desktop shows.
Bitmap Screenshot(int w, int h)
{
    // The tests run in order: the top six rows are flat blue whatever x is, then dark diagonal
    // steps cut through both halves below. The gradient wraps at 256, so x = 300 gives red 44.
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, y < 6 ? RGB(0, 84, 227)
                           : (x / 3 + y / 2) % 5 == 0 ? RGB(20, 20, 20)
                           : x > w / 2 ? RGB(std::uint8_t(x), std::uint8_t(y), 200)
                                       : RGB(250, 250, 250));
    return b;
}

Bitmap Indexed(const Bitmap& source)
{
    // ReduceTo8Bit changes the bitmap it is given, hence the copy.
    Bitmap b = source;
    ReduceTo8Bit(b);
    return b;
}

// A colour table shorter than 256 entries, every index used.
Bitmap ShortPalette(int w, int h)
{
    // Row 0 runs 0, 1, 2, 3 and row 1 starts at 2, so neighbouring rows differ and a row written
    // twice or skipped would show.
    Bitmap b(w, h, PixelFormat::pf8bit);
    b.palette() = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 8, 7}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.scanLine(y)[x] = std::uint8_t((x + 2 * y) % 4);
    return b;
}

// The pixels as R, G, B bytes, row after row; palette indices past the
// table are black.
Bytes RgbOf(const Bitmap& b)
{
    // Reads by pixel rather than copying scan lines, which keeps row padding and the BGR order out
    // of the result; it can then be compared directly with Decoded::rgb.
    Bytes out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            if (b.format() == PixelFormat::pf8bit) {
                const std::uint8_t i = b.scanLine(y)[x];
                const PaletteEntry e = i < b.palette().size() ? b.palette()[i] : PaletteEntry{};
                out.insert(out.end(), {e.r, e.g, e.b});
            } else {
                const std::uint32_t p = b.pixel(x, y);
                out.insert(out.end(), {GetRValue(p), GetGValue(p), GetBValue(p)});
            }
        }
    return out;
}

// libpng's reading of the file, as R, G, B bytes; its colour type too.
struct Decoded {
    // Stays false unless the whole picture was read, so a bad header and damaged pixel data both
    // end with `error` set.
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    // The format as stored in the file, not the RGB one the pixels are converted to.
    png_uint_32 format = 0;
    Bytes rgb;
};

Decoded Decode(const Bytes& file)
{
    Decoded d;
    // libpng's simplified API wants the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
        d.error = image.message;
        return d;
    }
    d.width = int(image.width);
    d.height = int(image.height);
    d.format = image.format;
    // Must follow the line that saves the file's format, which this overwrites, and precede
    // PNG_IMAGE_SIZE, which computes from it. Asking for RGB makes libpng look palette colours up
    // itself.
    image.format = PNG_FORMAT_RGB;
    d.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means rows packed without padding, the layout RgbOf builds.
    d.ok = png_image_finish_read(&image, nullptr, d.rgb.data(), 0, nullptr) != 0;
    if (!d.ok)
        d.error = image.message;
    png_image_free(&image);
    return d;
}

struct Layout {
    std::vector<std::string> types; // consecutive IDATs as one
    // One entry for each IDAT chunk, in file order, since `types` no longer tells how many there
    // were.
    std::vector<std::size_t> idatSizes;
    Bytes plte, rows;               // rows: the inflated IDAT stream
};

// rawSize: what the rows take once inflated.
Layout LayoutOf(const Bytes& file, std::size_t rawSize)
{
    // Faults found here are reported with EXPECT, so the layout is returned even for a bad file
    // and the caller's own checks still run.
    Layout l;
    const ekx::testing::PngChunks chunks = ekx::testing::ReadPngChunks(file);
    EXPECT_TRUE(chunks.signature);
    EXPECT_EQ(chunks.fault, "");
    EXPECT_TRUE(chunks.crcsMatch());
    l.types = ekx::testing::ChunkTypes(chunks.chunks);
    for (const ekx::testing::PngChunk& c : chunks.chunks)
        if (c.type == "IDAT")
            l.idatSizes.push_back(c.data.size());
        else if (c.type == "PLTE")
            l.plte = c.data;
    const Bytes stream = ekx::testing::IdatStream(chunks.chunks);
    // With a buffer of exactly rawSize, one byte too many would only show as a zlib error. With
    // the spare byte it inflates, and the caller's size check tells the real length; longer
    // streams still fail with Z_BUF_ERROR.
    uLongf size = rawSize + 1; // room for one byte too many
    l.rows.resize(size);
    EXPECT_EQ(uncompress(l.rows.data(), &size, stream.data(), uLong(stream.size())), Z_OK);
    // uncompress has replaced `size` with the number of bytes it wrote, so a stream that is too
    // short is seen as well.
    l.rows.resize(size);
    return l;
}

struct Picture {
    const char* name;
    Bitmap bitmap;
};

// Odd widths give rows that are not a multiple of 4 bytes: 7 pixels take 21, padded to 24 in the
// bitmap, and the padding must stay out of the file. The 301x200 noise has 200 rows of 904 bytes,
// 180800 in all, more than two full chunks of 65535.
std::vector<Picture> Pictures()
{
    return {
        {"1x1", Noise(1, 1, 1)},
        {"odd width 7x5", Noise(7, 5, 2)},
        {"odd width 333x201 screenshot", Screenshot(333, 201)},
        {"several IDAT chunks, noise 301x200", Noise(301, 200, 3)},
        {"paletted 1x1", Indexed(Noise(1, 1, 4))},
        {"paletted odd width 157x93", Indexed(Screenshot(157, 93))},
        {"paletted short colour table 13x3", ShortPalette(13, 3)},
    };
}

} // namespace

TEST(QuickPng, EveryLevelGivesAValidFileOfTheExactPixels)
{
    ekx::testing::TempDir dir;
    for (const Picture& p : Pictures()) {
        const Bitmap& b = p.bitmap;
        const bool indexed = b.format() == PixelFormat::pf8bit;
        for (int level = kMinQuickPngLevel; level <= kMaxQuickPngLevel; ++level) {
            SCOPED_TRACE(std::string(p.name) + ", level " + std::to_string(level));
            const EncodedFile encoded = EncodeQuickPng(b, level);
            const Bytes file = encoded.bytes();
            ASSERT_EQ(file.size(), encoded.size());

            // Named by level only, so each picture replaces the previous one's files.
            const std::string path = dir / (std::string("l") + std::to_string(level) + ".png");
            // Writes the separate parts, while libpng below reads the joined bytes(), so both ways
            // of taking the result are tested.
            WriteFileAtomic(path, encoded.parts);
            // Needs pngcheck on the path. Its error output is merged into the report so that a
            // failure message shows it.
            const auto [status, report] = ekx::testing::Shell("pngcheck -v '" + path + "' 2>&1");
            EXPECT_EQ(status, 0) << report;
            EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;

            const Decoded d = Decode(file);
            ASSERT_TRUE(d.ok) << d.error;
            EXPECT_EQ(d.width, b.width());
            EXPECT_EQ(d.height, b.height());
            // Pixels alone would not show a paletted picture saved as true colour, as both decode
            // to the same RGB.
            EXPECT_EQ(d.format & PNG_FORMAT_FLAG_COLORMAP, indexed ? PNG_FORMAT_FLAG_COLORMAP : 0u);
            // EXPECT_TRUE rather than EXPECT_EQ, which would print both byte arrays on a
            // difference.
            EXPECT_TRUE(d.rgb == RgbOf(b)) << "pixels differ";

            // One filter byte, then the pixels: 333 true-colour pixels take 1 + 999 = 1000 bytes,
            // 157 paletted ones 158.
            const std::size_t row = 1 + (indexed ? 1 : 3) * std::size_t(b.width());
            const Layout l = LayoutOf(file, row * std::size_t(b.height()));
            EXPECT_EQ(l.types, indexed ? (std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"})
                                       : (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
            // Only the last chunk may be shorter. The bound is written i + 1 < size because size -
            // 1 would wrap if there were no IDAT.
            for (std::size_t i = 0; i + 1 < l.idatSizes.size(); ++i)
                EXPECT_EQ(l.idatSizes[i], 65535u) << "IDAT " << i << " of " << l.idatSizes.size();
            if (indexed) {
                // Holds for the four-colour picture too: its table is filled up to 256 entries of
                // 3 bytes.
                EXPECT_EQ(l.plte.size(), 768u) << "all 256 entries";
            }
            // Every row Sub-filtered.
            ASSERT_EQ(l.rows.size(), row * std::size_t(b.height()));
            // Sub is filter type 1 in PNG. The ASSERT on the size above keeps this index inside
            // the buffer.
            for (int y = 0; y < b.height(); ++y)
                EXPECT_EQ(l.rows[std::size_t(y) * row], 1) << "filter of row " << y;
        }
    }
    // The noise needs several chunks at every level, or the table above
    // would not show how the stream is cut.
    EXPECT_GT(LayoutOf(EncodeQuickPng(Noise(301, 200, 3), kMaxQuickPngLevel).bytes(), 3 * 301 * 200 + 200).idatSizes.size(), 2u);
}

TEST(QuickPng, HigherLevelsAreNoLargerOnAScreenshot)
{
    const Bitmap shot = Screenshot(640, 400);
    const std::size_t stored = EncodeQuickPng(shot, 0).size();
    // No level given: this measures the default that callers get.
    const std::size_t usual = EncodeQuickPng(shot).size();
    const std::size_t smallest = EncodeQuickPng(shot, kMaxQuickPngLevel).size();
    EXPECT_LT(usual, stored / 4);
    // Equality is allowed, as a higher level need not find anything more to save.
    EXPECT_LE(smallest, usual);
}

TEST(QuickPng, EmptyPicturesAndLevelsOutOfRangeAreErrors)
{
    // Width 0 with a valid height and the default level, so the empty size is the only reason to
    // throw.
    EXPECT_THROW(EncodeQuickPng(Bitmap(0, 4)), Error);
    // Levels out of range must throw, not be brought back into range; the 2x2 picture itself is
    // acceptable.
    for (const int level : {-1, 13, 100})
        EXPECT_THROW(EncodeQuickPng(Bitmap(2, 2), level), Error) << level;
}
