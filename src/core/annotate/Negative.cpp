// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/annotate/Negative.h"

#include <cstring>

namespace ekx {

namespace {

// Inverts colour bytes in place, after replacing a picture that is not 24-bit by a 24-bit copy
// looked up through its palette.
void To24Bit(Bitmap& bitmap)
{
    Bitmap out(bitmap.width(), bitmap.height());
    const auto& palette = bitmap.palette();
    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* s = bitmap.scanLine(y);
        std::uint8_t* d = out.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            // An index past the palette's end takes a default entry instead of reading outside the
            // table.
            const PaletteEntry e = s[x] < palette.size() ? palette[s[x]] : PaletteEntry{};
            d[3 * x] = e.b;
            d[3 * x + 1] = e.g;
            d[3 * x + 2] = e.r;
        }
    }
    bitmap = std::move(out);
}

} // namespace

Bitmap& NegateBitmap(Bitmap& bitmap)
{
    // Must come before row pointers are taken, since the conversion replaces the bitmap's
    // contents.
    if (bitmap.format() != PixelFormat::pf24bit)
        To24Bit(bitmap);
    const int bytes = 3 * bitmap.width();
    for (int y = 0; y < bitmap.height(); ++y) {
        std::uint8_t* row = bitmap.scanLine(y);
        for (int i = 0; i < bytes; ++i)
            row[i] = static_cast<std::uint8_t>(255 - row[i]);
    }
    return bitmap;
}

} // namespace ekx
