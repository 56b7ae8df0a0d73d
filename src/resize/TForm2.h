// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Redimensionnement...": shows the rows of a resize as they are done. No
// input is processed meanwhile; the bar is repainted as it moves.
#include "app/SecondaryForm.h"
#include "core/resize/U_Interpolation_BiLineaire.h"

#include <QElapsedTimer>
#include <QProgressBar>

namespace ekx {

class TForm2 : public SecondaryForm, public ResizeProgress {
    Q_OBJECT
public:
    explicit TForm2(TForm1* main);
    QProgressBar* ProgressBar1() const { return progress_; }

    // ResizeProgress
    void showProgress() override;
    void setRange(int minimum, int maximum) override;
    void setPosition(int position) override;
    void hideProgress() override;

private:
    void Flush();
    QProgressBar* progress_;
    QElapsedTimer sinceFlush_;
};

} // namespace ekx
