// SPDX-License-Identifier: GPL-3.0-or-later
// The floating text label: dragged inside the picture area, drawn into the
// picture with a double click.
#include "annotate/TForm4.h"
#include "annotate/TextLabel.h"
#include "app/ImageView.h"
#include "app/TForm1.h"

#include <algorithm>

namespace ekx {

void TForm1::TexteMouseDown(Qt::MouseButton, ShiftState, int X, int Y)
{
    if (annotation_.ActiveTool == AnnotationTool::Text) {
        annotation_.LabelDragging = true;
        annotation_.GrabOffset = QPoint(X, Y);
    }
}

void TForm1::TexteMouseMove(ShiftState, int X, int Y)
{
    AnnotationState& a = annotation_;
    if (!a.LabelDragging)
        return;
    FloatingLabel* label = a.Texte;
    // The label stays inside the picture area: at least 3 pixels from its
    // outer left and top edges, never past its right and bottom edges.
    const QPoint origin = scrollBox_->viewport()->mapTo(scrollBox_, QPoint(0, 0));
    const int minLeft = 3 - origin.x(), minTop = 3 - origin.y();
    const int maxLeft = std::max(minLeft, scrollBox_->width() - label->width() - 1 - origin.x());
    const int maxTop = std::max(minTop, scrollBox_->height() - label->height() - 1 - origin.y());
    const int left = std::clamp(label->x() + X - a.GrabOffset.x(), minLeft, maxLeft);
    const int top = std::clamp(label->y() + Y - a.GrabOffset.y(), minTop, maxTop);
    label->move(left, top);
    a.Shape1->move(left, top);
    update();
}

void TForm1::TexteMouseUp(Qt::MouseButton, ShiftState, int, int)
{
    annotation_.LabelDragging = false;
}

void TForm1::TexteDblClick()
{
    AnnotationState& a = annotation_;
    FloatingLabel* label = a.Texte;
    DrawingSurface& canvas = a.Canvas;
    canvas.Font = label->font();
    canvas.BrushClear = true;
    // The label's place, in picture pixels: the text lands where it shows.
    const QPoint at = image_->pixelOf(label->pos() - image_->pos());
    const QString text = form4_ ? form4_->Edit1()->text() : label->text();
    const QRect changed = canvas.TextOut(picture(), at, text, label->palette().color(QPalette::WindowText));
    label->hide();
    a.Shape1->hide();
    document_.SnapshotPending = true;
    label->setCursor(Qt::ArrowCursor);
    image_->updatePixels(changed);
}

} // namespace ekx
