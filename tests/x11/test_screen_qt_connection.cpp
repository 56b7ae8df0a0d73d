// SPDX-License-Identifier: GPL-3.0-or-later
// On Qt's own connection, as the program uses it: a vanished window and a
// grab past the screen raise no X error for Qt to report, the pixels are
// right, and the connection is still open and Qt's after the source goes.
#include "XServer.h"
#include "XWindows.h"

#include "core/capture/screen_grab.h"
#include "platform/x11/XcbScreenSource.h"

#include <QGuiApplication>
#include <QString>
#include <QtGui/qguiapplication_platform.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ekx;
using ekx::testing::Atom;
using ekx::testing::Sync;
using ekx::testing::TestWindow;
using ekx::testing::XServer;

namespace {

// Record appends here while it is installed as the message handler, and the test looks at the list
// only after taking the handler out again.
std::vector<std::string> warnings;

void Record(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    // Debug and info chatter is dropped; warnings and anything more severe count as a failure.
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings.push_back(text.toStdString());
}

TEST(ScreenOnQtConnection, FailuresStayQuietAndTheConnectionStaysOpen)
{
    XServer server;
    ASSERT_TRUE(server.running());
    TestWindow pattern(server, {0, 0, 1280, 1024});
    pattern.map();

    // QGuiApplication keeps a reference to argc and uses the argv strings for as long as it lives,
    // so these are writable locals declared before app and destroyed after it. The count of 5
    // leaves out the closing nullptr.
    std::string display = server.display();
    char arg0[] = "test", platformFlag[] = "-platform", platform[] = "xcb", displayFlag[] = "-display";
    char* argv[] = {arg0, platformFlag, platform, displayFlag, display.data(), nullptr};
    int argc = 5;
    QGuiApplication app(argc, argv);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11 && x11->connection());
    xcb_connection_t* qt = x11->connection();

    // A window manager that names an active window which no longer exists.
    xcb_connection_t* c = pattern.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // The id gone is created and then destroyed, so it is well formed but names no window, and a
    // request about it draws a BadWindow error from the server.
    const xcb_window_t check = xcb_generate_id(c), gone = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, gone, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(c, gone);
    const xcb_atom_t wmCheck = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    // EWMH wants the check window named both on the root and on itself; with only one of the two,
    // a client may decide that no window manager is running and never look at the active window.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, wmCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, check, wmCheck, XCB_ATOM_WINDOW, 32, 1, &check);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, Atom(c, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &gone);
    // These properties are written on one connection and read on another, so they must have
    // reached the server before the source asks for them.
    Sync(c);

    // Installed only after the application has started, so messages from Qt's own startup are not
    // counted.
    qInstallMessageHandler(Record);
    {
        // The inner block ends the source's life before the checks below, so requests sent while
        // it is destroyed are covered too.
        XcbScreenSource source(qt, 0);
        EXPECT_EQ(source.foregroundWindowRect(), std::nullopt);
        // Only 80 × 24 of these 100 × 100 pixels lie on the 1280 × 1024 screen.
        const Rect past{1200, 1000, 1300, 1100};
        // The result is dropped because this call matters for the errors it could raise; the
        // pixels are compared on the grab without a cursor further down.
        GrabRectWithCursor(source, true, past);
        EXPECT_EQ(source.primaryScreenSize(), (Point{1280, 1024}));
        EXPECT_TRUE(source.cursor().has_value());
        Bitmap bare;
        GrabRect(source, bare, past);
        EXPECT_EQ(ekx::testing::Mismatch(bare, past, 1280, 1024, ekx::testing::PatternAt), "");
    }
    // X errors arrive asynchronously: the round trip brings them to the client, and processEvents
    // lets Qt handle them. The second pair catches whatever the first round of handling set off.
    Sync(qt);
    QCoreApplication::processEvents();
    Sync(qt);
    QCoreApplication::processEvents();
    qInstallMessageHandler(nullptr);
    // The message is streamed only when the expectation fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(xcb_connection_has_error(qt), 0);
}

} // namespace
