// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// StatusBar1: panels of set widths side by side, the last one reaching the
// end of the bar. Texts are kept exactly as given; the line breaks (LF CR)
// of our status texts show as spaces, and a text too long for its panel is
// shown shortened in the middle.
#include <QFrame>
#include <QLabel>
#include <QString>
#include <utility>
#include <vector>

namespace ekx {

class StatusBar : public QFrame {
    Q_OBJECT
public:
    StatusBar(int panels, QWidget* parent);
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const { return texts_.at(static_cast<std::size_t>(index)); }
    void setPanelWidth(int index, int width);
    // Takes the desktop's font, made smaller where needed so that each text
    // fits, whole, in a panel of the width given with it.
    void fitFont(const std::vector<std::pair<int, QString>>& samples);
    // Room for a text inside a panel of the given width.
    int textRoom(int width) const;
    // The width set for the panel (for the last one, its least width).
    int panelWidth(int index) const;
    QLabel* panel(int index) const { return labels_.at(static_cast<std::size_t>(index)); }

private:
    bool lastPanel(int index) const;
    std::vector<QLabel*> labels_;
    std::vector<QString> texts_;
};

} // namespace ekx
