// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The highlighter's marker: a bitmap of one colour laid onto the picture
// with a block transfer.
#include "core/Bitmap.h"
#include "core/Geometry.h"

namespace ekx {

class Tmarqueur : public Bitmap {
public:
    // Takes the absolute values as its size. A marker for a move straight up
    // or down would be zero wide; it keeps one column so that such a move
    // paints its square like any other.
    Tmarqueur(int width, int height);
    void Fill(std::uint32_t color);
};

// How a block transfer combines the source with the destination.
enum class CopyMode { SrcCopy, SrcAnd };

// Stretches the whole of src (nearest neighbour) over the rectangle to of
// dst, clipped to dst, combining pixels by mode. Both 24-bit.
void StretchDraw(const Bitmap& src, Bitmap& dst, const Rect& to, CopyMode mode);

} // namespace ekx
