// Shared set-up of the graphic equaliser tests: the Bode pane around the
// canvas (input, output and crossover panes on one tree with the device
// models, the shell's GUI settings and the analyser manager with a test
// bridge registered for both bridge types). Each pane has a stand-in page
// (bodepage.h) that owns its filter systems.
#pragma once

#include <cmath>
#include <memory>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "analyser/analyser.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodecanvas.h"
#include "gui/bode/grapheq.h"
#include "gui/bode/tracepanels.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/names.h"
#include "support/devicetree.h"
#include "support/guitest.h"
#include "support/testbridge.h"
#include "tests/gui/bode/bodepage.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"

namespace grapheqtest {

using analyser::AnalyserManager;

inline const wxString kDevice = "1234ABCD";
constexpr int kModelK26 = 0, kModelK48 = 1, kModelT10 = 4;

// Dev("About", "Online") gives the property "Online" of /Global/Project/Devices/1234ABCD/About. An
// empty prop names the element itself, to which Opt then adds a property.
inline gum::Path Dev(const wxString& rel, const wxString& prop)
{
    return gum::Path("/Global/Project/Devices/" + kDevice + "/" + rel, prop);
}

// Swaps in another property and keeps the element, so one band path can serve for "Type", "Gain"
// and "Q" in turn.
inline gum::Path Opt(const gum::Path& element, const char* prop)
{
    return element.WithProperty(gum::Intern(prop));
}

// Every window below `w` (depth first) of type T whose label is `label`.
template <typename T>
T* FindLabelled(wxWindow* w, const wxString& label)
{
    // A child is tested before its own descendants and w itself is not tested. The search stops at
    // the first match, so of two equal labels the one met earlier wins.
    for (wxWindow* child : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(child); t && t->GetLabel() == label)
            return t;
        if (T* found = FindLabelled<T>(child, label))
            return found;
    }
    return nullptr;
}

// The same walk as FindLabelled without the label test; null when no descendant is a T.
template <typename T>
T* FindFirst(wxWindow* w)
{
    for (wxWindow* child : w->GetChildren()) {
        if (auto* t = dynamic_cast<T*>(child))
            return t;
        if (T* found = FindFirst<T>(child))
            return found;
    }
    return nullptr;
}

inline wxPoint Centre(wxWindow* w)
{
    const wxSize s = w->GetClientSize();
    return wxPoint(s.x / 2, s.y / 2);
}

class GraphEqTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(1100, 900); }

    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        guitest::LoadTheme();
        shell = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*shell);
        admin = std::make_unique<gum::Proxy>();
        // The level is handed to the guarded reads and writes below, so that the fixture may write
        // properties whatever level they ask for.
        admin->SetLevel(gum::kLevelAboveAll);
        // A failure leaves SetUp here. The test body is then skipped, but TearDown still runs,
        // with bridges and sizer still null.
        ASSERT_TRUE(AnalyserManager::Init());
        bridges = std::make_unique<testsupport::RegisteredTestBridges>(log);
        sizer = new wxBoxSizer(wxVERTICAL);
        // The panel owns the sizer from here on, so TearDown does not delete it.
        panel->SetSizer(sizer);
    }

    void TearDown() override
    {
        // Panes go before pages, because each pane was given raw pointers to filter systems that
        // its page owns. Deleting a pane also takes it out of the sizer.
        for (auto& p : panes)
            delete p;
        panes.clear();
        pages.clear();
        AnalyserManager::Shutdown();
        bridges.reset();
        admin.reset();
        shell.reset();
        DeviceTreeTest::TearDown();
    }

    // A device of the model, selected, online, at 96 kHz (rate index 3).
    void AddSelected(int model, int rateIndex = 3, bool online = true)
    {
        // A failed assertion returns only from this helper; the calling test goes on.
        ASSERT_FALSE(AddDevice(model, kDevice).IsRoot());
        Set(Dev("Settings/Audio Sync", "Sample rate"), int32_t(rateIndex));
        Set(Dev("About", "Online"), online);
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(kNameSelectedChnIn, kNameIn[0]);
        tree->SetVariable(kNameSelectedChnOut, kNameOut[0]);
        // The device is selected last, when its element, sample rate and online state are already
        // in the tree.
        tree->SetVariable(kNameSelectedDevice, gum::Intern(kDevice));
        guitest::Pump();
    }

    // The pane stays owned by panes, so callers must not delete it without clearing that list.
    // Pages and panes are appended together: pages[0] belongs to the first pane made.
    GraphEq* Make(int mode, int height = 420)
    {
        auto page = std::make_unique<bodetest::Page>(mode, 96000);
        auto* pane = new GraphEq(panel, wxID_ANY, mode, 96000.0, page->system.get(), page->sibling.get());
        // The link back can only be set now: the pane needs the page's systems to be built, and
        // the page needs the pane's canvas.
        page->canvas = pane->canvas;
        pane->SetMinSize(wxSize(-1, height));
        sizer->Add(pane, 0, wxEXPAND);
        panel->Layout();
        pages.push_back(std::move(page));
        panes.push_back(pane);
        // The canvas learns its size from its size event, which GTK sends
        // from its frame clock: wait (bounded) for it.
        glCanvas* c = pane->canvas;
        // A timeout records a failure but still returns the pane.
        EXPECT_TRUE(guitest::WaitFor([c] {
            const wxSize s = c->GetClientSize();
            return c->width == s.x && c->height == s.y;
        })) << "no size event within "
            << guitest::kWaitMs << " ms";
        return pane;
    }

    // T is deduced from the value and must be the property's own type, hence int32_t(2) or
    // wxString("Main") at the calls. The result tells whether the write was accepted; most callers
    // drop it.
    template <typename T>
    bool Set(const gum::Path& p, const T& v)
    {
        return gum::GuardedSet<T>(gum::Tree::Get(), admin->GetLevel(), admin.get(), p,
                                  &gum::Property::SetValue, v);
    }
    template <typename T>
    T Get(const gum::Path& p)
    {
        // A failed read records a test failure and returns this value-initialised T, such as 0,
        // false or an empty string.
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), admin->GetLevel(), p, &gum::Property::GetValue, v))
            << p.ToString();
        return v;
    }
    bool Bool(const gum::Path& p) { return Get<bool>(p); }

    void Press(Button* b)
    {
        ASSERT_NE(b, nullptr);
        b->SendClickEvent();
        guitest::Pump();
    }
    void Tick(wxCheckBoxBase* box)
    {
        // SetValue sends no event, so the box is flipped first and the event a real click would
        // cause is then built by hand, carrying the new state.
        box->SetValue(!box->GetValue());
        wxCommandEvent ev(wxEVT_CHECKBOX, box->GetId());
        ev.SetEventObject(box);
        ev.SetInt(box->GetValue());
        box->ProcessWindowEvent(ev);
        guitest::Pump();
    }
    // The analyser of `type` in `analyserMode`, with the side panel open.
    void StartAnalyser(int type, int analyserMode)
    {
        ASSERT_TRUE(AnalyserManager::Get()->CreateAnalyser(type));
        Set(PathAnalyserMode, int32_t(analyserMode));
        guitest::Pump();
    }
    void ToggleAnalyser(GraphEq* g)
    {
        g->ToggleAnalyserPanel();
        guitest::Pump();
    }
    // Cells the model lacks are null, so the pointer is tested before the value. The && yields a
    // bool, which adds 0 or 1.
    static int CheckedCount(GraphEq* g)
    {
        int n = 0;
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < g->Columns(); ++c)
                n += g->groupChecks[r][c] && g->groupChecks[r][c]->GetValue();
        return n;
    }
    static wxColour Highlight() { return ResProv::GetLightColour(10); }

    std::unique_ptr<gum::Proxy> shell, admin;
    // Declared before bridges, which report into it, so that it is destroyed after them.
    testsupport::BridgeLog log;
    std::unique_ptr<testsupport::RegisteredTestBridges> bridges;
    wxBoxSizer* sizer = nullptr;
    std::vector<std::unique_ptr<bodetest::Page>> pages;
    // Raw but owning: TearDown deletes what is still listed here.
    std::vector<GraphEq*> panes;
};

}  // namespace grapheqtest
