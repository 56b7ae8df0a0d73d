// SPDX-License-Identifier: GPL-3.0-or-later
// The pointer in grabs: placed by xdotool, read through XFixes, drawn at
// cursor − hotspot − rect origin, cut at the edges; never in the plain pixels.
#include "XServer.h"
#include "XWindows.h"

#include "core/capture/screen_grab.h"
#include "platform/x11/XcbScreenSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace ekx;
using ekx::testing::TestWindow;
using ekx::testing::XServer;

namespace {

class ScreenCursor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server_ = new XServer;
        pattern_ = new TestWindow(*server_, {0, 0, 1280, 1024});
        pattern_->map();
        source_ = XcbScreenSource::open(server_->display().c_str()).release();
    }
    static void TearDownTestSuite()
    {
        delete source_;
        delete pattern_;
        delete server_;
    }
    void SetUp() override { ASSERT_TRUE(server_->running() && pattern_->ok() && source_); }

    static void movePointer(int x, int y)
    {
        ASSERT_EQ(server_->run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}).exitCode, 0);
    }

    static std::string patternMismatch(const Bitmap& grab, const Rect& rect)
    {
        return ekx::testing::Mismatch(grab, rect, 1280, 1024, ekx::testing::PatternAt);
    }

    static inline XServer* server_ = nullptr;
    static inline TestWindow* pattern_ = nullptr;
    static inline XcbScreenSource* source_ = nullptr;
};

TEST_F(ScreenCursor, DrawnAtThePointerLessHotspotAndCutAtTheEdges)
{
    movePointer(130, 70);
    const auto cursor = source_->cursor();
    ASSERT_TRUE(cursor);
    ASSERT_TRUE(cursor->showing);
    EXPECT_EQ(cursor->position, (Point{130, 70}));
    ASSERT_GT(cursor->width, 0);
    ASSERT_EQ(cursor->argb.size(), std::size_t(cursor->width) * std::size_t(cursor->height));
    const int left = 130 - cursor->hotspot.x, top = 70 - cursor->hotspot.y;

    const Rect cases[] = {
        {100, 50, 300, 150},                        // wholly inside
        {100, 50, left + 3, top + 2},               // cut at the right and bottom
        {left + 2, top + 3, left + 60, top + 60},   // starts inside the image: negative position
        {left - 1, top - 1, left + cursor->width + 1, top + cursor->height + 1}, // just around it
    };
    for (const Rect& r : cases) {
        SCOPED_TRACE(::testing::Message() << "rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        const auto plain = GrabRectWithCursor(*source_, false, r);
        // The server never puts its own cursor into the pixels.
        EXPECT_EQ(patternMismatch(*plain, r), "");
        const auto with = GrabRectWithCursor(*source_, true, r);
        Bitmap expected = *plain;
        DrawCursor(expected, *cursor, left - r.left, top - r.top);
        EXPECT_TRUE(*with == expected);
        EXPECT_FALSE(*with == *plain);
    }

    // Elsewhere on the screen the cursor is not drawn.
    const Rect away{600, 600, 700, 700};
    EXPECT_EQ(patternMismatch(*GrabRectWithCursor(*source_, true, away), away), "");
}

// A window with an invisible cursor hides the pointer: its image is wholly
// transparent, so the grab is left alone.
TEST_F(ScreenCursor, HiddenCursorIsNotShowingAndNotDrawn)
{
    TestWindow hider(*server_, TestWindow::Options(400, 400, 200, 200).hiddenCursor());
    ASSERT_TRUE(hider.ok());
    hider.map();
    movePointer(500, 500);
    const auto cursor = source_->cursor();
    ASSERT_TRUE(cursor);
    EXPECT_FALSE(cursor->showing);
    const Rect r{450, 450, 550, 550};
    EXPECT_EQ(patternMismatch(*GrabRectWithCursor(*source_, true, r), r), "");

    hider.unmap();
    movePointer(501, 500);
    const auto back = source_->cursor();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->showing);
    EXPECT_NE(patternMismatch(*GrabRectWithCursor(*source_, true, r), r), "");
}

} // namespace
