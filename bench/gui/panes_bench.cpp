// One meter report of the selected device on the 8-output gain page, as the
// listener delivers it 20 times a second: 24 properties (peak, peak hold and
// RMS of eight outputs) written in one tree batch, through the bound meters
// to the repainted page. The GUI thread has 50 ms between two reports; a
// report should cost it well under a tenth of that.
//
//   BM_MeterReport       the batch and the meters' updates (levels stored,
//                        repaints asked for; GTK paints them from its frame
//                        clock afterwards)
//   BM_MeterReportDrawn  the same plus the drawing of all eight meters, done
//                        here into bitmaps of the meters' sizes, as each
//                        meter's paint does it
//
// The mix matrix page on a "Sorvani-K² 48" (a 60 Hz frame is 16 ms):
//
//   BM_MixPaste          a whole matrix pasted from the settings clipboard
//                        (64 properties in one batch) until the grid has
//                        read it back (GUI-thread work)
//   BM_MixPasteDrawn     the same and the grid drawn, here into a bitmap of
//                        its size, as its paint does it
//   BM_MixFaderStep      one step of a strip fader, as its 80 ms repeat makes
//                        it, until the grid has read it back
//   BM_MixFaderStepDrawn the same and the grid drawn
//
// The whole Overview pane at its best size, with a "Sorvani-K² 48" selected
// (for the metering rounds the gain page above, and the mix page once its
// benchmarks ran, stay built on the same tree and follow too: run with
// --benchmark_filter=Overview to leave the mix page out; for the switches
// they are hidden, as the Presets page's are below, and only note the
// selection, so the figures are the Overview pane's own):
//
//   BM_OverviewMeterRound       one round of the selected device's meters in
//                               one batch, 56 properties (peak, peak hold,
//                               RMS and reduction of 12 strips, the limiter
//                               lamps of 8 outputs). The metering tick is
//                               40 ms; a round should cost the GUI thread
//                               under 2 ms
//   BM_OverviewMeterRoundDrawn  the same plus the drawing of the 24 meters
//   BM_OverviewSwitch           $SELECTED_DEVICE set to a K² 26, then to a
//                               T³ 10, alternately: every proxy told, the
//                               pane's function and channel rules, the page
//                               turned, every bound control re-read
//   BM_OverviewSwitchSettled    the same plus the events that follow and
//                               the toolkit's next frame (layout, the
//                               pane's repaint), waited for after every
//                               switch (a pump alone paints only switches
//                               that happen to last longer than a frame);
//                               within one 60 Hz frame (16 ms).
//                               "painted/switch" counts the pane's windows
//                               painted
// SD_BENCH_BREAKDOWN=1 also prints, after the run, what the pane's paints
// cost by kind of window.
//
// The Presets page's first fill after a device is selected: see
// BM_PresetFirstFill below.
//
// Times are of the GUI thread (the CPU column). Run a Release build under a
// display:  xvfb-run -a build/<dir>/bench/gui/panes_bench
#include <benchmark/benchmark.h>
#include "bench/gui/onlinedevice.h"
#include "bench/support/wxbench.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/brush.h>
#include <wx/utils.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "gui/pane/clipboard.h"
#include "gui/chain/gainpanel.h"
#include "gui/matrix/mixmtxpanel.h"
#include "gui/overview/overviewpage.h"
#include "gui/overview/overviewpanel.h"
#include "gui/presets/presetpanel.h"
#include "gumctrl/boundcontrols.h"
#include "korvel/matrixctrl.h"
#include "gumctrl/boundmeters.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "widgets/resprov.h"

namespace {

// Whether every window has an area to draw into (a window manager sizes a
// frame's windows some time after it is shown).
template <typename W>
bool Sized(const std::vector<W*>& windows)
{
    for (const W* w : windows)
        if (w->GetClientSize().x <= 0 || w->GetClientSize().y <= 0)
            return false;
    return !windows.empty();
}

struct Setup : OnlineDevice {
    wxFrame* frame = nullptr;
    GainOutPanel* pane = nullptr;
    std::vector<gum::Path> peak, hold, rms;
    int report = 0;

    Setup()
    {
        gum::Tree* tree = gum::Tree::Get();
        for (int o = 1; o <= 8; ++o) {
            const wxString meter =
                wxString::Format("/Global/Project/Devices/DEV/Audio/Outputs/Out %d/Meter", o);
            peak.emplace_back(meter, "Peak");
            hold.emplace_back(meter, "Peak hold");
            rms.emplace_back(meter, "RMS");
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 600));
        pane = new GainOutPanel(frame, wxID_ANY, 8);
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        wxbench::ShowAndSettle(frame, [this] { return Sized(pane->Meters()); });
    }
    ~Setup()
    {
        frame->Destroy();
        wxbench::Pump();
    }

    // One report: new levels on every output, in one batch.
    void Report()
    {
        gum::Tree* tree = gum::Tree::Get();
        const double swing = (report++ % 20) * 2.0;
        tree->BeginUpdate();
        for (int o = 0; o < 8; ++o) {
            const double level = -50.0 + swing - 3 * o;
            gum::GuardedSet<double>(tree, 7, writer.get(), peak[o], &gum::Property::SetValue, level);
            gum::GuardedSet<double>(tree, 7, writer.get(), hold[o], &gum::Property::SetValue, level + 3);
            gum::GuardedSet<double>(tree, 7, writer.get(), rms[o], &gum::Property::SetValue, level - 8);
        }
        tree->EndUpdate(writer.get());
    }

    // Meter frames drawn so far, all outputs.
    unsigned Frames() const
    {
        unsigned n = 0;
        for (GumMeter* m : pane->Meters())
            n += m->FramesDrawn();
        return n;
    }
};

Setup* g_setup = nullptr;

// The mix page of the same device, in a frame of the dashboard's page size,
// and a second device whose matrix is copied to the clipboard.
struct MixSetup {
    wxFrame* frame = nullptr;
    MixMtxPanel* pane = nullptr;
    int step = 0;

    MixSetup()
    {
        gum::Tree* tree = gum::Tree::Get();
        const gum::ElementPtr other =
            gum::Tree::CreateElement("SRC", wxString::FromUTF8("Sorvani-K\u00b2 48"));
        gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), other);
        Clipboard::Init();
        frame = new wxFrame(nullptr, wxID_ANY, "mix", wxPoint(0, 0), wxSize(1240, 640));
        pane = new MixMtxPanel(frame, wxID_ANY);
        tree->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        wxbench::ShowAndSettle(frame, [this] { return Sized(std::vector<wxWindow*>{pane->Grid()}); });
    }
    ~MixSetup()
    {
        frame->Destroy();
        wxbench::Pump();
        Clipboard::Shutdown();
    }

    // A different matrix on the source each time, copied to the clipboard.
    void Prepare()
    {
        gum::Tree* tree = gum::Tree::Get();
        ++step;
        for (int o = 1; o <= 8; ++o)
            for (char i = 'A'; i <= 'D'; ++i) {
                const wxString element =
                    wxString::Format("/Global/Project/Devices/SRC/Audio/Mix Mtx/Out %d/In %c", o, i);
                gum::GuardedSet<double>(tree, 7, g_setup->writer.get(), gum::Path(element, "Level"),
                                        &gum::Property::SetValue, -double((o + i + step) % 40));
                gum::GuardedSet<bool>(tree, 7, g_setup->writer.get(), gum::Path(element, "Route"),
                                      &gum::Property::SetValue, (o + i + step) % 2 == 0);
            }
        Clipboard::Get()->Copy(gum::Path("/Global/Project/Devices/SRC/Audio/Mix Mtx"));
        wxbench::Pump();
    }
};

MixSetup* g_mix = nullptr;

// The grid's paint: background, then the scene.
void DrawGrid(MatrixCtrlBase* grid)
{
    static wxBitmap bitmap;
    if (!bitmap.IsOk() || bitmap.GetSize() != grid->GetClientSize())
        bitmap = wxBitmap(grid->GetClientSize());
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(grid->GetBackgroundColour()));
    dc.Clear();
    grid->korvel::korCanvas::Draw(dc);
}

MixSetup& Mix()
{
    if (!g_mix)
        g_mix = new MixSetup;
    return *g_mix;
}

void Paste(bool drawn)
{
    Clipboard::Get()->Paste(gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/Audio/Mix Mtx"));
    wxTheApp->ProcessPendingEvents();  // the grid reads the matrix once
    if (drawn)
        DrawGrid(Mix().pane->Grid());
}

void BM_MixPaste(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    MixSetup& mix = Mix();
    const bool drawn = state.range(0) != 0;
    if (drawn && !Sized(std::vector<wxWindow*>{mix.pane->Grid()})) {
        state.SkipWithError("the grid has no size to draw at");
        return;
    }
    const unsigned reads = mix.pane->CrosspointRefreshes();
    for (auto _ : state) {
        state.PauseTiming();
        mix.Prepare();
        state.ResumeTiming();
        Paste(drawn);
    }
    state.counters["properties"] = 64;
    state.counters["reads/paste"] =
        double(mix.pane->CrosspointRefreshes() - reads) / double(state.iterations());
}
BENCHMARK(BM_MixPaste)->Name("BM_MixPaste")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_MixPaste)->Name("BM_MixPasteDrawn")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_MixFaderStep(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    MixSetup& mix = Mix();
    const bool drawn = state.range(0) != 0;
    if (drawn && !Sized(std::vector<wxWindow*>{mix.pane->Grid()})) {
        state.SkipWithError("the grid has no size to draw at");
        return;
    }
    GumVertFader* fader = mix.pane->Faders()[1];
    int n = 0;
    for (auto _ : state) {
        // Up and down between -20 and -10 dB in the fader's own steps.
        const double next = -20.0 + (n++ % 20) * 0.5;
        fader->SetValueAndNotify(next);
        wxTheApp->ProcessPendingEvents();
        if (drawn)
            DrawGrid(mix.pane->Grid());
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MixFaderStep)->Name("BM_MixFaderStep")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_MixFaderStep)
    ->Name("BM_MixFaderStepDrawn")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_MeterReport(benchmark::State& state)
{
    state.SetLabel("target: under 5 ms of a 50 ms report");
    for (auto _ : state) {
        g_setup->Report();
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["properties"] = 24;
}
BENCHMARK(BM_MeterReport)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_MeterReportDrawn(benchmark::State& state)
{
    state.SetLabel("target: under 5 ms of a 50 ms report");
    if (!Sized(g_setup->pane->Meters())) {
        state.SkipWithError("a meter has no size to draw at");
        return;
    }
    std::vector<wxBitmap> bitmaps;
    for (GumMeter* m : g_setup->pane->Meters())
        bitmaps.emplace_back(m->GetClientSize());
    const unsigned start = g_setup->Frames();
    for (auto _ : state) {
        g_setup->Report();
        for (std::size_t i = 0; i < bitmaps.size(); ++i) {
            wxMemoryDC dc(bitmaps[i]);
            g_setup->pane->Meters()[i]->Render(dc);
        }
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["frames/report"] = double(g_setup->Frames() - start) / double(state.iterations());
}
BENCHMARK(BM_MeterReportDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

// --- the Overview pane ---------------------------------------------------

// Pumps for a tenth of a second, so that the toolkit's frame clock lays out
// and paints what changed.
void Settle()
{
    const wxLongLong end = wxGetLocalTimeMillis() + 100;
    while (wxGetLocalTimeMillis() < end) {
        wxbench::Pump();
        wxMilliSleep(5);
    }
    wxbench::Pump();
}

void Select(const wxString& device)
{
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(device));
}

void AddOnlineDevice(const char* name, const char* model)
{
    gum::Tree* tree = gum::Tree::Get();
    const gum::Path path = gum::DevicesPath + gum::Path(name);
    if (tree->GetElement(path))
        return;
    gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath),
                             gum::Tree::CreateElement(name, wxString::FromUTF8(model)));
    tree->NotifyProxies(nullptr, path, &gum::Proxy::OnElementAdded);
    gum::GuardedSet<bool>(tree, 7, g_setup->writer.get(), gum::Path(path.ToString() + "/About", "Online"),
                          &gum::Property::SetValue, true);
}

// The other benchmarks' pages stay built on the same tree; hidden, they
// only note the selection, so a benchmark's figures are its own page's.
struct OthersHidden {
    std::vector<wxWindow*> hidden;

    void Hide()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (w->IsShown()) {
                w->Hide();
                hidden.push_back(w);
            }
    }
    ~OthersHidden()
    {
        for (wxWindow* w : hidden)
            w->Show();
    }
};

// The paints of one frame's windows while it lives: how many, and (with
// SD_BENCH_BREAKDOWN set) the processor time of each kind of window's
// paint handler.
class PaintTally : public wxEventFilter {
public:
    explicit PaintTally(wxWindow* top) : m_top(top), m_timed(std::getenv("SD_BENCH_BREAKDOWN") != nullptr)
    {
        wxEvtHandler::AddFilter(this);
    }
    ~PaintTally() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() != wxEVT_PAINT || m_inside)
            return Event_Skip;
        auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
        if (!window || wxGetTopLevelParent(window) != m_top)
            return Event_Skip;
        ++m_paints;
        if (!m_timed)
            return Event_Skip;
        m_inside = true;
        const double start = CpuMs();
        window->GetEventHandler()->SafelyProcessEvent(event);
        Kind& kind = m_kinds[window->GetClassInfo()->GetClassName() + wxString(" ") + window->GetName()];
        kind.ms += CpuMs() - start;
        ++kind.paints;
        m_inside = false;
        return Event_Processed;
    }

    long Paints() const { return m_paints; }
    // What each kind of window's paints cost, per one of `count` rounds.
    void Print(const char* title, double count, const char* round) const
    {
        if (!m_timed)
            return;
        std::printf("%s, per %s:\n", title, round);
        for (const auto& [name, kind] : m_kinds)
            std::printf("  %-32s %5.1f paints %6.2f ms\n", static_cast<const char*>(name.utf8_str()),
                        kind.paints / count, kind.ms / count);
    }

private:
    // The process's processor time (the GUI thread's, but for the
    // toolkit's few helper threads), as the select benchmark's breakdown.
    static double CpuMs() { return 1e3 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }
    struct Kind {
        long paints = 0;
        double ms = 0;
    };
    wxWindow* m_top;
    const bool m_timed;
    bool m_inside = false;
    long m_paints = 0;
    std::map<wxString, Kind> m_kinds;
};

struct OverviewSetup {
    OthersHidden others;
    wxFrame* frame = nullptr;
    OverviewPanel* pane = nullptr;
    struct Strip {
        gum::Path peak, hold, rms, reduction, lamp;
    };
    std::vector<Strip> strips;
    int round = 0;

    // `alone`: the other benchmarks' pages hidden.
    explicit OverviewSetup(bool alone = false)
    {
        if (alone)
            others.Hide();
        AddOnlineDevice("K26", "Sorvani-K\u00b2 26");
        AddOnlineDevice("T310", "Sorvani-T\u00b3 10");
        const wxString d = "/Global/Project/Devices/DEV/Audio/";
        for (int i = 0; i < 4; ++i) {
            const wxString in = d + wxString::Format("Inputs/In %c", 'A' + i);
            strips.push_back({gum::Path(in + "/Meter", "Peak"), gum::Path(in + "/Meter", "Peak hold"),
                              gum::Path(in + "/Meter", "RMS"), gum::Path(in + "/Compressor", "Meter GR"),
                              gum::Path()});
        }
        for (int j = 1; j <= 8; ++j) {
            const wxString out = d + wxString::Format("Outputs/Out %d", j);
            strips.push_back({gum::Path(out + "/Meter", "Peak"), gum::Path(out + "/Meter", "Peak hold"),
                              gum::Path(out + "/Meter", "RMS"), gum::Path(out + "/Limiter", "Meter GR"),
                              gum::Path(out + "/Limiter", "Peak GR")});
        }
        // The main window's Overview pane at its best size.
        frame = new wxFrame(nullptr, wxID_ANY, "overview", wxPoint(0, 0), wxSize(1024, 260));
        pane = new OverviewPanel(frame);
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->GetSizer()->Add(pane, 1, wxEXPAND);
        Select("K26");
        Select("DEV");
        wxbench::ShowAndSettle(frame, [this] { return Sized(Meters()); });
    }
    ~OverviewSetup()
    {
        Select("DEV");
        frame->Destroy();
        wxbench::Pump();
    }

    // One metering round of the selected device, in one batch.
    void Round()
    {
        gum::Tree* tree = gum::Tree::Get();
        gum::Proxy* writer = g_setup->writer.get();
        const double swing = (round++ % 20) * 2.0;
        tree->BeginUpdate();
        for (std::size_t k = 0; k < strips.size(); ++k) {
            const double level = -50.0 + swing - 2.0 * static_cast<double>(k);
            gum::GuardedSet<double>(tree, 7, writer, strips[k].peak, &gum::Property::SetValue, level);
            gum::GuardedSet<double>(tree, 7, writer, strips[k].hold, &gum::Property::SetValue, level + 3);
            gum::GuardedSet<double>(tree, 7, writer, strips[k].rms, &gum::Property::SetValue, level - 8);
            gum::GuardedSet<double>(tree, 7, writer, strips[k].reduction, &gum::Property::SetValue,
                                    -0.5 * swing);
            if (strips[k].lamp.Size())
                gum::GuardedSet<bool>(tree, 7, writer, strips[k].lamp, &gum::Property::SetValue,
                                      swing > 20.0);
        }
        tree->EndUpdate(writer);
    }

    std::vector<GumMeter*> Meters() const
    {
        std::vector<GumMeter*> meters;
        OverviewPage* page = pane->GetCurrentPage();
        for (int s = 0; s < page->Inputs() + page->Outputs(); ++s) {
            meters.push_back(page->StripLevel(s));
            meters.push_back(page->StripReduction(s));
        }
        return meters;
    }
};

void BM_OverviewMeterRound(benchmark::State& state)
{
    state.SetLabel("target: under 2 ms of a 40 ms tick");
    OverviewSetup s;
    for (auto _ : state) {
        s.Round();
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["properties"] = 56;
}
BENCHMARK(BM_OverviewMeterRound)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_OverviewMeterRoundDrawn(benchmark::State& state)
{
    state.SetLabel("target: under 2 ms of a 40 ms tick");
    OverviewSetup s;
    const std::vector<GumMeter*> meters = s.Meters();
    if (!Sized(meters)) {
        state.SkipWithError("a meter has no size to draw at");
        return;
    }
    std::vector<wxBitmap> bitmaps;
    for (GumMeter* m : meters)
        bitmaps.emplace_back(m->GetClientSize());
    for (auto _ : state) {
        s.Round();
        for (std::size_t i = 0; i < bitmaps.size(); ++i) {
            wxMemoryDC dc(bitmaps[i]);
            meters[i]->Render(dc);
        }
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["meters"] = static_cast<double>(meters.size());
}
BENCHMARK(BM_OverviewMeterRoundDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_OverviewSwitch(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    OverviewSetup s(true);
    int n = 0;
    for (auto _ : state) {
        Select(n++ % 2 ? "T310" : "K26");
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OverviewSwitch)->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_OverviewSwitchSettled(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    OverviewSetup s(true);
    // Both pages shown and laid out once before the timing: a page shown
    // for the first time is sized and drawn by the toolkit's frame clock,
    // which a quick run of switches may leave no time to run.
    for (const char* device : {"T310", "K26"}) {
        Select(device);
        Settle();
    }
    PaintTally tally(s.frame);
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    int n = 0;
    for (auto _ : state) {
        const long painted = tally.Paints();
        Select(n++ % 2 ? "T310" : "K26");
        wxbench::Pump();
        // Then the toolkit's next frame (layout and paint), as the program
        // waits for it (the wait costs the thread no time).
        for (int wait = 0; wait < 50 && tally.Paints() == painted; ++wait)
            loop->DispatchTimeout(100);
        wxbench::Pump();
    }
    const double switches = static_cast<double>(state.iterations());
    state.counters["painted/switch"] = static_cast<double>(tally.Paints()) / switches;
    tally.Print("BM_OverviewSwitchSettled", switches, "switch");
}
BENCHMARK(BM_OverviewSwitchSettled)->Unit(benchmark::kMillisecond)->Iterations(100);

// ---- the Presets page: the first fill after a device is selected ----------
//
// The page shown, the device selected, then the replies to the page's round
// of 110 preset-information requests as the listener writes them: each
// category name and each slot (label, description, owner, password, time
// stamp, empty flag) in a batch of its own. The page refills once after the
// batch of results; the round's GUI-thread time should stay within one
// 60 Hz frame (16 ms). The other benchmarks' pages are hidden meanwhile.
//
//   BM_PresetFirstFill         selection, the 110 results and the refill
//   BM_PresetFirstFillPainted  the same plus the repaint the refill asks for
//                              ("painted/round" counts the page's windows
//                              painted; SD_BENCH_BREAKDOWN=1 prints their
//                              cost by kind)
struct PresetSetup {
    wxFrame* frame = nullptr;
    PresetPanel* page = nullptr;
    int round = 0;

    OthersHidden others;

    PresetSetup()
    {
        others.Hide();
        frame = new wxFrame(nullptr, wxID_ANY, "presets", wxPoint(0, 0), wxSize(1120, 420));
        page = new PresetPanel(frame);
        wxbench::ShowAndSettle(frame);
        page->Hide();
        page->Show();  // shown: the page asks (no listener here) and refills
        wxbench::Pump();
    }
    ~PresetSetup() { frame->Destroy(); }

    void Round()
    {
        gum::Tree* tree = gum::Tree::Get();
        gum::Proxy* writer = g_setup->writer.get();
        Select("DEV");
        const wxString tag = wxString::Format(" %d", round++);
        for (int c = 0; c < 10; ++c) {
            const wxString category = wxString::Format("/Global/Project/Devices/DEV/Presets/Category %d", c);
            tree->BeginUpdate();
            gum::GuardedSet<wxString>(tree, 7, writer, gum::Path(category, "Label"), &gum::Property::SetValue,
                                      "Category" + tag);
            tree->EndUpdate(writer);
            for (int p = 0; p < 10; ++p) {
                const wxString slot = category + wxString::Format("/Preset %d", p);
                auto set = [&](const char* property, const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    gum::GuardedSet<T>(tree, 7, writer, gum::Path(slot, property), &gum::Property::SetValue,
                                       value);
                };
                tree->BeginUpdate();
                set("Label", wxString("Preset") + tag);
                set("Description", wxString("Description") + tag);
                set("Owner", wxString("Owner") + tag);
                set("Password", wxString("pw") + tag);
                set("Timestamp", int64_t{133795647090000000} + round);
                set("Empty", false);
                tree->EndUpdate(writer);
            }
        }
        wxTheApp->ProcessPendingEvents();  // the refill
    }
};

PresetSetup* g_presets = nullptr;

PresetSetup& Presets()
{
    if (!g_presets)
        g_presets = new PresetSetup;
    return *g_presets;
}

void BM_PresetFirstFill(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    for (auto _ : state)
        Presets().Round();
}
BENCHMARK(BM_PresetFirstFill)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_PresetFirstFillPainted(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    PaintTally tally(Presets().frame);
    for (auto _ : state) {
        Presets().Round();
        Presets().frame->Update();
        wxbench::Pump();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["painted/round"] = static_cast<double>(tally.Paints()) / rounds;
    tally.Print("BM_PresetFirstFillPainted", rounds, "round");
}
BENCHMARK(BM_PresetFirstFillPainted)->Unit(benchmark::kMillisecond)->Iterations(30);

void SetUp()
{
    // As in the program: idle and update-UI events only for the windows
    // that ask.
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    wxUpdateUIEvent::SetMode(wxUPDATE_UI_PROCESS_SPECIFIED);
    g_setup = new Setup;
}

void TearDown()
{
    delete g_presets;
    delete g_mix;
    delete g_setup;
}

SD_WXBENCH_HOOKS(SetUp, TearDown);

}  // namespace
