// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalScreenshot.h"

#include "core/app/PictureDecoders.h"
#include "core/Limits.h"
#include "core/PictureFault.h"
#include "core/Quoted.h"
#include "core/UniqueFd.h"
#include "core/platform/portal/PortalFile.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ekx {

const char* const kAllowScreenshotsCommand =
    "busctl --user call org.freedesktop.impl.portal.PermissionStore /org/freedesktop/impl/portal/PermissionStore "
    "org.freedesktop.impl.portal.PermissionStore SetPermission sbssas screenshot true screenshot '' 1 yes";

const char* const kPortalWaitingHint =
    "pas encore de réponse du portail de bureau : le bureau demande peut-être, dans une fenêtre de dialogue, "
    "l'autorisation de capturer l'écran.";

namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kScreenshotInterface = "org.freedesktop.portal.Screenshot";
const char* const kRequestInterface = "org.freedesktop.portal.Request";

// Bounds on what the portal's file may make us read and decode: far above
// any screen wall, far below what would exhaust memory.
constexpr off_t kMaxFileBytes = off_t(512) << 20;
constexpr int kMaxSide = 32767;

// The portal's answer to one request: Response(u code, a{sv} results),
// or the portal's process leaving the bus before it answers.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    std::optional<uint> code;
    QVariantMap results;
    bool vanished = false;
    QEventLoop loop;

public slots:
    void onResponse(uint response, const QVariantMap& values)
    {
        code = response;
        results = values;
        loop.quit();
    }
    void onOwnerChanged(const QString&, const QString&, const QString&)
    {
        vanished = true;
        loop.quit();
    }
};

// The portal as the messages name it: its bus name and, where the bus
// tells, its program ("xdg-desktop-portal").
QString PortalName(QDBusConnection& bus)
{
    QString name = kPortalService;
    QDBusConnectionInterface* daemon = bus.interface();
    const QDBusReply<uint> pid = daemon ? daemon->servicePid(kPortalService) : QDBusReply<uint>();
    if (pid.isValid()) {
        // The command's first word (the kernel's short name is cut at 15 bytes).
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid.value()));
        if (command.open(QIODevice::ReadOnly)) {
            const QByteArray first = command.read(4096).split('\0').value(0);
            const QString program = QString::fromUtf8(first.mid(first.lastIndexOf('/') + 1));
            if (!program.isEmpty())
                name = program + ", " + name;
        }
    }
    return name;
}

// The answers the desktop's permission store holds about screenshots for
// programs outside a sandbox (the entry xdg-desktop-portal writes when the
// user answers its dialog): "yes", "no", or nothing.
QStringList StoredScreenshotAnswer(QDBusConnection& bus)
{
    QDBusMessage lookup = QDBusMessage::createMethodCall(
        "org.freedesktop.impl.portal.PermissionStore", "/org/freedesktop/impl/portal/PermissionStore",
        "org.freedesktop.impl.portal.PermissionStore", "Lookup");
    lookup << QStringLiteral("screenshot") << QStringLiteral("screenshot");
    lookup.setAutoStartService(false);
    const QDBusMessage reply = bus.call(lookup, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    QMap<QString, QStringList> permissions;
    reply.arguments().at(0).value<QDBusArgument>() >> permissions;
    return permissions.value(QString());
}

// After a stored refusal the portal ends every request with code 2 at
// once, as it does when it fails.
bool ScreenshotsRefused(QDBusConnection& bus) { return StoredScreenshotAnswer(bus).contains(QStringLiteral("no")); }

// Whether a slow answer may be the desktop's permission dialog: only
// GNOME's portal asks, and only while it has no answer stored. Elsewhere a
// slow answer is a large screen or a busy portal, and saying that the
// desktop may be asking would send the user looking for a dialog that is
// not there.
bool PermissionDialogMayShow(QDBusConnection& bus, const PortalOptions& options)
{
    if (options.interactive)
        return false;
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop || !QString::fromUtf8(desktop).split(':').contains(QStringLiteral("GNOME"), Qt::CaseInsensitive))
        return false;
    const QStringList stored = StoredScreenshotAnswer(bus);
    return !stored.contains(QStringLiteral("yes")) && !stored.contains(QStringLiteral("no"));
}

[[noreturn]] void ThrowBusError(const QDBusMessage& reply, const QString& portal)
{
    const QString name = reply.errorName();
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner"
        || name.startsWith("org.freedesktop.DBus.Error.Spawn"))
        throw Error("aucun portail de bureau sur le bus de session (org.freedesktop.portal.Desktop) : "
                    "sous Wayland, l'écran se lit par xdg-desktop-portal et le portail du bureau, "
                    "qui ne sont pas démarrés ici ; rien n'a été capturé.");
    if (name == "org.freedesktop.DBus.Error.UnknownInterface" || name == "org.freedesktop.DBus.Error.UnknownMethod"
        || name == "org.freedesktop.DBus.Error.UnknownProperty" || name == "org.freedesktop.DBus.Error.UnknownObject"
        || name == "org.freedesktop.DBus.Error.InvalidArgs")
        throw Error("le portail de bureau n'offre pas la capture d'écran (org.freedesktop.portal.Screenshot) : "
                    "installez le portail de votre bureau (xdg-desktop-portal-gnome, -kde ou -wlr) ; "
                    "rien n'a été capturé.");
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout")
        throw Error("le portail de bureau ne répond pas ; rien n'a été capturé.");
    throw Error("le portail de bureau (" + portal.toStdString() + ") a échoué (" + name.toStdString() + " : "
                + reply.errorMessage().toStdString() + ") ; rien n'a été capturé.");
}

// The request object's path as the portal builds it from our name and
// token, so that we listen before asking and miss no early answer.
QString RequestPath(const QDBusConnection& bus, const QString& token)
{
    QString sender = bus.baseService();
    if (sender.startsWith(':'))
        sender.remove(0, 1);
    sender.replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + '/' + token;
}

QString NewToken()
{
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("ekranix_%1_%2").arg(::getpid()).arg(++counter);
}

// file:///path (or file://localhost/path) to the path's bytes.
std::string LocalPath(const std::string& uri)
{
    std::string rest;
    if (uri.rfind("file://", 0) == 0)
        rest = uri.substr(7);
    if (rest.rfind("localhost/", 0) == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/' || rest.find_first_of("?#") != std::string::npos)
        throw Error("le portail a répondu par une adresse qui n'est pas un fichier local : " + Quoted(uri)
                    + " ; rien n'a été capturé.");
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        if (c == '%') {
            const auto hex = [](char h) {
                return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
            };
            const int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
            const int lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw Error("adresse d'image invalide rendue par le portail : " + Quoted(uri) + ".");
            c = char(hi * 16 + lo);
            i += 2;
        }
        if (c == '\0')
            throw Error("adresse d'image invalide rendue par le portail : " + Quoted(uri) + ".");
        path += c;
    }
    return path;
}

} // namespace

Bitmap ReadPortalPicture(const std::string& uri, timespec requestedAt)
{
    const std::string path = LocalPath(uri);
    // Nonblocking, so that a pipe planted under that name cannot hang us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        if (err == ELOOP)
            throw Error("l'image rendue par le portail " + Quoted(path)
                        + " est un lien symbolique : elle est refusée ; rien n'a été capturé.");
        ThrowFileError("Impossible de lire l'image rendue par le portail", path, err);
    }
    const UniqueFd guard(fd);
    const std::optional<PortalFileFacts> facts = PortalFileFactsOf(fd);
    if (!facts)
        ThrowFileError("Impossible de lire l'image rendue par le portail", path, errno);
    if (!facts->regular)
        throw Error("l'image rendue par le portail " + Quoted(path)
                    + " n'est pas un fichier ordinaire : elle est refusée ; rien n'a été capturé.");
    if (facts->owner != ::geteuid())
        throw Error("l'image rendue par le portail " + Quoted(path)
                    + " appartient à un autre utilisateur : elle est refusée ; rien n'a été capturé.");

    // Made for this request: gone once read, whatever it holds, wherever the
    // desktop put it (a full screen must not stay in the Pictures folder
    // after a zone was asked for). The name is removed only while it still
    // names the file we opened.
    struct stat opened {}, named {};
    if (PortalMadeFileForRequest(*facts, ::geteuid(), requestedAt) && ::fstat(fd, &opened) == 0
        && ::lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlink(path.c_str());

    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowFileError("Impossible de lire l'image rendue par le portail", path, errno);
    if (st.st_size <= 0 || st.st_size > kMaxFileBytes)
        throw Error("l'image rendue par le portail " + Quoted(path) + " a une taille inattendue ("
                    + std::to_string(st.st_size) + " octets) ; rien n'a été capturé.");
    std::vector<std::uint8_t> bytes(std::size_t(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError("Impossible de lire l'image rendue par le portail", path, errno);
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    bytes.resize(done);

    const auto unreadable = [&](const std::string& why) {
        return Error("l'image rendue par le portail " + Quoted(path) + " est illisible (" + why
                     + ") ; rien n'a été capturé.");
    };
    if (bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8) != 0)
        throw unreadable("ce n'est pas une image PNG");
    // libpng, as for the files a user opens: a file cut short is an error,
    // never rows left as memory held them.
    const SizeCheck checkSize = [&](std::int64_t width, std::int64_t height) {
        if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || !PictureSizeAllowed(width, height))
            throw unreadable("dimensions " + std::to_string(width) + " × " + std::to_string(height)
                             + " hors des limites");
    };
    try {
        // The screen's colours as they are: grim leaves the edges of an
        // enlarged output partly transparent.
        return ReadPngPicture(bytes.data(), bytes.size(), checkSize, 0, PngAlpha::Dropped);
    } catch (const PictureFault& fault) {
        throw unreadable(fault.what());
    }
}

namespace {

// The session bus, where the portal is reached.
QDBusConnection PortalBus()
{
    if (!QCoreApplication::instance())
        throw Error("capture par le portail impossible sans application Qt.");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw Error("aucun bus de session D-Bus : sous Wayland, l'écran se lit par le portail de bureau "
                    "(xdg-desktop-portal), qui ne se joint que par ce bus ; rien n'a été capturé.");
    return bus;
}

// The portal and its Screenshot interface, asked for before anything else:
// the clearest cause when either is missing (this also starts a portal that
// is only activatable, so that its name has an owner when we subscribe to
// its answer). Returns the portal's name for the messages.
QString CheckPortal(QDBusConnection& bus, int callTimeout)
{
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(kScreenshotInterface) << QStringLiteral("version");
    const QDBusMessage version = bus.call(get, QDBus::Block, callTimeout);
    if (version.type() == QDBusMessage::ErrorMessage)
        ThrowBusError(version, kPortalService);
    return PortalName(bus);
}

// One Screenshot request and its answer. Its Response is listened for on
// the path the portal builds, from before the call (no early answer is
// missed) until the answer, the timeout or the portal leaving the bus (a
// crash: said at once, not after the whole timeout).
class PortalRequest {
public:
    explicit PortalRequest(QDBusConnection& bus)
        : bus_(bus), watcher_(kPortalService, bus, QDBusServiceWatcher::WatchForOwnerChange)
    {
        QObject::connect(&watcher_, &QDBusServiceWatcher::serviceOwnerChanged, &waiter_,
                         &ResponseWaiter::onOwnerChanged);
        token_ = NewToken();
        listen(RequestPath(bus_, token_));
    }

    // Asks for the picture; returns when it was asked (for the portal's file).
    timespec send(bool interactive, int callTimeout, const QString& portal)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface,
                                                           "Screenshot");
        QVariantMap callOptions;
        callOptions.insert("handle_token", token_);
        callOptions.insert("modal", true);
        callOptions.insert("interactive", interactive);
        call << QString() << callOptions;
        const timespec requestedAt = PortalRequestTime();
        const QDBusMessage reply = bus_.call(call, QDBus::Block, callTimeout);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            stopListening();
            ThrowBusError(reply, portal);
        }
        // Older portals chose the request's path themselves.
        const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
        if (!handle.isEmpty() && handle != path_) {
            stopListening();
            listen(handle);
        }
        return requestedAt;
    }

    // Until the answer, the portal's end or options.timeout; then no longer
    // listened for. The slow answer is told only where a dialog may be up.
    void wait(const PortalOptions& options, bool dialogMayShow)
    {
        if (!waiter_.code && !waiter_.vanished) {
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &waiter_.loop, &QEventLoop::quit);
            timer.start(options.timeout);
            // A desktop that asks the user first (GNOME, for a program it has
            // no answer stored for) keeps us waiting on its dialog: said early.
            QTimer slow;
            slow.setSingleShot(true);
            if (dialogMayShow && options.onSlowAnswer && options.slowAfter < options.timeout) {
                QObject::connect(&slow, &QTimer::timeout, [&options] { options.onSlowAnswer(); });
                slow.start(options.slowAfter);
            }
            waiter_.loop.exec();
        }
        stopListening();
    }

    // Takes back the question, so that no dialog of the portal stays;
    // waited for (briefly), or the message may die with our process.
    void close()
    {
        bus_.call(QDBusMessage::createMethodCall(kPortalService, path_, kRequestInterface, "Close"), QDBus::Block,
                  2000);
    }

    const ResponseWaiter& answer() const { return waiter_; }

private:
    void listen(const QString& path)
    {
        path_ = path;
        bus_.connect(kPortalService, path_, kRequestInterface, "Response", &waiter_,
                     SLOT(onResponse(uint, QVariantMap)));
    }
    void stopListening()
    {
        bus_.disconnect(kPortalService, path_, kRequestInterface, "Response", &waiter_,
                        SLOT(onResponse(uint, QVariantMap)));
    }

    QDBusConnection& bus_;
    ResponseWaiter waiter_;
    QDBusServiceWatcher watcher_;
    QString token_;
    QString path_;
};

// A request that ended without an answer: the portal gone, or the time up.
[[noreturn]] void ThrowNoAnswer(PortalRequest& request, const PortalOptions& options, const QString& portal,
                                bool dialogMayShow)
{
    if (request.answer().vanished)
        throw Error("le portail de bureau (" + portal.toStdString()
                    + ") s'est arrêté sans répondre à la demande de capture ; rien n'a été capturé.");
    request.close();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout).count();
    throw PortalUnavailable("le portail de capture d'écran (" + portal.toStdString() + ") n'a pas répondu en "
                            + std::to_string(std::max<long long>(seconds, 1)) + (seconds > 1 ? " secondes" : " seconde")
                            + (dialogMayShow ? " (une demande d'autorisation est peut-être restée sans réponse)" : "")
                            + " ; rien n'a été capturé.");
}

// The portal's answer code other than 0 (done), as the error it means.
[[noreturn]] void ThrowFailedAnswer(uint code, QDBusConnection& bus, const PortalOptions& options,
                                    const QString& portal)
{
    if (code == 1) // the user cancelled
        throw Error("capture annulée dans le portail de bureau : rien n'a été capturé.", Error::Cancel);
    // "Ended in some other way": a stored refusal, or the portal or its
    // back end failing (xdg-desktop-portal answers 2 when its back end
    // crashed). Only the stored refusal is the user's.
    if (!options.interactive && ScreenshotsRefused(bus))
        throw PortalRefused(std::string("capture refusée par le portail de bureau : rien n'a été capturé.\n"
                                        "Pour autoriser à nouveau les captures : ")
                            + kAllowScreenshotsCommand);
    if (!options.interactive)
        throw PortalUnavailable("le portail de bureau (" + portal.toStdString() + ") a échoué : il a mis fin à la "
                                "demande sans image (réponse " + std::to_string(code)
                                + ") ; rien n'a été capturé.");
    throw Error("le portail de bureau (" + portal.toStdString() + ") a échoué : il a mis fin à la demande "
                "sans image (réponse " + std::to_string(code) + ") ; rien n'a été capturé.");
}

} // namespace

Bitmap TakePortalScreenshot(const PortalOptions& options)
{
    QDBusConnection bus = PortalBus();
    const int callTimeout = int(std::min<std::chrono::milliseconds::rep>(options.timeout.count(), 25000));
    const QString portal = CheckPortal(bus, callTimeout);

    const bool dialogMayShow = PermissionDialogMayShow(bus, options);
    PortalRequest request(bus);
    const timespec requestedAt = request.send(options.interactive, callTimeout, portal);
    request.wait(options, dialogMayShow);
    const ResponseWaiter& answer = request.answer();
    if (!answer.code)
        ThrowNoAnswer(request, options, portal, dialogMayShow);
    if (*answer.code != 0)
        ThrowFailedAnswer(*answer.code, bus, options, portal);
    const QString uri = answer.results.value("uri").toString();
    if (uri.isEmpty())
        throw Error("le portail de bureau (" + portal.toStdString()
                    + ") a accepté la capture sans rendre d'image ; rien n'a été capturé.");
    return ReadPortalPicture(uri.toStdString(), requestedAt);
}

} // namespace ekx

#include "PortalScreenshot.moc"
