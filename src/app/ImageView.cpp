// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImageView.h"

#include "app/DevicePixels.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace ekx {

ImageView::ImageView(const Bitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture)
{
    setObjectName(QStringLiteral("Image1"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    resize(400, 252);
    StartPointerTracking();
}

QImage ImageView::wrapped() const
{
    if (picture_.empty() || picture_.format() != PixelFormat::pf24bit)
        return {};
    return QImage(picture_.bits(), picture_.width(), picture_.height(), picture_.stride(), QImage::Format_BGR888);
}

void ImageView::pictureChanged()
{
    // One picture pixel per device pixel: the logical size that holds them.
    const qreal ratio = devicePixelRatioF();
    const QSize size(LogicalCeil(picture_.width(), ratio), LogicalCeil(picture_.height(), ratio));
    if (!picture_.empty() && this->size() != size)
        resize(size);
    update();
}

QPoint ImageView::pixelAt(const QMouseEvent* e) const
{
    return DevicePixelAt(PrecisePosition(this, e), devicePixelRatioF());
}

QPoint ImageView::pixelOf(const QPoint& logical) const
{
    const qreal ratio = devicePixelRatioF();
    return QPoint(int(std::lround(logical.x() * ratio)), int(std::lround(logical.y() * ratio)));
}

void ImageView::updatePixels(const QRect& pixels)
{
    update(LogicalCover(pixels, devicePixelRatioF()));
}

void ImageView::setBand(const QRect& pixels)
{
    if (pixels == band_)
        return;
    // The zone is shaded: what it covered and what it covers now.
    for (const QRect& r : {band_, pixels})
        if (!r.isEmpty())
            updatePixels(r.adjusted(-kBandWidth, -kBandWidth, kBandWidth, kBandWidth));
    band_ = pixels;
}

void ImageView::paintEvent(QPaintEvent* event)
{
    QImage image = wrapped();
    if (image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    image.setDevicePixelRatio(ratio);
    QPainter p(this);
    p.setClipRect(event->rect());
    p.drawImage(QPointF(0, 0), image);
    if (band_.isEmpty())
        return;
    // In picture pixels: the zone darkened, inside a white line dashed with
    // black, two pixels wide: seen on a light picture, a dark one or a
    // busy one alike (a one-pixel dotted line was lost on most).
    p.scale(1 / ratio, 1 / ratio);
    p.fillRect(band_, QColor(0, 0, 0, 96));
    const QRectF outline(band_.left() + kBandWidth / 2.0, band_.top() + kBandWidth / 2.0, band_.width() - kBandWidth,
                         band_.height() - kBandWidth);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, kBandWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawRect(outline);
    p.setPen(QPen(Qt::black, kBandWidth, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(outline);
}

void ImageView::mousePressEvent(QMouseEvent* e)
{
    if (onMouseDown)
        onMouseDown(e);
}

void ImageView::mouseMoveEvent(QMouseEvent* e)
{
    if (onMouseMove)
        onMouseMove(e);
}

void ImageView::mouseReleaseEvent(QMouseEvent* e)
{
    if (onMouseUp)
        onMouseUp(e);
}

void ImageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (onDoubleClick)
        onDoubleClick(e);
    else
        QWidget::mouseDoubleClickEvent(e);
}

} // namespace ekx
