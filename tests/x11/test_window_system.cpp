// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows ask of the window system follows the plugin of the
// application that runs: the windows' module may list the screens through a
// bare application (Qt's stand-in where no display answers) before it makes
// the windows' own, on the real display.
#include "XServer.h"

#include "platform/qt/WindowSystem.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <string>

using namespace ekx;
using ekx::testing::XServer;

namespace {

TEST(WindowSystem, FollowsThePluginOfEachApplication)
{
    XServer server;
    ASSERT_TRUE(server.running());
    struct Case {
        const char* plugin;
        bool servesSelections; // X11's clipboard
        bool describesOutputs; // not a stand-in screen
    };
    const Case cases[] = {
        {"offscreen", false, false},
        {"xcb", true, true},
        {"offscreen", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plugin);
        std::string display = server.display(), plugin = c.plugin;
        char arg0[] = "test", platformFlag[] = "-platform", displayFlag[] = "-display";
        char* argv[] = {arg0, platformFlag, plugin.data(), displayFlag, display.data(), nullptr};
        int argc = 5;
        QGuiApplication app(argc, argv);
        ASSERT_EQ(QGuiApplication::platformName().toStdString(), c.plugin);
        EXPECT_EQ(Windows().servesSelections(), c.servesSelections);
        EXPECT_EQ(Windows().describesOutputs(), c.describesOutputs);
        EXPECT_TRUE(Windows().placesWindows());
        EXPECT_FALSE(Windows().placesInDevicePixels());
    }
}

} // namespace
