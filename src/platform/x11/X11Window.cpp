// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/X11Window.h"

#include "platform/x11/XcbReply.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace ekx {

namespace {

using xcb::Atom;
using xcb::Reply;

xcb_window_t RootOf(xcb_connection_t* c)
{
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return s ? s->root : xcb_window_t(XCB_WINDOW_NONE);
}

std::vector<std::uint32_t> Property32(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type)
{
    std::vector<std::uint32_t> values;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr));
    if (r && r->format == 32 && r->type == type) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
        values.assign(v, v + xcb_get_property_value_length(r.get()) / 4);
    }
    return values;
}

// A window manager runs when the root names a check window that names
// itself (root properties can outlive a dead window manager).
bool WindowManagerRunning(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return false;
    const auto fromRoot = Property32(c, root, check, XCB_ATOM_WINDOW);
    if (fromRoot.empty() || fromRoot[0] == XCB_WINDOW_NONE)
        return false;
    const auto fromChild = Property32(c, fromRoot[0], check, XCB_ATOM_WINDOW);
    return !fromChild.empty() && fromChild[0] == fromRoot[0];
}

bool Mapped(xcb_connection_t* c, xcb_window_t w)
{
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

void SendToRoot(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, xcb_atom_t type,
                std::initializer_list<std::uint32_t> data)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = w;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

xcb_connection_t* QtXcbConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

std::optional<QMargins> X11FrameExtents(QWidget* window)
{
    xcb_connection_t* c = QtXcbConnection();
    if (!c || !window)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(c);
    if (!WindowManagerRunning(c, root))
        return QMargins(); // nobody frames us
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    if (extents == XCB_ATOM_NONE)
        return std::nullopt;
    auto read = [&]() -> std::optional<QMargins> {
        const auto v = Property32(c, id, extents, XCB_ATOM_CARDINAL);
        if (v.size() != 4)
            return std::nullopt;
        return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
    };
    // Zeros for a decorated window are most often a window manager still
    // busy with an earlier map or unmap of it: asked again for a while, and
    // believed only once a mapped window has shown them (a manager that
    // draws no frames), for the rest of the run.
    static bool zerosSeenMapped = false;
    const bool decorated = !(window->windowFlags() & Qt::FramelessWindowHint);
    auto settled = [&](const std::optional<QMargins>& m) {
        return m && (!m->isNull() || !decorated || zerosSeenMapped);
    };
    constexpr int kTries = 100; // 5 ms apart
    if (window->isVisible()) {
        // Once the window manager has mapped the window again, the property
        // holds its frame (while withdrawn it holds zeros or nothing).
        for (int i = 0; i < 200 && !Mapped(c, id); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::optional<QMargins> m = read();
        for (int i = 0; i < kTries && !settled(m) && Mapped(c, id); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            m = read();
        }
        if (m && m->isNull() && Mapped(c, id))
            zerosSeenMapped = true;
        return m;
    }
    // Withdrawn: the window manager tells the frame it will give when asked.
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    std::optional<QMargins> last;
    for (int i = 0; i < kTries; ++i) {
        if (i % 10 == 0) {
            xcb_delete_property(c, id, extents);
            SendToRoot(c, root, id, request, {0, 0, 0, 0, 0});
            xcb_flush(c);
        }
        if (auto known = read()) {
            if (settled(known))
                return known;
            last = known;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return last;
}

std::string X11WindowManagerName()
{
    xcb_connection_t* c = QtXcbConnection();
    if (!c)
        return {};
    const xcb_window_t root = RootOf(c);
    if (!WindowManagerRunning(c, root))
        return {};
    const auto check = Property32(c, root, Atom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW);
    const xcb_atom_t name = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");
    if (check.empty() || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
        return {};
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, check[0], name, utf8, 0, 64), nullptr));
    if (!r || r->format != 8 || r->type != utf8)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
                       std::size_t(xcb_get_property_value_length(r.get())));
}

bool X11SetKeepAbove(QWidget* window, bool on)
{
    xcb_connection_t* c = QtXcbConnection();
    if (!c || !window)
        return false;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_window_t root = RootOf(c);
    const xcb_atom_t state = Atom(c, "_NET_WM_STATE"), above = Atom(c, "_NET_WM_STATE_ABOVE"),
                     onTop = Atom(c, "_NET_WM_STATE_STAYS_ON_TOP");
    if (window->isVisible()) {
        // A shown window's state is the window manager's to change (it reads
        // this after the map request that came before).
        SendToRoot(c, root, id, state, {on ? 1u : 0u, above, onTop, 1u, 0u});
    } else {
        // A withdrawn window's state is ours: the window manager reads it at
        // the next map.
        auto atoms = Property32(c, id, state, XCB_ATOM_ATOM);
        atoms.erase(std::remove_if(atoms.begin(), atoms.end(),
                                   [&](std::uint32_t a) { return a == above || a == onTop; }),
                    atoms.end());
        if (on) {
            atoms.push_back(above);
            atoms.push_back(onTop);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, state, XCB_ATOM_ATOM, 32, std::uint32_t(atoms.size()),
                            atoms.data());
    }
    xcb_flush(c);
    return true;
}

} // namespace ekx
