// SPDX-License-Identifier: GPL-3.0-or-later
// The module's side: the application object, the zone overlay for -s and
// the main window.
#include "app/GuiModule.h"

#include "app/EkranixApplication.h"
#include "app/Notification.h"
#include "core/app/PictureFile.h"
#include "app/StartWindow.h"
#include "capture/TForm3.h"
#include "core/platform/Session.h"
#include "platform/qt/WindowSystem.h"
#include "platform/portal/PortalScreenshot.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

namespace ekx {

namespace {

// The zone overlay of the window, reporting to us instead of the window.
class ZonePicker : public TForm3 {
public:
    ZonePicker() : TForm3(nullptr) { setWindowTitle(QStringLiteral("Ekranix - zone")); }

    // Runs until a zone is chosen (its pixels) or the choice is abandoned
    // (nullopt).
    std::optional<Bitmap> pick(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop)
    {
        frozen_ = &frozen;
        frozenAt_ = frozenAt;
        ShowFrozen(frozen, frozenAt, desktop);
        loop_.exec();
        return std::move(cut_);
    }

protected:
    void Chosen(const std::optional<Rect>& zone) override
    {
        if (zone)
            cut_ = CutZone(*frozen_, frozenAt_, *zone, FrozenScreens());
        loop_.quit();
    }

private:
    QEventLoop loop_;
    const Bitmap* frozen_ = nullptr;
    Rect frozenAt_;
    std::optional<Bitmap> cut_;
};

// Deliberately not static objects with destructors: Qt calls exit() when
// the X connection breaks, and exit handlers must not destroy the
// application while its event loop is still on the stack.
EkranixApplication* app = nullptr;
// A portal capture with no window to show needs no display connection.
QCoreApplication* bareApp = nullptr;
int appArgc = 1;
char* appArgv[2] = {nullptr, nullptr};
QByteArray* platformArg = nullptr;
int bareArgc = 0;
char* bareArgv[4] = {nullptr, nullptr, nullptr, nullptr};

void KeepProgramName(int argc, char** argv)
{
    // Qt sees only the program's name: the options are ours.
    appArgc = argc > 0 ? 1 : 0;
    appArgv[0] = argc > 0 ? argv[0] : nullptr;
}

EkranixApplication& App(int argc, char** argv)
{
    if (!app) {
        delete bareApp;
        bareApp = nullptr;
        KeepProgramName(argc, argv);
        // Qt's Wayland plugin where the screen is read the Wayland way (X11
        // through Xwayland when the plugin is missing), unless the user
        // chose otherwise.
        if (ChooseScreenRoute() == ScreenRoute::Wayland)
            ::setenv("QT_QPA_PLATFORM", "wayland;xcb", 0);
        app = new EkranixApplication(appArgc, appArgv);
    }
    return *app;
}

void BareApp(int argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        KeepProgramName(argc, argv);
        bareApp = new QCoreApplication(appArgc, appArgv);
    }
}

// The outputs' names and places, from Qt's screens. Nothing where Qt
// reached no display: its stand-in screen says nothing of the outputs.
// scales: each one's device pixels per logical unit.
std::vector<ScreenOutput> DisplayScreens(std::vector<double>* scales = nullptr)
{
    std::vector<ScreenOutput> screens;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || !Windows().describesOutputs())
        return screens;
    const bool devicePixels = scales && Windows().placesInDevicePixels();
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        screens.push_back({s->name().toStdString(), {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()},
                           s == primary});
        if (scales)
            scales->push_back(devicePixels ? 1.0 : s->devicePixelRatio());
    }
    return screens;
}

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// An application for the display's screens (or the windows' own).
void ScreensApp(int argc, char** argv, bool windows)
{
    if (windows) {
        App(argc, argv);
    } else if (!QCoreApplication::instance()) {
        // A bare application, with the display only for its screens: the
        // one Qt would choose, and Qt's stand-in rather than an abort
        // where no display answers.
        KeepProgramName(argc, argv);
        const QByteArray chosen = qgetenv("QT_QPA_PLATFORM");
        platformArg = new QByteArray((chosen.isEmpty() ? QByteArray("wayland;xcb") : chosen) + ";offscreen");
        bareArgv[0] = appArgv[0];
        bareArgv[1] = const_cast<char*>("-platform");
        bareArgv[2] = platformArg->data();
        bareArgc = appArgc ? 3 : 0;
        // A display Qt cannot reach only costs us the screens' names and
        // places: what its plugins say about it is not ours to print.
        const QtMessageHandler previous = qInstallMessageHandler(Quiet);
        bareApp = new QGuiApplication(bareArgc, bareArgv);
        qInstallMessageHandler(previous);
    }
}

// The outputs as the display tells them, without capturing anything.
void ScreenLayout(int argc, char** argv, std::vector<ScreenOutput>& screens, std::vector<double>& scales)
{
    try {
        ScreensApp(argc, argv, false);
        screens = DisplayScreens(&scales);
    } catch (const std::exception&) {
        screens.clear(); // screens unknown, as with no display
        scales.clear();
    }
}

GuiOutcome PortalGrab(int argc, char** argv, bool windows, Bitmap& grabbed, std::vector<ScreenOutput>& screens)
{
    try {
        ScreensApp(argc, argv, windows);
        PortalOptions options;
        options.onSlowAnswer = [] {
            std::fprintf(stderr, "ekranix : %s\n", kPortalWaitingHint);
            std::fflush(stderr);
        };
        grabbed = TakePortalScreenshot(options);
        screens = DisplayScreens();
        return {};
    } catch (...) {
        return OutcomeOfCurrentException("terminer la capture");
    }
}

GuiOutcome OpenFile(int argc, char** argv, std::vector<std::uint8_t>& bytes, const std::string& name)
{
    std::optional<Bitmap> picture;
    try {
        picture.emplace(DecodePictureFile(bytes, name));
        std::vector<std::uint8_t>().swap(bytes); // the window keeps the picture, not the file
        // Said as the captures say it, rather than by Qt's abort.
        const char* display = std::getenv("DISPLAY");
        if (ChooseScreenRoute() == ScreenRoute::X11 && !(display && *display))
            return {GuiOutcome::Failed, "aucun affichage : la variable DISPLAY n'est pas définie."};
    } catch (...) {
        return OutcomeOfCurrentException("ouvrir « " + name + " »");
    }
    return {GuiOutcome::Done, {}, StartWindow(App(argc, argv), &*picture)};
}

void Notify(int argc, char** argv, const std::vector<std::uint8_t>& request)
{
    try {
        BareApp(argc, argv);
        // A few minutes: long enough to read it, and a process that stays
        // on its own must end some time.
        ServeNotifications(request, std::chrono::minutes(5));
    } catch (...) {
        // A notification is a courtesy: the capture is done whatever happens here.
    }
}

class Module final : public GuiModule {
public:
    Module(int argc, char** argv) : argc_(argc), argv_(argv) {}

    GuiOutcome runWindow(const Bitmap* picture) override
    {
        return {GuiOutcome::Done, {}, StartWindow(App(argc_, argv_), picture)};
    }
    GuiOutcome pickZone(const Bitmap& frozen, const Rect& frozenAt, const Rect& desktop, Bitmap* zone) override
    {
        App(argc_, argv_);
        ZonePicker picker;
        std::optional<Bitmap> chosen = picker.pick(frozen, frozenAt, desktop);
        if (!chosen)
            return {GuiOutcome::Cancelled, {}};
        *zone = std::move(*chosen);
        return {};
    }
    GuiOutcome portalGrab(bool windows, Bitmap* grabbed, std::vector<ScreenOutput>* screens) override
    {
        return PortalGrab(argc_, argv_, windows, *grabbed, *screens);
    }
    GuiOutcome screenLayout(std::vector<ScreenOutput>* screens, std::vector<double>* scales) override
    {
        ScreenLayout(argc_, argv_, *screens, *scales);
        return {};
    }
    GuiOutcome openFile(std::vector<std::uint8_t>* bytes, const std::string& name) override
    {
        return OpenFile(argc_, argv_, *bytes, name);
    }
    GuiOutcome notify(const std::vector<std::uint8_t>& request) override
    {
        Notify(argc_, argv_, request);
        return {};
    }
    void end() override
    {
        delete app;
        app = nullptr;
        delete bareApp;
        bareApp = nullptr;
    }

private:
    int argc_;
    char** argv_;
};

} // namespace

} // namespace ekx

extern "C" __attribute__((visibility("default"))) ekx::GuiModule* ekranix_gui(int argc, char** argv)
{
    // Never destroyed, as the application objects above.
    static ekx::GuiModule* module = new ekx::Module(argc, argv);
    return module;
}
