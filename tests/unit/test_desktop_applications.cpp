// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DesktopApplications.h"

#include "core/Bmp.h"
#include "core/Errors.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ekx;
using ekx::testing::TempDir;

namespace {

void Spit(const std::string& path, const std::string& text)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string Entry(const std::string& name, const std::string& mime, const std::string& extra = "")
{
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + name + " %f\nIcon=" + name
        + "\nMimeType=" + mime + "\n" + extra;
}

std::vector<std::string> Ids(const std::vector<DesktopApplication>& apps)
{
    std::vector<std::string> out;
    for (const auto& a : apps)
        out.push_back(a.id);
    return out;
}

// A private desktop: user data and config folders plus one system folder.
struct Desktop {
    TempDir home, system, config;
    Desktop()
    {
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", system.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (config / "none").c_str(), 1);
    }
};

} // namespace

TEST(DesktopApplications, ListsTheApplicationsOfATypeDefaultFirst)
{
    Desktop d;
    Spit(d.system / "applications/viewer.desktop", Entry("Viewer", "image/png;image/bmp;"));
    Spit(d.system / "applications/kde/paint.desktop", Entry("Paint", "image/bmp;", "Name[fr]=Peinture\n"));
    Spit(d.system / "applications/text.desktop", Entry("Text", "text/plain;"));
    Spit(d.system / "applications/hidden.desktop", Entry("Hidden", "image/bmp;", "Hidden=true\n"));
    Spit(d.system / "applications/removed.desktop", Entry("Removed", "image/bmp;"));
    Spit(d.system / "applications/extra.desktop", Entry("Extra", "text/plain;"));
    Spit(d.system / "applications/gone.desktop", "not an entry");
    Spit(d.config / "mimeapps.list", "[Default Applications]\nimage/bmp=kde-paint.desktop;missing.desktop\n"
                                     "[Added Associations]\nimage/bmp=extra.desktop;\n"
                                     "[Removed Associations]\nimage/bmp=removed.desktop;\n");

    const auto apps = ApplicationsForMimeType("image/bmp");
    EXPECT_EQ(Ids(apps), (std::vector<std::string>{"kde-paint.desktop", "extra.desktop", "viewer.desktop"}));
    ASSERT_FALSE(apps.empty());
    EXPECT_EQ(apps[0].name, "Peinture");
    EXPECT_EQ(apps[0].icon, "Paint");

    // The user's own entry hides the system one of the same id.
    Spit(d.home / "data/applications/viewer.desktop", Entry("Mine", "image/bmp;"));
    EXPECT_EQ(FindDesktopApplication("viewer.desktop")->name, "Mine");
    EXPECT_FALSE(FindDesktopApplication("hidden.desktop"));
    EXPECT_FALSE(FindDesktopApplication("../viewer.desktop"));
}

TEST(DesktopApplications, AnyProgramBecomesAnEntryThatRunsExactlyIt)
{
    Desktop d;
    const std::string program = "/opt/my tools/edit$\"x\".sh";
    const DesktopApplication app = CreateDesktopEntry(program, "image/bmp");
    EXPECT_EQ(app.id, "ekranix-edit__x_.sh.desktop");
    std::ifstream in(d.home / ("data/applications/" + app.id));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Exec=\"/opt/my tools/edit\\\\$\\\\\"x\\\\\".sh\" %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MimeType=image/bmp;\n"), std::string::npos);
    EXPECT_EQ(Ids(ApplicationsForMimeType("image/bmp")), std::vector<std::string>{app.id});

    EXPECT_THROW(CreateDesktopEntry("/bin/x\nExec=evil", "image/bmp"), Error);
}

// Quotes only where the desktop entry rules require them, escapes inside
// them, and the file's own escapes on top.
TEST(DesktopApplications, ExecArgumentsQuotedOnlyWhenNeeded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/gimp", "/usr/bin/gimp"},
        {"/opt/été/paint-2.0_x+y", "/opt/été/paint-2.0_x+y"},
        {"/opt/a b/c", "\"/opt/a b/c\""},
        {"/opt/it's", "\"/opt/it's\""},
        {"/opt/a$b", "\"/opt/a\\\\$b\""},
        {"/opt/a\\b", "\"/opt/a\\\\\\\\b\""},
        {"/opt/a`b\"c", "\"/opt/a\\\\`b\\\\\"c\""},
        {"/opt/50%", "/opt/50%%"},
        {"/opt/50% off", "\"/opt/50%% off\""},
        {"/opt/(x)", "\"/opt/(x)\""},
        {"", "\"\""},
    };
    for (const auto& [argument, written] : cases)
        EXPECT_EQ(ExecArgument(argument), written) << argument;
}

// The written entry, run by two independent readers of Exec lines: the
// generic xdg-open of a session without a desktop environment (a plain
// word reader) and GLib's launcher (the full quoting rules). Each must
// start exactly the chosen program on the file.
TEST(DesktopApplications, ChosenProgramStartsUnderTheRealLaunchers)
{
    Desktop d;
    TempDir work;
    const std::string picture = work / "capture.bmp";
    WriteBmpFile(Bitmap(4, 4), picture);
    const auto type = ekx::testing::Capture("xdg-mime query filetype '" + picture + "'");
    ASSERT_FALSE(type.empty());
    const std::string mime = type.substr(0, type.find_first_of(";\n"));

    auto handler = [&](const std::string& path) {
        Spit(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path + ".out";
    };
    auto received = [](const std::string& out) {
        std::ifstream in(out);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string env = "env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION "
                            "-u GNOME_DESKTOP_SESSION_ID -u MATE_DESKTOP_SESSION_ID -u LXQT_SESSION_CONFIG "
                            "DISPLAY=:65001 ";

    // A plain path, as most programs have: the generic xdg-open runs it.
    const std::string plain = handler(work / "viewer");
    const DesktopApplication app = CreateDesktopEntry(work / "viewer", mime);
    Spit(d.config / "mimeapps.list", "[Default Applications]\n" + mime + "=" + app.id + "\n");
    const auto [status, out] = ekx::testing::Shell(env + "xdg-open '" + picture + "' 2>&1");
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(received(plain), picture + "\n");

    // A path that needs quoting: GLib undoes the quotes and escapes (no "%"
    // here: GLib looks for the program before it turns "%%" back into "%").
    std::filesystem::create_directories(work / "my tools");
    const std::string odd = handler(work / "my tools/édit $x \"1\" (b)'s");
    const DesktopApplication oddApp = CreateDesktopEntry(work / "my tools/édit $x \"1\" (b)'s", mime);
    const std::string entry = d.home / ("data/applications/" + oddApp.id);
    const auto [gioStatus, gioOut] = ekx::testing::Shell(env + "gio launch '" + entry + "' '" + picture + "' 2>&1");
    EXPECT_EQ(gioStatus, 0) << gioOut;
    for (int i = 0; i < 100 && !std::filesystem::exists(odd); ++i)
        ::usleep(50000); // gio starts it and returns
    EXPECT_EQ(received(odd), picture + "\n");
}
