// Pictures of the graphic equaliser's side panels: the view-group grids of
// each pane kind and model, and the trace panels of both analysers.
#include <cmath>

#include "tests/gui/bode/grapheq_fixture.h"

namespace {

using namespace grapheqtest;

// --- screenshots -------------------------------------------------------------------------

class GraphEqShots : public GraphEqTest {
protected:
    // Low, because these tests show a single pane of height 500 at a time.
    wxSize FrameSize() const override { return wxSize(1180, 520); }

    void Shoot(GraphEq* g, const std::string& name)
    {
        // Layout and repaint are only requested here; the pump lets them happen before the pixels
        // are read.
        frame->Raise();
        g->Layout();
        g->canvas->Refresh();
        guitest::Pump();
        const wxImage img = guitest::Capture(g);
        ASSERT_TRUE(img.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(img, name));
    }
    // The number is the column to tick: {"Out 3", 1} ticks the second box of that row. Results of
    // Set are dropped, so a channel the model lacks does not fail the test.
    void Groups(const char* element, std::initializer_list<std::pair<const char*, int>> groups)
    {
        for (const auto& [channel, group] : groups)
            Set(Dev(wxString("Audio/GUI/") + element, channel), int32_t(group));
    }
};

TEST_F(GraphEqShots, ViewGroupGrids)
{
    struct Shot {
        int mode;
        int model;
        const char* name;
        bool viewGroups;
    };
    const Shot shots[] = {
        {0, kModelK48, "grapheq-input", true},      {0, kModelK26, "grapheq-input-k26", true},
        {1, kModelK48, "grapheq-output", true},     {1, kModelK26, "grapheq-output-k26", true},
        {1, kModelT10, "grapheq-output-t10", true}, {2, kModelK48, "grapheq-crossover", false},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        AddSelected(s.model);
        GraphEq* g = Make(s.mode, 500);
        Groups("In Bode", {{"In A", 0}, {"In B", 0}});
        Groups("Out Bode",
               {{"Out 1", 0}, {"Out 2", 0}, {"Out 3", 1}, {"Out 4", 1}, {"Out 5", 2}, {"Out 6", 2}});
        // The shell's settings outlive a round, and toggling an open panel closes it. Without this
        // reset the second shot would close the view groups that the first one left open.
        Set(PathBodeViewGroupsPanel, false);
        Set(PathBodeViewPanel, false);
        if (s.viewGroups)
            g->ToggleViewGroupsPanel();
        else
            g->ToggleViewPanel();
        guitest::Pump();
        Shoot(g, s.name);

        // As in TearDown, panes go before their pages. The device is then deselected before its
        // element is removed, and the removal lets the next round add another model under the same
        // id.
        for (auto& p : panes)
            delete p;
        panes.clear();
        pages.clear();
        gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("none"));
        admin->RemoveElement(gum::Path("/Global/Project/Devices/" + kDevice, ""));
    }
}

TEST_F(GraphEqShots, TracePanels)
{
    AddSelected(kModelK48);
    // One pane serves all four shots; its trace panel is replaced as the analyser type and mode
    // change.
    GraphEq* g = Make(1, 500);
    struct Shot {
        int type;
        int analyserMode;
        const char* name;
    };
    const Shot shots[] = {
        {analyser::kTypeLiveCapture, 0, "grapheq-trace-livecapture-spectrum"},
        {analyser::kTypeLiveCapture, 1, "grapheq-trace-livecapture-transfer"},
        {analyser::kTypeSmaart, 0, "grapheq-trace-smaart-spectrum"},
        {analyser::kTypeSmaart, 1, "grapheq-trace-smaart-transfer"},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        StartAnalyser(s.type, s.analyserMode);
        Set(PathAnalyserName, wxString(s.type == 1 ? "LiveCapture" : "Smaart"));
        Set(PathAnalyserIpAddress, wxString("127.0.0.1"));
        // Status 2 makes the status line read "Connected to" with the name and address, and
        // enables Run.
        Set(PathAnalyserStatus, int32_t(2));
        // Creating the analyser closed the side panel, so this toggle opens it in each round.
        g->ToggleAnalyserPanel();
        Set(PathAnalyserRun, true);
        gum::FloatVector f, m, p, c, gd;
        for (int i = 0; i < 120; ++i) {
            // Evenly spaced on a logarithmic axis: i = 0 gives 20 Hz, i = 119 gives 20 * 1000 =
            // 20000 Hz, and each point lies about 6 % above the one before.
            const double hz = 20 * std::pow(1000.0, i / 119.0);
            f.push_back(float(hz));
            const double wobble = 3 * std::sin(i / 6.0);
            // The spectrum falls by 10 per decade, from 95 at 20 Hz to 65 at 20 kHz, with a ripple
            // of up to 3 either way. The transfer curve ripples between -5 and 1.
            m.push_back(float(s.analyserMode == 0 ? 95 - 10 * std::log10(hz / 20) + wobble : wobble - 2));
            p.push_back(float(std::sin(i / 10.0)));
            gd.push_back(0.002f);
            // Swings between 95 and 25, so the coherence curve shows both high and low stretches.
            c.push_back(float(60 + 35 * std::cos(i / 15.0)));
        }
        if (s.type == analyser::kTypeSmaart) {
            const gum::Path& groups = s.analyserMode == 0 ? PathSpectrumGroupNames : PathTransferGroupNames;
            const gum::Path& selected =
                s.analyserMode == 0 ? PathSpectrumSelectedGroup : PathTransferSelectedGroup;
            const gum::Path& meas =
                s.analyserMode == 0 ? PathSpectrumMeasurementNames : PathTransferMeasurementNames;
            const gum::Path& selMeas =
                s.analyserMode == 0 ? PathSpectrumSelectedMeasurement : PathTransferSelectedMeasurement;
            // Names are separated by line feeds, and the last one adds no empty item. The lists
            // are written before the selections, since a selection that names no item selects
            // nothing.
            Set(groups, wxString("Main\nDelay towers\n"));
            Set(selected, wxString("Main"));
            Set(meas, wxString("Left\nRight\n"));
            Set(selMeas, wxString("Left"));
        }
        if (s.analyserMode == 0) {
            Set(PathSpectrumFrequency, f);
            Set(PathSpectrumMagnitude, m);
        } else {
            Set(PathTransferFrequency, f);
            Set(PathTransferMagnitude, m);
            Set(PathTransferPhase, p);
            if (s.type == analyser::kTypeLiveCapture)
                Set(PathTransferGroupDelay, gd);
            Set(PathTransferCoherence, c);
        }
        guitest::Pump();
        // Leaves the test before a null panel is used on the next line.
        ASSERT_NE(g->tracePanel, nullptr);
        EXPECT_TRUE(g->tracePanel->IsShown());
        Shoot(g, s.name);
    }
}

}  // namespace
