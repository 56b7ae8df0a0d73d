// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A stand-in KWin on the session bus (DBUS_SESSION_BUS_ADDRESS), with its
// screenshot object, answering each call as a test tells it; it owns
// org.kde.KWin from construction until destruction.
#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <cstdint>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace ekx::testing {

// Both methods take an options dictionary and a file descriptor, so Call can read them by position
// whichever was called. GDBus checks calls against this text and refuses a method not declared
// here before Call sees it. run registers interfaces[0], so this interface has to stay first.
inline const char* const kKWinIntrospection = R"(<node><interface name="org.kde.KWin.ScreenShot2">
  <property name="Version" type="u" access="read"/>
  <method name="CaptureWorkspace"><arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
    <arg type="a{sv}" direction="out"/></method>
  <method name="CaptureActiveWindow"><arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
    <arg type="a{sv}" direction="out"/></method>
</interface></node>)";

// What the stand-in does with the next call.
struct KWinAnswer {
    bool refuse = false;
    // By default two pixels of 4 bytes make the stride of 8, and one row makes the 8 bytes of
    // body. Call sends these fields as they stand without comparing them, so a test can describe a
    // picture that its body does not match.
    std::uint32_t width = 2, height = 1, stride = 8, format = 6; // ARGB32 premultiplied
    bool sendFormat = true;
    std::string type = "raw";
    std::vector<std::uint8_t> body{1, 2, 3, 255, 4, 5, 6, 255};
};

// What it saw of the call.
struct KWinSeen {
    std::string method;
    bool cursor = false, decoration = false, shadow = true, native = false;
};

// The bus work runs on a second thread with its own main context, so a test can block on a call
// from its own thread. Check ok() after construction: it is false when the name was not obtained.
// No lock guards answer and seen, so set answer before a call and read seen after its reply.
class FakeKWin {
public:
    FakeKWin()
    {
        std::promise<bool> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { run(ready); });
        // Blocks until run sets the promise. run writes loop_ before that, so the destructor sees
        // either the loop or, after a failed start, null and has only to join.
        ok_ = started.get();
    }
    ~FakeKWin()
    {
        // Quit from inside the loop: a quit before the loop has started
        // running would be forgotten, and the thread never end.
        if (loop_) {
            GSource* quit = g_idle_source_new();
            g_source_set_callback(
                quit,
                [](gpointer loop) {
                    g_main_loop_quit(static_cast<GMainLoop*>(loop));
                    return gboolean(G_SOURCE_REMOVE);
                },
                loop_, nullptr);
            g_source_attach(quit, g_main_loop_get_context(loop_));
            g_source_unref(quit);
        }
        thread_.join();
    }
    bool ok() const { return ok_; }
    KWinAnswer answer;
    KWinSeen seen;

private:
    void run(std::promise<bool>& ready)
    {
        GMainContext* context = g_main_context_new();
        // Must come before the registration: GDBus delivers an object's calls in the context that
        // is the thread's default at that moment, and this is the one the loop runs.
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kKWinIntrospection, &error) : nullptr;
        static const GDBusInterfaceVTable vtable{&FakeKWin::Call, &FakeKWin::Get, nullptr, {}};
        // An id of 0 stands for any failure so far: no bus gives no node, and no node gives no id.
        // The request loop is then skipped, status stays 0 and the constructor gets false.
        const guint id = node ? g_dbus_connection_register_object(bus, "/org/kde/KWin/ScreenShot2", node->interfaces[0],
                                                                  &vtable, this, nullptr, &error)
                              : 0;
        // Another test's stand-in may still hold the name for a moment (ctest
        // runs tests side by side): asked again until it lets go, bounded.
        guint32 status = 0;
        // Flag 4 asks the bus not to queue, so a name in use is answered at once with a status
        // other than 1, which means owner. The pauses add up to at most 99 * 50 = 4950 ms.
        for (int attempt = 0; id && status != 1 && attempt < 100; ++attempt) {
            if (attempt > 0)
                g_usleep(50 * 1000);
            GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "RequestName",
                                                          g_variant_new("(su)", "org.kde.KWin", 4u),
                                                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                          &error);
            // The same error variable goes into the next attempt, and GLib wants it null on entry.
            g_clear_error(&error);
            // A call that fails outright is not tried again, unlike a name in use.
            if (!owned)
                break;
            g_variant_get(owned, "(u)", &status);
            g_variant_unref(owned);
        }
        g_clear_error(&error);
        if (status == 1) {
            loop_ = g_main_loop_new(context, FALSE);
            ready.set_value(true);
            g_main_loop_run(loop_);
            g_main_loop_unref(loop_);
        } else {
            ready.set_value(false);
        }
        if (status == 1) {
            // Let go of the name before going: the next call finds no KWin.
            GVariant* released = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                             "org.freedesktop.DBus", "ReleaseName",
                                                             g_variant_new("(s)", "org.kde.KWin"), nullptr,
                                                             G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
            if (released)
                g_variant_unref(released);
        }
        if (id)
            g_dbus_connection_unregister_object(bus, id);
        if (node)
            g_dbus_node_info_unref(node);
        if (bus) {
            g_dbus_connection_close_sync(bus, nullptr, nullptr);
            g_object_unref(bus);
        }
        g_main_context_pop_thread_default(context);
        g_main_context_unref(context);
    }

    static GVariant* Get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer)
    {
        // Version is the one property declared, so the name asked for need not be looked at.
        return g_variant_new_uint32(4);
    }

    static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* kwin = static_cast<FakeKWin*>(self);
        kwin->seen.method = method;
        GVariant* options = g_variant_get_child_value(parameters, 0);
        gboolean flag = FALSE;
        // flag is read only after a successful lookup, so a value left by the previous option
        // cannot count for a missing one.
        kwin->seen.cursor = g_variant_lookup(options, "include-cursor", "b", &flag) && flag;
        kwin->seen.decoration = g_variant_lookup(options, "include-decoration", "b", &flag) && flag;
        // The shadow is the option that is on when missing: only an explicit false turns it off.
        kwin->seen.shadow = !g_variant_lookup(options, "include-shadow", "b", &flag) || flag;
        kwin->seen.native = g_variant_lookup(options, "native-resolution", "b", &flag) && flag;
        g_variant_unref(options);
        const KWinAnswer& a = kwin->answer;
        if (a.refuse) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.kde.KWin.ScreenShot2.Error.NoAuthorized",
                                                       "The process is not authorized to take a screenshot");
            return;
        }
        gint32 handle = 0;
        g_variant_get_child(parameters, 1, "h", &handle);
        GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
        // The list returns a duplicate, which stays open after the reply has taken over the
        // invocation. It has to be closed here, or the reader would never see the end of the pipe.
        const int fd = fds ? g_unix_fd_list_get(fds, handle, nullptr) : -1;
        GVariantBuilder results;
        g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&results, "{sv}", "type", g_variant_new_string(a.type.c_str()));
        g_variant_builder_add(&results, "{sv}", "width", g_variant_new_uint32(a.width));
        g_variant_builder_add(&results, "{sv}", "height", g_variant_new_uint32(a.height));
        g_variant_builder_add(&results, "{sv}", "stride", g_variant_new_uint32(a.stride));
        if (a.sendFormat)
            g_variant_builder_add(&results, "{sv}", "format", g_variant_new_uint32(a.format));
        // As KWin: the reply first, then the pixels, then the pipe closed.
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(a{sv})", &results));
        if (fd >= 0) {
            std::size_t at = 0;
            // One write may take only part of the body, so at moves on by what was taken. A body
            // larger than the pipe's buffer blocks here until the other side reads, which it may
            // do only after getting the reply.
            while (at < a.body.size()) {
                const ssize_t n = ::write(fd, a.body.data() + at, a.body.size() - at);
                if (n <= 0)
                    break;
                at += std::size_t(n);
            }
            ::close(fd);
        }
    }

    std::thread thread_;
    GMainLoop* loop_ = nullptr;
    bool ok_ = false;
};

} // namespace ekx::testing
