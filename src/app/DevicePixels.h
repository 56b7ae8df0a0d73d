// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures are shown one picture pixel to one device pixel, whatever the
// desktop's scale; widget geometry and mouse positions are logical (and
// fractional at 150 %). These convert between the two.
#include <QPointF>
#include <QRect>

class QMouseEvent;
class QWidget;

#include <cmath>

namespace ekx {

// The device pixel under a logical position. The small margin absorbs the
// rounding of the toolkit's division by the ratio.
inline QPoint DevicePixelAt(const QPointF& logical, qreal ratio)
{
    return QPoint(int(std::floor(logical.x() * ratio + 1e-6)), int(std::floor(logical.y() * ratio + 1e-6)));
}

// Logical length that holds a number of device pixels.
inline int LogicalCeil(int device, qreal ratio) { return int(std::ceil(device / ratio - 1e-9)); }

// Logical rectangle covering a rectangle of device pixels.
inline QRect LogicalCover(const QRect& device, qreal ratio)
{
    if (device.isEmpty())
        return {};
    const int left = int(std::floor(device.left() / ratio)), top = int(std::floor(device.top() / ratio));
    const int right = LogicalCeil(device.right() + 1, ratio), bottom = LogicalCeil(device.bottom() + 1, ratio);
    return QRect(left, top, right - left, bottom - top);
}

// Widgets get the pointer's position rounded to a whole logical pixel, which
// skips every other device pixel at 200 %. The window's own event still has
// it exactly: this gives that position, in w's coordinates, for an event
// delivered to w (the event's own position when there is no such window
// event, as for events sent by a program). Tracking starts with the first
// call to StartPointerTracking().
QPointF PrecisePosition(const QWidget* w, const QMouseEvent* e);
void StartPointerTracking();

} // namespace ekx
