// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture/ScreenChoice.h"

#include "core/Errors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace ekx {

// Works on plain lists of screen rectangles and keeps no state between calls. AllScreensRect gives
// the bounding box whose corner and size ScreensInPicture uses to turn logical units into picture
// pixels; ScreensInLayout first works out a picture size, then hands over to ScreensInPicture.
// Right and bottom edges are exclusive. ChooseScreen returns a reference into the caller's list,
// so that list must outlive the result.
const ScreenOutput& ChooseScreen(const std::vector<ScreenOutput>& screens, std::string_view nameOrNumber)
{
    if (screens.empty())
        throw Error("l'affichage ne dit pas quels écrans il a : --screen est impossible ici.");
    for (const ScreenOutput& s : screens)
        if (s.name == nameOrNumber)
            return s;
    std::size_t index = 0;
    const char* end = nameOrNumber.data() + nameOrNumber.size();
    const auto [ptr, ec] = std::from_chars(nameOrNumber.data(), end, index);
    // The number must fill the whole argument: "1x" stops before the end and is refused, "-1" does
    // not parse as unsigned, and an overflowing number sets ec.
    if (!nameOrNumber.empty() && ec == std::errc() && ptr == end && index < screens.size())
        return screens[index];
    throw Error("écran « " + std::string(nameOrNumber) + " » inconnu : voir la liste de ekranix --list-screens.");
}

Rect AllScreensRect(const std::vector<ScreenOutput>& screens)
{
    Rect all;
    bool first = true;
    for (const ScreenOutput& s : screens) {
        // An empty rectangle has a position too, and would stretch the box to reach it.
        if (s.rect.isEmpty())
            continue;
        if (first) {
            all = s.rect;
            first = false;
            continue;
        }
        all.left = std::min(all.left, s.rect.left);
        all.top = std::min(all.top, s.rect.top);
        all.right = std::max(all.right, s.rect.right);
        all.bottom = std::max(all.bottom, s.rect.bottom);
    }
    return all;
}

void BlackOutsideScreens(Bitmap& picture, const Rect& area, const std::vector<ScreenOutput>& screens)
{
    // Row by row, the spans of the row that some screen covers.
    std::vector<std::pair<int, int>> spans;
    const int bpp = 3;
    for (int y = 0; y < picture.height(); ++y) {
        const int sy = area.top + y;
        spans.clear();
        for (const ScreenOutput& s : screens)
            if (sy >= s.rect.top && sy < s.rect.bottom) {
                // Desktop to picture columns: with area.left 100 and a picture 800 wide, a screen
                // from 0 to 500 covers 0 to 400. One wholly to the side collapses to l == r and is
                // dropped.
                const int l = std::clamp(s.rect.left - area.left, 0, picture.width());
                const int r = std::clamp(s.rect.right - area.left, 0, picture.width());
                if (l < r)
                    spans.emplace_back(l, r);
            }
        // The sweep below needs the spans by left edge: x is the end of what is covered so far,
        // and a gap is whatever lies between x and the next span.
        std::sort(spans.begin(), spans.end());
        std::uint8_t* row = picture.scanLine(y);
        int x = 0;
        for (const auto& [l, r] : spans) {
            if (l > x)
                std::memset(row + std::size_t(x) * bpp, 0, std::size_t(l - x) * bpp);
            // Screens may overlap: after (0, 100), the span (20, 50) must not pull x back to 50.
            x = std::max(x, r);
        }
        // Also blackens the whole row when no screen crosses it, x being still 0.
        if (x < picture.width())
            std::memset(row + std::size_t(x) * bpp, 0, std::size_t(picture.width() - x) * bpp);
    }
}

std::vector<ScreenOutput> ScreensInPicture(const std::vector<ScreenOutput>& logical, Point pictureSize)
{
    const Rect layout = AllScreensRect(logical);
    if (layout.isEmpty() || pictureSize.x <= 0 || pictureSize.y <= 0)
        return {};
    // A 1920x1080 layout in a 2880x1620 picture gives 1.5 on both axes. In a 2880x1800 one, the
    // width's scale predicts a height of 1620, 180 off, and the picture is refused.
    const double sx = double(pictureSize.x) / layout.width();
    const double sy = double(pictureSize.y) / layout.height();
    // A layout edge rounds to the nearest pixel at a fractional scale: one
    // pixel apart at most, else the picture shows something else.
    if (std::abs(sx * layout.height() - pictureSize.y) > 1 || std::abs(sy * layout.width() - pictureSize.x) > 1)
        return {};
    // Edges are rounded, not sizes, so two screens sharing an edge still touch: 1367 at 1.5 is
    // 2050.5, hence 2051 for both.
    const auto at = [](int v, int origin, double scale, int limit) {
        return std::clamp(int(std::lround((v - origin) * scale)), 0, limit);
    };
    std::vector<ScreenOutput> placed;
    for (const ScreenOutput& s : logical) {
        // Skipped screens shift the later ones: an index in the result may differ from the one in
        // logical.
        if (s.rect.isEmpty())
            continue;
        placed.push_back({s.name,
                          {at(s.rect.left, layout.left, sx, pictureSize.x), at(s.rect.top, layout.top, sy, pictureSize.y),
                           at(s.rect.right, layout.left, sx, pictureSize.x),
                           at(s.rect.bottom, layout.top, sy, pictureSize.y)},
                          s.primary});
    }
    return placed;
}

std::vector<ScreenOutput> ScreensInLayout(const std::vector<ScreenOutput>& logical, const std::vector<double>& scales)
{
    // Starting at 1 keeps scales below 1 from shrinking the picture; a screen without an entry in
    // scales counts as 1.
    double finest = 1;
    for (std::size_t i = 0; i < logical.size() && i < scales.size(); ++i)
        if (!logical[i].rect.isEmpty())
            finest = std::max(finest, scales[i]);
    const Rect layout = AllScreensRect(logical);
    return ScreensInPicture(logical, {int(std::lround(layout.width() * finest)),
                                      int(std::lround(layout.height() * finest))});
}

std::string ScreenListText(const std::vector<ScreenOutput>& screens)
{
    std::string text;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const Rect& r = screens[i].rect;
        // A negative position brings its own minus sign, as in 1920x1080-1920+0.
        text += std::to_string(i) + ' ' + screens[i].name + ' ' + std::to_string(r.width()) + 'x'
            + std::to_string(r.height()) + (r.left < 0 ? "" : "+") + std::to_string(r.left) + (r.top < 0 ? "" : "+")
            + std::to_string(r.top) + (screens[i].primary ? " principal" : "") + '\n';
    }
    return text;
}

} // namespace ekx
