// SPDX-License-Identifier: GPL-3.0-or-later
// "Masquer": a zone dragged like a rectangle, filled solid or pixelated at
// the release, one step in the history. Until then only a band over the
// picture shows it: an abandoned drag leaves nothing behind.
#include "annotate/AnnotationController.h"
#include "app/Document.h"
#include "app/ImageView.h"
#include "core/HideZone.h"

#include <QActionGroup>

#include <algorithm>

namespace ekx {

namespace {

QPoint Clipped(QPoint p, const Bitmap& picture)
{
    return {std::clamp(p.x(), 0, picture.width()), std::clamp(p.y(), 0, picture.height())};
}

// Pixels from the press to the release, in either direction (the far
// corner's pixel excluded, as the zone overlay does).
QRect Zone(QPoint a, QPoint b)
{
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
}

} // namespace

void AnnotationController::HideMouseDown(Qt::MouseButton Button, QPoint p)
{
    if (Button != Qt::LeftButton)
        return;
    AnnotationState& a = state_;
    a.HideAnchor = a.HideCorner = Clipped(p, host_.document.picture());
    a.HideDragging = true;
}

void AnnotationController::HideMouseMove(QPoint p)
{
    AnnotationState& a = state_;
    if (!a.HideDragging)
        return;
    a.HideCorner = Clipped(p, host_.document.picture());
    host_.image->setBand(Zone(a.HideAnchor, a.HideCorner));
}

void AnnotationController::HideMouseUp()
{
    AnnotationState& a = state_;
    if (!a.HideDragging)
        return;
    EndHideDrag();
    const QRect zone = Zone(a.HideAnchor, a.HideCorner);
    if (zone.isEmpty())
        return;
    const QAction* checked = a.HideKinds ? a.HideKinds->checkedAction() : nullptr;
    const auto kind = checked ? static_cast<HideKind>(checked->data().toUInt()) : HideKind::Black;
    HideZone(host_.document.picture(), Rect{zone.left(), zone.top(), zone.right() + 1, zone.bottom() + 1}, kind);
    host_.image->updatePixels(zone);
    host_.document.markEdited(); // recorded by the release, as every edit
}

void AnnotationController::EndHideDrag()
{
    state_.HideDragging = false;
    host_.image->setBand(QRect());
}

} // namespace ekx
