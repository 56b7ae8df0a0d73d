// SPDX-License-Identifier: GPL-3.0-or-later
// Choosing one screen or all of them from a list of screen rectangles, as
// every screen source provides it.
#include "core/capture/ScreenChoice.h"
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

TEST(ScreenChoice, OutputsPlacedInTheWholeLayoutsPicture)
{
    // Logical layouts as a Wayland compositor tells them, and the picture
    // of every output the portal gives: at the finest output's scale, from
    // the layout's top-left corner.
    const std::vector<ScreenOutput> sideBySide{{"A", {0, 0, 640, 480}, true}, {"B", {640, 100, 840, 250}, false}};
    const std::vector<ScreenOutput> primaryRight{{"A", {200, 50, 520, 290}, true}, {"B", {0, 0, 200, 150}, false}};
    const std::vector<ScreenOutput> negative{{"A", {0, 0, 1280, 720}, true}, {"B", {-1280, -100, 0, 620}, false}};
    struct Case {
        const char* what;
        const std::vector<ScreenOutput>& logical;
        Point picture;
        std::vector<Rect> placed; // empty: the picture is not of the layout
    };
    const Case cases[] = {
        {"one to one", sideBySide, {840, 480}, {{0, 0, 640, 480}, {640, 100, 840, 250}}},
        {"scale 2", sideBySide, {1680, 960}, {{0, 0, 1280, 960}, {1280, 200, 1680, 500}}},
        {"primary away from the origin", primaryRight, {1040, 580}, {{400, 100, 1040, 580}, {0, 0, 400, 300}}},
        {"left of and above the origin", negative, {2560, 820}, {{1280, 100, 2560, 820}, {0, 0, 1280, 720}}},
        {"scale 1.5", sideBySide, {1260, 720}, {{0, 0, 960, 720}, {960, 150, 1260, 375}}},
        {"another shape", sideBySide, {840, 600}, {}},
        {"only the primary", sideBySide, {640, 480}, {}},
        {"no picture", sideBySide, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto placed = ScreensInPicture(c.logical, c.picture);
        ASSERT_EQ(placed.size(), c.placed.size());
        for (std::size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].rect, c.placed[i]) << i;
            EXPECT_EQ(placed[i].name, c.logical[i].name);
            EXPECT_EQ(placed[i].primary, c.logical[i].primary);
        }
    }
    EXPECT_TRUE(ScreensInPicture({}, {640, 480}).empty());
}

// Without the picture: the layout at its finest output's scale, as the
// portal's picture will show it (sway's outputs, one or both at scale 2).
TEST(ScreenChoice, LayoutPlacedAtTheFinestScaleWithoutThePicture)
{
    const std::vector<ScreenOutput> mixed{{"HEADLESS-1", {0, 0, 640, 480}, true},
                                          {"HEADLESS-2", {640, 100, 840, 250}, false}};
    EXPECT_EQ(ScreenListText(ScreensInLayout(mixed, {1, 2})), "0 HEADLESS-1 1280x960+0+0 principal\n"
                                                              "1 HEADLESS-2 400x300+1280+200\n");
    const std::vector<ScreenOutput> twice{{"HEADLESS-1", {200, 50, 520, 290}, true},
                                          {"HEADLESS-2", {0, 0, 200, 150}, false}};
    EXPECT_EQ(ScreenListText(ScreensInLayout(twice, {2, 2})), "0 HEADLESS-1 640x480+400+100 principal\n"
                                                              "1 HEADLESS-2 400x300+0+0\n");
    EXPECT_EQ(ScreenListText(ScreensInLayout(mixed, {1, 1})), "0 HEADLESS-1 640x480+0+0 principal\n"
                                                              "1 HEADLESS-2 200x150+640+100\n");
    EXPECT_TRUE(ScreensInLayout({}, {}).empty());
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
