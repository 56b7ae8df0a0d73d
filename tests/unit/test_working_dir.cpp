// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/WorkingDir.h"
#include "core/Errors.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::Slurp;
using ekx::testing::TempDir;

namespace {

// Checks that each process gets a private working folder of its own, under XDG_RUNTIME_DIR or else
// the temporary directory. The tests point those variables at a TempDir, call WorkingDir and
// inspect the result with lstat and stat. The folder is state of the process that outlasts a
// single call, so several tests end with RemoveWorkingFolder to leave none to the next.
// OtherInstance forks a second process to show what instances do to each other's folders, and the
// last test covers handing a clipboard file over as an open descriptor.
std::string Parent(std::string dir)
{
    // Without this the last slash found would be the trailing one, and "/a/b/" would give "/a/b"
    // instead of "/a".
    if (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir.substr(0, dir.rfind('/'));
}

bool Exists(const std::string& path)
{
    struct stat st {};
    // lstat looks at the entry itself, so a link counts as existing even when its target does not.
    return ::lstat(path.c_str(), &st) == 0;
}

// Another process of the program: makes its working folder, writes a file
// there and says where; stays until told to end by closing `hold` (a normal
// end) or is killed.
struct OtherInstance {
    pid_t pid = -1;
    // Write end of the pipe the child waits on; nothing is ever written to it, closing it is the
    // signal.
    int hold = -1;
    std::string dir;

    // Returns once the child has reported, so its folder and file are already there. No destructor
    // ends the child: call end() or kill(), once.
    OtherInstance()
    {
        int report[2], wait[2];
        if (::pipe(report) != 0 || ::pipe(wait) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            // Only its own ends: other instances' pipes must close when they end.
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != report[1] && fd != wait[0])
                    ::close(fd);
            std::string d;
            try {
                d = WorkingDir();
                std::ofstream(d + "ekranixo.bmp") << "other";
            } catch (...) {
            }
            // Sent even when WorkingDir threw: the parent then reads a bare newline and leaves dir
            // empty.
            d += "\n";
            (void)!::write(report[1], d.data(), d.size());
            // Blocks until every write end of the pipe is closed. The loop above closed the
            // child's own copy, without which this read would never return.
            char c;
            (void)!::read(wait[0], &c, 1);
            std::exit(0); // static destructors run, as at a normal end
        }
        ::close(report[1]);
        ::close(wait[0]);
        hold = wait[1];
        char buffer[4096];
        std::size_t n = 0;
        ssize_t r;
        // A pipe may deliver the line in pieces, so reading goes on until the newline, a full
        // buffer, the end or an error. Testing n == 0 first keeps buffer[n - 1] in range.
        while (n < sizeof buffer && (n == 0 || buffer[n - 1] != '\n')
               && (r = ::read(report[0], buffer + n, sizeof buffer - n)) > 0)
            n += std::size_t(r);
        ::close(report[0]);
        dir = std::string(buffer, n);
        if (!dir.empty())
            dir.pop_back();
    }
    // Waiting for the child means its exit cleanup is over when this returns.
    void end()
    {
        ::close(hold);
        ::waitpid(pid, nullptr, 0);
    }
    // The pipe is closed only after the child is gone; closed earlier, it could let the child end
    // normally and remove its folder.
    void kill()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(hold);
    }
};

} // namespace

TEST(WorkingDir, IsAFolderOfThisInstanceInAPrivateFolderOfTheUser)
{
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string dir = WorkingDir();
    EXPECT_EQ(dir.rfind(runtime.path() + "/ekranix/instance-", 0), 0u) << dir;
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(WorkingDir(), dir) << "the same folder for the whole run";
    for (const std::string& folder : {runtime / "ekranix", dir}) {
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }

    ::chmod((runtime / "ekranix").c_str(), 0755);
    // The same folder comes back, yet the call still checks its parent's mode.
    EXPECT_EQ(WorkingDir(), dir);
    struct stat st {};
    ::stat((runtime / "ekranix").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a loose folder is tightened";

    RemoveWorkingFolder();
    EXPECT_FALSE(Exists(dir));
    EXPECT_NE(WorkingDir(), dir) << "a new folder after the old one was removed";
}

TEST(WorkingDir, FallsBackToAPerUserFolderInTheTemporaryDirectory)
{
    TempDir tmp;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string dir = WorkingDir();
    EXPECT_EQ(Parent(dir), tmp.path() + "/ekranix-" + std::to_string(::getuid()));
    RemoveWorkingFolder();
    ::unsetenv("TMPDIR");
}

// Someone else creating /tmp/ekranix-<uid> first must not stop us: a fresh
// private folder of ours is made beside it, and kept for the next runs.
TEST(WorkingDir, AnotherUsersFolderInTheTemporaryDirectoryIsAvoided)
{
    TempDir tmp;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string usual = tmp / ("ekranix-" + std::to_string(::getuid()));
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"a folder of another user", true}, {"a file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(usual);
        if (c.folder) {
            ASSERT_EQ(::mkdir(usual.c_str(), 0777), 0);
            ASSERT_EQ(::chown(usual.c_str(), ::getuid() + 4242, ::getgid()), 0) << "tests run as root";
        } else {
            // This one belongs to the current user, so it is refused for not being a folder rather
            // than for its owner.
            std::ofstream(usual) << "planted";
        }
        std::string dir;
        ASSERT_NO_THROW(dir = WorkingDir());
        const std::string base = Parent(dir);
        EXPECT_EQ(Parent(base), tmp.path());
        EXPECT_EQ(base.rfind(usual + "-", 0), 0u) << base;
        struct stat st {};
        ASSERT_EQ(::lstat(base.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700);
        RemoveWorkingFolder();
        EXPECT_EQ(Parent(WorkingDir()), base) << "the same fallback folder next time";
        RemoveWorkingFolder();
        ASSERT_EQ(::lstat(usual.c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), c.folder) << "the other user's entry is left alone";
    }
    ::unsetenv("TMPDIR");
}

TEST(WorkingDir, RefusesALinkOrAFilePlantedInItsPlace)
{
    TempDir runtime, elsewhere;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    ASSERT_EQ(::symlink(elsewhere.path().c_str(), (runtime / "ekranix").c_str()), 0);
    // Under XDG_RUNTIME_DIR a bad entry is an error; the temporary directory gets a fallback
    // folder instead.
    EXPECT_THROW(WorkingDir(), Error);
    ::unlink((runtime / "ekranix").c_str());
    FILE* f = std::fopen((runtime / "ekranix").c_str(), "w");
    std::fclose(f);
    EXPECT_THROW(WorkingDir(), Error);
    // Deleting the working files never follows the planted path.
    DeleteWorkingFiles();
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

// Two running instances never share their files; the folder of one that
// was killed is removed by the next start, the folder of one that ended
// normally by itself.
TEST(WorkingDir, EachRunningInstanceHasItsOwnFiles)
{
    TempDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    // An earlier test may have left this process a folder, which the fork below would carry into
    // the child.
    RemoveWorkingFolder();
    OtherInstance first;
    ASSERT_FALSE(first.dir.empty());
    const std::string mine = WorkingDir();
    EXPECT_NE(mine, first.dir);
    std::ofstream(mine + "ekranixo.bmp") << "mine";

    OtherInstance second; // starts while the first runs
    EXPECT_NE(second.dir, first.dir);
    EXPECT_EQ(Slurp(first.dir + "ekranixo.bmp"), "other") << "a running instance's files are kept";
    // The second child was forked after this process had its folder, so this also shows that it
    // did not write into the inherited one.
    EXPECT_EQ(Slurp(mine + "ekranixo.bmp"), "mine");

    first.kill();
    EXPECT_TRUE(Exists(first.dir)) << "nobody has started since";
    second.end();
    EXPECT_FALSE(Exists(second.dir)) << "a normal end removes its folder";

    OtherInstance third;
    EXPECT_FALSE(Exists(first.dir)) << "the killed instance's folder is removed at the next start";
    EXPECT_EQ(Slurp(mine + "ekranixo.bmp"), "mine");
    third.end();
    RemoveWorkingFolder();
}

// The clipboard helper acts only on a file an instance made for it.
TEST(WorkingDir, TheClipboardHelperTakesOnlyItsOwnFile)
{
    TempDir runtime, outside;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    const std::string dir = WorkingDir();
    const std::string notes = outside / "notes.txt";
    std::ofstream(notes) << "keep me";

    auto own = [&] {
        std::string path = dir + kClipboardFilePrefix + "XXXXXX";
        const int fd = ::mkstemp(path.data());
        (void)!::write(fd, "bmp", 3);
        ::close(fd);
        return path;
    };
    const std::string genuine = own();
    const std::string hardLinked = own();
    ASSERT_EQ(::link(hardLinked.c_str(), (outside / "other-name").c_str()), 0);
    const std::string link = dir + kClipboardFilePrefix + "Link00";
    ASSERT_EQ(::symlink(notes.c_str(), link.c_str()), 0);
    const std::string fifo = dir + kClipboardFilePrefix + "Fifo00";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string loose = own();
    ::chmod(loose.c_str(), 0644);
    const std::string sameNameOutside = outside / (std::string(kClipboardFilePrefix) + "abcdef");
    std::ofstream(sameNameOutside) << "keep me";

    // Each path fails in its own way: wrong place or name, a link, a FIFO, a second hard link, a
    // mode open to others, or a way out through "..".
    for (const std::string& path : {notes, std::string("notes.txt"), sameNameOutside, link, fifo, hardLinked, loose,
                                    dir + "ekranixo.bmp", dir + "../" + genuine.substr(dir.size())}) {
        SCOPED_TRACE(path);
        // Some of these paths name no file, so the state before the call is what must be kept.
        const bool existed = Exists(path);
        EXPECT_EQ(TakeClipboardFile(path), -1);
        EXPECT_EQ(Exists(path), existed) << "left as it was";
    }
    EXPECT_EQ(Slurp(notes), "keep me");

    const int fd = TakeClipboardFile(genuine);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(Exists(genuine)) << "the name is removed once opened";
    char buffer[8] = {};
    // The data stays readable through the descriptor after the name is gone; 3 is the length own()
    // wrote.
    EXPECT_EQ(::read(fd, buffer, sizeof buffer), 3);
    ::close(fd);
    RemoveWorkingFolder();
}
