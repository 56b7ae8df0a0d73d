// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowSystem.h"

#include "platform/x11/X11Pause.h"
#include "platform/x11/X11Window.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <memory>

namespace ekx {

bool WindowSystem::keepAbove(QWidget*, bool) { return false; }

void WindowSystem::waitUntilHidden(QWidget*) {}

namespace {

class X11WindowSystem : public WindowSystem {
public:
    bool keepAbove(QWidget* window, bool on) override { return X11SetKeepAbove(window, on); }
    // Until the X server and the window manager have taken the window and
    // its frame off the screen.
    void waitUntilHidden(QWidget* window) override { WaitUntilUnmapped(window); }
    std::optional<QMargins> frameExtents(QWidget* window) override { return X11FrameExtents(window); }
    std::string managerName() override { return X11WindowManagerName(); }
};

class WaylandWindowSystem : public WindowSystem {
public:
    // The hide goes out with Qt's next flush of its connection, which only
    // the event loop makes.
    void waitUntilHidden(QWidget*) override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    bool placesWindows() override { return false; }
};

} // namespace

WindowSystem& Windows()
{
    static const auto chosen = [] () -> std::unique_ptr<WindowSystem> {
        const QString name = QGuiApplication::platformName();
        if (name == QLatin1String("xcb"))
            return std::make_unique<X11WindowSystem>();
        if (name.startsWith(QLatin1String("wayland")))
            return std::make_unique<WaylandWindowSystem>();
        return std::make_unique<WindowSystem>();
    }();
    return *chosen;
}

} // namespace ekx
