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
// Run under a display:  xvfb-run -a build/<dir>/bench/gui/panes_bench
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/dcmemory.h>
#include <wx/init.h>
#include <wx/utils.h>
#include <wx/log.h>

#include "gui/panes/gainpanel.h"
#include "gumctrl/boundmeters.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/registry.h"
#include "widgets/resprov.h"

namespace {

struct Setup {
    wxFrame* frame = nullptr;
    GainOutPanel* pane = nullptr;
    std::unique_ptr<gum::Proxy> writer;  // the device link
    std::vector<gum::Path> peak, hold, rms;
    int report = 0;

    Setup()
    {
        gum::Init();
        model::RegisterTemplates();
        UserManager::Create();
        writer = std::make_unique<gum::Proxy>();
        writer->SetLevel(7);
        model::BuildGuiSettings(*writer);
        gum::Tree* tree = gum::Tree::Get();
        const gum::ElementPtr device = gum::Tree::CreateElement("DEV", wxString::FromUTF8("Sorvani-K\u00b2 48"));
        gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), device);
        tree->NotifyProxies(nullptr, gum::DevicesPath + gum::Path("DEV"), &gum::Proxy::OnElementAdded);
        gum::GuardedSet<bool>(tree, 7, writer.get(), gum::Path("/Global/Project/Devices/DEV/About", "Online"),
                              &gum::Property::SetValue, true);
        for (int o = 1; o <= 8; ++o) {
            const wxString meter = wxString::Format("/Global/Project/Devices/DEV/Audio/Outputs/Out %d/Meter", o);
            peak.emplace_back(meter, "Peak");
            hold.emplace_back(meter, "Peak hold");
            rms.emplace_back(meter, "RMS");
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 600));
        pane = new GainOutPanel(frame, wxID_ANY, 8);
        frame->Show();
        tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV"));
        Settle();
    }
    ~Setup()
    {
        frame->Destroy();
        Settle();
        writer.reset();
        UserManager::Destroy();
        gum::Shutdown();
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

    static void Settle()
    {
        for (int i = 0; i < 20; ++i) {
            bool busy = wxTheApp->HasPendingEvents();
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending()) {
                wxTheApp->Dispatch();
                busy = true;
            }
            wxTheApp->ProcessIdle();
            if (!busy)
                break;
        }
    }
};

Setup* g_setup = nullptr;

void BM_MeterReport(benchmark::State& state)
{
    for (auto _ : state) {
        g_setup->Report();
        state.PauseTiming();
        Setup::Settle();
        state.ResumeTiming();
    }
    state.counters["properties"] = 24;
}
BENCHMARK(BM_MeterReport)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_MeterReportDrawn(benchmark::State& state)
{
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
        Setup::Settle();
        state.ResumeTiming();
    }
    state.counters["frames/report"] = double(g_setup->Frames() - start) / double(state.iterations());
}
BENCHMARK(BM_MeterReportDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

class BenchApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv)
{
    if (!wxEntryStart(argc, argv))
        return 2;
    wxTheApp->CallOnInit();
    delete wxLog::SetActiveTarget(new wxLogStderr);  // no message boxes
    wxInitAllImageHandlers();
    ResProv().LoadResources();
    wxIdleEvent::SetMode(wxIDLE_PROCESS_SPECIFIED);
    g_setup = new Setup;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_setup;
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
