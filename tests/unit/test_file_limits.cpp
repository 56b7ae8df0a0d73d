// SPDX-License-Identifier: GPL-3.0-or-later
// Files the program reads and writes: links, special files, protected
// files, kills during a write, and the limits on what it reads.
#include "core/app/CommandLineCapture.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/Limits.h"
#include "core/output/AutoFileName.h"
#include "core/resize/U_Interpolation_BiLineaire.h"
#include "core/settings/IniFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ekx;
using ekx::testing::Slurp;
using ekx::testing::TempDir;

namespace {

std::vector<std::string> Names(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Runs the check in a child that an alarm ends if it blocks: the test then
// fails instead of hanging.
void WithoutBlocking(const std::function<void()>& check)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(20);
        check();
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "blocked (ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << ")";
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
}

mode_t Mode(const std::string& path)
{
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

} // namespace

// A link stays a link and its target gets the new content, with its own
// permissions; that includes a settings file kept in a dotfiles folder.
TEST(AtomicWrite, ALinkStaysALinkAndItsTargetIsReplaced)
{
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles/sub");
    std::ofstream(dir / "dotfiles/shot.png") << "old";
    ::chmod((dir / "dotfiles/shot.png").c_str(), 0640);
    const struct {
        const char* link;
        const char* points;
        const char* target;
    } cases[] = {
        {"abs.png", nullptr, "dotfiles/shot.png"},
        {"rel.png", "dotfiles/shot.png", "dotfiles/shot.png"},
        {"chain.png", "rel.png", "dotfiles/shot.png"},
        {"dangling.png", "dotfiles/sub/new.png", "dotfiles/sub/new.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        const std::string points = c.points ? c.points : dir / c.target;
        if (!std::filesystem::is_symlink(dir / c.link)) {
            ASSERT_EQ(::symlink(points.c_str(), (dir / c.link).c_str()), 0);
        }
        WriteFileAtomic(dir / c.link, Bytes(std::string("new ") + c.link));
        EXPECT_TRUE(S_ISLNK(Mode(dir / c.link))) << "still a link";
        EXPECT_EQ(Slurp(dir / c.target), std::string("new ") + c.link);
        if (std::string(c.target) == "dotfiles/shot.png") {
            EXPECT_EQ(Mode(dir / c.target) & 07777, 0640u) << "permissions kept";
        }
    }
    EXPECT_EQ(Names(dir / "dotfiles"), (std::vector<std::string>{"shot.png", "sub"})) << "no temporary file left";

    std::ofstream(dir / "dotfiles/Ekranix.ini") << "; mine\n[Options]\njpg=0\n";
    ASSERT_EQ(::symlink((dir / "dotfiles/Ekranix.ini").c_str(), (dir / "Ekranix.ini").c_str()), 0);
    IniFile ini(dir / "Ekranix.ini");
    ini.WriteBool("Options", "jpg", true);
    ini.UpdateFile();
    EXPECT_TRUE(S_ISLNK(Mode(dir / "Ekranix.ini")));
    EXPECT_EQ(Slurp(dir / "dotfiles/Ekranix.ini"), "; mine\n[Options]\njpg=1\n");
}

TEST(AtomicWrite, ASpecialFileIsNeverReplaced)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    WithoutBlocking([&] { EXPECT_THROW(WriteFileAtomic(dir / "fifo.png", Bytes("x")), Error); });
    EXPECT_TRUE(S_ISFIFO(Mode(dir / "fifo.png")));
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"fifo.png"});
}

// Until it is published, a new file has no name at all: a kill meanwhile
// leaves nothing, and its number is taken only with the complete data.
TEST(NumberedFile, AppearsCompleteOrNotAtAll)
{
    TempDir dir;
    {
        UnnamedFile file(dir.path(), dir / "cap_001.png");
        file.write({{reinterpret_cast<const std::uint8_t*>("data"), 4}});
        EXPECT_TRUE(Names(dir.path()).empty()) << "nothing visible while it is written";
    } // given up, as a kill would
    EXPECT_TRUE(Names(dir.path()).empty());

    std::ofstream(dir / "cap_001.png") << "first";
    std::ofstream(dir / "cap_003.png") << "third";
    const std::vector<std::uint8_t> bytes = Bytes("picture");
    std::int32_t counter = 1;
    EXPECT_EQ(WriteNumberedFile(dir.path(), "cap", counter, ".png", {{bytes.data(), bytes.size()}}),
              dir / "cap_002.png");
    EXPECT_EQ(counter, 2);
    counter = 3;
    EXPECT_EQ(WriteNumberedFile(dir.path(), "cap", counter, ".png", {{bytes.data(), bytes.size()}}),
              dir / "cap_004.png");
    EXPECT_EQ(Slurp(dir / "cap_001.png"), "first");
    EXPECT_EQ(Slurp(dir / "cap_003.png"), "third");
    EXPECT_EQ(Slurp(dir / "cap_004.png"), "picture");
    EXPECT_EQ(Mode(dir / "cap_004.png") & 0777, 0666u & ~[] { const mode_t m = ::umask(0); ::umask(m); return m; }());
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{"cap_001.png", "cap_002.png", "cap_003.png", "cap_004.png"}));
    EXPECT_THROW(WriteNumberedFile(dir / "missing", "cap", counter, ".png", {{bytes.data(), bytes.size()}}), Error);
}

// What a save killed between its link and its rename leaves (a whole copy
// under a hidden name) goes at the next save into that folder, once it is
// stale; nothing that is not plainly such a leftover of ours is touched.
TEST(AtomicWrite, StaleWorkingFilesOfOursGoAtTheNextSave)
{
    TempDir dir;
    const auto make = [&](const std::string& name, long ageSeconds) {
        std::ofstream(dir / name) << "copy";
        const timespec times[2] = {{::time(nullptr) - ageSeconds, 0}, {::time(nullptr) - ageSeconds, 0}};
        ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
    };
    make(".shot.png.ekranix-Ab12Cd", 3600);    // a kill's leftover: removed
    make(".other.jpg.ekranix-000000", 86400);  // another file's, as old: removed
    make(".shot.png.ekranix-Zz99Yy", 10);      // a save going on now: kept
    make(".shot.png.Ab12Cd", 3600);            // not named as ours: kept
    make(".shot.png.ekranix-Ab12", 3600);      // nor this
    make("shot.png.ekranix-Ab12Cd", 3600);     // nor a visible file
    make("target", 3600);
    ASSERT_EQ(::symlink("target", (dir / ".link.png.ekranix-Ab12Cd").c_str()), 0); // never followed nor removed
    std::filesystem::create_directory(dir / ".dir.ekranix-Ab12Cd");

    WriteFileAtomic(dir / "shot.png", Bytes("new"));
    EXPECT_EQ(Names(dir.path()),
              (std::vector<std::string>{".dir.ekranix-Ab12Cd", ".link.png.ekranix-Ab12Cd", ".shot.png.Ab12Cd",
                                        ".shot.png.ekranix-Ab12", ".shot.png.ekranix-Zz99Yy", "shot.png",
                                        "shot.png.ekranix-Ab12Cd", "target"}));
    EXPECT_EQ(Slurp(dir / "target"), "copy");

    // Replacing a file leaves nothing of its own behind.
    WriteFileAtomic(dir / "shot.png", Bytes("newer"));
    EXPECT_EQ(Slurp(dir / "shot.png"), "newer");
    EXPECT_EQ(Names(dir.path()).size(), 8u);
}

// Whole-file reads take regular files only, never through a link, never
// blocking, never beyond their limit.
TEST(ReadWholeFile, OnlyARegularFileWithinItsLimit)
{
    TempDir dir;
    std::ofstream(dir / "file") << "12345";
    ASSERT_EQ(::symlink((dir / "file").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadWholeFile(dir / "file"), Bytes("12345"));
    EXPECT_EQ(ReadWholeFile(dir / "file", 5), Bytes("12345"));
    EXPECT_THROW(ReadWholeFile(dir / "file", 4), Error);
    EXPECT_THROW(ReadWholeFile(dir / "link"), Error);
    EXPECT_THROW(ReadWholeFile(dir.path()), Error);
    WithoutBlocking([&] {
        EXPECT_THROW(ReadWholeFile(dir / "fifo"), Error);
        EXPECT_THROW(LoadBmpFile(dir / "fifo"), Error);
    });
}

TEST(IniFile, ASpecialFileOrTooManyLinesReadAsEmptyAndAreKept)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
    WithoutBlocking([&] {
        IniFile ini(dir / "fifo.ini");
        EXPECT_FALSE(ini.Usable());
        EXPECT_THROW(ini.UpdateFile(), Error);
    });
    EXPECT_TRUE(S_ISFIFO(Mode(dir / "fifo.ini")));

    // Blank lines cost memory out of proportion to their bytes.
    const std::string lines = dir / "lines.ini";
    {
        std::ofstream out(lines, std::ios::binary);
        out << "[Options]\nbmp=1\n" << std::string(IniFile::kMaxLines, '\n');
    }
    IniFile many(lines);
    EXPECT_FALSE(many.Usable());
    EXPECT_FALSE(many.ReadBool("Options", "bmp", false));
    EXPECT_THROW(many.UpdateFile(), Error);
    EXPECT_FALSE(IniFile::FromText("[Options]\n" + std::string(IniFile::kMaxLines + 1, '\n')).Usable());
    IniFile enough = IniFile::FromText("[Options]\nbmp=1\n" + std::string(IniFile::kMaxLines - 2, '\n'));
    EXPECT_TRUE(enough.Usable());
    EXPECT_TRUE(enough.ReadBool("Options", "bmp", false));
}

TEST(PictureLimit, SizesBeyondItAreRefusedBeforeAnyMemoryIsTaken)
{
    const struct {
        std::int64_t w, h;
        bool allowed;
    } cases[] = {
        {16384, 8192, true},     {7680 * 4, 4320, true}, {1, kMaxPicturePixels, true},
        {16384, 8193, false},    {32767, 32767, false},  {32767, 26214, false},
        {20000, 20000, false},   {1, kMaxPicturePixels + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(PictureSizeAllowed(c.w, c.h), c.allowed);
        if (!c.allowed) {
            try {
                Bitmap b(int(c.w), int(c.h));
                ADD_FAILURE() << "allocated";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("Image trop grande : ", 0), 0u) << e.what();
            }
        }
    }

    // A width typed by the user and the height that follows from it.
    Bitmap screen(1280, 1024);
    screen.setPixel(3, 4, 0x123456);
    const Bitmap before = screen;
    EXPECT_THROW(ResizeToWidth(screen, 32767), Error);
    EXPECT_THROW(ResizeBilinear(screen, 20000, 20000), Error);
    EXPECT_EQ(screen, before) << "the picture is left as it was";

    // A small file that describes a huge picture (1 bit per pixel).
    const int side = 20000;
    const std::uint32_t rowBytes = ((side + 31) / 32) * 4;
    std::vector<std::uint8_t> bmp(14 + 40 + 8 + std::size_t(rowBytes) * side, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp[at + i] = std::uint8_t(v >> (8 * i));
    };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, std::uint32_t(bmp.size()));
    put32(10, 14 + 40 + 8);
    put32(14, 40);
    put32(18, side);
    put32(22, side);
    bmp[26] = 1;
    bmp[28] = 1;
    try {
        DecodeBmp(bmp.data(), bmp.size(), "big.bmp");
        ADD_FAILURE() << "decoded";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Image trop grande : 20000 × 20000 pixels", 0), 0u) << e.what();
    }
}
