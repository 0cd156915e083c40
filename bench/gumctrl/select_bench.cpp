// A change of the selected device with 1,000 bound controls, a mix of the
// kinds the dashboard's 23 pages hold (knobs, faders, meters, check boxes,
// combo boxes, spin and text fields, segments, toggle buttons, lamps and
// labels), spread over 23 pages of which one is shown, on two 4 x 8 devices
// whose values all differ.
//
//   BM_SelectDevice       the GUI thread's work: every control re-reads its
//                         property and access levels and updates its widget
//                         (the shown page's drawn controls are marked for
//                         the next frame)
//   BM_SelectDeviceFrame  the same plus the paints and events that follow,
//                         until the event queue is empty
//   BM_ShowPageAfterSelect  showing the next page after a device change: its
//                         controls catch up with the change they missed
//   BM_ShowPageFrame      the same plus the new page's paints and the events
//                         that follow (a control painted from a kept picture
//                         of its look draws the picture first when it has none)
//   BM_SelectAlikeDeviceFrame  the frame of a change to a device that holds
//                         the same values (amplifiers of one model set
//                         alike): nothing on the page needs drawing again
// Controls on hidden pages only note a device change, and the shown page's
// controls are only marked for repainting (the frame paints them):
// BM_SelectDevice is the notification's own work, BM_SelectDeviceFrame adds
// the paints of the shown page.
// SD_BENCH_BREAKDOWN=1 also prints the cost of each kind of control.
//
// Run under a display:  xvfb-run -a build/<dir>/bench/gumctrl/gumctrl_bench
#include <benchmark/benchmark.h>
#include "bench/support/wxbench.h"

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stopwatch.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "gumctrl/decoratedpanel.h"
#include "model/registry.h"
#include "widgets/resprov.h"

namespace {

constexpr int kControls = 1000, kPages = 23;

gum::Path Sel(const wxString& element, const wxString& property)
{
    return gum::Path("/Global/Project/Devices/$SELECTED_DEVICE/" + element, property);
}

bool AddDevice(const wxString& name)
{
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr device = gum::Tree::CreateElement(name, wxString::FromUTF8("Sorvani-K\u00b2 48"));
    const gum::ElementPtr devices = tree->GetElement(gum::DevicesPath);
    if (!device || !devices || !gum::Tree::InsertElement(*devices, device))
        return false;
    tree->NotifyProxies(nullptr, gum::DevicesPath + gum::Path(name), &gum::Proxy::OnElementAdded);
    return true;
}

struct Setup {
    wxFrame* frame = nullptr;
    std::vector<wxWindow*> pages;
    std::vector<std::pair<int, GumCtrl*>> controls;  // kind, control
    int built = 0;

    Setup()
    {
        gum::Init();
        model::RegisterTemplates();
        UserManager::Create();
        AddDevice("DEV1");
        AddDevice("DEV2");
        AddDevice("DEV3");
        // DEV1 and DEV2 differ in every value, so that every control changes.
        gum::Proxy writer;
        writer.SetLevel(7);
        auto set = [&](const wxString& dev, const wxString& el, const wxString& prop, auto value) {
            gum::Path p("/Global/Project/Devices/" + dev + "/" + el, prop);
            gum::GuardedSet<decltype(value)>(gum::Tree::Get(), 7, &writer, p, &gum::Property::SetValue,
                                             value);
        };
        // DEV3 holds DEV1's values.
        for (const wxString dev : {"DEV1", "DEV2", "DEV3"}) {
            const int d = dev == "DEV2";
            for (char c = 'A'; c <= 'D'; ++c) {
                const wxString in = wxString("Audio/Inputs/In ") + c;
                set(dev, in + "/Gain", "Gain", d ? 3.0 : -9.0);
                set(dev, in + "/Mute", "Mute", d == 1);
                set(dev, in + "/Meter", "Peak", d ? -6.0 : -30.0);
                set(dev, in + "/Delay", "Distance", d ? 12.0 : 2.0);
            }
            set(dev, "Audio/Local IO/Inputs", "Max level", d ? 3 : 0);
            set(dev, "Audio/Local IO/Inputs", "Label In A", wxString(d ? "Snare" : "Kick"));
        }
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV1"));

        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 900));
        // As the program's main window, whose panes paint all of it.
        frame->SetBackgroundStyle(wxBG_STYLE_PAINT);
        for (int p = 0; p < kPages; ++p) {
            auto* page = new DecoratedPanel(frame, wxID_ANY, "", wxPoint(0, 0), wxSize(1200, 900));
            page->Show(p == 0);
            pages.push_back(page);
        }
        const wxString levels[] = {"18 dBu", "21 dBu", "24 dBu", "27 dBu"};
        for (int i = 0; i < kControls; ++i) {
            wxWindow* page = pages[i % kPages];
            const int slot = i / kPages;
            const wxPoint at(10 + (slot % 8) * 140, 10 + (slot / 8) * 150);
            const wxString in = wxString("Audio/Inputs/In ") + char('A' + i % 4);
            GumCtrl* c = nullptr;
            gum::Path path;
            switch (i % 10) {
            case 0:
                c = new GumRotary(page, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", at, wxSize(120, 100));
                path = Sel(in + "/Gain", "Gain");
                break;
            case 1:
                c = new GumVertFader(page, wxID_ANY, -80, 0, 15, Law::kLinear, "Gain", at, wxSize(60, 140));
                path = Sel(in + "/Gain", "Gain");
                break;
            case 2: {
                auto* m = new GumMeter(page, wxID_ANY, at, wxSize(30, 140));
                m->SetPeakHoldPath(Sel(in + "/Meter", "Peak hold"));
                m->SetRmsPath(Sel(in + "/Meter", "RMS"));
                c = m;
                path = Sel(in + "/Meter", "Peak");
                break;
            }
            case 3:
                c = new GumCheckBox(page, wxID_ANY, "Mute", at);
                path = Sel(in + "/Mute", "Mute");
                break;
            case 4:
                c = new GumComboBox(page, wxID_ANY, "", at, wxSize(110, -1), 4, levels);
                path = Sel("Audio/Local IO/Inputs", "Max level");
                break;
            case 5:
                c = new GumSpinCtrlDouble(page, wxID_ANY, "", at, wxSize(110, -1), wxSP_ARROW_KEYS, 0, 600, 0,
                                          0.1);
                path = Sel(in + "/Delay", "Distance");
                break;
            case 6: {
                auto* s = new GumSegmentedButtons(page, wxID_ANY, levels, 4);
                s->SetSize(wxRect(at, wxSize(130, 24)));
                c = s;
                path = Sel("Audio/Local IO/Inputs", "Max level");
                break;
            }
            case 7:
                c = new GumColourToggleButton(page, wxID_ANY, "Mute", at, wxSize(80, 28));
                path = Sel(in + "/Mute", "Mute");
                break;
            case 8:
                c = new GumIndicator(page, wxID_ANY, at, wxSize(12, 12));
                path = Sel(in + "/Mute", "Mute");
                break;
            default:
                c = new GumStaticText(page, wxID_ANY, "", at, wxSize(110, -1));
                path = Sel("Audio/Local IO/Inputs", "Label In A");
                break;
            }
            c->SetPath(path);
            controls.emplace_back(i % 10, c);
            ++built;
        }
        frame->Show();
        wxbench::Pump();
    }
    ~Setup()
    {
        frame->Destroy();
        wxbench::Pump();
        UserManager::Destroy();
        gum::Shutdown();
    }
};

Setup* g_setup = nullptr;

void Toggle(int& n)
{
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(n & 1 ? "DEV1" : "DEV2"));
    ++n;
}

void BM_SelectDevice(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    int n = 0;
    for (auto _ : state) {
        Toggle(n);
        state.PauseTiming();
        wxbench::Pump();
        state.ResumeTiming();
    }
    state.counters["controls"] = g_setup->built;
}
BENCHMARK(BM_SelectDevice)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_SelectDeviceFrame(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    int n = 0;
    for (auto _ : state) {
        Toggle(n);
        g_setup->frame->Update();
        wxbench::Pump();
    }
}
BENCHMARK(BM_SelectDeviceFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// The next page shown after a device change: its controls catch up with the
// change they missed. BM_ShowPageAfterSelect leaves the page's own paint to
// the event loop; BM_ShowPageFrame times it too (a control that paints from
// kept pictures of its looks draws a new picture at its first paint).
void ShowNextPage(benchmark::State& state, bool withPaints)
{
    state.SetLabel("target: one frame, 16 ms");
    int n = 0, page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Toggle(n);
        wxbench::Pump();
        state.ResumeTiming();
        g_setup->pages[page]->Hide();
        page = (page + 1) % kPages;
        g_setup->pages[page]->Show();
        if (withPaints)
            g_setup->frame->Update();
        else
            state.PauseTiming();
        wxbench::Pump();
        if (!withPaints)
            state.ResumeTiming();
    }
}
void BM_ShowPageAfterSelect(benchmark::State& state)
{
    ShowNextPage(state, false);
}
BENCHMARK(BM_ShowPageAfterSelect)->Unit(benchmark::kMillisecond)->Iterations(46);
void BM_ShowPageFrame(benchmark::State& state)
{
    ShowNextPage(state, true);
}
BENCHMARK(BM_ShowPageFrame)->Unit(benchmark::kMillisecond)->Iterations(46);

void BM_SelectAlikeDeviceFrame(benchmark::State& state)
{
    state.SetLabel("target: one frame, 16 ms");
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("DEV1"));
    g_setup->frame->Update();
    wxbench::Pump();
    int n = 0;
    for (auto _ : state) {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"),
                                      gum::Intern(n++ & 1 ? "DEV1" : "DEV3"));
        g_setup->frame->Update();
        wxbench::Pump();
    }
}
BENCHMARK(BM_SelectAlikeDeviceFrame)->Unit(benchmark::kMillisecond)->Iterations(40);

// Where the time goes: the refresh of each kind of control (access, then
// value) after a device change, summed over its controls, shown or not.
void PrintBreakdown()
{
    static const char* const kinds[] = {"rotary",    "vertical fader", "meter",    "check box",
                                        "combo box", "spin field",     "segments", "toggle button",
                                        "lamp",      "static text"};
    double total[10] = {};
    int count[10] = {};
    for (int round = 0; round < 10; ++round) {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"),
                                      gum::Intern(round & 1 ? "DEV1" : "DEV2"));
        wxbench::Pump();
        for (auto& [kind, c] : g_setup->controls) {
            wxStopWatch watch;
            if (auto* s = dynamic_cast<SecuredGumCtrl*>(c))
                s->RefreshAll();
            else
                c->RefreshValue();
            total[kind] += watch.TimeInMicro().GetValue();
            if (round == 0)
                ++count[kind];
        }
    }
    std::printf("per kind, one refresh of all its controls (us):\n");
    for (int k = 0; k < 10; ++k)
        std::printf("  %-14s %4d controls %9.1f\n", kinds[k], count[k], total[k] / 10);
    // The frame's share of each kind: the shown page's controls of one kind
    // repainted (their children with them) and the frame drawn, processor
    // time of the program.
    std::printf("per kind, one repaint of the shown page's controls (us of processor time):\n");
    for (int k = 0; k < 10; ++k) {
        constexpr int kRounds = 20;
        int shown = 0;
        const std::clock_t start = std::clock();
        for (int round = 0; round < kRounds; ++round) {
            for (auto& [kind, c] : g_setup->controls)
                if (auto* w = dynamic_cast<wxWindow*>(c);
                    kind == k && w && w->GetParent() == g_setup->pages[0]) {
                    w->Refresh();
                    shown += round == 0;
                }
            g_setup->frame->Update();
            wxbench::Pump();
        }
        const double us = 1e6 * double(std::clock() - start) / CLOCKS_PER_SEC / kRounds;
        std::printf("  %-14s %4d controls %9.1f\n", kinds[k], shown, us);
    }
}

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
    if (std::getenv("SD_BENCH_BREAKDOWN"))
        PrintBreakdown();
    delete g_setup;
}

SD_WXBENCH_HOOKS(SetUp, TearDown);

}  // namespace
