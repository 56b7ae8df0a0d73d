// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HideZone.h"

#include "core/Limits.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace ekx {

int PixelBlockSide(const Rect& zone)
{
    return std::max(12, std::min(zone.width(), zone.height()) / 8);
}

namespace {

void FillRect(Bitmap& picture, const Rect& r, std::uint8_t b, std::uint8_t g, std::uint8_t red)
{
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint8_t* p = picture.scanLine(y) + 3 * r.left;
        for (int x = r.left; x < r.right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = red;
        }
    }
}

bool Inside(const std::vector<Rect>& zones, int x, int y)
{
    for (const Rect& z : zones)
        if (x >= z.left && x < z.right && y >= z.top && y < z.bottom)
            return true;
    return false;
}

// The mean colour, one value per channel, of count pixels from (x, y) on in
// steps of (dx, dy), leaving out those off the picture or in a zone being
// hidden; false when none is left.
bool EdgeMean(const Bitmap& picture, int x, int y, int dx, int dy, int count, const std::vector<Rect>& hidden,
              double mean[3])
{
    std::uint64_t total[3] = {0, 0, 0};
    std::uint64_t n = 0;
    for (int i = 0; i < count; ++i, x += dx, y += dy) {
        if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height() || Inside(hidden, x, y))
            continue;
        const std::uint8_t* p = picture.scanLine(y) + 3 * x;
        for (int c = 0; c < 3; ++c)
            total[c] += p[c];
        ++n;
    }
    if (n == 0)
        return false;
    for (int c = 0; c < 3; ++c)
        mean[c] = double(total[c]) / double(n);
    return true;
}

// A small shade per block, from its place alone: the mosaic looks
// pixelated without telling anything.
int Shade(int column, int row, const Rect& zone)
{
    std::uint32_t h = std::uint32_t(column) * 0x9E3779B1u ^ std::uint32_t(row) * 0x85EBCA77u
                      ^ std::uint32_t(zone.left) * 0xC2B2AE3Du ^ std::uint32_t(zone.top) * 0x27D4EB2Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return int(h % 25u) - 12;
}

struct Block {
    Rect rect;
    std::uint8_t colour[3];
};

// A pixelated zone carries nothing of what it covers, not even how much ink
// there was: each block takes the colours found just outside the zone, on
// its four sides beside the block (the nearer side weighing more), and a
// shade from its place. Pixelating every candidate text gives the same
// picture for all, so the blocks cannot be matched back. Pixels of other
// zones being hidden are not used: their secrets would show through. Blocks
// start at the zone's top left corner, the last of a row or column cut by
// its edge.
void AddMosaic(const Bitmap& picture, const Rect& zone, const std::vector<Rect>& hidden, std::vector<Block>& blocks)
{
    const int side = PixelBlockSide(zone);
    for (int top = zone.top, row = 0; top < zone.bottom; top += side, ++row) {
        for (int left = zone.left, column = 0; left < zone.right; left += side, ++column) {
            Block block{{left, top, std::min(left + side, zone.right), std::min(top + side, zone.bottom)}, {}};
            const Rect& r = block.rect;
            const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
            double colour[3] = {0, 0, 0}, weights = 0;
            const auto add = [&](bool found, const double edge[3], double distance) {
                if (!found)
                    return;
                const double w = 1.0 / std::max(distance, 0.5);
                for (int c = 0; c < 3; ++c)
                    colour[c] += w * edge[c];
                weights += w;
            };
            double edge[3];
            add(EdgeMean(picture, zone.left - 1, r.top, 0, 1, r.height(), hidden, edge), edge, cx - zone.left);
            add(EdgeMean(picture, zone.right, r.top, 0, 1, r.height(), hidden, edge), edge, zone.right - cx);
            add(EdgeMean(picture, r.left, zone.top - 1, 1, 0, r.width(), hidden, edge), edge, cy - zone.top);
            add(EdgeMean(picture, r.left, zone.bottom, 1, 0, r.width(), hidden, edge), edge, zone.bottom - cy);
            const int shade = Shade(column, row, zone);
            for (int c = 0; c < 3; ++c) {
                const double base = weights > 0 ? colour[c] / weights : 128.0;
                block.colour[c] = static_cast<std::uint8_t>(std::clamp(int(std::lround(base)) + shade, 0, 255));
            }
            blocks.push_back(block);
        }
    }
}

Rect ClippedTo(const Bitmap& picture, const Rect& zone)
{
    return {std::max(zone.left, 0), std::max(zone.top, 0), std::min(zone.right, picture.width()),
            std::min(zone.bottom, picture.height())};
}

} // namespace

void HideZone(Bitmap& picture, Rect zone, HideKind kind)
{
    if (picture.format() != PixelFormat::pf24bit)
        return;
    const Rect clipped = ClippedTo(picture, zone);
    if (clipped.isEmpty())
        return;
    switch (kind) {
    case HideKind::Black: FillRect(picture, clipped, 0, 0, 0); break;
    case HideKind::White: FillRect(picture, clipped, 255, 255, 255); break;
    case HideKind::Pixelate: PixelateZones(picture, {zone}); break;
    }
}

void PixelateZones(Bitmap& picture, const std::vector<Rect>& zones)
{
    if (picture.format() != PixelFormat::pf24bit)
        return;
    std::vector<Rect> clipped;
    for (const Rect& zone : zones)
        if (const Rect c = ClippedTo(picture, zone); !c.isEmpty())
            clipped.push_back(c);
    // Every mosaic from the picture as it was, then painted.
    std::vector<Block> blocks;
    for (const Rect& zone : clipped)
        AddMosaic(picture, zone, clipped, blocks);
    for (const Block& b : blocks)
        FillRect(picture, b.rect, b.colour[0], b.colour[1], b.colour[2]);
}

namespace {

// Reads one number at the start of text; advances past it.
bool Number(std::string_view& text, long long& out)
{
    const char* end = text.data() + text.size();
    auto [next, ec] = std::from_chars(text.data(), end, out);
    if (ec != std::errc() || next == text.data())
        return false;
    text.remove_prefix(static_cast<std::size_t>(next - text.data()));
    return true;
}

bool Expect(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

} // namespace

std::optional<Rect> ParseZone(std::string_view text)
{
    long long x = 0, y = 0, w = 0, h = 0;
    std::string_view t = text;
    const bool commas = Number(t, x) && Expect(t, ',') && Number(t, y) && Expect(t, ',') && Number(t, w)
                        && Expect(t, ',') && Number(t, h) && t.empty();
    if (!commas) {
        t = text;
        if (!(Number(t, w) && Expect(t, 'x') && Number(t, h) && Expect(t, '+') && Number(t, x) && Expect(t, '+')
              && Number(t, y) && t.empty()))
            return std::nullopt;
    }
    constexpr long long kMax = kMaxPicturePixels; // no picture is wider or taller
    if (x < 0 || y < 0 || w <= 0 || h <= 0 || x > kMax || y > kMax || w > kMax || h > kMax)
        return std::nullopt;
    return Rect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(x + w),
                static_cast<std::int32_t>(y + h)};
}

} // namespace ekx
