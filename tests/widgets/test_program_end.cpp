// SPDX-License-Identifier: GPL-3.0-or-later
// The end of the program is not a close of the settings window: closing the
// main window while the settings are open ends the program at once, with no
// check, no message and nothing written, whatever the settings hold.
#include "core/FileIO.h"
#include "support/MainWindowFixture.h"

#include <QTimer>

#include <filesystem>

using namespace ekx;
using namespace ekx::testing;

namespace {

class ProgramEnd : public MainWindowTest {
protected:
    // Runs the event loop until the program ends; false when it did not end
    // within a few seconds.
    bool RunUntilEnd(const std::function<void()>& action)
    {
        bool ended = true;
        QTimer::singleShot(0, form1.get(), action);
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            ended = false;
            QCoreApplication::exit(1);
        });
        watchdog.start(4000);
        QCoreApplication::exec();
        return ended;
    }
};

TEST_F(ProgramEnd, MainWindowClosedWithTheSettingsOpenEndsWithoutTheirCloseStep)
{
    const std::string ini = form5->IniPath();
    struct Case {
        const char* name;
        bool automaticSaving; // ticked with no folder nor name: their close is refused
    };
    for (const Case c : {Case{"plain", false}, Case{"refused", true}}) {
        std::filesystem::remove(ini);
        form1->show();
        form5->show();
        form5->mode_rafale->SetChecked(c.automaticSaving);
        form5->largeur_px->SetValue(321);
        EXPECT_TRUE(RunUntilEnd([&] { form1->close(); })) << c.name;
        EXPECT_FALSE(form1->isVisible()) << c.name;
        EXPECT_FALSE(form5->isVisible()) << c.name;
        EXPECT_TRUE(fakes.dialogs.messages.empty()) << c.name;
        EXPECT_FALSE(FileExists(ini)) << c.name;
    }
}

} // namespace
