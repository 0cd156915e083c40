// The routing page of the four-output amplifiers: rows by loudspeaker
// layout, one input per row written on every output of the loudspeaker, no
// way back to no input, locks over a loudspeaker's outputs and the menu.
#include "gui/matrix/routingpanel.h"

#include "tests/gui/matrix/matrix_fixture.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using matrixtest::CellCentre;
using panetest::Dev;

wxString Route(int input, int output)
{
    return "Audio/Mix Mtx/" + Pane::OutputName(output) + "/" + Pane::InputName(input);
}

class RoutingPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    void SetUp() override
    {
        PaneTestBase::SetUp();
        SetMode(1);
        ASSERT_TRUE(AddDevice(5, "W44").Size());  // "Pellan W44"
        recorder = std::make_unique<matrixtest::MatrixWrites>();
        pane = Place(new RoutingPanel(panel, wxID_ANY));
        SelectName("W44");
        ASSERT_TRUE(Grid()->IsEnabled());
    }
    RouterCtrl* Grid() { return pane->Grid(); }
    bool SetLayout(int32_t value) { return Set(Dev("W44", "Audio/Outputs", "Layout"), value); }
    // Input `input` alone on output `output` of the W44.
    void Feed(int output, int input)
    {
        for (int i = 0; i < 4; ++i)
            Set(Dev("W44", Route(i, output), "Route"), i == input);
    }
    bool Routed(int input, int output) { return Read<bool>(Dev("W44", Route(input, output), "Route")); }
    void DoubleClick(int input, int row)
    {
        guitest::LeftDClick(Grid(), CellCentre(Grid(), input, row));
        guitest::Pump();
    }
    void SetRowLevels(int output, uint32_t read, uint32_t write)
    {
        const gum::Path row = Dev("W44", "Audio/Mix Mtx/" + Pane::OutputName(output), "");
        ASSERT_TRUE(writer->SetElementWriteLevel(row, write));
        if (read != 0) {
            ASSERT_TRUE(writer->SetElementReadLevel(row, read));
        }
        guitest::Pump();
    }

    RoutingPanel* pane = nullptr;
    std::unique_ptr<matrixtest::MatrixWrites> recorder;
};

// Each layout's rows, labelled with their first outputs and showing those
// outputs' routes.
TEST_F(RoutingPanelTest, RowsByLayout)
{
    for (int o = 0; o < 4; ++o)
        Feed(o, 3 - o);  // output 1 from D, 2 from C, ...
    struct Case {
        int32_t layout;  // -1: no "Layout" on the device
        std::vector<int> firstOutputs;
    };
    const Case cases[] = {{1, {1, 3}},       {2, {1}},          {3, {1, 2, 3}},    {4, {1, 3, 4}},
                          {0, {1, 2, 3, 4}}, {7, {1, 2, 3, 4}}, {-1, {1, 2, 3, 4}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        if (c.layout == 7) {
            // The enumeration refuses 7: an integer property in its place.
            const gum::Path layout = Dev("W44", "Audio/Outputs", "Layout");
            ASSERT_TRUE(writer->RemoveProperty(layout));
            ASSERT_TRUE(writer->AddProperty(layout, gum::kTypeInt32));
            ASSERT_TRUE(SetLayout(7));
        } else if (c.layout < 0) {
            ASSERT_TRUE(writer->RemoveProperty(Dev("W44", "Audio/Outputs", "Layout")));
            Feed(0, 0);  // some change below the matrix
        } else {
            ASSERT_TRUE(SetLayout(c.layout));
        }
        ASSERT_EQ(Grid()->GetOutputCount(), int(c.firstOutputs.size()));
        for (std::size_t r = 0; r < c.firstOutputs.size(); ++r) {
            const int out = c.firstOutputs[r] - 1;
            EXPECT_EQ(Grid()->GetOutputLabel(int(r)), wxString::Format("Output %d", out + 1)) << r;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(Grid()->GetRoute(i, int(r)), Routed(i, out)) << r << "," << i;
        }
    }
    EXPECT_TRUE(recorder->paths.size() > 0);  // the fixture's own writes only
}

// Both four-output models: rows, labels and routes read their own device's
// properties.
TEST_F(RoutingPanelTest, BothAmplifierModelsReadTheirProperties)
{
    ASSERT_TRUE(AddDevice(4, "T10").Size());  // "Sorvani-T³ 10"
    for (const wxString dev : {"W44", "T10"}) {
        SCOPED_TRACE(dev.utf8_string());
        const int shift = dev == "W44" ? 1 : 2;
        for (int o = 0; o < 4; ++o)
            for (int i = 0; i < 4; ++i)
                Set(Dev(dev, Route(i, o), "Route"), i == (o + shift) % 4);
        Set(Dev(dev, "Audio/Outputs", "Layout"), int32_t(dev == "W44" ? 3 : 4));
        Set(Dev(dev, "Audio/Local IO/Inputs", "Label In C"), wxString(dev + " C"));
        Set(Dev(dev, "Audio/Local IO/Outputs", "Label Out 3"), wxString(dev + " 3"));
        SelectName(dev);
        ASSERT_EQ(Grid()->GetOutputCount(), 3);
        const int row = dev == "W44" ? 2 : 1;  // the row of output 3
        EXPECT_EQ(Grid()->GetOutputLabel(row), dev + " 3");
        EXPECT_EQ(Grid()->GetInputLabel(2), dev + " C");
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Grid()->GetRoute(i, row), i == (2 + shift) % 4) << i;
        EXPECT_TRUE(Grid()->IsEnabled());
    }
}

// "2 x 2-way": input B on the second row goes to outputs 3 and 4, alone;
// outputs 1 and 2 keep theirs. "1 x 4-way": one choice sets all four.
TEST_F(RoutingPanelTest, AChoiceRoutesOneInputToEveryOutputOfTheLoudspeaker)
{
    for (int o = 0; o < 4; ++o)
        Feed(o, 0);
    Set(Dev("W44", Route(2, 3), "Route"), true);  // output 4 also from C
    ASSERT_TRUE(SetLayout(1));
    recorder->paths.clear();

    DoubleClick(1, 1);
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Routed(i, o), o < 2 ? i == 0 : i == 1) << o << "," << i;
    for (const gum::Path& p : recorder->paths)
        EXPECT_TRUE(p.Matches(Dev("W44", "Audio/Mix Mtx/Out 3/*", "Route")) ||
                    p.Matches(Dev("W44", "Audio/Mix Mtx/Out 4/*", "Route")))
            << p.ToString();
    EXPECT_EQ(recorder->paths.size(), 5u);  // A and B of both outputs, C of output 4
    EXPECT_TRUE(Grid()->GetRoute(1, 1));
    EXPECT_FALSE(Grid()->GetRoute(0, 1));
    EXPECT_TRUE(Grid()->GetRoute(0, 0));

    ASSERT_TRUE(SetLayout(2));
    ASSERT_EQ(Grid()->GetOutputCount(), 1);
    DoubleClick(3, 0);
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Routed(i, o), i == 3) << o << "," << i;
}

// Switching the active input off writes nothing and the cell stays on; two
// outputs of one loudspeaker on different inputs show the first output's
// until a choice aligns them.
TEST_F(RoutingPanelTest, NoWayBackAndTheFirstOutputShows)
{
    Feed(0, 0);
    Feed(1, 0);
    Feed(2, 1);
    Feed(3, 2);
    ASSERT_TRUE(SetLayout(1));
    recorder->paths.clear();

    DoubleClick(0, 0);  // A is row 1's active input
    EXPECT_TRUE(recorder->paths.empty());
    EXPECT_TRUE(Grid()->GetRoute(0, 0));
    EXPECT_TRUE(Routed(0, 0));
    guitest::PressKey(Grid(), WXK_SPACE);  // the same from the keyboard
    guitest::Pump();
    EXPECT_TRUE(recorder->paths.empty());
    EXPECT_TRUE(Grid()->GetRoute(0, 0));

    EXPECT_TRUE(Grid()->GetRoute(1, 1));  // output 3's B, not output 4's C
    EXPECT_FALSE(Grid()->GetRoute(2, 1));
    DoubleClick(3, 1);  // D for the loudspeaker: both outputs
    EXPECT_TRUE(Routed(3, 2));
    EXPECT_TRUE(Routed(3, 3));
    EXPECT_FALSE(Routed(1, 2));
    EXPECT_FALSE(Routed(2, 3));
}

// A row is locked when any of its outputs is; a new layout rebuilds the rows
// with their locks; the first output's read level hides its row.
TEST_F(RoutingPanelTest, LocksFollowTheLoudspeakersOutputs)
{
    SetRowLevels(3, 0, 6);  // output 4 write-locked for the guest
    bool locked = false, hidden = false;
    ASSERT_TRUE(Grid()->GetOutputLocked(3, &locked));
    EXPECT_TRUE(locked);
    ASSERT_TRUE(Grid()->GetOutputLocked(2, &locked));
    EXPECT_FALSE(locked);

    ASSERT_TRUE(SetLayout(1));
    ASSERT_EQ(Grid()->GetOutputCount(), 2);
    ASSERT_TRUE(Grid()->GetOutputLocked(1, &locked));
    EXPECT_TRUE(locked);  // outputs 3 and 4
    ASSERT_TRUE(Grid()->GetOutputLocked(0, &locked));
    EXPECT_FALSE(locked);
    recorder->paths.clear();
    DoubleClick(2, 1);
    guitest::LeftDown(Grid(), CellCentre(Grid(), 2, 0));
    guitest::KeyDown(Grid(), WXK_DOWN);
    guitest::PressKey(Grid(), WXK_RETURN);
    guitest::Pump();
    EXPECT_TRUE(recorder->paths.empty());

    SetRowLevels(0, 6, 6);
    ASSERT_TRUE(Grid()->GetOutputHidden(0, &hidden));
    EXPECT_TRUE(hidden);
    ASSERT_TRUE(Grid()->GetOutputLocked(0, &locked));
    EXPECT_TRUE(locked);
}

TEST_F(RoutingPanelTest, MenuCopiesTheRowsFirstOutput)
{
    guitest::MenuCatcher menus;
    Set(Dev("W44", Route(2, 2), "Route"), true);
    ASSERT_TRUE(SetLayout(1));
    const wxPoint cell = CellCentre(Grid(), 2, 1);
    menus.Choose("Copy crosspoint");
    guitest::RightClick(Grid(), cell);
    menus.Choose("");
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Routing Mtx", "Copy crosspoint", "Paste"}));
    EXPECT_EQ(menus.Last().chosen, "Copy crosspoint");
    gum::Path held = PathClipboard;
    held.Append(gum::WildcardName());
    wxArrayString names;
    ASSERT_TRUE(writer->GetElementNames(held, names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(Read<bool>(PathClipboard + gum::Path(names[0], "Route")));  // output 3's C

    // The matrix copied from this page can be pasted onto it.
    menus.Choose("Copy Routing Mtx");
    guitest::RightClick(Grid(), cell);
    menus.Choose("");
    guitest::RightClick(Grid(), cell);
    EXPECT_EQ(menus.Last().Labels(),
              (std::vector<wxString>{"Copy Routing Mtx", "Copy crosspoint", "Paste Mix Mtx"}));
    EXPECT_TRUE(menus.Last().items.back().enabled);

    // Beside the cells and on the page: the matrix's clipboard items.
    for (wxWindow* w : {static_cast<wxWindow*>(Grid()), static_cast<wxWindow*>(pane)}) {
        menus.Clear();
        guitest::RightClick(w, {1, 1});
        ASSERT_EQ(menus.Count(), 1u);
        EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Mix Mtx", "Paste Mix Mtx"}));
    }
    EXPECT_EQ(MenuItemId::Held(), 0u);
}

class RoutingShots : public RoutingPanelTest {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 640); }
};

TEST_F(RoutingShots, Layouts)
{
    // A "2 x 2-way" W44 with labels and a locked loudspeaker.
    Set(Dev("W44", "Audio/Local IO/Inputs", "Label In A"), wxString("Main L"));
    Set(Dev("W44", "Audio/Local IO/Inputs", "Label In B"), wxString("Main R"));
    Set(Dev("W44", "Audio/Local IO/Outputs", "Label Out 1"), wxString("Left 2-way"));
    Set(Dev("W44", "Audio/Local IO/Outputs", "Label Out 3"), wxString("Right 2-way"));
    for (int o = 0; o < 4; ++o)
        Feed(o, o / 2);
    ASSERT_TRUE(SetLayout(1));
    SetRowLevels(3, 0, 6);
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(pane), "routing-w44-layout-1"));

    // A "1 x 2-way + 2 x 1-way" T³ 10.
    ASSERT_TRUE(AddDevice(4, "T10").Size());
    Set(Dev("T10", "Audio/Outputs", "Layout"), int32_t(4));
    for (int o = 0; o < 4; ++o)
        for (int i = 0; i < 4; ++i)
            Set(Dev("T10", Route(i, o), "Route"), i == (o < 2 ? 0 : o - 1));
    Set(Dev("T10", "Audio/Local IO/Outputs", "Label Out 1"), wxString("Main 2-way"));
    Set(Dev("T10", "Audio/Local IO/Outputs", "Label Out 3"), wxString("Sub"));
    Set(Dev("T10", "Audio/Local IO/Outputs", "Label Out 4"), wxString("Fill"));
    SelectName("T10");
    ASSERT_EQ(Grid()->GetOutputCount(), 3);
    guitest::Pump();
    EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(pane), "routing-t3-10-layout-4"));
}

}  // namespace
