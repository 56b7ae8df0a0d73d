// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/PortalScreenshot.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QImage>
#include <QImageReader>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ekx {

namespace {

const char* const kPortalService = "org.freedesktop.portal.Desktop";
const char* const kPortalPath = "/org/freedesktop/portal/desktop";
const char* const kScreenshotInterface = "org.freedesktop.portal.Screenshot";
const char* const kRequestInterface = "org.freedesktop.portal.Request";

// Bounds on what the portal's file may make us read and decode: far above
// any screen wall, far below what would exhaust memory.
constexpr off_t kMaxFileBytes = off_t(512) << 20;
// 134,217,728 pixels, or 512 MiB at four bytes each. The limit on sides does not replace it: 32767
// by 32767 would be about eight times as many.
constexpr qint64 kMaxPixels = qint64(1) << 27;
constexpr int kMaxSide = 32767;

std::string Quoted(const std::string& s) { return "« " + s + " »"; }

// The portal's answer to one request: Response(u code, a{sv} results).
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    // Stays empty until an answer comes, which is how a timeout is told from a response.
    std::optional<uint> code;
    QVariantMap results;
    QEventLoop loop;

public slots:
    // Connected by its signature as text, so a change of name or parameters must be repeated in
    // each SLOT() below: the compiler does not check it. Calling quit() on a loop not yet running
    // has no effect, hence the test of code before waiting.
    void onResponse(uint response, const QVariantMap& values)
    {
        code = response;
        results = values;
        loop.quit();
    }
};

// Sorts D-Bus errors by what the user can do about them: no portal running, a portal without
// screenshots, or no reply. Any other error is passed on with its name and message.
[[noreturn]] void ThrowBusError(const QDBusMessage& reply)
{
    const QString name = reply.errorName();
    // The prefix covers the family of errors the bus returns when it fails to start an activatable
    // service.
    if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner"
        || name.startsWith("org.freedesktop.DBus.Error.Spawn"))
        throw Error("aucun portail de bureau sur le bus de session (org.freedesktop.portal.Desktop) : "
                    "sous Wayland, l'écran se lit par xdg-desktop-portal et le portail du bureau, "
                    "qui ne sont pas démarrés ici ; rien n'a été capturé.");
    // InvalidArgs belongs here because some D-Bus implementations answer a property request on an
    // unknown interface with it.
    if (name == "org.freedesktop.DBus.Error.UnknownInterface" || name == "org.freedesktop.DBus.Error.UnknownMethod"
        || name == "org.freedesktop.DBus.Error.UnknownProperty" || name == "org.freedesktop.DBus.Error.UnknownObject"
        || name == "org.freedesktop.DBus.Error.InvalidArgs")
        throw Error("le portail de bureau n'offre pas la capture d'écran (org.freedesktop.portal.Screenshot) : "
                    "installez le portail de votre bureau (xdg-desktop-portal-gnome, -kde ou -wlr) ; "
                    "rien n'a été capturé.");
    if (name == "org.freedesktop.DBus.Error.NoReply" || name == "org.freedesktop.DBus.Error.Timeout")
        throw Error("le portail de bureau ne répond pas ; rien n'a été capturé.");
    throw Error("le portail de bureau a refusé la demande de capture (" + name.toStdString() + " : "
                + reply.errorMessage().toStdString() + ") ; rien n'a été capturé.");
}

// The request object's path as the portal builds it from our name and
// token, so that we listen before asking and miss no early answer.
QString RequestPath(const QDBusConnection& bus, const QString& token)
{
    // For the name ":1.42" and the token "ekranix_1234_1", the path ends in "1_42/ekranix_1234_1".
    // The colon and the dots have to go, as an object path does not allow them.
    QString sender = bus.baseService();
    if (sender.startsWith(':'))
        sender.remove(0, 1);
    sender.replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + '/' + token;
}

QString NewToken()
{
    // The process number and the counter keep tokens distinct between processes and between
    // requests, even from several threads. Only letters, digits and underscores are used, as the
    // token becomes part of an object path.
    static std::atomic<unsigned> counter{0};
    return QStringLiteral("ekranix_%1_%2").arg(::getpid()).arg(++counter);
}

// file:///path (or file://localhost/path) to the path's bytes.
std::string LocalPath(const std::string& uri)
{
    std::string rest;
    if (uri.rfind("file://", 0) == 0)
        rest = uri.substr(7);
    // Looks for ten characters but removes nine, keeping the slash: "localhost/tmp/a.png" becomes
    // "/tmp/a.png".
    if (rest.rfind("localhost/", 0) == 0)
        rest = rest.substr(9);
    // Another host name leaves a text that does not start with a slash. A bare ? or # would begin
    // a query or a fragment; in a file name they come encoded, as %3F and %23.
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
            // Both digits must lie within the text, so an address ending in "%2" is refused. "%20"
            // gives 2 * 16 + 0 = 32, a space.
            const int hi = i + 2 < rest.size() ? hex(rest[i + 1]) : -1;
            const int lo = i + 2 < rest.size() ? hex(rest[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                throw Error("adresse d'image invalide rendue par le portail : " + Quoted(uri) + ".");
            c = char(hi * 16 + lo);
            i += 2;
        }
        // An encoded null byte would end the path early once passed to open() as a C string.
        if (c == '\0')
            throw Error("adresse d'image invalide rendue par le portail : " + Quoted(uri) + ".");
        path += c;
    }
    return path;
}

// "/tmp/a.png" gives "/tmp", without a final slash. The path must contain a slash, which
// LocalPath() ensures.
std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// Whether the file is one the portal wrote for this request: directly in a
// temporary folder (the system's or the session's private one), fresh,
// ours, with no other name.
bool MadeForUs(const std::string& path, const struct stat& st, std::chrono::system_clock::time_point requestedAt)
{
    std::vector<std::string> temporary{"/tmp", "/var/tmp"};
    for (const char* var : {"TMPDIR", "XDG_RUNTIME_DIR"})
        if (const char* v = std::getenv(var); v && *v == '/') {
            // Folders are compared as text with Parent(), so final slashes are removed:
            // "/run/user/1000/" becomes "/run/user/1000".
            std::string dir = v;
            while (dir.size() > 1 && dir.back() == '/')
                dir.pop_back();
            temporary.push_back(dir);
        }
    const std::string parent = Parent(path);
    // The folder must match exactly; a file in a subfolder of a temporary folder does not count.
    bool inTemporary = false;
    for (const std::string& dir : temporary)
        inTemporary = inTemporary || parent == dir;
    // With a request made at 100.5 s, a file dated 100 s still passes and one dated 98 s does not.
    // The owner is not tested here: the caller has already compared it.
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    // A little slack for file systems with coarse times.
    return inTemporary && st.st_nlink == 1 && modified >= requestedAt - std::chrono::seconds(2);
}

// Closes the descriptor on every way out, exceptions included. Build it only from a descriptor
// that open() returned successfully, and do not copy it, or it would be closed twice.
struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
};

} // namespace

// Opens the file once and makes its checks on the descriptor, so a name that changes hands
// afterwards does not change what is read. The order matters: type and owner first, then the
// removal, then size, format and decoding. Throws when a step fails.
Bitmap ReadPortalPicture(const std::string& uri, std::chrono::system_clock::time_point requestedAt)
{
    const std::string path = LocalPath(uri);
    // Nonblocking, so that a pipe planted under that name cannot hang us.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved at once, since building the message may change errno. With O_NOFOLLOW, a symbolic
        // link as the last part of the path gives ELOOP.
        const int err = errno;
        if (err == ELOOP)
            throw Error("l'image rendue par le portail " + Quoted(path)
                        + " est un lien symbolique : elle est refusée ; rien n'a été capturé.");
        ThrowFileError("Impossible de lire l'image rendue par le portail", path, err);
    }
    Fd guard{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowFileError("Impossible de lire l'image rendue par le portail", path, errno);
    if (!S_ISREG(st.st_mode))
        throw Error("l'image rendue par le portail " + Quoted(path)
                    + " n'est pas un fichier ordinaire : elle est refusée ; rien n'a été capturé.");
    if (st.st_uid != ::geteuid())
        throw Error("l'image rendue par le portail " + Quoted(path)
                    + " appartient à un autre utilisateur : elle est refusée ; rien n'a été capturé.");

    // Ours and made for this request: gone once read, whatever it holds.
    struct stat named {};
    // The name is removed only if it still leads to the file we opened, by device and inode. The
    // contents stay readable through the descriptor, and a picture refused further down is removed
    // as well.
    if (MadeForUs(path, st, requestedAt) && ::lstat(path.c_str(), &named) == 0 && named.st_dev == st.st_dev
        && named.st_ino == st.st_ino)
        ::unlink(path.c_str());

    if (st.st_size <= 0 || st.st_size > kMaxFileBytes)
        throw Error("l'image rendue par le portail " + Quoted(path) + " a une taille inattendue ("
                    + std::to_string(st.st_size) + " octets) ; rien n'a été capturé.");
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    // One read() may return less than asked, so it is repeated until the size measured above is
    // reached. A file that has shrunk ends the loop early and only the bytes read are kept;
    // anything added since is ignored.
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ThrowFileError("Impossible de lire l'image rendue par le portail", path, errno);
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);

    const auto unreadable = [&](const std::string& why) {
        return Error("l'image rendue par le portail " + Quoted(path) + " est illisible (" + why
                     + ") ; rien n'a été capturé.");
    };
    if (!bytes.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)))
        throw unreadable("ce n'est pas une image PNG");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // Keeps the reader on its PNG decoder instead of letting the contents choose another.
    reader.setDecideFormatFromContent(false);
    // The limit is in mebibytes: 2^27 pixels at four bytes make 512, plus one for margin.
    reader.setAllocationLimit(int((kMaxPixels * 4) >> 20) + 1);
    // Read from the header before any pixel is decoded, so an oversized picture is refused before
    // memory is taken for it. An unreadable header gives an invalid size of -1 by -1, refused by
    // the same test.
    const QSize size = reader.size();
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxSide || size.height() > kMaxSide
        || qint64(size.width()) * size.height() > kMaxPixels)
        throw unreadable("dimensions " + std::to_string(size.width()) + " × " + std::to_string(size.height())
                         + " hors des limites");
    QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        throw unreadable(reader.errorString().toStdString());
    // Gives three bytes per pixel, blue first, as the row copy below expects; any transparency is
    // dropped.
    image = image.convertToFormat(QImage::Format_BGR888);
    if (image.isNull())
        throw Error("mémoire insuffisante pour l'image rendue par le portail.");

    Bitmap picture(image.width(), image.height());
    // Copied row by row because QImage pads its rows to four bytes: a width of 5 has 15 bytes of
    // pixels in a row of 16.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(picture.scanLine(y), image.constScanLine(y), std::size_t(image.width()) * 3);
    return picture;
}

// Checks that the portal offers screenshots, subscribes to the answer, asks, waits, then reads the
// file named in the answer. Blocks until then, and throws PortalCancelled when the portal reports
// a cancel or a refusal, Error for other failures.
Bitmap TakePortalScreenshot(const PortalOptions& options)
{
    if (!QCoreApplication::instance())
        throw Error("capture par le portail impossible sans application Qt.");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw Error("aucun bus de session D-Bus : sous Wayland, l'écran se lit par le portail de bureau "
                    "(xdg-desktop-portal), qui ne se joint que par ce bus ; rien n'a été capturé.");

    // The portal and its Screenshot interface, asked for before anything
    // else: the clearest cause when either is missing (this also starts a
    // portal that is only activatable, so that its name has an owner when
    // we subscribe to its answer).
    const int callTimeout = int(std::min<std::chrono::milliseconds::rep>(options.timeout.count(), 25000));
    // callTimeout bounds each blocking call to 25000 ms at most; the user's own time to answer is
    // bounded separately by the timer below.
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QString(kScreenshotInterface) << QStringLiteral("version");
    const QDBusMessage version = bus.call(get, QDBus::Block, callTimeout);
    // Only the success of the call counts; the version number itself is not used.
    if (version.type() == QDBusMessage::ErrorMessage)
        ThrowBusError(version);

    ResponseWaiter waiter;
    const QString token = NewToken();
    QString requestPath = RequestPath(bus, token);
    bus.connect(kPortalService, requestPath, kRequestInterface, "Response", &waiter,
                SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface,
                                                       "Screenshot");
    QVariantMap callOptions;
    // Must be the token used in requestPath, or the answer would come from a path we do not listen
    // to.
    callOptions.insert("handle_token", token);
    callOptions.insert("modal", true);
    callOptions.insert("interactive", options.interactive);
    call << QString() << callOptions;
    // Taken before the call, so that a picture written while the call is still running counts as
    // made after the request.
    const auto requestedAt = std::chrono::system_clock::now();
    // The reply carries only the request's path; the picture's address comes later, with the
    // Response signal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeout);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        bus.disconnect(kPortalService, requestPath, kRequestInterface, "Response", &waiter,
                       SLOT(onResponse(uint, QVariantMap)));
        ThrowBusError(reply);
    }
    // Older portals chose the request's path themselves.
    const QString handle = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!handle.isEmpty() && handle != requestPath) {
        bus.disconnect(kPortalService, requestPath, kRequestInterface, "Response", &waiter,
                       SLOT(onResponse(uint, QVariantMap)));
        requestPath = handle;
        bus.connect(kPortalService, requestPath, kRequestInterface, "Response", &waiter,
                    SLOT(onResponse(uint, QVariantMap)));
    }

    // The local loop keeps the application's events running, user input included, so other code of
    // ours may run before this function returns.
    if (!waiter.code) {
        QTimer timer;
        timer.setSingleShot(true);
        // The timer ends the loop without setting code, which the test after the wait takes as no
        // answer.
        QObject::connect(&timer, &QTimer::timeout, &waiter.loop, &QEventLoop::quit);
        timer.start(options.timeout);
        waiter.loop.exec();
    }
    bus.disconnect(kPortalService, requestPath, kRequestInterface, "Response", &waiter,
                   SLOT(onResponse(uint, QVariantMap)));

    if (!waiter.code) {
        // Take back the question, so that no dialog of the portal stays.
        bus.call(QDBusMessage::createMethodCall(kPortalService, requestPath, kRequestInterface, "Close"),
                 QDBus::NoBlock);
        // Whole seconds, rounded down but shown as at least one: 500 ms and 1500 ms both read "1
        // seconde", 30000 ms reads "30 secondes".
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(options.timeout).count();
        throw Error("le portail de capture d'écran n'a pas répondu en " + std::to_string(std::max<long long>(seconds, 1))
                    + (seconds > 1 ? " secondes" : " seconde") + " ; rien n'a été capturé.");
    }
    // 0 means the picture was granted, 1 that the user cancelled; any other code is treated as a
    // refusal.
    switch (*waiter.code) {
    case 0:
        break;
    case 1:
        throw PortalCancelled("capture annulée dans le portail de bureau : rien n'a été capturé.");
    default:
        throw PortalCancelled("capture refusée par le portail de bureau : rien n'a été capturé.");
    }
    // A result without this key also gives an empty text, caught by the next test.
    const QString uri = waiter.results.value("uri").toString();
    if (uri.isEmpty())
        throw Error("le portail de bureau a accepté la capture sans rendre d'image ; rien n'a été capturé.");
    return ReadPortalPicture(uri.toStdString(), requestedAt);
}

} // namespace ekx

#include "PortalScreenshot.moc"
