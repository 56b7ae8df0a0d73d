// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The command line's PNG: the chunks the window's saves write (IHDR, PLTE
// for an 8-bit picture, IDAT chunks of 65535 bytes, IEND), every row
// Sub-filtered, the rows deflated whole by libdeflate. Much faster than
// zlib at level 9 for about the same size; the window keeps zlib's bytes.
#include "core/Bitmap.h"
#include "core/EncodedFile.h"

namespace ekx {

inline constexpr int kMinQuickPngLevel = 0;  // stored, no compression
inline constexpr int kMaxQuickPngLevel = 12; // smallest, slowest
// Quick on photo-like screens and no larger than other tools' files on
// screenshot-like ones.
inline constexpr int kDefaultQuickPngLevel = 6;

// The file, its pieces pointing into buffers of its own (never into the
// picture). A 24-bit picture gives RGB, an 8-bit one indexed with all 256
// entries of its colour table (missing ones black). Throws Error for an
// empty picture or a level outside kMinQuickPngLevel..kMaxQuickPngLevel.
EncodedFile EncodeQuickPng(const Bitmap& picture, int level = kDefaultQuickPngLevel);

} // namespace ekx
