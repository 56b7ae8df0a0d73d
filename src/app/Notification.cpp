// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Notification.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace ekx {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";
// No server answers at once: a bus that starts one on demand may take a moment.
constexpr int kCallTimeoutMs = 5000;
constexpr int kThumbnailSide = 256;

QString Q(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }

QString Escaped(const QString& s)
{
    return s.toHtmlEscaped();
}

// The picture, scaled down to fit a thumbnail, as the image-data hint
// carries it: (width, height, row stride, alpha, bits per sample,
// channels, RGB bytes).
QDBusArgument Thumbnail(const Bitmap& picture)
{
    const QImage rows(picture.scanLine(0), picture.width(), picture.height(), picture.stride(),
                      QImage::Format_BGR888);
    QImage small = rows;
    if (rows.width() > kThumbnailSide || rows.height() > kThumbnailSide)
        small = rows.scaled(kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    small = small.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    for (int y = 0; y < small.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(small.constScanLine(y)), qsizetype(small.width()) * 3);
    QDBusArgument arg;
    arg.beginStructure();
    arg << small.width() << small.height() << small.width() * 3 << false << 8 << 3 << bytes;
    arg.endStructure();
    return arg;
}

// Keeps the answers about our notification until the loop ends.
class Answer : public QObject {
    Q_OBJECT
public:
    uint id = 0;
    QString action;
    QEventLoop loop;
public slots:
    void invoked(uint which, const QString& key)
    {
        if (which == id && action.isEmpty()) {
            action = key;
            loop.quit();
        }
    }
    void closed(uint which, uint)
    {
        if (which == id)
            loop.quit();
    }
};

} // namespace

void NotifyCapture(const CaptureNotice& notice, bool wait, std::chrono::milliseconds waitLimit,
                   const std::function<void(const std::string&)>& open)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QDBusMessage caps = bus.call(
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities")), QDBus::Block,
        kCallTimeoutMs);
    if (caps.type() != QDBusMessage::ReplyMessage || caps.arguments().isEmpty())
        return; // no server: nobody to tell
    const QStringList capabilities = caps.arguments().first().toStringList();
    const bool markup = capabilities.contains(QStringLiteral("body-markup"));
    // Buttons only when someone stays to answer them.
    const bool actions = wait && capabilities.contains(QStringLiteral("actions")) && !notice.files.empty();

    QString summary;
    QStringList lines;
    if (!notice.files.empty()) {
        summary = notice.copied ? QStringLiteral("Capture enregistrée et copiée") : QStringLiteral("Capture enregistrée");
        for (const std::string& f : notice.files)
            lines << (markup ? Escaped(Q(f)) : Q(f));
    } else {
        summary = QStringLiteral("Capture copiée dans le presse-papiers");
    }

    QStringList actionList;
    if (actions)
        actionList << QStringLiteral("default") << QStringLiteral("Ouvrir") << QStringLiteral("open")
                   << QStringLiteral("Ouvrir") << QStringLiteral("folder") << QStringLiteral("Ouvrir le dossier");
    QVariantMap hints;
    if (notice.picture && notice.picture->width() > 0 && notice.picture->height() > 0
        && notice.picture->format() == PixelFormat::pf24bit)
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(Thumbnail(*notice.picture)));
    if (!notice.files.empty())
        hints.insert(QStringLiteral("category"), QStringLiteral("transfer.complete"));

    Answer answer;
    const bool waiting = actions;
    if (waiting) {
        // Before asking: the answer may come as soon as the notification shows.
        bus.connect(QString(), kPath, kInterface, QStringLiteral("ActionInvoked"), &answer,
                    SLOT(invoked(uint, QString)));
        bus.connect(QString(), kPath, kInterface, QStringLiteral("NotificationClosed"), &answer,
                    SLOT(closed(uint, uint)));
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    notify << QStringLiteral("Ekranix") << uint(0) << QStringLiteral("ekranix") << summary
           << lines.join(QLatin1Char('\n')) << actionList << hints << int(-1);
    const QDBusMessage reply = bus.call(notify, QDBus::Block, kCallTimeoutMs);
    if (!waiting || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return;
    answer.id = reply.arguments().first().toUInt();

    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &answer.loop, &QEventLoop::quit);
    limit.start(waitLimit);
    answer.loop.exec();

    const std::string& file = notice.files.front();
    if (answer.action == QLatin1String("open") || answer.action == QLatin1String("default")) {
        open(file);
    } else if (answer.action == QLatin1String("folder")) {
        const auto slash = file.rfind('/');
        open(slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash));
    } else if (!limit.isActive()) {
        // Nobody is left to answer its buttons.
        QDBusMessage close = QDBusMessage::createMethodCall(kService, kPath, kInterface,
                                                            QStringLiteral("CloseNotification"));
        close << answer.id;
        bus.call(close, QDBus::Block, kCallTimeoutMs);
    }
}

} // namespace ekx

#include "Notification.moc"
