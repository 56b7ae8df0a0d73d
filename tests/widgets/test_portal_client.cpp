// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop portal's client: against a fake portal on a private bus for
// the answers a real portal will not give on demand (refusal, silence, a
// portal without Screenshot), and the picture file read as untrusted input
// (links, pipes, other users' files, sizes, where it is removed).
#include "core/capture/screen_grab.h"
#include "core/platform/PictureScreenSource.h"
#include "platform/doubles/Doubles.h"
#include "platform/portal/PortalOffer.h"
#include "core/platform/portal/PortalFile.h"
#include "platform/portal/PortalScreenSource.h"
#include "platform/portal/PortalScreenshot.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QFile>
#include <QImage>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace ekx;
using namespace std::chrono_literals;
using ekx::testing::TempDir;

namespace {

const char* const kService = "org.freedesktop.portal.Desktop";
const char* const kPath = "/org/freedesktop/portal/desktop";

// A request object of the fake portal: records that the client took the
// question back.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    std::atomic<bool>* closed;
public slots:
    void Close() { closed->store(true); }
};

// The fake org.freedesktop.portal.Screenshot: answers as told.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
    Q_PROPERTY(uint version READ version)
public:
    explicit FakePortal(QDBusConnection bus) : bus_(bus) {}
    uint version() const { return 2; }

    // The answer: a response code and a URI, or no answer at all.
    std::mutex lock;
    std::optional<uint> code;
    QString uri;
    std::atomic<bool> closed{false};
    std::atomic<int> requests{0};
    std::atomic<bool> interactive{false}; // as the last request asked
    std::atomic<bool> vanish{false};      // leaves the bus instead of answering
    QString writeFrom; // a picture copied to the answer's file when asked, as a portal writes it

public slots:
    QDBusObjectPath Screenshot(const QString&, const QVariantMap& options)
    {
        ++requests;
        interactive = options.value("interactive").toBool();
        QString sender = message().service().mid(1).replace('.', '_');
        const QString path = QString("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value("handle_token").toString());
        auto* request = new FakeRequest;
        request->closed = &closed;
        request->setParent(this);
        bus_.registerObject(path, request, QDBusConnection::ExportAllSlots);
        std::optional<uint> answer;
        QString answerUri;
        {
            std::lock_guard<std::mutex> g(lock);
            answer = code;
            answerUri = uri;
            if (!writeFrom.isEmpty()) {
                // A tick of the file system's clock after the request, as
                // any real portal's picture comes.
                QThread::msleep(20);
                const QString file = QUrl(uri).toLocalFile();
                QFile::remove(file);
                QFile::copy(writeFrom, file);
            }
        }
        if (vanish)
            QTimer::singleShot(50, this, [this] { bus_.unregisterService("org.freedesktop.portal.Desktop"); });
        else if (answer) {
            // After the method's reply, as a real portal does.
            QTimer::singleShot(0, this, [this, path, answer, answerUri] {
                QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.portal.Request", "Response");
                QVariantMap results;
                if (!answerUri.isEmpty())
                    results.insert("uri", answerUri);
                signal << *answer << results;
                bus_.send(signal);
            });
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection bus_;
};

// The desktop's permission store, holding one entry for programs outside
// a sandbox in its screenshot table.
class FakePermissionStore : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.PermissionStore")
public:
    QStringList answer;
public slots:
    void Lookup(const QString& table, const QString& id)
    {
        setDelayedReply(true);
        QMap<QString, QStringList> permissions;
        if (table == "screenshot" && id == "screenshot")
            permissions.insert(QString(), answer);
        connection().send(message().createReply(
            QVariantList{QVariant::fromValue(permissions), QVariant::fromValue(QDBusVariant(QVariant(0u)))}));
    }
};

// A portal object that has no Screenshot interface.
class FakeOtherPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    uint ReadAll() { return 0; }
};

// A dbus-daemon of our own that can start no service, as the session bus
// of this test program; the fake portal on its own connection and thread.
class PortalBus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ekx::testing::TestApp();
        dir_ = new TempDir;
        const std::string conf = *dir_ / "bus.conf";
        std::ofstream(conf) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\""
                               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">"
                               "<busconfig><type>session</type><listen>unix:path="
                            << *dir_ / "bus"
                            << "</listen><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                               "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>";
        daemon_ = ::fork();
        if (daemon_ == 0) {
            const std::string arg = "--config-file=" + conf;
            ::execlp("dbus-daemon", "dbus-daemon", arg.c_str(), "--nofork", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        struct stat st {};
        for (int i = 0; i < 100 && ::stat((*dir_ / "bus").c_str(), &st) != 0; ++i)
            ::usleep(20000);
        const std::string address = "unix:path=" + *dir_ / "bus";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        thread_ = new QThread;
        thread_->start();
        fakeBus_ = new QDBusConnection(QDBusConnection::connectToBus(QString::fromStdString(address), "fake-portal"));
        portal_ = new FakePortal(*fakeBus_);
        other_ = new FakeOtherPortal;
        store_ = new FakePermissionStore;
        qDBusRegisterMetaType<QMap<QString, QStringList>>();
        portal_->moveToThread(thread_);
        other_->moveToThread(thread_);
        store_->moveToThread(thread_);
    }
    static void TearDownTestSuite()
    {
        QDBusConnection::disconnectFromBus("fake-portal");
        thread_->quit();
        thread_->wait();
        delete portal_;
        delete other_;
        delete store_;
        delete thread_;
        delete fakeBus_;
        ::kill(daemon_, SIGTERM);
        ::waitpid(daemon_, nullptr, 0);
        delete dir_;
    }
    void TearDown() override
    {
        fakeBus_->unregisterObject(kPath);
        fakeBus_->unregisterService(kService);
        fakeBus_->unregisterObject(kStorePath);
        fakeBus_->unregisterService(kStoreService);
        portal_->vanish = false;
    }

    // The permission store holds this answer for programs outside a sandbox.
    static void Store(const QStringList& answer)
    {
        store_->answer = answer;
        ASSERT_TRUE(fakeBus_->registerObject(kStorePath, store_, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(fakeBus_->registerService(kStoreService));
    }

    // The fake portal answers with code and uri (no code: never answers).
    static void Serve(std::optional<uint> code, const QString& uri = {})
    {
        {
            std::lock_guard<std::mutex> g(portal_->lock);
            portal_->code = code;
            portal_->uri = uri;
        }
        portal_->closed = false;
        ASSERT_TRUE(fakeBus_->registerObject(kPath, portal_, QDBusConnection::ExportAllSlots
                                                              | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(fakeBus_->registerService(kService));
    }

    // The text of the Error the capture throws ("" when none).
    static std::string Failure(std::chrono::milliseconds timeout = 5s, bool* cancelled = nullptr)
    {
        try {
            PortalOptions options;
            options.timeout = timeout;
            TakePortalScreenshot(options);
        } catch (const Error& e) {
            if (cancelled && e.kind() == Error::Cancel)
                *cancelled = true;
            return e.what();
        }
        return "";
    }

    static inline TempDir* dir_ = nullptr;
    static inline pid_t daemon_ = -1;
    static inline QThread* thread_ = nullptr;
    static inline QDBusConnection* fakeBus_ = nullptr;
    static inline FakePortal* portal_ = nullptr;
    static inline FakeOtherPortal* other_ = nullptr;
    static inline FakePermissionStore* store_ = nullptr;
    static constexpr const char* kStoreService = "org.freedesktop.impl.portal.PermissionStore";
    static constexpr const char* kStorePath = "/org/freedesktop/impl/portal/PermissionStore";
};

// A PNG with a different colour in each pixel.
QImage Pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256));
    return image;
}

// A picture for the portal to write into its answer's file, the file named
// in a private TMPDIR (where a portal's files are believed) that goes with it.
struct AnswerPicture {
    AnswerPicture(int w, int h, const std::string& name) : image(Pattern(w, h)), file(tmp / name)
    {
        ::setenv("TMPDIR", tmp.path().c_str(), 1);
        EXPECT_TRUE(image.save(source, "PNG"));
    }
    ~AnswerPicture() { ::unsetenv("TMPDIR"); }
    QString uri() const { return QString::fromStdString("file://" + file); }

    TempDir tmp;
    const QImage image;
    const std::string file;
    const QString source = QString::fromStdString(tmp / "source.png");
};

void ExpectPicture(const Bitmap& picture, const QImage& image)
{
    ASSERT_EQ(picture.width(), image.width());
    ASSERT_EQ(picture.height(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            ASSERT_EQ(picture.pixel(x, y), RGB(qRed(c), qGreen(c), qBlue(c))) << x << "," << y;
        }
}

// The portal's answer, a file it wrote for the request: its pixels, and the
// file removed. The window's capture goes through the compositor's picker
// where the session's portal has one, its picture taken as it is; elsewhere
// nothing is asked here (the desktop is captured instead).
TEST_F(PortalBus, AnswerGivesThePicturesPixelsAndRemovesThePortalsFile)
{
    const AnswerPicture answer(37, 21, "out.png");
    struct Case {
        const char* what;
        const char* desktops;
        bool window, asked;
    };
    const Case cases[] = {
        {"the screen", "sway", false, true},
        {"a window, GNOME", "ubuntu:GNOME", true, true},
        {"a window, KDE", "KDE", true, true},
        {"a window, sway", "sway", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::setenv("XDG_CURRENT_DESKTOP", c.desktops, 1);
        {
            std::lock_guard<std::mutex> g(portal_->lock);
            portal_->writeFrom = answer.source;
        }
        Serve(0, answer.uri());
        const int before = portal_->requests;
        std::unique_ptr<Bitmap> picture;
        if (c.window) {
            PortalScreenSource screen;
            picture = screen.pickWindow();
        } else {
            PictureScreenSource screen([] { return TakePortalScreenshot(); });
            picture = std::make_unique<Bitmap>(screen.picture());
            EXPECT_EQ(screen.desktopRect(), (Rect{0, 0, 37, 21}));
            EXPECT_FALSE(screen.cursor());
            EXPECT_FALSE(screen.foregroundWindowRect());
        }
        ASSERT_EQ(picture != nullptr, c.asked);
        EXPECT_EQ(portal_->requests - before, c.asked ? 1 : 0);
        if (picture) {
            EXPECT_EQ(portal_->interactive, c.window);
            ExpectPicture(*picture, answer.image);
            EXPECT_FALSE(std::filesystem::exists(answer.file));
        }
        TearDown();
    }
    {
        std::lock_guard<std::mutex> g(portal_->lock);
        portal_->writeFrom.clear();
    }
    ::unsetenv("XDG_CURRENT_DESKTOP");
}

TEST_F(PortalBus, RefusalCancelsSilenceTimesOutAndMissingPortalsAreNamed)
{
    struct Case {
        const char* what;
        std::function<void()> setUp;
        bool cancelled;
        const char* text;
    };
    const Case cases[] = {
        {"cancelled by the user", [] { Serve(1); }, true, "capture annulée"},
        // Code 2 is a refusal only when the permission store holds one: the
        // portal also ends with it when its back end fails.
        {"refused, the refusal stored",
         [] {
             Store({"no"});
             Serve(2);
         },
         true, "capture refusée"},
        {"ended otherwise, screenshots allowed",
         [] {
             Store({"yes"});
             Serve(2);
         },
         false, "a échoué"},
        {"ended otherwise, no permission store", [] { Serve(2); }, false, "a échoué"},
        {"portal gone while we wait",
         [] {
             portal_->vanish = true;
             Serve(std::nullopt);
         },
         false, "s'est arrêté sans répondre"},
        {"answer without a picture", [] { Serve(0); }, false, "sans rendre d'image"},
        {"answer with a web address", [] { Serve(0, "https://example.org/x.png"); }, false, "pas un fichier local"},
        {"no portal on the bus", [] {}, false, "aucun portail de bureau"},
        {"a portal without Screenshot",
         [] {
             ASSERT_TRUE(fakeBus_->registerObject(kPath, other_, QDBusConnection::ExportAllSlots));
             ASSERT_TRUE(fakeBus_->registerService(kService));
         },
         false, "n'offre pas la capture d'écran"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setUp();
        bool cancelled = false;
        const std::string text = Failure(5s, &cancelled);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        // A portal that answered, and failed, is named.
        for (const std::string failed : {"a échoué", "s'est arrêté sans répondre", "sans rendre d'image"})
            if (c.text == failed) {
                EXPECT_NE(text.find(kService), std::string::npos) << text;
            }
        EXPECT_EQ(cancelled, c.cancelled);
        TearDown();
    }
}

TEST_F(PortalBus, SilentPortalTimesOutAndTheQuestionIsTakenBack)
{
    Serve(std::nullopt);
    const std::string text = Failure(300ms);
    EXPECT_NE(text.find("n'a pas répondu"), std::string::npos) << text;
    for (int i = 0; i < 100 && !portal_->closed; ++i)
        QThread::msleep(10);
    EXPECT_TRUE(portal_->closed);
}

// A stored refusal says how to allow again on a line of its own, and that
// line is the command; a portal that ended the request on its own is not a
// refusal, but the interactive capture may still work there.
TEST_F(PortalBus, RefusalSaysHowToAllowAgain)
{
    Store({"no"});
    Serve(2);
    try {
        TakePortalScreenshot();
        ADD_FAILURE() << "no refusal";
    } catch (const PortalRefused& e) {
        const std::string text = e.what();
        const auto end = text.find('\n');
        ASSERT_NE(end, std::string::npos) << text;
        EXPECT_EQ(text.substr(0, end), "capture refusée par le portail de bureau : rien n'a été capturé.");
        EXPECT_EQ(text.substr(end + 1),
                  std::string("Pour autoriser à nouveau les captures : ") + kAllowScreenshotsCommand);
    }
    TearDown();
    Store({"yes"});
    Serve(2);
    EXPECT_THROW(TakePortalScreenshot(), PortalUnavailable);
}

// GNOME's portal with no stored answer may be asking the user in a dialog:
// a slow answer is said once, early. Nowhere else is such a dialog up (a
// stored answer, another desktop's portal), and a portal that answers at
// once says nothing either.
TEST_F(PortalBus, SlowAnswerIsSaidOnlyWhereADialogMayBeUp)
{
    struct Case {
        const char* desktop;
        std::optional<QStringList> stored;
        bool answers;
        int said;
    } cases[] = {
        {"GNOME", std::nullopt, false, 1},
        {"ubuntu:GNOME", QStringList{}, false, 1},
        {"GNOME", QStringList{"yes"}, false, 0},
        {"KDE", std::nullopt, false, 0},
        {"sway", std::nullopt, false, 0},
        {"GNOME", std::nullopt, true, 0},
    };
    const QByteArray before = qgetenv("XDG_CURRENT_DESKTOP");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.desktop) + (c.stored ? " stored" : "") + (c.answers ? " answers" : " silent"));
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        if (c.stored)
            Store(*c.stored);
        TempDir tmp;
        const std::string file = tmp / "out.png";
        ASSERT_TRUE(Pattern(5, 4).save(QString::fromStdString(file), "PNG"));
        if (c.answers)
            Serve(0, QString::fromStdString("file://" + file));
        else
            Serve(std::nullopt);
        int said = 0;
        PortalOptions options;
        options.timeout = 800ms;
        options.slowAfter = c.answers ? 700ms : 100ms;
        options.onSlowAnswer = [&] { ++said; };
        if (c.answers) {
            EXPECT_NO_THROW(TakePortalScreenshot(options));
        } else {
            try {
                TakePortalScreenshot(options);
                ADD_FAILURE() << "no answer taken for a picture";
            } catch (const PortalUnavailable& e) {
                EXPECT_EQ(std::string(e.what()).find("demande d'autorisation") != std::string::npos, c.said == 1)
                    << e.what();
            }
        }
        EXPECT_EQ(said, c.said);
        TearDown();
    }
    qputenv("XDG_CURRENT_DESKTOP", before);
}

// In the window: a refused desktop capture asks whether to use the
// desktop's interactive capture (no stored permission needed). Yes takes its
// picture as it is; no leaves the refusal, with how to allow again.
TEST_F(PortalBus, RefusedDesktopCaptureOffersTheInteractiveCapture)
{
    const AnswerPicture answer(19, 11, "picked.png");
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        Store({"no"});
        Serve(2);
        PortalScreenSource screen;
        ekx::testing::ScriptedDialogs dialogs;
        dialogs.questionAnswers.push_back(yes);
        // What the interactive capture answers, once it is offered.
        dialogs.onMessage = [&](const std::string&) {
            std::lock_guard<std::mutex> g(portal_->lock);
            portal_->code = 0;
            portal_->uri = answer.uri();
            portal_->writeFrom = answer.source;
        };
        std::vector<std::string> status;
        const auto grab = [&] {
            return GrabWithPortalOffer(screen, dialogs, [&](const std::string& s) { status.push_back(s); },
                                       [&] { return GrabDesktop(screen, false); });
        };
        if (yes) {
            const std::unique_ptr<Bitmap> picture = grab();
            EXPECT_TRUE(portal_->interactive);
            ExpectPicture(*picture, answer.image);
        } else {
            try {
                grab();
                ADD_FAILURE() << "no refusal";
            } catch (const PortalRefused& e) {
                EXPECT_NE(std::string(e.what()).find(kAllowScreenshotsCommand), std::string::npos);
            }
            EXPECT_FALSE(portal_->interactive);
        }
        ASSERT_EQ(dialogs.questions.size(), 1u);
        EXPECT_EQ(dialogs.questions[0], std::string("capture refusée par le portail de bureau : rien n'a été capturé.\n\n")
                                            + kInteractiveOfferQuestion);
        EXPECT_TRUE(status.empty());
        {
            std::lock_guard<std::mutex> g(portal_->lock);
            portal_->writeFrom.clear();
        }
        TearDown();
    }
}

// The file named by the portal, read directly.
class PortalPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ekx::testing::TestApp();
        ::setenv("TMPDIR", tmp_.path().c_str(), 1);
        QImage(Pattern(8, 5)).save(QString::fromStdString(good_), "PNG");
        // Ticks of the file system's clock apart: good_ is older than the
        // request, what the test makes is later.
        QThread::msleep(20);
        requestedAt_ = PortalRequestTime();
        QThread::msleep(20);
    }
    void TearDown() override { ::unsetenv("TMPDIR"); }

    std::string Failure(const std::string& uri)
    {
        try {
            ReadPortalPicture(uri, requestedAt_);
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    TempDir tmp_, elsewhere_;
    const std::string good_ = elsewhere_ / "good.png";
    timespec requestedAt_{};
};

TEST_F(PortalPicture, UntrustedFilesAreRefused)
{
    const std::string link = tmp_ / "out.png";
    ASSERT_EQ(::symlink(good_.c_str(), link.c_str()), 0);
    const std::string fifo = tmp_ / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = tmp_ / "text.png";
    std::ofstream(text) << "not a picture";
    // A PNG header announcing a picture far larger than any screen.
    const std::string huge = tmp_ / "huge.png";
    {
        QImage small = Pattern(2, 2);
        small.save(QString::fromStdString(huge), "PNG");
        std::fstream f(huge, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(16);
        const unsigned char size[8] = {0, 0, 0x9c, 0x40, 0, 0, 0x9c, 0x40}; // 40000 x 40000
        f.write(reinterpret_cast<const char*>(size), 8);
        // With its checksum right, so that only the size is wrong.
        unsigned char chunk[17];
        f.seekg(12);
        f.read(reinterpret_cast<char*>(chunk), 17);
        const uLong crc = crc32(0, chunk, 17);
        const unsigned char crcBytes[4] = {static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
                                           static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
        f.seekp(29);
        f.write(reinterpret_cast<const char*>(crcBytes), 4);
    }
    // A picture cut inside its pixels.
    const std::string cut = tmp_ / "cut.png";
    {
        const std::string whole = tmp_ / "whole.png";
        Pattern(64, 64).save(QString::fromStdString(whole), "PNG");
        const auto size = std::filesystem::file_size(whole);
        std::filesystem::copy_file(whole, cut);
        std::filesystem::resize_file(cut, size / 2);
    }
    const struct {
        std::string uri, text;
    } cases[] = {
        {"file://" + cut, "tronquées ou endommagées"},
        {"file://" + link, "lien symbolique"},
        {"file://" + fifo, "pas un fichier ordinaire"},
        {"file://" + text, "pas une image PNG"},
        {"file://" + huge, "hors des limites"},
        {"file://" + tmp_ / "absent.png", "Impossible de lire"},
        {"file:relative.png", "pas un fichier local"},
        {"file://host/tmp/x.png", "pas un fichier local"},
        {"file://" + tmp_ / "a%00b.png", "adresse d'image invalide"},
    };
    for (const auto& c : cases) {
        const std::string failure = Failure(c.uri);
        EXPECT_NE(failure.find(c.text), std::string::npos) << c.uri << ": " << failure;
    }
    // The link is refused, not followed: its target is untouched.
    EXPECT_TRUE(std::filesystem::exists(good_));
}

TEST_F(PortalPicture, AnotherUsersFileIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    const std::string theirs = tmp_ / "out.png";
    std::filesystem::copy_file(good_, theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    const std::string failure = Failure("file://" + theirs);
    EXPECT_NE(failure.find("appartient à un autre utilisateur"), std::string::npos) << failure;
    EXPECT_TRUE(std::filesystem::exists(theirs));
}

// A compositor leaves the edges of an enlarged output partly transparent:
// the screen's colours are kept as they are, not laid on a background.
TEST_F(PortalPicture, TransparencyIsDroppedNotLaidOnWhite)
{
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(113, 156, 108, 191));
    image.setPixel(1, 0, qRgba(10, 20, 30, 255));
    image.setPixel(2, 0, qRgba(0, 0, 0, 0));
    const std::string file = tmp_ / "alpha.png";
    ASSERT_TRUE(image.save(QString::fromStdString(file), "PNG"));
    const Bitmap picture = ReadPortalPicture("file://" + file, requestedAt_);
    EXPECT_EQ(picture.pixel(0, 0), RGB(113, 156, 108));
    EXPECT_EQ(picture.pixel(1, 0), RGB(10, 20, 30));
    EXPECT_EQ(picture.pixel(2, 0), RGB(0, 0, 0));
}

// The file the portal made for the request goes once read, wherever the
// desktop put it (GNOME and KDE: the Pictures or home folder); what existed
// before the request, or has another name too, stays.
TEST_F(PortalPicture, TheFileMadeForTheRequestIsRemovedWhereverItLies)
{
    const auto copy = [&](const std::string& to) {
        std::filesystem::copy_file(good_, to);
        return to;
    };
    // Percent-encoded names are decoded.
    const std::string fresh = copy(tmp_ / "out file.png");
    ReadPortalPicture("file://" + tmp_.path() + "/out%20file.png", requestedAt_);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    const std::string pictures = copy(elsewhere_ / "Screenshot.png");
    ExpectPicture(ReadPortalPicture("file://" + pictures, requestedAt_), Pattern(8, 5));
    EXPECT_FALSE(std::filesystem::exists(pictures)) << "made for the request in a Pictures folder";

    EXPECT_TRUE(std::filesystem::exists(good_));
    ReadPortalPicture("file://" + good_, requestedAt_);
    EXPECT_TRUE(std::filesystem::exists(good_)) << "there before the request";

    const std::string linked = copy(tmp_ / "linked.png");
    ASSERT_EQ(::link(linked.c_str(), (elsewhere_ / "other-name.png").c_str()), 0);
    ReadPortalPicture("file://localhost" + linked, requestedAt_);
    EXPECT_TRUE(std::filesystem::exists(linked)) << "a file with another name";

    // One made for the request that cannot be read goes too.
    const std::string cut = copy(elsewhere_ / "cut.png");
    std::filesystem::resize_file(cut, 40);
    EXPECT_NE(Failure("file://" + cut), "");
    EXPECT_FALSE(std::filesystem::exists(cut));
}

} // namespace

#include "test_portal_client.moc"
