// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line text field that tells when the input focus enters it, and a
// label with its caption.
#include <QLabel>
#include <QLineEdit>

namespace ekx {

class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent) : QLineEdit(parent) {}
    QString Text() const { return text(); }
    void SetText(const QString& t) { setText(t); }

signals:
    // The focus came to the field from elsewhere in its window (a click,
    // Tab, the program); not when the window is merely activated again with
    // the focus already in the field, nor when a popup closes.
    void Enter();

protected:
    void focusInEvent(QFocusEvent* e) override;
};

class Label : public QLabel {
    Q_OBJECT
public:
    Label(const QString& caption, QWidget* parent);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // A caption too long for the label (a folder's path) shows its start and
    // its end around "…", the whole of it in the tooltip.
    void ElideInMiddle();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool elide_ = false;
};

} // namespace ekx
