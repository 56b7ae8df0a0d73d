// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/HideZone.h"

#include "core/Limits.h"

#include <algorithm>
#include <charconv>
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

// Each block takes the rounded mean of its own pixels; the blocks start at
// the zone's top left corner, and the last ones of a row or column are cut
// by the zone's edge.
void Pixelate(Bitmap& picture, const Rect& zone)
{
    const int side = PixelBlockSide(zone);
    for (int top = zone.top; top < zone.bottom; top += side) {
        for (int left = zone.left; left < zone.right; left += side) {
            const Rect block{left, top, std::min(left + side, zone.right), std::min(top + side, zone.bottom)};
            std::uint64_t sum[3] = {0, 0, 0};
            for (int y = block.top; y < block.bottom; ++y) {
                const std::uint8_t* p = picture.scanLine(y) + 3 * block.left;
                for (int x = block.left; x < block.right; ++x, p += 3)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c];
            }
            const std::uint64_t n = std::uint64_t(block.width()) * std::uint64_t(block.height());
            auto mean = [n](std::uint64_t s) { return static_cast<std::uint8_t>((s + n / 2) / n); };
            FillRect(picture, block, mean(sum[0]), mean(sum[1]), mean(sum[2]));
        }
    }
}

} // namespace

void HideZone(Bitmap& picture, Rect zone, HideKind kind)
{
    if (picture.format() != PixelFormat::pf24bit)
        return;
    const Rect clipped{std::max(zone.left, 0), std::max(zone.top, 0), std::min(zone.right, picture.width()),
                       std::min(zone.bottom, picture.height())};
    if (clipped.isEmpty())
        return;
    switch (kind) {
    case HideKind::Black: FillRect(picture, clipped, 0, 0, 0); break;
    case HideKind::White: FillRect(picture, clipped, 255, 255, 255); break;
    case HideKind::Pixelate: Pixelate(picture, clipped); break;
    }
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
