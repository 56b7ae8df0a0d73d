// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing one screen or all of them from a list of screen rectangles, as
// every screen source provides it.
#include "capture/ScreenChoice.h"
#include "core/Errors.h"

#include <gtest/gtest.h>

using namespace ekx;

namespace {

// The list as the server gives it: primary first, then a screen to its
// right, lower and smaller, and one to the left of the origin.
const std::vector<ScreenOutput> kScreens{
    {"DP-1", {0, 0, 800, 600}, true},
    {"HDMI-1", {900, 400, 1540, 880}, false},
    {"2", {-300, 0, 0, 200}, false},
};

TEST(ScreenChoice, ByNameThenByNumber)
{
    struct Case {
        const char* choice;
        const char* name;
    };
    for (const Case& c : {Case{"DP-1", "DP-1"}, Case{"HDMI-1", "HDMI-1"}, Case{"0", "DP-1"}, Case{"1", "HDMI-1"},
                          // A name wins over the same number.
                          Case{"2", "2"}}) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(ChooseScreen(kScreens, c.choice).name, c.name);
    }
    for (const char* wrong : {"3", "-1", "+1", " 1", "1 ", "dp-1", "DP", "", "99999999999999999999"}) {
        SCOPED_TRACE(wrong);
        EXPECT_THROW(ChooseScreen(kScreens, wrong), Error);
    }
    EXPECT_THROW(ChooseScreen({}, "0"), Error);
}

TEST(ScreenChoice, AllScreensSpanEveryScreen)
{
    EXPECT_EQ(AllScreensRect(kScreens), (Rect{-300, 0, 1540, 880}));
    EXPECT_EQ(AllScreensRect({kScreens[1]}), kScreens[1].rect);
    EXPECT_TRUE(AllScreensRect({}).isEmpty());
}

TEST(ScreenChoice, GapsBetweenScreensAreBlack)
{
    const Rect all = AllScreensRect(kScreens);
    Bitmap picture(all.width(), all.height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, RGB(200, 100, 50));
    BlackOutsideScreens(picture, all, kScreens);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const Point p{all.left + x, all.top + y};
            bool on = false;
            for (const ScreenOutput& s : kScreens)
                on = on || (p.x >= s.rect.left && p.x < s.rect.right && p.y >= s.rect.top && p.y < s.rect.bottom);
            ASSERT_EQ(picture.pixel(x, y), on ? RGB(200, 100, 50) : RGB(0, 0, 0)) << p.x << "," << p.y;
        }
}

TEST(ScreenChoice, ListText)
{
    EXPECT_EQ(ScreenListText(kScreens),
              "0 DP-1 800x600+0+0 principal\n"
              "1 HDMI-1 640x480+900+400\n"
              "2 2 300x200-300+0\n");
    EXPECT_EQ(ScreenListText({}), "");
}

} // namespace
