#include "resize/TForm2.h"

namespace ekx {

TForm2::TForm2(TForm1* main) : SecondaryForm(main, QStringLiteral("Redimensionnement..."), 300, 40)
{
    setObjectName(QStringLiteral("Form2"));
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    progress_->setGeometry(8, 8, 284, 20);
    progress_->setRange(0, 100);
    progress_->setValue(0);
}

} // namespace ekx
