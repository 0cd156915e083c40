// The compressor and limiter pages of a "Sorvani-K² 48" under its metering,
// 20 reports a second, painted as a user's screen paints them (the meters
// in their level change, the plot in Update after its refresh):
//
//   BM_CompressorReport  one report of the selected input's compressor
//                        meters (in, gain reduction, out) on the shown
//                        compressor page: the three meters drawn, the curve
//                        recomputed once and the plot repainted once
//                        (target: one 60 Hz frame, 16 ms)
//   BM_LimiterReport     one report of the selected output's meter and
//                        limiter meters on the shown limiter page (target:
//                        a tenth of the report period, 5 ms)
//   BM_DynamicsHidden    the same reports with both pages hidden: nothing
//                        is drawn (the counters say so)
//
// Run a Release build under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<dir>/bench/gui/dynamics_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "bench/gui/onlinedevice.h"
#include "bench/support/wxbench.h"
#include "gui/chain/compgraph.h"
#include "gui/chain/comppanel.h"
#include "gui/chain/limiterpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundmeters.h"

namespace {

struct Setup : OnlineDevice {
    wxFrame* frame = nullptr;
    CompPanel* comp = nullptr;
    LimiterPanel* limiter = nullptr;
    std::vector<gum::Path> compMeters, limiterMeters;
    int report = 0;

    Setup()
    {
        gum::Tree* tree = gum::Tree::Get();
        const wxString audio = "/Global/Project/Devices/DEV/Audio/";
        Set(gum::Path(audio + "Inputs/In A/Compressor", "Enable"), true);
        for (const char* p : {"Meter In", "Meter GR", "Meter Out"})
            compMeters.emplace_back(audio + "Inputs/In A/Compressor", p);
        for (const char* p : {"Peak", "Peak hold", "RMS"})
            limiterMeters.emplace_back(audio + "Outputs/Out 1/Meter", p);
        limiterMeters.emplace_back(audio + "Outputs/Out 1/Limiter", "Meter GR");

        frame = new wxFrame(nullptr, wxID_ANY, "dynamics", wxPoint(0, 0), wxSize(1240, 640));
        comp = new CompPanel(frame);
        limiter = new LimiterPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(comp, 1, wxEXPAND);
        sizer->Add(limiter, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        tree->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern("In A"));
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        wxbench::Pump();
    }
    ~Setup()
    {
        frame->Destroy();
        wxbench::Pump();
    }

    void Set(const gum::Path& path, bool value)
    {
        gum::GuardedSet<bool>(gum::Tree::Get(), 7, writer.get(), path, &gum::Property::SetValue, value);
    }
    // One report of the paths, in one batch, at a level that moves.
    void Report(const std::vector<gum::Path>& paths)
    {
        gum::Tree* tree = gum::Tree::Get();
        const double level = -60.0 + (report++ % 40);
        tree->BeginUpdate();
        for (std::size_t i = 0; i < paths.size(); ++i)
            gum::GuardedSet<double>(tree, 7, writer.get(), paths[i], &gum::Property::SetValue,
                                    level - 2.0 * i);
        tree->EndUpdate(writer.get());
    }
    unsigned MeterFrames() const
    {
        return comp->InputMeter()->FramesDrawn() + comp->ReductionMeter()->FramesDrawn() +
               comp->OutputMeter()->FramesDrawn() + limiter->ReductionMeter()->FramesDrawn() +
               limiter->OutputMeter()->FramesDrawn();
    }
    void ShowOnly(wxWindow* page)
    {
        comp->Show(page == comp);
        limiter->Show(page == limiter);
        frame->Layout();
        wxbench::Pump();
    }
};

Setup* g_setup = nullptr;

void MakeSetup()
{
    g_setup = new Setup;
}
void DropSetup()
{
    delete g_setup;
    g_setup = nullptr;
}
SD_WXBENCH_HOOKS(MakeSetup, DropSetup);

void BM_CompressorReport(benchmark::State& state)
{
    CompPanel* comp = g_setup->comp;
    g_setup->ShowOnly(comp);
    CompGraph* plot = comp->Graph();
    // The toolkit paints from its frame clock: give it time for the plot's
    // first frame, which makes its OpenGL context.
    for (int i = 0; i < 200 && !plot->HasPainted(); ++i) {
        plot->Refresh();
        wxMilliSleep(5);
        wxbench::Pump();
    }
    const unsigned frames = g_setup->MeterFrames();
    const int computed = plot->ComputeCount();
    const int refreshed = comp->PlotRefreshCount();
    const int plotted = plot->FramesDrawn();
    for (auto _ : state) {
        g_setup->Report(g_setup->compMeters);
        plot->Update();
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["recomputations/report"] = (plot->ComputeCount() - computed) / n;
    state.counters["plot refreshes/report"] = (comp->PlotRefreshCount() - refreshed) / n;
    state.counters["plot frames/report"] = (plot->FramesDrawn() - plotted) / n;
    state.counters["meter frames/report"] = (g_setup->MeterFrames() - frames) / n;
    state.SetLabel(plot->HasGL() ? "target: under 5 ms of a 50 ms report"
                                 : "target: under 5 ms of a 50 ms report; no OpenGL: the plot was not drawn");
}
BENCHMARK(BM_CompressorReport)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_LimiterReport(benchmark::State& state)
{
    state.SetLabel("target: under 5 ms of a 50 ms report");
    g_setup->ShowOnly(g_setup->limiter);
    const unsigned frames = g_setup->MeterFrames();
    for (auto _ : state) {
        g_setup->Report(g_setup->limiterMeters);
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["meter frames/report"] = (g_setup->MeterFrames() - frames) / double(state.iterations());
}
BENCHMARK(BM_LimiterReport)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DynamicsHidden(benchmark::State& state)
{
    state.SetLabel("target: under 5 ms of a 50 ms report (nothing drawn)");
    g_setup->ShowOnly(nullptr);
    CompPanel* comp = g_setup->comp;
    const unsigned frames = g_setup->MeterFrames();
    const int plotted = comp->Graph()->FramesDrawn();
    const int refreshed = comp->PlotRefreshCount();
    for (auto _ : state) {
        g_setup->Report(g_setup->compMeters);
        g_setup->Report(g_setup->limiterMeters);
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["meter frames"] = g_setup->MeterFrames() - frames;
    state.counters["plot frames"] = comp->Graph()->FramesDrawn() - plotted;
    state.counters["plot refreshes"] = comp->PlotRefreshCount() - refreshed;
}
BENCHMARK(BM_DynamicsHidden)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace
