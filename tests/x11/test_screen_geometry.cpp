// SPDX-License-Identifier: GPL-3.0-or-later
// Screen sizes from a real server: the primary output from RandR (set up
// with xrandr so that it differs from the root window), the desktop, and the
// work area from _NET_WORKAREA (set with xprop).
#include "XServer.h"
#include "XWindows.h"

#include "core/capture/screen_grab.h"
#include "platform/x11/XcbScreenSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ekx;
using ekx::testing::TestWindow;
using ekx::testing::XServer;

namespace {

// Xvfb's single output "screen" shows an 800 × 600 mode at the origin of a
// 1280 × 1024 root. (Xvfb keeps its CRTC at the origin whatever --pos says.)
void UseSmallOutput(const XServer& server, bool primary)
{
    const std::vector<std::vector<std::string>> commands{
        {"xrandr", "--newmode", "small", "0", "800", "0", "0", "0", "600", "0", "0", "0"},
        {"xrandr", "--addmode", "screen", "small"},
        {"xrandr", "--fb", "1280x1024", "--output", "screen", "--mode", "small"},
        // --fb again, or xrandr shrinks the root to the output.
        primary ? std::vector<std::string>{"xrandr", "--fb", "1280x1024", "--output", "screen", "--primary"}
                : std::vector<std::string>{"xrandr", "--fb", "1280x1024", "--noprimary"},
    };
    for (const auto& command : commands)
        ASSERT_EQ(server.run(command).exitCode, 0) << command[1];
}

TEST(ScreenGeometry, OneOutputCoveringTheRoot)
{
    XServer server;
    ASSERT_TRUE(server.running());
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->primaryScreenSize(), (Point{1280, 1024}));
    EXPECT_EQ(source->desktopRect(), (Rect{0, 0, 1280, 1024}));
    EXPECT_EQ(source->workArea(), (Rect{0, 0, 1280, 1024}));
    auto desktop = GrabDesktop(*source, false);
    EXPECT_EQ(desktop->width(), 1280);
    EXPECT_EQ(desktop->height(), 1024);
}

// The primary output, not the whole root: with the output marked primary,
// and without a primary (the first connected output).
TEST(ScreenGeometry, DesktopGrabCoversOnlyThePrimaryOutput)
{
    for (const bool primary : {true, false}) {
        SCOPED_TRACE(primary ? "primary output" : "no primary output");
        XServer server;
        ASSERT_TRUE(server.running());
        TestWindow pattern(server, {0, 0, 1280, 1024});
        pattern.map();
        auto source = XcbScreenSource::open(server.display().c_str());
        ASSERT_TRUE(source);
        UseSmallOutput(server, primary);

        EXPECT_EQ(source->primaryScreenSize(), (Point{800, 600}));
        EXPECT_EQ(source->desktopRect(), (Rect{0, 0, 1280, 1024}));
        auto desktop = GrabDesktop(*source, false);
        EXPECT_EQ(ekx::testing::Mismatch(*desktop, {0, 0, 800, 600}, 1280, 1024, ekx::testing::PatternAt), "");
        // Rectangles elsewhere on the root still read its pixels.
        Bitmap beyond;
        GrabRect(*source, beyond, {1000, 900, 1280, 1024});
        EXPECT_EQ(ekx::testing::Mismatch(beyond, {1000, 900, 1280, 1024}, 1280, 1024, ekx::testing::PatternAt), "");
    }
}

// _NET_WORKAREA of the current desktop (else the first), cut to the primary
// output (800 × 600 at the origin here); the primary output when there is none.
TEST(ScreenGeometry, WorkArea)
{
    XServer server;
    ASSERT_TRUE(server.running());
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    UseSmallOutput(server, true);

    struct Case {
        const char* name;
        const char* workarea;       // nullptr: no property
        const char* currentDesktop; // nullptr: no property
        Rect expected;
    };
    const Case cases[] = {
        {"no property", nullptr, nullptr, {0, 0, 800, 600}},
        {"panel on top", "0,30,1280,994", nullptr, {0, 30, 800, 600}},
        {"inside the primary", "10,20,300,400", nullptr, {10, 20, 310, 420}},
        {"second desktop current", "0,0,1280,1024,40,0,1240,1000", "1", {40, 0, 800, 600}},
        {"current desktop out of range", "0,30,1280,994", "5", {0, 30, 800, 600}},
        {"wholly beside the primary", "900,700,100,100", nullptr, {0, 0, 800, 600}},
        {"too short", "0,30", nullptr, {0, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.workarea)
            ASSERT_EQ(server.run({"xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA", c.workarea})
                          .exitCode,
                      0);
        else
            server.run({"xprop", "-root", "-remove", "_NET_WORKAREA"});
        if (c.currentDesktop)
            ASSERT_EQ(server.run({"xprop", "-root", "-f", "_NET_CURRENT_DESKTOP", "32c", "-set",
                                  "_NET_CURRENT_DESKTOP", c.currentDesktop})
                          .exitCode,
                      0);
        else
            server.run({"xprop", "-root", "-remove", "_NET_CURRENT_DESKTOP"});
        EXPECT_EQ(source->workArea(), c.expected);
    }
}

} // namespace
