// SPDX-License-Identifier: GPL-3.0-or-later
// The applications offered for BMP files and the ones the user adds, on a
// private desktop (its own XDG folders), checked against GLib's launcher,
// xdg-mime and desktop-file-validate.
#include "platform/gio/GioApplications.h"

#include "core/Errors.h"
#include "support/Shell.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::Slurp;
using ekx::testing::TempDir;

namespace {

namespace fs = std::filesystem;

void Spit(const std::string& path, const std::string& text, bool executable = false)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    if (executable)
        fs::permissions(path, fs::perms::owner_all);
}

// One word for sh, whatever the text holds.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// GLib reads the XDG folders once per process: each look at the desktop is
// taken from a fresh child process, which hands back what it saw as text.
std::string InChild(const std::function<std::string()>& look)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = look();
        } catch (const Error& e) {
            out = std::string("Error: ") + e.what();
        }
        const char* p = out.data();
        for (std::size_t left = out.size(); left > 0;) {
            const ssize_t n = ::write(fds[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

// "id=name" lines, in the order offered.
std::string Offered()
{
    std::string out;
    for (const auto& app : ApplicationsForType("image/bmp"))
        out += app.desktopId + "=" + app.name + "\n";
    return out;
}

// A desktop of its own: the user's data and config folders, one system
// data folder, in French, under a named desktop environment.
struct Desktop {
    TempDir root;
    std::string data = root / "data", system = root / "system", config = root / "config";
    explicit Desktop(const char* environment)
    {
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        ::setenv("XDG_DATA_DIRS", system.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root / "etc").c_str(), 1);
        ::setenv("XDG_CURRENT_DESKTOP", environment, 1);
        ::setenv("LANGUAGE", "fr", 1);
    }
    ~Desktop() { ::unsetenv("XDG_CURRENT_DESKTOP"); }
    // An installed entry, indexed as the system's package triggers do.
    void entry(const std::string& id, const std::string& keys, const std::string& mime = "image/bmp;")
    {
        Spit(system + "/applications/" + id, "[Desktop Entry]\nType=Application\nMimeType=" + mime + "\n" + keys);
        ekx::testing::Shell("update-desktop-database " + Quote(system + "/applications"));
    }
};

} // namespace

// Only the entries a menu of this desktop would show, under their French names.
TEST(DesktopApplications, OffersWhatTheDesktopShows)
{
    Desktop d("XFCE");
    const std::string program = d.root / "my prog";
    Spit(program, "#!/bin/sh\n", true);
    const std::string spacedExec = "Exec=\"" + d.root.path() + "/my\\sprog\" %f\n";

    struct Case { const char* id; std::string keys; const char* mime; bool offered; const char* name; };
    const Case cases[] = {
        {"viewer.desktop", "Name=Viewer\nName[fr]=Visionneuse\nExec=true %f\n", "image/bmp;", true, "Visionneuse"},
        {"nodisplay.desktop", "Name=NoDisplay\nExec=true %f\nNoDisplay=true\n", "image/bmp;", false, ""},
        {"hidden.desktop", "Name=Hidden\nExec=true %f\nHidden=true\n", "image/bmp;", false, ""},
        {"kde-only.desktop", "Name=KDE only\nExec=true %f\nOnlyShowIn=KDE;\n", "image/bmp;", false, ""},
        {"xfce-only.desktop", "Name=XFCE only\nExec=true %f\nOnlyShowIn=XFCE;\n", "image/bmp;", true, "XFCE only"},
        {"not-xfce.desktop", "Name=Not XFCE\nExec=true %f\nNotShowIn=XFCE;\n", "image/bmp;", false, ""},
        {"tryexec.desktop", "Name=TryExec\nExec=true %f\nTryExec=/nonexistent/prog\n", "image/bmp;", false, ""},
        // "\s" is a space of the file: GLib finds the program behind it.
        {"spaced.desktop", "Name=Espacé\n" + spacedExec, "image/bmp;", true, "Espacé"},
        {"missing.desktop", "Name=Missing\nExec=" + d.root.path() + "/my %f\n", "image/bmp;", false, ""},
        {"text.desktop", "Name=Text\nExec=true %f\n", "text/plain;", false, ""},
    };
    for (const Case& c : cases)
        d.entry(c.id, c.keys, c.mime);
    const std::string offered = InChild(Offered);
    for (const Case& c : cases) {
        const std::string line = std::string(c.id) + "=" + c.name + "\n";
        if (c.offered)
            EXPECT_NE(offered.find(line), std::string::npos) << c.id << " not offered:\n" << offered;
        else
            EXPECT_EQ(offered.find(std::string(c.id) + "="), std::string::npos) << c.id << " offered:\n" << offered;
    }
}

// The default comes first: the desktop's own list before the common one.
TEST(DesktopApplications, DefaultOfTheDesktopFirst)
{
    struct Case { const char* environment; const char* first; };
    const Case cases[] = {{"XFCE", "xfce-viewer.desktop"}, {"GNOME", "viewer.desktop"}, {"KDE", "viewer.desktop"}};
    for (const Case& c : cases) {
        Desktop d(c.environment);
        d.entry("viewer.desktop", "Name=Viewer\nExec=true %f\n");
        d.entry("xfce-viewer.desktop", "Name=XFCE viewer\nExec=true %f\n");
        d.entry("other.desktop", "Name=Other\nExec=true %f\n");
        Spit(d.config + "/mimeapps.list", "[Default Applications]\nimage/bmp=viewer.desktop\n");
        Spit(d.config + "/xfce-mimeapps.list", "[Default Applications]\nimage/bmp=xfce-viewer.desktop\n");
        const std::string offered = InChild(Offered);
        EXPECT_EQ(offered.substr(0, offered.find('=')), c.first) << c.environment << ":\n" << offered;
        EXPECT_EQ(std::count(offered.begin(), offered.end(), '\n'), 3) << offered;
    }
}

// Any program becomes an application through GIO; made the default, it is
// offered first, desktop-file-validate accepts its entry and GLib's launcher
// runs exactly it on a file, whatever its path holds. xdg-mime, whose own
// reader of Exec lines knows no quoting, names it when its path is plain.
TEST(DesktopApplications, ChosenProgramBecomesTheDefaultAndRuns)
{
    struct Case { const char* program; bool plain; };
    const Case cases[] = {{"viewer", true}, {"mes outils/édit \"1\" l'$x (b)`y`\\z", false}};
    for (const Case& c : cases) {
        Desktop d("XFCE");
        const std::string program = d.root / c.program;
        Spit(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n", true);
        d.entry("other.desktop", "Name=Other\nExec=true %f\n");

        const std::string id = InChild([&] {
            const ApplicationChoice app = CreateApplication(program, "image/bmp");
            SetDefaultApplication(app.desktopId, "image/bmp");
            return app.desktopId;
        });
        ASSERT_FALSE(id.empty()) << c.program;
        ASSERT_EQ(id.rfind("Error", 0), std::string::npos) << id;
        const std::string offered = InChild(Offered);
        EXPECT_EQ(offered.rfind(id + "=", 0), 0u) << offered;
        EXPECT_NE(offered.find("other.desktop=Other\n"), std::string::npos) << offered;

        const std::string entry = d.data + "/applications/" + id;
        ASSERT_TRUE(fs::exists(entry)) << entry;
        const auto [valid, validOut] = ekx::testing::Shell("desktop-file-validate " + Quote(entry) + " 2>&1");
        EXPECT_EQ(valid, 0) << validOut << Slurp(entry);
        if (c.plain) {
            EXPECT_EQ(ekx::testing::Capture("env -u XDG_CURRENT_DESKTOP xdg-mime query default image/bmp"), id + "\n");
        }

        const std::string picture = d.root / "une capture 'a'.bmp";
        Spit(picture, "BM");
        const auto [status, out] = ekx::testing::Shell("gio launch " + Quote(entry) + " " + Quote(picture) + " 2>&1");
        EXPECT_EQ(status, 0) << out << Slurp(entry);
        // gio returns once the program is started: wait for its answer.
        for (int i = 0; i < 200 && !fs::exists(program + ".out"); ++i)
            ::usleep(50000);
        EXPECT_EQ(Slurp(program + ".out"), picture + "\n") << Slurp(entry);
    }
}

TEST(DesktopApplications, RefusesWhatNoEntryCanName)
{
    Desktop d("XFCE");
    struct Case { const char* what; std::function<void()> act; };
    const Case cases[] = {
        {"line break", [] { CreateApplication("/bin/x\nExec=evil", "image/bmp"); }},
        {"percent", [] { CreateApplication("/opt/50%/x", "image/bmp"); }},
        {"unknown id", [] { SetDefaultApplication("nowhere.desktop", "image/bmp"); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InChild([&] { c.act(); return std::string("accepted"); }).rfind("Error: ", 0), 0u) << c.what;
    EXPECT_FALSE(fs::exists(d.data + "/applications")) << "an entry was written";
}

TEST(DesktopApplications, ExecWordQuotedOnlyWhenNeeded)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/gimp", "/usr/bin/gimp"},
        {"/opt/été/paint-2.0_x+y", "/opt/été/paint-2.0_x+y"},
        {"/opt/a b/c", "\"/opt/a b/c\""},
        {"/opt/it's", "\"/opt/it's\""},
        {"/opt/a$b`c\"d\\e", "\"/opt/a\\$b\\`c\\\"d\\\\e\""},
    };
    for (const auto& [path, word] : cases)
        EXPECT_EQ(ExecWord(path), word) << path;
}

// Opening a file or a folder with the default of its type, or with the
// application named: the program behind a quoted path gets exactly the
// path's bytes (a name that is not UTF-8 too), GLib leaves no child of ours
// behind, and a type nobody opens is an error.
TEST(DesktopApplications, LaunchesTheDefaultOrTheOneNamed)
{
    Desktop d("XFCE");
    // The MIME database, which names the files' types.
    fs::create_directories(d.system);
    fs::create_directory_symlink("/usr/share/mime", d.system + "/mime");
    const std::string program = d.root / "mes outils/my prog.sh";
    Spit(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n", true);
    const std::string other = d.root / "other";
    Spit(other, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n", true);
    d.entry("prog.desktop", "Name=Prog\nExec=" + ExecWord(program) + " %f\n", "image/bmp;image/png;inode/directory;");
    d.entry("other.desktop", "Name=Other\nExec=" + other + " %u\n", "image/bmp;image/png;");
    Spit(d.config + "/mimeapps.list",
         "[Default Applications]\nimage/bmp=prog.desktop\nimage/png=other.desktop\ninode/directory=prog.desktop\n");
    fs::create_directories(d.root / "un dossier");
    Spit(d.root / "capture.bmp", "BM");
    Spit(d.root / "caf\xe9.bmp", "BM");
    Spit(d.root / "png.png", "\x89PNG\r\n\x1a\n");

    struct Case { std::string path; const char* app; std::string ran; };
    const Case cases[] = {
        {d.root / "capture.bmp", nullptr, program},
        {d.root / "caf\xe9.bmp", nullptr, program},
        {d.root / "un dossier", nullptr, program},
        {d.root / "png.png", "prog.desktop", program}, // named, not the type's default
    };
    for (const Case& c : cases) {
        const std::string answer = InChild([&] {
            if (c.app)
                LaunchApplication(c.app, c.path);
            else
                LaunchDefault(c.path);
            int status = 0;
            return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD ? std::string("started")
                                                                             : std::string("a child is left");
        });
        EXPECT_EQ(answer, "started") << c.path;
        for (int i = 0; i < 200 && !fs::exists(c.ran + ".out"); ++i)
            ::usleep(50000);
        EXPECT_EQ(Slurp(c.ran + ".out"), c.path + "\n") << c.path;
        fs::remove(c.ran + ".out");
    }
    EXPECT_FALSE(fs::exists(other + ".out"));

    Spit(d.root / "notes.txt", "text");
    for (const auto& act : std::vector<std::function<void()>>{
             [&] { LaunchDefault(d.root / "notes.txt"); },
             [&] { LaunchDefault(d.root / "missing.bmp"); },
             [&] { LaunchApplication("nowhere.desktop", d.root / "capture.bmp"); }})
        EXPECT_EQ(InChild([&] { act(); return std::string("accepted"); }).rfind("Error: ", 0), 0u);
}
