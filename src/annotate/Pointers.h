// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pointers: four felt-tip markers and the stylus.
#include <QCursor>
#include <QPoint>
#include <QString>

namespace ekx {

// The pointer of that name ("feutre_jaune", "FEUTRE_VERT", "stylet"...),
// whatever its case, with its hotspot; the default arrow for an unknown
// name.
QCursor LoadPointer(const QString& name);
// Hotspot of a named pointer; (-1, -1) for an unknown name.
QPoint PointerHotspot(const QString& name);

} // namespace ekx
