// SPDX-License-Identifier: GPL-3.0-or-later
// The foreground window's outer rectangle: from EWMH properties set by hand
// (every failure path, exact arithmetic), then under a real openbox, checked
// against xwininfo and xprop; the whole screen when there is no such window.
#include "XServer.h"
#include "XWindows.h"

#include "core/capture/screen_grab.h"
#include "platform/x11/XcbScreenSource.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace ekx;
using ekx::testing::Atom;
using ekx::testing::Sync;
using ekx::testing::TestWindow;
using ekx::testing::XServer;

namespace {

// Replaces any former value. The Sync() matters because the screen source reads on a different
// connection, and the server keeps no order between connections.
void SetProperty(xcb_connection_t* c, xcb_window_t window, const char* name, xcb_atom_t type,
                 const std::vector<std::uint32_t>& values)
{
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Atom(c, name), type, 32, std::uint32_t(values.size()),
                        values.data());
    Sync(c);
}

void DeleteProperty(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    // Deleting a property that is not there does nothing, so callers need not check first.
    xcb_delete_property(c, window, Atom(c, name));
    Sync(c);
}

// x and y are relative to the parent and place the outer corner of the border; w and h leave the
// border out. The window is not mapped, and the caller must Sync() before another connection
// relies on it. The values follow the mask bits: background, then override-redirect.
xcb_window_t CreateWindow(xcb_connection_t* c, xcb_window_t parent, int x, int y, int w, int h, int border)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t id = xcb_generate_id(c);
    const std::uint32_t values[] = {0x336699, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, parent, std::int16_t(x), std::int16_t(y), std::uint16_t(w),
                      std::uint16_t(h), std::uint16_t(border), XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    return id;
}

// The numbers after '=' in a line of xprop or the value after a label of
// xwininfo.
std::vector<long> Numbers(const std::string& text)
{
    std::vector<long> out;
    for (std::size_t i = 0; i < text.size();) {
        // A minus counts only directly before a digit, so a lone dash is skipped. "= 1, -2, 20"
        // gives 1, -2 and 20.
        const bool minus = text[i] == '-' && i + 1 < text.size() && std::isdigit((unsigned char)text[i + 1]);
        if (!minus && !std::isdigit((unsigned char)text[i])) {
            ++i;
            continue;
        }
        std::size_t used = 0;
        // Parsing starts at a digit or a signed digit, so at least one character is used and the
        // loop moves on.
        out.push_back(std::stol(text.substr(i), &used));
        i += used;
    }
    return out;
}

// Takes the first number between the label and the end of its line. In "  Width: 300" the label is
// at 2 and the line ends at 12, so 12 - 2 - 6 = 4 characters remain, " 300". A missing label gives
// -1; a label without a number makes at() throw. Matching is case-sensitive, which keeps "Width:"
// from hitting "Border width:".
long XwininfoValue(const std::string& info, const std::string& label)
{
    const auto at = info.find(label);
    if (at == std::string::npos)
        return -1;
    return Numbers(info.substr(at + label.size(), info.find('\n', at) - at - label.size())).at(0);
}

// Frame extents (left, right, top, bottom) once the window manager has set them.
std::vector<long> FrameExtents(const XServer& server, xcb_window_t window)
{
    // Asks up to 100 times, 50 ms apart, so about 5 seconds plus the time xprop takes. An empty
    // result means the extents did not turn up, which the caller must check.
    for (int i = 0; i < 100; ++i) {
        const auto r = server.run({"xprop", "-id", std::to_string(window), "_NET_FRAME_EXTENTS"});
        const auto eq = r.out.find('=');
        if (r.exitCode == 0 && eq != std::string::npos) {
            // Only the text from '=' on is parsed, so nothing in the property's name or type can
            // be taken for a value.
            auto values = Numbers(r.out.substr(eq));
            if (values.size() == 4)
                return values;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

// The client's own rectangle, border included, as xwininfo reports it.
Rect ClientRect(const XServer& server, xcb_window_t window)
{
    const auto info = server.run({"xwininfo", "-id", std::to_string(window)}).out;
    const long x = XwininfoValue(info, "Absolute upper-left X:"), y = XwininfoValue(info, "Absolute upper-left Y:");
    const long w = XwininfoValue(info, "Width:"), h = XwininfoValue(info, "Height:");
    const long border = XwininfoValue(info, "Border width:");
    // xwininfo gives the corner outside the border but a width and height without it, so the
    // border is added twice. With x 210, width 300 and border 2, the right edge is 210 + 300 + 4 =
    // 514, exclusive.
    return {std::int32_t(x), std::int32_t(y), std::int32_t(x + w + 2 * border), std::int32_t(y + h + 2 * border)};
}

// Without a window manager's properties the foreground grab is the desktop.
void ExpectDesktopFallback(XcbScreenSource& source)
{
    EXPECT_EQ(source.foregroundWindowRect(), std::nullopt);
    EXPECT_TRUE(*GrabForegroundWindow(source, false) == *GrabDesktop(source, false));
}

TEST(ForegroundWindow, NoWindowManager)
{
    XServer server;
    ASSERT_TRUE(server.running());
    // Covers the whole default 1280 × 1024 screen, so two desktop grabs that are shifted or cut
    // differently cannot compare equal, as they could on a plain background.
    TestWindow pattern(server, {0, 0, 1280, 1024});
    pattern.map();
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    ExpectDesktopFallback(*source);
}

// EWMH properties written by hand: a window manager that is gone, windows
// that vanished, and the frame arithmetic on a nested client with a border.
TEST(ForegroundWindow, FromEwmhProperties)
{
    XServer server;
    ASSERT_TRUE(server.running());
    TestWindow pattern(server, {0, 0, 1280, 1024});
    pattern.map();
    // This one source serves all the cases below, so its answers must follow the properties as
    // they change.
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);
    xcb_connection_t* c = server.connect();
    ASSERT_TRUE(c);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;

    const xcb_window_t check = CreateWindow(c, root, -10, -10, 1, 1, 0);
    const xcb_window_t frame = CreateWindow(c, root, 200, 150, 500, 400, 0);
    // Nested, so its position must be translated to the root: the border's corner is at 200 + 10 =
    // 210 and 150 + 30 = 180, and a parent-relative answer would show (10, 30).
    const xcb_window_t client = CreateWindow(c, frame, 10, 30, 300, 200, 2);
    // Created but deliberately not mapped, unlike frame and client; client also needs its parent
    // mapped to be viewable.
    const xcb_window_t hidden = CreateWindow(c, root, 50, 50, 100, 100, 0);
    const xcb_window_t gone = CreateWindow(c, root, 50, 50, 100, 100, 0);
    xcb_map_window(c, frame);
    xcb_map_window(c, client);
    // The id was in use and now names no window, which is what a stale active window looks like.
    xcb_destroy_window(c, gone);
    Sync(c);
    // Client area at (212, 182), 300 × 200, inside a 2-pixel border.
    const Rect outer{210, 180, 514, 384};

    // An expected nullopt also means that the grab must fall back to the desktop.
    struct Case {
        const char* name;
        bool checkOnRoot, checkOnItself;
        xcb_window_t active;
        std::vector<std::uint32_t> frameExtents, gtkFrameExtents; // left, right, top, bottom
        std::optional<Rect> expected;
    };
    // Frame extents grow the outer rectangle: 210 - 1, 180 - 20, 514 + 2, 384 + 5 give (209, 160,
    // 516, 389). GTK extents shrink it and win when both are set: 210 + 10, 180 + 8, 514 - 12, 384
    // - 14 give (220, 188, 502, 370). Shadows of 200 on each side exceed the width of 304, so no
    // rectangle is left.
    const Case cases[] = {
        {"no window manager", false, false, client, {}, {}, std::nullopt},
        {"window manager gone", true, false, client, {}, {}, std::nullopt},
        {"no active window", true, true, XCB_NONE, {}, {}, std::nullopt},
        {"active window destroyed", true, true, gone, {1, 1, 20, 5}, {}, std::nullopt},
        {"active window not mapped", true, true, hidden, {}, {}, std::nullopt},
        {"no frame", true, true, client, {}, {}, outer},
        {"frame extents", true, true, client, {1, 2, 20, 5}, {}, Rect{209, 160, 516, 389}},
        {"client-side decorations", true, true, client, {1, 2, 20, 5}, {10, 12, 8, 14}, Rect{220, 188, 502, 370}},
        {"shadows larger than the window", true, true, client, {}, {200, 200, 0, 0}, std::nullopt},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        // Each round sets or deletes every property, so no case inherits one from the case before.
        // A window manager counts as present only if the root names a check window and that window
        // names itself; the second case leaves out the latter.
        if (t.checkOnRoot)
            SetProperty(c, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        else
            DeleteProperty(c, root, "_NET_SUPPORTING_WM_CHECK");
        if (t.checkOnItself)
            SetProperty(c, check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
        else
            DeleteProperty(c, check, "_NET_SUPPORTING_WM_CHECK");
        // For "no active window" the property exists and holds XCB_NONE; it is not deleted.
        SetProperty(c, root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {t.active});
        // gone is left out because changing a property of a destroyed window is an error.
        for (const xcb_window_t w : {client, hidden}) {
            if (t.frameExtents.empty())
                DeleteProperty(c, w, "_NET_FRAME_EXTENTS");
            else
                SetProperty(c, w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, t.frameExtents);
            if (t.gtkFrameExtents.empty())
                DeleteProperty(c, w, "_GTK_FRAME_EXTENTS");
            else
                SetProperty(c, w, "_GTK_FRAME_EXTENTS", XCB_ATOM_CARDINAL, t.gtkFrameExtents);
        }
        EXPECT_EQ(source->foregroundWindowRect(), t.expected);
        if (t.expected) {
            // The expected rectangle is grabbed directly, so the foreground grab is checked for
            // its pixels as well as its position.
            Bitmap direct;
            GrabRect(*source, direct, *t.expected);
            EXPECT_TRUE(*GrabForegroundWindow(*source, false) == direct);
        } else {
            EXPECT_TRUE(*GrabForegroundWindow(*source, false) == *GrabDesktop(*source, false));
        }
    }
    xcb_disconnect(c);
}

// A real window manager: openbox's frame around a focused window, read back
// with xwininfo and xprop; then openbox killed, its properties left behind.
TEST(ForegroundWindow, UnderOpenbox)
{
    XServer server;
    ASSERT_TRUE(server.running());
    // Must come before the windows are mapped, so that openbox gets to frame them; it returns true
    // only once a probe window has been managed.
    ASSERT_TRUE(server.startWindowManager());
    auto source = XcbScreenSource::open(server.display().c_str());
    ASSERT_TRUE(source);

    constexpr std::uint32_t colour = 0x20C040;
    // The two windows stand well apart, so neither covers the other when it is grabbed.
    TestWindow decorated(server, TestWindow::Options(100, 80, 400, 300).managed().solid(colour));
    TestWindow csd(server, TestWindow::Options(600, 300, 300, 200).managed().solid(colour));
    // Four different values, so that mixed-up sides would show.
    csd.setCardinals("_GTK_FRAME_EXTENTS", {10, 11, 12, 13});
    decorated.map();
    csd.map();

    // Also waits until openbox has taken the window over; map() alone does not ensure that.
    const auto extents = FrameExtents(server, decorated.id());
    ASSERT_EQ(extents.size(), 4u) << server.run({"xprop", "-id", std::to_string(decorated.id())}).out
                                  << server.run({"xwininfo", "-root", "-tree"}).out;
    // With --sync, xdotool waits for the activation, so the checks below do not race with openbox.
    // The window mapped last may have had the focus until now.
    ASSERT_EQ(server.run({"xdotool", "windowactivate", "--sync", std::to_string(decorated.id())}).exitCode, 0);
    const Rect client = ClientRect(server, decorated.id());
    // Extents come as left, right, top, bottom but a Rect is left, top, right, bottom, hence the
    // indexes 0, 2, 1, 3.
    const Rect expected{client.left - std::int32_t(extents[0]), client.top - std::int32_t(extents[2]),
                        client.right + std::int32_t(extents[1]), client.bottom + std::int32_t(extents[3])};
    // With extents of zero, expected would equal the client and the checks below would prove
    // nothing about the frame.
    EXPECT_GT(expected.width(), client.width()); // openbox did draw a frame
    EXPECT_EQ(source->foregroundWindowRect(), expected);

    const auto grab = GrabForegroundWindow(*source, false);
    // The sizes are asserted before any pixel is read, so the positions below lie inside the grab.
    ASSERT_EQ(grab->width(), expected.width());
    ASSERT_EQ(grab->height(), expected.height());
    // Five pixels past the left and top frame, so inside the client's solid colour.
    const int insideX = int(extents[0]) + 5, insideY = int(extents[2]) + 5;
    EXPECT_EQ(grab->pixel(insideX, insideY), RGB(0x20, 0xC0, 0x40));
    EXPECT_NE(grab->pixel(0, 0), RGB(0x20, 0xC0, 0x40)); // the frame, not the client
    Bitmap direct;
    GrabRect(*source, direct, expected);
    EXPECT_TRUE(*grab == direct);

    // Client-side decorations: the shadows are cut off instead.
    ASSERT_EQ(server.run({"xdotool", "windowactivate", "--sync", std::to_string(csd.id())}).exitCode, 0);
    const Rect csdClient = ClientRect(server, csd.id());
    // The values set above are left 10, right 11, top 12 and bottom 13, taken off the client's own
    // rectangle; whatever frame openbox reports for this window plays no part.
    EXPECT_EQ(source->foregroundWindowRect(),
              (Rect{csdClient.left + 10, csdClient.top + 12, csdClient.right - 11, csdClient.bottom - 13}));

    // SIGKILL leaves openbox no chance to clean up. Its check window goes with its connection, but
    // properties on the root stay, so the root now names a window that no longer exists.
    server.stopWindowManager(SIGKILL);
    const auto stale = server.run({"xprop", "-root", "_NET_ACTIVE_WINDOW", "_NET_SUPPORTING_WM_CHECK"});
    // Makes sure the stale properties are really present; otherwise the fallback below would only
    // repeat the case without a window manager.
    EXPECT_NE(stale.out.find("window id"), std::string::npos) << stale.out; // still there
    ExpectDesktopFallback(*source);
}

} // namespace
