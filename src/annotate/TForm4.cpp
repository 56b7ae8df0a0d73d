#include "annotate/TForm4.h"

namespace ekx {

TForm4::TForm4(TForm1* main) : SecondaryForm(main, QStringLiteral("Insérer du texte"), 237, 61)
{
    setObjectName(QStringLiteral("Form4"));
}

} // namespace ekx
