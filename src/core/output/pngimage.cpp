// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/pngimage.h"

#include "core/Errors.h"
#include "core/FileIO.h"

#include <array>
#include <cstring>
#include <zlib.h>

namespace ekx {

namespace {

// Size of the compression output buffer, hence of every full IDAT chunk.
constexpr std::size_t kIdatSize = 65535;

const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

void Put32BE(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v >> 24));
    out.push_back(std::uint8_t(v >> 16));
    out.push_back(std::uint8_t(v >> 8));
    out.push_back(std::uint8_t(v));
}

// Appends one whole chunk. The length counts the data alone, while the CRC also covers the four
// type letters. With size 0, data is never read and may be null.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size)
{
    Put32BE(out, std::uint32_t(size));
    const auto* letters = reinterpret_cast<const std::uint8_t*>(type);
    out.insert(out.end(), letters, letters + 4);
    if (size > 0)
        out.insert(out.end(), data, data + size);
    Put32BE(out, PngCrc32(data, size, PngCrc32(letters, 4)));
}

// Ends the zlib stream when WriteIdat leaves, by return or by exception. The open flag is set only
// once deflateInit2 has succeeded, so a stream that failed to start is not ended.
struct DeflateStream {
    z_stream z {};
    bool open = false;
    ~DeflateStream()
    {
        if (open)
            deflateEnd(&z);
    }
};

// Prefers zlib's own message and falls back on the numeric code. The text is copied into the Error
// before unwinding ends the stream.
[[noreturn]] void DeflateFailed(const z_stream& z, int code)
{
    throw Error(std::string("Échec de la compression PNG (zlib : ")
                + (z.msg ? z.msg : std::to_string(code).c_str()) + ").");
}

// Compresses the rows, Sub-filtered, and writes them as IDAT chunks of
// kIdatSize bytes, cut wherever the output buffer fills, plus a shorter last
// one. Only one row at a time is held in filtered form.
void WriteIdat(std::vector<std::uint8_t>& out, const Bitmap& image, int level)
{
    const bool rgb = image.format() == PixelFormat::pf24bit;
    const std::size_t width = static_cast<std::size_t>(image.width());
    const std::size_t rowLength = rgb ? 3 * width : width;
    // Bytes per pixel, hence how far back the Sub filter looks for the same channel.
    const std::size_t distance = rgb ? 3 : 1;

    DeflateStream ds;
    // 15 window bits select a 32 KB window with the zlib header and trailer that PNG requires
    // around the deflate data.
    const int init = deflateInit2(&ds.z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
    if (init != Z_OK)
        DeflateFailed(ds.z, init);
    ds.open = true;

    std::vector<std::uint8_t> buffer(kIdatSize);
    std::vector<std::uint8_t> raw(rowLength);
    std::vector<std::uint8_t> filtered(1 + rowLength);
    ds.z.next_out = buffer.data();
    ds.z.avail_out = kIdatSize;
    // Must run after each deflate call: it guarantees output room for the next one. Without room
    // deflate would return Z_BUF_ERROR, which the callers treat as a failure.
    auto emitFullBuffer = [&] {
        if (ds.z.avail_out == 0) {
            PutChunk(out, "IDAT", buffer.data(), kIdatSize);
            ds.z.next_out = buffer.data();
            ds.z.avail_out = kIdatSize;
        }
    };

    for (int y = 0; y < image.height(); ++y) {
        const std::uint8_t* src = image.scanLine(y);
        if (rgb) {
            for (std::size_t x = 0; x < width; ++x) {
                // Swaps B, G, R to R, G, B before filtering, so that the filter works on the bytes
                // in the order the file holds them.
                raw[3 * x] = src[3 * x + 2];
                raw[3 * x + 1] = src[3 * x + 1];
                raw[3 * x + 2] = src[3 * x];
            }
        } else {
            std::memcpy(raw.data(), src, rowLength);
        }
        filtered[0] = 1; // Sub
        // The first pixel's bytes have nothing to their left and subtract 0. The result wraps
        // modulo 256: 5 after 10 is stored as 251.
        for (std::size_t i = 0; i < rowLength; ++i)
            filtered[1 + i] = std::uint8_t(raw[i] - (i >= distance ? raw[i - distance] : 0));

        ds.z.next_in = filtered.data();
        ds.z.avail_in = static_cast<uInt>(filtered.size());
        // deflate can stop with input left when the output buffer fills. The row must be consumed
        // entirely, since the next one overwrites filtered.
        while (ds.z.avail_in > 0) {
            const int rc = deflate(&ds.z, Z_NO_FLUSH);
            if (rc != Z_OK)
                DeflateFailed(ds.z, rc);
            emitFullBuffer();
        }
    }

    // Z_OK here means the output filled before the stream was complete, so finishing is repeated
    // on an emptied buffer until Z_STREAM_END.
    for (;;) {
        const int rc = deflate(&ds.z, Z_FINISH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            DeflateFailed(ds.z, rc);
        emitFullBuffer();
        if (rc == Z_STREAM_END)
            break;
    }
    const std::size_t rest = kIdatSize - ds.z.avail_out;
    // Skipped when the stream ended exactly on a full buffer, which has already been written; this
    // avoids an empty IDAT.
    if (rest > 0)
        PutChunk(out, "IDAT", buffer.data(), rest);
}

} // namespace

std::uint32_t PngCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc)
{
    // Built once, on the first call. Entry n is the effect of shifting byte n through the
    // polynomial bit by bit, so the loop below advances a whole byte per lookup.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t {};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // Undoes the final complement of a previous call, so chained calls give the CRC of the joined
    // data; a crc of 0 becomes the all-ones preset.
    std::uint32_t c = crc ^ 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void TPNGObject::Assign(const Bitmap& bitmap)
{
    Bitmap copy = bitmap;
    // Adds or drops entries to reach exactly 256. SaveToStream writes the palette as it finds it
    // and relies on this for a 768-byte PLTE.
    if (copy.format() == PixelFormat::pf8bit)
        copy.palette().resize(256);
    image_ = std::move(copy);
}

void TPNGObject::SaveToStream(std::vector<std::uint8_t>& stream) const
{
    if (image_.empty())
        throw Error("Aucune image à enregistrer au format PNG.");
    if (DeflateLevel < 0 || DeflateLevel > 9)
        throw Error("Niveau de compression PNG invalide : " + std::to_string(DeflateLevel) + ".");

    // Build into a local buffer so a failure leaves the stream as it was.
    std::vector<std::uint8_t> out(std::begin(kSignature), std::end(kSignature));
    const bool indexed = image_.format() == PixelFormat::pf8bit;

    std::vector<std::uint8_t> ihdr;
    Put32BE(ihdr, std::uint32_t(image_.width()));
    Put32BE(ihdr, std::uint32_t(image_.height()));
    ihdr.push_back(8);                // bit depth
    ihdr.push_back(indexed ? 3 : 2); // colour type: indexed or RGB
    ihdr.push_back(0);                // compression method
    ihdr.push_back(0);                // filter method
    ihdr.push_back(0);                // no interlace
    PutChunk(out, "IHDR", ihdr.data(), ihdr.size());

    if (indexed) {
        std::vector<std::uint8_t> plte;
        plte.reserve(3 * 256);
        for (const PaletteEntry& e : image_.palette()) {
            plte.push_back(e.r);
            plte.push_back(e.g);
            plte.push_back(e.b);
        }
        PutChunk(out, "PLTE", plte.data(), plte.size());
    }

    WriteIdat(out, image_, DeflateLevel);
    PutChunk(out, "IEND", nullptr, 0);

    // An empty stream takes over the buffer without copying; otherwise the file goes after what is
    // already there.
    if (stream.empty())
        stream = std::move(out);
    else
        stream.insert(stream.end(), out.begin(), out.end());
}

std::vector<std::uint8_t> TPNGObject::SaveToBytes() const
{
    std::vector<std::uint8_t> bytes;
    SaveToStream(bytes);
    return bytes;
}

void TPNGObject::SaveToFile(const std::string& path) const
{
    // Encoding finishes before the write starts, so an encoding error never touches the file.
    WriteFileAtomic(path, SaveToBytes());
}

Bitmap TPNGObject::SaveToClipboardFormat() const
{
    return image_;
}

} // namespace ekx
