/*
 * Finds the xcb connection that Qt itself uses, then either makes a round trip to the X server or
 * sends the buffered requests before sleeping. Without an X11 application there is no connection,
 * and only the sleep remains.
 */
#include "platform/qt/X11Pause.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <chrono>
#include <thread>

namespace ekx {

namespace {
xcb_connection_t* QtConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}
} // namespace

void SyncWithXServer()
{
    // The server handles a connection's requests in order, so a reply to this one means it has
    // processed those sent before it.
    if (xcb_connection_t* c = QtConnection())
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11Pause::pause(int milliseconds)
{
    if (xcb_connection_t* c = QtConnection())
        xcb_flush(c);
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace ekx
