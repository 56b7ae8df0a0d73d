// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/Pointers.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cmath>

namespace ekx {

namespace {

struct PointerResource {
    const char* name;
    int hotX, hotY;
};

const PointerResource kPointers[] = {
    {"feutre_jaune", 14, 15}, {"feutre_vert", 14, 15}, {"feutre_bleu", 14, 15},
    {"feutre_rouge", 14, 15}, {"stylet", 0, 31},
};

constexpr int kDesignSize = 32;

// The sizes rendered from the vector sources (resources/render-icons.sh).
struct Rendering {
    double scale;
    const char* suffix;
};
const Rendering kRenderings[] = {{1.0, ""}, {1.5, "@1.5x"}, {2.0, "@2x"}, {3.0, "@3x"}};

const PointerResource* Find(const QString& name)
{
    for (const PointerResource& p : kPointers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The pointer's image at the scale: a rendering made for it, or the next
// larger one reduced (a reduction keeps the edges sharp, an enlargement
// would blur them); past the largest, that one enlarged.
QImage PointerImage(const PointerResource& p, double scale, int side)
{
    const Rendering* chosen = &kRenderings[std::size(kRenderings) - 1];
    for (const Rendering& r : kRenderings)
        if (r.scale >= scale - 1e-6) {
            chosen = &r;
            break;
        }
    QImage image(QStringLiteral(":/cursors/%1%2.png").arg(QLatin1String(p.name), QLatin1String(chosen->suffix)));
    if (image.isNull() || image.width() == side)
        return image;
    return image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QPoint PointerHotspot(const QString& name)
{
    const PointerResource* p = Find(name);
    return p ? QPoint(p->hotX, p->hotY) : QPoint(-1, -1);
}

QPoint ScaledHotspot(QPoint hotspot, double scale)
{
    const auto at = [scale](int v) { return std::max(0, int(std::ceil((v + 0.5) * scale - 1e-9)) - 1); };
    return {at(hotspot.x()), at(hotspot.y())};
}

QCursor LoadPointer(const QString& name, double scale)
{
    const PointerResource* p = Find(name);
    if (!p)
        return QCursor(Qt::ArrowCursor);
    if (scale <= 0)
        scale = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    scale = std::max(scale, 1.0);
    const int side = int(std::lround(kDesignSize * scale));
    const QImage image = PointerImage(*p, scale, side);
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    // The X server shows a pointer's image pixel for pixel, the hotspot in
    // the image's pixels; the ratio only describes the image.
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(scale);
    const QPoint hot = ScaledHotspot({p->hotX, p->hotY}, scale);
    return QCursor(pixmap, std::min(hot.x(), side - 1), std::min(hot.y(), side - 1));
}

} // namespace ekx
