// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/kwin/KWinScreenshot.h"

#include "core/Errors.h"
#include "core/Limits.h"
#include "core/app/NotificationRequest.h"
#include "core/platform/kwin/KWinPicture.h"

#include <gio/gio.h>
#include <gio/gunixfdlist.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ekx {

namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kPath = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Connection = std::unique_ptr<GDBusConnection, Unref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// The session bus, or none. Never GIO's default, which without an address
// would start a bus of its own through X11 (dbus-launch).
Connection SessionBus()
{
    const std::optional<std::string> address = SessionBusAddress();
    if (!address)
        return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address->c_str(),
        GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT
                             | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return nullptr;
    }
    // We read replies ourselves: the connection must not end the program
    // if the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    return Connection(bus);
}

// KWin's own words, without D-Bus's error name around them.
std::string TakeMessage(GError* error)
{
    if (!error)
        return "erreur inconnue";
    g_dbus_error_strip_remote_error(error);
    std::string text = error->message;
    g_error_free(error);
    return text;
}

// A number of the reply as it was given, or -1 when missing or of
// another type (refused by the checks that follow).
std::int64_t Number(GVariant* results, const char* key)
{
    guint32 value = 0;
    if (!g_variant_lookup(results, key, "u", &value))
        return -1;
    return value;
}

} // namespace

bool KWinScreenshotOffered()
{
    const Connection bus = SessionBus();
    if (!bus)
        return false;
    // Its interface's version: an answer says both that KWin owns its name
    // and that it has the object, without starting anything.
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), kService, kPath, "org.freedesktop.DBus.Properties", "Get",
                                                  g_variant_new("(ss)", kInterface, "Version"), G_VARIANT_TYPE("(v)"),
                                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    g_clear_error(&error);
    if (!reply)
        return false;
    g_variant_unref(reply);
    return true;
}

std::optional<Bitmap> KWinCapture(const KWinRequest& request, std::string* why)
{
    const Connection bus = SessionBus();
    if (!bus) {
        if (why)
            *why = "pas de bus de session";
        return std::nullopt;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(std::string("impossible de créer le tube où KWin écrit l'image : ") + std::strerror(errno) + ".");
    // KWin writes the pixels after its reply, from a thread of its own:
    // read them as they come, so that neither side waits on the other.
    std::vector<std::uint8_t> body;
    std::exception_ptr failed;
    std::thread reader([&, in = fds[0]] {
        try {
            body = ReadPipeBounded(in, std::size_t(kMaxPictureBytes), std::chrono::seconds(30));
        } catch (...) {
            failed = std::current_exception();
        }
        ::close(in);
    });

    GUnixFDList* fdList = g_unix_fd_list_new();
    GError* error = nullptr;
    const int handle = g_unix_fd_list_append(fdList, fds[1], &error);
    // The list holds its own copy: ours goes, so that the pipe ends when
    // KWin closes its end (or the list goes, on a failure).
    ::close(fds[1]);
    GVariant* reply = nullptr;
    if (handle >= 0) {
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&options, "{sv}", "include-cursor", g_variant_new_boolean(request.pointer));
        // In device pixels, as the portal's and grim's pictures: without it
        // KWin draws a scaled desktop at its logical size in one corner.
        g_variant_builder_add(&options, "{sv}", "native-resolution", g_variant_new_boolean(TRUE));
        const bool window = request.target == KWinRequest::ActiveWindow;
        if (window) {
            g_variant_builder_add(&options, "{sv}", "include-decoration", g_variant_new_boolean(TRUE));
            g_variant_builder_add(&options, "{sv}", "include-shadow", g_variant_new_boolean(FALSE));
        }
        reply = g_dbus_connection_call_with_unix_fd_list_sync(
            bus.get(), kService, kPath, kInterface, window ? "CaptureActiveWindow" : "CaptureWorkspace",
            g_variant_new("(a{sv}h)", &options, handle), G_VARIANT_TYPE("(a{sv})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
            60000, fdList, nullptr, nullptr, &error);
    }
    g_object_unref(fdList);
    reader.join();
    if (!reply) {
        if (why)
            *why = TakeMessage(error);
        else
            g_clear_error(&error);
        return std::nullopt;
    }
    const Variant owned(reply);
    if (failed)
        std::rethrow_exception(failed);
    GVariant* results = g_variant_get_child_value(reply, 0);
    const Variant ownedResults(results);
    const gchar* type = nullptr;
    if (g_variant_lookup(results, "type", "&s", &type) && std::string(type) != "raw")
        throw Error(std::string("KWin a rendu une image illisible : type « ") + type + " » au lieu de « raw ».");
    KWinPictureInfo info;
    info.width = Number(results, "width");
    info.height = Number(results, "height");
    info.stride = Number(results, "stride");
    info.format = Number(results, "format");
    // KWin 5.27 draws the window's shadow whatever include-shadow says: the
    // window is its opaque part.
    return DecodeKWinPicture(body.data(), body.size(), info, request.target == KWinRequest::ActiveWindow);
}

} // namespace ekx
