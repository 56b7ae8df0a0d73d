// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Notification.h"

#include "core/app/NotificationRequest.h"
#include "core/Errors.h"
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
#include <QTimer>
#include <QVariantMap>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace ekx {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
constexpr const char* kDesktopEntry = "org.ekranix.Ekranix";
// A server that starts on demand may take a moment to answer.
constexpr int kCallTimeoutMs = 5000;
// A helper that waits may be busy with another server's answer.
constexpr int kHandOverTimeoutMs = 15000;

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
            loop.quit();
        });
        busCheck_.start();
    }

    void show(const NotificationRequest& r);
    // Ends the loop once nothing is left to answer.
    void finishWhenIdle()
    {
        if (open_.empty() && pending_ == 0)
            loop.quit();
    }
    bool idle() const { return open_.empty() && pending_ == 0; }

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
        show(*request);
        finishWhenIdle();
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
        finishWhenIdle();
    }
    void closed(uint id, uint, const QDBusMessage& signal)
    {
        const auto it = open_.find({signal.service(), id});
        if (it == open_.end())
            return;
        forget(it, false);
        finishWhenIdle();
    }
    void serverLeft(const QString& name)
    {
        // Its notifications are gone, and its ids may come back for others.
        for (auto it = open_.begin(); it != open_.end();)
            it = it->first.first == name ? open_.erase(it) : std::next(it);
        servers_.removeWatchedService(name);
        finishWhenIdle();
    }

private:
    struct Open {
        std::string file;
        std::unique_ptr<QTimer> limit;
    };
    using Key = std::pair<QString, uint>;

    void forget(std::map<Key, Open>::iterator it, bool close)
    {
        if (close) {
            // Nobody answers its buttons any more.
            QDBusMessage m = QDBusMessage::createMethodCall(it->first.first, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
            m << it->first.second;
            m.setAutoStartService(false);
            bus_.call(m, QDBus::Block, kCallTimeoutMs);
        }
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
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(m, kCallTimeoutMs * 4), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, file](QDBusPendingCallWatcher* w) {
            w->deleteLater();
            if (w->isError())
                OpenPath(FolderOf(file));
            --pending_;
            finishWhenIdle();
        });
    }

    QDBusConnection bus_;
    std::chrono::milliseconds waitLimit_;
    QDBusServiceWatcher servers_;
    std::map<Key, Open> open_;
    int pending_ = 0;
    QTimer busCheck_;
};

void Notifier::show(const NotificationRequest& r)
{
    const QDBusMessage caps = bus_.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")), QDBus::Block,
        kCallTimeoutMs);
    if (caps.type() != QDBusMessage::ReplyMessage || caps.arguments().isEmpty())
        return; // no server: nobody to tell
    const QStringList capabilities = caps.arguments().first().toStringList();
    const bool markup = capabilities.contains(QStringLiteral("body-markup"));
    const bool actions = capabilities.contains(QStringLiteral("actions")) && !r.files.empty();

    QString summary;
    QStringList lines;
    if (!r.files.empty()) {
        summary = r.copied ? QStringLiteral("Capture enregistrée et copiée") : QStringLiteral("Capture enregistrée");
        for (const std::string& f : r.files)
            lines << (markup ? QPath(f).toHtmlEscaped() : QPath(f));
    } else {
        summary = QStringLiteral("Capture copiée dans le presse-papiers");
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
    const QDBusMessage reply = bus_.call(notify, QDBus::Block, kCallTimeoutMs);
    if (!actions || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    // The server is the connection that answered, by its unique name: a
    // signal from anyone else, or from a later server reusing the ids, is
    // not about this notification.
    const QString server = reply.service();
    const uint id = reply.arguments().first().toUInt();
    if (server.isEmpty())
        return;
    servers_.addWatchedService(server);
    if (!bus_.interface()->isServiceRegistered(server).value()) {
        servers_.removeWatchedService(server);
        return; // gone already
    }
    Open& entry = open_[{server, id}];
    entry.file = r.files.front();
    entry.limit = std::make_unique<QTimer>();
    entry.limit->setSingleShot(true);
    const Key key{server, id};
    connect(entry.limit.get(), &QTimer::timeout, this, [this, key] {
        if (const auto it = open_.find(key); it != open_.end())
            forget(it, true);
        finishWhenIdle();
    });
    entry.limit->start(waitLimit_);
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
    // A helper that is ending releases the name and leaves our request
    // unanswered: then one of us takes the name again.
    for (int attempt = 0; attempt < 5 && !owner; ++attempt) {
        const auto got = bus.interface()->registerService(QString::fromLatin1(kNotifierBusName),
                                                          QDBusConnectionInterface::DontQueueService,
                                                          QDBusConnectionInterface::DontAllowReplacement);
        if (got.isValid() && got.value() == QDBusConnectionInterface::ServiceRegistered) {
            owner = true;
            break;
        }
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
    // Shown by us, named or not (a bus that refuses us the name still
    // lets us answer our own buttons).
    notifier.show(*request);
    if (!notifier.idle())
        notifier.loop.exec();
    if (!bus.isConnected())
        return;
    if (owner)
        bus.interface()->unregisterService(QString::fromLatin1(kNotifierBusName));
    bus.unregisterObject(QString::fromLatin1(kNotifierPath));
}

} // namespace ekx

#include "Notification.moc"
