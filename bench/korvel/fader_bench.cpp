// Creating faders over a wide range with their default scale marks: the
// marks alone, a vertical fader and a horizontal fader over 0..100000 (one
// mark per 10 units asked for), each laid out and drawn once.
//
// Run under a display:  xvfb-run -a build/<dir>/bench/korvel/fader_bench
#include <benchmark/benchmark.h>
#include "bench/support/wxbench.h"
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "korvel/horizfader.h"
#include "widgets/fader.h"
#include "widgets/resprov.h"

namespace {

constexpr double kMax = 100000;

wxFrame* Frame()
{
    static wxFrame* frame = [] {
        auto* f = new wxFrame(nullptr, wxID_ANY, "fader bench", wxDefaultPosition, wxSize(600, 500));
        f->Show();
        return f;
    }();
    return frame;
}

// A page shows its faders within a frame of being built.
void BM_DefaultMarks(benchmark::State& state)
{
    state.SetLabel("target: part of a fader's first frame, 16 ms");
    for (auto _ : state) {
        ScaleMarkList marks = DefaultFaderMarks(0, kMax, int(kMax / 10));
        benchmark::DoNotOptimize(marks.data());
    }
}
BENCHMARK(BM_DefaultMarks)->Unit(benchmark::kMillisecond);

void BM_CreateVertFader(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    wxBitmap bmp(60, 350, 24);
    for (auto _ : state) {
        auto* f = new VertFader(Frame(), wxID_ANY, 0, 0, kMax, Law::kLinear, "Wide", wxDefaultPosition,
                                wxSize(60, 350));
        {
            wxMemoryDC dc(bmp);
            f->Paint(dc);
        }
        f->Destroy();
    }
}
BENCHMARK(BM_CreateVertFader)->Unit(benchmark::kMillisecond);

void BM_CreateHorizFader(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    wxBitmap bmp(440, 97, 24);
    for (auto _ : state) {
        auto* f = new HorizFader(Frame(), wxID_ANY, 0, 0, kMax, Law::kLinear, "Wide", wxDefaultPosition,
                                 wxSize(440, 97));
        f->SetPixelSize(440, 97);
        {
            wxMemoryDC dc(bmp);
            f->korCanvas::Draw(dc);
        }
        f->Destroy();
    }
}
BENCHMARK(BM_CreateHorizFader)->Unit(benchmark::kMillisecond);

void DestroyFrame()
{
    Frame()->Destroy();
}

SD_WXBENCH_HOOKS(nullptr, DestroyFrame);

}  // namespace
