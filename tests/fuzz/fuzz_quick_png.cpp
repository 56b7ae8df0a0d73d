// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the command line's PNG writer, at any level, on any
// small picture (24-bit or indexed), must give chunks with good CRCs and a
// zlib stream that inflates to the picture's own rows, Sub-filtered.
#include "core/output/QuickPng.h"

#include "support/PngChunks.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Levels 0 to 12.
    const int level = data[0] % 13;
    const bool indexed = data[1] & 1;
    // Neither side can be zero: the width is 1 to 96 and the height 1 to 64.
    const int width = 1 + data[2] % 96, height = 1 + data[3] % 64;
    data += 4;
    size -= 4;

    ekx::Bitmap picture(width, height, indexed ? ekx::PixelFormat::pf8bit : ekx::PixelFormat::pf24bit);
    if (indexed)
        picture.palette().resize(1 + (size ? data[0] : 0)); // often shorter than 256
    const std::size_t rowLength = std::size_t(indexed ? 1 : 3) * std::size_t(width);
    // The remaining input is repeated until the picture is full; with none left, every pixel byte
    // is 0.
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < rowLength; ++x)
            picture.scanLine(y)[x] = size ? data[at++ % size] : 0;

    const std::vector<std::uint8_t> file = ekx::EncodeQuickPng(picture, level).bytes();
    const ekx::testing::PngChunks read = ekx::testing::ReadPngChunks(file);
    // The size is checked apart because a bare signature of 8 bytes has no chunks, hence no fault
    // and no wrong CRC.
    Check(file.size() > 8 && read.signature && read.fault.empty() && read.crcsMatch());
    const std::vector<std::uint8_t> stream = ekx::testing::IdatStream(read.chunks);

    // One filter byte precedes each row: a 24-bit picture of 2 by 3 gives (6 + 1) * 3 = 21 bytes.
    const std::size_t rawSize = (rowLength + 1) * std::size_t(height);
    // The spare byte lets a stream that is too long show up, instead of just filling the buffer.
    std::vector<std::uint8_t> rows(rawSize + 1);
    uLongf got = uLongf(rows.size());
    Check(uncompress(rows.data(), &got, stream.data(), uLong(stream.size())) == Z_OK && got == rawSize);
    const std::size_t d = indexed ? 1 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r = &rows[std::size_t(y) * (rowLength + 1)];
        Check(r[0] == 1);
        // Undoes the Sub filter: each byte adds the one a pixel earlier, modulo 256, so 100 stored
        // after 200 gives 44.
        std::vector<std::uint8_t> raw(rowLength);
        for (std::size_t i = 0; i < rowLength; ++i)
            raw[i] = std::uint8_t(r[1 + i] + (i >= d ? raw[i - d] : 0));
        const std::uint8_t* s = picture.scanLine(y);
        // PNG stores red first and the bitmap blue first, so the outer two bytes are compared
        // crosswise.
        for (std::size_t x = 0; x < rowLength; x += d)
            if (indexed)
                Check(raw[x] == s[x]);
            else
                Check(raw[x] == s[x + 2] && raw[x + 1] == s[x + 1] && raw[x + 2] == s[x]);
    }
    return 0;
}
