// The Bode pane's Smaart panel on the Smaart bridge against the simulated
// analyser: the group and measurement boxes follow the lists the bridge
// publishes, also when they are refreshed while a measurement runs.
#include "gui/bode/tracepanels.h"

#include "analyser/analyser.h"
#include "analyser/smaartanalyser.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/guitest.h"
#include "support/smaartfixture.h"
#include "tools/smaartsim/smaartsim.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <gtest/gtest.h>

#include <wx/sizer.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using analyser::AnalyserManager;

class SmaartPanelTest : public guitest::FrameTest, protected testsupport::SmaartSetup {
protected:
    wxSize FrameSize() const override { return wxSize(330, 250); }
    void SetUp() override
    {
        guitest::LoadTheme();
        ASSERT_TRUE(StartSmaart());
        analyser::SmaartAnalyser::Options o = SmaartOptions(50ms, 20ms);
        o.runRetry = 10ms;
        o.initRetry = 20ms;
        analyser::RegisterSmaartBridge(o);
        guitest::FrameTest::SetUp();
    }
    void TearDown() override
    {
        guitest::FrameTest::TearDown();
        StopSmaart();
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            guitest::Pump(5);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }
};

// The analyser leaves during a transfer-function run and comes back with a
// group and a measurement more: the lists are refilled while the same
// measurement runs on, and both boxes still show it.
TEST_F(SmaartPanelTest, ListsRefreshedDuringARunKeepTheSelectionShown)
{
    sim.SetGroups(1, {{"Towers", {{"Left"}}}, {"Sorvani-Desk", {{"Array"}}}});
    std::vector<float> freq, mag;
    for (int i = 0; i < 64; ++i) {
        freq.push_back(20.0f * std::pow(1000.0f, i / 63.0f));
        mag.push_back(float(i % 7));
    }
    sim.SetData(1, {{1, freq}, {2, mag}});
    Put<int32_t>(PathAnalyserMode, analyser::kModeTransfer);
    ASSERT_TRUE(AnalyserManager::Get()->CreateAnalyser(analyser::kTypeSmaart));
    auto* tfn = new SmaartTFnPanel(panel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(tfn, 1, wxEXPAND);
    panel->SetSizer(sizer);
    panel->Layout();
    ASSERT_TRUE(WaitFor([&] { return Get<int32_t>(PathAnalyserStatus) == analyser::kStatusReady; }));
    EXPECT_EQ(tfn->groupCombo->GetValue(), "Sorvani-Desk");
    EXPECT_EQ(tfn->measurementCombo->GetValue(), "Array");

    Put(PathAnalyserRun, true);
    ASSERT_TRUE(WaitFor([&] { return Get<gum::FloatVector>(PathTransferMagnitude).size() == mag.size(); }));

    // Smaart goes away and returns with the measurement still running.
    sim.SetGroups(1,
                  {{"Towers", {{"Left"}}}, {"Sorvani-Desk", {{"Array", true}, {"Array 2"}}}, {"Fills", {}}});
    sim.Drop();
    ASSERT_TRUE(WaitFor([&] { return Get<int32_t>(PathAnalyserStatus) == analyser::kStatusNotConnected; }));
    sim.ComeBack();
    ASSERT_TRUE(WaitFor([&] {
        return Get<wxString>(PathTransferMeasurementNames) == "Array\nArray 2" &&
               Get<bool>(PathAnalyserRun) &&
               Get<gum::FloatVector>(PathTransferMagnitude).size() == mag.size();
    }));
    guitest::Pump();
    EXPECT_EQ(tfn->groupCombo->GetCount(), 3u);
    EXPECT_EQ(tfn->groupCombo->GetValue(), "Sorvani-Desk");
    EXPECT_EQ(tfn->measurementCombo->GetCount(), 2u);
    EXPECT_EQ(tfn->measurementCombo->GetValue(), "Array");
    EXPECT_EQ(tfn->measurementCombo->GetSelection(), 0);
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(tfn), "smaart-panel-lists-refreshed-in-run"));
}

}  // namespace
