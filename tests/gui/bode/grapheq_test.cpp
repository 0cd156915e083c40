// The Bode pane around the canvas: input, output and crossover panes on one
// tree with the device models, the shell's GUI settings and the analyser
// manager with a test bridge registered for both bridge types. Each pane has
// a stand-in page (bodepage.h) that owns its filter systems.
#include "tests/gui/bode/grapheq_fixture.h"

namespace {

using namespace grapheqtest;

TEST_F(GraphEqTest, ConstructionOfTheThreeKinds)
{
    AddSelected(kModelK48);
    GraphEq* in = Make(0);
    GraphEq* out = Make(1);
    GraphEq* x = Make(2);

    // The crossover pane has no locks, no sibling row and hears no lock.
    EXPECT_EQ(x->lockMagnitudeButton, nullptr);
    EXPECT_EQ(x->lockFrequencyButton, nullptr);
    EXPECT_EQ(x->lockQButton, nullptr);
    EXPECT_FALSE(x->IsSubscribed(PathBodeMagnitudeLock));
    EXPECT_FALSE(x->IsSubscribed(PathBodeQLock));
    EXPECT_EQ(FindLabelled<GumCheckBox>(x, "GEQ"), nullptr);
    EXPECT_EQ(FindLabelled<GumCheckBox>(x, "X-over"), nullptr);
    EXPECT_EQ(FindLabelled<StaticText>(x, "Locking"), nullptr);
    EXPECT_NE(FindLabelled<GumCheckBox>(in, "GEQ"), nullptr);
    EXPECT_NE(FindLabelled<GumCheckBox>(out, "X-over"), nullptr);
    EXPECT_TRUE(out->IsSubscribed(PathBodeMagnitudeLock));
    // The input pane has no "As Mix Mtx".
    EXPECT_EQ(in->asMixMtxButton, nullptr);
    EXPECT_NE(out->asMixMtxButton, nullptr);
    EXPECT_NE(x->asMixMtxButton, nullptr);
    EXPECT_EQ(in->Rows(), 4);
    EXPECT_EQ(in->Columns(), 2);
    EXPECT_EQ(in->channelLabels[3]->GetLabel(), "In D");
    EXPECT_EQ(out->channelLabels[7]->GetLabel(), "Out 8");

    for (GraphEq* g : panes) {
        SCOPED_TRACE(g->mode);
        EXPECT_FALSE(g->viewSizer->IsShown(size_t{0}));
        EXPECT_FALSE(g->viewGroupsSizer->IsShown(size_t{0}));
        EXPECT_FALSE(g->analyserSizer->IsShown(size_t{0}));
        EXPECT_FALSE(g->analyserButton->IsShown());
        EXPECT_FALSE(g->runButton->IsEnabled());
        EXPECT_EQ(g->analyserStatus->GetLabel(), "");
        EXPECT_EQ(g->tracePanel, nullptr);
        EXPECT_EQ(CheckedCount(g), 0);
        EXPECT_EQ(g->channelLabels[0]->GetBackgroundColour(), Highlight());
        EXPECT_NE(g->channelLabels[1]->GetBackgroundColour(), Highlight());
        // Initial axes: -36..18 dB (crossover -48..6), group delay -5..30 ms.
        EXPECT_EQ(g->canvas->magMin, g->mode == 2 ? -48 : -36);
        EXPECT_EQ(g->canvas->gdMax, 0.03);
    }
}

TEST_F(GraphEqTest, RangeIndicesPickTheAxisEntries)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1);
    GraphEq* x = Make(2);
    struct Case {
        GraphEq* pane;
        bool magnitude;
        int32_t index;
        std::size_t entry;
    };
    const Case cases[] = {
        {x, true, 0, 3},    {x, true, 1, 4},    {x, true, 2, 5},    {x, true, 3, 6},   {x, true, 4, 3},
        {x, true, 9, 3},    {out, true, 0, 0},  {out, true, 1, 1},  {out, true, 2, 2}, {out, true, 3, 0},
        {out, false, 1, 1}, {out, false, 2, 2}, {out, false, 3, 0}, {x, false, 2, 2},  {x, false, 5, 0},
    };
    // Indices beyond the pane's entries need choices the shell does not
    // make (a settings file of another version could hold them).
    for (GraphEq* g : {out, x})
        for (const gum::Path* path : {&g->magnitudeRangePath, &g->groupDelayRangePath})
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE(admin->AddPropertyChoice(*path, wxString::Format("extra %d", i)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.pane->mode << (c.magnitude ? " magnitude " : " delay ") << c.index);
        const gum::Path& path = c.magnitude ? c.pane->magnitudeRangePath : c.pane->groupDelayRangePath;
        Set(path, int32_t(c.index == 0 ? 1 : 0));  // so that the next write is a change
        ASSERT_TRUE(Set(path, c.index));
        const glCanvas& cv = *c.pane->canvas;
        if (c.magnitude) {
            const AxisRange& e = MagnitudeRanges[c.entry];
            EXPECT_EQ(cv.magMin, e.minimum);
            EXPECT_EQ(cv.magMax, e.maximum);
            EXPECT_EQ(cv.magDivisions, e.divisions);
            EXPECT_EQ(cv.magTickValues, e.tickValues);
            ASSERT_EQ(cv.magTickLabels.size(), e.tickLabels.size());
            EXPECT_EQ(cv.magTickLabels.front(), e.tickLabels.front().utf8_string());
        } else {
            const AxisRange& e = GroupDelayRanges[c.entry];
            EXPECT_EQ(cv.gdMin, e.minimum);
            EXPECT_EQ(cv.gdMax, e.maximum);
            EXPECT_EQ(cv.gdDivisions, e.divisions);
            EXPECT_EQ(cv.gdTickValues, e.tickValues);
            ASSERT_EQ(cv.gdTickLabels.size(), e.tickLabels.size());
        }
        EXPECT_TRUE(cv.labelsDirty || cv.layoutDirty);
    }
}

TEST_F(GraphEqTest, CurvesStatusAndEnable)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1);

    // Clearing the last curve switches "Magnitude" back on.
    const gum::Path magnitude = Opt(PathBodeOut, "Magnitude");
    Set(Opt(PathBodeOut, "Phase"), true);
    Set(magnitude, false);
    EXPECT_FALSE(Bool(magnitude)) << "phase is still shown";
    Set(Opt(PathBodeOut, "Phase"), false);
    EXPECT_TRUE(Bool(magnitude));
    EXPECT_TRUE(pages[0]->canvas->showMagnitude);

    // Status line and Run.
    Set(PathAnalyserName, wxString("Rig"));
    Set(PathAnalyserIpAddress, wxString("127.0.0.5"));
    Set(PathAnalyserStatus, int32_t(1));
    EXPECT_EQ(out->analyserStatus->GetLabel(), "Connected to Rig (127.0.0.5)");
    EXPECT_FALSE(out->runButton->IsEnabled());
    Set(PathAnalyserStatus, int32_t(2));
    EXPECT_TRUE(out->runButton->IsEnabled());
    Set(PathAnalyserIpAddress, wxString("127.0.0.6"));
    EXPECT_EQ(out->analyserStatus->GetLabel(), "Connected to Rig (127.0.0.6)");
    Set(PathAnalyserStatus, int32_t(0));
    EXPECT_EQ(out->analyserStatus->GetLabel(), "Disconnected");
    EXPECT_FALSE(out->runButton->IsEnabled());

    // Enable(false) reaches only the grid, its buttons and the canvas.
    Set(PathAnalyserStatus, int32_t(2));
    out->Enable(false);
    EXPECT_FALSE(out->clearButton->IsEnabled());
    EXPECT_FALSE(out->asMixMtxButton->IsEnabled());
    EXPECT_FALSE(out->groupChecks[7][3]->IsEnabled());
    EXPECT_FALSE(out->canvas->IsEnabled());
    EXPECT_TRUE(out->IsEnabled());
    EXPECT_TRUE(out->lockMagnitudeButton->IsEnabled());
    EXPECT_TRUE(out->viewButton->IsEnabled());
    EXPECT_TRUE(out->runButton->IsEnabled());
    EXPECT_TRUE(FindLabelled<GumCheckBox>(out, "Magnitude")->IsEnabled());
    out->Enable(true);
    EXPECT_TRUE(out->groupChecks[0][0]->IsEnabled());
    EXPECT_TRUE(out->canvas->IsEnabled());
}

TEST_F(GraphEqTest, LockRuleButtonsAndKeys)
{
    AddSelected(kModelK48);
    GraphEq* in = Make(0);
    GraphEq* out = Make(1);
    GraphEq* x = Make(2);
    constexpr int kOn = 8, kOff = 3;

    Press(out->lockMagnitudeButton);
    Press(out->lockFrequencyButton);
    EXPECT_TRUE(Bool(PathBodeMagnitudeLock));
    EXPECT_TRUE(Bool(PathBodeFrequencyLock));
    // A third lock: neither its button nor its key changes anything.
    Press(out->lockQButton);
    guitest::KeyDown(out->canvas, WXK_ALT);
    EXPECT_FALSE(Bool(PathBodeQLock));
    EXPECT_EQ(out->lockQButton->GetColourRole(), kOff);
    // Every pane shows the locks.
    for (GraphEq* g : {in, out}) {
        EXPECT_EQ(g->lockMagnitudeButton->GetColourRole(), kOn);
        EXPECT_EQ(g->lockFrequencyButton->GetColourRole(), kOn);
    }
    // A lock that is on can be switched off.
    Press(in->lockMagnitudeButton);
    EXPECT_FALSE(Bool(PathBodeMagnitudeLock));
    EXPECT_EQ(out->lockMagnitudeButton->GetColourRole(), kOff);
    Press(in->lockFrequencyButton);

    // Releasing Shift clears a lock its button set.
    Press(out->lockMagnitudeButton);
    ASSERT_TRUE(Bool(PathBodeMagnitudeLock));
    guitest::KeyUp(out->canvas, WXK_SHIFT);
    EXPECT_FALSE(Bool(PathBodeMagnitudeLock));

    // The crossover pane's keys write the locks the other panes show.
    guitest::KeyDown(x->canvas, WXK_CONTROL);
    EXPECT_TRUE(Bool(PathBodeFrequencyLock));
    EXPECT_EQ(in->lockFrequencyButton->GetColourRole(), kOn);
    EXPECT_TRUE(in->canvas->frequencyLock);
    guitest::KeyUp(x->canvas, WXK_CONTROL);
    EXPECT_FALSE(Bool(PathBodeFrequencyLock));
    EXPECT_EQ(out->lockFrequencyButton->GetColourRole(), kOff);
    // Other keys go on.
    guitest::KeyDown(x->canvas, 'A');
    EXPECT_FALSE(Bool(PathBodeMagnitudeLock) || Bool(PathBodeFrequencyLock) || Bool(PathBodeQLock));
}

// A user's drag with Shift held: the keys and the mouse come through the X
// server, after the click has given the canvas the keyboard.
TEST_F(GraphEqTest, ShiftHeldWhileDraggingKeepsTheGain)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 600);
    frame->Raise();
    const gum::Path band = Dev("Audio/Outputs/Out 1/PEQ/Band 6", "");
    Set(Opt(band, "Type"), int32_t(0));
    Set(Opt(band, "Frequency"), 500.0);
    Set(Opt(band, "Gain"), 6.0);
    Set(Opt(band, "Q"), 2.0);
    Set(Opt(band, "Enable"), true);
    pages[0]->Load();
    glCanvas* canvas = out->canvas;
    canvas->ComputeFrame();
    const auto pos = canvas->handlePos[5];
    const wxPoint handle{int(std::lround(pos.first)), int(std::lround(pos.second))};

    // A click on the plot gives the canvas the keyboard.
    if (!guitest::ServerClick(canvas, wxPoint(20, 20), [&] { return wxWindow::FindFocus() == canvas; }))
        GTEST_SKIP() << "no X server input here";
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.KeyDown(WXK_SHIFT));
    ASSERT_TRUE(guitest::WaitFor([&] { return Bool(PathBodeMagnitudeLock); })) << "Shift reached the canvas";
    guitest::Drag(canvas, handle, handle + wxPoint(60, -60), 4, wxMOD_SHIFT);
    ASSERT_TRUE(sim.KeyUp(WXK_SHIFT));
    EXPECT_TRUE(guitest::WaitFor([&] { return !Bool(PathBodeMagnitudeLock); }))
        << "releasing Shift releases the lock";
    EXPECT_DOUBLE_EQ(Get<double>(Opt(band, "Gain")), 6.0);
    EXPECT_GT(Get<double>(Opt(band, "Frequency")), 550.0) << "the drag moved the band";
}

TEST_F(GraphEqTest, OneSidePanelAtATimeInEveryPane)
{
    AddSelected(kModelK48);
    GraphEq* in = Make(0, 250);
    GraphEq* out = Make(1, 250);
    GraphEq* x = Make(2, 250);
    auto shown = [](GraphEq* g) {
        return std::array<bool, 3>{g->GetSizer()->GetItem(g->viewSizer, true)->IsShown(),
                                   g->GetSizer()->GetItem(g->viewGroupsSizer, true)->IsShown(),
                                   g->GetSizer()->GetItem(g->analyserSizer, true)->IsShown()};
    };
    Press(in->viewButton);
    for (GraphEq* g : panes) {
        EXPECT_EQ(shown(g), (std::array<bool, 3>{true, false, false}));
        EXPECT_EQ(g->viewButton->GetColourRole(), 10);
    }
    Press(out->viewGroupsButton);
    for (GraphEq* g : panes) {
        EXPECT_EQ(shown(g), (std::array<bool, 3>{false, true, false}));
        EXPECT_EQ(g->viewButton->GetColourRole(), 3);
        EXPECT_EQ(g->viewGroupsButton->GetColourRole(), 10);
    }
    ToggleAnalyser(x);
    for (GraphEq* g : panes)
        EXPECT_EQ(shown(g), (std::array<bool, 3>{false, false, true}));
    // Clicking the open panel's button closes it and opens nothing.
    ToggleAnalyser(in);
    for (GraphEq* g : panes)
        EXPECT_EQ(shown(g), (std::array<bool, 3>{false, false, false}));
    EXPECT_FALSE(Bool(PathBodeViewPanel) || Bool(PathBodeViewGroupsPanel) || Bool(PathBodeAnalyserPanel));
}

TEST_F(GraphEqTest, ModelRowsOfTheSmallestModel)
{
    for (int model : {kModelK26, kModelK48, kModelT10}) {
        SCOPED_TRACE(model);
        AddSelected(model);
        GraphEq* in = Make(0, 250);
        GraphEq* out = Make(1, 250);
        Set(PathBodeViewGroupsPanel, true);
        guitest::Pump();
        const bool all = model != kModelK26;
        // The cells the model lacks are not made (hidden windows in the
        // scrolled rows would make the toolkit complain at every scroll).
        EXPECT_EQ(in->channelLabels[2] != nullptr, all);
        EXPECT_EQ(in->channelLabels[3] != nullptr, all);
        EXPECT_EQ(in->groupHeaders[1] != nullptr, all);
        EXPECT_EQ(in->groupChecks[0][1] != nullptr, all);
        EXPECT_EQ(in->groupChecks[3][0] != nullptr, all);
        ASSERT_NE(in->groupChecks[1][0], nullptr);
        EXPECT_TRUE(in->groupChecks[1][0]->IsShownOnScreen());
        EXPECT_EQ(out->channelLabels[6] != nullptr, all);
        EXPECT_EQ(out->channelLabels[7] != nullptr, all);
        EXPECT_EQ(out->groupHeaders[3] != nullptr, all);
        EXPECT_EQ(out->groupChecks[0][3] != nullptr, all);
        EXPECT_EQ(out->groupChecks[7][2] != nullptr, all);
        ASSERT_NE(out->groupChecks[5][2], nullptr);
        EXPECT_TRUE(out->groupChecks[5][2]->IsShownOnScreen());
        // Closing and opening again keeps the rule.
        Set(PathBodeViewGroupsPanel, false);
        Set(PathBodeViewGroupsPanel, true);
        guitest::Pump();
        EXPECT_EQ(out->channelLabels[7] != nullptr, all);
        ASSERT_NE(out->channelLabels[0], nullptr);
        EXPECT_TRUE(out->channelLabels[0]->IsShownOnScreen());

        for (auto& p : panes)
            delete p;
        panes.clear();
        pages.clear();
        Set(PathBodeViewGroupsPanel, false);
        gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("none"));
        admin->RemoveElement(gum::Path("/Global/Project/Devices/" + kDevice, ""));
    }
}

TEST_F(GraphEqTest, EnableRuleTable)
{
    AddSelected(kModelK48);
    GraphEq* in = Make(0, 250);
    GraphEq* out = Make(1, 250);
    GraphEq* x = Make(2, 250);
    struct Case {
        const char* name;
        int32_t guiMode;
        bool online;
        int32_t rate;
        bool device;
        bool in, out, x;
    };
    const Case cases[] = {
        {"live online 96k", 0, true, 3, true, true, true, true},
        {"live offline", 0, false, 3, true, false, false, false},
        {"live online 192k", 0, true, 5, true, false, true, true},
        {"design 48k", 1, false, 1, true, true, false, false},
        {"design 192k", 1, true, 5, true, false, false, false},
        {"no device", 0, true, 3, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern(kDevice));
        Set(PathGuiMode, c.guiMode);
        Set(Dev("About", "Online"), c.online);
        Set(Dev("Settings/Audio Sync", "Sample rate"), c.rate);
        if (!c.device)
            gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("none"));
        guitest::Pump();
        EXPECT_EQ(in->canvas->IsEnabled(), c.in);
        EXPECT_EQ(in->clearButton->IsEnabled(), c.in);
        EXPECT_EQ(out->canvas->IsEnabled(), c.out);
        EXPECT_EQ(out->groupChecks[0][0]->IsEnabled(), c.out);
        EXPECT_EQ(x->canvas->IsEnabled(), c.x);
        EXPECT_EQ(x->asMixMtxButton->IsEnabled(), c.x);
    }
}

TEST_F(GraphEqTest, ViewGroupGrid)
{
    AddSelected(kModelK48);
    GraphEq* in = Make(0, 300);
    GraphEq* out = Make(1, 300);
    Set(PathBodeViewGroupsPanel, true);
    guitest::Pump();
    const gum::Path out1 = Dev("Audio/GUI/Out Bode", "Out 1");

    // A click checks, another box of the row moves the check, a click on
    // the checked box clears the row.
    Tick(out->groupChecks[0][2]);
    EXPECT_EQ(Get<int32_t>(out1), 2);
    Tick(out->groupChecks[0][1]);
    EXPECT_EQ(Get<int32_t>(out1), 1);
    EXPECT_FALSE(out->groupChecks[0][2]->GetValue());
    EXPECT_TRUE(out->groupChecks[0][1]->GetValue());
    Tick(out->groupChecks[0][1]);
    EXPECT_EQ(Get<int32_t>(out1), -1);
    EXPECT_EQ(CheckedCount(out), 0);
    out->OnViewGroupCheck(8, 0);  // no such row
    EXPECT_EQ(CheckedCount(out), 0);

    // The input grid writes the inputs.
    Tick(in->groupChecks[3][1]);
    EXPECT_EQ(Get<int32_t>(Dev("Audio/GUI/In Bode", "In D")), 1);

    // Clear.
    Set(Dev("Audio/GUI/Out Bode", "Out 4"), int32_t(3));
    Set(Dev("Audio/GUI/Out Bode", "Out 8"), int32_t(0));
    EXPECT_EQ(CheckedCount(out), 2);
    Press(out->clearButton);
    EXPECT_EQ(CheckedCount(out), 0);
    EXPECT_EQ(Get<int32_t>(Dev("Audio/GUI/Out Bode", "Out 8")), -1);
    EXPECT_EQ(CheckedCount(in), 1) << "the input groups stay";

    // As the mix matrix routes: Out 1, 2 from In A; Out 3 from In A and B;
    // Out 4 only from In B, which would be alone in group 2.
    auto route = [&](int output, char input) {
        Set(gum::Path(wxString::Format("/Global/Project/Devices/%s/Audio/Mix Mtx/Out %d/In %c", kDevice,
                                       output, input),
                      "Route"),
            true);
    };
    route(1, 'A');
    route(2, 'A');
    route(3, 'A');
    route(3, 'B');
    route(4, 'B');
    Set(Dev("Audio/GUI/Out Bode", "Out 6"), int32_t(2));
    Press(out->asMixMtxButton);
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Get<int32_t>(Dev("Audio/GUI/Out Bode", wxString::Format("Out %d", n))), n <= 3 ? 0 : -1);
    }
    EXPECT_TRUE(out->groupChecks[2][0]->GetValue());
    EXPECT_EQ(CheckedCount(out), 3);

    // A stored group without a column shows an empty row.
    Set(Dev("Audio/GUI/Out Bode", "Out 1"), int32_t(5));
    Set(Dev("Audio/GUI/In Bode", "In A"), int32_t(2));
    for (int c = 0; c < 4; ++c)
        EXPECT_FALSE(out->groupChecks[0][c]->GetValue());
    EXPECT_FALSE(in->groupChecks[0][0]->GetValue() || in->groupChecks[0][1]->GetValue());

    // The highlight follows the channel variables.
    gum::Tree* tree = gum::Tree::Get();
    tree->SetVariable(kNameSelectedChnOut, kNameOut[6]);
    tree->SetVariable(kNameSelectedChnIn, kNameIn[2]);
    EXPECT_EQ(out->channelLabels[6]->GetBackgroundColour(), Highlight());
    EXPECT_NE(out->channelLabels[0]->GetBackgroundColour(), Highlight());
    EXPECT_EQ(in->channelLabels[2]->GetBackgroundColour(), Highlight());
    tree->SetVariable(kNameSelectedChnOut, gum::Intern("Out 9"));
    tree->SetVariable(kNameSelectedChnIn, gum::Intern("In E"));
    for (int r = 0; r < 8; ++r)
        EXPECT_NE(out->channelLabels[r]->GetBackgroundColour(), Highlight()) << r;
    for (int r = 0; r < 4; ++r)
        EXPECT_NE(in->channelLabels[r]->GetBackgroundColour(), Highlight()) << r;
}

// The four-output model keeps the rows "Out 5" to "Out 8", which stay empty
// and which clicks do not change.
TEST_F(GraphEqTest, RowsOfOutputsTheModelLacks)
{
    AddSelected(kModelT10);
    GraphEq* out = Make(1, 300);
    Set(PathBodeViewGroupsPanel, true);
    guitest::Pump();
    EXPECT_TRUE(out->channelLabels[7]->IsShown());
    Tick(out->groupChecks[5][1]);
    EXPECT_FALSE(out->groupChecks[5][1]->GetValue());
    Tick(out->groupChecks[3][1]);
    EXPECT_TRUE(out->groupChecks[3][1]->GetValue());
    Press(out->clearButton);
    EXPECT_EQ(CheckedCount(out), 0);
}

TEST_F(GraphEqTest, TracePanelFollowsTypeAndMode)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 420);
    GraphEq* x = Make(2, 420);
    Set(PathBodeAnalyserPanel, true);

    StartAnalyser(analyser::kTypeLiveCapture, 0);
    EXPECT_TRUE(out->analyserButton->IsShown());
    EXPECT_NE(dynamic_cast<LiveCaptSpectPanel*>(out->tracePanel), nullptr);
    EXPECT_NE(dynamic_cast<LiveCaptSpectPanel*>(x->tracePanel), nullptr);
    // CreateAnalyser closed the analyser panel: the new panel is hidden.
    EXPECT_FALSE(out->tracePanel->IsShown());

    Set(PathAnalyserMode, int32_t(1));
    guitest::Pump();
    auto* liveTfn = dynamic_cast<LiveCaptTFnPanel*>(out->tracePanel);
    ASSERT_NE(liveTfn, nullptr);

    StartAnalyser(analyser::kTypeSmaart, 1);
    EXPECT_NE(dynamic_cast<SmaartTFnPanel*>(out->tracePanel), nullptr);
    Set(PathAnalyserMode, int32_t(0));
    guitest::Pump();
    EXPECT_NE(dynamic_cast<SmaartSpectPanel*>(out->tracePanel), nullptr);

    // Type 0 removes the panel and hides the button.
    AnalyserManager::Get()->DestroyAnalyser();
    guitest::Pump();
    EXPECT_EQ(out->tracePanel, nullptr);
    EXPECT_FALSE(out->analyserButton->IsShown());
    EXPECT_EQ(x->tracePanel, nullptr);
    // The old panels are gone from the window tree: the only panels left
    // are those the view options and the view groups scroll in.
    for (wxWindow* child : out->GetChildren())
        EXPECT_TRUE(!dynamic_cast<wxPanel*>(child) || child == out->viewOptions ||
                    child == out->viewGroupRows)
            << wxString(child->GetClassInfo()->GetClassName()).utf8_string();
}

// The view options and the view groups are cut short on a low page (a
// 700-pixel window): their bars stay on screen, where overlaid ones would
// show only under the pointer.
TEST_F(GraphEqTest, ViewRowsKeepTheirScrollBarsShown)
{
    AddSelected(kModelK48);
    GraphEq* x = Make(2, 420);
    ASSERT_NE(x->viewOptions, nullptr);
    ASSERT_NE(x->viewGroupRows, nullptr);
    if (guitest::OverlaidScrollBars(x->viewOptions) < 0)
        GTEST_SKIP() << "the toolkit has no overlaid scroll bars";
    EXPECT_EQ(guitest::OverlaidScrollBars(x->viewOptions), 0);
    EXPECT_EQ(guitest::OverlaidScrollBars(x->viewGroupRows), 0);
}

TEST_F(GraphEqTest, SmaartListsAndSelection)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 420);
    StartAnalyser(analyser::kTypeSmaart, 0);
    auto* spect = dynamic_cast<SmaartSpectPanel*>(out->tracePanel);
    ASSERT_NE(spect, nullptr);

    Set(PathSpectrumGroupNames, wxString("Main\n\nSecond\n"));
    ASSERT_EQ(spect->groupCombo->GetCount(), 2u);
    EXPECT_EQ(spect->groupCombo->GetString(0), "Main");
    EXPECT_EQ(spect->groupCombo->GetString(1), "Second");
    Set(PathSpectrumMeasurementNames, wxString("Left\nRight"));
    EXPECT_EQ(spect->measurementCombo->GetCount(), 2u);

    // A long name is shown whole: the box is as wide as the name needs.
    Set(PathSpectrumGroupNames, wxString("Sorvani-Desk\nMain"));
    Set(PathSpectrumSelectedGroup, wxString("Sorvani-Desk"));
    guitest::Pump();
    EXPECT_GE(spect->groupCombo->GetSize().x,
              spect->groupCombo->GetSizeFromTextSize(spect->groupCombo->GetTextExtent("Sorvani-Desk").x).x);
    Set(PathSpectrumGroupNames, wxString("Main\n\nSecond\n"));

    // A selection naming no item selects nothing and writes nothing back.
    Set(PathSpectrumSelectedGroup, wxString("Gone"));
    EXPECT_EQ(spect->groupCombo->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(Get<wxString>(PathSpectrumSelectedGroup), "Gone");
    Set(PathSpectrumSelectedGroup, wxString("Second"));
    EXPECT_EQ(spect->groupCombo->GetSelection(), 1);

    // The user's choice goes into the tree.
    spect->measurementCombo->SetSelection(1);
    wxCommandEvent ev(wxEVT_COMBOBOX, spect->measurementCombo->GetId());
    ev.SetEventObject(spect->measurementCombo);
    ev.SetInt(1);
    spect->measurementCombo->ProcessWindowEvent(ev);
    EXPECT_EQ(Get<wxString>(PathSpectrumSelectedMeasurement), "Right");

    // A refill drops a name the analyser no longer has.
    Set(PathSpectrumGroupNames, wxString("Main\n"));
    EXPECT_EQ(spect->groupCombo->GetCount(), 1u);
}

TEST_F(GraphEqTest, TransferPanelsDelayBoxAveragingAndFind)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 420);
    for (int type : {analyser::kTypeLiveCapture, analyser::kTypeSmaart}) {
        SCOPED_TRACE(type);
        StartAnalyser(type, 1);
        ASSERT_NE(out->tracePanel, nullptr);
        GumSpinCtrlDouble* delay = type == 1 ? dynamic_cast<LiveCaptTFnPanel*>(out->tracePanel)->delaySpin
                                             : dynamic_cast<SmaartTFnPanel*>(out->tracePanel)->delaySpin;
        EXPECT_TRUE(delay->IsEnabled());
        Set(PathTransferAutoDelay, true);
        EXPECT_FALSE(delay->IsEnabled());
        Set(PathTransferAutoDelay, false);
        EXPECT_TRUE(delay->IsEnabled());

        // The averaging list: 9 LiveCapture entries, 18 Smaart ones.
        GumComboBox* averaging = nullptr;
        for (wxWindow* child : out->tracePanel->GetChildren())
            if (auto* c = dynamic_cast<GumComboBox*>(child); c && c->GetPath() == PathTransferAveraging)
                averaging = c;
        ASSERT_NE(averaging, nullptr);
        EXPECT_EQ(averaging->GetCount(), type == 1 ? 9u : 18u);
        EXPECT_EQ(averaging->GetString(5), type == 1 ? "32" : "1 sec");

        Button* find = FindLabelled<Button>(out->tracePanel, "Find");
        ASSERT_NE(find, nullptr);
        const int before = log.findDelays;
        Press(find);
        EXPECT_EQ(log.findDelays, before + 1);
    }
    // Without a bridge "Find" does nothing (the panel outlives its bridge
    // until the pane replaces it from the event loop).
    Button* find = FindLabelled<Button>(out->tracePanel, "Find");
    AnalyserManager::Get()->DestroyAnalyser();
    const int before = log.findDelays;
    find->SendClickEvent();
    guitest::Pump();
    EXPECT_EQ(log.findDelays, before);
    EXPECT_EQ(out->tracePanel, nullptr);
}

// "Find" makes the bridge refresh its state, which may change "Mode": the
// panel whose button is still in its handler is replaced only afterwards.
TEST_F(GraphEqTest, ModeChangedInsideFindReplacesThePanelSafely)
{
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 420);
    StartAnalyser(analyser::kTypeLiveCapture, 1);
    Set(PathBodeAnalyserPanel, true);
    auto* bridge = dynamic_cast<testsupport::TestBridge*>(AnalyserManager::Get()->GetAnalyser());
    ASSERT_NE(bridge, nullptr);
    bridge->onFindDelay = [bridge] {
        gum::GuardedSet<int32_t>(gum::Tree::Get(), bridge->GetLevel(), bridge, PathAnalyserMode,
                                 &gum::Property::SetValue, 0);
    };
    auto* panel = dynamic_cast<LiveCaptTFnPanel*>(out->tracePanel);
    ASSERT_NE(panel, nullptr);
    Button* find = FindLabelled<Button>(panel, "Find");
    // A user's press (the button fires on the press; the panel is gone
    // before the release).
    guitest::LeftDown(find, Centre(find));
    guitest::Pump();
    EXPECT_EQ(log.findDelays, 1);
    EXPECT_NE(dynamic_cast<LiveCaptSpectPanel*>(out->tracePanel), nullptr);
    EXPECT_TRUE(out->tracePanel->IsShown());
}

TEST_F(GraphEqTest, ManagerWithoutBridges)
{
    bridges.reset();  // nothing registered
    AddSelected(kModelK48);
    GraphEq* out = Make(1, 300);
    Set(PathBodeAnalyserPanel, true);
    Set(PathAnalyserStatus, int32_t(2));
    EXPECT_FALSE(AnalyserManager::Get()->CreateAnalyser(analyser::kTypeLiveCapture));
    guitest::Pump();
    EXPECT_EQ(Get<int32_t>(PathAnalyserType), 0);
    EXPECT_FALSE(Bool(PathBodeAnalyserPanel));
    EXPECT_EQ(out->analyserStatus->GetLabel(), "Disconnected");
    EXPECT_EQ(out->tracePanel, nullptr);
    EXPECT_FALSE(out->analyserButton->IsShown());
    EXPECT_FALSE(AnalyserManager::Get()->FindDelay());
}

}  // namespace
