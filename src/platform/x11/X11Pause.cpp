// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Pause.h"
#include "platform/x11/X11Window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace ekx {

// Lets callers wait for the X server over Qt's own connection. The focus reply is thrown away: the
// server handles a connection's requests in order, so its arrival proves the earlier ones were
// processed. WaitUntilUnmapped() builds on this round trip and then polls, since the window
// manager removes its frame in its own time; pause() only flushes.
void SyncWithXServer()
{
    if (xcb_connection_t* c = QtXcbConnection())
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

namespace {

// The window the window manager put around ours (or ours when unframed).
xcb_window_t TopLevelFrame(xcb_connection_t* c, xcb_window_t window)
{
    // Climbs until the parent is the root, at most 16 levels; a failed query gives the last window
    // reached.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            return window;
        const xcb_window_t parent = tree->parent, root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_WINDOW_NONE)
            return window;
        window = parent;
    }
    return window;
}

bool Viewable(xcb_connection_t* c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
    if (!a)
        return false; // gone
    const bool viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
    free(a);
    return viewable;
}

} // namespace

void WaitUntilUnmapped(QWidget* window)
{
    xcb_connection_t* c = QtXcbConnection();
    // internalWinId() is asked because winId() would create a native window.
    if (!c || !window || !window->internalWinId()) {
        SyncWithXServer();
        return;
    }
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    // Find the frame before our unmap reaches the window manager.
    const xcb_window_t frame = TopLevelFrame(c, id);
    SyncWithXServer();
    // Gives up after 200 sleeps of 5 ms, about a second, even if something is still viewable.
    for (int i = 0; i < 200 && (Viewable(c, id) || (frame != id && Viewable(c, frame))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void X11Pause::pause(int milliseconds)
{
    if (xcb_connection_t* c = QtXcbConnection())
        xcb_flush(c);
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace ekx
