// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window shown beside the main one: while it is visible the main window
// is a normal window, so it does not cover it.
#include <QWidget>

namespace ekx {

class TForm1;

class SecondaryForm : public QWidget {
    Q_OBJECT
public:
    SecondaryForm(TForm1* main, const QString& caption, int clientWidth, int clientHeight);
    TForm1* Form1() const { return main_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    virtual void FormShow();
    virtual void FormHide();

private:
    TForm1* main_;
    bool centred_ = false;
};

} // namespace ekx
