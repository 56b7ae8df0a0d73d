// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/Halftone.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace ekx {

namespace {

std::vector<PaletteEntry> BuildPalette()
{
    std::vector<PaletteEntry> p;
    p.reserve(256);
    const std::uint8_t levels[6] = {0, 51, 102, 153, 204, 255};
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                p.push_back({levels[r], levels[g], levels[b]});
    const PaletteEntry system[] = {
        {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128},
        {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
        {128, 128, 128},
    };
    p.insert(p.end(), std::begin(system), std::end(system));
    for (int v = 8; v <= 240; v += 8)
        if (v != 128 && v != 192)
            p.push_back({std::uint8_t(v), std::uint8_t(v), std::uint8_t(v)});
    return p;
}

int Square(int v) { return v * v; }

// For each 16 x 16 x 16 block of the RGB cube, the palette entries that can
// be nearest to some colour of the block, in index order: an entry whose
// closest possible distance to the block exceeds the smallest farthest
// distance of any entry can never win. Cuts the search to a few entries.
struct CandidateGrid {
    static constexpr int kShift = 4;
    static constexpr int kCells = 256 >> kShift;
    std::vector<std::uint32_t> start; // kCells^3 + 1 offsets into entries
    std::vector<std::uint8_t> entries;

    explicit CandidateGrid(const std::vector<PaletteEntry>& pal)
    {
        constexpr int span = 1 << kShift;
        start.reserve(kCells * kCells * kCells + 1);
        auto axisNear = [](int v, int lo, int hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; };
        auto axisFar = [](int v, int lo, int hi) { return std::max(v - lo, hi - v); };
        for (int cr = 0; cr < kCells; ++cr)
            for (int cg = 0; cg < kCells; ++cg)
                for (int cb = 0; cb < kCells; ++cb) {
                    const int r0 = cr * span, g0 = cg * span, b0 = cb * span;
                    const int r1 = r0 + span - 1, g1 = g0 + span - 1, b1 = b0 + span - 1;
                    int bound = INT_MAX;
                    for (const PaletteEntry& e : pal)
                        bound = std::min(bound, Square(axisFar(e.r, r0, r1)) + Square(axisFar(e.g, g0, g1))
                                                    + Square(axisFar(e.b, b0, b1)));
                    start.push_back(std::uint32_t(entries.size()));
                    for (std::size_t i = 0; i < pal.size(); ++i) {
                        const PaletteEntry& e = pal[i];
                        const int nearest = Square(axisNear(e.r, r0, r1)) + Square(axisNear(e.g, g0, g1))
                            + Square(axisNear(e.b, b0, b1));
                        if (nearest <= bound)
                            entries.push_back(std::uint8_t(i));
                    }
                }
        start.push_back(std::uint32_t(entries.size()));
    }
};

const CandidateGrid& Grid()
{
    static const CandidateGrid grid(HalftonePalette());
    return grid;
}

std::uint8_t Nearest(const CandidateGrid& grid, const PaletteEntry* pal, int r, int g, int b)
{
    constexpr int s = CandidateGrid::kShift, n = CandidateGrid::kCells;
    const int cell = ((r >> s) * n + (g >> s)) * n + (b >> s);
    int best = INT_MAX;
    std::uint8_t bestIndex = 0;
    // Entries come in index order and only a strictly smaller distance
    // replaces the best, so ties go to the lower index.
    for (std::uint32_t k = grid.start[cell]; k < grid.start[cell + 1]; ++k) {
        const PaletteEntry& e = pal[grid.entries[k]];
        const int d = Square(r - e.r) + Square(g - e.g) + Square(b - e.b);
        if (d < best) {
            best = d;
            bestIndex = grid.entries[k];
        }
    }
    return bestIndex;
}

} // namespace

const std::vector<PaletteEntry>& HalftonePalette()
{
    static const std::vector<PaletteEntry> palette = BuildPalette();
    return palette;
}

std::uint8_t NearestHalftoneIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return Nearest(Grid(), HalftonePalette().data(), r, g, b);
}

void ReduceTo8Bit(Bitmap& bitmap)
{
    if (bitmap.format() == PixelFormat::pf8bit)
        return;
    const CandidateGrid& grid = Grid();
    const std::vector<PaletteEntry>& pal = HalftonePalette();

    Bitmap reduced(bitmap.width(), bitmap.height(), PixelFormat::pf8bit);
    reduced.palette() = pal;

    // Each distinct colour is matched once: a table of all 2^24 answers,
    // filled on demand (its pages are only touched where colours occur),
    // with a bit per colour saying whether the answer is there yet.
    // Screenshots also repeat the previous pixel's colour most of the time.
    const std::size_t pixels = static_cast<std::size_t>(bitmap.width()) * static_cast<std::size_t>(bitmap.height());
    std::unique_ptr<std::uint8_t[]> answer;
    std::vector<std::uint64_t> known;
    if (pixels >= 4096) {
        answer.reset(new std::uint8_t[std::size_t(1) << 24]);
        known.assign((std::size_t(1) << 24) / 64, 0);
    }

    for (int y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t* src = bitmap.scanLine(y);
        std::uint8_t* dst = reduced.scanLine(y);
        std::uint32_t previous = 0xFFFFFFFFu;
        std::uint8_t previousIndex = 0;
        for (int x = 0; x < bitmap.width(); ++x) {
            const std::uint8_t b = src[3 * x], g = src[3 * x + 1], r = src[3 * x + 2];
            const std::uint32_t key = (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
            if (key != previous) {
                previous = key;
                if (!answer) {
                    previousIndex = Nearest(grid, pal.data(), r, g, b);
                } else if (known[key >> 6] & (std::uint64_t(1) << (key & 63))) {
                    previousIndex = answer[key];
                } else {
                    previousIndex = Nearest(grid, pal.data(), r, g, b);
                    answer[key] = previousIndex;
                    known[key >> 6] |= std::uint64_t(1) << (key & 63);
                }
            }
            dst[x] = previousIndex;
        }
    }
    bitmap = std::move(reduced);
}

} // namespace ekx
