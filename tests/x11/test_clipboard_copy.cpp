// SPDX-License-Identifier: GPL-3.0-or-later
// The copy command on a real X server: xclip reads the picture back exactly
// (ImageMagick decodes it) while we own the clipboard, and again from our
// helper process once we have let it go, as when the program quits; with a
// clipboard manager running, Qt's own hand-over is left to do it.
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
    ::setenv("DISPLAY", server.display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    TempDir runtime, files;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", files.path().c_str(), 1);

    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    EkranixApplication app(argc, argv);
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
        xcb_connection_t* c = server.connect();
        ASSERT_NE(c, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const char* manager = "CLIPBOARD_MANAGER";
        auto* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(manager)), manager), nullptr);
        ASSERT_NE(atom, nullptr);
        xcb_set_selection_owner(c, w, atom->atom, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        std::free(atom);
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
