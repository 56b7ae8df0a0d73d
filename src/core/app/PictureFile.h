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
// be read, including a file whose pixel data ends early or is damaged: no
// pixel of the picture is left as memory held it. `fill` is what each
// pixel byte holds before decoding; the picture is the same whatever it is
// (the fuzz target checks it with two fills).
Bitmap DecodePictureFile(const std::vector<std::uint8_t>& bytes, const std::string& shownName, std::uint8_t fill = 0);

} // namespace ekx
