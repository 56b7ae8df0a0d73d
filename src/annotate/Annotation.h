// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the annotation controller keeps: the tool and colour choices, the
// gesture in progress, the drawing surface and the floating text label.
#include "annotate/DrawingSurface.h"

#include <QPoint>

#include <cstdint>

class QActionGroup;

namespace ekx {

class FloatingLabel;
class DottedFrame;

enum class AnnotationTool { Highlighter, Pen, Arrow, Text, Rectangle, Hide };

// The buttons and modifier keys held during a mouse event.
struct ShiftState {
    Qt::MouseButtons buttons;
    Qt::KeyboardModifiers keys;
    bool doubleClick = false;
    // The left button alone: no other button, no modifier, not the second
    // press of a double click.
    bool LeftAlone() const { return buttons == Qt::LeftButton && keys == Qt::NoModifier && !doubleClick; }
};

struct AnnotationState {
    AnnotationTool ActiveTool = AnnotationTool::Highlighter;
    std::uint32_t HighlightColor = 0; // 0x00BBGGRR

    // Highlighter stroke.
    bool StrokeActive = false;
    int MarkX = 0;
    int MarkTop = 0;
    // Arrow and rectangle drags, in picture pixels.
    QPoint ArrowStart, ArrowEnd;
    bool ArrowDragging = false;
    QPoint RectAnchor, RectCorner;
    bool RectDragging = false;
    // A zone being hidden: nothing reaches the picture before the release.
    QPoint HideAnchor, HideCorner;
    bool HideDragging = false;
    // A press on the shown picture, until all its buttons are up; ended early
    // (its remaining moves draw nothing) by a tool change or a history move.
    bool Gesture = false;
    bool GestureEnded = false;
    bool PendingAtPress = false; // SnapshotPending before the gesture's press
    // Text label drag.
    bool LabelDragging = false;
    QPoint GrabOffset;

    // The menu pops up on right clicks once a shown picture was pressed.
    bool AutoPopup = false;

    DrawingSurface Canvas;

    // Colour groups of the tool menu; the checked item's data is its colour.
    QActionGroup* HighlighterColors = nullptr;
    QActionGroup* ArrowColors = nullptr;
    QActionGroup* PenColors = nullptr;
    QActionGroup* RectangleColors = nullptr;
    QActionGroup* HideKinds = nullptr; // data: a HideKind

    FloatingLabel* Texte = nullptr;
    DottedFrame* Shape1 = nullptr;

    // Back to the state of a new main window (widgets stay).
    void Defaults();
};

} // namespace ekx
