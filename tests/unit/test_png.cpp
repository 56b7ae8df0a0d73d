// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/output/Halftone.h"
#include "core/output/pngimage.h"

#include "support/Pictures.h"
#include "support/PngChunks.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

using namespace ekx;
using Bytes = std::vector<std::uint8_t>;

using ekx::testing::Shell;
using ekx::testing::TempDir;

namespace {

using Chunk = ekx::testing::PngChunk;
using ekx::testing::IdatStream;
using ekx::testing::Noise;

// Splits a PNG file into its chunks, checking the signature, the framing and
// every CRC with zlib's own crc32.
std::vector<Chunk> ParseChunks(const Bytes& file)
{
    // Failed checks here are only recorded, and the chunks are still returned, so a caller that
    // indexes the result first has to assert that enough of them exist.
    const ekx::testing::PngChunks r = ekx::testing::ReadPngChunks(file);
    EXPECT_TRUE(r.signature);
    EXPECT_EQ(r.fault, "");
    for (const Chunk& c : r.chunks)
        EXPECT_EQ(c.storedCrc, c.crc) << c.type << " CRC";
    return r.chunks;
}

std::vector<std::string> Types(const std::vector<Chunk>& chunks) { return ekx::testing::ChunkTypes(chunks); }

// Decompresses a complete zlib stream and expects it to fill z exactly. A truncated or corrupt
// stream shows up as a final code other than Z_STREAM_END, while the bytes recovered so far are
// still returned.
Bytes Inflate(const Bytes& z)
{
    z_stream s {};
    EXPECT_EQ(inflateInit(&s), Z_OK);
    Bytes out;
    std::uint8_t buf[65536];
    // zlib declares next_in without const, but inflate only reads from it.
    s.next_in = const_cast<Bytef*>(z.data());
    s.avail_in = uInt(z.size());
    int rc;
    // Z_OK means there is more to do. When the input runs out early, the next call makes no
    // progress and returns Z_BUF_ERROR, so the loop ends on bad input too.
    do {
        s.next_out = buf;
        s.avail_out = sizeof buf;
        rc = inflate(&s, Z_NO_FLUSH);
        // avail_out is what remained unused, so the difference is the number of bytes this round
        // produced.
        out.insert(out.end(), buf, buf + (sizeof buf - s.avail_out));
    } while (rc == Z_OK);
    EXPECT_EQ(rc, Z_STREAM_END);
    EXPECT_EQ(s.avail_in, 0u) << "bytes after the end of the deflate stream";
    inflateEnd(&s);
    return out;
}

// What the rows must decompress to: filter byte 1 then the Sub differences.
Bytes SubFiltered(const Bitmap& b)
{
    Bytes out;
    const bool rgb = b.format() == PixelFormat::pf24bit;
    // Distance in bytes to the same channel of the pixel on the left: three for colour, one for
    // palette indices.
    const std::size_t d = rgb ? 3 : 1;
    for (int y = 0; y < b.height(); ++y) {
        // Starts afresh for each row, so a difference never reaches back into the row above.
        Bytes raw;
        for (int x = 0; x < b.width(); ++x) {
            const std::uint8_t* p = b.scanLine(y);
            // A colour scan line holds blue, green, red, while the PNG rows want red, green, blue,
            // hence offsets 2, 1, 0. Palette indices are taken as they are.
            if (rgb)
                raw.insert(raw.end(), {p[3 * x + 2], p[3 * x + 1], p[3 * x]});
            else
                raw.push_back(p[x]);
        }
        out.push_back(1);
        // The first pixel has no left neighbour and is stored unchanged. The cast keeps the
        // difference modulo 256: 10 after 200 gives -190, stored as 66 (0x42).
        for (std::size_t i = 0; i < raw.size(); ++i)
            out.push_back(std::uint8_t(raw[i] - (i >= d ? raw[i - d] : 0)));
    }
    return out;
}

// Reference compressor for the byte comparison with the encoder's IDAT data. Window bits 15,
// memory level 8 and the default strategy all influence the output bytes, so changing any of them
// here can break that comparison.
Bytes Deflate(const Bytes& data, int level)
{
    z_stream s {};
    EXPECT_EQ(deflateInit2(&s, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound gives an upper limit for the compressed size, which lets a single Z_FINISH call
    // complete the stream. The surplus is cut off below by copying only total_out bytes.
    Bytes out(deflateBound(&s, uLong(data.size())));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = uInt(data.size());
    s.next_out = out.data();
    s.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    const Bytes produced(out.data(), out.data() + s.total_out);
    deflateEnd(&s);
    return produced;
}

// Encodes at level 9 unless told otherwise. A new TPNGObject starts at level 7, so tests comparing
// their own object with this result must set its level to match.
Bytes Png(const Bitmap& b, int level = 9)
{
    TPNGObject png;
    png.Assign(b);
    png.DeflateLevel = level;
    return png.SaveToBytes();
}

// Picture from rows of (r, g, b) triples.
Bitmap Rgb(int w, int h, const std::vector<int>& rgb)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Triples run row by row from the top. With w = 2, pixel (1, 1) starts at 3 * (1 * 2 +
            // 1) = 9, the tenth value.
            const int* p = &rgb[3 * (y * w + x)];
            b.setPixel(x, y, RGB(std::uint8_t(p[0]), std::uint8_t(p[1]), std::uint8_t(p[2])));
        }
    return b;
}

} // namespace

TEST(Png, WorkedExamplesGiveTheseHeadersAndRows)
{
    // Indices 5, 9, 9 become 5, 4, 0 after the Sub filter, because the left neighbour is one byte
    // away.
    Bitmap indexed(3, 1, PixelFormat::pf8bit);
    indexed.palette() = HalftonePalette();
    indexed.scanLine(0)[0] = 5;
    indexed.scanLine(0)[1] = 9;
    indexed.scanLine(0)[2] = 9;

    struct Case {
        const char* name;
        Bitmap picture;
        Bytes ihdr;
        Bytes rows;
    };
    // Each header is width and height as four bytes, high byte first, then bit depth 8 and colour
    // type 2 for RGB or 3 for indexed. In the 2x2 case the second row starts again with plain 7,
    // 8, 9, showing that nothing is subtracted across rows.
    const Case cases[] = {
        {"1x1", Rgb(1, 1, {1, 2, 3}), {0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}, {1, 1, 2, 3}},
        {"2x2 top row first", Rgb(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
         {0, 0, 0, 2, 0, 0, 0, 2, 8, 2, 0, 0, 0}, {1, 1, 2, 3, 3, 3, 3, 1, 7, 8, 9, 3, 3, 3}},
        {"Sub wraps", Rgb(2, 1, {200, 0, 0, 10, 0, 0}), {0, 0, 0, 2, 0, 0, 0, 1, 8, 2, 0, 0, 0},
         {1, 0xC8, 0, 0, 0x42, 0, 0}},
        {"indexed", indexed, {0, 0, 0, 3, 0, 0, 0, 1, 8, 3, 0, 0, 0}, {1, 5, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Chunk> chunks = ParseChunks(Png(c.picture));
        // Stops before chunks[0] is read if the file could not be split into at least a header,
        // data and end chunk.
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        EXPECT_EQ(chunks[0].data, c.ihdr);
        EXPECT_EQ(Inflate(IdatStream(chunks)), c.rows);
    }
}

TEST(Png, HoldsOnlyHeaderPaletteDataAndEnd)
{
    const Bitmap picture = Noise(40, 30, 1);
    // ReduceTo8Bit works in place, so a copy is reduced and the colour original stays available
    // for the first half.
    Bitmap reduced = picture;
    ReduceTo8Bit(reduced);

    const std::vector<Chunk> rgb = ParseChunks(Png(picture));
    EXPECT_EQ(Types(rgb), (std::vector<std::string> {"IHDR", "IDAT", "IEND"}));
    EXPECT_TRUE(rgb.back().data.empty());

    const std::vector<Chunk> pal = ParseChunks(Png(reduced));
    EXPECT_EQ(Types(pal), (std::vector<std::string> {"IHDR", "PLTE", "IDAT", "IEND"}));
    Bytes expected;
    for (const PaletteEntry& e : HalftonePalette())
        expected.insert(expected.end(), {e.r, e.g, e.b});
    EXPECT_EQ(pal[1].data, expected) << "PLTE lists the colour table in order, red green blue";
    EXPECT_EQ(Inflate(IdatStream(pal)), SubFiltered(reduced));
}

TEST(Png, ShortColourTableIsWrittenAsAllOf256Entries)
{
    Bitmap b(2, 1, PixelFormat::pf8bit);
    b.palette() = {{10, 20, 30}, {40, 50, 60}};
    b.scanLine(0)[1] = 1;
    const std::vector<Chunk> chunks = ParseChunks(Png(b));
    ASSERT_EQ(chunks[1].type, "PLTE");
    // 256 entries of three bytes. The two given colours fill the first six, and entries 2 to 255
    // are expected to be black.
    Bytes expected(768, 0);
    std::copy_n(Bytes {10, 20, 30, 40, 50, 60}.begin(), 6, expected.begin());
    EXPECT_EQ(chunks[1].data, expected);
}

TEST(Png, DeflateStreamIsSplitIntoFullIdatChunksAtTheLevelAsked)
{
    // Noise hardly compresses: about 3 x 400 x 300 bytes, several chunks.
    const Bitmap picture = Noise(400, 300, 7);
    for (const int level : {9, 7}) {
        SCOPED_TRACE(level);
        TPNGObject png;
        png.Assign(picture);
        // Level 7 is deliberately not assigned: that round checks the initial value and then
        // encodes with it.
        if (level == 9)
            png.DeflateLevel = 9;
        else
            EXPECT_EQ(png.DeflateLevel, 7) << "level of a new object";
        const std::vector<Chunk> chunks = ParseChunks(png.SaveToBytes());
        std::vector<std::size_t> sizes;
        for (const Chunk& c : chunks)
            if (c.type == "IDAT")
                sizes.push_back(c.data.size());
        // The filtered rows take 300 * (1 + 3 * 400) = 360300 bytes, about five and a half times
        // 65535, so nearly incompressible data must give at least five chunks.
        ASSERT_GE(sizes.size(), 5u);
        // The last chunk is left out here because it holds the remainder. The checks after the
        // loop require it to be neither empty nor oversized.
        for (std::size_t i = 0; i + 1 < sizes.size(); ++i)
            EXPECT_EQ(sizes[i], 65535u) << "IDAT " << i;
        EXPECT_GE(sizes.back(), 1u);
        EXPECT_LE(sizes.back(), 65535u);
        const Bytes filtered = SubFiltered(picture);
        EXPECT_EQ(Inflate(IdatStream(chunks)), filtered);
        // Stricter than the decompression check above, since streams made at different levels can
        // inflate to the same rows. This also pins the compression level and parameters.
        EXPECT_EQ(IdatStream(chunks), Deflate(filtered, level)) << "one zlib stream with the default parameters";
    }
}

TEST(Png, IsASnapshotAndEncodesTheSameEachTime)
{
    Bitmap picture = Noise(20, 10, 3);
    const Bytes before = Png(picture);
    TPNGObject png;
    png.Assign(picture);
    // Must equal the default level of Png(), or the bytes could differ from the reference for
    // reasons unrelated to the snapshot.
    png.DeflateLevel = 9;
    // Changes both pixels and format of the source after Assign. An object that still looked at
    // the caller's bitmap would now encode something else.
    picture.fill(RGB(1, 2, 3));
    ReduceTo8Bit(picture);
    EXPECT_EQ(png.SaveToBytes(), before);
    EXPECT_EQ(png.SaveToBytes(), before);

    Bytes stream = {0xAB};
    png.SaveToStream(stream);
    ASSERT_EQ(stream.size(), before.size() + 1) << "appends to what the stream holds";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), stream.begin() + 1));
}

TEST(Png, ClipboardFormatIsTheAssignedImage)
{
    const Bitmap rgb = Noise(9, 4, 5);
    Bitmap indexed = rgb;
    ReduceTo8Bit(indexed);
    // The cast gives both list elements the same pointer type, because indexed is not const and
    // rgb is.
    for (const Bitmap* b : {&rgb, static_cast<const Bitmap*>(&indexed)}) {
        TPNGObject png;
        png.Assign(*b);
        EXPECT_EQ(png.SaveToClipboardFormat(), *b);
    }
}

TEST(Png, NothingAssignedOrABadLevelIsAnError)
{
    TPNGObject png;
    EXPECT_THROW(png.SaveToBytes(), Error);
    // A picture with zero width counts as nothing to encode, just like no picture at all.
    png.Assign(Bitmap(0, 5));
    EXPECT_THROW(png.SaveToBytes(), Error);
    // A valid picture goes in first, so the level above zlib's maximum of 9 is the only cause left
    // for the error.
    png.Assign(Bitmap(1, 1));
    png.DeflateLevel = 10;
    Bytes stream = {1, 2};
    EXPECT_THROW(png.SaveToStream(stream), Error);
    EXPECT_EQ(stream, (Bytes {1, 2})) << "a failed save leaves the stream alone";
}

TEST(PngFile, ReplacesAnExistingFileAndSurvivesFailures)
{
    TempDir dir;
    const std::string path = dir / "out.png";
    // Far longer than the PNG of one pixel, so any leftover tail of the old file would make the
    // comparison fail.
    WriteFileAtomic(path, Bytes(100000, 'x'));
    TPNGObject png;
    png.Assign(Rgb(1, 1, {1, 2, 3}));
    png.DeflateLevel = 9;
    png.SaveToFile(path);
    EXPECT_EQ(ReadWholeFile(path), png.SaveToBytes()) << "content replaced, not overwritten in place";

    const Bytes good = ReadWholeFile(path);
    TPNGObject empty;
    EXPECT_THROW(empty.SaveToFile(path), Error);
    EXPECT_EQ(ReadWholeFile(path), good) << "a failed encoding leaves the file";

    EXPECT_THROW(png.SaveToFile(dir / "missing/out.png"), Error);
    // A directory that is not empty stands at the target path. Saving must fail and leave its
    // content as it was.
    std::filesystem::create_directory(dir / "folder");
    WriteFileAtomic(dir / "folder/keep", Bytes {7});
    EXPECT_THROW(png.SaveToFile(dir / "folder"), Error);
    EXPECT_EQ(ReadWholeFile(dir / "folder/keep"), Bytes {7});
    // Repeats the failing save from above to read the message. That the call throws is already
    // established there, so this block has no check for a missing exception.
    try {
        png.SaveToFile(dir / "missing/out.png");
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("out.png"), std::string::npos) << "the message names the file";
    }
}

TEST(PngFile, IndependentReadersAcceptItAndSeeOurPixels)
{
    TempDir dir;
    // A screenshot-like picture, one with several IDAT chunks, and indexed.
    Bitmap shot(123, 77);
    shot.fill(RGB(240, 240, 240));
    // Draws blocks 7 wide and 5 high, white where the sum of block numbers is divisible by 3. At y
    // = 10, x = 5 gives 0 + 2 and is blue, x = 7 gives 1 + 2 and is white.
    for (int y = 10; y < 60; ++y)
        for (int x = 5; x < 100; ++x)
            shot.setPixel(x, y, (x / 7 + y / 5) % 3 ? RGB(0, 84, 227) : RGB(255, 255, 255));
    Bitmap reduced = Noise(300, 200, 9);
    ReduceTo8Bit(reduced);
    const Bitmap noisy = Noise(320, 240, 11);

    struct Case {
        const char* name;
        const Bitmap* picture;
    };
    for (const Case c : {Case {"shot", &shot}, Case {"noisy", &noisy}, Case {"indexed", &reduced}}) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / (std::string(c.name) + ".png");
        TPNGObject png;
        png.Assign(*c.picture);
        png.DeflateLevel = 9;
        png.SaveToFile(path);

        // Needs pngcheck on the path. Error output is merged into the report so that a failure
        // shows the tool's own explanation.
        const auto [check, report] = Shell("pngcheck -v '" + path + "' 2>&1");
        EXPECT_EQ(check, 0) << report;
        EXPECT_NE(report.find("No errors detected"), std::string::npos) << report;

        // Decodes to bare 8-bit red, green, blue bytes without a header. Error output is dropped
        // here, and a failed conversion ends the test before its pixels are compared.
        const auto [convert, pixels] = Shell("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
        ASSERT_EQ(convert, 0);
        const Bitmap& b = *c.picture;
        Bytes expected;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                // The converter resolves palette indices to colours, so the expected bytes of an
                // indexed picture have to go through its palette as well.
                if (b.format() == PixelFormat::pf8bit) {
                    const PaletteEntry& e = b.palette()[b.scanLine(y)[x]];
                    expected.insert(expected.end(), {e.r, e.g, e.b});
                } else {
                    const std::uint32_t p = b.pixel(x, y);
                    expected.insert(expected.end(), {GetRValue(p), GetGValue(p), GetBValue(p)});
                }
            }
        EXPECT_TRUE(Bytes(pixels.begin(), pixels.end()) == expected) << "pixels differ";
    }
}
