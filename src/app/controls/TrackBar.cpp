// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/TrackBar.h"

namespace ekx {

TrackBar::TrackBar(QWidget* parent, int minValue, int maxValue, int position) : QSlider(Qt::Horizontal, parent)
{
    setRange(minValue, maxValue);
    // After the range, since setValue clamps to it.
    setValue(position);
    // Connected last, so the initial range and position emit no Change.
    connect(this, &QSlider::valueChanged, this, &TrackBar::Change);
}

} // namespace ekx
