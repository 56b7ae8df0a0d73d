// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Check boxes and radio buttons whose handler runs on every change of
// state, whether the user or the program makes it.
#include <QCheckBox>
#include <QRadioButton>

namespace ekx {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    CheckBox(const QString& caption, QWidget* parent);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on) { setChecked(on); }

signals:
    // The state has changed (a click, the keyboard or the program).
    void Click();
    // Any mouse button released over the box, after a click has toggled it.
    void MouseUp(Qt::MouseButton button);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
};

// The radio buttons of one parent form a group: checking one unchecks the
// others; unchecking one (by the program) checks none. A click on a checked
// button leaves it checked.
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    RadioButton(const QString& caption, QWidget* parent);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool on) { setChecked(on); }

protected:
    void nextCheckState() override;
};

} // namespace ekx
