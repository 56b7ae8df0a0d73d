// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DevicePixels.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace ekx {

namespace {

// The last mouse event a top-level window received, before the widgets
// layer rounds its position.
class PointerTracker : public QObject {
public:
    // Installed on the application, so it sees an event before the receiver does; returning false
    // lets the event go on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Only QWindow receivers count: the widgets' copies, already rounded, must not replace
            // the exact position.
            if (watched->isWindowType()) {
                const auto* e = static_cast<QMouseEvent*>(event);
                window = static_cast<QWindow*>(watched);
                position = e->position();
                global = e->globalPosition();
                type = e->type();
            }
            break;
        default:
            break;
        }
        return false;
    }
    // Becomes null when the window is destroyed, which PrecisePosition checks.
    QPointer<QWindow> window;
    QPointF position, global;
    QEvent::Type type = QEvent::None;
};

PointerTracker* tracker = nullptr;

} // namespace

void StartPointerTracking()
{
    // A call made before the application exists does nothing, and a later one can still start the
    // tracking.
    if (tracker || !QCoreApplication::instance())
        return;
    tracker = new PointerTracker;
    tracker->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(tracker);
}

QPointF PrecisePosition(const QWidget* w, const QMouseEvent* e)
{
    if (!tracker || !tracker->window || tracker->type != e->type())
        return e->position();
    const QWidget* top = w->window();
    if (top->windowHandle() != tracker->window)
        return e->position();
    // At 200 %, a window position of 10.5 over a widget at 3 gives 7.5, within half a pixel of an
    // event at 8, so 7.5 is returned. An event at 20 keeps its own position.
    const QPointF precise = w->mapFrom(top, tracker->position);
    // The same event only when the widget's position is that one rounded.
    if (std::abs(precise.x() - e->position().x()) > 0.5 || std::abs(precise.y() - e->position().y()) > 0.5)
        return e->position();
    return precise;
}

} // namespace ekx
