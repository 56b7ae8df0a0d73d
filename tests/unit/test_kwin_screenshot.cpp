// SPDX-License-Identifier: GPL-3.0-or-later
// KWin's screenshot interface as the program calls it, against a stand-in
// KWin on the session bus that answers each call as a test tells it: the
// options asked, the picture on the pipe, a refusal, and replies whose
// numbers do not describe what was sent.
#include "core/Errors.h"
#include "platform/kwin/KWinScreenshot.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const char* const kIntrospection = R"(<node><interface name="org.kde.KWin.ScreenShot2">
  <property name="Version" type="u" access="read"/>
  <method name="CaptureWorkspace"><arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
    <arg type="a{sv}" direction="out"/></method>
  <method name="CaptureActiveWindow"><arg type="a{sv}" direction="in"/><arg type="h" direction="in"/>
    <arg type="a{sv}" direction="out"/></method>
</interface></node>)";

// What the stand-in does with the next call.
struct Answer {
    bool refuse = false;
    std::uint32_t width = 2, height = 1, stride = 8, format = 6; // ARGB32 premultiplied
    bool sendFormat = true;
    std::string type = "raw";
    std::vector<std::uint8_t> body{1, 2, 3, 255, 4, 5, 6, 255};
};

// What it saw of the call.
struct Seen {
    std::string method;
    bool cursor = false, decoration = false, shadow = true, native = false;
};

class FakeKWin {
public:
    FakeKWin()
    {
        std::promise<bool> ready;
        auto started = ready.get_future();
        thread_ = std::thread([this, &ready] { run(ready); });
        ok_ = started.get();
    }
    ~FakeKWin()
    {
        if (loop_)
            g_main_loop_quit(loop_);
        thread_.join();
    }
    bool ok() const { return ok_; }
    Answer answer;
    Seen seen;

private:
    void run(std::promise<bool>& ready)
    {
        GMainContext* context = g_main_context_new();
        g_main_context_push_thread_default(context);
        GError* error = nullptr;
        GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
            std::getenv("DBUS_SESSION_BUS_ADDRESS"),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                                 | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        GDBusNodeInfo* node = bus ? g_dbus_node_info_new_for_xml(kIntrospection, &error) : nullptr;
        static const GDBusInterfaceVTable vtable{&FakeKWin::Call, &FakeKWin::Get, nullptr, {}};
        const guint id = node ? g_dbus_connection_register_object(bus, "/org/kde/KWin/ScreenShot2", node->interfaces[0],
                                                                  &vtable, this, nullptr, &error)
                              : 0;
        // Another test's stand-in may still hold the name for a moment (ctest
        // runs tests side by side): asked again until it lets go, bounded.
        guint32 status = 0;
        for (int attempt = 0; id && status != 1 && attempt < 100; ++attempt) {
            if (attempt > 0)
                g_usleep(50 * 1000);
            GVariant* owned = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "RequestName",
                                                          g_variant_new("(su)", "org.kde.KWin", 4u),
                                                          G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                          &error);
            g_clear_error(&error);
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
        return g_variant_new_uint32(4);
    }

    static void Call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                     GVariant* parameters, GDBusMethodInvocation* invocation, gpointer self)
    {
        auto* kwin = static_cast<FakeKWin*>(self);
        kwin->seen.method = method;
        GVariant* options = g_variant_get_child_value(parameters, 0);
        gboolean flag = FALSE;
        kwin->seen.cursor = g_variant_lookup(options, "include-cursor", "b", &flag) && flag;
        kwin->seen.decoration = g_variant_lookup(options, "include-decoration", "b", &flag) && flag;
        kwin->seen.shadow = !g_variant_lookup(options, "include-shadow", "b", &flag) || flag;
        kwin->seen.native = g_variant_lookup(options, "native-resolution", "b", &flag) && flag;
        g_variant_unref(options);
        const Answer& a = kwin->answer;
        if (a.refuse) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.kde.KWin.ScreenShot2.Error.NoAuthorized",
                                                       "The process is not authorized to take a screenshot");
            return;
        }
        gint32 handle = 0;
        g_variant_get_child(parameters, 1, "h", &handle);
        GUnixFDList* fds = g_dbus_message_get_unix_fd_list(g_dbus_method_invocation_get_message(invocation));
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

class KWinScreenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus (the tests run under dbus-run-session)";
        kwin_ = std::make_unique<FakeKWin>();
        if (!kwin_->ok())
            GTEST_SKIP() << "org.kde.KWin is taken on this bus";
    }
    std::unique_ptr<FakeKWin> kwin_;
};

TEST_F(KWinScreenshot, OfferedOnlyWhileKWinAnswersOnTheBus)
{
    EXPECT_TRUE(ekx::KWinScreenshotOffered());
    kwin_.reset();
    EXPECT_FALSE(ekx::KWinScreenshotOffered());
}

TEST_F(KWinScreenshot, TheWorkspaceOrTheWindowWithItsFrameAndThePointerOnlyWhenAsked)
{
    using ekx::KWinRequest;
    for (const KWinRequest& r : {KWinRequest{KWinRequest::Workspace, false}, KWinRequest{KWinRequest::Workspace, true},
                                 KWinRequest{KWinRequest::ActiveWindow, false}}) {
        const bool window = r.target == KWinRequest::ActiveWindow;
        SCOPED_TRACE(std::string(window ? "window" : "workspace") + (r.pointer ? " with the pointer" : ""));
        std::string why;
        const auto picture = ekx::KWinCapture(r, &why);
        ASSERT_TRUE(picture) << why;
        EXPECT_EQ(kwin_->seen.method, window ? "CaptureActiveWindow" : "CaptureWorkspace");
        EXPECT_EQ(kwin_->seen.cursor, r.pointer);
        EXPECT_EQ(kwin_->seen.decoration, window);
        EXPECT_TRUE(kwin_->seen.native);
        if (window) {
            EXPECT_FALSE(kwin_->seen.shadow);
        }
        ASSERT_EQ(picture->width(), 2);
        ASSERT_EQ(picture->height(), 1);
        EXPECT_EQ(picture->scanLine(0)[0], 1);
        EXPECT_EQ(picture->scanLine(0)[5], 6);
    }
}

TEST_F(KWinScreenshot, ARefusalGivesNoPictureAndKWinsWords)
{
    kwin_->answer.refuse = true;
    std::string why;
    EXPECT_FALSE(ekx::KWinCapture({}, &why));
    EXPECT_EQ(why, "The process is not authorized to take a screenshot");
}

TEST_F(KWinScreenshot, RepliesThatDoNotDescribeThePipeAreAnErrorNeverAPicture)
{
    const struct {
        const char* what;
        void (*change)(Answer&);
    } cases[] = {
        {"a body shorter than the rows", [](Answer& a) { a.body.resize(7); }},
        {"a body longer than the rows", [](Answer& a) { a.body.push_back(0); }},
        {"no body", [](Answer& a) { a.body.clear(); }},
        {"a width past the limit", [](Answer& a) { a.width = 4000000000u; }},
        {"a height the body cannot hold", [](Answer& a) { a.height = 1u << 20; }},
        {"a stride shorter than a row", [](Answer& a) { a.stride = 4; }},
        {"an unknown format", [](Answer& a) { a.format = 3; }},
        {"no format", [](Answer& a) { a.sendFormat = false; }},
        {"a PNG instead of raw pixels", [](Answer& a) { a.type = "png"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kwin_->answer = Answer{};
        c.change(kwin_->answer);
        EXPECT_THROW(ekx::KWinCapture({}), ekx::Error);
    }
}

} // namespace
