// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that hand the picture to other programs, over the doubles:
// their messages, the working files they write, the application minimised
// and brought back, the mail client's answers.
#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/FileIO.h"
#include "core/output/JpegWriter.h"
#include "output/SendMailByMapi.h"
#include "support/MainWindowFixture.h"
#include "support/Pictures.h"

#include <QImage>

#include <filesystem>

using namespace ekx;
using namespace ekx::testing;

namespace {

// Runs the copy, external program and mail commands of the main form against the fakes, then
// compares what the fakes recorded with the files in the working folder. A test first puts a
// picture in form1 and, for mail, picks a format on form5, since the command works from both when
// it starts. The fakes keep one set of lists for a whole test, so loops over several cases clear
// the list they count. The onMail and onMessage hooks run in the middle of a command, where a
// passing state such as the minimised window can be sampled.
class HandOff : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        form1->show();
    }
    void SelectFormat(RadioButton* format)
    {
        // Each button is set explicitly, so a null format matches none and asks for all four to be
        // unchecked.
        for (RadioButton* r : {form5->format_png_256, form5->Format_png_8, form5->Format_jpg, form5->Format_bmp})
            r->SetChecked(r == format);
    }
    std::vector<std::string> WorkingFiles()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(WorkingDir()))
            names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HandOff, WithoutAPictureOnlyTheMessage)
{
    const struct {
        void (TForm1::*command)();
        const char* text;
    } cases[] = {
        {&TForm1::copy_clipboardClick, "Il n'y a pas de capture à coller dans le presse papier!"},
        {&TForm1::appli_externClick, "Il n'y a pas de capture à expédier"},
        {&TForm1::mailClick, "Il n'y a pas de capture à expédier"},
    };
    for (const auto& c : cases) {
        // Cleared so that the single message counted below belongs to this command.
        fakes.dialogs.messages.clear();
        (form1.get()->*c.command)();
        ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
        EXPECT_EQ(fakes.dialogs.messages[0].text, c.text);
        EXPECT_FALSE(form1->isMinimized());
    }
    // These lists are not cleared between the cases, so one look after the loop covers the three
    // commands.
    EXPECT_TRUE(fakes.clipboard.images.empty());
    EXPECT_TRUE(fakes.shell.opened.empty());
    EXPECT_TRUE(fakes.shell.mails.empty());
    EXPECT_TRUE(WorkingFiles().empty());
}

TEST_F(HandOff, CopyPlacesThePictureOrReportsTheBusyClipboard)
{
    form1->SetPicture(Pattern(640, 480));
    form1->copy_clipboardClick();
    ASSERT_EQ(fakes.clipboard.images.size(), 1u);
    EXPECT_EQ(fakes.clipboard.images[0], form1->picture());

    fakes.clipboard.fails = true;
    // The failing copy goes through the button's click instead of a direct call, so the message
    // has to come by the path a user takes. The image count stays at 1 because the failed copy is
    // not recorded.
    form1->Button("copy_clipboard")->click();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Impossible d'ouvrir le presse-papiers.");
    EXPECT_EQ(fakes.clipboard.images.size(), 1u);
    EXPECT_TRUE(WorkingFiles().empty()) << "nothing goes to disk";
}

TEST_F(HandOff, ExternalProgramOpensTheBmpAndLeavesUsMinimised)
{
    // The odd width exercises BMP row padding: 33 pixels of three bytes make 99, and a row is
    // stored in multiples of four, so 100.
    form1->SetPicture(Pattern(33, 17));
    form1->appli_externClick();
    const std::string path = WorkingDir() + "ekranix.bmp";
    EXPECT_EQ(fakes.shell.opened, std::vector<std::string>{path});
    EXPECT_EQ(LoadBmpFile(path), form1->picture());
    EXPECT_TRUE(form1->isMinimized());
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

// Each format: its working file, what is in it, and the application
// minimised and disabled while the client has the message.
TEST_F(HandOff, MailAttachesTheSelectedFormat)
{
    const Bitmap picture = Pattern(120, 90);
    form1->SetPicture(picture);
    // Set once for all the cases; the JPEG case compares against an encoding at this same 37.
    form5->jpg_compression->SetPosition(37);
    const struct {
        RadioButton* format;
        const char* file;
    } cases[] = {
        {form5->format_png_256, "ekranix.png"},
        {form5->Format_png_8, "ekranix.png"},
        {form5->Format_jpg, "ekranix.jpg"},
        {form5->Format_bmp, "ekranix1.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Both PNG cases write the same name, so the old file has to go or the second case could
        // read the first one's output.
        DeleteWorkingFiles();
        fakes.shell.mails.clear();
        SelectFormat(c.format);
        bool minimizedAndDisabled = false;
        // Sampled inside the hook because the window is back to normal by the time mailClick
        // returns. The flag lives for one pass of the loop, and the next pass installs a hook with
        // its own.
        fakes.shell.onMail = [&](const MailMessage&) {
            minimizedAndDisabled = form1->isMinimized() && !form1->isEnabled() && !form5->isEnabled();
        };
        form1->mailClick();

        const std::string path = WorkingDir() + c.file;
        ASSERT_EQ(fakes.shell.mails.size(), 1u);
        const MailMessage& mail = fakes.shell.mails[0];
        EXPECT_EQ(mail.attachments, std::vector<std::string>{path});
        EXPECT_TRUE(mail.to.empty() && mail.subject.empty() && mail.body.empty());
        EXPECT_EQ(WorkingFiles(), std::vector<std::string>{c.file}) << "only the attachment is written";
        EXPECT_TRUE(minimizedAndDisabled);
        EXPECT_FALSE(form1->isMinimized());
        EXPECT_TRUE(form1->isEnabled());
        // Reducing to 8 bits or compressing must work on a copy, never on the picture shown.
        EXPECT_EQ(form1->picture(), picture) << "the picture keeps its colours";

        const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
        if (c.format == form5->format_png_256 || c.format == form5->Format_png_8) {
            QImage png;
            ASSERT_TRUE(png.loadFromData(bytes.data(), int(bytes.size()), "PNG"));
            // The colour type is at offset 25: 8 bytes of signature, 8 of chunk length and name, 4
            // of width, 4 of height and 1 of bit depth come first. Type 3 is a palette, 2 is plain
            // RGB.
            ASSERT_GE(bytes.size(), 26u);
            const bool indexed = c.format == form5->Format_png_8;
            EXPECT_EQ(bytes[25], indexed ? 3 : 2) << "PNG colour type";
            EXPECT_EQ(png.format() == QImage::Format_Indexed8, indexed);
            if (!indexed) {
                EXPECT_EQ(png.convertToFormat(QImage::Format_RGB888).pixel(7, 5),
                          qRgb(54, 86, 3)); // Pattern's pixel (7, 5)
            }
        } else if (c.format == form5->Format_jpg) {
            EXPECT_EQ(bytes, EncodeJpeg(picture, 37)) << "the track bar's quality";
        } else {
            EXPECT_EQ(LoadBmpFile(path), picture);
        }
    }
}

TEST_F(HandOff, MailWithoutAFormatOrAWritableFileBringsTheApplicationBack)
{
    form1->SetPicture(Pattern(10, 10));
    SelectFormat(nullptr);
    form1->mailClick();
    EXPECT_TRUE(fakes.shell.mails.empty());
    EXPECT_TRUE(WorkingFiles().empty());
    EXPECT_FALSE(form1->isMinimized());

    // A folder where the file should go: the write fails, and is reported.
    SelectFormat(form5->Format_bmp);
    // A folder of that name blocks the write even when the tests run as root, which a read-only
    // file would not.
    std::filesystem::create_directory(WorkingDir() + "ekranix1.bmp");
    form1->Button("mail")->click();
    EXPECT_TRUE(fakes.shell.mails.empty());
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    // Just the file name is looked for, so the rest of the wording is free to change.
    EXPECT_NE(fakes.dialogs.messages[0].text.find("ekranix1.bmp"), std::string::npos)
        << fakes.dialogs.messages[0].text;
    EXPECT_FALSE(form1->isMinimized());
}

TEST_F(HandOff, UnreachableMailClientGivesTheErrorBoxThenTheApplicationBack)
{
    form1->SetPicture(Pattern(10, 10));
    SelectFormat(form5->Format_bmp);
    fakes.shell.mailFails = true;
    bool minimizedDuringBox = false;
    // The box has to come while the window is still minimised, with the restore after it, so the
    // state is read when the message is shown.
    fakes.dialogs.onMessage = [&](const std::string&) { minimizedDuringBox = form1->isMinimized(); };
    form1->mailClick();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Error while trying to send email");
    EXPECT_EQ(fakes.dialogs.messages[0].caption, "Error");
    EXPECT_EQ(fakes.dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(minimizedDuringBox);
    EXPECT_FALSE(form1->isMinimized());
    EXPECT_TRUE(form1->isEnabled());
}

} // namespace
