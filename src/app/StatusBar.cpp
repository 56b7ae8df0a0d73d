#include "app/StatusBar.h"

#include <QHBoxLayout>

namespace ekx {

StatusBar::StatusBar(int panels, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setFixedWidth(50);
        label->setTextFormat(Qt::PlainText);
        layout->addWidget(label);
        labels_.push_back(label);
        texts_.emplace_back();
    }
    layout->addStretch(1);
    setFixedHeight(19);
}

void StatusBar::setPanelText(int index, const QString& text)
{
    texts_.at(static_cast<std::size_t>(index)) = text;
    QString shown = text;
    shown.replace(QLatin1String("\n\r"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.remove(QLatin1Char('\r'));
    QLabel* label = labels_.at(static_cast<std::size_t>(index));
    label->setText(shown);
    label->setToolTip(shown);
}

void StatusBar::setPanelWidth(int index, int width)
{
    labels_.at(static_cast<std::size_t>(index))->setFixedWidth(width);
}

int StatusBar::panelWidth(int index) const
{
    return labels_.at(static_cast<std::size_t>(index))->width() > 0
               ? labels_.at(static_cast<std::size_t>(index))->maximumWidth()
               : 0;
}

} // namespace ekx
