// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/annotate/Tmarqueur.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace ekx {

// Makes a one-colour marker and stretches it over a rectangle of the picture, either replacing the
// pixels or combining them bit by bit.
Tmarqueur::Tmarqueur(int width, int height) : Bitmap(std::max(1, std::abs(width)), std::abs(height)) {}

void Tmarqueur::Fill(std::uint32_t color)
{
    fill(color);
}

void StretchDraw(const Bitmap& src, Bitmap& dst, const Rect& to, CopyMode mode)
{
    if (src.empty() || dst.empty() || to.isEmpty())
        return;
    const int x0 = std::max(0, to.left), x1 = std::min(dst.width(), to.right);
    const int y0 = std::max(0, to.top), y1 = std::min(dst.height(), to.bottom);
    if (x0 >= x1 || y0 >= y1)
        return;
    const long long w = to.width(), h = to.height();
    std::vector<int> sx(static_cast<std::size_t>(x1 - x0));
    // Byte offset of the source pixel for each column: 2 pixels stretched over 4 give 0, 0, 3, 3.
    // Measuring from to.left rather than x0 keeps the pattern in place when the left side is
    // clipped.
    for (int x = x0; x < x1; ++x)
        sx[static_cast<std::size_t>(x - x0)] = 3 * static_cast<int>((x - to.left) * static_cast<long long>(src.width()) / w);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* s = src.scanLine(static_cast<int>((y - to.top) * static_cast<long long>(src.height()) / h));
        std::uint8_t* d = dst.scanLine(y) + 3 * x0;
        for (int i = 0; i < x1 - x0; ++i, d += 3) {
            const std::uint8_t* p = s + sx[static_cast<std::size_t>(i)];
            // With AND, a white marker leaves the picture as it is and black stays black under a
            // marker of another colour.
            if (mode == CopyMode::SrcAnd) {
                d[0] &= p[0];
                d[1] &= p[1];
                d[2] &= p[2];
            } else {
                d[0] = p[0];
                d[1] = p[1];
                d[2] = p[2];
            }
        }
    }
}

} // namespace ekx
