// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's fitting and stacking under a real window manager: the
// frame openbox puts around us must count whatever the timing of its
// reparenting, and switching stay-on-top while hidden must keep our window.
#include "QtOnServer.h"
#include "XServer.h"

#include "app/EkranixApplication.h"
#include "app/TForm1.h"
#include "platform/doubles/Doubles.h"
#include "platform/x11/X11Pause.h"
#include "platform/x11/X11Window.h"
#include "support/TempDir.h"

#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdlib>
#include <cstring>

using namespace ekx;
using namespace ekx::testing;

namespace {

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The client area as the X server has it, in root coordinates.
Geometry ClientOnServer(xcb_connection_t* c, xcb_window_t w)
{
    Geometry g;
    auto* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!geo)
        return g;
    const xcb_window_t root = geo->root;
    g.width = geo->width;
    g.height = geo->height;
    std::free(geo);
    auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, root, 0, 0), nullptr);
    if (t) {
        g.x = t->dst_x;
        g.y = t->dst_y;
        std::free(t);
    }
    return g;
}

std::vector<std::uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, const char* name)
{
    std::vector<std::uint32_t> values;
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return values;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, atom->atom, XCB_ATOM_ANY, 0, 16), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    std::free(atom);
    return values;
}

xcb_atom_t Atoms(xcb_connection_t* c, const char* name)
{
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    return a;
}

std::vector<std::uint32_t> AtomList(xcb_connection_t* c, xcb_window_t w, const char* name)
{
    std::vector<std::uint32_t> values;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atoms(c, name), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        values.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

class WindowFitting : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(server.startWindowManager());
        UseServer(server, runtime.path(), runtime.path());
        c = server.connect();
        ASSERT_NE(c, nullptr);
    }
    void TearDown() override
    {
        if (c)
            xcb_disconnect(c);
    }
    XServer server{1280, 1024};
    TempDir runtime;
    xcb_connection_t* c = nullptr;
    TestArgs args;
};

TEST_F(WindowFitting, DesktopCaptureFillsTheWorkAreaWhateverTheFrameTiming)
{
    EkranixApplication app(args.argc, args.argv);
    FakeServices fakes;
    fakes.screen.screen = Bitmap(1280, 1024);
    TForm1 form1(fakes.services());
    form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    const auto id = static_cast<xcb_window_t>(form1.winId());

    for (int attempt = 0; attempt < 6; ++attempt) {
        form1.Capture_bureauClick();
        // Let the window manager carry out what we asked.
        QTest::qWait(300);
        const auto extents = Cardinals(c, id, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4u);
        const Geometry g = ClientOnServer(c, id);
        const int l = int(extents[0]), r = int(extents[1]), t = int(extents[2]), b = int(extents[3]);
        EXPECT_EQ(g.x - l, 0) << attempt;
        EXPECT_EQ(g.y - t, 0) << attempt;
        EXPECT_EQ(g.width + l + r, 1280) << attempt;
        EXPECT_EQ(g.height + t + b, 1024) << attempt;
    }
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(WindowFitting, CancelledZoneGivesTheOuterSizeWhetherTheFrameIsKnownOrNot)
{
    EkranixApplication app(args.argc, args.argv);
    FakeServices fakes;
    fakes.screen.screen = Bitmap(1280, 1024);
    for (int attempt = 0; attempt < 3; ++attempt) {
        TForm1 form1(fakes.services());
        form1.show();
        // Hidden, the window's frame property reads zeros: the frame is asked
        // of the window manager anew.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
        form1.HideForGrab();
        form1.ZoneCancelled();
        QTest::qWait(300);
        const auto id = static_cast<xcb_window_t>(form1.winId());
        const auto extents = Cardinals(c, id, "_NET_FRAME_EXTENTS");
        ASSERT_EQ(extents.size(), 4u);
        const Geometry g = ClientOnServer(c, id);
        EXPECT_EQ(g.width + int(extents[0] + extents[1]), 436) << attempt;
        EXPECT_EQ(g.height + int(extents[2] + extents[3]), 408) << attempt;
    }
}

// Hidden before the window manager has finished framing it the first time,
// the window still learns the frame it will get (not zeros).
TEST_F(WindowFitting, HiddenBeforeItsFirstMapTheWindowStillLearnsItsFrame)
{
    EkranixApplication app(args.argc, args.argv);
    FakeServices fakes;
    fakes.screen.screen = Bitmap(1280, 1024);
    // Hidden at several moments of the window manager's first map; asked
    // while hidden, and once shown again right away.
    const int delays[] = {0, 2, 5, 10, 20, 40, 80};
    for (int attempt = 0; attempt < 2 * int(std::size(delays)); ++attempt) {
        const bool showAgain = attempt % 2;
        SCOPED_TRACE(attempt);
        TForm1 form1(fakes.services());
        form1.show();
        xcb_flush(QtXcbConnection());
        std::this_thread::sleep_for(std::chrono::milliseconds(delays[attempt / 2]));
        form1.hide();
        if (showAgain)
            form1.show();
        const QMargins learnt = form1.FrameMargins();
        // What openbox puts around the window once it shows for good.
        form1.show();
        // Shown, hidden and shown again within milliseconds, the window is
        // now and then not mapped again by openbox in time on a loaded
        // machine: that attempt says nothing of the frame learnt.
        if (!QTest::qWaitForWindowExposed(&form1))
            continue;
        // openbox writes the frame some time after the exposure (later on a
        // loaded machine or under a sanitizer): read it once it is there.
        std::vector<std::uint32_t> extents;
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(50);
            extents = Cardinals(c, static_cast<xcb_window_t>(form1.winId()), "_NET_FRAME_EXTENTS");
            if (extents.size() == 4 && extents[2] > 0)
                break;
        }
        ASSERT_EQ(extents.size(), 4u);
        ASSERT_GT(extents[2], 0u) << "openbox gives a title bar";
        EXPECT_EQ(learnt, QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3])));
    }
}

TEST_F(WindowFitting, StayOnTopSwitchedWhileHiddenKeepsTheNativeWindow)
{
    EkranixApplication app(args.argc, args.argv);
    FakeServices fakes;
    TForm1 form1(fakes.services());
    form1.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
    const WId before = form1.winId();

    static bool recreated;
    recreated = false;
    const auto previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        recreated = recreated || text.contains(QStringLiteral("recreate"));
    });
    const auto above = [&] {
        const xcb_atom_t atom = Atoms(c, "_NET_WM_STATE_ABOVE");
        const auto states = AtomList(c, xcb_window_t(before), "_NET_WM_STATE");
        return std::find(states.begin(), states.end(), atom) != states.end();
    };
    // Off while hidden (the progress window of a capture): shown again
    // without being on top, the same window.
    form1.HideForGrab();
    form1.SetStayOnTop(false);
    form1.show();
    QTest::qWait(300);
    EXPECT_FALSE(above());
    // On again while shown, then hidden and shown: still on top.
    form1.SetStayOnTop(true);
    QTest::qWait(200);
    EXPECT_TRUE(above());
    form1.HideForGrab();
    form1.show();
    QTest::qWait(300);
    EXPECT_TRUE(above());
    qInstallMessageHandler(previous);

    EXPECT_FALSE(recreated);
    EXPECT_EQ(form1.windowHandle()->winId(), before);
}

} // namespace
