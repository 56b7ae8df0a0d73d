// SPDX-License-Identifier: GPL-3.0-or-later
// Arrows and rectangles: the rubber-band previews and the finished figures.
#include "test_annotate_fixture.h"

using namespace ekx;
using namespace ekx::testing;

namespace {

using Figures = AnnotateTest;

// Every pixel is either as it was or the figure's colour: nothing of a
// not-xor preview is left behind.
int Leftovers(const Bitmap& now, const Bitmap& before, std::uint32_t colour)
{
    // A pixel counts only if it changed and did not become the figure's colour. Zero therefore
    // does not prove that a figure was drawn; the callers check single points for that.
    int n = 0;
    for (int y = 0; y < now.height(); ++y)
        for (int x = 0; x < now.width(); ++x)
            n += now.pixel(x, y) != before.pixel(x, y) && now.pixel(x, y) != colour;
    return n;
}

bool SameInside(const Bitmap& a, const Bitmap& b, QRect r)
{
    // QRect's right() and bottom() are the last column and row inside it, so both loops include
    // them. The rectangle is not clipped and must lie within both bitmaps.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

} // namespace

TEST_F(Figures, ArrowPreviewErasesExactlyAndTheArrowCoversIt)
{
    const Bitmap noise = Noise(200, 160);
    Show(noise);
    form1->Fleche_Click();
    Press({50, 50});
    // The tip may leave the picture; coming back to the tail leaves no trace.
    for (QPoint p : {QPoint(120, 80), QPoint(-30, 300), QPoint(60, 140), QPoint(199, 0), QPoint(50, 50)})
        Move(p);
    // With the tip back on the tail the preview has no length, so the picture must equal the
    // original exactly. The history still holds only the capture, because recording waits for the
    // release.
    EXPECT_EQ(Differences(form1->picture(), noise), 0);
    EXPECT_EQ(form1->history().count(), 1);

    Move({150, 50});
    // The preview is drawn into the picture itself, not over it, which is why it has to be erased
    // without a trace.
    EXPECT_GT(Differences(form1->picture(), noise), 0);
    Release({150, 50});
    const Bitmap& p = form1->picture();
    EXPECT_EQ(Leftovers(p, noise, kRed), 0);
    // The shaft runs along row 50. The last two points lie 12 columns behind the tip and 4 rows to
    // either side, one in each half of the head.
    for (QPoint on : {QPoint(50, 50), QPoint(100, 50), QPoint(150, 50), QPoint(140, 50), QPoint(138, 54),
                      QPoint(138, 46)})
        EXPECT_EQ(p.pixel(on.x(), on.y()), kRed) << on.x() << "," << on.y();
    EXPECT_EQ(form1->history().count(), 2);
    EXPECT_EQ(form1->history().at(1), p);
}

// A click gives no direction, so the head takes a fixed one. With the tip at (60, 30) the barbs
// are 13 columns to the left and 5 rows up and down: 60 - 13 = 47, 30 ± 5 = 35 and 25.
TEST_F(Figures, ArrowClickDrawsAHeadPointingRight)
{
    const Bitmap white = Solid(100, 60, kWhite);
    Show(white);
    form1->Fleche_Click();
    form1->Noir2Click();
    Drag({60, 30}, {});
    const Bitmap& p = form1->picture();
    // Barbs at (47, 35) and (47, 25).
    for (QPoint on : {QPoint(60, 30), QPoint(52, 30), QPoint(48, 34), QPoint(48, 26)})
        EXPECT_EQ(p.pixel(on.x(), on.y()), RGB(0, 0, 0)) << on.x() << "," << on.y();
    // Nothing may be drawn beyond the tip, behind the head or below it; in particular, a click
    // leaves no shaft.
    for (QPoint off : {QPoint(64, 30), QPoint(70, 30), QPoint(44, 30), QPoint(55, 38)})
        EXPECT_EQ(p.pixel(off.x(), off.y()), kWhite) << off.x() << "," << off.y();
    EXPECT_EQ(form1->history().count(), 2);

    // The right button draws nothing, records nothing, and the menu pops up.
    Show(white);
    form1->Fleche_Click();
    Drag({60, 30}, {{80, 40}}, Qt::RightButton);
    EXPECT_EQ(form1->picture(), white);
    EXPECT_EQ(form1->history().count(), 1);
    EXPECT_TRUE(form1->PopupMenu1()->isVisible());
    form1->PopupMenu1()->hide();
}

TEST_F(Figures, RectangleIsTheSameWhateverTheCornersOrder)
{
    const Bitmap noise = Noise(120, 90);
    struct Case { QPoint press, release; };
    const Case cases[] = {{{20, 15}, {80, 60}}, {{80, 60}, {20, 15}}, {{80, 15}, {20, 60}}, {{20, 60}, {80, 15}}};
    // Holds the result of the first corner order, which the other three must match pixel for
    // pixel.
    Bitmap first;
    for (const Case& c : cases) {
        Show(noise);
        form1->Rectangle1Click();
        Press(c.press);
        Move({100, 5});
        Move({0, 89});
        Move(c.press); // no size: no preview left
        EXPECT_EQ(Differences(form1->picture(), noise), 0);
        Move(c.release);
        Release(c.release);
        const Bitmap& p = form1->picture();
        if (first.empty())
            first = p;
        EXPECT_EQ(p, first) << c.press.x() << "," << c.press.y();
        EXPECT_EQ(Leftovers(p, noise, kRed), 0);
        // The far corner is exclusive: dragging between (20, 15) and (80, 60) puts the edges on
        // columns 20 and 79 and rows 15 and 59. The inside checked here starts 3 pixels in from
        // each edge, 23 to 76 and 18 to 56, and the points outside lie 4 pixels away.
        EXPECT_TRUE(SameInside(p, noise, QRect(QPoint(23, 18), QPoint(76, 56))));
        for (QPoint on : {QPoint(20, 15), QPoint(50, 15), QPoint(20, 37), QPoint(79, 37), QPoint(50, 59)})
            EXPECT_EQ(p.pixel(on.x(), on.y()), kRed) << on.x() << "," << on.y();
        for (QPoint off : {QPoint(50, 11), QPoint(16, 37), QPoint(83, 37), QPoint(50, 63)})
            EXPECT_EQ(p.pixel(off.x(), off.y()), noise.pixel(off.x(), off.y())) << off.x() << "," << off.y();
        EXPECT_EQ(form1->history().count(), 2);
    }

    // Undo shows the picture without it; redo the finished outline.
    form1->Dfaire1Click();
    // Show() restarts the history for each case, so this undoes the last corner order only. Redo
    // can still be compared with first, as all four gave the same picture.
    EXPECT_EQ(form1->picture(), noise);
    form1->Rfaire1Click();
    EXPECT_EQ(form1->picture(), first);
}

TEST_F(Figures, RectangleKeepsTheInsideOfAnArrowAndIsClipped)
{
    Show(Solid(100, 80, kWhite));
    form1->Fleche_Click();
    Drag({30, 40}, {{60, 40}});
    // A copy, since the picture goes on changing with the rectangle's preview.
    const Bitmap withArrow = form1->picture();

    form1->Rectangle1Click();
    form1->Vert2Click();
    Press({10, 10});
    Move({90, 70});
    // During the drag the inside shows the arrow as it was.
    EXPECT_TRUE(SameInside(form1->picture(), withArrow, QRect(QPoint(13, 13), QPoint(86, 66))));
    Move({300, 200}); // past the picture's edges
    Release({300, 200});
    const Bitmap& p = form1->picture();
    // The right and bottom edges now fall outside, so the inside reaches the last column and row,
    // 99 and 79. It also covers columns and rows near 89 and 69, where the earlier preview had its
    // edges and must have left nothing.
    EXPECT_TRUE(SameInside(p, withArrow, QRect(QPoint(13, 13), QPoint(99, 79))));
    EXPECT_EQ(p.pixel(10, 50), RGB(0, 255, 0));
    EXPECT_EQ(p.pixel(50, 10), RGB(0, 255, 0));
    EXPECT_EQ(Leftovers(p, withArrow, RGB(0, 255, 0)), 0);
}

// Unlike the arrow, the rectangle records on a right click, even without a move.
TEST_F(Figures, RectangleRightClickRecordsBeforeTheMenu)
{
    Show(Solid(60, 40, kWhite));
    form1->Rectangle1Click();
    bool recordedFirst = false;
    // The count is read at the moment the menu is about to open. Looking at it after the drag
    // would show that a step was recorded, but not that it came before the menu.
    QObject::connect(form1->PopupMenu1(), &QMenu::aboutToShow, form1.get(),
                     [&] { recordedFirst = form1->history().count() == 2; });
    Drag({10, 10}, {}, Qt::RightButton);
    EXPECT_TRUE(form1->PopupMenu1()->isVisible());
    EXPECT_TRUE(recordedFirst);
    form1->PopupMenu1()->hide();
}
