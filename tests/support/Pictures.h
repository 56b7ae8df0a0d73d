// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures for tests: toolkit-free, so unit tests have them too.
#include "core/Bitmap.h"

#include <cstdint>
#include <random>

namespace ekx::testing {

// Smooth enough to resample and compress like a screen, and every pixel
// differs from its neighbours in each channel, so a row or column out of
// place, a channel swapped or a padding byte taken for a pixel shows.
// Another seed gives another picture of the same size.
inline Bitmap Pattern(int w, int h, int seed = 0)
{
    Bitmap b(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.setPixel(x, y, RGB(std::uint8_t(x * 7 + y + seed * 31), std::uint8_t(y * 13 + x * 3 + seed * 17),
                                 std::uint8_t((x ^ y) + seed * 5 + 1)));
    return b;
}

// Random bytes in every row, padding included; an 8-bit picture gets a
// full colour table, left black.
inline Bitmap Noise(int w, int h, std::uint32_t seed = 1, PixelFormat format = PixelFormat::pf24bit)
{
    Bitmap b(w, h, format);
    if (format == PixelFormat::pf8bit)
        b.palette().resize(256);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < b.stride(); ++x)
            b.scanLine(y)[x] = std::uint8_t(random());
    return b;
}

} // namespace ekx::testing
