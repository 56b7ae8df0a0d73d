// SPDX-License-Identifier: GPL-3.0-or-later
// The undo history at 3840 × 2160: push, undo and redo of a highlighter-like
// stroke and of an edit of every pixel (a negative), with the bytes the
// history holds; then the window's own session, 30 highlighter strokes and
// their undos and redos, with the process's resident size.
#include "annotate/TForm4.h"
#include "app/EkranixApplication.h"
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "core/SnapshotHistory.h"
#include "platform/doubles/Doubles.h"
#include "settings/TForm5.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace ekx;

// Measures the undo history at two levels. Push and UndoRedo drive a bare SnapshotHistory, which
// Fill loads with the base picture and 30 edits of the kind chosen by the benchmark's argument.
// BM_HighlighterSession goes through the forms instead, with synthetic mouse events and the undo
// and redo commands, and samples memory between the phases. Results beyond the iteration time are
// reported as counters.
constexpr int kW = 3840, kH = 2160;

// A screenshot-like picture: flat areas and some texture.
Bitmap Screenish()
{
    Bitmap b(kW, kH);
    // Bands of 40 rows: one textured, then two flat, so rows 0 to 39 are textured and 40 to 119
    // grey. The casts wrap at 256, which makes the red ramp restart about every 37 pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            b.setPixel(x, y, (y / 40) % 3 ? RGB(240, 240, 240) : RGB(std::uint8_t(x * 7), std::uint8_t(y), 90));
    return b;
}

// Stroke i: a 100-pixel band across most of the picture.
void StrokeEdit(Bitmap& b, int i)
{
    // Each stroke starts 67 rows below the last, so neighbours share 33 rows. The mask only clears
    // blue, hence those shared rows do not change a second time. The modulo keeps the band inside
    // the picture: stroke 29 starts at row 1943, and stroke 31 would wrap to 17.
    const int y0 = (i * 67) % (kH - 100);
    for (int y = y0; y < y0 + 100; ++y)
        for (int x = 200; x < kW - 200; ++x)
            b.setPixel(x, y, b.pixel(x, y) & RGB(255, 255, 0));
}

void NegativeEdit(Bitmap& b, int)
{
    // Complementing twice gives the first picture back, so the entries alternate between two
    // images while every byte still differs from one entry to the next. The unnamed argument is
    // there to match EditFn.
    for (std::size_t i = 0; i < b.byteCount(); ++i)
        b.bits()[i] = std::uint8_t(~b.bits()[i]);
}

using EditFn = void (*)(Bitmap&, int);

double Ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Taken by value because nth_element reorders its input. The list must not be empty; with an even
// count the upper of the two middle values is returned, for 90 pushes the one at index 45.
double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// A session's history: the capture and 30 edits, each pushed as the window
// does; the pushes' times go to pushes when given.
void Fill(SnapshotHistory& h, EditFn edit, std::vector<double>* pushes = nullptr)
{
    // Static, so the slow pixel-by-pixel drawing happens once for all benchmarks; each call edits
    // its own copy.
    static const Bitmap base = Screenish();
    Bitmap b = base;
    // The capture's push is left out of pushes, which therefore gains 30 times per call.
    h.push(b);
    for (int i = 0; i < 30; ++i) {
        edit(b, i);
        const auto start = std::chrono::steady_clock::now();
        h.push(b);
        if (pushes)
            pushes->push_back(Ms(start));
    }
}

// One iteration: the 30 pushes after the capture's (the edits between them
// are not timed).
void Push(benchmark::State& state, EditFn edit)
{
    std::vector<double> pushes;
    std::size_t held = 0;
    for (auto _ : state) {
        SnapshotHistory h;
        // The list grows over all iterations for the median and maximum, so this iteration's share
        // starts here: at 30 in the second one.
        const std::size_t before = pushes.size();
        Fill(h, edit, &pushes);
        double total = 0;
        for (std::size_t i = before; i < pushes.size(); ++i)
            total += pushes[i];
        // Milliseconds to the seconds SetIterationTime expects; it takes effect through
        // UseManualTime in the registration.
        state.SetIterationTime(total / 1000);
        held = h.heldBytes();
    }
    state.counters["push_median_ms"] = Median(pushes);
    state.counters["push_max_ms"] = *std::max_element(pushes.begin(), pushes.end());
    state.counters["held_MB"] = double(held) / 1e6;
    // For comparison with held_MB: 31 uncompressed pictures of 24.9 MB, about 771 MB.
    state.counters["raw_copies_MB"] = 31.0 * kW * kH * 3 / 1e6;
}

// One iteration: undo to the capture and redo to the newest entry.
void UndoRedo(benchmark::State& state, EditFn edit)
{
    SnapshotHistory h;
    // Filled once, outside the timing. Each iteration walks back to the capture and then forward
    // to the newest entry, so the next one starts from the same position.
    Fill(h, edit);
    std::vector<double> undos, redos;
    std::size_t held = 0;
    for (auto _ : state) {
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const Bitmap* b = h.undo();
            // The call that finds nothing left ends the walk and is not recorded as a step.
            if (!b)
                break;
            undos.push_back(Ms(start));
            benchmark::DoNotOptimize(b->bits()[0]);
        }
        // Sampled with everything undone, the far end of the walk.
        held = std::max(held, h.heldBytes());
        for (;;) {
            const auto start = std::chrono::steady_clock::now();
            const Bitmap* b = h.redo();
            if (!b)
                break;
            redos.push_back(Ms(start));
            benchmark::DoNotOptimize(b->bits()[0]);
        }
    }
    state.counters["undo_median_ms"] = Median(undos);
    state.counters["undo_max_ms"] = *std::max_element(undos.begin(), undos.end());
    state.counters["redo_median_ms"] = Median(redos);
    state.counters["redo_max_ms"] = *std::max_element(redos.begin(), redos.end());
    state.counters["held_MB"] = double(held) / 1e6;
}

void BM_HistoryPush(benchmark::State& state) { Push(state, state.range(0) ? NegativeEdit : StrokeEdit); }
void BM_HistoryUndoRedo(benchmark::State& state) { UndoRedo(state, state.range(0) ? NegativeEdit : StrokeEdit); }

BENCHMARK(BM_HistoryPush)->ArgName("every_pixel")->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryUndoRedo)->ArgName("every_pixel")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

long ResidentKb()
{
    std::FILE* f = std::fopen("/proc/self/status", "r");
    // Stays -1 when the file cannot be opened or has no VmRSS line. atol skips the blanks after
    // the label and stops before the unit.
    long kb = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0)
            kb = std::atol(line + 6);
    if (f)
        std::fclose(f);
    return kb;
}

void Send(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, target->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// The window with a 4K capture, 30 highlighter strokes across it (each
// recorded by the next press, as the window does), then every undo and
// every redo.
void BM_HighlighterSession(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the forms so that it outlives them.
        testing::FakeServices fakes;
        auto form1 = std::make_unique<TForm1>(fakes.services());
        auto form4 = std::make_unique<TForm4>(form1.get());
        auto form5 = std::make_unique<TForm5>(form1.get());
        form1->setForms(nullptr, nullptr, form4.get(), form5.get());
        form1->SetClientSize(1200, 800);
        form1->SetPicture(Screenish());
        form1->PushSnapshot();
        form1->show();
        QApplication::processEvents();
        form1->Surligneur1Click();
        // Taken with the window shown and the capture already in the history, so the later figures
        // can be read as growth from here.
        const long before = ResidentKb();
        state.ResumeTiming();
        ImageView* image = form1->Image1();
        // One stroke more than the 30 to be recorded, since the 31st press is what records the
        // 30th.
        for (int s = 0; s < 31; ++s) {
            // Starting heights step by 37 and stay between 40 and 739: stroke 18 is at 706, stroke
            // 19 wraps to 43. The moves add a ripple of 0 to 8 pixels.
            const int y = 40 + (s * 37) % 700;
            Send(image, QEvent::MouseButtonPress, QPoint(20, y), Qt::LeftButton);
            for (int x = 24; x < 1100; x += 4)
                Send(image, QEvent::MouseMove, QPoint(x, y + (x / 4) % 9), Qt::LeftButton);
            Send(image, QEvent::MouseButtonRelease, QPoint(1100, y), Qt::NoButton);
            QApplication::processEvents();
        }
        const long afterStrokes = ResidentKb();
        std::vector<double> steps;
        // Times the command's call alone; events it leaves queued wait for processEvents below.
        auto timed = [&](void (TForm1::*command)()) {
            const auto start = std::chrono::steady_clock::now();
            (form1.get()->*command)();
            steps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        };
        while (form1->history().canUndo())
            timed(&TForm1::Dfaire1Click);
        // Undo and redo times share one list; this index separates them for the two maxima.
        const std::size_t undoneSteps = steps.size();
        while (form1->history().canRedo())
            timed(&TForm1::Rfaire1Click);
        QApplication::processEvents();
        state.counters["entries"] = form1->history().count();
        state.counters["rss_before_MB"] = double(before) / 1024;
        state.counters["rss_after_strokes_MB"] = double(afterStrokes) / 1024;
        state.counters["rss_after_walk_MB"] = double(ResidentKb()) / 1024;
        state.counters["history_MB"] = double(form1->history().heldBytes()) / 1e6;
        state.counters["undo_max_ms"] = *std::max_element(steps.begin(), steps.begin() + long(undoneSteps));
        state.counters["redo_max_ms"] = *std::max_element(steps.begin() + long(undoneSteps), steps.end());
    }
}

BENCHMARK(BM_HighlighterSession)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Must exist before a benchmark creates a widget and outlive them all; the forms are locals of
    // the benchmark, gone before main returns.
    EkranixApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
