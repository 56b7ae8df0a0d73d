// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PortalScreenSource.h"

#include "platform/wayland/PortalScreenshot.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace ekx {

void PortalScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    const Bitmap picture = TakePortalScreenshot();
    // The picture covers every output from the layout's top-left corner, in
    // device pixels; our coordinates start at the primary screen's.
    Point origin;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        const QPoint offset = s->geometry().topLeft() - s->virtualGeometry().topLeft();
        origin = {int(std::lround(offset.x() * s->devicePixelRatio())),
                  int(std::lround(offset.y() * s->devicePixelRatio()))};
    }
    out.reset(out.width(), out.height());
    CopyRect(picture, out, -(origin.x + rect.left), -(origin.y + rect.top));
}

} // namespace ekx
