// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Notification.h"

#include "core/app/CaptureTurn.h"
#include "core/app/NotificationRequest.h"
#include "core/Errors.h"
#include "core/UniqueFd.h"
#include "platform/gio/GioApplications.h"
#include "platform/qt/QtStrings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ekx {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDesktopEntry = "org.ekranix.Ekranix";
// A server that starts on demand may take a while to answer; nobody waits
// for it but the helper, whose calls never block.
constexpr int kCallTimeoutMs = 25000;
// The helper that waits answers a hand-over at once: it never blocks on
// the server.
constexpr int kHandOverTimeoutMs = 5000;
// After closing its notifications for a capture, the capture's own
// request is on its way: staying a moment spares a helper per capture.
constexpr int kLingerMs = 5000;

// The one place that hands a file or a folder to the desktop: its bytes
// exactly as the file system has them (a name need not be UTF-8), never
// through a shell, and without waiting for the program it starts.
void OpenPath(const std::string& path)
{
    // GIO reads the desktop entries as their rules say (a quoted program
    // path stays one word) and leaves no child behind.
    try {
        LaunchDefault(path);
    } catch (const Error&) {
        // No program for it: the notification is gone, nothing to tell.
    }
}

// A thumbnail as the image-data hint carries it: (width, height, row
// stride, alpha, bits per sample, channels, RGB bytes).
QDBusArgument Thumbnail(const NotificationRequest& r)
{
    QDBusArgument arg;
    arg.beginStructure();
    arg << r.thumbWidth << r.thumbHeight << r.thumbWidth * 3 << false << 8 << 3
        << QByteArray(reinterpret_cast<const char*>(r.thumbRgb.data()), qsizetype(r.thumbRgb.size()));
    arg.endStructure();
    return arg;
}

QDBusMessage CloseMessage(const QString& server, uint id)
{
    QDBusMessage m = QDBusMessage::createMethodCall(server, kPath, kInterface, QStringLiteral("CloseNotification"));
    m << id;
    m.setAutoStartService(false);
    return m;
}

// Where captures about to read the screen ask us to take our notifications
// off it (CaptureTurn). Only the helper that owns the bus name listens, so
// a socket found there is a killed owner's, left behind.
UniqueFd ListenForCaptures(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return {};
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    ::unlink(path.c_str());
    if (!s || ::bind(s.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(s.get(), 16) != 0)
        return {};
    return s;
}

// Every call to the server is asynchronous: the helper that waits for the
// buttons answers a hand-over or a capture at once, whatever the server
// takes to answer, so later helpers never wait in line.
class Notifier : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.ekranix.Ekranix.Notifier")
public:
    Notifier(QDBusConnection bus, std::chrono::milliseconds waitLimit)
        : bus_(bus), waitLimit_(waitLimit), servers_(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
    {
        bus_.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(invoked(uint, QString, QDBusMessage)));
        bus_.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(closed(uint, uint, QDBusMessage)));
        connect(&servers_, &QDBusServiceWatcher::serviceUnregistered, this, &Notifier::serverLeft);
        // A bus that goes (the session ends) says nothing: nobody can press
        // a button any more, so nothing is left to wait for.
        busCheck_.setInterval(1000);
        connect(&busCheck_, &QTimer::timeout, this, [this] {
            if (bus_.isConnected())
                return;
            open_.clear();
            pending_ = 0;
            captures_.clear();
            linger_.stop();
            loop.quit();
        });
        busCheck_.start();
        for (QTimer* t : {&closeLimit_, &repaint_, &linger_})
            t->setSingleShot(true);
        closeLimit_.setInterval(kNotificationsCloseWaitMs);
        repaint_.setInterval(kRepaintWaitMs);
        linger_.setInterval(kLingerMs);
        connect(&closeLimit_, &QTimer::timeout, this, &Notifier::answerCaptures);
        connect(&repaint_, &QTimer::timeout, this, &Notifier::answerCaptures);
        connect(&linger_, &QTimer::timeout, this, &Notifier::finishWhenIdle);
    }
    ~Notifier() override { stopListening(); }

    // buttons: wait for them where the server has them.
    void show(const NotificationRequest& r, bool buttons);
    void listenForCaptures()
    {
        socketPath_ = NotifierSocketPath();
        listener_ = ListenForCaptures(socketPath_);
        if (!listener_)
            return;
        accepting_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
        connect(accepting_.get(), &QSocketNotifier::activated, this, &Notifier::capturesCalling);
    }
    // Before the bus name goes: the next owner listens in our place.
    void stopListening()
    {
        accepting_.reset();
        if (listener_)
            ::unlink(socketPath_.c_str());
        listener_.reset();
        captures_.clear();
    }
    bool idle() const { return open_.empty() && pending_ == 0 && captures_.empty() && !linger_.isActive(); }
    // Ends the loop once nothing is left to answer.
    void finishWhenIdle()
    {
        if (idle())
            loop.quit();
    }

    QEventLoop loop;

public slots:
    // Another helper's request; answered once accepted, before it is shown.
    Q_SCRIPTABLE void Show(const QByteArray& bytes)
    {
        const auto request = DecodeNotificationRequest(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                       std::size_t(bytes.size()));
        if (!request) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("malformed request"));
            return;
        }
        setDelayedReply(true);
        connection().send(message().createReply());
        show(*request, true);
    }

private slots:
    void invoked(uint id, const QString& key, const QDBusMessage& signal)
    {
        const auto it = open_.find({signal.service(), id});
        if (it == open_.end())
            return; // not ours, or not from the server that showed it
        const std::string file = it->second.file;
        forget(it, true);
        if (key == QLatin1String("default"))
            OpenPath(file);
        else if (key == QLatin1String("folder"))
            showInFolder(file);
        checkClosed();
        finishWhenIdle();
    }
    void closed(uint id, uint, const QDBusMessage& signal)
    {
        const auto it = open_.find({signal.service(), id});
        if (it == open_.end())
            return;
        forget(it, false);
        checkClosed();
        finishWhenIdle();
    }
    void serverLeft(const QString& name)
    {
        // Its notifications are gone, and its ids may come back for others.
        for (auto it = open_.begin(); it != open_.end();)
            it = it->first.first == name ? open_.erase(it) : std::next(it);
        servers_.removeWatchedService(name);
        checkClosed();
        finishWhenIdle();
    }

private:
    struct Open {
        std::string file;
        std::unique_ptr<QTimer> limit;
        bool closing = false; // for a capture: the server has not said it is gone yet
    };
    using Key = std::pair<QString, uint>;

    void notify(const NotificationRequest& r, const QStringList& capabilities, bool buttons);
    void shown(const QString& server, uint id, const std::string& file);

    void forget(std::map<Key, Open>::iterator it, bool close)
    {
        // Nobody answers its buttons any more.
        if (close)
            bus_.send(CloseMessage(it->first.first, it->first.second));
        // Its timer may be the one calling us.
        if (it->second.limit)
            it->second.limit.release()->deleteLater();
        open_.erase(it);
    }

    // The file selected in the file manager; its folder where none offers that.
    void showInFolder(const std::string& file)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        m << QStringList{QString::fromLatin1(FileUri(file))} << QString();
        ++pending_;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w->isError())
                OpenPath(FolderOf(file));
            --pending_;
            finishWhenIdle();
        });
    }

    // A capture is about to read the screen: every notification we show
    // goes, and the capture hears from us once the server has closed them
    // and the screen had time to be repainted, or after a bounded wait.
    void capturesCalling()
    {
        while (true) {
            UniqueFd capture(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
            if (!capture)
                break;
            captures_.push_back(std::move(capture));
        }
        if (captures_.empty())
            return;
        bool closedNow = false;
        for (auto& [key, entry] : open_)
            closedNow = closeForCapture(key, entry) || closedNow;
        if (closedNow)
            repaint_.stop();
        if (!repaint_.isActive() && !closeLimit_.isActive())
            closeLimit_.start();
        checkClosed();
    }

    bool closeForCapture(const Key& key, Open& entry)
    {
        if (entry.closing)
            return false;
        entry.closing = true;
        closedAny_ = true;
        ++closing_;
        auto* watcher =
            new QDBusPendingCallWatcher(bus_.asyncCall(CloseMessage(key.first, key.second), kCallTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, key](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            --closing_;
            // Refused: the server no longer knows it, it is not on the screen.
            if (const auto it = open_.find(key); w->isError() && it != open_.end())
                forget(it, false);
            checkClosed();
            finishWhenIdle();
        });
        return true;
    }

    // The server has answered every close (dunst takes its window down
    // before it answers) and said each notification is gone; then the
    // compositor's next frames.
    void checkClosed()
    {
        if (captures_.empty() || repaint_.isActive() || closing_ > 0 || showing_ > 0)
            return;
        for (const auto& [key, entry] : open_)
            if (entry.closing)
                return;
        closeLimit_.stop();
        if (closedAny_)
            repaint_.start();
        else
            answerCaptures();
    }

    void answerCaptures()
    {
        closeLimit_.stop();
        repaint_.stop();
        if (captures_.empty())
            return;
        for (const UniqueFd& capture : captures_)
            ::send(capture.get(), "\n", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        captures_.clear();
        closedAny_ = false;
        // A server that never said so is asked again by the next capture.
        for (auto& [key, entry] : open_)
            entry.closing = false;
        linger_.start();
    }

    QDBusConnection bus_;
    std::chrono::milliseconds waitLimit_;
    QDBusServiceWatcher servers_;
    std::map<Key, Open> open_;
    int pending_ = 0; // calls whose answer we still wait for, or that show a notification
    int showing_ = 0; // notifications the server is putting on the screen
    int closing_ = 0; // closes the server has not answered
    bool closedAny_ = false;
    QTimer busCheck_;
    std::string socketPath_;
    UniqueFd listener_;
    std::unique_ptr<QSocketNotifier> accepting_;
    std::vector<UniqueFd> captures_; // waiting for the screen without our notifications
    QTimer closeLimit_, repaint_, linger_;
};

void Notifier::show(const NotificationRequest& r, bool buttons)
{
    auto request = std::make_shared<const NotificationRequest>(r);
    ++pending_;
    const QDBusMessage caps = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(caps, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, request, buttons](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        // No server: nobody to tell.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            notify(*request, reply.arguments().first().toStringList(), buttons);
        --pending_;
        finishWhenIdle();
    });
}

void Notifier::notify(const NotificationRequest& r, const QStringList& capabilities, bool buttons)
{
    const bool markup = capabilities.contains(QStringLiteral("body-markup"));
    const bool actions = buttons && capabilities.contains(QStringLiteral("actions")) && !r.files.empty();

    QString summary;
    QStringList lines;
    if (!r.files.empty()) {
        summary = r.copied         ? QStringLiteral("Capture enregistrée et copiée")
                  : r.textLines > 0 ? QStringLiteral("Capture enregistrée, texte copié")
                                    : QStringLiteral("Capture enregistrée");
        for (const std::string& f : r.files)
            lines << (markup ? QPath(f).toHtmlEscaped() : QPath(f));
    } else if (r.textLines > 0) {
        summary = QStringLiteral("Texte copié dans le presse-papiers");
    } else {
        summary = QStringLiteral("Capture copiée dans le presse-papiers");
    }
    // What was copied: its first words and how many lines.
    if (r.textLines > 0) {
        const QString excerpt = QString::fromUtf8(r.textExcerpt.data(), qsizetype(r.textExcerpt.size()));
        lines << QStringLiteral("« %1 »").arg(markup ? excerpt.toHtmlEscaped() : excerpt)
              << (r.textLines == 1 ? QStringLiteral("1 ligne") : QStringLiteral("%1 lignes").arg(r.textLines));
    }
    QStringList actionList;
    if (actions)
        actionList << QStringLiteral("default") << QStringLiteral("Ouvrir") << QStringLiteral("folder")
                   << QStringLiteral("Ouvrir le dossier");
    QVariantMap hints;
    if (r.thumbWidth > 0 && r.thumbHeight > 0)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(Thumbnail(r)));
    if (!r.files.empty())
        hints.insert(QStringLiteral("category"), QStringLiteral("transfer.complete"));
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopEntry));

    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << QStringLiteral("Ekranix") << uint(0) << QStringLiteral("ekranix") << summary
           << lines.join(QLatin1Char('\n')) << actionList << hints << int(-1);
    ++pending_;
    ++showing_;
    const std::string file = actions ? r.files.front() : std::string();
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(notify, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        --showing_;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            shown(reply.service(), reply.arguments().first().toUInt(), file);
        --pending_;
        checkClosed();
        finishWhenIdle();
    });
}

// file: the one its buttons open, none when it has no buttons.
void Notifier::shown(const QString& server, uint id, const std::string& file)
{
    // The server is the connection that answered, by its unique name: a
    // signal from anyone else, or from a later server reusing the ids, is
    // not about this notification.
    if (server.isEmpty())
        return;
    if (file.empty()) {
        // Nothing to wait for; but a capture waiting wants it gone already.
        if (!captures_.empty()) {
            bus_.send(CloseMessage(server, id));
            closedAny_ = true;
        }
        return;
    }
    servers_.addWatchedService(server);
    if (!bus_.interface()->isServiceRegistered(server).value()) {
        servers_.removeWatchedService(server);
        return; // gone already
    }
    const Key key{server, id};
    Open& entry = open_[key];
    entry.file = file;
    entry.limit = std::make_unique<QTimer>();
    entry.limit->setSingleShot(true);
    connect(entry.limit.get(), &QTimer::timeout, this, [this, key] {
        if (const auto it = open_.find(key); it != open_.end())
            forget(it, true);
        checkClosed();
        finishWhenIdle();
    });
    entry.limit->start(waitLimit_);
    if (!captures_.empty())
        closeForCapture(key, entry);
}

} // namespace

void ServeNotifications(const std::vector<std::uint8_t>& bytes, std::chrono::milliseconds waitLimit)
{
    const auto request = DecodeNotificationRequest(bytes.data(), bytes.size());
    if (!request)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // A call waiting for its answer when the bus goes (the session ends) is
    // never finished by QtDBus, whatever its timeout: the helper would wait
    // for ever. Once the bus is gone nobody is left to answer, so the
    // process ends there (this runs only in the helper).
    std::mutex watching;
    std::condition_variable_any watched;
    std::jthread watchdog([&, bus](std::stop_token stop) {
        std::unique_lock lock(watching);
        while (!watched.wait_for(lock, stop, std::chrono::milliseconds(250), [&] { return stop.stop_requested(); }))
            if (!bus.isConnected())
                ::_exit(0);
    });
    Notifier notifier(bus, waitLimit);
    // Ready to take others' requests before the name says we are here.
    bus.registerObject(QString::fromLatin1(kNotifierPath), &notifier, QDBusConnection::ExportScriptableSlots);
    const QByteArray payload(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    bool owner = false;
    bool taken = false; // by a helper that did not take our request
    // The name first, the server after: a helper that starts meanwhile
    // always finds us and hands over. One that is ending releases the name
    // and leaves our request unanswered: then one of us takes it again.
    for (int attempt = 0; attempt < 5 && !owner; ++attempt) {
        const auto got = bus.interface()->registerService(QString::fromLatin1(kNotifierBusName),
                                                          QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
        if (!got.isValid()) {
            taken = false;
            break; // refused to every one of us
        }
        owner = got.value() == QDBusConnectionInterface::ServiceRegistered;
        taken = !owner;
        if (owner)
            break;
        QDBusMessage show = QDBusMessage::createMethodCall(QString::fromLatin1(kNotifierBusName),
                                                           QString::fromLatin1(kNotifierPath),
                                                           QString::fromLatin1(kNotifierInterface), QStringLiteral("Show"));
        show << payload;
        show.setAutoStartService(false);
        const QDBusMessage answer = bus.call(show, QDBus::Block, kHandOverTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage)
            return; // the helper that waits shows it
        if (answer.errorName() == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
            return;
    }
    if (owner)
        notifier.listenForCaptures();
    // Shown by us. With its buttons when we own the name, or when the bus
    // refuses it to everyone; without them when a helper that owns it never
    // took the request, so that one of us at most waits.
    notifier.show(*request, !taken);
    if (!notifier.idle())
        notifier.loop.exec();
    if (!bus.isConnected())
        return;
    notifier.stopListening();
    if (owner)
        bus.interface()->unregisterService(QString::fromLatin1(kNotifierBusName));
    bus.unregisterObject(QString::fromLatin1(kNotifierPath));
}

} // namespace ekx

#include "Notification.moc"
