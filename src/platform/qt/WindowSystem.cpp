// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowSystem.h"

#include "platform/portal/MutterLayout.h"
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
    bool servesSelections() override { return true; }
};

class WaylandWindowSystem : public WindowSystem {
public:
    // The hide goes out with Qt's next flush of its connection, which only
    // the event loop makes.
    void waitUntilHidden(QWidget*) override { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
    bool placesWindows() override { return false; }
    bool placesInDevicePixels() override { return MutterLayoutInDevicePixels(); }
};

// Qt's stand-in for a display (tests, or no display reached).
class OffscreenWindowSystem : public WindowSystem {
public:
    bool describesOutputs() override { return false; }
};

std::unique_ptr<WindowSystem> OfPlatform(const QString& name)
{
    if (name == QLatin1String("xcb"))
        return std::make_unique<X11WindowSystem>();
    if (name.startsWith(QLatin1String("wayland")))
        return std::make_unique<WaylandWindowSystem>();
    if (name == QLatin1String("offscreen"))
        return std::make_unique<OffscreenWindowSystem>();
    return std::make_unique<WindowSystem>();
}

} // namespace

WindowSystem& Windows()
{
    // Kept while the plugin stays: the windows' module may list the screens
    // through a bare application before it makes the windows' own.
    static std::unique_ptr<WindowSystem> chosen;
    static QString chosenFor;
    const QString plugin = QGuiApplication::platformName();
    if (!chosen || plugin != chosenFor) {
        chosen = OfPlatform(plugin);
        chosenFor = plugin;
    }
    return *chosen;
}

} // namespace ekx
