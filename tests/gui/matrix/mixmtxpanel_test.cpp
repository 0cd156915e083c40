// The mix matrix page on devices of every model: the grid's size, what every
// cell, label and strip control reads, the grid's events (routes, the
// selected output, keys), locked and hidden rows, refused writes, bursts of
// changes and the context menus.
#include "gui/matrix/mixmtxpanel.h"

#include <wx/stattext.h>

#include "gumctrl/boundcontrols.h"
#include "tests/gui/matrix/matrix_fixture.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using matrixtest::CellCentre;
using panetest::Dev;

wxString Crosspoint(int input, int output)
{
    return "Audio/Mix Mtx/" + Pane::OutputName(output) + "/" + Pane::InputName(input);
}

class MixMtxPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        SetMode(1);  // Design: enabled without a network
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern("Out 1"));
    }

    // A level and a route of their own on every crosspoint the model has:
    // level -(o * 4 + i) - 0.5, route on where (i + o) is odd.
    void Fill(const wxString& dev, int inputs, int outputs)
    {
        for (int o = 0; o < outputs; ++o)
            for (int i = 0; i < inputs; ++i) {
                Set(Dev(dev, Crosspoint(i, o), "Level"), Level(i, o));
                Set(Dev(dev, Crosspoint(i, o), "Route"), (i + o) % 2 == 1);
            }
    }
    static double Level(int i, int o) { return -(o * 4 + i) - 0.5; }

    MixMtxPanel* Make()
    {
        pane = Place(new MixMtxPanel(panel, wxID_ANY));
        return pane;
    }
    MixMtxCtrl* Grid() { return pane->Grid(); }
    void SelectOutputVariable(const wxString& value)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_OUT"), gum::Intern(value));
        guitest::Pump();
    }
    wxString SelectedOutput()
    {
        return gum::ResolveName(gum::LookupVariable(gum::Intern("$SELECTED_CHN_OUT"))).Text();
    }
    void DoubleClick(int input, int output)
    {
        guitest::LeftDClick(Grid(), CellCentre(Grid(), input, output));
        guitest::Pump();
    }
    // Levels of an output element (a write refused to "GUI" locks the row).
    void SetRowLevels(const wxString& dev, int output, uint32_t read, uint32_t write)
    {
        const gum::Path row = Dev(dev, "Audio/Mix Mtx/" + Pane::OutputName(output), "");
        ASSERT_TRUE(writer->SetElementWriteLevel(row, write));
        if (read != 0) {  // an unchanged level is refused
            ASSERT_TRUE(writer->SetElementReadLevel(row, read));
        }
        guitest::Pump();
    }

    MixMtxPanel* pane = nullptr;
};

// Every model's device: the grid's size, every cell's text and route, the
// labels, the strip's columns and what its controls read.
TEST_F(MixMtxPanelTest, EveryModelsGridAndStripReadTheirProperties)
{
    struct Model {
        int index, inputs, outputs;
    };
    const Model models[] = {{0, 2, 6}, {1, 4, 8}, {2, 4, 8}, {3, 4, 8}, {4, 4, 4}, {5, 4, 4}};
    Make();
    SelectOutputVariable("Out 2");
    for (const Model& m : models) {
        SCOPED_TRACE(guitest::ModelName(m.index).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m.index);
        ASSERT_TRUE(AddDevice(m.index, dev).Size());
        Fill(dev, m.inputs, m.outputs);
        Set(Dev(dev, "Audio/Local IO/Inputs", "Label In B"), wxString(dev + " vocals"));
        Set(Dev(dev, "Audio/Local IO/Outputs", "Label Out 2"), wxString(dev + " sub"));
        SelectName(dev);

        ASSERT_EQ(Grid()->GetInputCount(), m.inputs);
        ASSERT_EQ(Grid()->GetOutputCount(), m.outputs);
        for (int o = 0; o < m.outputs; ++o)
            for (int i = 0; i < m.inputs; ++i) {
                EXPECT_EQ(Grid()->GetCrosspointText(i, o), wxString::Format("%.1f dB", Level(i, o)))
                    << i << "," << o;
                EXPECT_EQ(Grid()->GetCrosspoint(i, o), (i + o) % 2 == 1) << i << "," << o;
            }
        EXPECT_EQ(Grid()->GetInputLabel(1), dev + " vocals");
        EXPECT_EQ(Grid()->GetOutputLabel(1), dev + " sub");
        EXPECT_EQ(Grid()->GetOutputLabel(m.outputs - 1), wxString::Format("Output %d", m.outputs));
        EXPECT_EQ(Grid()->GetSelectedOutput(), 1);
        EXPECT_EQ(pane->StripTitle()->GetLabel(), dev + " sub");
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(pane->StripColumnShown(i), i < m.inputs) << i;
            if (i < m.inputs) {
                EXPECT_DOUBLE_EQ(pane->Faders()[i]->GetValue(), Level(i, 1)) << i;
                EXPECT_EQ(pane->RouteButtons()[i]->GetValue(), (i + 1) % 2 == 1) << i;
            }
            EXPECT_TRUE(pane->Faders()[i]->IsEnabled());
        }
        EXPECT_TRUE(Grid()->IsEnabled());
    }
}

TEST_F(MixMtxPanelTest, ControlsAndPaths)
{
    Make();
    EXPECT_EQ(Grid()->GetInputCount(), 4);
    EXPECT_EQ(Grid()->GetOutputCount(), 8);
    EXPECT_EQ(pane->StripTitle()->GetLabel(), "Out 1");
    EXPECT_FALSE(Grid()->IsEnabled());  // nothing selected yet
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pane->Faders()[i]->GetId(), 7399);
        EXPECT_EQ(pane->RouteButtons()[i]->GetId(), 7403);
        EXPECT_EQ(pane->RouteButtons()[i]->GetLabel(), "Enable");
        EXPECT_EQ(pane->Faders()[i]->GetPath().ToString(),
                  wxString::Format(
                      "Global/Project/Devices/$SELECTED_DEVICE/Audio/Mix Mtx/$SELECTED_CHN_OUT/In %c:Level",
                      'A' + i));
        EXPECT_EQ(pane->RouteButtons()[i]->GetPath().ToString(),
                  wxString::Format(
                      "Global/Project/Devices/$SELECTED_DEVICE/Audio/Mix Mtx/$SELECTED_CHN_OUT/In %c:Route",
                      'A' + i));
        EXPECT_DOUBLE_EQ(pane->Faders()[i]->GetDefault(), 0.0);
        EXPECT_FALSE(pane->Faders()[i]->IsEnabled());
    }
}

// From the two-input model to a four-input one: the grid is built anew,
// strip columns C and D come back and the new rows lock as their levels say.
// A device without labels shows the channel names.
TEST_F(MixMtxPanelTest, ModelSwitchRebuildsAndMissingLabelsReadAsNames)
{
    ASSERT_TRUE(AddDevice(0, "K26").Size());
    ASSERT_TRUE(AddDevice(1, "K48").Size());
    Fill("K48", 4, 8);
    SetRowLevels("K48", 6, 0, 6);  // Out 7: write-locked for the guest
    Make();
    SelectName("K26");
    EXPECT_EQ(Grid()->GetInputCount(), 2);
    EXPECT_FALSE(pane->StripColumnShown(2));
    EXPECT_FALSE(pane->StripColumnShown(3));

    SelectName("K48");
    EXPECT_EQ(Grid()->GetInputCount(), 4);
    EXPECT_EQ(Grid()->GetOutputCount(), 8);
    EXPECT_TRUE(pane->StripColumnShown(2));
    EXPECT_TRUE(pane->StripColumnShown(3));
    EXPECT_TRUE(pane->Faders()[3]->IsShown());
    bool locked = false;
    ASSERT_TRUE(Grid()->GetOutputLocked(6, &locked));
    EXPECT_TRUE(locked);
    ASSERT_TRUE(Grid()->GetOutputLocked(5, &locked));
    EXPECT_FALSE(locked);
    EXPECT_EQ(Grid()->GetCrosspointText(3, 7), "-31.5 dB");

    // Labels gone: the names stand in.
    ASSERT_TRUE(gum::Tree::RemoveElement(*gum::Tree::Get()->GetElement(Dev("K48", "Audio", "")), "Local IO"));
    SelectName("K26");
    SelectName("K48");
    EXPECT_EQ(Grid()->GetInputLabel(0), "In A");
    EXPECT_EQ(Grid()->GetInputLabel(3), "In D");
    EXPECT_EQ(Grid()->GetOutputLabel(0), "Out 1");
    EXPECT_EQ(Grid()->GetOutputLabel(7), "Out 8");

    // No device: the grid keeps its size, shows names, "0.0 dB" and off.
    SelectName("none");
    EXPECT_EQ(Grid()->GetOutputCount(), 8);
    EXPECT_EQ(Grid()->GetCrosspointText(3, 7), "0.0 dB");
    EXPECT_FALSE(Grid()->GetCrosspoint(0, 1));
    EXPECT_FALSE(Grid()->IsEnabled());
    ASSERT_TRUE(Grid()->GetOutputLocked(6, &locked));
    EXPECT_FALSE(locked);
}

class MixMtxEvents : public MixMtxPanelTest {
protected:
    void SetUp() override
    {
        MixMtxPanelTest::SetUp();
        recorder = std::make_unique<matrixtest::MatrixWrites>();
        ASSERT_TRUE(AddDevice(1, "DEV").Size());
        Fill("DEV", 4, 8);
        Set(Dev("DEV", "Audio/Local IO/Outputs", "Label Out 3"), wxString("Centre fill"));
        Make();
        SelectName("DEV");
        ASSERT_TRUE(Grid()->IsEnabled());
        recorder->paths.clear();
    }
    // Made once the tree exists.
    std::unique_ptr<matrixtest::MatrixWrites> recorder;
};

// A double click switches exactly that crosspoint's route and selects its
// output for the whole program.
TEST_F(MixMtxEvents, DoubleClickSwitchesOneRouteAndSelectsTheOutput)
{
    const bool before = Grid()->GetCrosspoint(1, 2);
    DoubleClick(1, 2);
    EXPECT_EQ(Grid()->GetCrosspoint(1, 2), !before);
    ASSERT_EQ(recorder->paths.size(), 1u);
    EXPECT_TRUE(recorder->Was(0, Dev("DEV", Crosspoint(1, 2), "Route")));
    EXPECT_EQ(Read<bool>(Dev("DEV", Crosspoint(1, 2), "Route")), !before);
    EXPECT_EQ(SelectedOutput(), "Out 3");
    EXPECT_EQ(Grid()->GetSelectedOutput(), 2);
    EXPECT_EQ(pane->StripTitle()->GetLabel(), "Centre fill");
    EXPECT_EQ(pane->RouteButtons()[1]->GetValue(), !before);  // the strip shows output 3
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(pane->Faders()[i]->GetValue(), Level(i, 2));
    // The row and the column keep theirs.
    for (int o = 0; o < 8; ++o)
        for (int i = 0; i < 4; ++i)
            if (i != 1 || o != 2) {
                EXPECT_EQ(Grid()->GetCrosspoint(i, o), (i + o) % 2 == 1) << i << "," << o;
            }
}

// Up and Down move the selected output round the rows; Left and Right move
// only the keyboard focus.
TEST_F(MixMtxEvents, UpAndDownSelectOutputsWithWrapAround)
{
    guitest::LeftDown(Grid(), CellCentre(Grid(), 0, 0));
    guitest::Pump();
    EXPECT_EQ(SelectedOutput(), "Out 1");
    struct Step {
        int key;
        const char* selected;
    };
    const Step steps[] = {{WXK_UP, "Out 8"},   {WXK_DOWN, "Out 1"},  {WXK_DOWN, "Out 2"},
                          {WXK_LEFT, "Out 2"}, {WXK_RIGHT, "Out 2"}, {WXK_UP, "Out 1"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.key);
        guitest::KeyDown(Grid(), s.key);
        guitest::Pump();
        EXPECT_EQ(SelectedOutput(), s.selected);
        EXPECT_EQ(pane->StripTitle()->GetLabel(),
                  Read<wxString>(Dev("DEV", "Audio/Local IO/Outputs", wxString("Label ") + s.selected)));
    }
    EXPECT_TRUE(recorder->paths.empty());
}

// The strip writes the selected output's crosspoints; the grid shows them.
TEST_F(MixMtxEvents, StripFaderAndButtonShowInTheGrid)
{
    SelectOutputVariable("Out 4");
    ASSERT_TRUE(pane->Faders()[2]->SetValueAndNotify(-3.5));
    guitest::Pump();
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", Crosspoint(2, 3), "Level")), -3.5);
    EXPECT_EQ(Grid()->GetCrosspointText(2, 3), "-3.5 dB");

    const bool before = Grid()->GetCrosspoint(0, 3);
    guitest::Click(pane->RouteButtons()[0], {10, 10});
    guitest::Pump();
    EXPECT_EQ(Read<bool>(Dev("DEV", Crosspoint(0, 3), "Route")), !before);
    EXPECT_EQ(Grid()->GetCrosspoint(0, 3), !before);
}

// $SELECTED_CHN_OUT set by another page moves the grid and the strip; an
// output the model does not have keeps the grid's selection.
TEST_F(MixMtxPanelTest, SelectedOutputSetElsewhere)
{
    ASSERT_TRUE(AddDevice(1, "K48").Size());
    ASSERT_TRUE(AddDevice(0, "K26").Size());
    Set(Dev("K48", "Audio/Local IO/Outputs", "Label Out 6"), wxString("Delay ring"));
    Make();
    SelectName("K48");
    SelectOutputVariable("Out 6");
    EXPECT_EQ(Grid()->GetSelectedOutput(), 5);
    EXPECT_EQ(pane->StripTitle()->GetLabel(), "Delay ring");

    SelectName("K26");
    SelectOutputVariable("Out 3");
    SelectOutputVariable("Out 7");
    EXPECT_EQ(Grid()->GetSelectedOutput(), 2);
    EXPECT_EQ(pane->StripTitle()->GetLabel(), "Out 7");  // no such label on this model
}

// Locked rows: a write-locked one ignores clicks and keys, a read-locked one
// is hidden as well; logging in re-evaluates them.
TEST_F(MixMtxEvents, LockedAndHiddenRows)
{
    SetRowLevels("DEV", 1, 0, 6);  // Out 2: written only above "GUI"
    SetRowLevels("DEV", 4, 6, 6);  // Out 5: not even readable
    bool locked = false, hidden = false;
    ASSERT_TRUE(Grid()->GetOutputLocked(1, &locked));
    EXPECT_TRUE(locked);
    ASSERT_TRUE(Grid()->GetOutputHidden(1, &hidden));
    EXPECT_FALSE(hidden);
    ASSERT_TRUE(Grid()->GetOutputLocked(4, &locked));
    ASSERT_TRUE(Grid()->GetOutputHidden(4, &hidden));
    EXPECT_TRUE(locked && hidden);

    const bool before = Grid()->GetCrosspoint(0, 1);
    DoubleClick(0, 1);
    guitest::LeftDown(Grid(), CellCentre(Grid(), 0, 0));
    guitest::KeyDown(Grid(), WXK_DOWN);  // onto the locked row
    guitest::PressKey(Grid(), WXK_SPACE);
    guitest::Pump();
    EXPECT_EQ(Grid()->GetCrosspoint(0, 1), before);
    EXPECT_TRUE(recorder->paths.empty());

    // An administrator may: the rows open.
    UserInfo admin;
    admin.login = "boss";
    admin.password = "x";
    admin.level = 7;
    ASSERT_TRUE(UserManager::Get()->AddUser(admin));
    ASSERT_TRUE(UserManager::Get()->Login("boss", "x"));
    guitest::Pump();
    ASSERT_TRUE(Grid()->GetOutputLocked(1, &locked));
    EXPECT_FALSE(locked);
    ASSERT_TRUE(Grid()->GetOutputHidden(4, &hidden));
    EXPECT_FALSE(hidden);
}

// A route the tree refuses goes back on screen at once.
TEST_F(MixMtxEvents, ARefusedRouteShowsTheStoredStateAgain)
{
    ASSERT_TRUE(writer->SetPropertyWriteLevel(Dev("DEV", Crosspoint(3, 0), "Route"), 6));
    const bool stored = Grid()->GetCrosspoint(3, 0);
    DoubleClick(3, 0);
    EXPECT_EQ(Grid()->GetCrosspoint(3, 0), stored);
    EXPECT_EQ(Read<bool>(Dev("DEV", Crosspoint(3, 0), "Route")), stored);
    EXPECT_TRUE(recorder->paths.empty());
}

// A pasted matrix (64 properties in one batch) and a burst of single writes
// within one event turn re-read the crosspoints once, after the burst.
TEST_F(MixMtxEvents, ABurstOfChangesIsReadOnce)
{
    ASSERT_TRUE(AddDevice(1, "OTHER").Size());
    Fill("OTHER", 4, 8);
    for (int o = 0; o < 8; ++o)
        for (int i = 0; i < 4; ++i)
            Set(Dev("OTHER", Crosspoint(i, o), "Level"), -10.0 - i);
    ASSERT_TRUE(Clipboard::Get()->Copy(Dev("OTHER", "Audio/Mix Mtx", "")));

    unsigned reads = pane->CrosspointRefreshes();
    ASSERT_TRUE(Clipboard::Get()->Paste(Dev("DEV", "Audio/Mix Mtx", "")));
    EXPECT_TRUE(pane->RefreshPending());
    guitest::Pump();
    EXPECT_EQ(pane->CrosspointRefreshes(), reads + 1);
    EXPECT_EQ(Grid()->GetCrosspointText(2, 5), "-12.0 dB");

    reads = pane->CrosspointRefreshes();
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 4; ++i)
            gum::GuardedSet<bool>(gum::Tree::Get(), 7, writer.get(), Dev("DEV", Crosspoint(i, o), "Route"),
                                  &gum::Property::SetValue, i == 2);
    guitest::Pump();
    EXPECT_EQ(pane->CrosspointRefreshes(), reads + 1);
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Grid()->GetCrosspoint(i, o), i == 2);
}

class MixMtxMenus : public MixMtxEvents {
protected:
    guitest::MenuCatcher menus;
};

// The crosspoint menu by what the clipboard holds; the fader's and the rest.
TEST_F(MixMtxMenus, MenusByPlaceAndClipboard)
{
    const wxPoint cell = CellCentre(Grid(), 2, 5);
    struct Case {
        const char* name;
        std::function<void()> clipboard;
        std::vector<wxString> labels;
        bool pasteEnabled;
    };
    const Case cases[] = {
        {"empty", [] {}, {"Copy Mix Mtx", "Copy crosspoint", "Paste"}, false},
        {"crosspoint",
         [] { Clipboard::Get()->Copy(Dev("DEV", Crosspoint(0, 0), "")); },
         {"Copy Mix Mtx", "Copy crosspoint", "Paste Crosspoint"},
         true},
        {"matrix",
         [] { Clipboard::Get()->Copy(Dev("DEV", "Audio/Mix Mtx", "")); },
         {"Copy Mix Mtx", "Copy crosspoint", "Paste Mix Mtx"},
         true},
        {"other block",
         [] { Clipboard::Get()->Copy(Dev("DEV", "Audio/Outputs/Out 1/Mute", "")); },
         {"Copy Mix Mtx", "Copy crosspoint", "Paste Mute"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.clipboard();
        menus.Clear();
        guitest::RightClick(Grid(), cell);
        ASSERT_EQ(menus.Count(), 1u);
        EXPECT_EQ(menus.Last().Labels(), c.labels);
        EXPECT_EQ(menus.Last().items.back().enabled, c.pasteEnabled);
    }

    // "Paste Crosspoint" pastes onto the cell under the mouse: level and route.
    Clipboard::Get()->Copy(Dev("DEV", Crosspoint(1, 0), ""));
    menus.Choose("Paste Crosspoint");
    guitest::RightClick(Grid(), cell);
    menus.Choose("");
    guitest::Pump();
    EXPECT_DOUBLE_EQ(Read<double>(Dev("DEV", Crosspoint(2, 5), "Level")), Level(1, 0));
    EXPECT_EQ(Read<bool>(Dev("DEV", Crosspoint(2, 5), "Route")), true);
    EXPECT_EQ(Grid()->GetCrosspointText(2, 5), wxString::Format("%.1f dB", Level(1, 0)));

    // "Copy crosspoint" copies the cell under the mouse.
    menus.Choose("Copy crosspoint");
    guitest::RightClick(Grid(), CellCentre(Grid(), 3, 6));
    menus.Choose("");
    wxArrayString held;
    gum::Path children = PathClipboard;
    children.Append(gum::WildcardName());
    ASSERT_TRUE(writer->GetElementNames(children, held));
    ASSERT_EQ(held.size(), 1u);
    double copied = 0;
    ASSERT_TRUE(gum::GuardedGet<double>(gum::Tree::Get(), 7, PathClipboard + gum::Path(held[0], "Level"),
                                        &gum::Property::GetValue, copied));
    EXPECT_DOUBLE_EQ(copied, Level(3, 6));

    // A strip fader: its crosspoint's items, a separator and "Reset".
    menus.Clear();
    guitest::RightClick(pane->Faders()[1], {5, 40});
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(),
              (std::vector<wxString>{"Copy Crosspoint", "Paste Crosspoint", "-", "Reset"}));

    // A route button, the titles, a label of the grid: the matrix's items.
    // (the clipboard holds a crosspoint, which cannot go onto the matrix).
    for (wxWindow* w :
         {static_cast<wxWindow*>(pane->RouteButtons()[0]), static_cast<wxWindow*>(pane->StripTitle()),
          static_cast<wxWindow*>(pane), static_cast<wxWindow*>(Grid())}) {
        menus.Clear();
        guitest::RightClick(w, {1, 1});
        ASSERT_EQ(menus.Count(), 1u);
        EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Mix Mtx", "Paste Crosspoint"}));
        EXPECT_FALSE(menus.Last().items[1].enabled);
    }
    EXPECT_EQ(MenuItemId::Held(), 0u);
}

}  // namespace

namespace {

// Pictures of the page at the width of the dashboard's page area.
class MixMtxShots : public MixMtxPanelTest {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 640); }
    void Shoot(const char* name)
    {
        guitest::Pump();
        const wxImage shot = guitest::Capture(pane);
        ASSERT_TRUE(shot.IsOk());
        EXPECT_TRUE(guitest::MatchesShot(shot, name));
    }
};

TEST_F(MixMtxShots, Models)
{
    struct Shot {
        int model, inputs, outputs;
        const char* name;
    };
    const Shot shots[] = {
        {1, 4, 8, "mix-matrix-k2-48"}, {0, 2, 6, "mix-matrix-k2-26"}, {5, 4, 4, "mix-matrix-w44"}};
    Make();
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.name);
        const wxString dev = wxString::Format("DEV%d", s.model);
        ASSERT_TRUE(AddDevice(s.model, dev).Size());
        // A diagonal of routes at levels of their own, one input summed
        // onto a second output, and a row the guest may not change.
        for (int o = 0; o < s.outputs; ++o) {
            const int i = o % s.inputs;
            Set(Dev(dev, Crosspoint(i, o), "Route"), true);
            Set(Dev(dev, Crosspoint(i, o), "Level"), -1.5 * o);
        }
        Set(Dev(dev, Crosspoint(1, 0), "Route"), true);
        Set(Dev(dev, Crosspoint(1, 0), "Level"), -6.0);
        Set(Dev(dev, "Audio/Local IO/Inputs", "Label In A"), wxString("Main L"));
        Set(Dev(dev, "Audio/Local IO/Inputs", "Label In B"), wxString("Main R"));
        Set(Dev(dev, "Audio/Local IO/Outputs", "Label Out 1"), wxString("Left top"));
        Set(Dev(dev, "Audio/Local IO/Outputs", "Label Out 2"), wxString("Right top"));
        if (s.model == 1)
            SetRowLevels(dev, 5, 0, 6);
        SelectName(dev);
        SelectOutputVariable("Out 1");
        Shoot(s.name);
    }
}

}  // namespace
