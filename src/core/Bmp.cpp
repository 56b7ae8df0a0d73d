// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bmp.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Limits.h"
#include "core/PictureFault.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ekx {

namespace {

void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x)
{
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
}

void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v[at + i] = std::uint8_t(x >> (8 * i));
}

std::uint32_t Get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t Get16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

[[noreturn]] void Malformed(const std::string& name, const std::string& why)
{
    throw Error("Le fichier " + (name.empty() ? std::string("BMP") : "« " + name + " »")
                + " n'est pas une image BMP lisible (" + why + ").");
}

// Value of a bitfield channel scaled to 0..255.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    const std::uint32_t m = mask >> shift;
    const std::uint32_t v = (pixel & mask) >> shift;
    return std::uint8_t((static_cast<std::uint64_t>(v) * 255 + m / 2) / m);
}

} // namespace

namespace {

// File header, information header and colour table: everything before the
// pixel rows.
std::vector<std::uint8_t> Headers(const Bitmap& picture)
{
    const int bpp = picture.bitsPerPixel();
    const std::uint32_t colours = bpp == 8 ? 256u : 0u;
    const std::size_t rowBytes = static_cast<std::size_t>(RowStride(picture.width(), bpp));
    const std::size_t imageSize = rowBytes * static_cast<std::size_t>(picture.height());
    const std::size_t offset = 14 + 40 + 4 * colours;
    const std::size_t fileSize = offset + imageSize;
    if (fileSize > std::numeric_limits<std::uint32_t>::max())
        throw Error("Image trop grande pour le format BMP.");

    std::vector<std::uint8_t> out(offset, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, std::uint32_t(fileSize));
    Put32(out, 10, std::uint32_t(offset));
    Put32(out, 14, 40);
    Put32(out, 18, std::uint32_t(picture.width()));
    Put32(out, 22, std::uint32_t(picture.height()));
    Put16(out, 26, 1);
    Put16(out, 28, std::uint16_t(bpp));
    Put32(out, 30, 0); // BI_RGB
    Put32(out, 34, std::uint32_t(imageSize));
    Put32(out, 46, colours);
    for (std::uint32_t i = 0; i < colours && i < picture.palette().size(); ++i) {
        const PaletteEntry& e = picture.palette()[i];
        out[54 + 4 * i] = e.b;
        out[54 + 4 * i + 1] = e.g;
        out[54 + 4 * i + 2] = e.r;
    }
    return out;
}

// The picture's own rows are padded as BMP rows are: the file is the
// headers, then those rows bottom-up.
std::vector<ByteSpan> FileParts(const Bitmap& picture, const std::vector<std::uint8_t>& headers)
{
    const std::size_t rowBytes = static_cast<std::size_t>(picture.stride());
    std::vector<ByteSpan> parts;
    parts.reserve(static_cast<std::size_t>(picture.height()) + 1);
    parts.push_back({headers.data(), headers.size()});
    for (int y = picture.height() - 1; y >= 0; --y)
        parts.push_back({picture.scanLine(y), rowBytes});
    return parts;
}

} // namespace

std::vector<std::uint8_t> EncodeBmp(const Bitmap& picture)
{
    const std::vector<std::uint8_t> headers = Headers(picture);
    std::vector<std::uint8_t> out;
    out.reserve(headers.size() + picture.byteCount());
    for (const ByteSpan& part : FileParts(picture, headers))
        out.insert(out.end(), part.data, part.data + part.size);
    return out;
}

void WriteBmpFile(const Bitmap& picture, const std::string& path)
{
    // Written straight from the rows: a screen's worth is not copied first.
    const std::vector<std::uint8_t> headers = Headers(picture);
    WriteFileAtomic(path, FileParts(picture, headers));
}

EncodedFile BmpFileParts(const Bitmap& picture)
{
    auto headers = std::make_shared<const std::vector<std::uint8_t>>(Headers(picture));
    EncodedFile file;
    file.parts = FileParts(picture, *headers);
    file.owners.push_back(std::move(headers));
    return file;
}

namespace {

[[noreturn]] void Bad(const char* why) { throw PictureFault(PictureFault::Unreadable, why); }
[[noreturn]] void Cut(const char* why) { throw PictureFault(PictureFault::Truncated, why); }

void PutColour(std::uint8_t* dst, const PaletteEntry& e)
{
    dst[0] = e.b;
    dst[1] = e.g;
    dst[2] = e.r;
}

// Run-length encoded rows (8 or 4 bits), bottom-up. Pixels the runs skip
// (end of line, delta, early end of bitmap) take the colour of index 0, as
// on a fresh device-independent bitmap; rows are given that colour only as
// the runs reach them, so a short file declaring a large picture is refused
// before the picture's memory is touched.
void ReadRle(const std::uint8_t* data, std::size_t size, std::size_t at, int bpp,
             const std::vector<PaletteEntry>& palette, Bitmap& out)
{
    const int width = out.width(), height = out.height();
    const auto colour = [&](std::size_t index) {
        return index < palette.size() ? palette[index] : PaletteEntry{}; // past the table: black
    };
    const PaletteEntry background = colour(0);
    int filled = 0; // file rows (from the bottom) given the background so far
    const auto reach = [&](int fileRow) {
        for (; filled <= fileRow && filled < height; ++filled) {
            std::uint8_t* dst = out.scanLine(height - 1 - filled);
            for (int x = 0; x < width; ++x)
                PutColour(dst + 3 * x, background);
        }
    };
    int x = 0, y = 0;
    const auto put = [&](std::size_t index) {
        if (x < width) { // past the row's end, indices are dropped
            reach(y);
            PutColour(out.scanLine(height - 1 - y) + 3 * x, colour(index));
            ++x;
        }
    };
    while (y < height) {
        if (size - at < 2)
            Cut("données des pixels tronquées");
        const std::uint8_t count = data[at], code = data[at + 1];
        at += 2;
        if (count) { // a run of one index, or of two alternating 4-bit ones
            for (int i = 0; i < count; ++i)
                put(bpp == 8 ? code : (i & 1) ? (code & 15) : (code >> 4));
        } else if (code == 0) { // end of line
            x = 0;
            ++y;
        } else if (code == 1) { // end of bitmap
            break;
        } else if (code == 2) { // delta
            if (size - at < 2)
                Cut("données des pixels tronquées");
            x = std::min(width, x + data[at]);
            y += data[at + 1];
            at += 2;
        } else { // literal indices, padded to 16 bits
            const std::size_t bytes = bpp == 8 ? code : (code + 1u) / 2;
            if (size - at < bytes + (bytes & 1))
                Cut("données des pixels tronquées");
            for (int i = 0; i < code; ++i) {
                const std::uint8_t b = data[at + (bpp == 8 ? std::size_t(i) : std::size_t(i) / 2)];
                put(bpp == 8 ? b : (i & 1) ? (b & 15) : (b >> 4));
            }
            at += bytes + (bytes & 1);
        }
    }
    reach(height - 1);
}

// What the file header and the information header say of the picture.
struct BmpHeader {
    std::uint32_t offset;     // of the pixel data
    std::uint32_t headerSize; // of the information header
    std::int64_t width, height;
    bool topDown;
    int bpp;
    std::uint32_t compression = 0, usedColours = 0;
    std::size_t paletteEntrySize = 4;
    bool rle = false;
};

BmpHeader ReadHeaders(const std::uint8_t* data, std::size_t size)
{
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M')
        size < 2 || data[0] != 'B' || data[1] != 'M' ? Bad("en-tête absent") : Cut("en-tête tronqué");
    BmpHeader h;
    h.offset = Get32(data + 10);
    h.headerSize = Get32(data + 14);
    if (h.headerSize < 12 || h.headerSize > size - 14)
        h.headerSize < 12 ? Bad("en-tête invalide") : Cut("en-tête tronqué");

    if (h.headerSize == 12) { // OS/2 core header
        h.width = Get16(data + 18);
        h.height = static_cast<std::int16_t>(Get16(data + 20));
        h.bpp = Get16(data + 24);
        h.paletteEntrySize = 3;
    } else {
        if (h.headerSize < 40)
            Bad("en-tête invalide");
        h.width = static_cast<std::int32_t>(Get32(data + 18));
        h.height = static_cast<std::int32_t>(Get32(data + 22));
        h.bpp = Get16(data + 28);
        h.compression = Get32(data + 30);
        h.usedColours = Get32(data + 46);
    }
    h.topDown = h.height < 0;
    if (h.topDown)
        h.height = -h.height;
    if (h.width <= 0 || h.height <= 0)
        Bad("dimensions invalides");
    return h;
}

// The depths we read, and which of them are run-length encoded.
void CheckDepth(BmpHeader& h)
{
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        Bad("profondeur de couleur non prise en charge");
    h.rle = (h.compression == 1 && h.bpp == 8) || (h.compression == 2 && h.bpp == 4);
    if (h.rle && h.topDown)
        Bad("dimensions invalides"); // run-length rows are bottom-up only
}

// Red, green, blue and alpha masks of 16- and 32-bit pixels: BI_RGB
// defaults, or BI_BITFIELDS masks after the header (inside it from version
// 3 on, with the alpha mask from version 4).
struct ColourMasks {
    std::uint32_t red = 0, green = 0, blue = 0, alpha = 0;
};

ColourMasks ReadMasks(const BmpHeader& h, const std::uint8_t* data, std::size_t size)
{
    ColourMasks m;
    if (h.compression == 3 && (h.bpp == 16 || h.bpp == 32)) {
        const std::size_t at = 14 + (h.headerSize >= 52 ? 40 : h.headerSize);
        if (at + 12 > size)
            Cut("masques de couleur absents");
        m.red = Get32(data + at);
        m.green = Get32(data + at + 4);
        m.blue = Get32(data + at + 8);
        if (h.headerSize >= 56)
            m.alpha = Get32(data + 14 + 52);
    } else if (h.compression != 0 && !h.rle) {
        Bad("compression non prise en charge");
    } else if (h.bpp == 16) {
        m = {0x7C00, 0x03E0, 0x001F, 0};
    } else if (h.bpp == 32) {
        m = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    }
    return m;
}

// The colour table of indexed pictures (empty for the others).
std::vector<PaletteEntry> ReadPalette(const BmpHeader& h, const std::uint8_t* data, std::size_t size)
{
    std::vector<PaletteEntry> palette;
    if (h.bpp > 8)
        return palette;
    std::size_t count = h.usedColours == 0 ? (std::size_t(1) << h.bpp) : h.usedColours;
    if (count > (std::size_t(1) << h.bpp))
        count = std::size_t(1) << h.bpp;
    const std::size_t at = 14 + h.headerSize + (h.compression == 3 ? 12 : 0);
    if (at + count * h.paletteEntrySize > size)
        Cut("table des couleurs tronquée");
    palette.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = data + at + i * h.paletteEntrySize;
        palette[i] = {e[2], e[1], e[0]};
    }
    return palette;
}

// Uncompressed rows, rowBytes apart, checked to lie in the file.
void ReadRows(const BmpHeader& h, const std::uint8_t* data, std::uint64_t rowBytes, const ColourMasks& masks,
              const std::vector<PaletteEntry>& palette, Bitmap& out)
{
    const int bpp = h.bpp;
    for (int y = 0; y < out.height(); ++y) {
        const std::int64_t fileRow = h.topDown ? y : h.height - 1 - y;
        const std::uint8_t* row = data + h.offset + rowBytes * static_cast<std::uint64_t>(fileRow);
        std::uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, dst += 3) {
            switch (bpp) {
            case 24:
                std::memcpy(dst, row + 3 * x, 3);
                break;
            case 16:
            case 32: {
                const std::uint32_t p = bpp == 16 ? Get16(row + 2 * x) : Get32(row + 4 * x);
                dst[0] = Channel(p, masks.blue);
                dst[1] = Channel(p, masks.green);
                dst[2] = Channel(p, masks.red);
                if (masks.alpha) { // transparency laid on white
                    const unsigned a = Channel(p, masks.alpha);
                    for (int k = 0; k < 3; ++k)
                        dst[k] = std::uint8_t((dst[k] * a + 255 * (255 - a) + 127) / 255);
                }
                break;
            }
            default: {
                const int perByte = 8 / bpp;
                const std::uint8_t byte = row[x / perByte];
                const int shift = 8 - bpp * (x % perByte + 1);
                const std::size_t index = (byte >> shift) & ((1u << bpp) - 1);
                // Indices past the table are black, as viewers show them.
                PutColour(dst, index < palette.size() ? palette[index] : PaletteEntry{});
            }
            }
        }
    }
}

} // namespace

Bitmap ReadBmpPicture(const std::uint8_t* data, std::size_t size,
                      const std::function<void(std::int64_t, std::int64_t)>& checkSize, std::uint8_t fill)
{
    BmpHeader h = ReadHeaders(data, size);
    // Before the pixels are looked at or any memory is taken for them.
    checkSize(h.width, h.height);
    CheckDepth(h);
    const ColourMasks masks = ReadMasks(h, data, size);
    const std::vector<PaletteEntry> palette = ReadPalette(h, data, size);

    const std::uint64_t rowBytes = ((static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32) * 4;
    if (h.offset > size || (!h.rle && rowBytes * static_cast<std::uint64_t>(h.height) > size - h.offset))
        Cut("données des pixels tronquées");

    Bitmap out(static_cast<int>(h.width), static_cast<int>(h.height));
    if (fill)
        for (int y = 0; y < out.height(); ++y)
            std::memset(out.scanLine(y), fill, std::size_t(out.width()) * 3);
    if (h.rle)
        ReadRle(data, size, h.offset, h.bpp, palette, out);
    else
        ReadRows(h, data, rowBytes, masks, palette, out);
    return out;
}

Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size, const std::string& name)
{
    try {
        return ReadBmpPicture(data, size, [&](std::int64_t w, std::int64_t h) { CheckPictureSize(w, h, 24, name); });
    } catch (const PictureFault& fault) {
        Malformed(name, fault.what());
    }
}

Bitmap LoadBmpFile(const std::string& path)
{
    // A picture within the limits is never larger than this, even at 32 bits.
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, std::size_t(kMaxPictureBytes) + (1u << 20));
    return DecodeBmp(bytes.data(), bytes.size(), path);
}

} // namespace ekx
