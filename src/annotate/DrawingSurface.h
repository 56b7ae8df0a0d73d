// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture's drawing surface: pen, brush, mix and copy modes, current
// position and font, kept from one event to the next the way the tools
// expect. It paints straight onto the picture's own rows.
#include "core/annotate/Tmarqueur.h"
#include "core/Bitmap.h"

#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

namespace ekx {

enum class PenMode { Copy, NotXor };

class DrawingSurface {
public:
    QColor PenColor{Qt::black};
    int PenWidth = 1;
    PenMode Mode = PenMode::Copy;
    QColor BrushColor{Qt::white};
    bool BrushClear = false;
    CopyMode Transfer = CopyMode::SrcCopy;
    QPoint PenPos;
    QFont Font;

    // A fresh surface, as a newly assigned picture has: black pen of width 1
    // in copy mode, white solid brush, plain copies, position at the origin.
    void Reset() { *this = DrawingSurface(); }
    bool operator==(const DrawingSurface&) const = default;

    // Each drawing call returns the area of the picture it may have changed.
    void MoveTo(QPoint p) { PenPos = p; }
    // A line from the current position, which moves to p. A line of no
    // length draws nothing.
    QRect LineTo(Bitmap& picture, QPoint p);
    // The outline (and, unless the brush is clear, the inside) of the
    // rectangle spanned by two corners in either order; right and bottom
    // excluded. A rectangle of no width or height draws nothing.
    QRect Rectangle(Bitmap& picture, QPoint a, QPoint b);
    // A closed polygon filled with the brush and outlined with the pen.
    QRect Polygon(Bitmap& picture, const QPoint* points, int count);
    // Text with its top-left corner at p, in the surface's font and the
    // font colour; the brush, when not clear, fills behind it.
    QRect TextOut(Bitmap& picture, QPoint p, const QString& text, const QColor& color);
    // A block transfer of src stretched over to, combined by Transfer.
    QRect StretchDraw(Bitmap& picture, const Rect& to, const Bitmap& src);

private:
    void Setup(QPainter& painter) const;
    QRect Reach(QRect r) const;
};

} // namespace ekx
