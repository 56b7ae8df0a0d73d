#include "app/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace ekx {

ImageView::ImageView(const Bitmap& picture, QWidget* parent) : QWidget(parent), picture_(picture)
{
    setObjectName(QStringLiteral("Image1"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    resize(400, 252);
}

QImage ImageView::wrapped() const
{
    if (picture_.empty() || picture_.format() != PixelFormat::pf24bit)
        return {};
    return QImage(picture_.bits(), picture_.width(), picture_.height(), picture_.stride(), QImage::Format_BGR888);
}

void ImageView::pictureChanged()
{
    if (!picture_.empty() && (width() != picture_.width() || height() != picture_.height()))
        resize(picture_.width(), picture_.height());
    update();
}

void ImageView::paintEvent(QPaintEvent* event)
{
    const QImage image = wrapped();
    if (image.isNull())
        return;
    QPainter p(this);
    p.drawImage(event->rect(), image, event->rect());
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
