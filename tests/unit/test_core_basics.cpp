// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bitmap.h"
#include "core/Errors.h"
#include "core/MulDiv.h"
#include "core/SnapshotHistory.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace ekx;

namespace {
// Exercises the core helpers one by one: rounded integer scaling, the undo history, pixel storage,
// nearest-neighbour stretching and the clean-up runner. The tests share no state, so they can run
// in any order. Inside the history test order matters, since each expectation depends on the
// position the calls before it left. The bitmaps made here differ only in fill colour, which lets
// == tell which snapshot came back.
Bitmap Solid(int w, int h, std::uint32_t c)
{
    Bitmap b(w, h);
    b.fill(c);
    return b;
}
} // namespace

TEST(MulDiv, RoundsHalfAwayFromZeroAndReportsOverflow)
{
    // The result is a * b / c: 5 * 1 / 2 = 2.5 gives 3 and -2.5 gives -3, while 7 / 3 gives 2. A
    // zero divisor and a result beyond 32 bits both give -1.
    struct Case { std::int32_t a, b, c, want; };
    const Case cases[] = {
        {1024, 400, 1280, 320}, {5, 1, 2, 3}, {-5, 1, 2, -3}, {7, 1, 3, 2}, {1, 1, 0, -1},
        {0x7FFFFFFF, 2, 1, -1}, {-5, 1, -2, 3}, {768, 1366, 1920, 546},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

TEST(SnapshotHistory, IsNeverTruncated)
{
    SnapshotHistory h;
    const Bitmap A = Solid(2, 2, 0x01), B = Solid(2, 2, 0x02), C = Solid(2, 2, 0x03), D = Solid(2, 2, 0x04);
    EXPECT_EQ(h.undo(), nullptr);
    h.push(A);
    EXPECT_EQ(h.undo(), nullptr) << "undo right after a capture does nothing";
    h.push(B);
    h.push(C);
    EXPECT_EQ(h.redo(), nullptr) << "redo right after a push does nothing";
    // A push leaves the position on the newest entry, here 2, so undo steps to 1 and returns B.
    EXPECT_EQ(*h.undo(), B);
    EXPECT_EQ(*h.undo(), A);
    EXPECT_EQ(h.index(), 0);
    // Pushed from index 0, D goes after C instead of replacing B and C, and the position jumps to
    // 3.
    h.push(D);
    ASSERT_EQ(h.count(), 4);
    EXPECT_EQ(h.index(), 3);
    EXPECT_EQ(*h.undo(), C);
    EXPECT_EQ(*h.undo(), B);
    EXPECT_EQ(*h.undo(), A);
    EXPECT_EQ(h.undo(), nullptr);
    EXPECT_EQ(*h.redo(), B);
    // Index 0 also means the first snapshot, so only the count tells an empty history.
    h.clear();
    EXPECT_EQ(h.count(), 0);
    EXPECT_EQ(h.index(), 0);
}

TEST(Bitmap, RowsArePaddedAndPixelsAreBgr)
{
    Bitmap b(3, 2);
    // Three pixels of 3 bytes take 9 bytes, rounded up to a multiple of 4.
    EXPECT_EQ(b.stride(), 12);
    b.setPixel(1, 1, RGB(10, 20, 30));
    // Pixel 1 starts at byte 3 of its row, blue first.
    EXPECT_EQ(b.scanLine(1)[3], 30);
    EXPECT_EQ(b.scanLine(1)[4], 20);
    EXPECT_EQ(b.scanLine(1)[5], 10);
    EXPECT_EQ(b.pixel(1, 1), RGB(10, 20, 30));
    EXPECT_EQ(Bitmap(5, 1, PixelFormat::pf8bit).stride(), 8);
    EXPECT_TRUE(Bitmap(0, 5).empty());
    EXPECT_TRUE(Bitmap(5, 0).empty());
}

TEST(StretchCopy, ScalesNearestNeighbour)
{
    Bitmap src(2, 1);
    src.setPixel(0, 0, 0x0000FF);
    src.setPixel(1, 0, 0x00FF00);
    // Twice the source each way: columns 0 and 1 repeat source pixel 0, columns 2 and 3 pixel 1,
    // unblended.
    Bitmap dst(4, 2);
    StretchCopy(src, dst);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(dst.pixel(0, y), 0x0000FFu);
        EXPECT_EQ(dst.pixel(1, y), 0x0000FFu);
        EXPECT_EQ(dst.pixel(2, y), 0x00FF00u);
        EXPECT_EQ(dst.pixel(3, y), 0x00FF00u);
    }
}

// The clean-up runs on every way out; the work's failure goes on after it,
// unless the clean-up fails too: then the later failure is the one told.
TEST(ThenAlways, CleansUpThenLetsTheRightFailureGoOn)
{
    struct Case {
        bool workFails, cleanupFails;
        const char* told; // "" when nothing is thrown
    } cases[] = {{false, false, ""}, {true, false, "work"}, {false, true, "cleanup"}, {true, true, "cleanup"}};
    for (const Case& c : cases) {
        std::vector<std::string> steps;
        std::string told;
        try {
            ThenAlways(
                [&] {
                    steps.push_back("work");
                    if (c.workFails)
                        throw Error("work");
                },
                [&] {
                    steps.push_back("cleanup");
                    if (c.cleanupFails)
                        throw Error("cleanup");
                });
        } catch (const Error& e) {
            told = e.what();
        }
        // Comparing the whole list catches a step skipped, repeated or out of order.
        EXPECT_EQ(steps, (std::vector<std::string>{"work", "cleanup"}));
        EXPECT_EQ(told, c.told) << c.workFails << c.cleanupFails;
    }
}

// A clean-up that takes a bool hears whether the work failed; the work's
// own failure, its kind included, still goes on after it.
TEST(ThenAlways, TellsTheCleanupWhetherTheWorkFailed)
{
    for (const bool workFails : {false, true}) {
        // Left empty if the clean-up never runs, which differs from hearing false.
        std::optional<bool> heard;
        std::optional<Error::Kind> thrown;
        try {
            ThenAlways(
                [&] {
                    if (workFails)
                        throw Error("annulé", Error::Cancel);
                },
                [&](bool failed) { heard = failed; });
        } catch (const Error& e) {
            thrown = e.kind();
        }
        EXPECT_EQ(heard, workFails);
        EXPECT_EQ(thrown, workFails ? std::optional(Error::Cancel) : std::nullopt);
    }
}
