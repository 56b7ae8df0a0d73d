// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Binary PPM (P6, 8 bits a channel), as grim writes it on a pipe. The input
// comes from another program: the header is believed only within the
// picture limits, and a short or long body is refused.
#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>

namespace ekx {

// The whole file in memory. Throws Error.
Bitmap DecodePpm(const std::uint8_t* data, std::size_t size);
// Reads one picture from a pipe or file until its end. Throws Error; the
// reading stops as soon as the input goes past what its header announced.
Bitmap ReadPpm(int fd);

} // namespace ekx
