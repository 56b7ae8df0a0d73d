// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SecondaryForm.h"

#include "app/TForm1.h"

#include <QGuiApplication>
#include <QScreen>

namespace ekx {

SecondaryForm::SecondaryForm(TForm1* main, const QString& caption, int clientWidth, int clientHeight)
    : QWidget(main, Qt::Tool | Qt::WindowStaysOnTopHint), main_(main)
{
    setWindowTitle(caption);
    resize(clientWidth, clientHeight);
}

void SecondaryForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show centres the window; later ones leave it where the user moved it.
    if (!centred_) {
        centred_ = true;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    FormShow();
}

void SecondaryForm::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    FormHide();
}

// With a null main_ nothing is switched. An override replaces this step, so it has to call it for
// the main window to stop staying on top.
void SecondaryForm::FormShow()
{
    if (main_)
        main_->SetStayOnTop(false);
}

void SecondaryForm::FormHide()
{
    if (main_)
        main_->SetStayOnTop(true);
}

} // namespace ekx
