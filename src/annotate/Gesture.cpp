// SPDX-License-Identifier: GPL-3.0-or-later
// The gesture over the picture: press, moves and release, with the steps of
// the pen, the highlighter, the arrow and the rectangle, and the recording
// of a finished edit.
#include "core/annotate/ArrowGeometry.h"
#include "annotate/TextLabel.h"
#include "core/annotate/Tmarqueur.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "settings/TForm5.h"

#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>

namespace ekx {

namespace {

std::uint32_t CheckedColour(QActionGroup* group)
{
    const QAction* a = group ? group->checkedAction() : nullptr;
    return a ? a->data().toUInt() : 0;
}

QColor ToQColor(std::uint32_t c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// Line widths, read from the settings window at every use.
int PenWidth(const TForm1& form)
{
    return form.Form5() ? form.Form5()->size_stylet->Value() : 3;
}

int HighlighterWidth(const TForm1& form)
{
    return form.Form5() ? form.Form5()->size_surligneur->Value() : 16;
}

bool Inside(const Bitmap& picture, int x, int y)
{
    return x >= 0 && x < picture.width() && y >= 0 && y < picture.height();
}

ShiftState Shift(const QMouseEvent* e)
{
    return {e->buttons(), e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
            e->type() == QEvent::MouseButtonDblClick};
}

} // namespace

void TForm1::BuildAnnotation()
{
    // The picture pops the menu up itself, at the release.
    image_->setContextMenuPolicy(Qt::PreventContextMenu);
    image_->onMouseDown = [this](QMouseEvent* e) {
        const QPoint p = image_->pixelAt(e);
        Image1MouseDown(e->button(), Shift(e), p.x(), p.y());
    };
    image_->onMouseMove = [this](QMouseEvent* e) {
        const QPoint p = image_->pixelAt(e);
        Image1MouseMove(Shift(e), p.x(), p.y());
    };
    image_->onMouseUp = [this](QMouseEvent* e) {
        const QPoint p = image_->pixelAt(e);
        Image1MouseUp(e->button(), Shift(e), p.x(), p.y());
        if (e->button() == Qt::RightButton && annotation_.AutoPopup)
            popup_->popup(e->globalPosition().toPoint());
    };

    // The label and its frame float over the picture area.
    QWidget* area = scrollBox_->viewport();
    annotation_.Shape1 = new DottedFrame(area);
    annotation_.Texte = new FloatingLabel(area);
    FloatingLabel* label = annotation_.Texte;
    QFont windowFont = QApplication::font();
    windowFont.setPixelSize(11);
    label->setFont(windowFont);
    auto at = [](QMouseEvent* e) { return e->position().toPoint(); };
    label->onMouseDown = [this, at](QMouseEvent* e) { TexteMouseDown(e->button(), Shift(e), at(e).x(), at(e).y()); };
    label->onMouseMove = [this, at](QMouseEvent* e) { TexteMouseMove(Shift(e), at(e).x(), at(e).y()); };
    label->onMouseUp = [this, at](QMouseEvent* e) { TexteMouseUp(e->button(), Shift(e), at(e).x(), at(e).y()); };
    label->onDoubleClick = [this](QMouseEvent*) { Run([this] { TexteDblClick(); }); };

    // Escape drops a zone being hidden, as a tool change would.
    auto* escape = new QAction(this);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    addAction(escape);
    connect(escape, &QAction::triggered, this, [this] {
        if (annotation_.HideDragging)
            EndGesture(false);
    });
}

void TForm1::Image1MouseDown(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (picture().empty())
        return;
    AnnotationState& a = annotation_;
    if (!a.AutoPopup) {
        a.AutoPopup = true;
        setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // A press with no other button held starts a new gesture, even if the
    // release of the last one never came.
    if (!a.Gesture || !(Shift.buttons & ~Qt::MouseButtons(Button))) {
        a.Gesture = true;
        a.GestureEnded = false;
        a.PendingAtPress = document_.SnapshotPending;
    }
    if (a.GestureEnded)
        return;
    const QPoint p(X, Y);
    if (a.ActiveTool == AnnotationTool::Hide)
        HideMouseDown(Button, p);
    if (a.ActiveTool == AnnotationTool::Rectangle) {
        a.RectAnchor = a.RectCorner = p;
        a.RectDragging = true;
        document_.SnapshotPending = true;
    }
    if (a.ActiveTool == AnnotationTool::Arrow && Button == Qt::LeftButton) {
        const QColor colour = ToQColor(CheckedColour(a.ArrowColors));
        a.Canvas.PenWidth = PenWidth(*this);
        a.Canvas.PenColor = colour;
        a.Canvas.BrushColor = colour;
        a.Canvas.BrushClear = false;
        a.Canvas.MoveTo(p);
        a.ArrowStart = a.ArrowEnd = p;
        a.ArrowDragging = true;
    }
    a.HighlightColor = CheckedColour(a.HighlighterColors);
    if (a.ActiveTool == AnnotationTool::Highlighter) {
        document_.CanvasClean = false;
        a.StrokeActive = true;
        a.MarkX = X;
        a.MarkTop = Y - HighlighterWidth(*this);
    }
    if (a.ActiveTool == AnnotationTool::Pen && Shift.LeftAlone()) {
        a.Canvas.MoveTo(p);
        document_.SnapshotPending = true;
    }
}

void TForm1::Image1MouseMove(ShiftState Shift, int X, int Y)
{
    AnnotationState& a = annotation_;
    if (picture().empty() || a.GestureEnded)
        return;
    DrawingSurface& canvas = a.Canvas;
    const QPoint p(X, Y);
    QRect changed;

    if (a.ActiveTool == AnnotationTool::Hide)
        HideMouseMove(p);
    if (a.ActiveTool == AnnotationTool::Rectangle && a.RectDragging) {
        // Not-xor: the old outline goes, the new one comes.
        canvas.PenColor = ToQColor(CheckedColour(a.RectangleColors));
        canvas.PenWidth = PenWidth(*this);
        canvas.Mode = PenMode::NotXor;
        canvas.BrushClear = true;
        changed |= canvas.Rectangle(picture(), a.RectAnchor, a.RectCorner);
        a.RectCorner = p;
        changed |= canvas.Rectangle(picture(), a.RectAnchor, a.RectCorner);
    }
    if ((Shift.buttons & Qt::LeftButton) && a.ActiveTool == AnnotationTool::Arrow && a.ArrowDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture(), a.ArrowEnd);
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture(), p);
        a.ArrowEnd = p;
        canvas.Mode = PenMode::Copy;
    }
    if (a.ActiveTool == AnnotationTool::Highlighter && Inside(picture(), X, Y) && a.StrokeActive) {
        // The square goes at the previous point, not at the pointer.
        const int w = HighlighterWidth(*this);
        document_.SnapshotPending = true;
        Tmarqueur marker(X - a.MarkX, w);
        marker.Fill(a.HighlightColor);
        canvas.Transfer = CopyMode::SrcAnd;
        changed |= canvas.StretchDraw(picture(), Rect{a.MarkX, a.MarkTop, a.MarkX + w, a.MarkTop + w}, marker);
        a.MarkX = X;
        a.MarkTop = Y - w;
    }
    if (a.ActiveTool == AnnotationTool::Pen && Shift.LeftAlone() && Inside(picture(), X, Y)) {
        canvas.PenColor = ToQColor(CheckedColour(a.PenColors));
        canvas.PenWidth = PenWidth(*this);
        canvas.Mode = PenMode::Copy;
        changed |= canvas.LineTo(picture(), p);
    }
    if (!changed.isEmpty())
        image_->updatePixels(changed);
}

void TForm1::Image1MouseUp(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (picture().empty())
        return;
    AnnotationState& a = annotation_;
    DrawingSurface& canvas = a.Canvas;
    a.StrokeActive = false;
    image_->update();
    if (a.ActiveTool == AnnotationTool::Arrow && Button == Qt::LeftButton && a.ArrowDragging) {
        canvas.Mode = PenMode::Copy;
        DrawArrow(canvas, a.ArrowStart, a.ArrowEnd);
        document_.SnapshotPending = true;
        a.ArrowDragging = false;
    }
    if (a.ActiveTool == AnnotationTool::Rectangle && a.RectDragging) {
        // Covers the last preview exactly, in copy mode, inside untouched.
        canvas.PenWidth = PenWidth(*this);
        a.RectDragging = false;
        canvas.Mode = PenMode::Copy;
        canvas.BrushClear = true;
        canvas.PenColor = ToQColor(CheckedColour(a.RectangleColors));
        canvas.Rectangle(picture(), a.RectAnchor, a.RectCorner);
    }
    if (a.ActiveTool == AnnotationTool::Hide && Button == Qt::LeftButton) {
        HideMouseMove(QPoint(X, Y));
        HideMouseUp();
    }
    if (document_.SnapshotPending) {
        PushSnapshot();
        document_.SnapshotPending = false;
        statusBar_->setPanelText(3, QString());
    }
    if (!Shift.buttons)
        a.Gesture = a.GestureEnded = false;
}

void TForm1::EndGesture(bool historyMoves)
{
    AnnotationState& a = annotation_;
    DrawingSurface& canvas = a.Canvas;
    QRect changed;
    EndHideDrag(); // its band was never in the picture
    // Drawn once more in not-xor with the pen of the last move, a rubber
    // band is gone.
    if (a.RectDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.BrushClear = true;
        changed |= canvas.Rectangle(picture(), a.RectAnchor, a.RectCorner);
        canvas.Mode = PenMode::Copy;
        a.RectDragging = false;
        document_.SnapshotPending = a.PendingAtPress; // set by the press for an outline that will not come
    }
    if (a.ArrowDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture(), a.ArrowEnd);
        canvas.Mode = PenMode::Copy;
        a.ArrowDragging = false;
    }
    a.StrokeActive = false;
    if (a.Gesture) {
        a.GestureEnded = true;
        // The picture becomes a snapshot: what the gesture drew is gone.
        if (historyMoves)
            document_.SnapshotPending = a.PendingAtPress;
    }
    if (!changed.isEmpty())
        image_->updatePixels(changed);
}

void TForm1::DrawArrow(DrawingSurface& canvas, QPoint From, QPoint To)
{
    canvas.MoveTo(From);
    QRect changed = canvas.LineTo(picture(), To);
    const ArrowHead head = ArrowHeadPoints({From.x(), From.y()}, {To.x(), To.y()}, PenWidth(*this));
    const QPoint points[3] = {QPoint(head.tip.x, head.tip.y), QPoint(head.barb1.x, head.barb1.y),
                              QPoint(head.barb2.x, head.barb2.y)};
    changed |= canvas.Polygon(picture(), points, 3);
    image_->updatePixels(changed);
}

} // namespace ekx
