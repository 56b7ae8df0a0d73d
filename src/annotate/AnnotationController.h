// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Annotating the picture: the tool and colour choices, the gestures over
// the picture (highlighter, pen, arrow, rectangle, hidden zone), the
// floating text label and the negative. The main window keeps the handlers
// under their own names and hands each one on to here; what the controller
// uses of the window comes through its host, nothing else.
#include "annotate/Annotation.h"

#include <QObject>
#include <QPoint>

#include <functional>

class QScrollArea;
class QWidget;

namespace ekx {

class Document;
class ImageView;
class StatusBar;
class TForm4;
struct FontChoice;

struct AnnotationHost {
    Document& document;
    QWidget* window;          // takes Escape, the context menu and the label's placing
    QScrollArea* pictureArea; // the label floats over its viewport
    ImageView* image;
    StatusBar* status;
    std::function<void(QPoint)> popupMenu; // the tool menu, at a screen position
    std::function<void(const std::function<void()>&)> run; // failures to the message box
    std::function<TForm4*()> textDialog; // "Insérer du texte", once it exists
    // Line widths of the settings, read at every use.
    std::function<int()> penWidth;
    std::function<int()> highlighterWidth;
};

class AnnotationController : public QObject {
    Q_OBJECT
public:
    explicit AnnotationController(AnnotationHost host, QObject* parent = nullptr);
    // The picture's mouse, the text label and Escape; once the tool menu
    // has given its colour groups.
    void Wire();

    AnnotationState& state() { return state_; }
    const AnnotationState& state() const { return state_; }

    // Back to the state of a new main window (widgets stay).
    void Defaults() { state_.Defaults(); }
    // A new picture draws with a fresh surface (plain copies).
    void NewPicture() { state_.Canvas.Reset(); }
    // The history moves: a gesture in progress ends; an undo over a
    // drawing starts a fresh surface.
    void HistoryMoves(bool undo);

    // Tools (ToolMenu.cpp names them); each sets the picture's pointer.
    void SelectTool(AnnotationTool tool);
    void Highlighter();
    void Pen();
    void Arrow();
    void Rectangle();
    void Text();
    void Hide();
    // The colour item of that name checked; a highlighter colour also
    // takes its pointer.
    void PickColour(const char* item, const char* pointer = nullptr);
    // "Effet négatif photo".
    void Negative();

    // The gesture over the picture, positions in picture pixels.
    void MouseDown(Qt::MouseButton button, ShiftState shift, int x, int y);
    void MouseMove(ShiftState shift, int x, int y);
    void MouseUp(Qt::MouseButton button, ShiftState shift, int x, int y);
    // Ends a gesture in progress over the picture before the tool changes or
    // the history moves: a rubber band is erased, nothing more is drawn
    // until the buttons are up, and the gesture records nothing of its own
    // (marks of the pen or the highlighter that stay in the picture on a
    // tool change are still recorded at the release).
    void EndGesture(bool historyMoves);

    // The text label, positions inside it (TextTool.cpp).
    void LabelMouseDown(int x, int y);
    void LabelMouseMove(int x, int y);
    void LabelMouseUp();
    void LabelDoubleClick();
    // From the text dialog: the label takes the chosen font; the confirmed
    // text shows under the pointer, to be dragged and drawn in.
    void LabelFont(const FontChoice& font);
    void PlaceLabel(const QString& text);

private:
    // The hide tool's drag (HideTool.cpp): a band shown over the picture,
    // the zone hidden at the release.
    void HideMouseDown(Qt::MouseButton button, QPoint p);
    void HideMouseMove(QPoint p);
    void HideMouseUp();
    void EndHideDrag();
    // A finished arrow with the surface's pen and brush, tail from, tip to.
    void DrawArrow(DrawingSurface& canvas, QPoint from, QPoint to);

    AnnotationHost host_;
    AnnotationState state_;
};

} // namespace ekx
