// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of ResizeBilinear against the plain pixel-by-pixel reference, in
// output megapixels per second. Two kinds of picture: noise (the quick
// estimate nearly always settles the byte) and a flat white page (every byte
// takes the exact extended division, as uniform areas of screenshots do).
#include "core/resize/U_Interpolation_BiLineaire.h"

#include "../unit/resample_reference.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

enum Kind { Noise = 0, Flat = 1 };

ekx::Bitmap Source(int w, int h, int kind)
{
    ekx::Bitmap b(w, h);
    std::mt19937 rng(1);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = b.scanLine(y);
        for (int i = 0; i < 3 * w; ++i)
            row[i] = kind == Noise ? static_cast<std::uint8_t>(rng()) : 255;
    }
    return b;
}

void Report(benchmark::State& state, int nw, int nh)
{
    state.counters["Mpx/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * nw * nh / 1e6, benchmark::Counter::kIsRate);
}

void BM_Reference(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int nw = static_cast<int>(state.range(2)), nh = static_cast<int>(state.range(3));
    const ekx::Bitmap source = Source(w, h, static_cast<int>(state.range(4)));
    for (auto _ : state) {
        ekx::Bitmap out = ekx_test::ReferenceResizeBilinear(source, nw, nh);
        benchmark::DoNotOptimize(out.bits());
    }
    Report(state, nw, nh);
}

void BM_ResizeBilinear(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const int nw = static_cast<int>(state.range(2)), nh = static_cast<int>(state.range(3));
    const ekx::Bitmap source = Source(w, h, static_cast<int>(state.range(4)));
    for (auto _ : state) {
        state.PauseTiming();
        ekx::Bitmap b = source; // it works in place
        state.ResumeTiming();
        ekx::ResizeBilinear(b, nw, nh);
        benchmark::DoNotOptimize(b.bits());
    }
    Report(state, nw, nh);
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"w", "h", "nw", "nh", "flat"});
    for (int kind : {Noise, Flat}) {
        b->Args({3840, 2160, 1920, 1080, kind});
        b->Args({1920, 1080, 400, 225, kind});
        b->Args({1920, 1080, 1366, 768, kind});
        b->Args({800, 600, 1600, 1200, kind});
    }
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_Reference)->Apply(Sizes);
BENCHMARK(BM_ResizeBilinear)->Apply(Sizes);

BENCHMARK_MAIN();
