// SPDX-License-Identifier: GPL-3.0-or-later
// The main window after the commands that give it a picture: shown again
// whatever failed, and sized so the picture shows whole where it can.
#include "app/ImageView.h"
#include "core/Errors.h"
#include "support/MainWindowFixture.h"

#include <QScrollBar>
#include <QTest>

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

} // namespace
