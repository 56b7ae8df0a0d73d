#include "settings/TForm5.h"

namespace ekx {

TForm5::TForm5(TForm1* main) : SecondaryForm(main, QStringLiteral("Configuration"), 333, 459)
{
    setObjectName(QStringLiteral("Form5"));
}

} // namespace ekx
