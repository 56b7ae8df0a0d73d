// SPDX-License-Identifier: GPL-3.0-or-later
// The gesture over the picture: press, moves and release, with the steps of
// the pen, the highlighter, the arrow and the rectangle, and the recording
// of a finished edit.
#include "core/annotate/ArrowGeometry.h"
#include "core/annotate/Tmarqueur.h"
#include "annotate/AnnotationController.h"
#include "app/Document.h"
#include "app/ImageView.h"
#include "app/StatusBar.h"

#include <QActionGroup>

namespace ekx {

namespace {

// Turns presses, moves and releases on the picture into the drawing of the active tool. MouseDown
// stores the start point and a drag flag, MouseMove draws and repaints the changed area, and
// MouseUp finishes the shape and has the edit recorded. Rectangle and arrow previews are painted
// into the picture itself in not-xor mode and removed by repeating the same stroke, so the stored
// end point and the pen must match what was last drawn. EndGesture can cut in between: it erases a
// preview and keeps later moves idle until the buttons are up.
std::uint32_t CheckedColour(QActionGroup* group)
{
    // No group, or nothing checked in it, gives 0, which is black.
    const QAction* a = group ? group->checkedAction() : nullptr;
    return a ? a->data().toUInt() : 0;
}

// The lowest byte is red: 0x0000FFFF gives red 255, green 255, blue 0, a yellow.
QColor ToQColor(std::uint32_t c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

// The far edges are outside: in a picture 100 wide, x 99 is in and 100 is not. The pen and the
// highlighter need this test to pass; rectangle and arrow drags go on beyond the edge.
bool Inside(const Bitmap& picture, int x, int y)
{
    return x >= 0 && x < picture.width() && y >= 0 && y < picture.height();
}

} // namespace

void AnnotationController::MouseDown(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    if (host_.document.picture().empty())
        return;
    AnnotationState& a = state_;
    if (!a.AutoPopup) {
        a.AutoPopup = true;
        host_.window->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    // A press with no other button held starts a new gesture, even if the
    // release of the last one never came.
    if (!a.Gesture || !(Shift.buttons & ~Qt::MouseButtons(Button))) {
        a.Gesture = true;
        a.GestureEnded = false;
        // Read before the tools below mark the document, so EndGesture can put the earlier value
        // back. A second button pressed during a gesture does not overwrite it.
        a.PendingAtPress = host_.document.editPending();
    }
    if (a.GestureEnded)
        return;
    const QPoint p(X, Y);
    if (a.ActiveTool == AnnotationTool::Hide)
        HideMouseDown(Button, p);
    if (a.ActiveTool == AnnotationTool::Rectangle) {
        // Equal corners make an empty rectangle, so the erasing step of the first move draws
        // nothing.
        a.RectAnchor = a.RectCorner = p;
        a.RectDragging = true;
        host_.document.markEdited();
    }
    if (a.ActiveTool == AnnotationTool::Arrow && Button == Qt::LeftButton) {
        // Pen and brush are set once here and kept for the whole drag: the moves change only the
        // mode, so each preview line is erased with the pen that drew it.
        const QColor colour = ToQColor(CheckedColour(a.ArrowColors));
        a.Canvas.PenWidth = host_.penWidth();
        a.Canvas.PenColor = colour;
        a.Canvas.BrushColor = colour;
        a.Canvas.BrushClear = false;
        a.Canvas.MoveTo(p);
        a.ArrowStart = a.ArrowEnd = p;
        a.ArrowDragging = true;
    }
    a.HighlightColor = CheckedColour(a.HighlighterColors);
    if (a.ActiveTool == AnnotationTool::Highlighter) {
        host_.document.markDrawn();
        a.StrokeActive = true;
        a.MarkX = X;
        // The square's bottom edge sits at the pointer: with Y 50 and a width of 20 it covers rows
        // 30 to 49.
        a.MarkTop = Y - host_.highlighterWidth();
    }
    // Only the start point is set; the first move draws the line from it.
    if (a.ActiveTool == AnnotationTool::Pen && Shift.LeftAlone()) {
        a.Canvas.MoveTo(p);
        host_.document.markEdited();
    }
}

void AnnotationController::MouseMove(ShiftState Shift, int X, int Y)
{
    Bitmap& picture = host_.document.picture();
    AnnotationState& a = state_;
    if (picture.empty() || a.GestureEnded)
        return;
    DrawingSurface& canvas = a.Canvas;
    const QPoint p(X, Y);
    QRect changed;

    if (a.ActiveTool == AnnotationTool::Hide)
        HideMouseMove(p);
    if (a.ActiveTool == AnnotationTool::Rectangle && a.RectDragging) {
        // Not-xor: the old outline goes, the new one comes.
        canvas.PenColor = ToQColor(CheckedColour(a.RectangleColors));
        canvas.PenWidth = host_.penWidth();
        canvas.Mode = PenMode::NotXor;
        canvas.BrushClear = true;
        changed |= canvas.Rectangle(picture, a.RectAnchor, a.RectCorner);
        // Stored between the two calls: the first needs the corner of the outline now in the
        // picture, the second the new one. From (40,30) to (50,35), the outline up to (40,30) is
        // lifted, then the one up to (50,35) is drawn.
        a.RectCorner = p;
        changed |= canvas.Rectangle(picture, a.RectAnchor, a.RectCorner);
    }
    if ((Shift.buttons & Qt::LeftButton) && a.ActiveTool == AnnotationTool::Arrow && a.ArrowDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture, a.ArrowEnd);
        // LineTo left the position at the old end, so it goes back to the tail first.
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture, p);
        // Holds the end of the line now in the picture; the next move, the release and EndGesture
        // all rely on it.
        a.ArrowEnd = p;
        canvas.Mode = PenMode::Copy;
    }
    if (a.ActiveTool == AnnotationTool::Highlighter && Inside(picture, X, Y) && a.StrokeActive) {
        // The square goes at the previous point, not at the pointer.
        const int w = host_.highlighterWidth();
        host_.document.markEdited();
        Tmarqueur marker(X - a.MarkX, w);
        marker.Fill(a.HighlightColor);
        // And-ing keeps dark content readable: yellow over white gives yellow, over black it stays
        // black. Overlapping squares of one colour do not darken further.
        canvas.Transfer = CopyMode::SrcAnd;
        changed |= canvas.StretchDraw(picture, Rect{a.MarkX, a.MarkTop, a.MarkX + w, a.MarkTop + w}, marker);
        // Kept for the next move. With a width of 20, a stroke at MarkX 100 and MarkTop 30 fills
        // columns 100 to 119; a pointer at (108,52) then sets 108 and 32 for the next square.
        // Moves outside the picture leave both values as they are.
        a.MarkX = X;
        a.MarkTop = Y - w;
    }
    // Outside the picture the position is not moved either, so on return a straight line joins the
    // last point inside to the new one.
    if (a.ActiveTool == AnnotationTool::Pen && Shift.LeftAlone() && Inside(picture, X, Y)) {
        canvas.PenColor = ToQColor(CheckedColour(a.PenColors));
        canvas.PenWidth = host_.penWidth();
        canvas.Mode = PenMode::Copy;
        changed |= canvas.LineTo(picture, p);
    }
    if (!changed.isEmpty())
        host_.image->updatePixels(changed);
}

void AnnotationController::MouseUp(Qt::MouseButton Button, ShiftState Shift, int X, int Y)
{
    Bitmap& picture = host_.document.picture();
    if (picture.empty())
        return;
    AnnotationState& a = state_;
    DrawingSurface& canvas = a.Canvas;
    a.StrokeActive = false;
    // The repaint comes after this handler returns, so it also covers the final rectangle, whose
    // changed area is not passed on below.
    host_.image->update();
    if (a.ActiveTool == AnnotationTool::Arrow && Button == Qt::LeftButton && a.ArrowDragging) {
        canvas.Mode = PenMode::Copy;
        // Ends at the last move's point, not at the release, so the copy-mode shaft covers the
        // preview line and no erasing is needed.
        DrawArrow(canvas, a.ArrowStart, a.ArrowEnd);
        host_.document.markEdited();
        a.ArrowDragging = false;
    }
    if (a.ActiveTool == AnnotationTool::Rectangle && a.RectDragging) {
        // Covers the last preview exactly, in copy mode, inside untouched.
        canvas.PenWidth = host_.penWidth();
        a.RectDragging = false;
        canvas.Mode = PenMode::Copy;
        canvas.BrushClear = true;
        canvas.PenColor = ToQColor(CheckedColour(a.RectangleColors));
        canvas.Rectangle(picture, a.RectAnchor, a.RectCorner);
    }
    if (a.ActiveTool == AnnotationTool::Hide && Button == Qt::LeftButton) {
        // Unlike the arrow and the rectangle, the zone takes in the release position. If the drag
        // was dropped, both calls return at once.
        HideMouseMove(QPoint(X, Y));
        HideMouseUp();
    }
    // Must follow the drawing above, so that the history receives the finished shape.
    if (host_.document.recordEdit())
        host_.status->setPanelText(3, QString());
    // With two buttons held, the first release leaves an ended gesture ended.
    if (!Shift.buttons)
        a.Gesture = a.GestureEnded = false;
}

// The drag flags decide what is erased, not ActiveTool.
void AnnotationController::EndGesture(bool historyMoves)
{
    Bitmap& picture = host_.document.picture();
    AnnotationState& a = state_;
    DrawingSurface& canvas = a.Canvas;
    QRect changed;
    EndHideDrag(); // its band was never in the picture
    // Drawn once more in not-xor with the pen of the last move, a rubber
    // band is gone.
    if (a.RectDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.BrushClear = true;
        changed |= canvas.Rectangle(picture, a.RectAnchor, a.RectCorner);
        // The surface lives on after the gesture, so the mode is put back for the next tool.
        canvas.Mode = PenMode::Copy;
        a.RectDragging = false;
        host_.document.restorePending(a.PendingAtPress); // set by the press for an outline that will not come
    }
    if (a.ArrowDragging) {
        canvas.Mode = PenMode::NotXor;
        canvas.MoveTo(a.ArrowStart);
        changed |= canvas.LineTo(picture, a.ArrowEnd);
        canvas.Mode = PenMode::Copy;
        // No pending flag to restore here: an arrow marks the document at its release, not at its
        // press.
        a.ArrowDragging = false;
    }
    a.StrokeActive = false;
    if (a.Gesture) {
        // From here MouseMove returns early, and MouseUp finds no drag to finish before it clears
        // both flags.
        a.GestureEnded = true;
        // The picture becomes a snapshot: what the gesture drew is gone.
        if (historyMoves)
            host_.document.restorePending(a.PendingAtPress);
    }
    if (!changed.isEmpty())
        host_.image->updatePixels(changed);
}

// The caller must have set the pen, the brush and copy mode. The position ends at the tip end of
// the shaft.
void AnnotationController::DrawArrow(DrawingSurface& canvas, QPoint From, QPoint To)
{
    Bitmap& picture = host_.document.picture();
    canvas.MoveTo(From);
    QRect changed = canvas.LineTo(picture, To);
    const ArrowHead head = ArrowHeadPoints({From.x(), From.y()}, {To.x(), To.y()}, host_.penWidth());
    const QPoint points[3] = {QPoint(head.tip.x, head.tip.y), QPoint(head.barb1.x, head.barb1.y),
                              QPoint(head.barb2.x, head.barb2.y)};
    // Filled as well as outlined, because the press made the brush solid in the arrow's colour.
    changed |= canvas.Polygon(picture, points, 3);
    host_.image->updatePixels(changed);
}

} // namespace ekx
