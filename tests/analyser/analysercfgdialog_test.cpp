// Tools > Analyser bridge settings: choosing the bridge and following what
// it reports, against the simulated Smaart analyser on loopback.
#include "gui/analysercfgdialog.h"

#include "analyser/analyser.h"
#include "analyser/smaartanalyser.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/guitest.h"
#include "support/smaartfixture.h"
#include "tools/smaartsim/smaartsim.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <gtest/gtest.h>

#include <wx/odcombo.h>
#include <wx/stattext.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using analyser::AnalyserManager;

// Walks the window tree depth first and adds each match before looking at its own children, so
// `out` follows the order in which windows were added. Name(), Version() and Address() index the
// result by position and depend on that order. The starting window itself is not tested.
void CollectBound(wxWindow* w, std::vector<GumStaticText*>& out)
{
    for (wxWindow* child : w->GetChildren()) {
        if (auto* text = dynamic_cast<GumStaticText*>(child))
            out.push_back(text);
        CollectBound(child, out);
    }
}

class AnalyserCfgDialogTest : public ::testing::Test, protected testsupport::SmaartSetup {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(StartSmaart());
        const analyser::SmaartAnalyser::Options o = SmaartOptions(50ms, 20ms);
        // The factory is registered before the dialog exists, so a choice made there finds it.
        // Capturing `this` lets it count the bridges made, while the options are captured as a
        // copy that outlives SetUp().
        AnalyserManager::RegisterBridge(analyser::kTypeSmaart, [this, o] {
            ++bridgesMade;
            return std::make_unique<analyser::SmaartAnalyser>(o);
        });
        sim.SetGroups(1, {{"Sorvani-Desk", {{"Array"}}}});
        dialog = new AnalyserCfgDialog(nullptr);
        dialog->Show();
        guitest::Pump();
        CollectBound(dialog, bound);
        // The label accessors below read positions 0, 1 and 2. A bound text added to the dialog or
        // taken from it fails here instead of shifting what they read.
        ASSERT_EQ(bound.size(), 3u);
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only schedules the deletion. Pumping lets it happen
        // while the simulated analyser is still up.
        dialog->Destroy();
        guitest::Pump();
        StopSmaart();
    }
    // Chooses a type as a user does, through the X server: a click on the
    // box opens its list, a click on the item chooses it.
    bool Choose(int index)
    {
        wxOwnerDrawnComboBox* combo = dialog->TypeCombo();
        const wxSize size = combo->GetSize();
        // The box ignores a click that comes right after its list closed (as
        // the click that closed it); a user's next click comes later.
        const auto settled = std::chrono::steady_clock::now() + 300ms;
        // The predicate is nothing but a clock, so this is a pause of 300 ms built on WaitFor();
        // its result is of no interest.
        WaitFor([&] { return std::chrono::steady_clock::now() > settled; });
        // The server may take longer than the click's own rounds.
        guitest::ServerClick(combo, wxPoint(size.x / 2, size.y / 2), [&] { return combo->IsPopupShown(); });
        if (!WaitFor([&] { return combo->IsPopupShown(); })) {
            ADD_FAILURE() << "the list did not open";
            return false;
        }
        // The list is the popup's own window, not a child of the combo box. If it is no
        // wxVListBox, the false result makes the caller's ASSERT_TRUE fail.
        auto* list = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
        if (!list)
            return false;
        // The rectangle is in the list's own coordinates, as the click needs: an item at y 20 with
        // height 20 is clicked at y 30.
        const wxRect item = list->GetItemRect(index);
        guitest::ServerClick(list, wxPoint(item.x + item.width / 2, item.y + item.height / 2),
                             [&] { return !combo->IsPopupShown(); });
        if (!WaitFor([&] { return !combo->IsPopupShown(); })) {
            ADD_FAILURE() << "the click on item " << index << " did not close the list";
            return false;
        }
        guitest::Pump();
        return true;
    }
    bool WaitFor(const std::function<bool()>& done) { return guitest::WaitFor(done); }
    wxString Name() const { return bound[0]->GetLabel(); }
    wxString Version() const { return bound[1]->GetLabel(); }
    wxString Address() const { return bound[2]->GetLabel(); }
    wxString Status() const { return dialog->StatusText()->GetLabel(); }
    int32_t Type()
    {
        // The steps expect type 0 or 2, so a read that leaves the variable at -1 cannot pass for
        // either.
        int32_t type = -1;
        gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, PathAnalyserType, &gum::Property::GetValue, type);
        return type;
    }

    AnalyserCfgDialog* dialog = nullptr;
    std::vector<GumStaticText*> bound;
    int bridgesMade = 0;  // Smaart bridges the manager made
};

TEST_F(AnalyserCfgDialogTest, ChoosingTheBridge)
{
    EXPECT_EQ(dialog->GetTitle(), "Analyser bridge settings");
    EXPECT_EQ(dialog->TypeCombo()->GetValue(), "None");
    EXPECT_EQ(Status(), "Disconnected");

    struct Step {
        const char* name;
        int choose;
        const char* box;  // message box text, or nullptr
        const char* combo;
        int type;
        int made;  // Smaart bridges made by the choice
        bool waitConnected;
        const char* shot;
    };
    // The steps run in this order on one dialog and build on each other. "Smaart again" needs the
    // bridge of the step before it, and "None again" needs None already chosen. This fixture
    // registers a factory for Smaart alone, so choosing LiveCapture ends in the error box and
    // falls back to None.
    const Step steps[] = {
        {"LiveCapture without its bridge", 1, "Analyser bridge initialisation failed !", "None", 0, 0, false,
         nullptr},
        {"Smaart", 2, nullptr, "Smaart", 2, 1, true, "analyser-dialog-smaart"},
        {"Smaart again restarts it", 2, nullptr, "Smaart", 2, 1, true, nullptr},
        {"None", 0, nullptr, "None", 0, 0, false, "analyser-dialog-none"},
        {"None again", 0, nullptr, "None", 0, 0, false, nullptr},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // In place before the choice, because a failing choice opens its message box while
        // Choose() is still running.
        guitest::ModalAnswers answers(wxID_OK);
        // Both counters run on through the loop, so each step compares with the values from before
        // its own choice. After "Smaart again" two bridges have been made in all, but the step
        // itself accounts for 1.
        const int connections = sim.Connections();
        const int made = bridgesMade;
        // Away until the bridge has shown that it is looking for it.
        if (s.waitConnected)
            sim.Drop();
        ASSERT_TRUE(Choose(s.choose));
        ASSERT_EQ(answers.Dialogs().size(), s.box ? 1u : 0u);
        if (s.box) {
            EXPECT_EQ(answers.Dialogs()[0].message, s.box);
            EXPECT_EQ(answers.Dialogs()[0].title, "Error");
            EXPECT_TRUE(answers.Dialogs()[0].iconShown);
        }
        EXPECT_EQ(dialog->TypeCombo()->GetValue(), s.combo);
        EXPECT_EQ(Type(), s.type);
        EXPECT_EQ(bridgesMade - made, s.made);
        if (s.waitConnected) {
            EXPECT_EQ(Status(), "Disconnected") << "until the analyser answers";
            sim.ComeBack();
            // The label alone would not show that a new bridge connected. The simulator must also
            // have counted a connection beyond those it had before the choice.
            ASSERT_TRUE(WaitFor([&] { return Status() == "Connected" && sim.Connections() > connections; }));
            EXPECT_EQ(Name(), "Smaart");
            EXPECT_EQ(Version(), "1 / V8.5.1");
            EXPECT_EQ(Address(), "127.0.0.1");
        } else {
            EXPECT_EQ(Status(), "Disconnected");
            EXPECT_EQ(Name(), "");
            EXPECT_EQ(Version(), "");
            EXPECT_EQ(Address(), "");
        }
        if (s.shot) {
            EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(dialog), s.shot));
        }
    }
}

}  // namespace
