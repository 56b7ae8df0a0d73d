// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows BMP files: the uncompressed format our working files use.
#include "core/Bitmap.h"
#include "core/EncodedFile.h"

#include <cstdint>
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

// Reads an uncompressed BMP (1, 4, 8, 24 or 32 bits, or 16/32-bit bitfields;
// bottom-up or top-down) into a 24-bit bitmap. Throws Error with the given
// name in the text when the bytes are not such a file.
Bitmap DecodeBmp(const std::uint8_t* data, std::size_t size, const std::string& name = "");
Bitmap LoadBmpFile(const std::string& path);

} // namespace ekx
