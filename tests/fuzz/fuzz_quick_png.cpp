// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the command line's PNG writer, at any level, on any
// small picture (24-bit or indexed), must give chunks with good CRCs and a
// zlib stream that inflates to the picture's own rows, Sub-filtered.
#include "output/QuickPng.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::uint32_t BE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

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
    const int level = data[0] % 13;
    const bool indexed = data[1] & 1;
    const int width = 1 + data[2] % 96, height = 1 + data[3] % 64;
    data += 4;
    size -= 4;

    ekx::Bitmap picture(width, height, indexed ? ekx::PixelFormat::pf8bit : ekx::PixelFormat::pf24bit);
    if (indexed)
        picture.palette().resize(1 + (size ? data[0] : 0)); // often shorter than 256
    const std::size_t rowLength = std::size_t(indexed ? 1 : 3) * std::size_t(width);
    std::size_t at = 0;
    for (int y = 0; y < height; ++y)
        for (std::size_t x = 0; x < rowLength; ++x)
            picture.scanLine(y)[x] = size ? data[at++ % size] : 0;

    const std::vector<std::uint8_t> file = ekx::EncodeQuickPng(picture, level).bytes();
    Check(file.size() > 8 && file[0] == 137 && file[1] == 'P');
    std::vector<std::uint8_t> stream;
    for (std::size_t p = 8; p < file.size();) {
        Check(file.size() - p >= 12);
        const std::uint32_t length = BE32(&file[p]);
        Check(file.size() - p - 12 >= length);
        uLong crc = crc32(0, &file[p + 4], 4);
        if (length)
            crc = crc32(crc, &file[p + 8], uInt(length));
        Check(crc == BE32(&file[p + 8 + length]));
        if (file[p + 4] == 'I' && file[p + 5] == 'D')
            stream.insert(stream.end(), &file[p + 8], &file[p + 8 + length]);
        p += 12 + length;
    }

    const std::size_t rawSize = (rowLength + 1) * std::size_t(height);
    std::vector<std::uint8_t> rows(rawSize + 1);
    uLongf got = uLongf(rows.size());
    Check(uncompress(rows.data(), &got, stream.data(), uLong(stream.size())) == Z_OK && got == rawSize);
    const std::size_t d = indexed ? 1 : 3;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* r = &rows[std::size_t(y) * (rowLength + 1)];
        Check(r[0] == 1);
        std::vector<std::uint8_t> raw(rowLength);
        for (std::size_t i = 0; i < rowLength; ++i)
            raw[i] = std::uint8_t(r[1 + i] + (i >= d ? raw[i - d] : 0));
        const std::uint8_t* s = picture.scanLine(y);
        for (std::size_t x = 0; x < rowLength; x += d)
            if (indexed)
                Check(raw[x] == s[x]);
            else
                Check(raw[x] == s[x + 2] && raw[x + 1] == s[x + 1] && raw[x + 2] == s[x]);
    }
    return 0;
}
