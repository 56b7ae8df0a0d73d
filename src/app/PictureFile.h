// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture file given on the command line, to annotate.
#include "core/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// Decodes the bytes of a PNG, JPEG or BMP file (recognised by their first
// bytes, whatever the name says) into a 24-bit picture; transparency is
// laid on white. The size the file announces is checked against the
// program's limits before any pixel is decoded. Throws Error, in French,
// naming the file (shownName), for anything else or anything that cannot
// be read.
Bitmap DecodePictureFile(const std::vector<std::uint8_t>& bytes, const std::string& shownName);

} // namespace ekx
