// SPDX-License-Identifier: GPL-3.0-or-later
// The toolbar without the mouse: Tab reaches every button, Space and Enter
// press it, and each command has a key of its own.
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <map>
#include <string>

using namespace ekx;
using namespace ekx::testing;

namespace {

struct Keys {
    const char* button;
    QList<QKeySequence> shortcuts;
};

// In the order of the bar; fenetre_reglages answers to the tool menu's Ctrl+R.
const Keys kButtons[] = {
    {"Capture_bureau", {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_Print)}},
    // Ctrl keys first: desktops take Print and its variants for themselves.
    {"Capture_fenetre", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::ALT | Qt::Key_Print)}},
    {"Capture_selection", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), QKeySequence(Qt::SHIFT | Qt::Key_Print)}},
    {"Insere_curseur", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)}},
    {"copy_clipboard", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
    {"appli_extern", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)}},
    {"mail", {QKeySequence(Qt::CTRL | Qt::Key_M)}},
    {"reload_", {QKeySequence(Qt::Key_F5)}},
    {"fenetre_reglages", {QKeySequence(Qt::CTRL | Qt::Key_R)}},
    {"save_", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
};

class ToolbarKeyboard : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        fakes.screen.screen = Bitmap(64, 48);
        form1->show();
        Activate();
    }

    // Commands open other windows (the zone overlay, the settings): put
    // the main window back in front before the next key.
    void Activate()
    {
        if (form3->isVisible())
            QTest::keyClick(form3.get(), Qt::Key_Escape);
        form3->hide();
        form5->hide();
        form1->show();
        QApplication::setActiveWindow(form1.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form1.get()));
    }

    static void Press(QWidget* target, const QKeySequence& key)
    {
        const QKeyCombination k = key[0];
        QTest::keyClick(target, k.key(), k.keyboardModifiers());
    }
};

} // namespace

TEST_F(ToolbarKeyboard, TabGoesAlongTheBar)
{
    QToolButton* first = form1->Button(kButtons[0].button);
    first->setFocus(Qt::TabFocusReason);
    for (const Keys& k : kButtons) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, form1->Button(k.button)) << k.button << " has not the focus: "
                                                    << (focused ? focused->objectName().toStdString() : "none");
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // And back.
    form1->Button("save_")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), form1->Button("fenetre_reglages"));
}

TEST_F(ToolbarKeyboard, SpaceAndEnterPressTheFocusedButton)
{
    for (const Keys& k : kButtons) {
        QToolButton* button = form1->Button(k.button);
        QSignalSpy clicked(button, &QToolButton::clicked);
        int presses = 0;
        for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
            button->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(button->hasFocus()) << k.button;
            QTest::keyClick(button, key);
            EXPECT_EQ(clicked.count(), ++presses) << k.button << " key " << key;
            Activate();
        }
    }
    // Three presses of the toggle: down, up, down.
    EXPECT_TRUE(form1->Button("Insere_curseur")->isChecked());
}

TEST_F(ToolbarKeyboard, EachCommandHasItsShortcut)
{
    for (const Keys& k : kButtons) {
        QToolButton* button = form1->Button(k.button);
        QSignalSpy clicked(button, &QToolButton::clicked);
        // The settings' key belongs to the tool menu, which runs the same command.
        const bool viaMenu = std::string(k.button) == "fenetre_reglages";
        for (const QKeySequence& key : k.shortcuts) {
            Press(form1->ScrollBox1(), key);
            if (viaMenu)
                EXPECT_TRUE(form5->isVisible()) << k.button;
            else
                EXPECT_EQ(clicked.count(), 1) << k.button << " " << key.toString().toStdString();
            clicked.clear();
            Activate();
        }
        // Screen readers name the button and its key.
        EXPECT_EQ(button->accessibleName(), button->toolTip()) << k.button;
        EXPECT_TRUE(button->accessibleDescription().contains(k.shortcuts.front().toString(QKeySequence::NativeText)))
            << k.button << ": " << button->accessibleDescription().toStdString();
    }
}

TEST_F(ToolbarKeyboard, NoKeyRunsTwoCommands)
{
    // Every key of the window, the tool menu's included: one command each.
    std::map<std::string, std::string> owner;
    for (const QAction* action : form1->actions()) {
        for (const QKeySequence& key : action->shortcuts()) {
            const auto [it, added] = owner.emplace(key.toString().toStdString(), action->objectName().toStdString());
            EXPECT_TRUE(added) << key.toString().toStdString() << " runs both " << it->second << " and "
                               << action->objectName().toStdString();
        }
    }
    // The toolbar's keys are all there, and the tool menu's.
    for (const char* key : {"Ctrl+Shift+F", "Ctrl+Shift+R", "Ctrl+N", "Ctrl+F", "Ctrl+R", "Ctrl+Shift+Z"})
        EXPECT_EQ(owner.count(key), 1u) << key;
}
