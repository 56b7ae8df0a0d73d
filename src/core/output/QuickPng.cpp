// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/QuickPng.h"

#include "core/Errors.h"
#include "core/Pages.h"

#include <libdeflate.h>

#include <cstring>
#include <new>

namespace ekx {

namespace {

// Encodes a bitmap as a PNG held in memory as a list of pieces rather than one block. FilterRows
// writes all rows into a single buffer, libdeflate compresses it in one call, and EncodeQuickPng
// lists pieces in file order: the head chunks, then frame, data slice and CRC for each IDAT, then
// IEND. The pieces are raw pointers into three buffers, which the result's owners keep alive.
// Those buffers must therefore reach their final size before a piece points into them.
constexpr std::size_t kIdatSize = 65535;

// Most significant byte first, the order PNG uses for its integers: 65535 becomes 0, 0, 255, 255.
void Put32BE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = std::uint8_t(v >> 24);
    p[1] = std::uint8_t(v >> 16);
    p[2] = std::uint8_t(v >> 8);
    p[3] = std::uint8_t(v);
}

// A chunk's length and type, and its CRC over the type and the data.
void Frame(std::uint8_t* head, std::uint8_t* tail, const char* type, const std::uint8_t* data, std::size_t size)
{
    Put32BE(head, std::uint32_t(size));
    std::memcpy(head + 4, type, 4);
    // The CRC runs over the type, then continues over the data from that value, so the two need
    // not be adjacent in memory. IDAT slices rely on this.
    std::uint32_t crc = libdeflate_crc32(0, head + 4, 4);
    // IEND passes a null pointer here; libdeflate_crc32 answers a null buffer with its initial
    // value and would lose the CRC of the type.
    if (size > 0)
        crc = libdeflate_crc32(crc, data, size);
    Put32BE(tail, crc);
}

void AppendChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
{
    const std::size_t at = out.size();
    // 12 is the length, type and CRC, 4 bytes each: a 13-byte IHDR adds 25. Addresses into out are
    // taken only after this resize, which may move the buffer.
    out.resize(at + 12 + data.size());
    std::memcpy(&out[at + 8], data.data(), data.size());
    Frame(&out[at], &out[at + 8 + data.size()], type, &out[at + 8], data.size());
}

// The rows as PNG holds them, in one buffer: a filter byte (Sub) before
// each row, RGB for B, G, R pixels; every byte less the one a pixel before.
void FilterRows(const Bitmap& picture, std::uint8_t* out)
{
    const bool rgb = picture.format() == PixelFormat::pf24bit;
    const std::size_t width = static_cast<std::size_t>(picture.width());
    const std::size_t rowLength = rgb ? 3 * width : width;
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* s = picture.scanLine(y);
        std::uint8_t* d = out + static_cast<std::size_t>(y) * (rowLength + 1);
        *d++ = 1;
        if (rgb) {
            // The first pixel has no left neighbour, which counts as zero, so its bytes are stored
            // unchanged apart from the swap to RGB.
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            for (std::size_t x = 1; x < width; ++x) {
                // p is at the pixel's blue byte, so p[-1] is the previous pixel's red and p[-3]
                // its blue. Differences wrap modulo 256: red 10 after red 12 gives 254.
                const std::uint8_t* p = s + 3 * x;
                d[3 * x] = std::uint8_t(p[2] - p[-1]);
                d[3 * x + 1] = std::uint8_t(p[1] - p[-2]);
                d[3 * x + 2] = std::uint8_t(p[0] - p[-3]);
            }
        } else {
            d[0] = s[0];
            for (std::size_t x = 1; x < width; ++x)
                d[x] = std::uint8_t(s[x] - s[x - 1]);
        }
    }
}

// Frees the compressor on every way out of the encoder, exceptions included. A copy would free the
// same pointer twice.
struct Compressor {
    libdeflate_compressor* c;
    explicit Compressor(int level) : c(libdeflate_alloc_compressor(level))
    {
        if (!c)
            throw std::bad_alloc();
    }
    ~Compressor() { libdeflate_free_compressor(c); }
};

} // namespace

EncodedFile EncodeQuickPng(const Bitmap& picture, int level)
{
    if (picture.empty())
        throw Error("Aucune image à enregistrer au format PNG.");
    // Checked before the compressor is allocated: libdeflate returns null for a level it does not
    // know, which would surface as std::bad_alloc.
    if (level < kMinQuickPngLevel || level > kMaxQuickPngLevel)
        throw Error("Niveau de compression PNG invalide : " + std::to_string(level) + ".");
    const bool indexed = picture.format() == PixelFormat::pf8bit;
    const std::size_t width = static_cast<std::size_t>(picture.width());
    const std::size_t rowLength = indexed ? width : 3 * width;
    const std::size_t rawSize = (rowLength + 1) * static_cast<std::size_t>(picture.height());

    // Left uninitialised: every byte is written before it is read.
    std::unique_ptr<std::uint8_t[]> filtered(new std::uint8_t[rawSize]);
    TakePagesNow(filtered.get(), rawSize);
    FilterRows(picture, filtered.get());

    Compressor compressor(level);
    const std::size_t bound = libdeflate_zlib_compress_bound(compressor.c, rawSize);
    // Shared, because the IDAT pieces point into it after this function returns. Only the first
    // deflatedSize bytes are used.
    std::shared_ptr<std::uint8_t[]> deflated(new std::uint8_t[bound]);
    const std::size_t deflatedSize =
        libdeflate_zlib_compress(compressor.c, filtered.get(), rawSize, deflated.get(), bound);
    if (deflatedSize == 0) // cannot happen with the bound's room
        throw Error("Échec de la compression PNG.");
    filtered.reset();

    // Signature, IHDR, PLTE: one piece; then each IDAT's frame around its
    // slice of the deflated stream, which is written where it lies.
    auto head = std::make_shared<std::vector<std::uint8_t>>(
        std::initializer_list<std::uint8_t>{137, 80, 78, 71, 13, 10, 26, 10});
    // Starts zeroed, so bytes 10 to 12 (compression, filter, no interlace) need no assignment.
    std::vector<std::uint8_t> ihdr(13);
    Put32BE(&ihdr[0], std::uint32_t(picture.width()));
    Put32BE(&ihdr[4], std::uint32_t(picture.height()));
    ihdr[8] = 8;                 // bit depth
    ihdr[9] = indexed ? 3 : 2;   // colour type: indexed or RGB
    AppendChunk(*head, "IHDR", ihdr);
    if (indexed) {
        std::vector<std::uint8_t> plte(3 * 256, 0);
        const auto& palette = picture.palette();
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
            plte[3 * i] = palette[i].r;
            plte[3 * i + 1] = palette[i].g;
            plte[3 * i + 2] = palette[i].b;
        }
        AppendChunk(*head, "PLTE", plte);
    }

    // Rounds up: 200000 deflated bytes make 4 chunks, three of 65535 and a last one of 3395.
    const std::size_t idats = (deflatedSize + kIdatSize - 1) / kIdatSize;
    // Per IDAT: 8 bytes before, 4 after; then IEND.
    auto frames = std::make_shared<std::vector<std::uint8_t>>(12 * idats + 12);
    EncodedFile file;
    file.parts.reserve(3 * idats + 2);
    // The head must not grow from here on, or this pointer would dangle.
    file.parts.push_back({head->data(), head->size()});
    for (std::size_t i = 0; i < idats; ++i) {
        const std::uint8_t* data = deflated.get() + i * kIdatSize;
        const std::size_t size = std::min(kIdatSize, deflatedSize - i * kIdatSize);
        // Each frame is 12 bytes in a row, 8 of length and type and 4 of CRC, but the data goes
        // between them in the file, hence two separate pieces.
        std::uint8_t* f = frames->data() + 12 * i;
        Frame(f, f + 8, "IDAT", data, size);
        file.parts.push_back({f, 8});
        file.parts.push_back({data, size});
        file.parts.push_back({f + 8, 4});
    }
    std::uint8_t* end = frames->data() + 12 * idats;
    Frame(end, end + 8, "IEND", nullptr, 0);
    file.parts.push_back({end, 12});
    file.owners = {head, frames, deflated};
    return file;
}

} // namespace ekx
