#include "capture/TForm3.h"

namespace ekx {

TForm3::TForm3(TForm1* main)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), main_(main)
{
    setObjectName(QStringLiteral("Form3"));
}

} // namespace ekx
