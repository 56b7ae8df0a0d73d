// SPDX-License-Identifier: GPL-3.0-or-later
// The copy command on a real X server: xclip reads the picture back exactly
// (ImageMagick decodes it) while we own the clipboard, and again from our
// helper process once we have let it go, as when the program quits; with a
// clipboard manager running, Qt's own hand-over is left to do it.
#include "QtOnServer.h"
#include "XServer.h"

#include "app/EkranixApplication.h"
#include "app/TForm1.h"
#include "platform/doubles/Doubles.h"
#include "platform/qt/QtClipboard.h"
#include "support/TempDir.h"

#include <QClipboard>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ekx;
using namespace ekx::testing;

namespace {

// xclip's output; our event loop keeps answering it meanwhile.
QByteArray ReadClipboard(const QString& type)
{
    QProcess p;
    p.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                      QStringLiteral("-t"), type});
    if (!p.waitForStarted())
        return {};
    // processEvents() may see xclip's end first: then waitForFinished()
    // says false for ever, so the state is asked too.
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(10))
        QCoreApplication::processEvents();
    return p.exitCode() == 0 ? p.readAllStandardOutput() : QByteArray();
}

// Raw RGB of an image file, by ImageMagick.
std::string DecodedRgb(const QByteArray& bytes, const std::string& format, const TempDir& dir)
{
    const std::string file = dir / ("clip." + format);
    std::ofstream(file, std::ios::binary).write(bytes.constData(), bytes.size());
    return RunProcess({"convert", format + ":" + file, "-depth", "8", "rgb:-"}, {}).out;
}

std::string Rgb(const Bitmap& b)
{
    std::string out;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const std::uint32_t c = b.pixel(x, y);
            out += {char(c & 0xff), char((c >> 8) & 0xff), char((c >> 16) & 0xff)};
        }
    return out;
}

TEST(ClipboardCopy, ReadBackWhileOursAndAfterWeLetGo)
{
    XServer server;
    ASSERT_TRUE(server.running());
    TempDir runtime, files;
    UseServer(server, runtime.path(), files.path());

    TestArgs args;
    EkranixApplication app(args.argc, args.argv);
    FakeServices fakes;
    QtClipboard clipboard;
    TForm1 form1(Services{fakes.screen, fakes.dialogs, fakes.pause, fakes.shell, clipboard});
    Bitmap picture(97, 61);
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x)
            picture.setPixel(x, y, RGB(std::uint8_t(x * 3), std::uint8_t(255 - y), std::uint8_t(x * y)));
    form1.SetPicture(picture);
    form1.copy_clipboardClick();
    ASSERT_TRUE(fakes.dialogs.messages.empty());

    const QByteArray targets = ReadClipboard(QStringLiteral("TARGETS"));
    EXPECT_TRUE(targets.contains("image/png") && targets.contains("image/bmp")) << targets.toStdString();
    EXPECT_TRUE(DecodedRgb(ReadClipboard(QStringLiteral("image/png")), "png", files) == Rgb(picture));
    EXPECT_TRUE(DecodedRgb(ReadClipboard(QStringLiteral("image/bmp")), "bmp", files) == Rgb(picture));

    // A clipboard manager will take it from Qt: no helper of ours then.
    const std::string helper = EKRANIX_BINARY_DIR "/src/ekranix";
    {
        xcb_connection_t* c = OwnSelection(server, "CLIPBOARD_MANAGER");
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(clipboard.keepAfterQuit(helper));
        QCoreApplication::processEvents();
        EXPECT_TRUE(QGuiApplication::clipboard()->ownsClipboard());
        xcb_disconnect(c); // the manager goes
    }

    if (!std::filesystem::exists(helper))
        GTEST_SKIP() << "the program is not built: " << helper;
    ASSERT_TRUE(clipboard.keepAfterQuit(helper));
    EXPECT_TRUE(QTest::qWaitFor([] { return !QGuiApplication::clipboard()->ownsClipboard(); }));
    EXPECT_TRUE(DecodedRgb(ReadClipboard(QStringLiteral("image/png")), "png", files) == Rgb(picture));
    EXPECT_TRUE(DecodedRgb(ReadClipboard(QStringLiteral("image/bmp")), "bmp", files) == Rgb(picture));
    EXPECT_TRUE(std::filesystem::is_empty(WorkingDir())) << "the helper's file is gone";

    // Our next copy ends the helper's service.
    picture.fill(RGB(1, 2, 3));
    form1.SetPicture(picture);
    form1.copy_clipboardClick();
    EXPECT_TRUE(DecodedRgb(ReadClipboard(QStringLiteral("image/png")), "png", files) == Rgb(picture));
}

} // namespace
