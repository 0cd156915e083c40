// The equaliser and crossover pages in the pages benchmark (panes_bench),
// on the "Sorvani-K² 48" named "DEV" that its set-up puts in the tree (a
// 60 Hz frame is 16 ms):
//
//   BM_PeqKnobStep        one step of a parametric band's frequency knob on
//                         the input equaliser page, as the knob repeats it
//                         every 80 ms: the write, the band read back into the
//                         page's filter system, the overview's fields, and
//                         the next frame of the input graph (the band
//                         redesigned, drawn with the graphic equaliser)
//                         computed; GUI-thread work, no rasterising
//   BM_PeqKnobStepDrawn   the same with the graph's frame drawn by OpenGL
//   BM_GeqFlat            "Flat" of 30 bands away from 0 dB: one batch
//                         through the graphic equaliser page, its filter
//                         system and the device's listeners
//   BM_XoverKnobStep      one step of the high-pass frequency knob on the
//                         crossover page with a 1024-tap FIR filter shown:
//                         the write, the filter kept current, the next frame
//                         of the graph computed (no rasterising)
//   BM_XoverKnobStepDrawn the same with the frame drawn by OpenGL
//   BM_FirArrives         an 8192-tap set arriving from the amplifier: the
//                         coefficients written to the tree, the FIR filter
//                         kept current and the next frame computed
// Each should fit one frame, but an arriving FIR set, which has six (100 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include <GL/gl.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include "bench/support/wxbench.h"
#include "gui/bode/bodecanvas.h"
#include "gui/filters/geqpanel.h"
#include "gui/bode/grapheq.h"
#include "gui/filters/peqpages.h"
#include "gui/filters/peqpanel.h"
#include "gui/filters/xoverpanel.h"
#include "gum/guarded.h"
#include "gum/property.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"

namespace {

// Writes as the device link would.
struct Writer : gum::Proxy {
    Writer() { SetLevel(7); }
};

// The graphic and the input parametric equaliser pages on the device, both
// bands and the graphic equaliser in use.
struct EqPages {
    Writer writer;
    wxFrame* frame = nullptr;
    GeqPanel* geq = nullptr;
    PEQpanel* peq = nullptr;
    gum::Path geqElement;

    EqPages()
    {
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        tree->SetVariable(gum::Intern("$SELECTED_PEQ_BAND_IN"), gum::Intern("Band 3"));
        geqElement = gum::Path("/Global/Project/Devices/DEV/Audio/Inputs/In A/GEQ");
        gum::GuardedSet<bool>(tree, 7, &writer, geqElement.WithProperty(gum::Intern("Enable")),
                              &gum::Property::SetValue, true);
        for (int n = 1; n <= 12; ++n)
            gum::GuardedSet<bool>(
                tree, 7, &writer,
                gum::Path(wxString::Format("/Global/Project/Devices/DEV/Audio/Inputs/In A/PEQ/Band %d", n),
                          "Enable"),
                &gum::Property::SetValue, true);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1240, 760));
        geq = new GeqPanel(frame, wxID_ANY);
        peq = new PEQpanel(frame, 0, &geq->System());
        geq->Hide();
        peq->SetSize(frame->GetClientSize());
        frame->Show();
        peq->LayoutAreas();
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        wxbench::Pump();
    }
    ~EqPages()
    {
        frame->Destroy();
        wxbench::Pump();
    }
    void SetGeqBands(double db)
    {
        for (int n = 1; n <= 30; ++n)
            gum::GuardedSet<double>(gum::Tree::Get(), 7, &writer,
                                    geqElement.WithProperty(gum::Intern(wxString::Format("Band %d", n))),
                                    &gum::Property::SetValue, db);
    }
};

// Turns `knob` up from `low` in 5 % steps to `high` and round again, one step
// per iteration, the graph computed (or drawn, once it has painted a first
// frame) after each step; the events that follow are settled untimed.
void StepKnob(benchmark::State& state, glCanvas* canvas, GumRotary* knob, double low, double high, bool draw)
{
    for (int i = 0; draw && i < 200 && !canvas->HasPainted(); ++i) {
        canvas->Refresh();
        wxbench::Pump();
        wxMilliSleep(5);
    }
    if (draw && !canvas->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    double hz = low;
    for (auto _ : state) {
        hz = hz < high ? hz * 1.05 : low;
        knob->SetValue(hz);
        if (draw) {
            canvas->MakeCurrent();
            canvas->Render();
            glFinish();
        } else {
            canvas->ComputeFrame();
        }
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
}

void KnobSteps(benchmark::State& state, bool draw)
{
    state.SetLabel("target: one frame, 16 ms");
    EqPages pages;
    StepKnob(state, pages.peq->Graph()->canvas, pages.peq->Editor()->BandEditor()->FrequencyKnob(), 125, 4000,
             draw);
}

void BM_PeqKnobStep(benchmark::State& state)
{
    KnobSteps(state, false);
}
BENCHMARK(BM_PeqKnobStep)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_PeqKnobStepDrawn(benchmark::State& state)
{
    KnobSteps(state, true);
}
BENCHMARK(BM_PeqKnobStepDrawn)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_GeqFlat(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    EqPages pages;
    for (auto _ : state) {
        state.PauseTiming();
        pages.SetGeqBands(3.0);
        wxbench::Pump();
        state.ResumeTiming();
        pages.geq->FaderPanel()->ResetAll();
    }
    state.counters["bands"] = 30;
}
BENCHMARK(BM_GeqFlat)->Unit(benchmark::kMillisecond)->Iterations(50);

// The crossover page on the device, both crossover filters on and a FIR set
// of `taps` taps switched on at output 1.
struct XoverPage {
    Writer writer;
    wxFrame* frame = nullptr;
    XOverPanel* pane = nullptr;
    gum::Path fir;

    explicit XoverPage(int taps)
    {
        gum::Tree* tree = gum::Tree::Get();
        gum::Proxy* w = &writer;
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        const wxString x = "/Global/Project/Devices/DEV/Audio/Outputs/Out 1/X-over/";
        for (const char* f : {"High-pass", "Low-pass"})
            gum::GuardedSet<bool>(tree, 7, w, gum::Path(x + f, "Enable"), &gum::Property::SetValue, true);
        fir = gum::Path("/Global/Project/Devices/DEV/Audio/Outputs/Out 1/FIR filter");
        SetFir(taps, 0.0f);
        gum::GuardedSet<bool>(tree, 7, w, fir.WithProperty(gum::Intern("Enable")), &gum::Property::SetValue,
                              true);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1240, 760));
        pane = new XOverPanel(frame);
        pane->SetSize(frame->GetClientSize());
        frame->Show();
        pane->LayoutAreas();
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        wxbench::Pump();
    }
    ~XoverPage()
    {
        frame->Destroy();
        wxbench::Pump();
    }
    void SetFir(int taps, float tilt)
    {
        gum::FloatVector c(std::size_t(taps), 0.0f);
        for (std::size_t i = 0; i < c.size(); ++i)
            c[i] = float(std::pow(0.5 + tilt, double(i))) * 0.5f;
        gum::GuardedSet<gum::FloatVector>(gum::Tree::Get(), 7, &writer,
                                          fir.WithProperty(gum::Intern("Coefficients")),
                                          &gum::Property::SetValue, c);
    }
};

void XoverKnobSteps(benchmark::State& state, bool draw)
{
    state.SetLabel("target: one frame, 16 ms");
    XoverPage page(1024);
    StepKnob(state, page.pane->Graph()->canvas, page.pane->Editor()->HighPassFrequency(), 40, 400, draw);
}

void BM_XoverKnobStep(benchmark::State& state)
{
    XoverKnobSteps(state, false);
}
BENCHMARK(BM_XoverKnobStep)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_XoverKnobStepDrawn(benchmark::State& state)
{
    XoverKnobSteps(state, true);
}
BENCHMARK(BM_XoverKnobStepDrawn)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_FirArrives(benchmark::State& state)
{
    state.SetLabel("target: six frames, 100 ms");
    XoverPage page(8192);
    glCanvas* canvas = page.pane->Graph()->canvas;
    canvas->ComputeFrame();
    float tilt = 0;
    for (auto _ : state) {
        tilt = tilt < 0.3f ? tilt + 0.01f : 0.0f;
        page.SetFir(8192, tilt);
        canvas->ComputeFrame();
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["taps"] = 8192;
}
BENCHMARK(BM_FirArrives)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
