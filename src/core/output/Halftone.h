// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reduction of a picture to 256 colours with a fixed halftone palette.
#include "core/Bitmap.h"

#include <cstdint>
#include <vector>

namespace ekx {

// The 256 colours of our halftone palette, always in this order:
//   0..215    the 6 x 6 x 6 colour cube on the levels 0, 51, 102, 153, 204,
//             255: index 36 * r + 6 * g + b, r, g and b the level numbers
//             0..5 (black is 0, pure red 180, green 30, blue 5, white 215);
//   216..227  the system colours that are not on the cube: maroon (128,0,0),
//             green (0,128,0), olive (128,128,0), navy (0,0,128),
//             purple (128,0,128), teal (0,128,128), silver (192,192,192),
//             money green (192,220,192), sky blue (166,202,240),
//             cream (255,251,240), medium grey (160,160,164), grey (128,128,128);
//   228..255  the greys 8, 16, ..., 240 in steps of 8, without 128 and 192
//             which are already there.
// The 16 standard colours and all 20 static system colours are in it, and
// no colour appears twice.
const std::vector<PaletteEntry>& HalftonePalette();

// Index of the palette colour nearest to (r, g, b): smallest squared
// Euclidean distance in RGB, the lower index on a tie.
std::uint8_t NearestHalftoneIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Turns a 24-bit bitmap into an 8-bit one of the same size whose colour
// table is HalftonePalette() and whose pixels are the nearest colours'
// indices, without dithering. An 8-bit bitmap is left as it is.
void ReduceTo8Bit(Bitmap& bitmap);

} // namespace ekx
