// The ganging page with 256 devices (4 x 8 each), every one ganged: 64
// inter-device gangs of two devices, two input and two output channel groups
// per device and 32 cross-device channel links. Printed: the rebuild from
// the tree (and after the locks changed), one draw of the scene (GL commands up to glFinish), the whole
// frame (draw, swap and Mesa's rasterisation) and one pick pass (the scene
// drawn in selection mode under the pick matrix, as on every mouse motion).
//
// Run a Release build under a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/<dir>/bench/gui/gang_bench
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include "bench/support/wxbench.h"
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "gui/overview/gangpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/names.h"
#include "model/registry.h"
#include "widgets/resprov.h"

namespace {

constexpr int kRows = 256;

struct Setup {
    wxFrame* frame = nullptr;
    std::unique_ptr<gum::Proxy> shell;
    GangPanel* panel = nullptr;

    template <typename T>
    void Set(const gum::Path& p, const T& v)
    {
        gum::GuardedSet<T>(gum::Tree::Get(), 8, shell.get(), p, &gum::Property::SetValue, v);
    }

    Setup()
    {
        gum::Init();
        model::RegisterTemplates();
        shell = std::make_unique<gum::Proxy>();
        shell->SetLevel(8);
        model::BuildGuiSettings(*shell);
        gum::Tree* tree = gum::Tree::Get();
        const gum::ElementPtr devices = tree->GetElement(gum::DevicesPath);
        wxString inter, links;
        for (int r = 0; r < kRows; ++r) {
            const wxString name = wxString::Format("0x%x", 0x1000 + r);
            gum::Tree::InsertElement(
                *devices, gum::Tree::CreateElement(name, wxString::FromUTF8("Sorvani-K\u00b2 48")));
            const gum::Path d = gum::DevicesPath + gum::Path(name);
            Set<wxString>(d + kPathAboutLabel, wxString::Format("Amplifier %d", r));
            Set(d + kPathAboutOnline, true);
            Set(d + kPathAboutAdvancedGanging, true);
            Set<int32_t>(d + kPathGangingInGroup[0], 0b0011);
            Set<int32_t>(d + kPathGangingInGroup[1], 0b0110);
            Set<int32_t>(d + kPathGangingOutGroup[0], 0b00001111);
            Set<int32_t>(d + kPathGangingOutGroup[1], 0b11000000);
            if (r % 4 == 0 && r + 2 < kRows) {
                if (!inter.empty())
                    inter += ";";
                inter += wxString::Format("/0x%x,/0x%x", 0x1000 + r, 0x1000 + r + 2);
            }
            if (r % 8 == 1 && r + 4 < kRows) {
                if (!links.empty())
                    links += ";";
                links += wxString::Format("/0x%x/Audio/Outputs/Out 5,/0x%x/Audio/Outputs/Out 6", 0x1000 + r,
                                          0x1000 + r + 4);
            }
        }
        Set(kPathLocalGangingInterDevice, inter);
        Set(kPathLocalGangingInterDeviceChannel, links);
        frame = new wxFrame(nullptr, wxID_ANY, "gang_bench", wxDefaultPosition, wxSize(1200, 900));
        panel = new GangPanel(frame);
        frame->Show();
        for (int i = 0; i < 200 && !panel->HasPainted(); ++i) {
            panel->Refresh();
            wxbench::Pump();
            wxMilliSleep(5);
        }
        panel->MakeCurrent();
    }

    ~Setup()
    {
        frame->Destroy();
        wxbench::Pump();
        shell.reset();
        gum::Shutdown();
    }
};

void BM_Rebuild(benchmark::State& state)
{
    Setup s;
    for (auto _ : state)
        s.panel->Rebuild();
    state.SetLabel("256 rows; target: one frame, 16 ms");
}

// After "Refresh ganging panel" (locks changed): every device's locks read again.
void BM_RebuildAfterLockChange(benchmark::State& state)
{
    Setup s;
    for (auto _ : state) {
        s.shell->TriggerProperty(PathTriggerRefreshGanging);
        s.panel->Rebuild();
    }
    state.SetLabel("256 rows, locks read again; target: one frame, 16 ms");
}

void BM_Draw(benchmark::State& state)
{
    Setup s;
    if (!s.panel->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    s.panel->MakeCurrent();
    s.panel->Rebuild();
    for (auto _ : state) {
        s.panel->DrawScene();
        glFinish();
    }
    state.SetLabel("256 rows, scene only; target: one frame, 16 ms");
}

void BM_WholeFrame(benchmark::State& state)
{
    Setup s;
    if (!s.panel->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    s.panel->MakeCurrent();
    for (auto _ : state) {
        s.panel->Render();
        glFinish();
    }
    state.SetLabel("256 rows, with swap and rasterisation; target: one frame, 16 ms");
}

void BM_Pick(benchmark::State& state)
{
    Setup s;
    if (!s.panel->HasPainted()) {
        state.SkipWithError("no OpenGL frame");
        return;
    }
    const wxPoint at = s.panel->WindowPointOf(gang::OutputPick(200, 3));
    uint32_t found = 0;
    for (auto _ : state)
        found = s.panel->PickAt(at.x, at.y);
    state.SetLabel(found == gang::OutputPick(200, 3) ? "256 rows, hit; target: one frame, 16 ms"
                                                     : "256 rows, MISSED");
}

BENCHMARK(BM_Rebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterLockChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Draw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond);

}  // namespace
