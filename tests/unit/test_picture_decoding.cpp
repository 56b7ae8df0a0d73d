// SPDX-License-Identifier: GPL-3.0-or-later
// The picture files a user opens, read without Qt: each kind of PNG, JPEG
// and BMP gives its pixels, every one written by the decoder (the same
// picture whatever the memory held before, and, under valgrind, every byte
// defined); a file cut inside its pixel data, or made to cost minutes, is
// refused at once with the file's name. The files are built here, byte by
// byte or through zlib and libjpeg, so that each shows one fault.
#include "core/app/PictureDecoders.h"
#include "core/app/PictureFile.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/output/QuickPng.h"

#include "support/Pictures.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if __has_include(<valgrind/memcheck.h>)
#include <valgrind/memcheck.h>
#else
#define VALGRIND_CHECK_MEM_IS_DEFINED(p, n) 0
#endif

using namespace ekx;

namespace {

using Bytes = std::vector<std::uint8_t>;
const std::string kName = "dossier/image";

using ekx::testing::Pattern;

// Decoded twice, over two different fills: a pixel the decoder leaves
// unwritten shows as a difference (and as undefined bytes under valgrind).
Bitmap Decode(const Bytes& file)
{
    const Bitmap a = DecodePictureFile(file, kName, 0x00);
    const Bitmap b = DecodePictureFile(file, kName, 0xA5);
    EXPECT_TRUE(a == b) << "pixels left as the memory held them";
    for (int y = 0; y < a.height(); ++y)
        EXPECT_EQ(VALGRIND_CHECK_MEM_IS_DEFINED(a.scanLine(y), std::size_t(a.width()) * 3), 0) << "row " << y;
    return a;
}

// The message, or "accepted".
std::string Refusal(const Bytes& file)
{
    try {
        DecodePictureFile(file, kName);
    } catch (const Error& e) {
        return e.what();
    }
    return "accepted";
}

std::array<int, 3> Rgb(const Bitmap& b, int x, int y)
{
    const std::uint8_t* p = b.scanLine(y) + 3 * x;
    return {p[2], p[1], p[0]};
}

void Put32(Bytes& v, std::size_t at, std::uint32_t x, bool big = false)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = std::uint8_t(x >> (big ? 24 - 8 * i : 8 * i));
}

void Append(Bytes& v, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        v.push_back(std::uint8_t(b));
}

// --- PNG, chunk by chunk ------------------------------------------------

void Chunk(Bytes& png, const char* type, const Bytes& data)
{
    const std::size_t at = png.size();
    png.resize(at + 8);
    Put32(png, at, std::uint32_t(data.size()), true);
    std::memcpy(&png[at + 4], type, 4);
    png.insert(png.end(), data.begin(), data.end());
    const uLong crc = crc32(0, &png[at + 4], uInt(4 + data.size()));
    png.resize(png.size() + 4);
    Put32(png, png.size() - 4, std::uint32_t(crc), true);
}

Bytes Deflated(const Bytes& raw)
{
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

struct PngSpec {
    int width, height, depth, colourType;
    bool interlaced = false;
    int bytesPerPixel = 1; // whole bytes per pixel when interlaced
    Bytes plte = {}, trns = {};
};

// `rows` are the picture's rows as PNG stores them unfiltered (packed when
// less than 8 bits); an interlaced file takes them apart in Adam7's passes.
Bytes Png(const PngSpec& s, const std::vector<Bytes>& rows, std::size_t keepRawBytes = SIZE_MAX)
{
    Bytes raw;
    if (!s.interlaced) {
        for (const Bytes& r : rows) {
            raw.push_back(0);
            raw.insert(raw.end(), r.begin(), r.end());
        }
    } else {
        const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : passes) {
            if (p[0] >= s.width)
                continue;
            for (int y = p[1]; y < s.height; y += p[3]) {
                raw.push_back(0);
                for (int x = p[0]; x < s.width; x += p[2])
                    for (int k = 0; k < s.bytesPerPixel; ++k)
                        raw.push_back(rows[std::size_t(y)][std::size_t(x * s.bytesPerPixel + k)]);
            }
        }
    }
    if (keepRawBytes < raw.size())
        raw.resize(keepRawBytes);
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr(13);
    Put32(ihdr, 0, std::uint32_t(s.width), true);
    Put32(ihdr, 4, std::uint32_t(s.height), true);
    ihdr[8] = std::uint8_t(s.depth);
    ihdr[9] = std::uint8_t(s.colourType);
    ihdr[12] = s.interlaced ? 1 : 0;
    Chunk(png, "IHDR", ihdr);
    if (!s.plte.empty())
        Chunk(png, "PLTE", s.plte);
    if (!s.trns.empty())
        Chunk(png, "tRNS", s.trns);
    Chunk(png, "IDAT", Deflated(raw));
    Chunk(png, "IEND", {});
    return png;
}

// --- JPEG, through libjpeg ----------------------------------------------

struct JpegSpec {
    J_COLOR_SPACE in = JCS_RGB; // JCS_GRAYSCALE or JCS_CMYK too
    bool progressive = false;
    int quality = 95;
};

// `samples` holds width × height × components bytes.
Bytes Jpeg(int width, int height, const Bytes& samples, const JpegSpec& s)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = s.in == JCS_GRAYSCALE ? 1 : s.in == JCS_CMYK ? 4 : 3;
    c.in_color_space = s.in;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.in == JCS_CMYK)
        c.write_Adobe_marker = TRUE;
    if (s.in != JCS_GRAYSCALE)
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1; // no colour subsampling
    if (s.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[std::size_t(c.next_scanline) * width * c.input_components]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes file(out, out + size);
    std::free(out);
    return file;
}

// Four flat quadrants: red, green / blue, white (as R, G, B samples).
Bytes Quadrants(int w, int h)
{
    Bytes s;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int q = (y >= h / 2) * 2 + (x >= w / 2);
            const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
            Append(s, {colours[q][0], colours[q][1], colours[q][2]});
        }
    return s;
}

// An APP1 Exif block giving an orientation, put after SOI.
Bytes WithOrientation(Bytes jpeg, int orientation, bool bigEndian)
{
    Bytes tiff = bigEndian ? Bytes{'M', 'M', 0, 42, 0, 0, 0, 8} : Bytes{'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto u16 = [&](int v) { bigEndian ? Append(tiff, {v >> 8, v & 255}) : Append(tiff, {v & 255, v >> 8}); };
    u16(1);              // one entry
    u16(0x0112);         // orientation
    u16(3);              // SHORT
    bigEndian ? Append(tiff, {0, 0, 0, 1}) : Append(tiff, {1, 0, 0, 0});
    u16(orientation);
    u16(0);
    Append(tiff, {0, 0, 0, 0}); // no next directory
    Bytes app1 = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    app1[2] = std::uint8_t((app1.size() - 2) >> 8);
    app1[3] = std::uint8_t(app1.size() - 2);
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    return jpeg;
}

// An 8 × 8 grey progressive JPEG: a DC scan, then `acScans` AC scans that
// each hold one end-of-band code. Every scan is valid and nearly empty, as
// in a file made to keep a decoder busy.
Bytes ManyScans(int acScans, int width = 8, int height = 8)
{
    Bytes j = {0xFF, 0xD8};
    Append(j, {0xFF, 0xDB, 0, 67, 0});
    j.insert(j.end(), 64, 1);
    Append(j, {0xFF, 0xC2, 0, 11, 8, height >> 8, height & 255, width >> 8, width & 255, 1, 1, 0x11, 0});
    // One-code tables: "0" means a DC difference of 0, or the end of the band.
    for (int table : {0x00, 0x10}) {
        Append(j, {0xFF, 0xC4, 0, 20, table, 1});
        j.insert(j.end(), 15, 0);
        j.push_back(0);
    }
    const int blocks = ((width + 7) / 8) * ((height + 7) / 8);
    const auto data = [&](int codes) { // that many "0" bits, padded with ones
        for (int bits = 0; bits < codes; bits += 8)
            j.push_back(std::uint8_t(codes - bits >= 8 ? 0x00 : 0xFF >> (codes - bits)));
    };
    Append(j, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 0, 0});
    data(blocks);
    for (int i = 0; i < acScans; ++i) {
        Append(j, {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 1, 63, 0});
        data(blocks);
    }
    Append(j, {0xFF, 0xD9});
    return j;
}

// --- BMP ------------------------------------------------------------------

// An 8 or 4-bit run-length encoded BMP with a 4-colour table.
Bytes RleBmp(int width, int height, int bpp, const Bytes& runs)
{
    const std::uint32_t offset = 14 + 40 + 4 * 4;
    Bytes b(offset, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(offset + runs.size()));
    Put32(b, 10, offset);
    Put32(b, 14, 40);
    Put32(b, 18, std::uint32_t(width));
    Put32(b, 22, std::uint32_t(height));
    b[26] = 1;
    b[28] = std::uint8_t(bpp);
    b[30] = bpp == 8 ? 1 : 2;
    Put32(b, 34, std::uint32_t(runs.size()));
    b[46] = 4;
    const int table[4][3] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}; // R, G, B
    for (int i = 0; i < 4; ++i) {
        b[54 + 4 * i] = std::uint8_t(table[i][2]);
        b[55 + 4 * i] = std::uint8_t(table[i][1]);
        b[56 + 4 * i] = std::uint8_t(table[i][0]);
    }
    b.insert(b.end(), runs.begin(), runs.end());
    return b;
}

const std::array<int, 3> kTable[4] = {{10, 20, 30}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

std::string Rows(const Bitmap& b)
{
    std::string s;
    for (int y = 0; y < b.height(); ++y, s += '/')
        for (int x = 0; x < b.width(); ++x)
            for (int i = 0; i < 4; ++i)
                if (Rgb(b, x, y) == kTable[i])
                    s += char('0' + i);
    return s;
}

// --- The cases ----------------------------------------------------------

TEST(PictureDecoding, PngOfEveryKindGivesItsPixels)
{
    // 24-bit, filtered, as the program writes it.
    const Bitmap pattern = Pattern(21, 13);
    const Bytes quick = EncodeQuickPng(pattern, 6).bytes();
    EXPECT_TRUE(Decode(quick) == pattern);

    // Grey 8-bit and RGBA 8-bit interlaced (rows of every pass), grey
    // 16-bit, 1-bit grey, 2-bit palette with transparency.
    const int w = 13, h = 11;
    std::vector<Bytes> grey, rgba, grey16, mono, indexed;
    for (int y = 0; y < h; ++y) {
        grey.emplace_back();
        rgba.emplace_back();
        grey16.emplace_back();
        mono.emplace_back((w + 7) / 8, 0);
        indexed.emplace_back((w + 3) / 4, 0);
        for (int x = 0; x < w; ++x) {
            const int g = (x * 19 + y * 23) & 255;
            grey.back().push_back(std::uint8_t(g));
            Append(rgba.back(), {x * 10, y * 20, 200, (x + y) % 2 ? 255 : 0});
            Append(grey16.back(), {g, g}); // 257 g: g again on 8 bits
            if ((x + y) % 3 == 0)
                mono.back()[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            indexed.back()[std::size_t(x / 4)] |= std::uint8_t(((x + 2 * y) % 4) << (6 - 2 * (x % 4)));
        }
    }
    const Bitmap g8 = Decode(Png({w, h, 8, 0, true, 1}, grey));
    const Bitmap c8 = Decode(Png({w, h, 8, 6, true, 4}, rgba));
    const Bitmap g16 = Decode(Png({w, h, 16, 0}, grey16));
    const Bitmap g1 = Decode(Png({w, h, 1, 0}, mono));
    const Bitmap p2 = Decode(Png({w, h, 2, 3, false, 1, {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}, {255, 255, 255, 0}}, indexed));
    for (const Bitmap* b : {&g8, &c8, &g16, &g1, &p2}) {
        ASSERT_EQ(b->width(), w);
        ASSERT_EQ(b->height(), h);
    }
    const std::array<int, 3> palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}; // the last transparent
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int g = (x * 19 + y * 23) & 255;
            EXPECT_EQ(Rgb(g8, x, y), (std::array<int, 3>{g, g, g})) << x << "," << y;
            EXPECT_EQ(Rgb(g16, x, y), (std::array<int, 3>{g, g, g})) << x << "," << y;
            const int m = (x + y) % 3 == 0 ? 255 : 0;
            EXPECT_EQ(Rgb(g1, x, y), (std::array<int, 3>{m, m, m})) << x << "," << y;
            const std::array<int, 3> colour = (x + y) % 2 ? std::array<int, 3>{x * 10, y * 20, 200} : std::array<int, 3>{255, 255, 255};
            EXPECT_EQ(Rgb(c8, x, y), colour) << x << "," << y;
            EXPECT_EQ(Rgb(p2, x, y), palette[(x + 2 * y) % 4]) << x << "," << y;
        }
}

TEST(PictureDecoding, JpegOfEveryKindGivesItsPixels)
{
    const int w = 32, h = 16;
    const Bytes rgb = Quadrants(w, h);
    Bytes grey, cmyk;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        grey.push_back(rgb[i + 1]);
        // Stored inverted, as Adobe's programs write CMYK (255 is no ink):
        // cyan's complement is red, and there is no black.
        Append(cmyk, {rgb[i], rgb[i + 1], rgb[i + 2], 255});
    }
    struct Case {
        const char* what;
        Bytes file;
        bool grey;
    } cases[] = {
        {"baseline", Jpeg(w, h, rgb, {}), false},
        {"progressive", Jpeg(w, h, rgb, {JCS_RGB, true}), false},
        {"grey", Jpeg(w, h, grey, {JCS_GRAYSCALE}), true},
        {"cmyk", Jpeg(w, h, cmyk, {JCS_CMYK}), false},
    };
    const std::array<int, 3> want[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (const Case& c : cases) {
        const Bitmap b = Decode(c.file);
        ASSERT_EQ(b.width(), w) << c.what;
        ASSERT_EQ(b.height(), h) << c.what;
        for (int q = 0; q < 4; ++q) {
            const auto got = Rgb(b, (q % 2) * w / 2 + 4, (q / 2) * h / 2 + 4);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], c.grey ? want[q][1] : want[q][k], 6) << c.what << " quadrant " << q;
        }
    }
}

TEST(PictureDecoding, JpegExifOrientationIsApplied)
{
    // 32 × 16 stored; for each orientation, the shown size and where the
    // stored red (top left) and blue (bottom left) quadrants go.
    const Bytes plain = Jpeg(32, 16, Quadrants(32, 16), {});
    struct Case {
        int orientation, width, height;
        std::array<int, 2> red, blue; // a point inside each
    } cases[] = {
        {1, 32, 16, {4, 4}, {4, 12}},   {2, 32, 16, {28, 4}, {28, 12}}, {3, 32, 16, {28, 12}, {28, 4}},
        {4, 32, 16, {4, 12}, {4, 4}},   {5, 16, 32, {4, 4}, {12, 4}},   {6, 16, 32, {12, 4}, {4, 4}},
        {7, 16, 32, {12, 28}, {4, 28}}, {8, 16, 32, {4, 28}, {12, 28}},
    };
    for (const Case& c : cases)
        for (bool big : {false, true}) {
            const Bitmap b = Decode(WithOrientation(plain, c.orientation, big));
            ASSERT_EQ(b.width(), c.width) << c.orientation;
            ASSERT_EQ(b.height(), c.height) << c.orientation;
            EXPECT_GT(Rgb(b, c.red[0], c.red[1])[0], 240) << c.orientation;
            EXPECT_LT(Rgb(b, c.red[0], c.red[1])[2], 15) << c.orientation;
            EXPECT_GT(Rgb(b, c.blue[0], c.blue[1])[2], 240) << c.orientation;
            EXPECT_LT(Rgb(b, c.blue[0], c.blue[1])[0], 15) << c.orientation;
        }
    // A block that says nothing sensible leaves the picture as stored.
    Bytes odd = WithOrientation(plain, 9, false);
    EXPECT_EQ(Decode(odd).width(), 32);
    EXPECT_EQ(ExifOrientation(reinterpret_cast<const std::uint8_t*>("Exif\0\0MM\0*\0\0\0\x08\xff\xff"), 16), 1);
}

TEST(PictureDecoding, BmpRunsGiveTheirPixelsAndSkippedOnesTheFirstColour)
{
    // 8-bit: a run, literal indices, end of line, a delta, an early end.
    const Bytes rle8 = RleBmp(5, 4, 8, {3, 1, 0, 3, 2, 3, 1, 0, /* row 0: 1 1 1 2 3 + pad */
                                        0, 0,                   /* end of row 0 */
                                        2, 3, 0, 2, 2, 1, 1, 2, /* row 1: 3 3, delta to x 4 row 2, 2 */
                                        0, 1});                 /* the rest as index 0 */
    EXPECT_EQ(Rows(Decode(rle8)), "00000/00002/33000/11123/");
    // 4-bit: alternating run, literal nibbles, then rows to the top.
    const Bytes rle4 = RleBmp(4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x32, 0x10, 0, 0, 0, 1});
    EXPECT_EQ(Rows(Decode(rle4)), "3210/1212/");
}

TEST(PictureDecoding, FilesCutOrMadeToCostMinutesAreRefusedWithTheirName)
{
    // A 60-byte BMP announcing 1000 × 1000 pixels.
    Bytes bmp60 = EncodeBmp(Pattern(2, 2));
    bmp60.resize(60);
    Put32(bmp60, 18, 1000);
    Put32(bmp60, 22, 1000);
    const Bytes bmp64 = EncodeBmp(Pattern(64, 64));
    const Bytes bmpCut(bmp64.begin(), bmp64.begin() + 154);
    const Bytes bmpHalf(bmp64.begin(), bmp64.begin() + bmp64.size() / 2);
    const Bytes rle = RleBmp(5, 4, 8, {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1});
    const Bytes rleCut(rle.begin(), rle.end() - 3);

    const Bitmap pattern = Pattern(64, 64);
    const Bytes png = EncodeQuickPng(pattern, 1).bytes();
    const Bytes pngCut(png.begin(), png.begin() + png.size() / 2);
    Bytes pngCrc = png;
    pngCrc[png.size() - 12 - 5] ^= 1; // a byte of the last IDAT: its checksum no longer matches
    // Chunks whole, checksums right, but the image data stops after row 1.
    std::vector<Bytes> rows(8, Bytes(8, 77));
    const Bytes pngShort = Png({8, 8, 8, 0}, rows, 2 * 9);

    Bytes samples(64 * 64 * 3);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = std::uint8_t(i * 2654435761u >> 24); // noise, so that every block has data
    const Bytes jpeg = Jpeg(64, 64, samples, {});
    const Bytes jpegCut(jpeg.begin(), jpeg.begin() + jpeg.size() * 2 / 3);
    const Bytes progressive = Jpeg(64, 64, samples, {JCS_RGB, true});
    const Bytes progressiveCut(progressive.begin(), progressive.begin() + progressive.size() * 2 / 3);
    // A small file announcing 16384 × 8192 pixels (within the limit).
    std::size_t scan = 2;
    while (scan + 1 < jpeg.size() && !(jpeg[scan] == 0xFF && jpeg[scan + 1] == 0xDA))
        ++scan;
    Bytes jpegHuge(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(scan + 100));
    for (std::size_t i = 2; i + 8 < jpegHuge.size(); ++i)
        if (jpegHuge[i] == 0xFF && jpegHuge[i + 1] == 0xC0) {
            jpegHuge[i + 5] = 0x20, jpegHuge[i + 6] = 0x00, jpegHuge[i + 7] = 0x40, jpegHuge[i + 8] = 0x00;
            break;
        }
    // Coded data damaged in ways libjpeg goes on through with grey or
    // garbage, saying so only in a warning (djpeg prints it).
    const std::size_t data = scan + 2 + (std::size_t(jpeg[scan + 2]) << 8 | jpeg[scan + 3]);
    const std::size_t end = jpeg.size() - 2; // the end marker
    const Bytes eoi = {0xFF, 0xD9};
    Bytes jpegCutClosed = jpegCut;
    jpegCutClosed.insert(jpegCutClosed.end(), eoi.begin(), eoi.end());
    Bytes progressiveCutClosed = progressiveCut;
    progressiveCutClosed.insert(progressiveCutClosed.end(), eoi.begin(), eoi.end());
    Bytes jpegScrambled = jpeg, jpegZeroMiddle = jpeg, jpegZeroTail = jpeg;
    for (std::size_t i = data + (end - data) / 3; i < data + (end - data) / 2; ++i) {
        jpegScrambled[i] = std::uint8_t((i * 2654435761u >> 13) & 0x7F); // no marker made
        jpegZeroMiddle[i] = 0;
    }
    for (std::size_t i = data + (end - data) * 2 / 3; i < end; ++i)
        jpegZeroTail[i] = 0;
    Bytes jpegWide = jpegHuge;
    for (std::size_t i = 2; i + 8 < jpegWide.size(); ++i)
        if (jpegWide[i] == 0xFF && jpegWide[i + 1] == 0xC0) {
            jpegWide[i + 5] = 0x00, jpegWide[i + 6] = 0x01, jpegWide[i + 7] = 0x9C, jpegWide[i + 8] = 0x40;
            break;
        }

    const std::string cut = " : image BMP illisible, fichier tronqué ou endommagé.";
    struct Case {
        const char* what;
        const Bytes& file;
        std::string message;
    } cases[] = {
        {"60-byte bmp of 1000 × 1000", bmp60, cut},
        {"bmp cut at 154 bytes", bmpCut, cut},
        {"bmp cut inside its rows", bmpHalf, cut},
        {"run-length bmp cut before its end", rleCut, cut},
        {"png cut inside IDAT", pngCut, " : image PNG illisible, fichier tronqué ou endommagé."},
        {"png with a damaged IDAT", pngCrc, " : image PNG illisible, fichier tronqué ou endommagé."},
        {"png whose image data stops early", pngShort, " : image PNG illisible, fichier tronqué ou endommagé."},
        {"jpeg cut inside its scan", jpegCut, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"progressive jpeg cut", progressiveCut, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"jpeg cut, then closed by an end marker", jpegCutClosed, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"progressive jpeg cut, then closed", progressiveCutClosed, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"jpeg with scrambled data in its middle", jpegScrambled, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"jpeg with zeros in its middle", jpegZeroMiddle, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"jpeg whose last third is zeros", jpegZeroTail, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"small jpeg of 16384 × 8192", jpegHuge, " : image JPEG illisible, fichier tronqué ou endommagé."},
        {"jpeg too wide", jpegWide, " : l'image fait 40000 × 1 pixels, au-delà de ce que le programme traite."},
        {"5000 empty scans", ManyScans(5000),
         " : image JPEG progressive en plus de " + std::to_string(kMaxJpegScans) + " passes, au-delà de ce que le programme traite."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Refusal(c.file), "impossible d'ouvrir « " + kName + " »" + c.message) << c.what;

    // The same kinds of file, whole, open.
    EXPECT_EQ(Decode(bmp64).height(), 64);
    EXPECT_EQ(Decode(rle).height(), 4);
    EXPECT_TRUE(Decode(png) == pattern);
    EXPECT_EQ(Decode(Png({8, 8, 8, 0}, rows)).height(), 8);
    EXPECT_EQ(Decode(jpeg).width(), 64);
    EXPECT_EQ(Decode(progressive).width(), 64);
    // What libjpeg warns about without harm to the picture: padding before
    // the end marker, bytes after it.
    Bytes padded = jpeg;
    padded.insert(padded.end() - 2, {0x00, 0x00});
    Bytes trailing = jpeg;
    trailing.insert(trailing.end(), 100, 0x42);
    EXPECT_TRUE(Decode(padded) == Decode(jpeg));
    EXPECT_TRUE(Decode(trailing) == Decode(jpeg));
    // As many scans as a careful encoder writes, and more, are read.
    const Bitmap scans = Decode(ManyScans(kMaxJpegScans - 1, 24, 16));
    EXPECT_EQ(scans.width(), 24);
    EXPECT_EQ(Rgb(scans, 5, 5), (std::array<int, 3>{128, 128, 128}));
}

// Megabytes the process grew by while it decoded the file, measured in a
// child of its own (255 when it crashed).
long GrowthMb(const Bytes& file)
{
    const pid_t child = fork();
    if (child == 0) {
        rusage before {}, after {};
        getrusage(RUSAGE_SELF, &before);
        try {
            DecodePictureFile(file, kName);
        } catch (const Error&) {
        }
        getrusage(RUSAGE_SELF, &after);
        _exit(int(std::min<long>(254, (after.ru_maxrss - before.ru_maxrss) / 1024)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST(PictureDecoding, ChunksAnnouncingGigabytesCostNothing)
{
    // A 44-byte file: the header of a 16 × 16 picture, then a chunk that
    // says it holds 2 GiB, of which 3 bytes are there.
    Bytes head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Bytes ihdr(13, 0);
    Put32(ihdr, 0, 16, true);
    Put32(ihdr, 4, 16, true);
    ihdr[8] = 8, ihdr[9] = 2;
    Chunk(head, "IHDR", ihdr);
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sCAL", "pCAL", "sPLT", "iCCP", "quUx"}) {
        Bytes file = head;
        file.resize(file.size() + 8);
        Put32(file, file.size() - 8, 0x7FFFFFF0, true);
        std::memcpy(&file[file.size() - 4], type, 4);
        Append(file, {'a', 'b', 'c'});
        EXPECT_EQ(Refusal(file), "impossible d'ouvrir « " + kName + " » : image PNG illisible, fichier tronqué ou endommagé.")
            << type;
        EXPECT_LT(GrowthMb(file), 50) << type;
    }

    // Chunks of text, large or many, are passed over in a picture that opens.
    const Bitmap pattern = Pattern(8, 8);
    const Bytes png = EncodeQuickPng(pattern, 1).bytes();
    Bytes withText(png.begin(), png.begin() + 33); // signature and header
    Bytes words(9u << 20, 'x');
    std::memcpy(words.data(), "Comment\0", 8);
    Chunk(withText, "tEXt", words);
    for (int i = 0; i < 2000; ++i)
        Chunk(withText, "tEXt", {'a', 0, 'b'});
    withText.insert(withText.end(), png.begin() + 33, png.end());
    EXPECT_TRUE(Decode(withText) == pattern);
}

} // namespace
