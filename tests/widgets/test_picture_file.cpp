// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files given on the command line: the three formats by their
// content, transparency on white, and every file that cannot be opened
// refused with a French message naming it, before any large allocation.
#include "app/PictureFile.h"
#include "core/Errors.h"
#include "support/QtTestApp.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <optional>

namespace ekx {
namespace {

std::vector<std::uint8_t> Encoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return {bytes.begin(), bytes.end()};
}

QImage Sample()
{
    QImage image(3, 2, QImage::Format_RGB888);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                            qRgb(10, 20, 30), qRgb(255, 255, 255), qRgb(0, 0, 0)};
    for (int i = 0; i < 6; ++i)
        image.setPixel(i % 3, i / 3, colours[i]);
    return image;
}

// Blue, green, red of a pixel of the decoded picture.
std::array<int, 3> Pixel(const Bitmap& b, int x, int y)
{
    const std::uint8_t* p = b.scanLine(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// A PNG whose header announces another size (its checksum made right).
std::vector<std::uint8_t> PngAnnouncing(std::uint32_t width, std::uint32_t height)
{
    auto bytes = Encoded(QImage(1, 1, QImage::Format_RGB888), "png");
    std::uint8_t* ihdr = bytes.data() + 12; // "IHDR" then width, height
    for (int i = 0; i < 4; ++i) {
        ihdr[4 + i] = std::uint8_t(width >> (24 - 8 * i));
        ihdr[8 + i] = std::uint8_t(height >> (24 - 8 * i));
    }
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
        bool exact;
    } cases[] = {{"png", true}, {"bmp", true}, {"jpg", false}};
    // Blocks of 16 pixels, so that JPEG's colour subsampling keeps their middles.
    const QImage blocks = Sample().scaled(48, 32);
    for (const Case& c : cases) {
        const Bitmap b = DecodePictureFile(Encoded(blocks, c.format, 100), "x.png");
        ASSERT_EQ(b.width(), 48) << c.format;
        ASSERT_EQ(b.height(), 32) << c.format;
        ASSERT_EQ(b.format(), PixelFormat::pf24bit) << c.format;
        const std::array<int, 3> want[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {30, 20, 10}, {255, 255, 255}, {0, 0, 0}};
        for (int i = 0; i < 6; ++i) {
            const auto got = Pixel(b, i % 3 * 16 + 8, i / 3 * 16 + 8);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], want[i][k], c.exact ? 0 : 8) << c.format << " pixel " << i;
        }
    }
}

TEST(PictureFile, TransparencyOnWhite)
{
    testing::TestApp();
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));
    image.setPixel(1, 0, qRgba(255, 0, 0, 255));
    const Bitmap b = DecodePictureFile(Encoded(image, "png"), "a.png");
    EXPECT_EQ(Pixel(b, 0, 0), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(Pixel(b, 1, 0), (std::array<int, 3>{0, 0, 255}));
}

TEST(PictureFile, WhatCannotBeOpenedIsNamed)
{
    testing::TestApp();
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
        std::optional<std::string> message;
        try {
            DecodePictureFile(c.bytes, "dossier/fichier.png");
        } catch (const Error& e) {
            message = e.what();
        }
        ASSERT_TRUE(message) << c.what;
        EXPECT_NE(message->find("impossible d'ouvrir « dossier/fichier.png » : "), std::string::npos)
            << c.what << ": " << *message;
        EXPECT_NE(message->find(c.message), std::string::npos) << c.what << ": " << *message;
    }
}

} // namespace
} // namespace ekx
