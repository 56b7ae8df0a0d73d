// SPDX-License-Identifier: GPL-3.0-or-later
// The text dialog, the floating label and drawing the text in.
#include "annotate/TForm4.h"
#include "test_annotate_fixture.h"

#include "platform/qt/QtDialogs.h"

#include <QColorDialog>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QPushButton>
#include <QTimer>

using namespace ekx;
using namespace ekx::testing;

namespace {

using TextTool = AnnotateTest;

// The size is given in pixels, with the point size at 0, so the tests can read back exactly 20
// whatever the screen's resolution.
FontChoice Red20()
{
    FontChoice f;
    f.family = "DejaVu Sans";
    f.pixelSize = 20;
    f.pointSize = 0;
    f.bold = true;
    f.color = RGB(255, 0, 0);
    return f;
}

} // namespace

// Positions are those inside the dialog. The main window is not shown until the last part, which
// needs it for the tool.
TEST_F(TextTool, DialogIsLaidOutAsDesigned)
{
    EXPECT_EQ(form4->windowTitle(), QStringLiteral("Insérer du texte"));
    EXPECT_EQ(form4->size(), QSize(237, 61));
    EXPECT_TRUE(form4->windowFlags() & Qt::Tool);
    EXPECT_TRUE(form4->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form4->Label1()->text(), QStringLiteral("Texte à insérer  :"));
    EXPECT_EQ(form4->Label1()->pos(), QPoint(3, 1));
    EXPECT_EQ(form4->Edit1()->geometry(), QRect(3, 17, 146, 21));
    EXPECT_TRUE(form4->Edit1()->text().isEmpty());
    EXPECT_EQ(form4->Style_texte()->text(), QStringLiteral("&Style du texte"));
    EXPECT_EQ(form4->Style_texte()->geometry(), QRect(156, 8, 75, 20));
    EXPECT_EQ(form4->OK()->text(), QStringLiteral("&Ok"));
    EXPECT_EQ(form4->OK()->geometry(), QRect(156, 34, 75, 20));
    // isVisible() would be false anyway while the main window is hidden; isVisibleTo tells whether
    // the label itself is hidden.
    EXPECT_FALSE(Texte(*form1)->isVisibleTo(form1.get()));
    EXPECT_EQ(Texte(*form1)->toolTip(), QStringLiteral("Cliquer glisser pour dépalcer,double clic pour insérer'"));

    // Shown by the tool, the main window stops staying on top meanwhile.
    form1->show();
    form1->Texte1Click();
    EXPECT_TRUE(form4->isVisible());
    EXPECT_FALSE(form1->StayOnTop());
    // Hiding is enough to bring the flag back, with no need to confirm the text.
    form4->hide();
    EXPECT_TRUE(form1->StayOnTop());
}

TEST_F(TextTool, OkAndEnterPlaceTheLabelAtThePointer)
{
    Show(Solid(400, 300, kWhite));
    // First round with the mouse, second with the Return key. In the second the label is already
    // on the picture and has to take the new text.
    for (bool enter : {false, true}) {
        form1->Texte1Click();
        form4->Edit1()->setText(enter ? QStringLiteral("Entrée") : QStringLiteral("Bonjour"));
        // Clears the mark of a pending edit, so that the one expected below comes from placing the
        // label.
        form1->document().forgetEdit();
        // Set after the dialog is open and before it is confirmed, since the label goes where the
        // pointer is at the confirmation.
        QCursor::setPos(form1->mapToGlobal(QPoint(200, 150)));
        if (enter)
            QTest::keyClick(form4->Edit1(), Qt::Key_Return);
        else
            QTest::mouseClick(form4->OK(), Qt::LeftButton);
        EXPECT_FALSE(form4->isVisible());
        FloatingLabel* label = Texte(*form1);
        EXPECT_TRUE(label->isVisible());
        // The label lands 6 to the left and 55 above the pointer's place in the window: 200 - 6 =
        // 194 and 150 - 55 = 95.
        EXPECT_EQ(label->pos(), QPoint(194, 95));
        EXPECT_EQ(label->text(), form4->Edit1()->text());
        EXPECT_EQ(label->cursor().shape(), Qt::SizeAllCursor);
        EXPECT_TRUE(Shape1(*form1)->isVisible());
        // Shape1 is the frame around the label and shares its rectangle.
        EXPECT_EQ(Shape1(*form1)->geometry(), label->geometry());
        EXPECT_TRUE(form1->document().editPending());
    }
    // The text field keeps its content.
    EXPECT_EQ(form4->Edit1()->text(), QStringLiteral("Entrée"));
}

TEST_F(TextTool, FontDialogCancelChangesNothing)
{
    const QFont editFont = form4->Edit1()->font();
    const QFont labelFont = Texte(*form1)->font();
    form4->Style_texteClick(); // no answer: cancelled
    ASSERT_EQ(fakes.dialogs.fontRequests.size(), 1u);
    EXPECT_EQ(form4->Edit1()->font(), editFont);
    EXPECT_EQ(Texte(*form1)->font().family(), labelFont.family());
    EXPECT_EQ(Texte(*form1)->font().pixelSize(), labelFont.pixelSize());

    fakes.dialogs.fontAnswers.push_back(Red20());
    form4->Style_texteClick();
    // One confirmed answer reaches three places: the font kept for the next opening, the edit
    // field and the label, which takes the colour too.
    EXPECT_EQ(form4->FontDialog1(), Red20());
    EXPECT_EQ(form4->Edit1()->font().pixelSize(), 20);
    EXPECT_EQ(Texte(*form1)->font().pixelSize(), 20);
    EXPECT_TRUE(Texte(*form1)->font().bold());
    EXPECT_EQ(Texte(*form1)->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    // Cancelling now keeps the last confirmed font, offered again to the dialog.
    form4->Style_texteClick();
    // The recorder keeps the font each request started from, so the last entry shows what was
    // offered.
    EXPECT_EQ(fakes.dialogs.fontRequests.back(), Red20());
    EXPECT_EQ(Texte(*form1)->font().pixelSize(), 20);
    EXPECT_EQ(form4->Edit1()->font().pixelSize(), 20);
}

TEST_F(TextTool, LabelIsDraggedOnlyWithTheTextToolAndStaysInTheArea)
{
    Show(Solid(400, 300, kWhite));
    form1->Texte1Click();
    form4->Edit1()->setText(QStringLiteral("Texte"));
    QCursor::setPos(form1->mapToGlobal(QPoint(200, 150)));
    form4->OKClick();
    FloatingLabel* label = Texte(*form1);
    QWidget* area = form1->ScrollBox1();
    // The label's position counts from inside the border of the area. Adding this offset gives
    // coordinates of the area itself, in which the limits below are stated.
    const QPoint border = area->contentsRect().topLeft();

    // Grabbed at (2, 2) and moved by (30, 20): the grabbed point follows.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    // Built by hand to carry the left button as held down. The point (32, 22) less the grabbed (2,
    // 2) is a move of (30, 20), which takes the label from (194, 95) to (224, 115).
    QMouseEvent move(QEvent::MouseMove, QPointF(32, 22), label->mapToGlobal(QPointF(32, 22)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(label, &move);
    EXPECT_EQ(label->pos(), QPoint(224, 115));
    EXPECT_EQ(Shape1(*form1)->pos(), label->pos());

    // Far beyond both corners while the button is still held, so that the limits decide the
    // position.
    for (QPoint by : {QPoint(-5000, -5000), QPoint(5000, 5000)}) {
        QMouseEvent far(QEvent::MouseMove, QPointF(by), label->mapToGlobal(QPointF(by)), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &far);
        const QRect outer = label->geometry().translated(border);
        if (by.x() < 0) {
            EXPECT_EQ(outer.topLeft(), QPoint(3, 3));
        } else {
            // right() and bottom() name the last pixel inside, hence the + 1 for the edge. The
            // label may touch the area's edge but not pass it, and has to come within one pixel of
            // it on the right.
            EXPECT_LE(outer.right() + 1, area->width());
            EXPECT_LE(outer.bottom() + 1, area->height());
            EXPECT_GE(outer.right() + 1, area->width() - 1);
        }
    }
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(Annotation(*form1).LabelDragging);

    // With another tool the label stays put.
    form1->Surligneur1Click();
    // The same press, move and release as before, now with the highlighter chosen.
    const QPoint before = label->pos();
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(2, 2));
    QApplication::sendEvent(label, &move);
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(32, 22));
    EXPECT_EQ(label->pos(), before);
}

TEST_F(TextTool, DoubleClickDrawsTheCurrentTextWhereTheLabelIs)
{
    const Bitmap white = Solid(400, 300, kWhite);
    Show(white);
    fakes.dialogs.fontAnswers.push_back(Red20());
    form4->Style_texteClick();
    form1->Texte1Click();
    form4->Edit1()->setText(QStringLiteral("Ab"));
    QCursor::setPos(form1->mapToGlobal(QPoint(200, 150)));
    form4->OKClick();
    FloatingLabel* label = Texte(*form1);
    // Label and picture are placed in the same parent, so the difference is the label's place
    // within the picture.
    const QPoint at = label->pos() - form1->Image1()->pos();
    // Edited again without confirming: the edited text is drawn.
    form4->Edit1()->setText(QStringLiteral("WWWW"));
    // The pending mark left by placing the label is cleared, so that the one checked below comes
    // from the drawing.
    form1->document().forgetEdit();

    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(label->isVisible());
    EXPECT_FALSE(Shape1(*form1)->isVisible());
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(form1->document().editPending());

    // The same text drawn on its own, with no background.
    Bitmap expected = white;
    // Draws the same string with the same font, colour and place onto a copy of the white picture.
    // With BrushClear no background is painted, and not a single pixel may differ.
    DrawingSurface surface;
    surface.Font = ToQFont(Red20());
    surface.BrushClear = true;
    surface.TextOut(expected, at, QStringLiteral("WWWW"), QColor(255, 0, 0));
    EXPECT_EQ(Differences(form1->picture(), expected), 0);
    int red = 0, changed = 0;
    const QFontMetrics metrics(ToQFont(Red20()));
    // The space the font's metrics give the text. Glyphs may reach slightly past their advance, so
    // two more columns are allowed on either side, but no more rows.
    const QRect box(at, QSize(metrics.horizontalAdvance(QStringLiteral("WWWW")), metrics.height()));
    const Bitmap& p = form1->picture();
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            // Adds 1 for a pixel of pure red. Smoothed glyph edges are mixed with white and count
            // as changed only.
            red += p.pixel(x, y) == kRed;
            if (p.pixel(x, y) != kWhite) {
                ++changed;
                EXPECT_TRUE(box.adjusted(-2, 0, 2, 0).contains(x, y)) << x << "," << y;
            }
        }
    EXPECT_GT(red, 40);                             // the chosen colour
    EXPECT_LT(changed, box.width() * box.height() / 2); // the picture shows between the glyphs
    EXPECT_GT(box.width(), label->width());          // wider than the confirmed "Ab"
}

// The label shows the text as it will be drawn in: in the font's colour,
// readable over a light picture.
TEST_F(TextTool, LabelShowsTheTextInTheFontColour)
{
    Show(Solid(400, 300, kWhite));
    form4->Edit1()->setText(QStringLiteral("WWWW"));
    // Places the label again and takes the picture from the main window, not from the label alone,
    // so that whatever lies behind or over the label is included. One pixel is cut off on each
    // side to leave out the frame.
    auto shown = [this] {
        form1->Texte1Click();
        QCursor::setPos(form1->mapToGlobal(QPoint(200, 150)));
        form4->OKClick();
        FloatingLabel* label = Texte(*form1);
        // What the screen shows where the label is, frame excepted.
        return form1->grab(QRect(label->mapTo(form1.get(), QPoint(0, 0)), label->size()).adjusted(1, 1, -1, -1))
            .toImage();
    };
    // Number of pixels for which the test holds.
    auto count = [](const QImage& image, auto&& test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += test(QColor(image.pixel(x, y)));
        return n;
    };

    // The first time: the window text colour.
    const QImage plain = shown();
    // Smoothed edges come out lighter, so just the dark core of the glyphs counts, and a modest
    // minimum is enough.
    EXPECT_GT(count(plain, [](QColor c) { return qGray(c.rgb()) < 64; }), 20);

    fakes.dialogs.fontAnswers.push_back(Red20());
    form4->Style_texteClick();
    const QImage red = shown();
    EXPECT_GT(count(red, [](QColor c) { return c == QColor(255, 0, 0); }), 40);
}

TEST_F(TextTool, TextEntersTheHistoryAtTheNextRelease)
{
    const Bitmap white = Solid(300, 200, kWhite);
    Show(white);
    // Gives the history one recorded step, so that the undo below has something to go back over.
    Drag({10, 150}, {{40, 150}}); // a first recorded edit
    const Bitmap edited = form1->picture();
    form1->Texte1Click();
    form4->Edit1()->setText(QStringLiteral("Ici"));
    QCursor::setPos(form1->mapToGlobal(QPoint(100, 100)));
    form4->OKClick();
    form1->TexteDblClick();
    const Bitmap withText = form1->picture();
    ASSERT_NE(withText, edited);

    // Undo before any release: the text is lost with the last edit.
    form1->Dfaire1Click();
    // The undo goes back to the white picture and not to the state before the text: the text was
    // no step of its own, so the step undone is the drag.
    EXPECT_EQ(form1->picture(), white);

    // Again, then a plain click of the highlighter records it.
    form1->Rfaire1Click();
    // The redo has brought the drag back without the text. The dialog still holds "Ici", so
    // confirming it places the same text again.
    form4->OKClick();
    form1->TexteDblClick();
    const int count = form1->history().count();
    form1->Surligneur1Click();
    // A press and release without a move. The release records the picture with the pending text as
    // a new step.
    Drag({250, 190}, {});
    EXPECT_EQ(form1->history().count(), count + 1);
    // Steps count from 0, so the old count is the index of the new one.
    EXPECT_EQ(form1->history().at(count), form1->picture());
    EXPECT_NE(form1->picture(), edited);
}

// The desktop's font chooser: a colour is offered beside the fonts, and
// cancelling gives nothing back.
TEST(FontChooser, OffersAColourAndCancelGivesNothing)
{
    TestApp();
    QtDialogs dialogs;
    FontChoice initial;
    initial.family = "DejaVu Sans";
    initial.pixelSize = 11;
    initial.color = RGB(0, 0, 0);

    // Has to be called before chooseFont, which blocks until its dialog is closed. The zero timer
    // fires in the dialog's own event loop, where the dialog is the active modal widget.
    auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            if (!accept) {
                static_cast<QDialog*>(dialog)->reject();
                return;
            }
            auto* fonts = dialog->findChild<QFontDialog*>();
            ASSERT_NE(fonts, nullptr);
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPointSize(14);
            f.setUnderline(true);
            fonts->setCurrentFont(f);
            // The colour button opens the colour chooser; pick blue there.
            QTimer::singleShot(0, [] {
                // This timer is set before the click, because the click does not return until the
                // colour chooser is closed. When it fires, the colour chooser is the active modal
                // widget.
                auto* colours = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(colours, nullptr);
                colours->setCurrentColor(QColor(0, 0, 255));
                colours->accept();
            });
            dialog->findChild<QPushButton*>(QStringLiteral("colour"))->click();
            // Reached once the colour has been accepted, so the font and the colour are confirmed
            // together.
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    };
    answer(false);
    EXPECT_FALSE(dialogs.chooseFont(initial).has_value());
    answer(true);
    const std::optional<FontChoice> chosen = dialogs.chooseFont(initial);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->family, "DejaVu Sans");
    // The size comes back in points as set in the dialog, although the initial font was given as
    // 11 pixels.
    EXPECT_EQ(chosen->pointSize, 14);
    EXPECT_TRUE(chosen->underline);
    EXPECT_EQ(chosen->color, RGB(0, 0, 255));
}
