// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A PNG file split into its chunks, for tests and fuzz targets: no test
// framework here, the caller judges what was found. CRCs are computed
// with zlib's crc32, independently of the writers.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ekx::testing {

inline std::uint32_t BE32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

struct PngChunk {
    std::string type;
    std::vector<std::uint8_t> data;
    std::uint32_t storedCrc = 0;
    std::uint32_t crc = 0; // of type and data
};

struct PngChunks {
    bool signature = false;
    std::string fault; // empty when the chunks fill the file exactly
    std::vector<PngChunk> chunks;

    bool crcsMatch() const
    {
        for (const PngChunk& c : chunks)
            if (c.crc != c.storedCrc)
                return false;
        return true;
    }
};

inline PngChunks ReadPngChunks(const std::uint8_t* file, std::size_t size)
{
    static const std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    PngChunks r;
    r.signature = size >= 8 && std::equal(kSignature, kSignature + 8, file);
    std::size_t at = 8;
    while (at < size) {
        if (size - at < 12) {
            r.fault = "truncated chunk at " + std::to_string(at);
            break;
        }
        const std::uint32_t length = BE32(file + at);
        if (size - at - 12 < length) {
            r.fault = "chunk longer than the file at " + std::to_string(at);
            break;
        }
        PngChunk c;
        c.type.assign(reinterpret_cast<const char*>(file + at + 4), 4);
        c.data.assign(file + at + 8, file + at + 8 + length);
        c.storedCrc = BE32(file + at + 8 + length);
        uLong crc = crc32(0, file + at + 4, 4);
        if (length > 0) // zlib's crc32 of a null buffer is 0, not a continuation
            crc = crc32(crc, c.data.data(), uInt(length));
        c.crc = std::uint32_t(crc);
        r.chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return r;
}

inline PngChunks ReadPngChunks(const std::vector<std::uint8_t>& file)
{
    return ReadPngChunks(file.data(), file.size());
}

// The types in order, consecutive IDATs as one.
inline std::vector<std::string> ChunkTypes(const std::vector<PngChunk>& chunks)
{
    std::vector<std::string> t;
    for (const PngChunk& c : chunks)
        if (t.empty() || c.type != "IDAT" || t.back() != "IDAT")
            t.push_back(c.type);
    return t;
}

// The zlib stream that the IDAT chunks carry between them.
inline std::vector<std::uint8_t> IdatStream(const std::vector<PngChunk>& chunks)
{
    std::vector<std::uint8_t> z;
    for (const PngChunk& c : chunks)
        if (c.type == "IDAT")
            z.insert(z.end(), c.data.begin(), c.data.end());
    return z;
}

} // namespace ekx::testing
