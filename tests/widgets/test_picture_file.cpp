// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files given on the command line: the three formats by their
// content, transparency on white, and every file that cannot be opened
// refused with a French message naming it, before any large allocation.
#include "core/app/PictureFile.h"
#include "core/Errors.h"
#include "support/QtTestApp.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace ekx {
namespace {

// Checks DecodePictureFile on files built in memory, mostly encoded by Qt from small images. Its
// result is compared in two ways: with colours known in advance, read through Pixel, or with Qt's
// own decoding of the same bytes, through QtReading and Difference. Damaged or oversized files are
// made by cutting or patching a good PNG, and the text of the Error is then examined. A quality of
// -1 leaves the choice to Qt.
std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed save marks the test as failed but does not stop it, so the bytes returned may then
    // be empty.
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return {bytes.begin(), bytes.end()};
}

QImage Sample()
{
    QImage image(3, 2, QImage::Format_RGB888);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                            qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    // Fills row by row: i = 4, white, lands in column 1 of row 1.
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

// Blue, green, red of a pixel of the decoded picture.
std::array<int, 3> Pixel(const Bitmap& b, int x, int y)
{
    // Three bytes per pixel, so this holds for a pf24bit bitmap alone, and x and y must lie inside
    // it: x = 2 starts at byte 6 of the row.
    const std::uint8_t* p = b.scanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// A PNG whose header announces another size (its checksum made right).
std::vector<std::uint8_t> PngAnnouncing(std::uint32_t width, std::uint32_t height)
{
    auto bytes = Encoded(QImage(1, 1, QImage::Format_RGB888), "png");
    // The 8 bytes of the PNG signature and the 4 of the chunk's length come before the name.
    std::uint8_t* ihdr = bytes.data() + 12; // "IHDR" then width, height
    for (int i = 0; i < 4; ++i) {
        // PNG numbers have their high byte first: 40000 is written 0, 0, 0x9C, 0x40.
        ihdr[4 + i] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[8 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
    // The checksum covers the chunk's name and its 13 bytes of data, 17 in all, and is stored
    // right after them. Left wrong, it could get the file refused as damaged before its size is
    // looked at.
    const uLong crc = crc32(0, ihdr, 17);
    for (int i = 0; i < 4; ++i)
        ihdr[17 + i] = std::uint8_t(crc >> (24 - 8 * i));
    return bytes;
}

TEST(PictureFile, EachFormatByItsContent)
{
    testing::TestApp();
    struct Case {
        const char* format;
        // False for JPEG, which loses detail: each channel may then be off by up to 8.
        bool exact;
    } cases[] = {{"png", true}, {"bmp", true}, {"jpg", false}};
    // Blocks of 16 pixels, so that JPEG's colour subsampling keeps their middles.
    const QImage blocks = Sample().scaled(48, 32);
    for (const Case& c : cases) {
        // The name ends in .png for all three formats, so a decoder that went by the extension
        // would fail on two of them.
        const Bitmap b = DecodePictureFile(Encoded(blocks, c.format, 100), "x.png");
        ASSERT_EQ(b.width(), 48) << c.format;
        ASSERT_EQ(b.height(), 32) << c.format;
        ASSERT_EQ(b.format(), PixelFormat::pf24bit) << c.format;
        // In Pixel's order, blue first: the red of Sample() is {0, 0, 255} here, and its (10, 20,
        // 30) is {30, 20, 10}.
        const std::array<int, 3> want[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {30, 20, 10}, {255, 255, 255}, {0, 0, 0}};
        for (int i = 0; i < 6; ++i) {
            // The middle of block i: i = 4 gives x = 1 × 16 + 8 = 24 and y = 24.
            const auto got = Pixel(b, i % 3 * 16 + 8, i / 3 * 16 + 8);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[i][k], c.exact ? 0 : 8) << c.format << " pixel " << i;
        }
    }
}

// Qt's own reading of a file, laid on white: what the program showed
// before it read the files itself, for files that are whole.
QImage QtReading(const std::vector<std::uint8_t>& bytes)
{
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Off by default in Qt; without it the orientation of a JPEG would be ignored and the turned
    // files would not compare.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    QImage flat(image.size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels, and transparent parts of the picture let this colour
    // through.
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    // The painter must let go of the image before it is returned.
    painter.end();
    return flat;
}

// The largest difference of a channel between the two pictures.
int Difference(const Bitmap& ours, const QImage& theirs)
{
    // More than the 255 a channel can differ by, so no tolerance accepts it; returning now also
    // keeps the loops from reading outside the smaller picture.
    if (ours.width() != theirs.width() || ours.height() != theirs.height())
        return 1000;
    int worst = 0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb c = theirs.pixel(x, y);
            const auto p = Pixel(ours, x, y);
            worst = std::max({worst, std::abs(p[0] - qBlue(c)), std::abs(p[1] - qGreen(c)), std::abs(p[2] - qRed(c))});
        }
    return worst;
}

std::vector<std::uint8_t> ProgressiveJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QImage::save has no option for progressive files, so the writer is used directly.
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(true);
    EXPECT_TRUE(writer.write(image));
    return {bytes.begin(), bytes.end()};
}

// An Exif block giving an orientation (1 to 8), put after SOI.
std::vector<std::uint8_t> WithOrientation(std::vector<std::uint8_t> jpeg, int orientation)
{
    // The length, 34, counts itself and what follows but not the two marker bytes: 36 bytes in the
    // array less 2. It must follow any change to the block.
    const std::uint8_t app1[] = {0xFF, 0xE1, 0, 34, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(orientation), 0, 0, 0, 0, 0, 0};
    // SOI takes the first two bytes, so the block goes in at offset 2. The file is taken by value
    // and the caller's copy stays as it was, ready for the next orientation.
    jpeg.insert(jpeg.begin() + 2, std::begin(app1), std::end(app1));
    return jpeg;
}

TEST(PictureFile, WholeFilesShowAsQtShowedThem)
{
    testing::TestApp();
    // An odd size, so that rows do not end on a round number of bytes: 37 × 3 = 111 bytes are
    // padded to 112 in a BMP, and one bit per pixel leaves the last byte partly used.
    QImage colours(37, 23, QImage::Format_ARGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixel(x, y, qRgba(x * 7, y * 11, (x * y) & 255, (x * 13 + y * 5) & 255));
    const QImage opaque = colours.convertToFormat(QImage::Format_RGB888);
    QImage indexed = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        int tolerance; // laying transparency on white rounds its own way
    } cases[] = {
        {"png rgb", Encoded(opaque, "png"), 0},
        {"png rgba", Encoded(colours, "png"), 1},
        {"png grey", Encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "png"), 0},
        {"png grey 16", Encoded(opaque.convertToFormat(QImage::Format_Grayscale16), "png"), 0},
        {"png rgba 16", Encoded(colours.convertToFormat(QImage::Format_RGBA64), "png"), 1},
        {"png palette", Encoded(indexed, "png"), 0},
        {"png mono", Encoded(opaque.convertToFormat(QImage::Format_Mono), "png"), 0},
        {"bmp rgb", Encoded(opaque, "bmp"), 0},
        {"bmp rgba", Encoded(colours, "bmp"), 1},
        {"bmp palette", Encoded(indexed, "bmp"), 0},
        {"bmp mono", Encoded(opaque.convertToFormat(QImage::Format_Mono), "bmp"), 0},
        {"jpeg", Encoded(opaque, "jpg", 90), 0},
        {"jpeg grey", Encoded(opaque.convertToFormat(QImage::Format_Grayscale8), "jpg", 90), 0},
        {"jpeg progressive", ProgressiveJpeg(opaque), 0},
    };
    // Both sides decode the same bytes, so even JPEG can be held to a difference of 0: what
    // encoding lost is lost for both.
    for (const Case& c : cases)
        EXPECT_LE(Difference(DecodePictureFile(c.file, "x"), QtReading(c.file)), c.tolerance) << c.what;
    const auto jpeg = Encoded(opaque, "jpg", 90);
    // Orientations 5 to 8 swap the sides, 37 × 23 becoming 23 × 37; a file left unturned would
    // fail on its size alone.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto turned = WithOrientation(jpeg, orientation);
        EXPECT_EQ(Difference(DecodePictureFile(turned, "x"), QtReading(turned)), 0) << "orientation " << orientation;
    }
}

TEST(PictureFile, TransparencyOnWhite)
{
    testing::TestApp();
    QImage image(2, 1, QImage::Format_ARGB32);
    // Black under full transparency: it must come out white, with nothing of the hidden colour
    // left.
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const Bitmap b = DecodePictureFile(Encoded(image, "png"), "a.png");
    // The outer parentheses keep the macro from taking the commas between the braces for its own.
    EXPECT_EQ(Pixel(b, 0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(b, 1, 0), (std::array<int, 3>{0, 0, 255}));
}

TEST(PictureFile, WhatCannotBeOpenedIsNamed)
{
    testing::TestApp();
    // Signature and header chunk take 33 bytes. Cut at 20, the file stops between the width and
    // the height; cut at 40, the header is whole but the next chunk has barely begun.
    const auto png = Encoded(Sample(), "png");
    const std::string text = "not a picture\n";
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"empty", {}, "ce n'est pas une image PNG, JPEG ou BMP"},
        {"text", {text.begin(), text.end()}, "ce n'est pas une image PNG, JPEG ou BMP"},
        {"gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}, "ce n'est pas une image PNG, JPEG ou BMP"},
        {"truncated png", {png.begin(), png.begin() + 20}, "image PNG illisible"},
        {"png without its pixels", {png.begin(), png.begin() + 40}, "image PNG illisible"},
        {"bmp header only", {'B', 'M', 0, 0}, "image BMP illisible"},
        {"too wide", PngAnnouncing(40000, 1), "l'image fait 40000 × 1 pixels"},
        {"too many pixels", PngAnnouncing(32000, 32000), "l'image fait 32000 × 32000 pixels"},
    };
    for (const Case& c : cases) {
        // Stays empty when nothing is thrown, which the ASSERT below reports before the text is
        // used.
        std::optional<std::string> message;
        try {
            DecodePictureFile(c.bytes, "dossier/fichier.png");
        } catch (const Error& e) {
            message = e.what();
        }
        ASSERT_TRUE(message) << c.what;
        // The path must appear as it was given, folder included, and the reason for the refusal is
        // looked for separately.
        EXPECT_NE(message->find("impossible d'ouvrir « dossier/fichier.png » : "), std::string::npos)
            << c.what << ": " << *message;
        EXPECT_NE(message->find(c.message), std::string::npos) << c.what << ": " << *message;
    }
}

} // namespace
} // namespace ekx
