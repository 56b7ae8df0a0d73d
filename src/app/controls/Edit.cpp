// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/Edit.h"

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

} // namespace ekx
