// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/Buttons.h"

#include <QMouseEvent>

namespace ekx {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    connect(this, &QCheckBox::toggled, this, &CheckBox::Click);
}

void CheckBox::mousePressEvent(QMouseEvent* e)
{
    QCheckBox::mousePressEvent(e);
    // Keep the other buttons' presses, so their releases come here too.
    e->accept();
}

void CheckBox::mouseReleaseEvent(QMouseEvent* e)
{
    QCheckBox::mouseReleaseEvent(e);
    if (rect().contains(e->position().toPoint()))
        emit MouseUp(e->button());
}

RadioButton::RadioButton(const QString& caption, QWidget* parent) : QRadioButton(caption, parent)
{
    // Qt's own exclusivity would refuse to leave the group with none checked.
    setAutoExclusive(false);
    connect(this, &QRadioButton::toggled, this, [this](bool on) {
        if (!on || !parentWidget())
            return;
        for (RadioButton* other : parentWidget()->findChildren<RadioButton*>(Qt::FindDirectChildrenOnly))
            if (other != this)
                other->setChecked(false);
    });
}

void RadioButton::nextCheckState()
{
    setChecked(true);
}

} // namespace ekx
