// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/DrawingSurface.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace ekx {

namespace {

// The picture's rows as they are: painting writes into the picture itself.
QImage Wrap(Bitmap& picture)
{
    // A null image tells the callers to draw nothing and return an empty area.
    if (picture.empty() || picture.format() != PixelFormat::pf24bit)
        return {};
    // No pixels are copied: the image borrows the picture's buffer, which must stay in place until
    // the painter is done.
    return QImage(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_BGR888);
}

} // namespace

void DrawingSurface::Setup(QPainter& painter) const
{
    // Hard edges are needed for the not-xor mode: a second identical stroke restores the picture
    // only if both change the same whole pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Integer coordinates name pixel centres, so wide pens lie evenly about them.
    painter.translate(0.5, 0.5);
    // At least 1, since Qt treats width 0 as a special cosmetic pen.
    painter.setPen(QPen(PenColor, std::max(1, PenWidth), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(BrushClear ? QBrush(Qt::NoBrush) : QBrush(BrushColor));
    // Drawing twice gives the old value back. A byte 0xC8 under a pen byte 0x0F becomes 0x38, and
    // the same pen turns 0x38 into 0xC8 again.
    if (Mode == PenMode::NotXor)
        painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
}

QRect DrawingSurface::Reach(QRect r) const
{
    // Half the pen plus a margin of two: for width 5 that is 4 pixels, where the stroke reaches
    // 2.5 from its centre line.
    const int m = PenWidth / 2 + 2;
    return r.normalized().adjusted(-m, -m, m, m);
}

QRect DrawingSurface::LineTo(Bitmap& picture, QPoint p)
{
    const QPoint from = PenPos;
    // Moved before the early returns, so the position is p even when nothing is drawn.
    PenPos = p;
    if (from == p)
        return {};
    QImage image = Wrap(picture);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    Setup(painter);
    painter.drawLine(from, p);
    return Reach(QRect(from, p));
}

QRect DrawingSurface::Rectangle(Bitmap& picture, QPoint a, QPoint b)
{
    const int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    if (l == r || t == bottom)
        return {};
    QImage image = Wrap(picture);
    if (image.isNull())
        return {};
    QPainter painter(&image);
    Setup(painter);
    // The outline runs through pixel centres, so the last one is a pixel short of r and bottom.
    // Corners (10,20) and (14,23) give a width of 3 and a height of 2: with a pen of 1, columns 10
    // to 13 and rows 20 to 22.
    painter.drawRect(QRectF(l, t, r - l - 1, bottom - t - 1));
    return Reach(QRect(QPoint(l, t), QPoint(r - 1, bottom - 1)));
}

QRect DrawingSurface::Polygon(Bitmap& picture, const QPoint* points, int count)
{
    QImage image = Wrap(picture);
    if (image.isNull() || count < 1)
        return {};
    QPainter painter(&image);
    Setup(painter);
    painter.drawPolygon(points, count);
    return Reach(QPolygon(QList<QPoint>(points, points + count)).boundingRect());
}

QRect DrawingSurface::TextOut(Bitmap& picture, QPoint p, const QString& text, const QColor& color)
{
    QImage image = Wrap(picture);
    if (image.isNull() || text.isEmpty())
        return {};
    // Setup is not used here: text ignores the surface's pen and mix mode and is not shifted by
    // half a pixel.
    QPainter painter(&image);
    painter.setFont(Font);
    const QFontMetrics metrics(painter.font());
    const QRect box(p, QSize(metrics.horizontalAdvance(text), metrics.height()));
    if (!BrushClear)
        painter.fillRect(box, BrushColor);
    painter.setPen(color);
    // drawText wants the baseline, so the ascent is added to the top: with p.y 50 and an ascent of
    // 12 it lies at 62.
    painter.drawText(QPoint(p.x(), p.y() + metrics.ascent()), text);
    // Slanted or overhanging glyphs can leave the box, hence the extra line height on each side.
    return box.adjusted(-metrics.height(), -2, metrics.height(), 2);
}

QRect DrawingSurface::StretchDraw(Bitmap& picture, const Rect& to, const Bitmap& src)
{
    // The qualifier is needed: inside the class the plain name would find this method instead of
    // the free function.
    ekx::StretchDraw(src, picture, to, Transfer);
    return QRect(to.left, to.top, to.width(), to.height());
}

} // namespace ekx
