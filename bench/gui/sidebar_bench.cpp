// The device side bar with 256 amplifiers of mixed models in a side bar of
// 200 x 800 pixels:
//  - building 256 thumbnails at once (the reference cost);
//  - the 256 devices arriving in batches of 16, as the listener delivers
//    them: the side bar's work per batch (the deferred rebuild included);
//  - a repaint scrolled to the middle (the whole frame, X server included,
//    and the side bar's own drawing into a memory bitmap);
//  - one tick of meter traffic: the selected device's 12 meters at 20 Hz and
//    the others' at 5 Hz, i.e. per 100 ms tick 24 + 255 * 6 meter values,
//    then the tick's repaint.
//
// Run under a display:  xvfb-run -a build/<dir>/bench/gui/sidebar_bench
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include "bench/support/wxbench.h"
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "gui/elementselector.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/device_model.h"
#include "model/registry.h"
#include "widgets/resprov.h"

namespace {

constexpr int kDevices = 256, kBatch = 16;

wxString DeviceName(int i)
{
    return wxString::Format("%08X", 0x10000000 + i);
}

// Puts the device element into the tree, as the device link does, without
// telling anybody yet (building the element is the tree's work, not the
// side bar's).
gum::Path InsertDevice(int i)
{
    const int model = i % 6;
    const gum::ElementPtr device =
        gum::Tree::CreateElement(DeviceName(i), wxString::FromUTF8(model::kDeviceModels[model].key));
    gum::Tree* tree = gum::Tree::Get();
    gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), device);
    return gum::DevicesPath + gum::Path(DeviceName(i));
}

void Announce(const gum::Path& path)
{
    gum::Tree::Get()->NotifyProxies(nullptr, path, &gum::Proxy::OnElementAdded);
}

gum::Path AddDevice(int i)
{
    const gum::Path path = InsertDevice(i);
    Announce(path);
    return path;
}

void ClearDevices()
{
    gum::Tree* tree = gum::Tree::Get();
    wxArrayString names;
    tree->GetElementNames(8, gum::Path(wxS("/Global/Project/Devices/*")), names);
    for (const wxString& name : names)
        gum::Tree::RemoveElement(*tree->GetElement(gum::DevicesPath), name);
}

void RunPending()
{
    wxTheApp->ProcessPendingEvents();
}

struct SideBar {
    wxFrame* frame;
    ElementSelector* bar;
    SideBar()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "side bar", wxDefaultPosition, wxSize(260, 860));
        bar = new ElementSelector(frame, wxID_ANY, wxPoint(0, 0), wxSize(200, 800));
        bar->StopTimer();
        frame->Show();
        wxYield();
        bar->wxWindow::SetSize(200, 800);
    }
    ~SideBar()
    {
        frame->Destroy();
        wxTheApp->ProcessIdle();
        RunPending();
        ClearDevices();
    }
};

void BM_Build256Thumbnails(benchmark::State& state)
{
    // A rebuild follows a command or a drag (sorting, removing, reordering).
    state.SetLabel("target: six frames, 100 ms");
    SideBar s;
    for (int i = 0; i < kDevices; ++i)
        AddDevice(i);
    RunPending();
    for (auto _ : state) {
        state.PauseTiming();
        s.bar->DeleteAll();
        state.ResumeTiming();
        s.bar->RebuildThumbs();
    }
}
BENCHMARK(BM_Build256Thumbnails)->Unit(benchmark::kMillisecond);

// Per batch: the 16 notifications and the rebuild they ask for.
void BM_AddInBatchesOf16(benchmark::State& state)
{
    // The figure is all 16 batches; each one should fit a frame.
    state.SetLabel("target: 16 frames, 256 ms (16 ms a batch)");
    for (auto _ : state) {
        state.PauseTiming();
        {
            SideBar s;
            for (int b = 0; b < kDevices / kBatch; ++b) {
                std::vector<gum::Path> batch;
                for (int i = 0; i < kBatch; ++i)
                    batch.push_back(InsertDevice(b * kBatch + i));
                state.ResumeTiming();
                for (const gum::Path& p : batch)
                    Announce(p);
                RunPending();
                state.PauseTiming();
            }
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddInBatchesOf16)->Unit(benchmark::kMillisecond);

// The last of the 16 batches alone (the most devices already there).
void BM_LastBatchOf16(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    SideBar s;
    for (int i = 0; i < kDevices - kBatch; ++i)
        AddDevice(i);
    RunPending();
    gum::Tree* tree = gum::Tree::Get();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<gum::Path> batch;
        for (int i = kDevices - kBatch; i < kDevices; ++i)
            batch.push_back(InsertDevice(i));
        state.ResumeTiming();
        for (const gum::Path& p : batch)
            Announce(p);
        RunPending();
        state.PauseTiming();
        for (int i = kDevices - kBatch; i < kDevices; ++i)
            gum::Tree::RemoveElement(*tree->GetElement(gum::DevicesPath), DeviceName(i));
        s.bar->RebuildThumbs();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LastBatchOf16)->Unit(benchmark::kMillisecond);

void BM_RepaintScrolledToMiddle(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    SideBar s;
    for (int i = 0; i < kDevices; ++i)
        AddDevice(i);
    RunPending();
    s.bar->Scroll(0, kDevices / 2);
    // The window paints only once the display has mapped it: wait for a
    // paint that drew thumbnails, or the figure would time an empty call.
    for (int i = 0; i < 400 && s.bar->LastDrawnThumbs() == 0; ++i) {
        s.bar->Redraw();
        wxMilliSleep(5);
        wxbench::Pump();
    }
    if (s.bar->LastDrawnThumbs() == 0) {
        state.SkipWithError("the side bar never painted");
        return;
    }
    for (auto _ : state)
        s.bar->Redraw();
    state.counters["thumbs_drawn"] = s.bar->LastDrawnThumbs();
}
BENCHMARK(BM_RepaintScrolledToMiddle)->Unit(benchmark::kMillisecond);

// Argument 0: the tree writes with no side bar (the writer's own cost, which
// the side bar's share is measured against); 1: with the side bar, the tick's
// repaint included; 2: with the side bar, without the repaint (the side
// bar's handling of the changes alone).
void BM_MeterTrafficPerTick(benchmark::State& state)
{
    state.SetLabel(state.range(0) ? "target: under 10 ms of a 100 ms tick"
                                  : "reference: the tree writes alone");
    std::unique_ptr<SideBar> s;
    if (state.range(0))
        s = std::make_unique<SideBar>();
    std::vector<gum::Path> meters;  // 12 per device, device 0 (selected) first
    for (int i = 0; i < kDevices; ++i) {
        const gum::Path d = AddDevice(i);
        const model::DeviceModelInfo& info = model::kDeviceModels[i % 6];
        for (unsigned c = 0; c < 12; ++c) {
            gum::Path p = d;
            if (c < 4) {
                p += gum::Path(wxString::Format("Audio/Inputs/In %c/Meter", char('A' + c)), "Peak");
                if (c >= info.inputs)
                    p = gum::Path();
            } else {
                p += gum::Path(wxString::Format("Audio/Outputs/Out %u/Meter", c - 3), "Peak");
                if (c - 4 >= info.outputs)
                    p = gum::Path();
            }
            meters.push_back(p);
        }
    }
    RunPending();
    gum::Tree* tree = gum::Tree::Get();
    for (int i = 0; i < kDevices; ++i)
        gum::GuardedSet<bool>(tree, 8, nullptr,
                              gum::DevicesPath + gum::Path(DeviceName(i) + "/About", "Online"),
                              &gum::Property::SetValue, true);
    if (s)
        s->bar->Tick();
    long tick = 0;
    long values = 0;
    for (auto _ : state) {
        // 20 Hz: twice per tick for the selected device; 5 Hz: every other
        // tick for half of the others, alternating.
        for (int rep = 0; rep < 2; ++rep)
            for (unsigned c = 0; c < 12; ++c)
                if (!meters[c].IsRoot()) {
                    gum::GuardedSet<double>(tree, 8, nullptr, meters[c], &gum::Property::SetValue,
                                            -40.0 + (tick + rep + c) % 30);
                    ++values;
                }
        for (int i = 1; i < kDevices; ++i) {
            if ((i + tick) % 2)
                continue;
            for (unsigned c = 0; c < 12; ++c) {
                const gum::Path& p = meters[i * 12 + c];
                if (p.IsRoot())
                    continue;
                gum::GuardedSet<double>(tree, 8, nullptr, p, &gum::Property::SetValue,
                                        -50.0 + (tick + c) % 40);
                ++values;
            }
        }
        if (s && state.range(0) == 1)
            s->bar->Tick();
        ++tick;
    }
    state.counters["values_per_tick"] = benchmark::Counter(double(values) / tick);
    if (!s)
        ClearDevices();
}
BENCHMARK(BM_MeterTrafficPerTick)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void SetUp()
{
    gum::Init();
    model::RegisterTemplates();
}

SD_WXBENCH_HOOKS(SetUp, gum::Shutdown);

}  // namespace
