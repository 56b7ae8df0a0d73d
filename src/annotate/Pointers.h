// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's own pointers: four felt-tip markers and the stylus.
#include <QCursor>
#include <QPoint>
#include <QString>

namespace ekx {

// The pointer of that name ("feutre_jaune", "FEUTRE_VERT", "stylet"...),
// whatever its case, with its hotspot; the default arrow for an unknown
// name. On a scaled desktop (scale > 1, the device pixels per logical one;
// 0 takes the application's) the image has the device's pixels, drawn for
// that size, and the hotspot is the device pixel under the tip.
QCursor LoadPointer(const QString& name, double scale = 0);
// Hotspot of a named pointer in its 32-pixel design; (-1, -1) for an
// unknown name.
QPoint PointerHotspot(const QString& name);
// The design hotspot at a scale: the device pixel holding the centre of
// the tip's design pixel (the upper left one on a tie).
QPoint ScaledHotspot(QPoint hotspot, double scale);

} // namespace ekx
