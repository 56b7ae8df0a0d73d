// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/Pointers.h"

#include <QPixmap>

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

const PointerResource* Find(const QString& name)
{
    for (const PointerResource& p : kPointers)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

} // namespace

QPoint PointerHotspot(const QString& name)
{
    const PointerResource* p = Find(name);
    return p ? QPoint(p->hotX, p->hotY) : QPoint(-1, -1);
}

QCursor LoadPointer(const QString& name)
{
    const PointerResource* p = Find(name);
    if (!p)
        return QCursor(Qt::ArrowCursor);
    const QPixmap image(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(p->name)));
    if (image.isNull())
        return QCursor(Qt::ArrowCursor);
    return QCursor(image, p->hotX, p->hotY);
}

} // namespace ekx
