// PNG output and the reduction to 256 colours on a full-HD screenshot-like
// picture: flat window backgrounds, title bars, text-like speckles, a photo.
#include "core/Bitmap.h"
#include "output/Halftone.h"
#include "output/pngimage.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace ekx;

namespace {

Bitmap Screenshot()
{
    Bitmap b(1920, 1080);
    b.fill(RGB(32, 96, 160)); // desktop
    std::mt19937 rng(1);
    struct Win {
        int x, y, w, h;
        std::uint32_t title;
    };
    for (const Win w : {Win {60, 40, 1100, 700, RGB(0, 84, 227)}, Win {700, 300, 1100, 720, RGB(60, 60, 60)}}) {
        for (int y = w.y; y < w.y + w.h && y < 1080; ++y)
            for (int x = w.x; x < w.x + w.w && x < 1920; ++x) {
                std::uint32_t c = y < w.y + 30 ? w.title : RGB(250, 250, 250);
                // Lines of "text": dark speckles with antialiased edges.
                if (y >= w.y + 40 && (y - w.y) % 18 < 11 && (x - w.x) % 300 < 260 && rng() % 5 == 0)
                    c = RGB(std::uint8_t(rng() % 120), std::uint8_t(rng() % 120), std::uint8_t(rng() % 120));
                b.setPixel(x, y, c);
            }
    }
    // A photo: smooth gradient with noise.
    for (int y = 400; y < 900; ++y)
        for (int x = 100; x < 600; ++x)
            b.setPixel(x, y, RGB(std::uint8_t(x / 3 + rng() % 8), std::uint8_t(y / 4 + rng() % 8),
                                 std::uint8_t((x + y) / 6 + rng() % 8)));
    return b;
}

const Bitmap& Picture()
{
    static const Bitmap picture = Screenshot();
    return picture;
}

void BM_Png24(benchmark::State& state)
{
    for (auto _ : state) {
        TPNGObject png;
        png.Assign(Picture());
        png.DeflateLevel = 9;
        benchmark::DoNotOptimize(png.SaveToBytes());
    }
}
BENCHMARK(BM_Png24)->Unit(benchmark::kMillisecond);

void BM_ReduceTo8Bit(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Bitmap copy = Picture();
        state.ResumeTiming();
        ReduceTo8Bit(copy);
        benchmark::DoNotOptimize(copy.bits());
    }
}
BENCHMARK(BM_ReduceTo8Bit)->Unit(benchmark::kMillisecond);

void BM_Png8(benchmark::State& state)
{
    Bitmap reduced = Picture();
    ReduceTo8Bit(reduced);
    for (auto _ : state) {
        TPNGObject png;
        png.Assign(reduced);
        png.DeflateLevel = 9;
        benchmark::DoNotOptimize(png.SaveToBytes());
    }
}
BENCHMARK(BM_Png8)->Unit(benchmark::kMillisecond);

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
