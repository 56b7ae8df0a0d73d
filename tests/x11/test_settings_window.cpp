// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window on a real X server under a window manager, driven
// from outside with xdotool as a user would: opened from the toolbar, a
// format and a width chosen, closed with "Ok", the file written; who has
// the keyboard after the menu's shortcut and after the folder chooser; the
// zone overlay over an open settings window.
#include "QtOnServer.h"
#include "XServer.h"
#include "XWindows.h"

#include "app/EkranixApplication.h"
#include "app/TForm1.h"
#include "capture/TForm3.h"
#include "platform/doubles/Doubles.h"
#include "platform/qt/QtDialogs.h"
#include "core/settings/BurstCounter.h"
#include "settings/TForm5.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Runs xdotool while our windows keep answering the server.
bool Xdo(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForStarted())
        return false;
    // A dialog the click opens runs its own loop inside processEvents(),
    // where the end of xdotool may be seen: then waitForFinished() says
    // false for ever, so the state is asked too.
    QElapsedTimer waited;
    waited.start();
    while (p.state() != QProcess::NotRunning && !p.waitForFinished(10) && waited.elapsed() < 60000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return p.exitCode() == 0;
}

bool ClickOn(QWidget* w, QPoint at = {})
{
    const QPoint p = w->mapToGlobal(at.isNull() ? w->rect().center() : at);
    return Xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()), QStringLiteral("click"),
                QStringLiteral("1")});
}

TEST(SettingsWindow, ClickedThroughOnARealDesktop)
{
    XServer server;
    ASSERT_TRUE(server.running());
    ASSERT_TRUE(server.startWindowManager());
    TempDir runtime, files;
    UseServer(server, runtime.path(), files.path());

    TestArgs args;
    EkranixApplication app(args.argc, args.argv);
    {
        FakeServices fakes;
        TForm1 form1(fakes.services());
        const std::string ini = files / "Ekranix.ini";
        TForm5 form5(&form1, ini);
        form1.setForms(nullptr, nullptr, nullptr, &form5);
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));

        ASSERT_TRUE(ClickOn(form1.Button("fenetre_reglages")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form5.isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form5));
        EXPECT_FALSE(form1.StayOnTop());
        EXPECT_NE(form5.windowHandle(), nullptr);

        ASSERT_TRUE(ClickOn(form5.Format_bmp, {8, form5.Format_bmp->height() / 2}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form5.Format_bmp->isChecked(); }));
        EXPECT_FALSE(form5.format_png_256->isChecked());

        ASSERT_TRUE(ClickOn(form5.largeur_px, {10, form5.largeur_px->height() / 2}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return form5.largeur_px->hasFocus(); }));
        ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")}));
        ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("6a4x0")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return form5.largeur_px->Text() == QStringLiteral("640"); }))
            << form5.largeur_px->Text().toStdString();

        ASSERT_TRUE(ClickOn(form5.Button1));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form5.isVisible(); }));
        EXPECT_TRUE(form1.StayOnTop());
        EXPECT_EQ(Slurp(ini), "[Options]\njpg=0\nbmp=1\npng_8=0\npng_256=0\njpg_compression=100\nsize_stylet=3\n"
                              "size_surligneur=16\nlargeur_px=640\n");
        EXPECT_TRUE(fakes.dialogs.messages.empty());
    }
}

// The program's windows over the doubles, but with the desktop's real
// dialogs, on a private X server under openbox.
class SettingsOnDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(server.startWindowManager());
        UseServer(server, runtime.path(), files.path());
        app = std::make_unique<EkranixApplication>(args.argc, args.argv);
        form1 = std::make_unique<TForm1>(Services{fakes.screen, dialogs, fakes.pause, fakes.shell, fakes.clipboard});
        form3 = std::make_unique<TForm3>(form1.get());
        form5 = std::make_unique<TForm5>(form1.get(), files / "Ekranix.ini");
        form1->setForms(nullptr, form3.get(), nullptr, form5.get());
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
    }
    void TearDown() override
    {
        form5.reset();
        form3.reset();
        form1.reset();
        app.reset();
    }

    XServer server;
    TempDir runtime, files;
    TestArgs args;
    std::unique_ptr<EkranixApplication> app;
    FakeServices fakes;
    QtDialogs dialogs;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm5> form5;
};

// Ctrl+R brings the settings window forward with the keyboard in it.
TEST_F(SettingsOnDesktop, ShortcutActivatesTheSettings)
{
    ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+r")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form5->isVisible(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form5.get(); }));
    EXPECT_TRUE(form5->isActiveWindow());
}

QStringList AtomNames(xcb_connection_t* c, xcb_window_t w, const char* property);

// Automatic saving switched on: once a folder is chosen in the real chooser,
// the typed keys go into the name box, whose entry starts the numbering again;
// the window is still typed as it was, with a close box only.
TEST_F(SettingsOnDesktop, NameBoxHasTheKeyboardAfterTheFolderChooser)
{
    ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("ctrl+r")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form5->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form5.get()));
    BurstCounter = 7;

    // The chooser runs its own event loop: it is answered from inside it,
    // with Enter typed as a user would once it has the keyboard. A key the
    // server delivered before the dialog took the focus is typed again; a
    // dialog that never takes it is closed, so the test fails, never hangs.
    QFileDialog* chooser = nullptr;
    int ticks = 0, typed = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || (chooser && dialog != chooser))
            return;
        if (!chooser) {
            if (QApplication::activeWindow() != dialog)
                return;
            chooser = dialog;
            dialog->setDirectory(QString::fromStdString(files.path()));
        }
        if (ticks++ % 25 != 0)
            return;
        if (++typed > 20) {
            dialog->reject();
            return;
        }
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
    });
    answer.start(20);
    ASSERT_TRUE(ClickOn(form5->mode_rafale, {8, form5->mode_rafale->height() / 2}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return chooser && !QApplication::activeModalWidget(); }));
    answer.stop();
    ASSERT_LE(typed, 20) << "the chooser never took Enter";
    EXPECT_EQ(form5->BurstFolder, files.path());

    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == form5.get(); }));
    EXPECT_TRUE(form5->nom_fich_rafale->hasFocus());
    ASSERT_TRUE(Xdo({QStringLiteral("type"), QStringLiteral("rafale")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form5->nom_fich_rafale->Text() == QStringLiteral("rafale"); }))
        << form5->nom_fich_rafale->Text().toStdString();
    EXPECT_EQ(BurstCounter, 0);

    xcb_connection_t* c = server.connect();
    ASSERT_NE(c, nullptr);
    const auto id = static_cast<xcb_window_t>(form5->winId());
    const QStringList types = AtomNames(c, id, "_NET_WM_WINDOW_TYPE");
    const QStringList actions = AtomNames(c, id, "_NET_WM_ALLOWED_ACTIONS");
    xcb_disconnect(c);
    EXPECT_TRUE(types.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLBAR"))) << types.join(' ').toStdString();
    EXPECT_FALSE(actions.contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"))) << actions.join(' ').toStdString();
}

// The names of the atoms in a window's ATOM property, as the server has it.
QStringList AtomNames(xcb_connection_t* c, xcb_window_t w, const char* property)
{
    QStringList names;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, w, Atom(c, property), XCB_ATOM_ATOM, 0, 64), nullptr);
    if (r && r->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
        for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i)
            if (auto* n = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atoms[i]), nullptr)) {
                names << QString::fromLatin1(xcb_get_atom_name_name(n), xcb_get_atom_name_name_length(n));
                std::free(n);
            }
    }
    std::free(r);
    return names;
}

// A fixed-size tool window: the window manager offers to close it and to
// move it, never to minimise or maximise it.
TEST_F(SettingsOnDesktop, CloseBoxOnly)
{
    form1->fenetre_reglagesClick();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form5.get()));
    xcb_connection_t* c = server.connect();
    ASSERT_NE(c, nullptr);
    const auto id = static_cast<xcb_window_t>(form5->winId());
    QStringList actions;
    // openbox states the actions once it has framed the window.
    (void)QTest::qWaitFor([&] {
        actions = AtomNames(c, id, "_NET_WM_ALLOWED_ACTIONS");
        return actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"));
    });
    xcb_disconnect(c);
    const std::string all = actions.join(' ').toStdString();
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << all;
    EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << all;
    for (const char* refused : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE",
                                "_NET_WM_ACTION_FULLSCREEN"})
        EXPECT_FALSE(actions.contains(QString::fromLatin1(refused))) << refused << " in " << all;
}

// The zone overlay over an open settings window: whatever restacks our
// windows meanwhile (here the test itself, as a window manager may), no
// window of ours shows above the frozen screen or takes its clicks; the
// settings come back where they were once the zone is chosen.
TEST(ZoneOverlay, CoversTheSettingsWindow)
{
    XServer server;
    ASSERT_TRUE(server.running());
    TempDir runtime, files;
    UseServer(server, runtime.path(), files.path());
    TestArgs args;
    EkranixApplication app(args.argc, args.argv);
    {
        FakeServices fakes;
        fakes.screen.screen = Bitmap(1280, 1024);
        TForm1 form1(fakes.services());
        TForm3 form3(&form1);
        TForm5 form5(&form1, files / "Ekranix.ini");
        form1.setForms(nullptr, &form3, nullptr, &form5);
        form1.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1));
        form1.fenetre_reglagesClick();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form5));
        form5.move(820, 100); // off the main window
        ASSERT_TRUE(QTest::qWaitFor([&] { return form5.geometry().topLeft() == QPoint(820, 100); }));
        const QRect settings = form5.geometry();

        form1.Run([&] { form1.Capture_selectionClick(); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form3));
        xcb_connection_t* c = server.connect();
        ASSERT_NE(c, nullptr);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, static_cast<xcb_window_t>(form5.winId()), XCB_CONFIG_WINDOW_STACK_MODE, &above);
        Sync(c);
        QTest::qWait(100);

        // A click on the settings' "Validé" box reaches the overlay: a zone
        // without width, which cancels it.
        const QPoint box = form5.mode_rafale->mapTo(&form5, QPoint(8, form5.mode_rafale->height() / 2));
        ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(settings.x() + box.x()),
                         QString::number(settings.y() + box.y()), QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form3.isVisible() && form1.isVisible(); }));
        EXPECT_FALSE(form5.mode_rafale->Checked());
        xcb_disconnect(c);

        EXPECT_TRUE(QTest::qWaitFor([&] { return form5.isVisible(); })) << "the settings come back";
        EXPECT_EQ(form5.geometry(), settings);
        EXPECT_FALSE(form1.StayOnTop()) << "the main window stays below the open settings";
    }
}

} // namespace
