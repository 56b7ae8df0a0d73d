// SPDX-License-Identifier: GPL-3.0-or-later
// The hand-offs through the real xdg-open and xdg-email, to fake handlers
// registered in a private desktop (XDG_DATA_HOME, XDG_CONFIG_HOME, and
// XDG_DATA_DIRS holding only the MIME database, so no installed program
// answers): each receives the working file, checked with pngcheck and
// ImageMagick; without any handler the error box comes, then the window.
#include "annotate/TForm4.h"
#include "app/TForm1.h"
#include "core/app/WorkingDir.h"
#include "capture/TForm3.h"
#include "platform/doubles/Doubles.h"
#include "platform/qt/XdgShell.h"
#include "output/SendMailByMapi.h"
#include "resize/TForm2.h"
#include "settings/TForm5.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "x11/XServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ekx;
using namespace ekx::testing;

namespace {

std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

class RealHandOff : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(x.running());
        // Only our handlers, and a session with no desktop of its own.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "LXQT_SESSION_CONFIG", "MAILER"})
            ::unsetenv(name);
        ::setenv("BROWSER", "ekranix-test-no-browser", 1);
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (desktop / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", (desktop / "dirs").c_str(), 1);
        std::filesystem::create_directories(desktop / "data/applications");
        std::filesystem::create_directories(desktop / "dirs");
        std::filesystem::create_directory_symlink("/usr/share/mime", desktop / "dirs/mime");
        std::filesystem::create_directories(Config());

        form1 = std::make_unique<TForm1>(Services{fakes.screen, fakes.dialogs, fakes.pause, shell, fakes.clipboard});
        form2 = std::make_unique<TForm2>(form1.get());
        form3 = std::make_unique<TForm3>(form1.get());
        form4 = std::make_unique<TForm4>(form1.get());
        form5 = std::make_unique<TForm5>(form1.get());
        form1->setForms(form2.get(), form3.get(), form4.get(), form5.get());
        Bitmap picture(120, 90);
        for (int y = 0; y < 90; ++y)
            for (int xx = 0; xx < 120; ++xx)
                picture.setPixel(xx, y, RGB(std::uint8_t(xx * 2), std::uint8_t(y * 2), std::uint8_t(xx + y)));
        form1->SetPicture(picture);
        form1->show();
    }
    void TearDown() override
    {
        form5.reset();
        form4.reset();
        form3.reset();
        form2.reset();
        form1.reset();
    }

    std::string Config() const { return std::getenv("XDG_CONFIG_HOME"); }

    // A handler that writes its arguments to <name>.out, default for the types.
    std::string AddHandler(const std::string& name, const std::string& types)
    {
        const std::string script = desktop / name;
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        std::ofstream(desktop / ("data/applications/" + name + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << script << " %u\nMimeType=" << types
            << ";\n";
        std::ofstream list(Config() + "/mimeapps.list", std::ios::app);
        if (list.tellp() == 0)
            list << "[Default Applications]\n";
        list << types << "=" << name << ".desktop\n";
        return script + ".out";
    }

    // What the handler received, once it has run (the BMP viewer runs detached).
    std::string Received(const std::string& out)
    {
        QElapsedTimer wait;
        wait.start();
        while (!std::filesystem::exists(out) && wait.elapsed() < 20000) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        std::string got = Slurp(out);
        std::filesystem::remove(out);
        while (!got.empty() && got.back() == '\n')
            got.pop_back();
        return got;
    }

    void SelectFormat(RadioButton* format)
    {
        for (RadioButton* r : {form5->format_png_256, form5->Format_png_8, form5->Format_jpg, form5->Format_bmp})
            r->SetChecked(r == format);
    }

    XServer x;
    PrivateRuntimeDir runtime;
    TempDir desktop;
    FakeServices fakes;
    XdgShell shell;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm2> form2;
    std::unique_ptr<TForm3> form3;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm5> form5;
};

TEST_F(RealHandOff, DefaultBmpProgramGetsTheWorkingFile)
{
    const std::string out = AddHandler("fake-viewer", "image/bmp");
    form1->appli_externClick();
    EXPECT_EQ(Received(out), WorkingDir() + "ekranix.bmp");
    EXPECT_TRUE(form1->isMinimized());
}

// A program chosen by its path ("Autre programme…") where the path needs
// quoting in the entry: the entry rules keep it one word, where Debian's
// generic xdg-open split it at the space. The chooser opens the file with
// it, and the toolbar's command with the default it has become.
TEST_F(RealHandOff, ProgramChosenByAQuotedPathGetsTheWorkingFile)
{
    AddHandler("other-viewer", "image/bmp"); // the default until the user chooses
    std::filesystem::create_directories(desktop / "mes outils");
    const std::string program = desktop / "mes outils/my prog's.sh";
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.out.tmp\" && mv \"$0.out.tmp\" \"$0.out\"\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    fakes.dialogs.applicationAnswers.push_back(ApplicationChoice{"", program, ""});
    form5->PngSpeedButton1Click();
    const std::string bmp = WorkingDir() + "ekranix.bmp";
    EXPECT_EQ(Received(program + ".out"), bmp);
    form1->appli_externClick();
    EXPECT_EQ(Received(program + ".out"), bmp);
    EXPECT_FALSE(std::filesystem::exists(desktop / "other-viewer.out"));
}

TEST_F(RealHandOff, MailClientGetsEachFormat)
{
    const std::string out = AddHandler("fake-mail", "x-scheme-handler/mailto");
    form5->jpg_compression->SetPosition(42);
    const struct {
        RadioButton* format;
        const char* file;
        std::vector<std::string> check; // the command, the file appended
        const char* expected;           // in its output
    } cases[] = {
        {form5->format_png_256, "ekranix.png", {"pngcheck"}, "24-bit RGB"},
        {form5->Format_png_8, "ekranix.png", {"pngcheck"}, "8-bit palette"},
        {form5->Format_jpg, "ekranix.jpg", {"identify", "-format", "%m %Q"}, "JPEG 42"},
        {form5->Format_bmp, "ekranix1.bmp", {"identify", "-format", "%m %wx%h %[type]"}, "BMP3 120x90 TrueColor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        SelectFormat(c.format);
        form1->mailClick();
        const std::string path = WorkingDir() + c.file;
        EXPECT_EQ(PercentDecoded(Received(out)), "mailto:?attach=" + path);
        std::vector<std::string> check = c.check;
        check.push_back(path);
        const std::string report = RunProcess(check, {}).out;
        EXPECT_NE(report.find(c.expected), std::string::npos) << report;
        EXPECT_FALSE(form1->isMinimized());
        EXPECT_TRUE(form1->isEnabled());
    }
    EXPECT_TRUE(fakes.dialogs.messages.empty());
}

TEST_F(RealHandOff, NoMailClientGivesTheErrorBox)
{
    SelectFormat(form5->Format_jpg);
    form1->mailClick();
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Error while trying to send email");
    EXPECT_EQ(fakes.dialogs.messages[0].caption, "Error");
    EXPECT_EQ(fakes.dialogs.messages[0].icon, MessageIcon::Error);
    EXPECT_FALSE(form1->isMinimized());
    EXPECT_TRUE(form1->isEnabled());
}

// What the mail hand-off returns, through the real xdg-email: 0 when a client
// took the message, xdg-email's own status when it refused it (a missing
// attachment: 2) with no box, and the error box when no client could run.
TEST_F(RealHandOff, SendMailResults)
{
    const std::string file = desktop / "capture.png";
    std::ofstream(file) << "x";
    Services services{fakes.screen, fakes.dialogs, fakes.pause, shell, fakes.clipboard};

    const std::string out = AddHandler("fake-mail", "x-scheme-handler/mailto");
    EXPECT_EQ(SendMailByMapi(form1.get(), {"attachment0=" + file, "Subject=Capture"}, services), 0u);
    EXPECT_EQ(PercentDecoded(Received(out)), "mailto:?subject=Capture&attach=" + file);
    EXPECT_TRUE(fakes.dialogs.messages.empty());

    const std::string missing = desktop / "parti.png";
    EXPECT_EQ(SendMailByMapi(form1.get(), {"attachment0=" + missing}, services), 2u);
    EXPECT_TRUE(fakes.dialogs.messages.empty());
    EXPECT_FALSE(std::filesystem::exists(out)) << "the client was started all the same";
    EXPECT_TRUE(form1->isEnabled());

    // A client that fails to run.
    std::ofstream(desktop / "fake-mail") << "#!/bin/sh\nexit 1\n";
    EXPECT_EQ(SendMailByMapi(form1.get(), {"attachment0=" + file}, services), 0u);
    ASSERT_EQ(fakes.dialogs.messages.size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages[0].text, "Error while trying to send email");
    EXPECT_TRUE(form1->isEnabled());
}

TEST_F(RealHandOff, AccentsAndRecipientReachTheClientIntact)
{
    const std::string out = AddHandler("fake-mail", "x-scheme-handler/mailto");
    // A C locale would garble the accents on their way into the address.
    ::setenv("LC_ALL", "C", 1);
    const std::string file = desktop / "capture é.png";
    std::ofstream(file) << "x";
    shell.sendMail({"ami@example.org", "Écran & co", "Voilà ?", {file}});
    ::unsetenv("LC_ALL");
    const std::string got = Received(out);
    EXPECT_EQ(PercentDecoded(got), "mailto:?to=ami@example.org&subject=Écran & co&body=Voilà ?&attach=" + file) << got;
}

} // namespace
