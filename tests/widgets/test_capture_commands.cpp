// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBar.h"
#include "capture/CaptureSupport.h"
#include "capture/TForm3.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "support/MainWindowFixture.h"

#include <QTest>

#include <cstdlib>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Runs the main window's capture commands against a fake screen and checks the picture, the
// history, the window's geometry and the waits asked for. SetUp paints the fake screen, a test
// calls a command on form1, and Screen cuts the expected pixels straight from that same fake
// screen. For a zone, form1 hides, form3 shows the frozen desktop as an overlay, and Drag plays
// the mouse on it until form1 comes back. form5 holds the resize options and the corners of the
// last zone, so a test sets them before it calls the command.
class Capture : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fakes.screen.screen.reset(1280, 1024);
        // Neighbouring pixels differ in red and green, so a crop that is one pixel off in either
        // direction fails the comparison. The values wrap at 256.
        for (int y = 0; y < 1024; ++y)
            for (int x = 0; x < 1280; ++x)
                fakes.screen.screen.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t((x + y) >> 3)));
        // The work area is 24 rows shorter than the screen, which lets a test tell a window fitted
        // to the work area from one fitted to the whole screen.
        fakes.screen.work = Rect{0, 0, 1280, 1000};
        form1->show();
    }
    void ToggleCursorOption() { form1->Button("Insere_curseur")->click(); }
    // Positions are in the overlay's own coordinates. They equal desktop coordinates here because
    // the fake desktop starts at (0, 0).
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        QTest::mousePress(form3.get(), button, {}, from);
        QTest::mouseMove(form3.get(), to);
        QTest::mouseRelease(form3.get(), button, {}, to);
    }
    // The right and bottom edges are exclusive: {50, 100, 100, 300} gives 50 × 200 pixels. The
    // negative offsets shift the screen so that the corner (left, top) lands on (0, 0) of the
    // result.
    Bitmap Screen(const Rect& r)
    {
        Bitmap b(r.width(), r.height());
        CopyRect(fakes.screen.screen, b, -r.left, -r.top);
        return b;
    }
};

} // namespace

TEST_F(Capture, DelayFollowsTheCursorOption)
{
    form1->Capture_bureauClick();
    ToggleCursorOption();
    EXPECT_TRUE(form1->InsertCursor());
    EXPECT_TRUE(form1->Panel_tempo()->isVisible());
    // Turning the option on presets a delay of 3 seconds, which the next capture adds to its own
    // wait.
    EXPECT_EQ(form1->tempo()->Value(), 3);
    form1->Capture_bureauClick();
    EXPECT_FALSE(form1->Panel_tempo()->isVisible()) << "hidden by the capture, option still on";
    EXPECT_TRUE(form1->InsertCursor());
    form1->tempo()->SetValue(20);
    form1->Capture_fenetreClick();
    form1->tempo()->SetText(QString());
    // Called by hand in place of a real loss of focus, with the field left empty. The delay must
    // then read 0.
    form1->tempoExit();
    EXPECT_EQ(form1->tempo()->Value(), 0);
    ToggleCursorOption();
    EXPECT_FALSE(form1->InsertCursor());
    EXPECT_EQ(form1->tempo()->Value(), 0);
    // One wait per capture, in milliseconds: 200 alone without the option, then 200 + 3 × 1000 and
    // 200 + 20 × 1000 with it.
    EXPECT_EQ(fakes.pause.pauses, (std::vector<int>{200, 3200, 20200}));
}

TEST_F(Capture, DesktopWithOnTheFlyResize)
{
    form5->resize->SetChecked(true);
    form5->largeur_px->SetValue(400);
    form1->SetPicture(Bitmap(5, 5));
    // Two snapshots and the resized mark stand for an earlier editing session. The capture must
    // drop both, leaving one snapshot of its own and the mark cleared.
    form1->PushSnapshot();
    form1->PushSnapshot();
    form1->document().markResized();
    form1->Capture_bureauClick();
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->picture().width(), 400);
    // The height follows the width in proportion: 1024 × 400 / 1280 = 320.
    EXPECT_EQ(form1->picture().height(), 320);
    // The working file keeps the capture at full size, while the window and the history hold the
    // reduced picture.
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranixo.bmp")), fakes.screen.screen);
    ASSERT_EQ(form1->history().count(), 1);
    EXPECT_EQ(form1->history().at(0), form1->picture());
    EXPECT_FALSE(form1->document().resized());
    // The second wait, of 100 ms, appears with the resize on; a plain desktop capture waits once.
    EXPECT_EQ(fakes.pause.pauses, (std::vector<int>{200, 100}));
    // Undo and reload right after do nothing.
    const Bitmap shown = form1->picture();
    form1->Dfaire1Click();
    form1->reload_Click();
    EXPECT_EQ(form1->picture(), shown);
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(Capture, DesktopWithoutResizeFillsTheWorkArea)
{
    form1->Capture_bureauClick();
    EXPECT_EQ(form1->picture(), fakes.screen.screen);
    // The frame, title bar included, takes the 1000 rows of the work area and not the 1024 of the
    // screen.
    EXPECT_EQ(form1->frameGeometry().height(), 1000);
    EXPECT_EQ(form1->frameGeometry().width(), 1280);
}

TEST_F(Capture, WidthZeroKeepsTheCaptureAndSaysSo)
{
    form5->resize->SetChecked(true);
    form5->largeur_px->SetValue(0);
    // Checked at the moment the message is shown: the window must be back on screen by then, not
    // merely after the command returns.
    fakes.dialogs.onMessage = [&](const std::string&) { EXPECT_TRUE(form1->isVisible()); };
    form1->Capture_bureauClick();
    EXPECT_EQ(form1->picture(), fakes.screen.screen);
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Vous avez sélectionner une largeur de 0 pixel !");
    EXPECT_EQ(form1->history().count(), 1);
}

TEST_F(Capture, WindowCaptureFitsTheWindow)
{
    // The client size is without the frame. A client height of 0 is a marker: the loop replaces it
    // with a height worked out from the real frame.
    struct Case { Rect window; QSize client; bool centred; bool onTop; };
    const Case cases[] = {
        {{100, 100, 400, 300}, {434, 380}, false, true}, // 428 asked, bounded by the minimum
        {{50, 40, 1050, 740}, {1010, 776}, true, true},
        {{0, 0, 1280, 900}, {1289, 0}, true, false}, // height: the work area less the frame
    };
    for (const Case& c : cases) {
        // Turned on again before each case, because the third one, as wide as the screen, ends
        // with it off and would otherwise affect a later case.
        form1->SetStayOnTop(true);
        fakes.screen.foreground = c.window;
        form1->Capture_fenetreClick();
        EXPECT_EQ(form1->picture(), Screen(c.window));
        QSize client = c.client;
        // Frame height less client height is what the decorations take. It depends on the
        // platform's window style, so it is measured here and not written in the table.
        if (client.height() == 0)
            client.setHeight(1000 - (form1->frameGeometry().height() - form1->height()));
        EXPECT_EQ(form1->size(), client) << c.window.width();
        if (c.centred) {
            const QRect f = form1->frameGeometry();
            EXPECT_EQ(f.left(), (1280 - f.width()) / 2);
            // Vertical centring uses the full 1024 rows of the screen, not the 1000 of the work
            // area.
            EXPECT_EQ(f.top(), (1024 - f.height()) / 2);
        }
        EXPECT_EQ(form1->StayOnTop(), c.onTop);
        EXPECT_EQ(form1->history().count(), 1);
        EXPECT_TRUE(form1->isVisible());
    }
}

TEST_F(Capture, ZoneDraggedOnTheOverlay)
{
    // Leaves a save message in the panel, so that the check below shows it is cleared as soon as
    // the selection starts.
    StatusBar1(*form1)->setPanelText(3, QStringLiteral("Enr/S:\n\rx.png"));
    form1->Capture_selectionClick();
    EXPECT_TRUE(StatusBar1(*form1)->panelText(3).isEmpty());
    EXPECT_FALSE(form1->isVisible());
    ASSERT_TRUE(form3->isVisible());
    // Dragged leftwards on purpose: the corners must be put in order, giving left 50 and right 100
    // although the press was at x = 100.
    Drag(Qt::LeftButton, {100, 100}, {50, 300});
    EXPECT_FALSE(form3->isVisible());
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->picture(), Screen({50, 100, 100, 300}));
    EXPECT_EQ(form5->x1->Caption(), QStringLiteral("50"));
    EXPECT_EQ(form5->x2->Caption(), QStringLiteral("100"));
    EXPECT_EQ(form5->y1->Caption(), QStringLiteral("100"));
    EXPECT_EQ(form5->y2->Caption(), QStringLiteral("300"));
    // A finished zone makes the option to reuse it available but does not turn it on. The next
    // selection therefore still opens the overlay.
    EXPECT_TRUE(form5->memo_aera->isEnabled());
    EXPECT_FALSE(form5->memo_aera->Checked());
    EXPECT_EQ(form1->size(), QSize(434, 382));
    EXPECT_EQ(form1->history().count(), 1);
}

TEST_F(Capture, RubberBandInvertsOnlyTheOverlayAndErasesItself)
{
    form1->Capture_selectionClick();
    // A deep copy, since the overlay goes on drawing into its canvas and the picture from before
    // the drag is needed for comparison.
    const QImage before = form3->Canvas().copy();
    QTest::mousePress(form3.get(), Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(form3.get(), {40, 30});
    const QImage band = form3->Canvas().copy();
    EXPECT_NE(band, before);
    // Inverts the three colours and keeps the pixel opaque: 0xFF102030 becomes 0xFFEFDFCF.
    // Inverting the same pixels a second time restores them, which is how a band can be erased
    // without a saved background.
    EXPECT_EQ(band.pixel(10, 10), ~before.pixel(10, 10) | 0xFF000000u);
    EXPECT_EQ(band.pixel(39, 29), ~before.pixel(39, 29) | 0xFF000000u);
    // The far corner is exclusive: a drag to (40, 30) draws up to (39, 29). The point (20, 20)
    // lies inside and stays as it was, since only the outline is drawn.
    EXPECT_EQ(band.pixel(40, 30), before.pixel(40, 30));
    EXPECT_EQ(band.pixel(20, 20), before.pixel(20, 20));
    QTest::mouseMove(form3.get(), {10, 10}); // back to a point: nothing drawn
    EXPECT_EQ(form3->Canvas(), before);
    QTest::mouseRelease(form3.get(), Qt::LeftButton, {}, {10, 10});
}

TEST_F(Capture, RightButtonDragsNoBandButCrops)
{
    form1->Capture_selectionClick();
    const QImage before = form3->Canvas().copy();
    QTest::mousePress(form3.get(), Qt::RightButton, {}, {200, 200});
    QTest::mouseMove(form3.get(), {260, 230});
    EXPECT_EQ(form3->Canvas(), before);
    QTest::mouseRelease(form3.get(), Qt::RightButton, {}, {260, 230});
    // The crop is decided by press and release alone, so it works for a button that never showed a
    // band.
    EXPECT_EQ(form1->picture(), Screen({200, 200, 260, 230}));
}

TEST_F(Capture, ZoneWithoutWidthOrHeightOrEscapeLeavesNoPicture)
{
    // Three ways to end without a zone: a click that does not move, a drag 190 pixels wide but 0
    // high, and Escape. Each starts from a 30 × 30 picture, which must be gone afterwards.
    for (int i = 0; i < 3; ++i) {
        form1->SetPicture(Bitmap(30, 30));
        form1->Capture_selectionClick();
        if (i == 0)
            Drag(Qt::LeftButton, {10, 10}, {10, 10});
        else if (i == 1)
            Drag(Qt::LeftButton, {10, 10}, {200, 10});
        else
            QTest::keyClick(form3.get(), Qt::Key_Escape);
        EXPECT_FALSE(form3->isVisible()) << i;
        EXPECT_TRUE(form1->isVisible()) << i;
        EXPECT_TRUE(form1->picture().empty()) << i;
        EXPECT_EQ(form1->history().count(), 0) << i;
        // Outer 436 × 408, its width bounded by the minimum.
        EXPECT_EQ(form1->width(), 434) << i;
        EXPECT_EQ(form1->frameGeometry().height(), 408) << i;
    }
    // A release without a press on the overlay is not a selection.
    form1->Capture_selectionClick();
    QTest::mouseRelease(form3.get(), Qt::LeftButton, {}, {300, 300});
    EXPECT_TRUE(form3->isVisible());
    // Closes the overlay, which the stray release left open.
    QTest::keyClick(form3.get(), Qt::Key_Escape);
}

TEST_F(Capture, ZoneWithOnTheFlyResize)
{
    form5->resize->SetChecked(true);
    form5->largeur_px->SetValue(300);
    form1->Capture_selectionClick();
    Drag(Qt::LeftButton, {1, 1}, {601, 401}); // (0, 0) would mean the centre to Qt Test
    // The file holds the 600 × 400 crop as grabbed; the window shows it halved to 300 × 200.
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranixo.bmp")), Screen({1, 1, 601, 401}));
    EXPECT_EQ(form1->picture().width(), 300);
    EXPECT_EQ(form1->picture().height(), 200);
    EXPECT_EQ(form1->size(), QSize(434, 382));
}

TEST_F(Capture, MemorisedZoneGrabsTheLiveScreen)
{
    // The zone is read back from these captions: x from 10 to 110 and y from 20 to 70, so 100 × 50
    // pixels.
    form5->x1->SetCaption("10");
    form5->x2->SetCaption("110");
    form5->y1->SetCaption("20");
    form5->y2->SetCaption("70");
    form5->memo_aera->setEnabled(true);
    form5->memo_aera->SetChecked(true);
    const QSize size = form1->size();
    form1->Capture_selectionClick();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(form1->picture(), Screen({10, 20, 110, 70}));
    // Reusing a zone leaves the window at the size it had, unlike a zone dragged on the overlay.
    EXPECT_EQ(form1->size(), size);
    EXPECT_EQ(fakes.pause.pauses, (std::vector<int>{50}));

    ToggleCursorOption();
    CursorImage c;
    c.showing = true;
    c.position = {30, 30};
    c.width = c.height = 1;
    c.argb = {0xFFFF0000u};
    fakes.screen.cursorState = c;
    form1->Capture_selectionClick();
    // The list accumulates over both captures. The first added 50; the second added 50 again and
    // then 3200, the 3 second delay of the cursor option plus 200.
    EXPECT_EQ(fakes.pause.pauses, (std::vector<int>{50, 50, 3200}));
    // The pointer is at (30, 30) on the screen and the zone starts at (10, 20), so it is drawn at
    // (20, 10) in the picture.
    EXPECT_EQ(form1->picture().pixel(20, 10), RGB(255, 0, 0));

    form5->x1->SetCaption(QString()); // nothing stored: nothing happens
    form1->Capture_selectionClick();
    EXPECT_EQ(form1->history().count(), 0);
    EXPECT_TRUE(form1->isVisible());
}

// Two screens side by side, the primary on the right: the desktop capture
// takes the primary where it lies, the overlay shows both screens, where a
// zone on either or across them is that part of the desktop, and the
// window centres on the primary.
TEST_F(Capture, PrimaryScreenOnTheRight)
{
    fakes.screen.screen.reset(1600, 600);
    // Red repeats every 256 columns, so blue carries the higher bits of x: column 210 has blue
    // 0x40 and column 1234, with the same red, has 0x44. A crop from the wrong screen cannot
    // match.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 1600; ++x)
            fakes.screen.screen.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x >> 8 | 0x40)));
    const Rect primary{800, 0, 1600, 600};
    fakes.screen.primary = primary;
    fakes.screen.work = Rect{800, 0, 1600, 570};

    form1->Capture_bureauClick();
    EXPECT_EQ(form1->picture(), Screen(primary));
    // QRect takes a width and a height, whereas Rect takes right and bottom edges: this is x from
    // 800 to 1600, 570 rows high.
    EXPECT_EQ(form1->frameGeometry(), QRect(800, 0, 800, 570));

    form1->Capture_selectionClick();
    ASSERT_TRUE(form3->isVisible());
    // The overlay over the whole desktop, each screen frozen in its place.
    const QImage overlay = form3->Canvas();
    ASSERT_EQ(overlay.size(), QSize(1600, 600));
    // Outer corners, inner points, and (799, 599) with (800, 0) on either side of the border
    // between the screens.
    for (const QPoint p : {QPoint(0, 0), QPoint(10, 10), QPoint(799, 599), QPoint(800, 0), QPoint(1234, 321),
                           QPoint(1599, 599)}) {
        const auto c = fakes.screen.screen.pixel(p.x(), p.y());
        EXPECT_EQ(overlay.pixelColor(p), QColor(GetRValue(c), GetGValue(c), GetBValue(c))) << p.x();
    }
    Drag(Qt::LeftButton, {900, 100}, {1100, 250});
    const Rect zone{900, 100, 1100, 250};
    EXPECT_EQ(form1->picture(), Screen(zone));
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranixo.bmp")), Screen(zone));
    // The corners are stored in desktop coordinates, 900 and not 100 from the edge of the primary
    // screen; the reuse below depends on it.
    EXPECT_EQ(form5->x1->Caption(), QStringLiteral("900"));
    EXPECT_EQ(form5->x2->Caption(), QStringLiteral("1100"));
    EXPECT_EQ(form5->y1->Caption(), QStringLiteral("100"));
    EXPECT_EQ(form5->y2->Caption(), QStringLiteral("250"));

    // The memorised zone, grabbed again from the live screen: the same place.
    form5->memo_aera->SetChecked(true);
    form1->Capture_selectionClick();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(form1->picture(), Screen(zone));
    // Turned off again, or the selections below would reuse the zone without opening the overlay.
    form5->memo_aera->SetChecked(false);

    // On the left screen, and across the two.
    for (const Rect& other : {Rect{100, 50, 300, 250}, Rect{700, 100, 900, 250}}) {
        form1->Capture_selectionClick();
        ASSERT_TRUE(form3->isVisible());
        Drag(Qt::LeftButton, {other.left, other.top}, {other.right, other.bottom});
        EXPECT_EQ(form1->picture(), Screen(other));
    }

    // A window capture centres the window on the primary screen.
    fakes.screen.foreground = Rect{850, 50, 1350, 450};
    form1->Capture_fenetreClick();
    EXPECT_EQ(form1->picture(), Screen(*fakes.screen.foreground));
    const QRect f = form1->frameGeometry();
    // The primary screen starts at 800 and is 800 wide, so half the space left over is added to
    // 800.
    EXPECT_EQ(f.left(), 800 + (800 - f.width()) / 2);
    EXPECT_EQ(f.top(), (600 - f.height()) / 2);
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(Capture, WindowCaptureWithoutAnActiveWindowSaysSoOnlyUnderWayland)
{
    // The window asks the source whether the desktop hides its windows (a
    // Wayland source), not which session runs: a Wayland environment
    // changes nothing for a source that sees the windows.
    const struct {
        bool windowsHidden;
        std::optional<Rect> foreground;
        bool waylandEnvironment;
        QString status;
    } cases[] = {
        {true, std::nullopt, false, QString::fromUtf8("Pas de fenêtre active sous Wayland : bureau capturé")},
        {false, std::nullopt, false, QString()},
        {false, std::nullopt, true, QString()},
        {true, Rect{10, 10, 500, 400}, false, QString()},
    };
    for (const auto& c : cases) {
        if (c.waylandEnvironment)
            ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
        else
            ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("XDG_SESSION_TYPE");
        // Emptied for each case, so that the message of the first one cannot be taken for a result
        // of the next.
        StatusBar1(*form1)->setPanelText(1, QString());
        fakes.screen.windowsHidden = c.windowsHidden;
        fakes.screen.foreground = c.foreground;
        form1->Capture_fenetreClick();
        EXPECT_EQ(StatusBar1(*form1)->panelText(1), c.status) << c.windowsHidden << c.waylandEnvironment;
        // 490 is the width of the active window, 500 - 10. Without one the whole desktop is
        // captured, 1280 wide, whether or not a message is shown.
        EXPECT_EQ(form1->picture().width(), c.foreground ? 490 : 1280);
    }
    ::unsetenv("WAYLAND_DISPLAY");
}

TEST_F(Capture, AWindowTheCompositorHandsOutWholeIsTheCaptureWithThePointerAsked)
{
    // KWin under Wayland: no rectangle of the screen, the window's own picture.
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    Bitmap window(321, 123);
    // One byte set apart from the rest, so that a blank bitmap of the same size does not compare
    // equal.
    window.scanLine(5)[7] = 99;
    fakes.screen.wholeWindow = window;
    for (const bool pointer : {false, true}) {
        StatusBar1(*form1)->setPanelText(1, QString());
        fakes.screen.wholeWindowPointer.clear();
        form1->Button("Insere_curseur")->setChecked(pointer);
        // setChecked() does not emit clicked(), so the handler is called directly to make the
        // window take up the new state.
        form1->Insere_curseurClick();
        form1->Capture_fenetreClick();
        EXPECT_EQ(form1->picture(), window) << pointer;
        ASSERT_FALSE(fakes.screen.wholeWindowPointer.empty());
        EXPECT_EQ(fakes.screen.wholeWindowPointer.front(), pointer);
        EXPECT_EQ(StatusBar1(*form1)->panelText(1), QString()) << pointer;
    }
    ::unsetenv("WAYLAND_DISPLAY");
}

TEST_F(Capture, CursorOptionUnderWaylandSaysOnceThatThePortalDecides)
{
    // Asked of the source (whether it can put the pointer in the picture),
    // not of the session: a Wayland environment alone says nothing.
    const struct {
        bool pointerDrawn;
        bool waylandEnvironment;
        std::size_t messages; // after turning the option on, off and on again
    } cases[] = {{false, false, 1}, {true, false, 0}, {true, true, 0}};
    for (const auto& c : cases) {
        // A fresh window for each case: the note is once per window.
        TearDown();
        SetUp();
        if (c.waylandEnvironment)
            ::setenv("XDG_SESSION_TYPE", "wayland", 1);
        else
            ::unsetenv("XDG_SESSION_TYPE");
        ::unsetenv("WAYLAND_DISPLAY");
        fakes.screen.pointerDrawn = c.pointerDrawn;
        fakes.screen.cursorState.reset();
        fakes.dialogs.messages.clear();
        // On, off and on again: the option is turned on twice, yet the message is expected once at
        // most.
        for (int i = 0; i < 3; ++i)
            ToggleCursorOption();
        EXPECT_EQ(fakes.dialogs.messages.size(), c.messages) << c.pointerDrawn << c.waylandEnvironment;
        if (c.messages) {
            EXPECT_EQ(fakes.dialogs.messages[0].text, kWaylandCursorMessage);
        }
    }
    ::unsetenv("XDG_SESSION_TYPE");
}
