// SPDX-License-Identifier: GPL-3.0-or-later
// One settings file, one saving format: the settings window, the save rule
// and the command line's numbered saving all read the same choice from it,
// for every combination of the four format keys.
#include "core/app/CommandLineCapture.h"
#include "app/TForm1.h"
#include "platform/doubles/Doubles.h"
#include "core/settings/SaveFormat.h"
#include "settings/TForm5.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ekx;
using namespace ekx::testing;

// One main window serves all rounds, while the file and the settings window are made anew for
// each. The checked button is the reference that the other two readers are compared with.
TEST(SettingsFormat, WindowRuleAndCommandLineAgreeOnEveryCombination)
{
    TestApp();
    PrivateRuntimeDir runtime;
    TempDir config, files;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    FakeServices fakes;
    TForm1 form1(fakes.services());
    const std::string ini = files / "Ekranix.ini";
    const char* keys[] = {"png_256", "jpg", "bmp", "png_8"};
    // Bit k of the counter is the value of keys[k]. For example 5, binary 0101, writes png_256=1,
    // jpg=0, bmp=1 and png_8=0.
    for (int bits = 0; bits < 16; ++bits) {
        std::string text = "[Options]\n";
        for (int k = 0; k < 4; ++k)
            text += std::string(keys[k]) + "=" + ((bits >> k) & 1 ? "1" : "0") + "\n";
        SCOPED_TRACE(text);
        std::ofstream(ini, std::ios::binary) << text;
        TForm5 form5(&form1, ini);
        form1.setForms(nullptr, nullptr, nullptr, &form5);

        std::optional<ImageFormat> shown;
        int checked = 0;
        const std::pair<RadioButton*, ImageFormat> buttons[] = {{form5.format_png_256, ImageFormat::Png},
                                                              {form5.Format_png_8, ImageFormat::Png8},
                                                              {form5.Format_jpg, ImageFormat::Jpeg},
                                                              {form5.Format_bmp, ImageFormat::Bmp}};
        for (const auto& [button, format] : buttons)
            if (button->isChecked())
                ++checked, shown = format;
        // Even with several keys at 1 no more than one button may be checked; otherwise shown
        // would hold just the last one found.
        ASSERT_LE(checked, 1);

        const StoredOptions stored = ReadStoredOptions(IniFile(ini));
        // With no button checked, both optionals have to be empty.
        EXPECT_EQ(ChosenSaveFormat(stored), shown);
        const std::optional<ImageFormat> cli = StoredFormat(stored);
        ASSERT_EQ(cli.has_value(), shown.has_value());
        if (shown) {
            const ImageFormat same[] = {ImageFormat::Png, ImageFormat::Png8, ImageFormat::Jpeg, ImageFormat::Bmp};
            // The format shown serves as the index, so the array must keep the order of the
            // enumerators.
            EXPECT_EQ(*cli, same[static_cast<int>(*shown)]);
        }
        // The settings window ends with this round, so the main window must let go of its pointer
        // first.
        form1.setForms(nullptr, nullptr, nullptr, nullptr);
    }
}
