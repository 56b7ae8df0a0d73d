// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/Edit.h"

#include <QPainter>

#include <QFocusEvent>

namespace ekx {

void Edit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // The focus never left the window's field: switching windows or closing
    // a menu gives it back without entering anew.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit Enter();
}

Label::Label(const QString& caption, QWidget* parent) : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
}

void Label::SetCaption(const QString& caption)
{
    setText(caption);
    if (elide_)
        setToolTip(caption);
}

void Label::ElideInMiddle()
{
    elide_ = true;
    setToolTip(text());
}

void Label::paintEvent(QPaintEvent* event)
{
    const QRect room = contentsRect();
    if (!elide_ || fontMetrics().horizontalAdvance(text()) <= room.width()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(room, int(alignment()), fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width()));
}

} // namespace ekx
