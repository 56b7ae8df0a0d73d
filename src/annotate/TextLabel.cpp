// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/TextLabel.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ekx {

FloatingLabel::FloatingLabel(QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("Texte"));
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, true);
    // The text in the font's own colour: left to itself the label would take
    // the colour that contrasts with the picture area's dark background role.
    setForegroundRole(QPalette::WindowText);
    setMargin(0);
    setIndent(0);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setToolTip(QStringLiteral("Cliquer glisser pour dépalcer,double clic pour insérer'"));
    hide();
}

namespace {

bool Scaled(const QWidget* w) { return std::abs(w->devicePixelRatioF() - 1.0) > 1e-9; }

} // namespace

QImage FloatingLabel::PictureText() const
{
    // Measured and drawn on a picture-like image (one pixel per pixel), as
    // the drawing surface does when the text is inserted.
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetrics metrics(font(), &image);
    const QSize box(std::max(1, metrics.horizontalAdvance(text())), std::max(1, metrics.height()));
    image = QImage(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QPoint(0, metrics.ascent()), text());
    return image;
}

QSize FloatingLabel::sizeHint() const
{
    if (!Scaled(this))
        return QLabel::sizeHint();
    const QSize box = PictureText().size();
    const double scale = devicePixelRatioF();
    return {int(std::ceil(box.width() / scale - 1e-9)), int(std::ceil(box.height() / scale - 1e-9))};
}

void FloatingLabel::paintEvent(QPaintEvent* e)
{
    if (!Scaled(this)) {
        QLabel::paintEvent(e);
        return;
    }
    // The widget's own font would be enlarged with the desktop, and the
    // preview would be larger than the text it inserts.
    QImage image = PictureText();
    image.setDevicePixelRatio(devicePixelRatioF());
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), image);
}

void FloatingLabel::mousePressEvent(QMouseEvent* e)
{
    if (onMouseDown)
        onMouseDown(e);
}

void FloatingLabel::mouseMoveEvent(QMouseEvent* e)
{
    if (onMouseMove)
        onMouseMove(e);
}

void FloatingLabel::mouseReleaseEvent(QMouseEvent* e)
{
    if (onMouseUp)
        onMouseUp(e);
}

void FloatingLabel::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (onDoubleClick)
        onDoubleClick(e);
}

DottedFrame::DottedFrame(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Shape1"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    hide();
}

void DottedFrame::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black under not-xor inverts each dot.
    painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

} // namespace ekx
