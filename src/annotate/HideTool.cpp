// SPDX-License-Identifier: GPL-3.0-or-later
// "Masquer": a zone dragged like a rectangle, filled solid or pixelated at
// the release, one step in the history. Until then only a band over the
// picture shows it: an abandoned drag leaves nothing behind.
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "app/TForm1.h"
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

void Check(QActionGroup* group, const char* name)
{
    if (!group)
        return;
    for (QAction* a : group->actions())
        if (a->objectName() == QLatin1String(name))
            a->setChecked(true);
}

} // namespace

void TForm1::Masquer1Click()
{
    SelectTool(AnnotationTool::Hide);
    image_->setCursor(Qt::CrossCursor);
}

void TForm1::Noir4Click() { Check(annotation_.HideKinds, "Noir4"); }
void TForm1::Blanc1Click() { Check(annotation_.HideKinds, "Blanc1"); }
void TForm1::Pixeliser1Click() { Check(annotation_.HideKinds, "Pixeliser1"); }

void TForm1::HideMouseDown(Qt::MouseButton Button, QPoint p)
{
    if (Button != Qt::LeftButton)
        return;
    AnnotationState& a = annotation_;
    a.HideAnchor = a.HideCorner = Clipped(p, picture());
    a.HideDragging = true;
}

void TForm1::HideMouseMove(QPoint p)
{
    AnnotationState& a = annotation_;
    if (!a.HideDragging)
        return;
    a.HideCorner = Clipped(p, picture());
    image_->setBand(Zone(a.HideAnchor, a.HideCorner));
}

void TForm1::HideMouseUp()
{
    AnnotationState& a = annotation_;
    if (!a.HideDragging)
        return;
    EndHideDrag();
    const QRect zone = Zone(a.HideAnchor, a.HideCorner);
    if (zone.isEmpty())
        return;
    const QAction* checked = a.HideKinds ? a.HideKinds->checkedAction() : nullptr;
    const auto kind = checked ? static_cast<HideKind>(checked->data().toUInt()) : HideKind::Black;
    HideZone(picture(), Rect{zone.left(), zone.top(), zone.right() + 1, zone.bottom() + 1}, kind);
    image_->updatePixels(zone);
    document_.SnapshotPending = true; // recorded by the release, as every edit
}

void TForm1::EndHideDrag()
{
    annotation_.HideDragging = false;
    image_->setBand(QRect());
}

} // namespace ekx
