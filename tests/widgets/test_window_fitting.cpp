// SPDX-License-Identifier: GPL-3.0-or-later
// The main window after the commands that give it a picture: shown again
// whatever failed, and sized so the picture shows whole where it can.
#include "app/ImageView.h"
#include "app/StatusBar.h"
#include "core/Errors.h"
#include "support/MainWindowFixture.h"

#include <QScrollBar>
#include <QTest>

#include <functional>

using namespace ekx;
using namespace ekx::testing;

namespace {

class Fitting : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fakes.screen.screen.reset(1280, 1024);
        fakes.screen.work = Rect{0, 0, 1280, 1000};
        form1->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    }
};

TEST_F(Fitting, FailedDesktopGrabShowsTheWindowAgain)
{
    fakes.screen.beforeRead = [] { throw Error("Impossible de lire l'écran."); };
    form1->Run([&] { form1->Capture_bureauClick(); });
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Impossible de lire l'écran.");
    EXPECT_TRUE(form1->isVisible());
    EXPECT_EQ(form1->history().count(), 0);
}

TEST_F(Fitting, OpenedPictureShowsWholeWhereTheScreenAllows)
{
    struct Case {
        int width, height;
        QSize client;   // empty: the work area less the frame
        bool scrollBars; // any
    };
    const Case cases[] = {
        {640, 480, {649, 556}, false},
        {418, 300, {434, 376}, false}, // bounded by the minimum width
        {300, 200, {434, 382}, false},
        {1280, 900, {}, true},
        {600, 1000, {}, true},
    };
    for (const Case& c : cases) {
        form1->OpenPicture(Bitmap(c.width, c.height));
        QTest::qWait(20);
        if (!c.client.isEmpty()) {
            EXPECT_EQ(form1->size(), c.client) << c.width;
        } else {
            const QRect f = form1->frameGeometry();
            EXPECT_EQ(f.height(), 1000) << c.width;
            EXPECT_EQ(f.width(), 1280) << c.width;
        }
        const QScrollArea* box = form1->ScrollBox1();
        const bool bars = box->horizontalScrollBar()->isVisible() || box->verticalScrollBar()->isVisible();
        EXPECT_EQ(bars, c.scrollBars) << c.width;
        EXPECT_EQ(form1->Image1()->size(), QSize(c.width, c.height));
        EXPECT_EQ(form1->history().count(), 1) << c.width;
        form1->ClearHistory();
    }
}

// After a picture fitted with the box at the picture's size (a resize, an
// opened picture), a later capture larger than the room it gets must scroll
// within the window, the status bar left clear.
TEST_F(Fitting, LaterCapturesScrollAndLeaveTheStatusBarClear)
{
    fakes.screen.screen.reset(1920, 1080);
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x)
            fakes.screen.screen.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y)));
    fakes.screen.work = Rect{0, 0, 1920, 1080};

    // The box within the client area, above the status bar; each scroll bar
    // there when the picture passes the box that way, and reaching its end.
    const auto expectScrolls = [&](const char* step, QSize picture, bool across, bool down) {
        SCOPED_TRACE(step);
        QCoreApplication::processEvents();
        ASSERT_EQ(form1->Image1()->size(), picture);
        QScrollArea* box = form1->ScrollBox1();
        const QRect status = StatusBar1(*form1)->geometry();
        EXPECT_EQ(status.bottom(), form1->height() - 1);
        EXPECT_LT(box->geometry().bottom(), status.top());
        EXPECT_LE(box->geometry().right(), form1->width() - 1);
        const QSize room = box->viewport()->size();
        QScrollBar* bars[] = {box->horizontalScrollBar(), box->verticalScrollBar()};
        const bool wanted[] = {across, down};
        const int over[] = {picture.width() - room.width(), picture.height() - room.height()};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(bars[i]->isVisible(), wanted[i]) << i;
            EXPECT_EQ(over[i] > 0, wanted[i]) << i;
            EXPECT_EQ(bars[i]->maximum(), std::max(0, over[i])) << i;
            bars[i]->setValue(bars[i]->maximum());
        }
        // Scrolled to the end, the picture's last pixel shows.
        const QPoint last = form1->Image1()->mapTo(box->viewport(), QPoint(picture.width() - 1, picture.height() - 1));
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(last)) << last.x() << "," << last.y();
    };

    // A capture, resized to 640, then captured again.
    form1->Capture_bureauClick();
    expectScrolls("first capture", {1920, 1080}, true, true);
    form5->largeur_px->SetValue(640);
    form1->Redimen1Click();
    expectScrolls("resized", {640, 360}, false, false);
    form1->Capture_bureauClick();
    expectScrolls("capture after the resize", {1920, 1080}, true, true);

    // An opened picture 600 wide, then a zone of 200 × 900.
    form1->ClearHistory();
    form1->OpenPicture(Bitmap(600, 300));
    expectScrolls("opened picture", {600, 300}, false, false);
    form1->Capture_selectionClick();
    ASSERT_TRUE(form3->isVisible());
    QTest::mousePress(form3.get(), Qt::LeftButton, {}, {100, 50});
    QTest::mouseRelease(form3.get(), Qt::LeftButton, {}, {300, 950});
    expectScrolls("zone after the opened picture", {200, 900}, false, true);

    // Resized again, then the memorised zone with an on-the-fly width
    // giving 400 × 1600.
    form1->Capture_bureauClick();
    form5->largeur_px->SetValue(800);
    form1->Redimen1Click();
    expectScrolls("resized to 800", {800, 450}, false, false);
    form5->x1->SetCaption("10");
    form5->x2->SetCaption("110");
    form5->y1->SetCaption("20");
    form5->y2->SetCaption("420");
    form5->memo_aera->setEnabled(true);
    form5->memo_aera->SetChecked(true);
    form5->resize->SetChecked(true);
    form5->largeur_px->SetValue(400);
    form1->Capture_selectionClick();
    expectScrolls("memorised zone resized on the fly", {400, 1600}, false, true);
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

// The commands that fit the window to a picture, with a picture too large
// for the work area: the window fills the work area and the picture
// scrolls, instead of a window running past the screen's edges.
TEST_F(Fitting, FitsToALargePictureStayInTheWorkArea)
{
    fakes.screen.screen.reset(1920, 1080);
    const Rect work{0, 0, 1920, 1050};
    fakes.screen.work = work;
    struct Case {
        const char* command;
        std::function<void()> run;
        QSize picture;
    };
    const Case cases[] = {
        {"Recharger after an edit",
         [&] {
             form1->Capture_bureauClick();
             form1->PushSnapshot(); // an edit recorded
             form1->reload_Click();
         },
         {1920, 1080}},
        {"Redimensionner to 1900",
         [&] {
             form1->Capture_bureauClick();
             form5->largeur_px->SetValue(1900);
             form1->Redimen1Click();
         },
         {1900, 1069}},
        {"window capture 1800 × 1000",
         [&] {
             fakes.screen.foreground = Rect{50, 20, 1850, 1020};
             form1->Capture_fenetreClick();
         },
         {1800, 1000}},
        {"zone 1500 × 1000",
         [&] {
             form1->Capture_selectionClick();
             QTest::mousePress(form3.get(), Qt::LeftButton, {}, {10, 10});
             QTest::mouseRelease(form3.get(), Qt::LeftButton, {}, {1510, 1010});
         },
         {1500, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        form1->ClearHistory();
        c.run();
        QCoreApplication::processEvents();
        ASSERT_EQ(form1->Image1()->size(), c.picture);
        const QRect f = form1->frameGeometry();
        EXPECT_EQ(f, QRect(work.left, work.top, work.width(), work.height()));
        const QScrollArea* box = form1->ScrollBox1();
        EXPECT_LT(box->geometry().bottom(), StatusBar1(*form1)->geometry().top());
        EXPECT_LE(box->geometry().right(), form1->width() - 1);
        EXPECT_TRUE(box->verticalScrollBar()->isVisible());
        EXPECT_EQ(box->verticalScrollBar()->maximum(), c.picture.height() - box->viewport()->height());
        EXPECT_TRUE(fakes.dialogs.messages.empty());
    }
}

} // namespace
