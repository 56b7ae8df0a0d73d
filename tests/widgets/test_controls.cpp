// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/controls/Buttons.h"
#include "app/controls/SpinEdit.h"
#include "app/controls/TrackBar.h"
#include "support/QtTestApp.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Exercises the number field, slider, check box and radio buttons on their own, both through their
// setters and through simulated keys and mouse. Each test builds its controls as children of one
// plain window, which owns and deletes them. Tests that need keyboard focus call Show first, and
// signal spies count what the controls report.
class Controls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt allows no widget before the application object exists.
        TestApp();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
    }
    void Show()
    {
        window->show();
        window->activateWindow();
        // Focus changes reach the controls once the window is active, hence the wait. A failed
        // assertion here leaves Show but not the calling test, which goes on and fails at its own
        // checks.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(Controls, SpinEditReadsTheIntegerOfItsTextOrItsMinimum)
{
    auto* spin = new SpinEdit(window.get(), 1, 10, 3);
    // Value() reads any whole number, even outside the range 1 to 10, as 25 and -4 show. Text that
    // is not one, or that exceeds 32 bits, reads as the minimum, 1.
    const struct {
        const char* text;
        int value;
    } cases[] = {{"7", 7}, {"25", 25}, {"-4", -4}, {"+5", 5}, {"007", 7}, {"", 1}, {"-", 1},
                 {"+", 1}, {"1.5", 1}, {"2-", 1}, {"+-3", 1}, {"99999999999", 1}};
    for (const auto& c : cases) {
        spin->SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(spin->Value(), c.value) << c.text;
        EXPECT_EQ(spin->Text(), QString::fromLatin1(c.text)) << "kept as typed";
    }
    // Unlike typed text, a value set by the program is clamped at once.
    spin->SetValue(50);
    EXPECT_EQ(spin->Text(), QStringLiteral("10"));
    spin->SetValue(-5);
    EXPECT_EQ(spin->Text(), QStringLiteral("1"));
}

TEST_F(Controls, SpinEditTakesOnlyNumberCharactersAndItsLength)
{
    auto* spin = new SpinEdit(window.get(), 1, 100, 16);
    // The locale is fixed because the accepted decimal sign depends on it: a comma in French.
    spin->setLocale(QLocale(QLocale::French));
    spin->SetMaxLength(2);
    Show();
    spin->setFocus();
    spin->SetText(QString());
    // The letter is refused without using up any of the two characters allowed.
    QTest::keyClicks(spin, "a1");
    QTest::keyClicks(spin, "9");
    EXPECT_EQ(spin->Text(), QStringLiteral("19")) << "two characters at most";
    spin->SetValue(100);
    EXPECT_EQ(spin->Text(), QStringLiteral("100")) << "the program is not limited";

    auto* wide = new SpinEdit(window.get(), 0, 0, 400);
    wide->setLocale(QLocale(QLocale::French));
    wide->setFocus();
    wide->SetText(QString());
    QTest::keyClicks(wide, "x1,2.-+e5 ");
    // Keys are filtered one at a time, so the result need not be a valid number. The x, the point,
    // the e and the space are dropped.
    EXPECT_EQ(wide->Text(), QStringLiteral("1,2-+5")) << "digits, signs and the decimal comma";
}

TEST_F(Controls, SpinEditBringsItsValueIntoRangeOnStepAndFocusLoss)
{
    auto* spin = new SpinEdit(window.get(), 1, 10, 3);
    // Equal bounds, here 0 and 0, mean no bounds at all.
    auto* wide = new SpinEdit(window.get(), 0, 0, 400);
    auto* other = new QLineEdit(window.get());
    other->move(0, 100);
    QSignalSpy exits(spin, &SpinEdit::Exit);
    Show();

    const struct {
        const char* typed;
        const char* afterExit;
        const char* afterUp;
    } bounded[] = {{"25", "10", "10"}, {"0", "1", "1"}, {"abc", "abc", "2"}, {"7", "7", "8"}, {"-3", "1", "1"}};
    for (const auto& c : bounded) {
        spin->setFocus();
        spin->SetText(QString::fromLatin1(c.typed));
        other->setFocus();
        EXPECT_EQ(spin->Text(), QString::fromLatin1(c.afterExit)) << c.typed;
        // Typed again, since the loss of focus may have corrected the text and the step must start
        // from the raw entry.
        spin->SetText(QString::fromLatin1(c.typed));
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        EXPECT_EQ(spin->Text(), QString::fromLatin1(c.afterUp)) << c.typed;
        other->setFocus();
    }
    // Each row takes the focus away twice, once before the step and once after it, so five rows
    // give 10.
    EXPECT_EQ(exits.count(), 2 * int(std::size(bounded)));

    // No bounds: zero and negatives stay; steps stop at the 32-bit ends.
    for (const char* typed : {"0", "-20", "123456"}) {
        wide->setFocus();
        wide->SetText(QString::fromLatin1(typed));
        other->setFocus();
        EXPECT_EQ(wide->Text(), QString::fromLatin1(typed));
    }
    wide->SetValue(INT32_MAX);
    wide->stepBy(1);
    EXPECT_EQ(wide->Value(), INT32_MAX);
    wide->SetValue(-1);
    wide->stepBy(1);
    EXPECT_EQ(wide->Value(), 0);
}

TEST_F(Controls, TrackBarClampsAndReportsOnlyRealChanges)
{
    auto* bar = new TrackBar(window.get(), 1, 100, 100);
    QSignalSpy changes(bar, &TrackBar::Change);
    // 250 is clamped to 100, where the bar already stands, so nothing is reported.
    bar->SetPosition(250);
    bar->SetPosition(100);
    EXPECT_EQ(changes.count(), 0);
    bar->SetPosition(0);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(changes.count(), 1);
    bar->setSingleStep(2);
    Show();
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    // One key press moves by the single step set above, from 1 to 3.
    EXPECT_EQ(bar->Position(), 3);
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(Controls, CheckBoxRunsItsHandlerOnEveryChangeAndTellsEveryRelease)
{
    auto* box = new CheckBox(QStringLiteral("Redim."), window.get());
    box->setGeometry(10, 10, 120, 20);
    QSignalSpy clicks(box, &CheckBox::Click);
    std::vector<std::pair<Qt::MouseButton, bool>> ups;
    // Records the state at the moment of the signal, which shows whether the toggle came before or
    // after it.
    QObject::connect(box, &CheckBox::MouseUp, [&](Qt::MouseButton b) { ups.push_back({b, box->Checked()}); });
    box->SetChecked(true);
    box->SetChecked(true);
    EXPECT_EQ(clicks.count(), 1) << "the program's change, once";
    box->SetChecked(false);
    Show();

    QTest::mouseClick(box, Qt::RightButton, {}, QPoint(8, 10));
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 10));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_EQ(ups.size(), 2u) << "the keyboard releases no mouse button";
    EXPECT_EQ(ups[0], std::make_pair(Qt::RightButton, false)) << "a right button does not toggle";
    EXPECT_EQ(ups[1], std::make_pair(Qt::LeftButton, true)) << "the click has toggled first";
    EXPECT_FALSE(box->Checked());
    // Two changes by the program, one by the left click and one by the space bar. The repeated
    // SetChecked(true) and the right click add none.
    EXPECT_EQ(clicks.count(), 4);
}

TEST_F(Controls, RadioButtonsOfOneParentFormOneGroupThatMayBeEmpty)
{
    RadioButton* r[4];
    for (int i = 0; i < 4; ++i) {
        r[i] = new RadioButton(QStringLiteral("r%1").arg(i), window.get());
        r[i]->setGeometry(10, 10 + 25 * i, 100, 20);
    }
    auto* elsewhere = new QWidget(window.get());
    auto* apart = new RadioButton(QStringLiteral("apart"), elsewhere);
    apart->SetChecked(true);
    r[0]->SetChecked(true);
    r[2]->SetChecked(true);
    EXPECT_FALSE(r[0]->Checked());
    EXPECT_TRUE(r[2]->Checked());
    EXPECT_TRUE(apart->Checked()) << "another parent, another group";
    // A plain Qt button in an exclusive group refuses to be unchecked this way; this control must
    // allow it, leaving the group with no choice made.
    r[2]->SetChecked(false);
    for (auto* b : r)
        EXPECT_FALSE(b->Checked());
    Show();
    QTest::mouseClick(r[1], Qt::LeftButton, {}, QPoint(8, 10));
    QTest::mouseClick(r[1], Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(r[1]->Checked()) << "a click on the checked one keeps it";
    QTest::mouseClick(r[3], Qt::LeftButton, {}, QPoint(8, 10));
    EXPECT_TRUE(r[3]->Checked());
    EXPECT_FALSE(r[1]->Checked());
}
