// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBar.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QResizeEvent>

#include <algorithm>

namespace ekx {

namespace {

// Text starts this far inside a panel's sunken frame.
constexpr int kIndent = 2;
constexpr int kDesignPixelSize = 11;
// Narrower or smaller is no longer readable: texts are shortened instead.
constexpr int kNarrowestStretch = 75;
constexpr int kSmallestPixelSize = 8;

// A panel shows its text whole when it fits, else shortened in the middle:
// the start says what happened, the end names the file. The tooltip keeps
// the whole text.
class PanelLabel : public QLabel {
public:
    explicit PanelLabel(QWidget* parent) : QLabel(parent) {}
    void setWholeText(const QString& text)
    {
        whole_ = text;
        setToolTip(text);
        Refit();
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        Refit();
    }
    void changeEvent(QEvent* e) override
    {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange)
            Refit();
    }

private:
    void Refit()
    {
        const int room = contentsRect().width() - std::max(0, indent()) - 2 * margin();
        setText(fontMetrics().elidedText(whole_, Qt::ElideMiddle, std::max(0, room)));
    }
    QString whole_;
};

} // namespace

StatusBar::StatusBar(int panels, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StatusBar1"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 0);
    layout->setSpacing(2);
    for (int i = 0; i < panels; ++i) {
        auto* label = new PanelLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        label->setMargin(0);
        label->setIndent(kIndent);
        if (i + 1 < panels) {
            label->setFixedWidth(50);
            layout->addWidget(label);
        } else {
            // The last panel reaches the end of the bar, as a Windows status
            // bar's does: at least its own width, and whatever room is left.
            label->setMinimumWidth(50);
            label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            layout->addWidget(label, 1);
        }
        labels_.push_back(label);
        texts_.emplace_back();
    }
    setFixedHeight(19);
}

void StatusBar::setPanelText(int index, const QString& text)
{
    texts_.at(static_cast<std::size_t>(index)) = text;
    QString shown = text;
    shown.replace(QLatin1String("\n\r"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    shown.remove(QLatin1Char('\r'));
    static_cast<PanelLabel*>(labels_.at(static_cast<std::size_t>(index)))->setWholeText(shown);
}

bool StatusBar::lastPanel(int index) const
{
    return static_cast<std::size_t>(index) + 1 == labels_.size();
}

void StatusBar::setPanelWidth(int index, int width)
{
    QLabel* label = labels_.at(static_cast<std::size_t>(index));
    if (lastPanel(index))
        label->setMinimumWidth(width);
    else
        label->setFixedWidth(width);
}

int StatusBar::panelWidth(int index) const
{
    const QLabel* label = labels_.at(static_cast<std::size_t>(index));
    if (label->width() <= 0)
        return 0;
    return lastPanel(index) ? label->minimumWidth() : label->maximumWidth();
}

int StatusBar::textRoom(int width) const
{
    const QLabel* label = labels_.front();
    return width - 2 * label->frameWidth() - 2 * label->margin() - label->indent();
}

void StatusBar::fitFont(const std::vector<std::pair<int, QString>>& samples)
{
    // The largest share of its natural width that each text may take.
    auto room = [&](const QFont& f) {
        const QFontMetrics metrics(f);
        double share = 1e9;
        for (const auto& [width, text] : samples)
            // Glyphs may overhang their advance: the label sizes itself by both.
            if (const int needed = std::max(metrics.horizontalAdvance(text),
                                            metrics.boundingRect(QRect(), Qt::TextSingleLine, text).width());
                needed > 0)
                share = std::min(share, double(textRoom(width)) / needed);
        return share;
    };
    QFont font = QApplication::font(this);
    if (room(font) >= 1) {
        setFont(font);
        return;
    }
    // The panels were drawn for a narrow 11-pixel face: the desktop's face at
    // that height at most, narrowed as much as needed, smaller only when
    // narrowing is not enough.
    for (int size = std::min(QFontInfo(font).pixelSize(), kDesignPixelSize); size >= kSmallestPixelSize; --size) {
        font.setPixelSize(size);
        font.setStretch(100);
        for (int stretch = std::min(100, int(100 * room(font))); stretch >= kNarrowestStretch; --stretch) {
            font.setStretch(stretch);
            if (room(font) >= 1) {
                setFont(font);
                return;
            }
        }
    }
    font.setPixelSize(kSmallestPixelSize);
    font.setStretch(kNarrowestStretch);
    setFont(font);
}

} // namespace ekx
