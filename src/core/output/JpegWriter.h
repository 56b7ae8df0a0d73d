// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Baseline JFIF output through libjpeg's classic interface.
#include "core/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// Encodes the picture (24-bit, or 8-bit through its colour table) with
// libjpeg's defaults and the given quality, forced into 1..100, baseline
// tables. Throws Error with libjpeg's reason when it cannot be encoded
// (an empty picture, one larger than 65500 pixels a side).
std::vector<std::uint8_t> EncodeJpeg(const Bitmap& picture, int quality);

// Creates or replaces the file with the encoded picture; nothing is written
// when encoding fails, and an existing file survives a failed write.
void WriteJpegFile(const Bitmap& picture, int quality, const std::string& path);

} // namespace ekx
