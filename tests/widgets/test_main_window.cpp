// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <QTest>

#include <fstream>

using namespace ekx;
using namespace ekx::testing;

using MainWindow = MainWindowTest;

// Drives the main window, form1, through its own click handlers and key events, then compares its
// picture, history, geometry and messages with what is expected. SetPicture followed by
// PushSnapshot plays the part of a capture or an edit; Dfaire1Click and Rfaire1Click then walk
// those snapshots, while reload_Click goes back to ekranixo.bmp in the working folder. Message
// boxes are collected in fakes.dialogs.messages, so a test can count them and read their text.
// SetPicture alone leaves the history as it was, which some tests rely on.
TEST_F(MainWindow, IsLaidOutAsDesigned)
{
    EXPECT_EQ(form1->windowTitle(), QStringLiteral("-=[Ekranix 2 Beta 55]=-"));
    EXPECT_EQ(form1->size(), QSize(434, 396));
    EXPECT_TRUE(form1->windowFlags() & Qt::WindowStaysOnTopHint);

    struct Expected { const char* name; int left; const char* tooltip; };
    // The left edges go up by the button width, 42, from 3: the tenth is at 3 + 9 × 42 = 381 and
    // ends at 423, inside the 434 of the window. A button added or removed shifts those after it.
    const Expected buttons[] = {
        {"Capture_bureau", 3, "Capturer le bureau"},
        {"Capture_fenetre", 45, "Capturer une fenêtre active"},
        {"Capture_selection", 87, "Capturer une zone à la souris"},
        {"Insere_curseur", 129, "Insérer le curseur"},
        {"copy_clipboard", 171, "Coller la capture dans le presse papier"},
        {"appli_extern", 213, "Ouvrir la capture avec une application externe"},
        {"mail", 255, "Envoyer la capture par email"},
        {"reload_", 297, "Réinitialiser la capture"},
        {"fenetre_reglages", 339, "Réglages"},
        {"save_", 381, "Enregistrer la capture"},
    };
    for (const Expected& e : buttons) {
        QToolButton* b = form1->Button(e.name);
        // Stops the test here when a name is not found, as the next lines use the pointer.
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_EQ(b->geometry(), QRect(e.left, 0, 42, 42)) << e.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(e.tooltip)) << e.name;
        EXPECT_FALSE(b->icon().isNull()) << e.name;
        // Insere_curseur is the one button that stays pressed; the others must not be checkable.
        EXPECT_EQ(b->isCheckable(), std::string(e.name) == "Insere_curseur") << e.name;
    }

    // The same margins as after a resize: 434 - 13 = 421 and 396 - 80 = 316.
    EXPECT_EQ(form1->ScrollBox1()->geometry(), QRect(3, 45, 421, 316));
    // isVisibleTo answers as if form1 were on screen, so a hidden panel is told apart from a
    // window not shown yet.
    EXPECT_FALSE(form1->Panel_tempo()->isVisibleTo(form1.get()));
    EXPECT_EQ(form1->Panel_tempo()->geometry(), QRect(129, 41, 45, 41));
    EXPECT_EQ(form1->Panel_tempo()->toolTip(), QStringLiteral("Délai  avant capture"));
    EXPECT_EQ(form1->tempo()->Value(), 0);
    EXPECT_EQ(form1->tempo()->Text(), QStringLiteral("0"));
    EXPECT_EQ(form1->tempo()->MinValue(), 0);
    EXPECT_EQ(form1->tempo()->MaxValue(), 20);
    EXPECT_EQ(form1->tempo()->toolTip(), QStringLiteral("Temporisation en seconde"));

    const int widths[] = {78, 128, 55, 50};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StatusBar1(*form1)->panelWidth(i), widths[i]) << i;
    // The first three panels are also held to their width by a maximum; the fourth has no such
    // check here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(StatusBar1(*form1)->panel(i)->maximumWidth(), widths[i]) << i;

    EXPECT_EQ(form2->windowTitle(), QStringLiteral("Redimensionnement..."));
    EXPECT_EQ(form4->windowTitle(), QStringLiteral("Insérer du texte"));
    EXPECT_EQ(form5->windowTitle(), QStringLiteral("Configuration"));
    EXPECT_EQ(form1->SaveDialog1().defaultExt, "jpg");
    EXPECT_EQ(form1->SaveDialog1().title, "Enregistrer la capture d'écran");
    EXPECT_TRUE(form1->picture().empty());
}

TEST_F(MainWindow, ScrollBoxFollowsTheWindowAndSizeIsBounded)
{
    form1->show();
    form1->resize(600, 500);
    EXPECT_EQ(form1->ScrollBox1()->geometry(), QRect(3, 45, 600 - 13, 500 - 80));
    // Below the minimum both ways, so both sides must be bounded.
    form1->resize(100, 50);
    EXPECT_EQ(form1->size(), QSize(TForm1::kMinClientWidth, TForm1::kMinClientHeight));
    // QRect::right() is the last column inside, left + width - 1: 3 + (width - 13) - 1 = width -
    // 11.
    EXPECT_EQ(form1->ScrollBox1()->geometry().right(), form1->width() - 11);
}

TEST_F(MainWindow, SecondaryWindowsLowerTheMainWindowWhileShown)
{
    form1->show();
    form5->show();
    EXPECT_FALSE(form1->StayOnTop());
    form5->hide();
    EXPECT_TRUE(form1->StayOnTop());
    // The button must open the same window as the direct show() above.
    form1->fenetre_reglagesClick();
    EXPECT_TRUE(form5->isVisible());
    form5->hide();
}

TEST_F(MainWindow, UndoRedoWalkTheHistoryWithoutTruncating)
{
    const Bitmap A = Pattern(40, 30, 1), B = Pattern(40, 30, 2), C = Pattern(40, 30, 3), D = Pattern(40, 30, 4);
    form1->SetPicture(A);
    form1->PushSnapshot();
    form1->Dfaire1Click(); // right after a capture: nothing
    EXPECT_EQ(form1->picture(), A);
    form1->SetPicture(B);
    form1->PushSnapshot();
    form1->SetPicture(C);
    form1->PushSnapshot();
    form1->Rfaire1Click(); // right after a push: nothing
    EXPECT_EQ(form1->picture(), C);

    // The history holds A, B, C with C current: two undos lead to B, then to A.
    form1->Dfaire1Click();
    EXPECT_EQ(form1->picture(), B);
    EXPECT_TRUE(form1->document().canvasClean());
    form1->Dfaire1Click();
    EXPECT_EQ(form1->picture(), A);
    form1->SetPicture(D);
    form1->PushSnapshot();
    // D goes after C although A was on display: A, B, C, D, so the count is 4 and the index 3.
    // Cutting the history at A would leave 2.
    EXPECT_EQ(form1->history().count(), 4);
    EXPECT_EQ(form1->history().index(), 3);
    // Undo follows the order of the list: it gives C, the entry before D, not A, which was showing
    // when D was pushed.
    form1->Dfaire1Click();
    EXPECT_EQ(form1->picture(), C);
    form1->Rfaire1Click();
    EXPECT_EQ(form1->picture(), D);
    EXPECT_TRUE(StatusBar1(*form1)->panelText(3).isEmpty());
}

TEST_F(MainWindow, UndoAfterAResizeStretchesIntoTheCurrentSize)
{
    Bitmap big(1000, 500);
    big.fill(RGB(10, 20, 30));
    for (int y = 0; y < 500; ++y)
        for (int x = 500; x < 1000; ++x)
            big.setPixel(x, y, RGB(200, 100, 50));
    form1->SetPicture(big);
    form1->PushSnapshot();
    form1->SetPicture(Pattern(400, 200, 9));
    form1->PushSnapshot();
    // The undo brings back the 1000 × 500 picture but keeps the 400 × 200 of the current one, a
    // reduction by 2.5. The border between the two colours moves from x = 500 to x = 200.
    form1->Dfaire1Click();
    ASSERT_EQ(form1->picture().width(), 400);
    ASSERT_EQ(form1->picture().height(), 200);
    // Both points are far from that border, so smoothing cannot change them: (10, 10) comes from
    // about (25, 25), and (390, 190) from about (975, 475).
    EXPECT_EQ(form1->picture().pixel(10, 10), RGB(10, 20, 30));
    EXPECT_EQ(form1->picture().pixel(390, 190), RGB(200, 100, 50));
    EXPECT_EQ(form1->Image1()->size(), QSize(400, 200));
}

TEST_F(MainWindow, ReloadBringsBackTheUneditedCapture)
{
    const std::string dir = runtime.workingFile("");
    form1->reload_Click(); // creates nothing, says there is nothing
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "IL n'y a pas de capture en mémoire!");
    EXPECT_TRUE(form1->picture().empty());

    const Bitmap capture = Pattern(300, 200, 5);
    // ekranixo.bmp is the copy that reload reads; the picture shown afterwards differs from it on
    // purpose.
    WriteBmpFile(capture, runtime.workingFile("ekranixo.bmp"));
    form1->SetPicture(capture);
    form1->PushSnapshot();
    form1->SetPicture(Pattern(300, 200, 6));
    form1->reload_Click(); // exactly one snapshot: nothing, even though the picture differs
    EXPECT_EQ(form1->picture(), Pattern(300, 200, 6));

    // Three snapshots now, so the next reload acts. The marks and the progress value set below
    // give it something to reset.
    form1->PushSnapshot();
    form1->PushSnapshot();
    form1->document().markEdited();
    form1->document().markResized();
    form2->ProgressBar1()->setValue(50);
    form1->reload_Click();
    EXPECT_EQ(form1->picture(), capture);
    EXPECT_EQ(form1->history().count(), 1);
    EXPECT_FALSE(form1->document().editPending());
    EXPECT_FALSE(form1->document().resized());
    EXPECT_EQ(form2->ProgressBar1()->value(), 0);
    // 428 × 382 asked, the width bounded by the minimum.
    EXPECT_EQ(form1->size(), QSize(434, 382));
    // Reload also writes the restored picture to ekranix.bmp, the working copy.
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranix.bmp")), capture);
    // Still the message of the first reload: neither the one that did nothing nor the one that
    // worked added any.
    EXPECT_EQ(fakes.dialogs.messages.size(), 1u);
}

TEST_F(MainWindow, ReloadOfAWideCaptureFitsTheWindowToIt)
{
    const Bitmap capture = Pattern(500, 120, 3);
    WriteBmpFile(capture, runtime.workingFile("ekranixo.bmp"));
    form1->reload_Click(); // empty history: brings back the last capture
    EXPECT_EQ(form1->picture(), capture);
    // 500 + 9 and 120 + 76. The margin of 13 used for an ordinary resize would leave the box 496
    // wide, less than the picture, hence the checks of the box below.
    EXPECT_EQ(form1->size(), QSize(509, 196));
    // The whole picture shows: the box is the display plus its frame.
    const QRect box = form1->ScrollBox1()->geometry();
    EXPECT_EQ(box.width() - 2 * form1->ScrollBox1()->frameWidth(), 500);
    EXPECT_EQ(box.height() - 2 * form1->ScrollBox1()->frameWidth(), 120);
    EXPECT_LE(box.bottom(), form1->height() - 19);
}

TEST_F(MainWindow, ReloadOfABrokenFileSaysSoAndKeepsThePicture)
{
    const Bitmap shown = Pattern(30, 20, 2);
    // No snapshot is pushed: with exactly one in the history, reload would do nothing and never
    // look at the file.
    form1->SetPicture(shown);
    const char* broken[] = {"", "BM", "not a bitmap at all, but long enough to look at its header"};
    for (const char* content : broken) {
        // The stream is a temporary, closed at the end of the statement, so the content is on disk
        // before reload reads it.
        std::ofstream(runtime.workingFile("ekranixo.bmp"), std::ios::binary) << content;
        fakes.dialogs.messages.clear();
        // Run turns the Error thrown by the command into a message box; a direct call would let it
        // out into the test.
        form1->Run([&] { form1->reload_Click(); });
        ASSERT_EQ(fakes.dialogs.messages.size(), 1u) << content;
        EXPECT_NE(fakes.dialogs.messages[0].text.find("ekranixo.bmp"), std::string::npos);
        EXPECT_EQ(form1->picture(), shown);
        EXPECT_EQ(form1->history().count(), 0);
    }
}

TEST_F(MainWindow, ClosingDeletesTheWorkingFilesOnly)
{
    for (const char* name : {"ekranixo.bmp", "ekranix.jpg", "other.txt"})
        std::ofstream(runtime.workingFile(name)) << "x";
    form1->show();
    form1->close();
    EXPECT_FALSE(FileExists(runtime.workingFile("ekranixo.bmp")));
    EXPECT_FALSE(FileExists(runtime.workingFile("ekranix.jpg")));
    EXPECT_TRUE(FileExists(runtime.workingFile("other.txt")));
    form1->close(); // nothing left to delete: no message
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(MainWindow, FailedCommandsAreShownInTheMessageBox)
{
    form1->Run([] { throw Error("Impossible d'écrire le fichier « /x » : refusé"); });
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Impossible d'écrire le fichier « /x » : refusé");
}

TEST_F(MainWindow, UndoAndRedoShortcutsReachTheHistory)
{
    form1->show();
    // Qt matches a window's shortcuts while that window is active, so it must be exposed and
    // activated before the keys are sent.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    form1->activateWindow();
    const Bitmap A = Pattern(20, 20, 1), B = Pattern(20, 20, 2);
    form1->SetPicture(A);
    form1->PushSnapshot();
    form1->SetPicture(B);
    form1->PushSnapshot();
    QTest::keyClick(form1.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form1->picture(), A);
    QTest::keyClick(form1.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form1->picture(), B);
}
