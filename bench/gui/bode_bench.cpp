// One frame of the Bode canvas, 1000 x 600 with all three views, in two
// set-ups:
//   a) output page: a 4 x 8 device, all eight outputs in one view group,
//      every band and both crossover filters on, the crossover shown, a
//      selected band and a 250-point transfer function;
//   b) input page: four inputs of 42 filters (graphic equaliser and every
//      parametric band on), all in one view group.
// Printed per frame: the computation (responses, phases, group delays and
// vertex data, no GL; with nothing changed since the last frame, and with
// every filter changed), the drawing up to the buffer swap (each frame
// finished before the next), the whole frame
// (drawing, swap and rasterisation, which Mesa's software renderer does
// slowly), and for set-up a one drag step: the motion event with its writes
// and every notification they cause (this canvas, the page, a second canvas),
// the reapply and the next frame's computation.
//
// Run a Release build under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<dir>/bench/gui/bode_bench
#include <cmath>
#include <memory>

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include "bench/support/wxbench.h"
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodecanvas.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/names.h"
#include "model/registry.h"
#include "tests/gui/bode/bodepage.h"
#include "widgets/resprov.h"

namespace {

struct Setup {
    wxFrame* frame = nullptr;
    std::unique_ptr<gum::Proxy> shell;
    std::unique_ptr<bodetest::Page> page;
    glCanvas* canvas = nullptr;
    glCanvas* second = nullptr;
    std::unique_ptr<bodetest::Page> secondPage;

    template <typename T>
    void Set(const gum::Path& p, const T& v)
    {
        gum::GuardedSet<T>(gum::Tree::Get(), 8, shell.get(), p, &gum::Property::SetValue, v);
    }
    static gum::Path Dev(const wxString& rel, const char* prop)
    {
        return gum::Path("/Global/Project/Devices/1234ABCD/" + rel, prop);
    }

    explicit Setup(int mode)
    {
        gum::Init();
        model::RegisterTemplates();
        shell = std::make_unique<gum::Proxy>();
        shell->SetLevel(8);
        model::BuildGuiSettings(*shell);
        for (const gum::Path* p : {&PathAnalyser, &PathTransfer})
            shell->AddElement(p->ElementPath(), wxString());
        shell->AddProperty(PathAnalyserRun.ElementPath(), gum::kTypeBool, "Run", wxString());
        shell->AddProperty(PathAnalyserMode.ElementPath(), gum::kTypeInt32, "Mode", wxString());
        for (const char* name : {"Frequency", "Magnitude", "Phase", "Group delay", "Coherence"})
            shell->AddProperty(PathTransfer.ElementPath(), gum::kTypeVectorFloat32, name, wxString());

        gum::Tree* tree = gum::Tree::Get();
        const gum::ElementPtr device =
            gum::Tree::CreateElement("1234ABCD", wxString::FromUTF8("Sorvani-K\u00b2 48"));
        gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), device);
        tree->SetVariable(kNameSelectedDevice, gum::Intern("1234ABCD"));
        tree->SetVariable(kNameSelectedChnIn, kNameIn[0]);
        tree->SetVariable(kNameSelectedChnOut, kNameOut[0]);

        frame = new wxFrame(nullptr, wxID_ANY, "bode", wxDefaultPosition, wxSize(1040, 660));
        auto* panel = new wxPanel(frame);
        page = std::make_unique<bodetest::Page>(mode, 96000);
        canvas = new glCanvas(panel, mode, 96000, page->system.get(), page->sibling.get());
        page->canvas = canvas;
        canvas->SetSize(0, 0, 1000, 600);
        const AxisRange& mag = MagnitudeRanges[2];
        canvas->magMin = mag.minimum;
        canvas->magMax = mag.maximum;
        canvas->magTickValues = mag.tickValues;
        for (const auto& l : mag.tickLabels)
            canvas->magTickLabels.push_back(l.utf8_string());
        if (mode == 1) {
            secondPage = std::make_unique<bodetest::Page>(mode, 96000);
            second = new glCanvas(panel, mode, 96000, secondPage->system.get(), secondPage->sibling.get());
            secondPage->canvas = second;
            second->SetSize(0, 600, 10, 10);
        }
        frame->Show();

        const bool in = mode == 0;
        const int channels = in ? 4 : 8;
        for (int c = 0; c < channels; ++c) {
            const wxString chn = in ? wxString::Format("Audio/Inputs/In %c", 'A' + c)
                                    : wxString::Format("Audio/Outputs/Out %d", c + 1);
            for (int b = 0; b < 12; ++b) {
                const wxString band = chn + wxString::Format("/PEQ/Band %d", b + 1);
                Set(Dev(band, "Enable"), true);
                Set(Dev(band, "Gain"), 4.0 * std::sin(b + c));
                Set(Dev(band, "Q"), 1.0 + b % 4);
            }
            if (in) {
                Set(Dev(chn + "/GEQ", "Enable"), true);
                for (int b = 0; b < 30; ++b)
                    Set(Dev(chn + "/GEQ", wxString::Format("Band %d", b + 1).utf8_str()), 3.0 * std::cos(b));
            } else {
                Set(Dev(chn + "/X-over/High-pass", "Enable"), true);
                Set(Dev(chn + "/X-over/High-pass", "Type"), int32_t(9));
                Set(Dev(chn + "/X-over/Low-pass", "Enable"), true);
                Set(Dev(chn + "/X-over/Low-pass", "Type"), int32_t(9));
            }
            Set(Dev(in ? "Audio/GUI/In Bode" : "Audio/GUI/Out Bode",
                    in ? kNameIn[c].Text().utf8_str() : kNameOut[c].Text().utf8_str()),
                int8_t(1));
        }
        for (const char* view : {"Phase", "Group delay"})
            Set(gum::Path(in ? "/Local/GUI/Bode/In" : "/Local/GUI/Bode/Out", view), true);
        if (!in) {
            gum::FloatVector f, m, p, g, coh;
            for (int i = 0; i < 250; ++i) {
                f.push_back(20.0f * std::pow(1000.0f, i / 249.0f));
                m.push_back(-6.0f + 3.0f * std::sin(i / 10.0f));
                p.push_back(std::sin(i / 15.0f));
                g.push_back(0.001f);
                coh.push_back(80.0f);
            }
            Set(PathAnalyserMode, int32_t(1));
            Set(PathAnalyserRun, true);
            Set(PathTransferFrequency, f);
            Set(PathTransferMagnitude, m);
            Set(PathTransferPhase, p);
            Set(PathTransferGroupDelay, g);
            Set(PathTransferCoherence, coh);
            page->system->SelectFilter(4);
        }
        page->Load();
        for (int i = 0; i < 200 && !canvas->HasPainted(); ++i) {
            canvas->Refresh();
            wxbench::Pump();
            wxMilliSleep(5);
        }
        canvas->MakeCurrent();
    }

    ~Setup()
    {
        frame->Destroy();
        wxbench::Pump();
        page.reset();
        secondPage.reset();
        shell.reset();
        gum::Shutdown();
    }
};

void BM_Computation(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    for (auto _ : state)
        s.canvas->ComputeFrame();
    state.SetLabel(state.range(0) == 1 ? "a: outputs; target: one frame, 16 ms"
                                       : "b: inputs; target: one frame, 16 ms");
}

// Every filter of every system evaluated again (as after a sample-rate
// change): the worst case of a frame's computation.
void BM_ComputationAllChanged(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    bool high = false;
    for (auto _ : state) {
        s.canvas->ApplySampleRate(high ? 96000 : 88200);
        if (FilterSystem* sib = s.page->sibling.get())
            for (int i = 0; i < sib->GetFilterCount(); ++i)
                sib->GetFilter(i)->MarkForRedesign();
        high = !high;
        s.canvas->ComputeFrame();
    }
    state.SetLabel(state.range(0) == 1 ? "a: outputs; target: one frame, 16 ms"
                                       : "b: inputs; target: one frame, 16 ms");
}

void BM_Drawing(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    if (!s.canvas->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    s.canvas->MakeCurrent();
    s.canvas->ComputeFrame();
    // Each frame finished (glFinish) before the next: drawn unfinished one
    // after another, the frames queue up in the driver and the figure is
    // the backlog's, not one frame's.
    for (auto _ : state) {
        s.canvas->DrawFrame();
        glFinish();
    }
    state.SetLabel(state.range(0) == 1 ? "a: outputs; target: one frame, 16 ms"
                                       : "b: inputs; target: one frame, 16 ms");
}

void BM_WholeFrame(benchmark::State& state)
{
    Setup s(static_cast<int>(state.range(0)));
    if (!s.canvas->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    s.canvas->MakeCurrent();
    for (auto _ : state) {
        s.canvas->Render();
        glFinish();
    }
    state.SetLabel(state.range(0) == 1 ? "a: outputs; target: one frame, 16 ms"
                                       : "b: inputs; target: one frame, 16 ms");
}

void BM_DragStep(benchmark::State& state)
{
    Setup s(1);
    // The pages' refreshes would make the canvas's Update() paint and
    // rasterise inside the step; the step is measured without that.
    s.page->refreshCanvas = false;
    s.secondPage->refreshCanvas = false;
    s.canvas->ComputeFrame();
    const auto pos = s.canvas->handlePos[4];
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.m_x = static_cast<int>(std::lround(pos.first));
    down.m_y = static_cast<int>(std::lround(pos.second));
    down.m_leftDown = true;
    s.canvas->GetEventHandler()->ProcessEvent(down);
    s.canvas->Update();
    wxbench::Pump();
    int step = 0;
    for (auto _ : state) {
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = down.m_x + (step % 40) - 20;
        move.m_y = down.m_y + (step % 30) - 15;
        move.m_leftDown = true;
        ++step;
        s.canvas->GetEventHandler()->ProcessEvent(move);
        s.canvas->ComputeFrame();
    }
    state.SetLabel("a: outputs; target: one frame, 16 ms");
}

BENCHMARK(BM_Computation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputationAllChanged)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Drawing)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStep)->Unit(benchmark::kMillisecond);

}  // namespace
