// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/capture/ZoneCut.h"

#include <algorithm>
#include <cmath>

namespace ekx {

namespace {

// Copies the zone out of the frozen picture and, when an enlarged screen holds all of it, averages
// that crop down to the screen's own pixels. CutZone drives both steps, with Within as the test
// and Reduce computing the means on three-byte pixels. The first screen in the list that qualifies
// decides; without one the crop is returned as it is.
bool Within(const Rect& inner, const Rect& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right
        && inner.bottom <= outer.bottom;
}

// Each pixel of out the mean of the block of crop it covers: whole blocks
// at a whole enlargement, the nearest ones elsewhere.
void Reduce(const Bitmap& crop, Bitmap& out)
{
    // Block i runs from e[i] to e[i + 1], so neighbours share a boundary and no pixel is skipped:
    // 5 pixels into 2 gives 0, 3, 5.
    const auto edges = [](int from, int to) {
        std::vector<int> e(std::size_t(to) + 1);
        for (int i = 0; i <= to; ++i)
            e[std::size_t(i)] = int(std::lround(double(i) * from / to));
        return e;
    };
    const std::vector<int> xs = edges(crop.width(), out.width()), ys = edges(crop.height(), out.height());
    for (int y = 0; y < out.height(); ++y) {
        // At least one row per block, as with columns below, keeps the divisor n above zero.
        const int y0 = ys[std::size_t(y)], y1 = std::max(ys[std::size_t(y) + 1], y0 + 1);
        std::uint8_t* row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            const int x0 = xs[std::size_t(x)], x1 = std::max(xs[std::size_t(x) + 1], x0 + 1);
            unsigned sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* s = crop.scanLine(sy) + 3 * x0;
                for (int sx = x0; sx < x1; ++sx, s += 3)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += s[c];
            }
            const unsigned n = unsigned((y1 - y0) * (x1 - x0));
            // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2.
            for (int c = 0; c < 3; ++c)
                row[3 * x + c] = std::uint8_t((sum[c] + n / 2) / n);
        }
    }
}

} // namespace

Bitmap CutZone(const Bitmap& frozen, const Rect& frozenAt, const Rect& zone, const std::vector<FrozenScreen>& screens)
{
    Bitmap crop(zone.width(), zone.height());
    CopyRect(frozen, crop, frozenAt.left - zone.left, frozenAt.top - zone.top);
    for (const FrozenScreen& s : screens) {
        // The margin keeps a ratio that floating point leaves just above 1 from causing a
        // pointless reduction.
        if (s.enlargement <= 1 + 1e-6 || !Within(zone, s.rect))
            continue;
        // A zone 1 pixel wide at enlargement 3 would round to 0.
        const int w = std::max(1, int(std::lround(zone.width() / s.enlargement)));
        const int h = std::max(1, int(std::lround(zone.height() / s.enlargement)));
        Bitmap own(w, h);
        Reduce(crop, own);
        return own;
    }
    return crop;
}

} // namespace ekx
