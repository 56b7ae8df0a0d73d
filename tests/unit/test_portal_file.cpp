// SPDX-License-Identifier: GPL-3.0-or-later
// Which file the desktop portal answered with is ours to remove: the rule
// over a file's facts, and the facts read from real files.
#include "core/platform/portal/PortalFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace ekx;
using ekx::testing::TempDir;

namespace {

constexpr timespec kRequest{1000, 500};

TEST(PortalFile, OnlyARegularFileOfOursWithOneNameBornAfterTheRequest)
{
    const uid_t us = 1000;
    PortalFileFacts ours;
    ours.regular = true;
    ours.owner = us;
    ours.links = 1;
    ours.born = timespec{1000, 501};
    ours.changed = timespec{1000, 501};
    const struct {
        const char* what;
        void (*change)(PortalFileFacts&);
        bool removed;
    } cases[] = {
        {"born after the request", [](PortalFileFacts&) {}, true},
        {"born a second later", [](PortalFileFacts& f) { f.born = timespec{1001, 0}; }, true},
        {"born at the request's tick", [](PortalFileFacts& f) { f.born = kRequest; }, false},
        {"born before, rewritten since", [](PortalFileFacts& f) { f.born = timespec{999, 900}; }, false},
        {"no birth time, changed after", [](PortalFileFacts& f) { f.born.reset(); }, true},
        {"no birth time, changed before",
         [](PortalFileFacts& f) {
             f.born.reset();
             f.changed = timespec{1000, 0};
         },
         false},
        {"another name too", [](PortalFileFacts& f) { f.links = 2; }, false},
        {"another user's", [](PortalFileFacts& f) { f.owner = 0; }, false},
        {"not a regular file", [](PortalFileFacts& f) { f.regular = false; }, false},
    };
    for (const auto& c : cases) {
        PortalFileFacts facts = ours;
        c.change(facts);
        EXPECT_EQ(PortalMadeFileForRequest(facts, us, kRequest), c.removed) << c.what;
    }
}

// The facts as statx gives them, against the clock the request is stamped with.
TEST(PortalFile, RealFilesAgainstTheRequestsTime)
{
    TempDir dir;
    const auto make = [&](const std::string& name) {
        std::ofstream(dir / name) << "x";
        return dir / name;
    };
    const auto ours = [&](const std::string& path, timespec requestedAt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_PATH);
        EXPECT_GE(fd, 0) << path;
        const auto facts = PortalFileFactsOf(fd);
        ::close(fd);
        return facts && PortalMadeFileForRequest(*facts, ::geteuid(), requestedAt);
    };
    // Past a tick of the file system's clock between each step.
    const auto tick = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    const std::string before = make("before.png");
    ASSERT_EQ(::symlink("after.png", (dir / "link.png").c_str()), 0);
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    tick();
    const timespec requestedAt = PortalRequestTime();
    tick();
    const std::string after = make("after.png");
    const std::string linked = make("linked.png");
    ASSERT_EQ(::link(linked.c_str(), (dir / "second-name.png").c_str()), 0);
    // Written again after the request: still the file that was there.
    std::ofstream(before, std::ios::app) << "y";

    EXPECT_TRUE(ours(after, requestedAt));
    const int fd = ::open(before.c_str(), O_RDONLY);
    const bool birthKept = PortalFileFactsOf(fd)->born.has_value();
    ::close(fd);
    // Without a birth time the change time stands for it, and a write moves it.
    if (birthKept) {
        EXPECT_FALSE(ours(before, requestedAt));
    }
    EXPECT_FALSE(ours(linked, requestedAt));
    EXPECT_FALSE(ours(dir / "link.png", requestedAt)) << "a symbolic link, even to a fresh file";
    EXPECT_FALSE(ours(dir / "fifo.png", requestedAt));
}

} // namespace
