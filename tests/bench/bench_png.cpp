// SPDX-License-Identifier: GPL-3.0-or-later
// The writers on screenshot-like pictures (flat window backgrounds, title
// bars, text-like speckles, a photo) at 1920 × 1080 and 3840 × 2160, next to
// zlib's deflate alone on the same Sub-filtered rows: the floor of our PNG.
#include "core/Bitmap.h"
#include "core/Bmp.h"
#include "core/output/Halftone.h"
#include "core/output/JpegWriter.h"
#include "core/output/QuickPng.h"
#include "core/output/pngimage.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

using namespace ekx;

namespace {

Bitmap Screenshot(int scale)
{
    Bitmap b(1920 * scale, 1080 * scale);
    b.fill(RGB(32, 96, 160)); // desktop
    std::mt19937 rng(1);
    struct Win {
        int x, y, w, h;
        std::uint32_t title;
    };
    for (Win w : {Win {60, 40, 1100, 700, RGB(0, 84, 227)}, Win {700, 300, 1100, 720, RGB(60, 60, 60)}}) {
        w = {w.x * scale, w.y * scale, w.w * scale, w.h * scale, w.title};
        for (int y = w.y; y < w.y + w.h && y < b.height(); ++y)
            for (int x = w.x; x < w.x + w.w && x < b.width(); ++x) {
                std::uint32_t c = y < w.y + 30 ? w.title : RGB(250, 250, 250);
                // Lines of "text": dark speckles with antialiased edges.
                if (y >= w.y + 40 && (y - w.y) % 18 < 11 && (x - w.x) % 300 < 260 && rng() % 5 == 0)
                    c = RGB(std::uint8_t(rng() % 120), std::uint8_t(rng() % 120), std::uint8_t(rng() % 120));
                b.setPixel(x, y, c);
            }
    }
    // A photo: smooth gradient with noise.
    for (int y = 400 * scale; y < 900 * scale; ++y)
        for (int x = 100 * scale; x < 600 * scale; ++x)
            b.setPixel(x, y, RGB(std::uint8_t(x / 3 + rng() % 8), std::uint8_t(y / 4 + rng() % 8),
                                 std::uint8_t((x + y) / 6 + rng() % 8)));
    return b;
}

// state.range(0): 1 for 1920 × 1080, 2 for 3840 × 2160.
const Bitmap& Picture(const benchmark::State& state)
{
    static std::map<int, Bitmap> pictures;
    const int scale = static_cast<int>(state.range(0));
    auto it = pictures.find(scale);
    if (it == pictures.end())
        it = pictures.emplace(scale, Screenshot(scale)).first;
    return it->second;
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
}

void BM_Png24(benchmark::State& state)
{
    for (auto _ : state) {
        TPNGObject png;
        png.Assign(Picture(state));
        png.DeflateLevel = 9;
        benchmark::DoNotOptimize(png.SaveToBytes());
    }
}
BENCHMARK(BM_Png24)->Apply(Sizes);

// A photo over the whole screen: smooth colour fields with sensor-like
// noise, what a wallpaper photo gives the PNG writers.
Bitmap Photo(int scale)
{
    Bitmap b(1920 * scale, 1080 * scale);
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 6);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) {
            const double u = double(x) / scale, v = double(y) / scale;
            auto channel = [&](double base) {
                return std::uint8_t(std::clamp(base + noise(rng), 0.0, 255.0));
            };
            b.setPixel(x, y, RGB(channel(128 + 90 * std::sin(u / 150 + v / 310)),
                                 channel(110 + 80 * std::cos(v / 120 - u / 400)),
                                 channel(100 + 70 * std::sin((u + v) / 230))));
        }
    return b;
}

// state.range(0): scale; state.range(1): 0 screenshot, 1 photo.
const Bitmap& KindOfPicture(const benchmark::State& state)
{
    static std::map<std::pair<int, int>, Bitmap> pictures;
    const int scale = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    auto it = pictures.find({scale, kind});
    if (it == pictures.end())
        it = pictures.emplace(std::pair{scale, kind}, kind ? Photo(scale) : Screenshot(scale)).first;
    return it->second;
}

// The command line's PNG at a libdeflate level (state.range(2)), or the
// window's zlib level 9 (-1), with the file's size.
void BM_CommandLinePng(benchmark::State& state)
{
    const Bitmap& picture = KindOfPicture(state);
    const int level = static_cast<int>(state.range(2));
    std::size_t size = 0;
    for (auto _ : state) {
        if (level < 0) {
            TPNGObject png;
            png.Assign(picture);
            png.DeflateLevel = 9;
            size = png.SaveToBytes().size();
        } else {
            size = EncodeQuickPng(picture, level).size();
        }
        benchmark::DoNotOptimize(size);
    }
    state.counters["bytes"] = double(size);
    state.SetLabel(std::string(state.range(1) ? "photo" : "screenshot") + (level < 0 ? " zlib 9" : " libdeflate"));
}
BENCHMARK(BM_CommandLinePng)
    ->ArgsProduct({{1, 2}, {0, 1}, {-1, 0, 1, 4, 6, 9, 12}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

void BM_ReduceTo8Bit(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap copy = Picture(state);
        state.ResumeTiming();
        ReduceTo8Bit(copy);
        benchmark::DoNotOptimize(copy.bits());
    }
}
BENCHMARK(BM_ReduceTo8Bit)->Apply(Sizes);

// The whole 8-bit save: reduction of a copy, then the PNG.
void BM_Png8(benchmark::State& state)
{
    for (auto _ : state) {
        Bitmap reduced = Picture(state);
        ReduceTo8Bit(reduced);
        TPNGObject png;
        png.Assign(reduced);
        png.DeflateLevel = 9;
        benchmark::DoNotOptimize(png.SaveToBytes());
    }
}
BENCHMARK(BM_Png8)->Apply(Sizes);

// The rows as the PNG holds them: filter byte, then RGB Sub-filtered.
std::vector<std::uint8_t> FilteredRows(const Bitmap& picture)
{
    const std::size_t rowBytes = 3 * static_cast<std::size_t>(picture.width());
    std::vector<std::uint8_t> filtered;
    filtered.reserve((rowBytes + 1) * picture.height());
    for (int y = 0; y < picture.height(); ++y) {
        const std::uint8_t* row = picture.scanLine(y);
        auto raw = [&](std::size_t k) { return row[(k / 3) * 3 + 2 - k % 3]; };
        filtered.push_back(1);
        for (std::size_t i = 0; i < rowBytes; ++i)
            filtered.push_back(std::uint8_t(raw(i) - (i >= 3 ? raw(i - 3) : 0)));
    }
    return filtered;
}

// The floor: the same filtered rows through deflate alone, level 9, in one
// call (state.range(1) == 0) or one row per call as the writer feeds it (1).
void BM_DeflateAlone(benchmark::State& state)
{
    const Bitmap& picture = Picture(state);
    const std::vector<std::uint8_t> filtered = FilteredRows(picture);
    const std::size_t chunk = state.range(1) ? filtered.size() / picture.height() : filtered.size();
    std::vector<std::uint8_t> out(compressBound(filtered.size()));
    for (auto _ : state) {
        z_stream z{};
        deflateInit2(&z, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        for (std::size_t at = 0; at < filtered.size(); at += chunk) {
            z.next_in = const_cast<std::uint8_t*>(filtered.data()) + at;
            z.avail_in = static_cast<uInt>(chunk);
            deflate(&z, Z_NO_FLUSH);
        }
        deflate(&z, Z_FINISH);
        deflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DeflateAlone)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

void BM_Jpeg(benchmark::State& state)
{
    const int quality = static_cast<int>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeJpeg(Picture(state), quality));
}
BENCHMARK(BM_Jpeg)->Args({1, 100})->Args({1, 75})->Args({2, 100})->Args({2, 75})->Unit(benchmark::kMillisecond);

void BM_Bmp(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBmp(Picture(state)));
}
BENCHMARK(BM_Bmp)->Apply(Sizes);

// Worst case for the reduction: every pixel a different colour.
void BM_ReduceTo8BitNoise(benchmark::State& state)
{
    Bitmap noise(1920, 1080);
    std::mt19937 rng(2);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < 3 * noise.width(); ++x)
            noise.scanLine(y)[x] = std::uint8_t(rng());
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap copy = noise;
        state.ResumeTiming();
        ReduceTo8Bit(copy);
        benchmark::DoNotOptimize(copy.bits());
    }
}
BENCHMARK(BM_ReduceTo8BitNoise)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
