// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows BMP files: the uncompressed format our working files use.
#include "core/Bitmap.h"
#include "core/EncodedFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ekx {

// 14-byte file header, 40-byte information header, colour table for 8-bit
// bitmaps, rows bottom-up padded to 4 bytes, BGR pixels.
std::vector<std::uint8_t> EncodeBmp(const Bitmap& picture);
void WriteBmpFile(const Bitmap& picture, const std::string& path);
// The same file as pieces: the headers, then the picture's own rows (they
// are padded as BMP rows are), which must outlive the result.
EncodedFile BmpFileParts(const Bitmap& picture);

// Reads a BMP (1, 4, 8, 24 or 32 bits, or 16/32-bit bitfields; bottom-up or
// top-down; 8 or 4-bit run-length encoded) into a 24-bit bitmap. Throws Error with the given
// name in the text when the bytes are not such a file.
Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size, const std::string& name = "");
Bitmap LoadBmpFile(const std::string& path);

// The same reader for the files a user opens, which may also be run-length
// encoded (8 or 4 bits) or carry an alpha mask (laid on white). checkSize
// sees the announced size before any memory is taken; every pixel byte is
// written, whatever `fill` the picture held first. Throws PictureFault.
Bitmap ReadBmpPicture(const std::uint8_t* data, std::size_t size,
                      const std::function<void(std::int64_t, std::int64_t)>& checkSize, std::uint8_t fill = 0);

} // namespace ekx
