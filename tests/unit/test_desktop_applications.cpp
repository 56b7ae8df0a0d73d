#include "settings/DesktopApplications.h"

#include "core/Errors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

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
