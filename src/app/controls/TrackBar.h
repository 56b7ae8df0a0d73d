// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A horizontal slider whose position stays within its range; Change runs on
// every real change of position, by the user or by the program.
#include <QSlider>

namespace ekx {

class TrackBar : public QSlider {
    Q_OBJECT
public:
    TrackBar(QWidget* parent, int minValue, int maxValue, int position);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }

signals:
    void Change();
};

} // namespace ekx
