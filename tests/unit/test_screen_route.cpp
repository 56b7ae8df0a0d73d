// SPDX-License-Identifier: GPL-3.0-or-later
// Who reads the screen, as the session chooses it: its variables pick X11
// or Wayland; in a Wayland session KWin where it answers on the bus, grim
// where it is installed, the desktop portal otherwise. Each case sets the
// variables, a private bus with or without a stand-in KWin and a PATH with
// or without a stand-in grim, asks the real choice, then takes a picture
// through the command line's real source: its size tells who gave it.
#include "core/platform/Session.h"
#include "platform/wayland/WaylandRoute.h"
#include "support/FakeKWin.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <signal.h>
#include <sys/stat.h>

namespace {

using ekx::ScreenRoute;
using ekx::WaylandReader;

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

// A session bus of the test's own, which starts no service: whatever owns
// org.kde.KWin on the suite's bus (another test's stand-in) is not seen.
class PrivateBus {
public:
    PrivateBus()
    {
        std::ofstream(dir_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << dir_.path() << "</listen><auth>EXTERNAL</auth>"
            << "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
            << "<allow own=\"*\"/></policy></busconfig>\n";
        std::istringstream out(ekx::testing::Capture("dbus-daemon --config-file=" + dir_ / "bus.conf"
                                                     + " --fork --print-address=1 --print-pid=1"));
        out >> address_ >> pid_;
    }
    ~PrivateBus()
    {
        if (pid_ > 0)
            ::kill(pid_, SIGTERM);
    }
    const std::string& address() const { return address_; }

private:
    ekx::testing::TempDir dir_;
    std::string address_;
    pid_t pid_ = 0;
};

enum class KWin { Absent, Answers, Refuses };
enum class Grim { Absent, Works, Refused }; // Refused: a compositor without screencopy

// Who gave the picture, told by its size.
enum class Giver { KWin, Grim, Portal };
Giver GiverOf(const ekx::Bitmap& picture)
{
    if (picture.width() == 2 && picture.height() == 1) // the stand-in KWin's
        return Giver::KWin;
    if (picture.width() == 3 && picture.height() == 1) // the stand-in grim's
        return Giver::Grim;
    EXPECT_EQ(picture.width(), 4); // the portal's
    return Giver::Portal;
}

class ScreenRouteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "PATH", "DBUS_SESSION_BUS_ADDRESS",
                                 "SWAYSOCK"})
            if (const char* value = std::getenv(name))
                saved_[name] = value;
        // sway's IPC is the caller's desktop, not the case's.
        ::unsetenv("SWAYSOCK");
        ASSERT_FALSE(bus_.address().empty()) << "dbus-daemon did not start";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name : {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "DISPLAY", "PATH", "DBUS_SESSION_BUS_ADDRESS",
                                 "SWAYSOCK"}) {
            const auto it = saved_.find(name);
            SetOrUnset(name, it == saved_.end() ? nullptr : it->second.c_str());
        }
    }

    // PATH holds a grim as asked, and nothing else.
    void InstallGrim(Grim grim)
    {
        const std::string bin = dir_ / (grim == Grim::Absent ? "empty" : grim == Grim::Works ? "works" : "refused");
        ::mkdir(bin.c_str(), 0700);
        if (grim != Grim::Absent) {
            std::ofstream(bin + "/grim") << (grim == Grim::Works ? "#!/bin/sh\nprintf 'P6\\n3 1\\n255\\n123456789'\n"
                                                                 : "#!/bin/sh\necho 'no screencopy' >&2\nexit 1\n");
            ::chmod((bin + "/grim").c_str(), 0755);
        }
        ::setenv("PATH", bin.c_str(), 1);
    }

    ekx::testing::TempDir dir_;
    PrivateBus bus_;
    std::map<std::string, std::string> saved_;
};

TEST_F(ScreenRouteTest, TheSessionThenItsBusAndProgramsChooseWhoReadsTheScreen)
{
    struct Case {
        const char* what;
        const char *waylandDisplay, *sessionType, *display;
        KWin kwin;
        Grim grim;
        ScreenRoute route;
        bool waylandDisplayKnown; // where wl-copy can reach the compositor
        // The Wayland route only:
        WaylandReader reader;
        Giver gives;
        bool pointerAfter; // whether the pointer comes in the pictures that follow
    };
    constexpr auto X11 = ScreenRoute::X11;
    constexpr auto Wayland = ScreenRoute::Wayland;
    const Case cases[] = {
        {"X11", nullptr, nullptr, ":0", KWin::Absent, Grim::Absent, X11, false, {}, {}, {}},
        // Plasma's X11 session: KWin answers on the bus, the X server is read itself.
        {"Plasma on X11, grim installed", "", "x11", ":0", KWin::Answers, Grim::Works, X11, false, {}, {}, {}},
        {"a text console", nullptr, "tty", nullptr, KWin::Absent, Grim::Works, X11, false, {}, {}, {}},
        // DISPLAY names the session's Xwayland, whose root is black for
        // every Wayland window.
        {"sway with grim, Xwayland on DISPLAY", "wayland-1", "wayland", ":1", KWin::Absent, Grim::Works, Wayland, true,
         WaylandReader::Grim, Giver::Grim, true},
        {"sway without grim", "wayland-1", "wayland", nullptr, KWin::Absent, Grim::Absent, Wayland, true,
         WaylandReader::Portal, Giver::Portal, false},
        {"GNOME with grim installed", "wayland-0", "wayland", ":0", KWin::Absent, Grim::Refused, Wayland, true,
         WaylandReader::Grim, Giver::Portal, false},
        {"GNOME", "wayland-0", nullptr, nullptr, KWin::Absent, Grim::Absent, Wayland, true, WaylandReader::Portal,
         Giver::Portal, false},
        {"Plasma, grim installed too", "wayland-0", "wayland", ":1", KWin::Answers, Grim::Works, Wayland, true,
         WaylandReader::KWin, Giver::KWin, true},
        // Not started from its installed desktop entry: KWin says no.
        {"Plasma refusing us", "wayland-0", "wayland", ":1", KWin::Refuses, Grim::Absent, Wayland, true,
         WaylandReader::KWin, Giver::Portal, false},
        // The session type alone, WAYLAND_DISPLAY lost on the way (su, a
        // terminal multiplexer): still Wayland, but no display for wl-copy.
        {"Wayland without WAYLAND_DISPLAY, Xwayland on DISPLAY", nullptr, "wayland", ":1", KWin::Absent, Grim::Absent,
         Wayland, false, WaylandReader::Portal, Giver::Portal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
        SetOrUnset("XDG_SESSION_TYPE", c.sessionType);
        SetOrUnset("DISPLAY", c.display);
        InstallGrim(c.grim);
        std::optional<ekx::testing::FakeKWin> kwin;
        if (c.kwin != KWin::Absent) {
            kwin.emplace();
            ASSERT_TRUE(kwin->ok()) << "the stand-in KWin has no name on the private bus";
            kwin->answer.refuse = c.kwin == KWin::Refuses;
        }

        EXPECT_EQ(ekx::ChooseScreenRoute(), c.route);
        EXPECT_EQ(ekx::IsWaylandSession(), c.route == Wayland);
        EXPECT_EQ(ekx::HasWaylandDisplay(), c.waylandDisplayKnown);
        if (c.route != Wayland)
            continue; // XcbScreenSource, which needs an X server: tests/x11
        const WaylandReader reader = ekx::ChooseWaylandReader();
        EXPECT_EQ(reader, c.reader);

        int portalTaken = 0;
        std::string refusal;
        auto source = ekx::OpenWaylandSource(
            reader,
            [&](std::vector<ekx::ScreenOutput>&) {
                ++portalTaken;
                return ekx::Bitmap(4, 4);
            },
            true, {}, [&](const std::string& why) { refusal += why; });
        // Asked before the capture, what the source can do takes no picture.
        EXPECT_EQ(source->drawsPointer(), reader != WaylandReader::Portal);
        EXPECT_FALSE(source->taken());
        EXPECT_EQ(GiverOf(source->picture()), c.gives);
        EXPECT_EQ(portalTaken, c.gives == Giver::Portal ? 1 : 0);
        EXPECT_EQ(source->drawsPointer(), c.pointerAfter);
        if (c.kwin == KWin::Answers)
            EXPECT_TRUE(kwin->seen.cursor) << "the pointer asked of KWin";
        EXPECT_EQ(refusal.empty(), c.kwin != KWin::Refuses) << refusal;
    }
}

} // namespace
