#pragma once
// StatusBar1: panels of set widths side by side. Texts are kept exactly as
// given; the line breaks (LF CR) of our status texts show as spaces.
#include <QFrame>
#include <QLabel>
#include <QString>
#include <vector>

namespace ekx {

class StatusBar : public QFrame {
    Q_OBJECT
public:
    StatusBar(int panels, QWidget* parent);
    void setPanelText(int index, const QString& text);
    QString panelText(int index) const { return texts_.at(static_cast<std::size_t>(index)); }
    void setPanelWidth(int index, int width);
    int panelWidth(int index) const;
    QLabel* panel(int index) const { return labels_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<QLabel*> labels_;
    std::vector<QString> texts_;
};

} // namespace ekx
