// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PictureFile.h"

#include "core/Errors.h"
#include "core/Limits.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstring>

namespace ekx {

namespace {

// The formats we read, by their signature: Qt has more readers (and
// plugins) than the picture files the program is meant to open.
const char* FormatOf(const std::vector<std::uint8_t>& b)
{
    // The length is tested first, so memcmp never reads past a short buffer; an empty file matches
    // nothing and gets nullptr.
    const auto starts = [&](const char* magic, std::size_t n) {
        return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return "png";
    if (starts("\xff\xd8\xff", 3))
        return "jpeg";
    if (starts("BM", 2))
        return "bmp";
    return nullptr;
}

} // namespace

Bitmap DecodePictureFile(const std::vector<std::uint8_t>& bytes, const std::string& shownName)
{
    const std::string file = "« " + shownName + " »";
    const char* format = FormatOf(bytes);
    if (!format)
        throw Error("impossible d'ouvrir " + file + " : ce n'est pas une image PNG, JPEG ou BMP.");
    const std::string kind = format == std::string("jpeg") ? "JPEG" : format == std::string("png") ? "PNG" : "BMP";

    // fromRawData copies nothing: data, and the buffer reading through it, are valid only as long
    // as bytes, which outlives them here.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true); // a photo's orientation, as viewers show it
    // Qt's own bound, in MiB, for what the decoder may take (32-bit pixels).
    reader.setAllocationLimit(int((kMaxPicturePixels * 4) >> 20) + 1);
    // These are the sides as stored: size() leaves out the turn that setAutoTransform asks for.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        throw Error("impossible d'ouvrir " + file + " : image " + kind + " illisible ("
                    + reader.errorString().toStdString() + ").");
    // Each side has its own bound beside PictureSizeAllowed: 40000 × 1 is refused here however few
    // its pixels.
    if (size.width() > 32767 || size.height() > 32767 || !PictureSizeAllowed(size.width(), size.height()))
        throw Error("impossible d'ouvrir " + file + " : l'image fait " + std::to_string(size.width()) + " × "
                    + std::to_string(size.height()) + " pixels, au-delà de ce que le programme traite.");
    QImage image = reader.read();
    if (image.isNull())
        throw Error("impossible d'ouvrir " + file + " : image " + kind + " illisible ("
                    + reader.errorString().toStdString() + ").");
    // The decoded picture is tested too, since the turn may have swapped the sides: 4000 × 3000
    // stored can arrive as 3000 × 4000.
    if (image.width() > 32767 || image.height() > 32767 || !PictureSizeAllowed(image.width(), image.height()))
        throw Error("impossible d'ouvrir " + file + " : image trop grande.");

    // The 24-bit format below has no alpha. Laid on white first, a half-transparent black pixel
    // becomes mid grey instead of plain black.
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
        painter.end();
        image = flat;
    }
    // BGR888 holds blue, green and red in one byte each, the layout the row copy below hands to
    // the Bitmap unchanged.
    image = image.convertToFormat(QImage::Format_BGR888);
    if (image.isNull())
        throw Error("mémoire insuffisante pour ouvrir " + file + ".");
    Bitmap picture(image.width(), image.height());
    // Copied row by row because QImage pads its rows to a multiple of four bytes: at 5 pixels
    // wide, 15 bytes are taken out of 16.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.scanLine(y), image.constScanLine(y), std::size_t(image.width()) * 3);
    return picture;
}

} // namespace ekx
