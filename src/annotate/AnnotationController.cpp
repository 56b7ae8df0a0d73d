// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's wiring, the tool and colour choices and the negative;
// the gestures are in Gesture.cpp, the hide drag in HideTool.cpp, the text
// label in TextTool.cpp.
#include "annotate/AnnotationController.h"

#include "core/annotate/Negative.h"
#include "annotate/Pointers.h"
#include "annotate/TForm4.h"
#include "annotate/TextLabel.h"
#include "app/Document.h"
#include "app/ImageView.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>

namespace ekx {

namespace {

// Joins the picture's mouse, the floating label and the Escape key to the controller's handlers,
// and switches tools and colours. Mouse events are turned into picture pixels and a ShiftState,
// then go to MouseDown, MouseMove and MouseUp, which share state_ with the code here. The tool
// methods pass through SelectTool, which ends a gesture of another tool before ActiveTool changes,
// and then set the picture's cursor. Wire creates the label and its frame, so it has to run before
// anything uses state_.Texte or state_.Shape1.
ShiftState Shift(const QMouseEvent* e)
{
    // Other modifier bits, such as the keypad's, are masked out because LeftAlone compares with
    // NoModifier. On a release Qt no longer lists the released button in buttons(), which is how
    // MouseUp sees that the last one is up.
    return {e->buttons(), e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier),
            e->type() == QEvent::MouseButtonDblClick};
}

} // namespace

// The host holds a reference and raw pointers, so the document and the widgets must outlive the
// controller. None of them is touched before Wire.
AnnotationController::AnnotationController(AnnotationHost host, QObject* parent)
    : QObject(parent), host_(std::move(host))
{
    setObjectName(QStringLiteral("Annotation"));
}

void AnnotationController::Wire()
{
    ImageView* image = host_.image;
    // The picture pops the menu up itself, at the release.
    image->setContextMenuPolicy(Qt::PreventContextMenu);
    image->onMouseDown = [this, image](QMouseEvent* e) {
        const QPoint p = image->pixelAt(e);
        MouseDown(e->button(), Shift(e), p.x(), p.y());
    };
    image->onMouseMove = [this, image](QMouseEvent* e) {
        const QPoint p = image->pixelAt(e);
        MouseMove(Shift(e), p.x(), p.y());
    };
    image->onMouseUp = [this, image](QMouseEvent* e) {
        const QPoint p = image->pixelAt(e);
        MouseUp(e->button(), Shift(e), p.x(), p.y());
        // Comes after MouseUp, so the edit is finished and recorded before the menu can change the
        // tool. AutoPopup is set by the first press on a picture that is not empty; until then a
        // right click brings no menu.
        if (e->button() == Qt::RightButton && state_.AutoPopup)
            host_.popupMenu(e->globalPosition().toPoint());
    };

    // The label and its frame float over the picture area.
    QWidget* area = host_.pictureArea->viewport();
    // Both are children of the viewport, which deletes them. The label is created second and so
    // lies above the frame.
    state_.Shape1 = new DottedFrame(area);
    state_.Texte = new FloatingLabel(area);
    FloatingLabel* label = state_.Texte;
    QFont windowFont = QApplication::font();
    windowFont.setPixelSize(11);
    label->setFont(windowFont);
    auto at = [](QMouseEvent* e) { return e->position().toPoint(); };
    label->onMouseDown = [this, at](QMouseEvent* e) { LabelMouseDown(at(e).x(), at(e).y()); };
    label->onMouseMove = [this, at](QMouseEvent* e) { LabelMouseMove(at(e).x(), at(e).y()); };
    label->onMouseUp = [this](QMouseEvent*) { LabelMouseUp(); };
    // Goes through host_.run, so that a failure while the text is handled ends in the message box.
    label->onDoubleClick = [this](QMouseEvent*) { host_.run([this] { LabelDoubleClick(); }); };

    // Escape drops a zone being hidden, as a tool change would.
    auto* escape = new QAction(host_.window);
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    host_.window->addAction(escape);
    // Acts on a hide drag only; a rectangle or an arrow goes on. EndGesture also makes the moves
    // that follow idle until the buttons are up.
    connect(escape, &QAction::triggered, this, [this] {
        if (state_.HideDragging)
            EndGesture(false);
    });
}

void AnnotationController::HistoryMoves(bool undo)
{
    // Must come before the reset: a rubber band is erased with the pen still set in the canvas,
    // and a fresh surface would have lost it.
    EndGesture(true);
    if (undo && !host_.document.canvasClean())
        state_.Canvas.Reset();
}

// Choosing the tool that is already active leaves a running gesture alone.
void AnnotationController::SelectTool(AnnotationTool tool)
{
    // A shortcut or the menu key can arrive while a button is held on the
    // picture: the gesture of the old tool stops there.
    if (tool != state_.ActiveTool)
        EndGesture(false);
    state_.ActiveTool = tool;
}

void AnnotationController::Highlighter()
{
    SelectTool(AnnotationTool::Highlighter);
    // With no group yet, or nothing checked in it, the yellow marker stands in.
    const QAction* checked = state_.HighlighterColors ? state_.HighlighterColors->checkedAction() : nullptr;
    const QString pointer = checked ? checked->property("pointer").toString() : QStringLiteral("feutre_jaune");
    // The ratio picks the image: at 1.25 LoadPointer takes the 1.5 rendering and brings it to 40
    // pixels, 32 times 1.25.
    host_.image->setCursor(LoadPointer(pointer, host_.image->devicePixelRatioF()));
}

void AnnotationController::Pen()
{
    SelectTool(AnnotationTool::Pen);
    host_.image->setCursor(Qt::ArrowCursor);
    // The lookup ignores case, so this finds "stylet". If its image cannot be loaded, LoadPointer
    // gives the arrow again.
    host_.image->setCursor(LoadPointer(QStringLiteral("STYLET"), host_.image->devicePixelRatioF()));
}

void AnnotationController::Arrow()
{
    SelectTool(AnnotationTool::Arrow);
    host_.image->setCursor(Qt::CrossCursor);
}

void AnnotationController::Rectangle()
{
    SelectTool(AnnotationTool::Rectangle);
    host_.image->setCursor(Qt::CrossCursor);
}

void AnnotationController::Text()
{
    SelectTool(AnnotationTool::Text);
    host_.image->setCursor(Qt::ArrowCursor);
    // The host may have no such function, or the function no dialog yet; then just the tool and
    // the cursor change. An open dialog is brought to the front.
    if (TForm4* dialog = host_.textDialog ? host_.textDialog() : nullptr) {
        dialog->show();
        dialog->raise();
        dialog->activateWindow();
    }
}

void AnnotationController::Hide()
{
    SelectTool(AnnotationTool::Hide);
    host_.image->setCursor(Qt::CrossCursor);
}

void AnnotationController::PickColour(const char* item, const char* pointer)
{
    const QString name = QString::fromLatin1(item);
    // The name is looked for in all five groups, and groups not set yet are skipped. Neither the
    // active tool nor, without a pointer name, the cursor changes.
    for (QActionGroup* group : {state_.HighlighterColors, state_.ArrowColors, state_.PenColors,
                                state_.RectangleColors, state_.HideKinds}) {
        if (!group)
            continue;
        for (QAction* a : group->actions())
            if (a->objectName() == name)
                a->setChecked(true);
    }
    if (pointer)
        host_.image->setCursor(LoadPointer(QString::fromLatin1(pointer), host_.image->devicePixelRatioF()));
}

void AnnotationController::Negative()
{
    if (host_.document.picture().empty())
        return;
    // Not recorded: the negative enters the history with the next edit.
    NegateBitmap(host_.document.picture());
    host_.document.touch();
}

} // namespace ekx
