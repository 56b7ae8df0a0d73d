// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// PNG writer: true colour (RGB, 8 bits a channel) from a 24-bit bitmap, or
// indexed with a 256-entry palette from an 8-bit one. The layout is fixed:
// IHDR, PLTE (indexed only), IDAT..., IEND and nothing else; every row uses
// the Sub filter; one deflate stream cut into IDAT chunks of 65535 bytes.
#include "core/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

class TPNGObject {
public:
    TPNGObject() = default;

    // Takes a snapshot of the bitmap's pixels (and its colour table when it
    // has 8 bits per pixel): later changes to the bitmap do not reach us.
    void Assign(const Bitmap& bitmap);

    // zlib level, 0 to 9. Our callers set it to 9 before saving.
    int DeflateLevel = 7;

    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.empty(); }

    // Appends the complete PNG file to the stream; each call encodes anew.
    // Throws Error when nothing was assigned or the level is out of range.
    void SaveToStream(std::vector<std::uint8_t>& stream) const;
    std::vector<std::uint8_t> SaveToBytes() const;

    // Replaces the file only once the whole file is written; throws Error
    // naming the file on failure and leaves an existing file as it was.
    void SaveToFile(const std::string& path) const;

    // The image as the clipboard layer wants it: a copy of the snapshot,
    // 24-bit, or 8-bit with its 256-entry colour table.
    Bitmap SaveToClipboardFormat() const;

private:
    // Image buffer, rows top-down; an 8-bit one always has 256 palette
    // entries (unused ones black), as the PLTE chunk lists them all.
    Bitmap image_;
};

// CRC-32 of PNG chunks (reflected polynomial EDB88320, preset and final
// complement); `crc` continues a previous value, 0 to start.
std::uint32_t PngCrc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

} // namespace ekx
