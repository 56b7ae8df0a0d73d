// SPDX-License-Identifier: GPL-3.0-or-later
// The floating text label: placed from the text dialog, dragged inside the
// picture area, drawn into the picture with a double click.
#include "annotate/AnnotationController.h"
#include "annotate/TForm4.h"
#include "annotate/TextLabel.h"
#include "app/Document.h"
#include "app/ImageView.h"

#include <QCursor>
#include <QScrollArea>

#include <algorithm>

namespace ekx {

void AnnotationController::LabelMouseDown(int X, int Y)
{
    if (state_.ActiveTool == AnnotationTool::Text) {
        state_.LabelDragging = true;
        state_.GrabOffset = QPoint(X, Y);
    }
}

void AnnotationController::LabelMouseMove(int X, int Y)
{
    AnnotationState& a = state_;
    if (!a.LabelDragging)
        return;
    FloatingLabel* label = a.Texte;
    QScrollArea* box = host_.pictureArea;
    // The label stays inside the picture area: at least 3 pixels from its
    // outer left and top edges, never past its right and bottom edges.
    const QPoint origin = box->viewport()->mapTo(box, QPoint(0, 0));
    const int minLeft = 3 - origin.x(), minTop = 3 - origin.y();
    const int maxLeft = std::max(minLeft, box->width() - label->width() - 1 - origin.x());
    const int maxTop = std::max(minTop, box->height() - label->height() - 1 - origin.y());
    const int left = std::clamp(label->x() + X - a.GrabOffset.x(), minLeft, maxLeft);
    const int top = std::clamp(label->y() + Y - a.GrabOffset.y(), minTop, maxTop);
    label->move(left, top);
    a.Shape1->move(left, top);
    host_.window->update();
}

void AnnotationController::LabelMouseUp()
{
    state_.LabelDragging = false;
}

void AnnotationController::LabelDoubleClick()
{
    AnnotationState& a = state_;
    FloatingLabel* label = a.Texte;
    DrawingSurface& canvas = a.Canvas;
    ImageView* image = host_.image;
    canvas.Font = label->font();
    canvas.BrushClear = true;
    // The label's place, in picture pixels: the text lands where it shows.
    const QPoint at = image->pixelOf(label->pos() - image->pos());
    const TForm4* dialog = host_.textDialog ? host_.textDialog() : nullptr;
    const QString text = dialog ? dialog->Edit1()->text() : label->text();
    const QRect changed =
        canvas.TextOut(host_.document.picture(), at, text, label->palette().color(QPalette::WindowText));
    label->hide();
    a.Shape1->hide();
    host_.document.markEdited();
    label->setCursor(Qt::ArrowCursor);
    image->updatePixels(changed);
}

void AnnotationController::LabelFont(const FontChoice& font)
{
    FloatingLabel* label = state_.Texte;
    label->setFont(ToQFont(font));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, FontColour(font));
    label->setPalette(palette);
    label->adjustSize();
}

void AnnotationController::PlaceLabel(const QString& text)
{
    FloatingLabel* label = state_.Texte;
    DottedFrame* frame = state_.Shape1;
    const QPoint p = host_.window->mapFromGlobal(QCursor::pos());
    label->move(p.x() - 6, p.y() - 55);
    label->show();
    label->setText(text);
    label->adjustSize();
    frame->setGeometry(label->geometry());
    frame->show();
    frame->raise();
    label->raise();
    label->setCursor(Qt::SizeAllCursor);
    host_.document.markEdited();
}

} // namespace ekx
