// SPDX-License-Identifier: GPL-3.0-or-later
// The screen route, chosen once from the session's environment, and what
// the sources built for each route say they can do: the commands ask them,
// never the session.
#include "core/platform/PictureScreenSource.h"
#include "core/platform/Session.h"
#include "platform/doubles/Doubles.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using ekx::ScreenRoute;

void SetOrUnset(const char* name, const char* value)
{
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

TEST(ScreenRoute, FromTheSessionsEnvironment)
{
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        const char* display;
        ScreenRoute route;
        bool waylandDisplayKnown; // where wl-copy can reach the compositor
    };
    for (const Case& c : {Case{nullptr, nullptr, ":0", ScreenRoute::X11, false},
                          Case{"", "x11", ":0", ScreenRoute::X11, false},
                          Case{"wayland-0", nullptr, nullptr, ScreenRoute::Wayland, true},
                          // The session's Xwayland is black for every Wayland window.
                          Case{"wayland-1", "wayland", ":1", ScreenRoute::Wayland, true},
                          Case{nullptr, "wayland", ":1", ScreenRoute::Wayland, false},
                          Case{"", "wayland", nullptr, ScreenRoute::Wayland, false},
                          Case{nullptr, "tty", nullptr, ScreenRoute::X11, false}}) {
        SCOPED_TRACE(std::string(c.waylandDisplay ? c.waylandDisplay : "-") + " "
                     + (c.sessionType ? c.sessionType : "-"));
        SetOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
        SetOrUnset("XDG_SESSION_TYPE", c.sessionType);
        SetOrUnset("DISPLAY", c.display);
        EXPECT_EQ(ekx::ChooseScreenRoute(), c.route);
        EXPECT_EQ(ekx::IsWaylandSession(), c.route == ScreenRoute::Wayland);
        EXPECT_EQ(ekx::HasWaylandDisplay(), c.waylandDisplayKnown);
    }
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("XDG_SESSION_TYPE");
    ::unsetenv("DISPLAY");
}

TEST(ScreenRoute, EachSourceSaysWhatItCanDo)
{
    // A source that reads the screen itself (X11's, here the fake) and one
    // that only gets whole pictures (the portal's and grim's on the command line).
    ekx::testing::FakeScreenSource live;
    live.screen = ekx::Bitmap(4, 4);
    int taken = 0;
    ekx::PictureScreenSource pictures([&] {
        ++taken;
        return ekx::Bitmap(4, 4);
    });
    struct Case {
        ekx::ScreenSource* source;
        bool tellsActiveWindow, drawsPointer, hidesWindows, placesOverlay;
    };
    for (const Case& c : {Case{&live, true, true, false, true}, Case{&pictures, false, false, true, false}}) {
        EXPECT_EQ(c.source->tellsActiveWindow(), c.tellsActiveWindow);
        EXPECT_EQ(c.source->drawsPointer(), c.drawsPointer);
        EXPECT_EQ(c.source->hidesWindows(), c.hidesWindows);
        EXPECT_EQ(c.source->placesOverlay(), c.placesOverlay);
        // Neither has a picker of the desktop's own.
        EXPECT_EQ(c.source->pickWindow(), nullptr);
    }
    // Asking what a source can do takes no picture.
    EXPECT_EQ(taken, 0);
}

} // namespace
