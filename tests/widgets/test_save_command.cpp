// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StatusBar.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "core/settings/BurstCounter.h"
#include "support/MainWindowFixture.h"
#include "support/Shell.h"

#include <sys/mount.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace ekx;
using namespace ekx::testing;
namespace fs = std::filesystem;

namespace {

// What an independent reader sees in a file: ImageMagick's idea of its
// format and its pixels.
std::string Format(const std::string& path) { return Capture("identify -format '%m' '" + path + "' 2>&1"); }

// Reads the file back through ImageMagick as raw RGB, three bytes a pixel, row by row from the
// top. A file that cannot be decoded or has another size gives an empty bitmap, so the comparison
// with the expected picture fails.
Bitmap Decoded(const std::string& path, int w, int h)
{
    const std::string rgb = Capture("convert '" + path + "' -depth 8 rgb:- 2>/dev/null");
    Bitmap b(w, h);
    // 64 x 40 needs exactly 7680 bytes. This check also keeps the loop below from reading past the
    // end of the string.
    if (rgb.size() != static_cast<std::size_t>(w) * h * 3)
        return Bitmap();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned, so that bytes above 127 do not turn negative. In a picture 64 wide, pixel
            // (2, 1) starts at byte 3 * (64 + 2) = 198.
            const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 3 * (y * w + x);
            b.setPixel(x, y, RGB(p[0], p[1], p[2]));
        }
    return b;
}

std::string Q(const QString& s) { return s.toStdString(); }

// Fixture for the save command, with a known picture, an empty folder of its own and helpers that
// switch to automatic saving, plant existing files and read the status panel.
class Save : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // Each pixel gets its own colour, since x * 4 stays within 252 and y * 6 within 234, so a
        // shifted or mirrored file would not compare equal. The 2560 colours are also more than a
        // 256-colour palette can hold.
        picture = Bitmap(64, 40);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, RGB(std::uint8_t(x * 4), std::uint8_t(y * 6), std::uint8_t(x ^ y)));
        form1->SetPicture(picture);
        form1->PushSnapshot();
        // The counter is a global that outlives the fixture, so a number left by an earlier test
        // would change the file names here.
        BurstCounter = 0;
    }
    // Switches form5 to automatic saving into the temporary folder. The check box has the opposite
    // sense of the parameter: ticked means that no message follows the save.
    void Automatic(const std::string& name, bool confirm = true)
    {
        form5->BurstFolder = folder.path();
        form5->rep_enregitr->SetCaption(QString::fromStdString(folder.path()));
        form5->nom_fich_rafale->SetText(QString::fromStdString(name));
        form5->comfirm_enregistr->SetChecked(!confirm);
        form5->mode_rafale->blockSignals(true); // no folder chooser in these tests
        form5->mode_rafale->SetChecked(true);
        form5->mode_rafale->blockSignals(false);
    }
    // The default content is a single byte, so a file size of 1 later proves that the file was
    // left alone.
    void Touch(const std::string& name, const std::string& content = "x")
    {
        std::ofstream(folder / name) << content;
    }
    std::string Panel3() { return Q(StatusBar1(*form1)->panelText(3)); }

    TempDir folder;
    Bitmap picture;
};

} // namespace

TEST_F(Save, NothingToSave)
{
    form1->SetPicture(Bitmap());
    // A marker text: finding it unchanged shows that the save gave up before writing to the panel.
    StatusBar1(*form1)->setPanelText(3, QStringLiteral("avant"));
    form1->save_Click();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Pas de capture à sauvegarder!");
    EXPECT_EQ(Panel3(), "avant");
}

TEST_F(Save, AutomaticPngTakesTheFirstFreeNumber)
{
    Automatic("cap");
    Touch("cap_001.png");
    Touch("cap_002.png");
    form1->save_Click();
    const std::string path = folder / "cap_003.png";
    // The counter holds the number just used, not the next one; 001 and 002 were taken, so it ends
    // at 3.
    EXPECT_EQ(BurstCounter, 3);
    EXPECT_EQ(Panel3(), "Enr/sous :\n\r" + path);
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Capture enregistrée sous :\n\r" + path);
    EXPECT_NE(Capture("pngcheck '" + path + "'").find("OK"), std::string::npos);
    EXPECT_EQ(Decoded(path, 64, 40), picture);
    EXPECT_EQ(ReadWholeFile(folder / "cap_001.png").size(), 1u) << "never replaced";

    form1->save_Click();
    EXPECT_TRUE(FileExists(folder / "cap_004.png"));
    // The counter is shared between formats.
    form5->Format_jpg->SetChecked(true);
    form1->save_Click();
    // No JPEG exists yet, but the number still follows the PNG 004 instead of starting at 001.
    EXPECT_EQ(Format(folder / "cap_005.jpg"), "JPEG");
    EXPECT_EQ(Panel3(), "Enr/S:\n\r" + (folder / "cap_005.jpg"));
}

TEST_F(Save, AutomaticCountersAndReplacing)
{
    Automatic("cap", false);
    BurstCounter = 999;
    form1->save_Click();
    // Three digits are a minimum width, not a limit: 999 is followed by 1000.
    EXPECT_TRUE(FileExists(folder / "cap_1000.png"));
    EXPECT_TRUE(fakes.dialogs.messages.empty()) << "no confirmation asked";

    // Entering the name box starts again at 001; BMP replaces.
    form5->nom_fich_rafaleEnter();
    EXPECT_EQ(BurstCounter, 0);
    // Plants a file at the number about to be used. Unlike the first PNG format, which skips taken
    // numbers, BMP writes over it.
    Touch("cap_001.bmp");
    form5->Format_bmp->SetChecked(true);
    form1->save_Click();
    EXPECT_EQ(LoadBmpFile(folder / "cap_001.bmp"), picture);
    EXPECT_EQ(Panel3(), "Enr/sous :\n\r" + (folder / "cap_001.bmp"));

    // 8-bit PNG replaces too, leaves the panel empty and the picture whole.
    form5->nom_fich_rafaleEnter();
    Touch("cap_001.png");
    form5->Format_png_8->SetChecked(true);
    form1->save_Click();
    const std::string png8 = folder / "cap_001.png";
    // PLTE is the palette chunk of a PNG, which shows that the file really uses indexed colours.
    EXPECT_NE(Capture("pngcheck -v '" + png8 + "'").find("PLTE"), std::string::npos);
    EXPECT_EQ(Panel3(), "");
    // The reduction to a palette must not reach the picture in memory, nor add to the single
    // history entry from SetUp.
    EXPECT_EQ(form1->picture(), picture);
    EXPECT_EQ(form1->history().count(), 1);
    EXPECT_EQ(LoadBmpFile(runtime.workingFile("ekranix1.bmp")), picture);

    // No format selected: nothing written, the counter still moves.
    for (auto* b : {form5->format_png_256, form5->Format_png_8, form5->Format_jpg, form5->Format_bmp})
        b->SetChecked(false);
    const auto before = std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator());
    form1->save_Click();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), before);
    // The 8-bit save left the counter at 1 after the reset, and this save without a format moves
    // it to 2.
    EXPECT_EQ(BurstCounter, 2);
}

TEST_F(Save, DialogDecidesByFilterThenByExtension)
{
    struct Case { int index; const char* name; const char* format; };
    // Filters 1 and 2 give PNG whatever the extension. Under 3 and 4 the extension decides: .jpg
    // gives JPEG, while .JPG in capitals or no extension gives BMP.
    const Case cases[] = {
        {1, "a.jpg", "PNG"}, {2, "b.bmp", "PNG"}, {3, "photo.JPG", "BMP3"},
        {3, "c.jpg", "JPEG"}, {4, "x.jpg", "JPEG"}, {4, "noext", "BMP3"},
    };
    for (const Case& c : cases) {
        const std::string path = folder / c.name;
        // One answer is queued for each save; with none queued the dialog counts as cancelled.
        fakes.dialogs.saveAnswers.push_back(SaveChoice{path, c.index});
        form1->save_Click();
        EXPECT_EQ(Format(path), c.format) << c.index << " " << c.name;
        EXPECT_EQ(Panel3(), "Enr/S:\n\r" + path);
    }
    EXPECT_EQ(form1->picture(), picture);
    const SaveRequest& r = fakes.dialogs.saveRequests.back();
    EXPECT_EQ(r.filter, "Portable Network Graphics (*.png)|*.png|Portable Network Graphics 8 bits(*.png)|*.png|"
                        "jpg (*.jpg)|*.jpg|Windows Bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(r.defaultExt, "png");
    EXPECT_EQ(r.title, "Enregistrer la capture d'écran");
    EXPECT_TRUE(r.overwritePrompt);
    // The last request was made for "noext", before that name was accepted, so it still proposes
    // the name from the case before.
    EXPECT_EQ(r.fileName, folder / "x.jpg") << "opens on the last accepted name";
}

TEST_F(Save, DialogPreselectsTheSettingsFormatAndReportsCancels)
{
    form5->Format_jpg->SetChecked(true);
    form1->save_Click(); // cancelled, never accepted before
    // Filter indexes start at 1, which makes jpg the third entry of the filter list.
    EXPECT_EQ(fakes.dialogs.saveRequests.back().filterIndex, 3);
    // With no name accepted so far, the panel shows the prefix alone.
    EXPECT_EQ(Panel3(), "Enr/S:\n\r");

    form5->Format_bmp->SetChecked(true);
    fakes.dialogs.saveAnswers.push_back(SaveChoice{folder / "shot.png", 1});
    form1->save_Click();
    EXPECT_EQ(fakes.dialogs.saveRequests.back().filterIndex, 4);
    form1->save_Click(); // cancelled: the last accepted name again
    EXPECT_EQ(Panel3(), "Enr/S:\n\r" + (folder / "shot.png"));
}

TEST_F(Save, JpegQualityIsReadAtEachSave)
{
    form5->Format_jpg->SetChecked(true);
    form5->jpg_compression->SetPosition(100);
    fakes.dialogs.saveAnswers.push_back(SaveChoice{folder / "q100.jpg", 3});
    form1->save_Click();
    form5->jpg_compression->SetPosition(20);
    fakes.dialogs.saveAnswers.push_back(SaveChoice{folder / "q20.jpg", 3});
    form1->save_Click();
    // ImageMagick estimates the quality from the quantization tables in the file, so this checks
    // the encoding itself and not just the setting.
    EXPECT_EQ(Capture("identify -format '%Q' '" + (folder / "q100.jpg") + "'"), "100");
    EXPECT_EQ(Capture("identify -format '%Q' '" + (folder / "q20.jpg") + "'"), "20");
}

TEST_F(Save, AFailedSaveReportsTheFileAndDestroysNothing)
{
    // A missing folder: automatic and dialog modes alike.
    Automatic("cap");
    // Only the folder field changes, and the caption keeps the existing folder; the path in the
    // message shows which of them the save uses.
    form5->BurstFolder = folder / "missing";
    form1->Run([&] { form1->save_Click(); });
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_NE(fakes.dialogs.messages[0].text.find("missing/cap_001.png"), std::string::npos);
    EXPECT_EQ(Panel3(), "");

    // A full file system keeps the file that was there, and no litter.
    const std::string small = folder / "small";
    fs::create_directory(small);
    // Mounting needs privileges. Without them the rest is skipped, after the missing folder has
    // already been checked.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    std::ofstream(small + "/keep.png") << "precious";
    Bitmap big(800, 600); // noise: no format squeezes it into 64 KiB
    // A fixed seed gives the same noise in each run. The loop takes the top byte of the state
    // because the low bits of such a generator repeat after short periods.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < big.byteCount(); ++i) {
        seed = seed * 1664525u + 1013904223u;
        big.bits()[i] = std::uint8_t(seed >> 24);
    }
    form1->SetPicture(big);
    // Back to dialog mode, so that the queued answers below choose the file.
    form5->mode_rafale->SetChecked(false);
    for (int index : {1, 2, 4}) {
        fakes.dialogs.saveAnswers.push_back(SaveChoice{small + "/keep.png", index});
        // Cleared for each index, so that the count of one message belongs to this save alone.
        fakes.dialogs.messages.clear();
        form1->Run([&] { form1->save_Click(); });
        EXPECT_EQ(fakes.dialogs.messages.size(), 1u) << index;
        std::ifstream in(small + "/keep.png");
        std::string content((std::istreambuf_iterator<char>(in)), {});
        // Compared as a bool so that a failure prints the size and not the whole content of the
        // file.
        EXPECT_TRUE(content == "precious") << index << ": " << content.size() << " bytes";
        // A single entry means that no partial or temporary file stayed beside keep.png.
        EXPECT_EQ(std::distance(fs::directory_iterator(small), fs::directory_iterator()), 1) << index;
        EXPECT_EQ(form1->picture(), big);
    }
    ::umount(small.c_str());
}
