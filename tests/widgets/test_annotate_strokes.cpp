// SPDX-License-Identifier: GPL-3.0-or-later
// Pen and highlighter strokes, the recording of edits, and the negative.
#include "test_annotate_fixture.h"

using namespace ekx;
using namespace ekx::testing;

namespace {

using Strokes = AnnotateTest;

// The picture with the squares [left, left + w) × [top, top + w) ANDed with colour.
Bitmap Highlighted(Bitmap b, std::initializer_list<QPoint> squares, int w, std::uint32_t colour)
{
    for (QPoint s : squares)
        for (int y = std::max(0, s.y()); y < std::min(b.height(), s.y() + w); ++y)
            for (int x = std::max(0, s.x()); x < std::min(b.width(), s.x() + w); ++x)
                b.setPixel(x, y, b.pixel(x, y) & colour);
    return b;
}

} // namespace

TEST_F(Strokes, HighlighterPaintsEachSquareAtThePreviousPoint)
{
    // One-pixel moves from (100, 50) to (130, 50): squares at x = 100..129.
    Show(Solid(300, 120, kWhite));
    Press({100, 50});
    for (int x = 101; x <= 130; ++x)
        Move({x, 50});
    Release({130, 50});
    Bitmap expected = Solid(300, 120, kWhite);
    for (int y = 34; y <= 49; ++y)
        for (int x = 100; x <= 144; ++x)
            expected.setPixel(x, y, kYellow);
    EXPECT_EQ(Differences(form1->picture(), expected), 0);
    EXPECT_EQ(form1->history().count(), 2);
    EXPECT_EQ(form1->history().at(1), expected);
    EXPECT_FALSE(form1->document().canvasClean());
    EXPECT_FALSE(state().StrokeActive);

    // One long move paints only the square at the press point.
    Show(Solid(300, 120, kWhite));
    Drag({100, 50}, {{150, 50}});
    EXPECT_EQ(Differences(form1->picture(), Highlighted(Solid(300, 120, kWhite), {{100, 34}}, 16, kYellow)), 0);
}

TEST_F(Strokes, HighlighterColoursAreAndedIntoThePicture)
{
    struct Case { void (TForm1::*colour)(); std::uint32_t under, result; };
    const Case cases[] = {
        {&TForm1::Jaune_mClick, kWhite, kYellow},
        {&TForm1::Jaune_mClick, RGB(0, 0, 255), RGB(0, 0, 0)},
        {&TForm1::Vert1Click, RGB(200, 100, 50), RGB(0, 100, 0)},
        {&TForm1::Bleu_mClick, RGB(200, 100, 50), RGB(0, 100, 50)},
        {&TForm1::Rouge_mClick, RGB(200, 100, 50), RGB(200, 0, 50)},
        {&TForm1::Rouge_mClick, RGB(0, 0, 0), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Show(Solid(60, 40, c.under));
        (form1.get()->*c.colour)();
        // Twice over the same square changes nothing more.
        Drag({10, 30}, {{30, 30}, {10, 30}, {30, 30}});
        EXPECT_EQ(form1->picture().pixel(10, 14), c.result);
        EXPECT_EQ(form1->picture().pixel(25, 29), c.result);
        EXPECT_EQ(form1->picture().pixel(10, 30), c.under);
        EXPECT_EQ(form1->picture().pixel(26, 20), c.under);
    }
}

TEST_F(Strokes, HighlighterIgnoresMovesOutsideAndAnyButtonPaints)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        const Bitmap white = Solid(200, 80, kWhite);
        Show(white);
        // Out of the picture and back: the next square is at the last point inside.
        Drag({10, 50}, {{40, 50}, {-5, 50}, {500, 50}, {40, 500}, {100, 50}}, button);
        EXPECT_EQ(Differences(form1->picture(), Highlighted(white, {{10, 34}, {40, 34}}, 16, kYellow)), 0)
            << button;
        EXPECT_EQ(form1->history().count(), 2);
        // The right button's release then pops the menu up.
        EXPECT_EQ(form1->PopupMenu1()->isVisible(), button == Qt::RightButton);
        form1->PopupMenu1()->hide();
    }
}

TEST_F(Strokes, HighlighterClickAloneRecordsNothing)
{
    Show(Solid(60, 40, kWhite));
    Drag({10, 30}, {});
    EXPECT_EQ(form1->history().count(), 1);
    EXPECT_EQ(form1->picture(), Solid(60, 40, kWhite));
    // A move straight down still paints its square.
    Drag({10, 30}, {{10, 35}});
    EXPECT_EQ(form1->picture().pixel(10, 14), kYellow);
    EXPECT_EQ(form1->picture().pixel(25, 29), kYellow);
}

TEST_F(Strokes, PenDrawsRoundEndedLinesInTheCheckedColour)
{
    const Bitmap white = Solid(120, 100, kWhite);
    Show(white);
    form1->Stylet1Click();
    form1->Bleu1Click();
    Drag({10, 10}, {{50, 10}, {-20, 60}, {50, 60}});
    const Bitmap& p = form1->picture();
    const std::uint32_t blue = RGB(0, 0, 255);
    for (QPoint on : {QPoint(10, 10), QPoint(30, 10), QPoint(50, 10), QPoint(50, 35), QPoint(50, 60), QPoint(30, 11),
                      QPoint(9, 10)})
        EXPECT_EQ(p.pixel(on.x(), on.y()), blue) << on.x() << "," << on.y();
    // Width 3 about the line, nothing on the way outside the picture.
    for (QPoint off : {QPoint(30, 13), QPoint(30, 7), QPoint(15, 35), QPoint(53, 35), QPoint(50, 64)})
        EXPECT_EQ(p.pixel(off.x(), off.y()), kWhite) << off.x() << "," << off.y();
    EXPECT_EQ(form1->history().count(), 2);
    EXPECT_EQ(form1->history().at(1), p);
}

TEST_F(Strokes, PenNeedsTheLeftButtonAlone)
{
    const Bitmap white = Solid(80, 60, kWhite);
    struct Case { Qt::MouseButton button; Qt::KeyboardModifiers keys; };
    const Case cases[] = {{Qt::LeftButton, Qt::ControlModifier}, {Qt::LeftButton, Qt::ShiftModifier},
                          {Qt::LeftButton, Qt::AltModifier}, {Qt::MiddleButton, {}}};
    for (const Case& c : cases) {
        Show(white);
        form1->Stylet1Click();
        Drag({10, 10}, {{40, 30}, {60, 40}}, c.button, c.keys);
        EXPECT_EQ(form1->picture(), white);
        EXPECT_EQ(form1->history().count(), 1);
    }
    // A press without a move records the same picture again.
    form1->Stylet1Click();
    Drag({10, 10}, {});
    EXPECT_EQ(form1->history().count(), 2);
    EXPECT_EQ(form1->history().at(1), white);
}

TEST_F(Strokes, RecordingAnEditEmptiesTheFourthPanel)
{
    Show(Solid(60, 40, kWhite));
    StatusBar1(*form1)->setPanelText(3, QStringLiteral("Enr/S:\n\r/tmp/x.png"));
    Drag({10, 30}, {{30, 30}});
    EXPECT_TRUE(StatusBar1(*form1)->panelText(3).isEmpty());
}

TEST_F(Strokes, UndoAfterAStrokeCopiesPlainly)
{
    const Bitmap noise = Noise(100, 60);
    Show(noise);
    Drag({10, 40}, {{30, 40}, {50, 40}});
    QTest::keyClick(form1.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form1->picture(), noise);
    // The next stroke starts over from that picture.
    Drag({10, 40}, {{30, 40}});
    EXPECT_EQ(Differences(form1->picture(), Highlighted(noise, {{10, 24}}, 16, kYellow)), 0);
}

TEST_F(Strokes, NegativeIsNotRecordedUntilTheNextEdit)
{
    form1->Effetngatif1Click(); // nothing shown: nothing happens
    EXPECT_TRUE(form1->picture().empty());

    const Bitmap capture = Noise(60, 40);
    Bitmap negative = capture;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            negative.setPixel(x, y, ~capture.pixel(x, y) & 0xFFFFFF);

    Show(capture);
    form1->Effetngatif1Click();
    EXPECT_EQ(form1->picture(), negative);
    EXPECT_EQ(form1->history().count(), 1);
    EXPECT_FALSE(form1->document().editPending());
    form1->Dfaire1Click(); // only the capture: undo does nothing
    EXPECT_EQ(form1->picture(), negative);
    form1->Effetngatif1Click();
    EXPECT_EQ(form1->picture(), capture);

    // A stroke after it is recorded with the negative in it...
    form1->Effetngatif1Click();
    Drag({5, 30}, {{25, 30}});
    EXPECT_EQ(form1->history().at(1), Highlighted(negative, {{5, 14}}, 16, kYellow));
    // ...and a negative after that is lost by undo together with the stroke.
    form1->Effetngatif1Click();
    form1->Dfaire1Click();
    EXPECT_EQ(form1->picture(), capture);
}
