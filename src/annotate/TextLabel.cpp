// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/TextLabel.h"

#include <QMouseEvent>
#include <QPainter>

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
