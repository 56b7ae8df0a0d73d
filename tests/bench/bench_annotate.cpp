// SPDX-License-Identifier: GPL-3.0-or-later
// A stroke of 1,000 moves over a 3840 × 2160 picture with the pen and with
// the highlighter (width 100): each move's handling with its repaint.
#include "annotate/TForm4.h"
#include "app/EkranixApplication.h"
#include "app/ImageView.h"
#include "app/TForm1.h"
#include "platform/doubles/Doubles.h"
#include "settings/TForm5.h"

#include <QApplication>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <memory>

namespace {

using namespace ekx;

// Times drawing through the real forms, set up over fake services and driven by synthetic mouse
// events. Stroke builds one Window, selects the tool, sets the widths in the settings form, then
// sends press, moves and release to the image view. The benchmark's own time covers the press and
// the moves, while a separate clock around each move feeds the median counter.
struct Window {
    // Declared first, so destroyed last: form1 is built on its services, and the other two forms
    // on form1.
    testing::FakeServices fakes;
    std::unique_ptr<TForm1> form1;
    std::unique_ptr<TForm4> form4;
    std::unique_ptr<TForm5> form5;

    Window()
    {
        form1 = std::make_unique<TForm1>(fakes.services());
        form4 = std::make_unique<TForm4>(form1.get());
        form5 = std::make_unique<TForm5>(form1.get());
        form1->setForms(nullptr, nullptr, form4.get(), form5.get());
        Bitmap picture(3840, 2160);
        picture.fill(RGB(255, 255, 255));
        form1->SetClientSize(3849, 2236);
        form1->SetPicture(picture);
        form1->PushSnapshot();
        form1->show();
        QApplication::processEvents();
    }
};

void Send(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButtons held)
{
    // Qt's convention: a move names no button of its own, and the held ones travel separately.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, target->mapToGlobal(p), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// A zigzag across the picture, a few pixels per move.
QPoint StrokePoint(int i)
{
    // Each step is 3 across and 4 up or down, 5 pixels long. Move 49 is at y 1196, move 50 at the
    // peak of 1200, move 100 back at 1000; x ends at 3100, inside the picture.
    return QPoint(100 + 3 * i, 1000 + ((i / 50) % 2 ? 50 - i % 50 : i % 50) * 4);
}

// One iteration is a whole stroke; the median move is reported beside it.
void Stroke(benchmark::State& state, void (TForm1::*tool)())
{
    // Built once, so later iterations draw over the strokes of earlier ones.
    Window w;
    (w.form1.get()->*tool)();
    w.form5->size_surligneur->SetValue(100);
    w.form5->size_stylet->SetValue(3);
    ImageView* image = w.form1->Image1();
    std::vector<double> moves;
    for (auto _ : state) {
        Send(image, QEvent::MouseButtonPress, StrokePoint(0), Qt::LeftButton);
        for (int i = 1; i <= 1000; ++i) {
            const auto start = std::chrono::steady_clock::now();
            Send(image, QEvent::MouseMove, StrokePoint(i), Qt::LeftButton);
            QApplication::processEvents(); // the repaint of the changed area
            moves.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        // The release and the work it sets off stay out of the stroke's time.
        state.PauseTiming();
        Send(image, QEvent::MouseButtonRelease, StrokePoint(1000), Qt::NoButton);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    std::nth_element(moves.begin(), moves.begin() + moves.size() / 2, moves.end());
    state.counters["median_move_us"] = moves[moves.size() / 2];
}

void BM_PenStroke(benchmark::State& state) { Stroke(state, &TForm1::Stylet1Click); }
void BM_HighlighterStroke(benchmark::State& state) { Stroke(state, &TForm1::Surligneur1Click); }

BENCHMARK(BM_PenStroke)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HighlighterStroke)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt chooses its platform when the application is constructed, so the variable has to be set
    // before this.
    EkranixApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
