// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture/screen_grab.h"
#include "platform/doubles/Doubles.h"

#include <gtest/gtest.h>

using namespace ekx;
using ekx::testing::FakeScreenSource;

namespace {

// Every screen pixel tells its own coordinates.
FakeScreenSource Screen(int w, int h)
{
    FakeScreenSource s;
    s.screen.reset(w, h);
    // The third channel carries the bits above 255 of both coordinates, so pixels past the first
    // 256 columns stay distinct: x = 299 gives 43 in the first channel and 1 in the third, while x
    // = 43 gives 43 and 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.screen.setPixel(x, y, RGB(std::uint8_t(x), std::uint8_t(y), std::uint8_t(x >> 8 | (y >> 8) << 4)));
    return s;
}

// A 4 × 3 opaque white cursor with its top-left pixel red.
CursorImage Cursor(int x, int y, int hx, int hy)
{
    CursorImage c;
    c.showing = true;
    c.position = {x, y};
    c.hotspot = {hx, hy};
    c.width = 4;
    c.height = 3;
    // The pixel count must equal width times height, here 4 × 3 = 12, because a shorter array
    // makes the grab leave the cursor out. The top byte of each value is alpha, so 0xFF makes
    // these pixels cover what lies below.
    c.argb.assign(12, 0xFFFFFFFFu);
    c.argb[0] = 0xFFFF0000u;
    return c;
}

// Where the red top-left pixel of the cursor landed, or (-1, -1).
Point RedAt(const Bitmap& b)
{
    // Rows are scanned from the top and the first match wins. Screen itself paints this exact red
    // at x = 255, y = 0, so a caller must grab an area without that pixel: the cursor cases start
    // at y = 50, and the two-monitor case ends at x = 99.
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y) == RGB(255, 0, 0))
                return {x, y};
    return {-1, -1};
}

} // namespace

TEST(ScreenGrab, RectangleCopiesItsPixelsOneToOne)
{
    auto screen = Screen(320, 200);
    // The right and bottom edges are exclusive: 300 - 100 gives 200 columns, and the last one,
    // 199, comes from screen column 299.
    auto b = GrabRectWithCursor(screen, false, Rect{100, 50, 300, 150});
    ASSERT_EQ(b->width(), 200);
    ASSERT_EQ(b->height(), 100);
    EXPECT_EQ(b->pixel(0, 0), screen.screen.pixel(100, 50));
    EXPECT_EQ(b->pixel(199, 99), screen.screen.pixel(299, 149));
    // The source must have been asked for the rectangle in screen coordinates, not for a larger
    // area cut down afterwards.
    EXPECT_EQ(screen.reads.back(), (Rect{100, 50, 300, 150}));
}

TEST(ScreenGrab, CursorIsPlacedAtPositionLessHotspotLessOrigin)
{
    const Rect rect{100, 50, 300, 150};
    struct Case { int cx, cy, hx, hy; Point want; };
    // The wanted point is position - hotspot - top-left of the rectangle. In the second case that
    // is 130 - 7 - 100 = 23 across and 70 - 7 - 50 = 13 down.
    const Case cases[] = {
        {130, 70, 0, 0, {30, 20}},
        {130, 70, 7, 7, {23, 13}},
        {299, 149, 0, 0, {199, 99}}, // reaches past the right and bottom edges: cut
    };
    for (const Case& c : cases) {
        auto screen = Screen(320, 200);
        screen.cursorState = Cursor(c.cx, c.cy, c.hx, c.hy);
        auto b = GrabRectWithCursor(screen, true, rect);
        EXPECT_EQ(RedAt(*b), c.want) << c.cx << "," << c.cy;
    }
    // Above and left of the rectangle: only the visible part is drawn.
    auto screen = Screen(320, 200);
    // The cursor starts at 98 - 100 = -2 across and 49 - 50 = -1 down, so only its last two
    // columns and last two rows fall inside, on pixels (0, 0) to (1, 1). The red pixel is cut off,
    // which is why RedAt finds nothing.
    screen.cursorState = Cursor(98, 49, 0, 0);
    auto b = GrabRectWithCursor(screen, true, rect);
    EXPECT_EQ(RedAt(*b), (Point{-1, -1}));
    EXPECT_EQ(b->pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(b->pixel(1, 0), RGB(255, 255, 255));
    // Column 2 and row 2 are the first ones past the visible part of the cursor, so they must
    // still show the screen.
    EXPECT_EQ(b->pixel(2, 0), screen.screen.pixel(102, 50));
    EXPECT_EQ(b->pixel(0, 2), screen.screen.pixel(100, 52));
}

TEST(ScreenGrab, NoCursorWhenHiddenUnknownOrNotAsked)
{
    auto plain = Screen(64, 64);
    // The reference is a grab without a pointer; each case below must equal it in full, so even
    // one stray cursor pixel fails.
    const auto expected = GrabRectWithCursor(plain, false, Rect{0, 0, 64, 64});
    struct Case { const char* what; std::optional<CursorImage> cursor; bool withCursor; };
    CursorImage hidden = Cursor(10, 10, 0, 0);
    hidden.showing = false;
    CursorImage broken = Cursor(10, 10, 0, 0);
    // Three pixels remain where 4 × 3 needs twelve. The image must be left out altogether, not
    // drawn as far as its data goes.
    broken.argb.resize(3);
    const Case cases[] = {
        {"not asked", Cursor(10, 10, 0, 0), false},
        {"hidden", hidden, true},
        {"unknown", std::nullopt, true},
        {"image shorter than its size", broken, true},
    };
    for (const Case& c : cases) {
        auto screen = Screen(64, 64);
        screen.cursorState = c.cursor;
        EXPECT_EQ(*GrabRectWithCursor(screen, c.withCursor, Rect{0, 0, 64, 64}), *expected) << c.what;
    }
}

TEST(ScreenGrab, TranslucentCursorPixelsBlendOverThePicture)
{
    FakeScreenSource screen;
    screen.screen.reset(2, 1);
    screen.screen.fill(RGB(200, 100, 0));
    CursorImage c;
    c.showing = true;
    c.width = 2;
    c.height = 1;
    // Alpha 0x80 is 128 of 255, which leaves 127/255 of the picture: 200 becomes 99.6 and 100
    // becomes 49.8. The expected 100 and 50 are the nearest whole numbers, so a blend that cuts
    // the fraction off fails here.
    c.argb = {0x80000000u, 0x00000000u}; // half-transparent black, fully transparent
    screen.cursorState = c;
    auto b = GrabRectWithCursor(screen, true, Rect{0, 0, 2, 1});
    EXPECT_EQ(b->pixel(0, 0), RGB(100, 50, 0));
    EXPECT_EQ(b->pixel(1, 0), RGB(200, 100, 0));
}

TEST(ScreenGrab, DesktopIsThePrimaryScreenAndWindowFallsBackToIt)
{
    auto screen = Screen(128, 96);
    auto desktop = GrabDesktop(screen, false);
    EXPECT_EQ(desktop->width(), 128);
    EXPECT_EQ(desktop->height(), 96);

    screen.foreground = Rect{10, 20, 60, 50};
    auto window = GrabForegroundWindow(screen, false);
    EXPECT_EQ(window->width(), 50);
    EXPECT_EQ(window->pixel(0, 0), screen.screen.pixel(10, 20));

    // An unknown window and one of no width (left and right both 5) are treated alike: both give
    // the desktop's picture, not an empty one.
    for (std::optional<Rect> none : {std::optional<Rect>{}, std::optional<Rect>{Rect{5, 5, 5, 9}}}) {
        screen.foreground = none;
        auto fallback = GrabForegroundWindow(screen, false);
        EXPECT_EQ(*fallback, *desktop);
    }
}

TEST(ScreenGrab, AWindowTheSourceHandsOutWholeComesBeforeAnyRectangleAndTakesThePointerAsked)
{
    auto screen = Screen(128, 96);
    screen.foreground = Rect{10, 20, 60, 50};
    // The size differs from the 50 × 30 foreground rectangle set above, so a picture cut from the
    // screen could not pass for this one. The single changed byte makes the comparison cover
    // content as well as size.
    ekx::Bitmap whole(33, 22);
    whole.scanLine(3)[4] = 77;
    screen.wholeWindow = whole;
    for (const bool pointer : {false, true}) {
        // Both logs are emptied for each round, since the checks below expect exactly one pointer
        // request and no rectangle read from this call alone.
        screen.wholeWindowPointer.clear();
        screen.reads.clear();
        EXPECT_EQ(*GrabForegroundWindow(screen, pointer), whole);
        EXPECT_EQ(screen.wholeWindowPointer, std::vector<bool>{pointer});
        EXPECT_TRUE(screen.reads.empty());
    }
}

// Two monitors of different heights, the primary on the right: the
// overlay's frozen picture is the whole root, where every zone lies, black
// off the monitors, the pointer where it is on it.
TEST(ScreenGrab, AllScreensAreTheRootBlackOffTheMonitors)
{
    auto screen = Screen(100, 60);
    screen.primary = Rect{40, 10, 100, 60};
    screen.outputs = {{"RIGHT", {40, 10, 100, 60}, true}, {"LEFT", {0, 0, 40, 30}, false}};
    screen.cursorState = Cursor(45, 12, 0, 0);
    Rect at;
    const auto all = GrabAllScreens(screen, true, &at);
    EXPECT_EQ(at, (Rect{0, 0, 100, 60}));
    ASSERT_EQ(all->width(), 100);
    ASSERT_EQ(all->height(), 60);
    // This is the last pixel of LEFT, whose right and bottom edges (40 and 30) are exclusive.
    EXPECT_EQ(all->pixel(39, 29), screen.screen.pixel(39, 29));
    EXPECT_EQ(all->pixel(99, 59), screen.screen.pixel(99, 59));
    // The fake screen holds a colour of its own here, (0, 30, 0), so black proves that the grab
    // blanks what no monitor shows instead of copying it.
    EXPECT_EQ(all->pixel(0, 30), RGB(0, 0, 0));  // below LEFT
    EXPECT_EQ(all->pixel(99, 9), RGB(0, 0, 0));  // above RIGHT
    EXPECT_EQ(RedAt(*all), (Point{45, 12}));
}
