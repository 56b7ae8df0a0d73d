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

void ImageView::paintEvent(QPaintEvent* event)
{
    QImage image = wrapped();
    if (image.isNull())
        return;
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter p(this);
    p.setClipRect(event->rect());
    p.drawImage(QPointF(0, 0), image);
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
