#pragma once
// "Redimensionnement...": the progress of a resize.
#include "app/SecondaryForm.h"

#include <QProgressBar>

namespace ekx {

class TForm2 : public SecondaryForm {
    Q_OBJECT
public:
    explicit TForm2(TForm1* main);
    QProgressBar* ProgressBar1() const { return progress_; }

private:
    QProgressBar* progress_;
};

} // namespace ekx
