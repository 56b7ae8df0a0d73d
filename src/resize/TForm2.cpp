// SPDX-License-Identifier: GPL-3.0-or-later
#include "resize/TForm2.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

namespace ekx {

TForm2::TForm2(TForm1* main) : SecondaryForm(main, QStringLiteral("Redimensionnement..."), 235, 35)
{
    setObjectName(QStringLiteral("Form2"));
    // Fixed border, a title but no buttons: it cannot be closed by hand.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setFixedSize(235, 35);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setGeometry(9, 9, 217, 16);
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

void TForm2::Flush()
{
    // Lets the window system map and paint us; clicks and keys wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceFlush_.restart();
}

void TForm2::showProgress()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
    QWidget::show();
    raise();
    Flush();
}

void TForm2::setRange(int minimum, int maximum)
{
    progress_->setMinimum(minimum);
    progress_->setMaximum(maximum);
}

void TForm2::setPosition(int position)
{
    progress_->setValue(position);
    if (isVisible() && sinceFlush_.elapsed() > 40)
        Flush();
}

void TForm2::hideProgress()
{
    QWidget::hide();
}

} // namespace ekx
