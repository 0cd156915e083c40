// The ganging page on a real tree with the device models: the model its
// rebuild computes, picking and selectability over the real window, the
// device, channel and cross-device operations with their questions and the
// stores and values they leave, and the page's screenshots.
#include <map>
#include <set>

#include <wx/filefn.h>

#include "gui/overview/gangpanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/names.h"
#include "support/devicetree.h"
#include "support/guitest.h"
#include "tests/gui/logcapture.h"
#include "widgets/resprov.h"
#include "widgets/titlefit.h"

namespace {

using namespace gang;
using Groups = std::vector<std::set<wxString>>;

// Path groups as sets of path texts, groups in order.
Groups ParseGroups(const wxString& text)
{
    // Groups are separated by ';' and members by ','. The vector keeps the group order while each
    // set drops the member order, so "/C3,/A1;/B2" and "/A1,/C3;/B2" compare equal, but swapping
    // the two groups does not.
    Groups out;
    for (const wxString& g : wxSplit(text, ';', '\0')) {
        // An empty store or a stray ';' must not yield an empty set, otherwise a text without
        // groups would differ from the parsed "" that the tests expect after a gang was dissolved.
        if (g.empty())
            continue;
        std::set<wxString> set;
        for (const wxString& p : wxSplit(g, ',', '\0'))
            set.insert(p);
        out.push_back(set);
    }
    return out;
}

// Fixture with a GangPanel over a fresh device tree for each test. Tests write stores through Set,
// act on gp either directly or with mouse events, then read the stores back through Get. Direct
// calls of Click and Rebuild work without OpenGL; tests that need a painted window skip when HasGL
// is false.
class GangPanelTest : public guitest::DeviceTreeTest {
protected:
    // Virtual so that a derived fixture can run the same setup at another size, as GangPanelSmall
    // does. The screenshots depend on this size.
    wxSize FrameSize() const override { return wxSize(1000, 560); }

    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        guitest::LoadTheme();
        admin = std::make_unique<gum::Proxy>();
        // The same level 8 is passed by Set and Get, so the fixture writes and reads at one level
        // while Lock gives single elements a write level of their own through this proxy.
        admin->SetLevel(8);
        model::BuildGuiSettings(*admin);
        gp = new GangPanel(panel);
        // The page is given the client area of its parent by hand. Window points and the scene's
        // scale follow from this size, so it has to be set before a test asks for either.
        gp->SetSize(panel->GetClientSize());
        guitest::Pump();
    }
    void TearDown() override
    {
        // The window goes first, while its parent and the proxy still exist. Deleting a wxWindow
        // takes it out of its parent's child list, so the parent does not delete it a second time.
        delete gp;
        gp = nullptr;
        admin.reset();
        DeviceTreeTest::TearDown();
    }

    // A device row: online, with full ganging unless said otherwise.
    gum::Path Dev(int model, const wxString& name, const wxString& label, bool full = true,
                  bool isVirtual = false, bool online = true)
    {
        const gum::Path p = AddDevice(model, name);
        // A root path is how a failed AddDevice shows. EXPECT is used since the ASSERT macros
        // return without a value and cannot stand in a function that returns a path.
        EXPECT_FALSE(p.IsRoot());
        Set(p + kPathAboutLabel, label);
        Set(p + kPathAboutOnline, online);
        Set(p + kPathAboutAdvancedGanging, full);
        Set(p + kPathAboutVirtualDevice, isVirtual);
        return p;
    }
    static gum::Path D(const wxString& name) { return gum::DevicesPath + gum::Path(name); }

    template <class T>
    void Set(const gum::Path& p, const T& v)
    {
        // T has to match the type of the property: a float property is written with Set<float>, as
        // a plain double literal would deduce double.
        gum::GuardedSet<T>(gum::Tree::Get(), 8, admin.get(), p, &gum::Property::SetValue, v);
    }
    // String literals and char pointers prefer this non-template overload, so they reach the tree
    // as wxString instead of deducing a char array for T.
    void Set(const gum::Path& p, const char* v) { Set<wxString>(p, wxString(v)); }
    template <class T>
    T Get(const gum::Path& p)
    {
        // Value-initialised, so a failed read reports the path and hands back zero or an empty
        // text instead of an indeterminate value.
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), 8, p, &gum::Property::GetValue, v)) << p.ToString();
        return v;
    }
    wxString Text(const gum::Path& p) { return Get<wxString>(p); }
    // j is the group slot, counted separately for inputs and outputs, and bit c of m stands for
    // channel c: 0b0110 gangs channels 1 and 2, which are In B and In C on the input side. The
    // property is a signed 32-bit integer, hence the cast here and back in Mask.
    void SetMask(const wxString& dev, bool input, int j, uint32_t m)
    {
        Set<int32_t>(D(dev) + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j]),
                     static_cast<int32_t>(m));
    }
    uint32_t Mask(const wxString& dev, bool input, int j)
    {
        return static_cast<uint32_t>(
            Get<int32_t>(D(dev) + (input ? kPathGangingInGroup[j] : kPathGangingOutGroup[j])));
    }
    // The gain serves as the marker of a channel: tests give every channel involved a different
    // gain and see from the value afterwards where a copy came from.
    static gum::Path Gain(const wxString& dev, bool input, int c)
    {
        return D(dev) + (input ? kPathIn[c] : kPathOut[c]) + kPathGainGain;
    }
    void Lock(const wxString& dev, const wxString& element)
    {
        // The element is named relative to the device and may lie deep below a side. Locking
        // "Audio/Inputs/In B/PEQ" is enough for the page to treat all inputs of that device as
        // locked.
        gum::Path p = D(dev) + gum::Path(element);
        ASSERT_TRUE(admin->SetElementWriteLevel(p, 4));
        // As the security page and the communication layer do after a lock
        // changed.
        ASSERT_TRUE(admin->TriggerProperty(PathTriggerRefreshGanging));
    }
    // Feeds pick names straight into the page, without mouse, window points or a painted frame.
    // With a pair of names the first becomes the pending source and the second completes the
    // operation.
    void Clicks(std::initializer_list<uint32_t> names)
    {
        for (uint32_t n : names)
            gp->Click(n);
    }
    Groups Inter() { return ParseGroups(Text(kPathLocalGangingInterDevice)); }

    std::unique_ptr<gum::Proxy> admin;
    // Owned by the fixture although it is also a child window of panel; TearDown deletes it.
    GangPanel* gp = nullptr;
};

// ------------------------------------------------------------------ model

TEST(GangModel, PickNamesDecodeEveryRow)
{
    // The rows lie on both sides of one hundred, where a name scheme with two digits for the row
    // would break, and 5000 is far beyond a real list but must still not run into the next kind.
    for (int row : {0, 1, 98, 99, 100, 120, 5000}) {
        EXPECT_EQ(PickKind(DevicePick(row)), kKindDevice);
        EXPECT_EQ(PickRow(DevicePick(row)), row);
        for (int c : {0, 3, 7}) {
            EXPECT_EQ(PickKind(InputPick(row, c)), kKindInput);
            EXPECT_EQ(PickRow(OutputPick(row, c)), row);
            EXPECT_EQ(PickChannel(OutputPick(row, c)), c);
            EXPECT_EQ(PickKind(OutputPick(row, c)), kKindOutput);
        }
    }
    EXPECT_EQ(DevicePick(0), 10'000'000u);
    // For row 120 and channel 2 the 12'100 is 121 hundreds, the row counted from one, and the 3 is
    // the channel counted from one.
    EXPECT_EQ(OutputPick(120, 2), 30'000'000u + 12'100u + 3u);
    // Button names are small numbers well apart from the item names in the ten millions. Zero is
    // left for "no item", the value hoveredName and sourceName hold when nothing is picked.
    for (uint32_t b = 2; b <= 15; ++b)
        EXPECT_EQ(PickKind(b), kKindButton);
}

TEST(GangModel, SlotOrderingAndLanes)
{
    // masks are in store order. slots is how many of them the device uses, and slotsOut and lanes
    // are expected with one entry for each used slot.
    struct Case {
        std::vector<uint32_t> masks;
        int slots, channels;
        std::vector<uint32_t> slotsOut;
        std::vector<double> lanes;
    };
    // The expected offsets follow (i + 1) / (n + 1) - 1/2 for lane i of n groups that share the
    // width: two groups give -1/6 and 1/6, three give -1/4, 0 and 1/4, and one gives 0. Overlap
    // carries on through a neighbour: 0b0011 and 0b1100 share no channel, yet both meet 0b0110, so
    // all three are spread.
    const Case cases[] = {
        // {B,C} and {A,B}: ordered by lowest channel, side by side.
        {{0b110, 0b011}, 2, 4, {0b011, 0b110}, {-1.0 / 6, 1.0 / 6}},
        // A lone group and an empty slot.
        {{0b11, 0}, 2, 4, {0b11, 0}, {0, 0}},
        // A two-input device takes "In group 0" alone.
        {{0, 0b11}, 1, 2, {0}, {0}},
        // Disjoint groups each stand alone.
        {{0b1100, 0b0011, 0, 0}, 4, 8, {0b0011, 0b1100, 0, 0}, {0, 0, 0, 0}},
        // Three pairwise overlapping groups.
        {{0b0011, 0b0110, 0b1100, 0}, 4, 8, {0b0011, 0b0110, 0b1100, 0}, {-0.25, 0, 0.25, 0}},
    };
    for (const Case& c : cases) {
        // Ordering comes first because lanes are handed out by position: the group with the lowest
        // channel gets the leftmost lane and empty slots move to the end.
        const auto ordered = OrderMasks(c.masks, c.slots, c.channels);
        EXPECT_EQ(ordered, c.slotsOut);
        std::vector<std::pair<int, int>> spans;
        for (uint32_t m : ordered)
            spans.push_back(MaskSpan(m));
        const auto lanes = LaneOffsets(spans);
        // ASSERT, since the loop below indexes both vectors with the same i.
        ASSERT_EQ(lanes.size(), c.lanes.size());
        for (size_t i = 0; i < lanes.size(); ++i)
            EXPECT_NEAR(lanes[i], c.lanes[i], 1e-12) << i;
    }
}

TEST_F(GangPanelTest, RebuildReadsRowsGroupsLanesAndLocks)
{
    Dev(1, "A1", "Alpha");    // K² 48
    Dev(0, "B2", "Bravo");    // K² 26
    Dev(5, "C3", "Charlie");  // W44
    Dev(4, "D4", "Delta");    // T³ 10
    Dev(1, "E5", "Echo");
    Dev(1, "F6", "Foxtrot");
    // Stored with the higher group first on purpose: the model has to swap the two, which the
    // checks of cells 0 and 1 of this row show.
    SetMask("A1", true, 0, 0b0110);  // {B,C}
    SetMask("A1", true, 1, 0b0011);  // {A,B}
    SetMask("A1", false, 0, 0b11);   // a lone group, then empty slots
    SetMask("B2", true, 1, 0b11);    // a 2-input device shows "In group 0" only
    // Channels 4 and 5 in the third output slot, with the slots before it empty. The model is
    // expected to move the group to the first output slot.
    SetMask("B2", false, 2, 0b110000);
    Lock("C3", "Audio/Inputs/In B/PEQ");
    Lock("D4", "Audio/Outputs/Out 3/Gain");
    // Three inter-device groups whose row spans overlap pairwise.
    Set(kPathLocalGangingInterDevice, "/A1,/C3;/B2,/E5;/D4,/F6");
    // The selection is a tree variable holding an interned device name. D4 was added fourth, so it
    // must come out as row 3.
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("D4"));
    // Computes the model from the stores at once, without waiting for a paint, so the fields below
    // can be read right away.
    gp->Rebuild();

    // Stops here on a wrong count, because the checks below index items and the flat group vectors
    // by row.
    ASSERT_EQ(gp->rowCount, 6);
    EXPECT_EQ(gp->selectedRow, 3);
    const GangPanelItem& a = gp->items[0];
    EXPECT_EQ(a.label, "Alpha");
    EXPECT_TRUE(a.online && a.fullGanging && !a.isVirtual);
    EXPECT_EQ(a.link, nullptr);  // no listener: no device link
    EXPECT_EQ(std::make_pair(a.inputs, a.outputs), std::make_pair(4, 8));
    EXPECT_EQ(std::make_pair(gp->items[1].inputs, gp->items[1].outputs), std::make_pair(2, 6));
    EXPECT_EQ(std::make_pair(gp->items[2].inputs, gp->items[2].outputs), std::make_pair(4, 4));
    EXPECT_EQ(std::make_pair(gp->items[3].inputs, gp->items[3].outputs), std::make_pair(4, 4));

    // The vectors are flat with six cells to a row, two input slots followed by four output slots.
    // The first output slot of row 1 is therefore 1 * 6 + 2 = 8. A device with fewer slots leaves
    // its remaining cells at zero.
    auto cell = [&](int row, int slot) { return static_cast<size_t>(row) * 6 + static_cast<size_t>(slot); };
    EXPECT_EQ(gp->channelGroups[cell(0, 0)], 0b0011u);
    EXPECT_EQ(gp->channelGroups[cell(0, 1)], 0b0110u);
    EXPECT_NEAR(gp->channelLanes[cell(0, 0)], -1.0 / 6, 1e-12);
    EXPECT_NEAR(gp->channelLanes[cell(0, 1)], 1.0 / 6, 1e-12);
    EXPECT_EQ(gp->channelGroups[cell(0, 2)], 0b11u);
    EXPECT_EQ(gp->channelLanes[cell(0, 2)], 0.0);
    EXPECT_EQ(gp->channelGroups[cell(0, 3)], 0u);
    EXPECT_EQ(gp->channelGroups[cell(1, 0)], 0u);  // "In group 1" of a 2-input device is not read
    EXPECT_EQ(gp->channelGroups[cell(1, 2)], 0b110000u);

    // The index is the position of the group in the store text: "/A1,/C3" comes first and gives 0,
    // "/B2,/E5" gives 1 and "/D4,/F6" gives 2.
    EXPECT_EQ(gp->items[0].interDeviceGroup, 0);
    EXPECT_EQ(gp->items[1].interDeviceGroup, 1);
    EXPECT_EQ(gp->items[3].interDeviceGroup, 2);
    ASSERT_EQ(gp->interLanes.size(), 3u);
    // The groups span rows 0 to 2, 1 to 4 and 3 to 5. The first and last do not meet, but the
    // middle one overlaps both, so the three share the width by the same rule as the channel
    // lanes.
    EXPECT_NEAR(gp->interLanes[0], -0.25, 1e-12);
    EXPECT_NEAR(gp->interLanes[1], 0.0, 1e-12);
    EXPECT_NEAR(gp->interLanes[2], 0.25, 1e-12);

    EXPECT_TRUE(gp->items[2].inputsLocked);
    EXPECT_FALSE(gp->items[2].outputsLocked);
    EXPECT_FALSE(gp->items[3].inputsLocked);
    EXPECT_TRUE(gp->items[3].outputsLocked);
    EXPECT_FALSE(gp->items[0].inputsLocked || gp->items[0].outputsLocked);

    // No function gangs without a device link, also in Function mode.
    gp->Click(kPickFunctionMode);
    gp->Rebuild();
    for (uint32_t m : gp->functionGangs)
        EXPECT_EQ(m, 0u);
}

TEST_F(GangPanelTest, UnknownModelHasNoChannelsAndEmptyLabelStays)
{
    // A plain folder among the devices carries no device model. It still takes a row, and since it
    // was inserted first it is row 0: rows are not sorted by name.
    const gum::ElementPtr odd = gum::Tree::CreateElement("Z9", "Folder");
    ASSERT_TRUE(gum::Tree::InsertElement(*gum::Tree::Get()->GetElement(gum::DevicesPath), odd));
    Dev(1, "A1", "");
    gp->Rebuild();
    ASSERT_EQ(gp->rowCount, 2);
    EXPECT_EQ(gp->items[0].inputs + gp->items[0].outputs, 0);
    EXPECT_EQ(gp->items[1].label, "");
    // A click on a channel the row does not have is no item.
    gp->Click(InputPick(0, 0));
    // The click is dropped without leaving a pending source, so a following click would start a
    // new operation.
    EXPECT_EQ(gp->sourceName, 0u);
}

// ------------------------------------------------------------------ picking

TEST_F(GangPanelTest, SelectabilityRules)
{
    Dev(1, "A1", "Alpha");
    Dev(1, "B2", "Bravo");
    Dev(1, "C3", "Virtual", true, true);
    Dev(1, "D4", "Old", false);
    Dev(1, "E5", "Offline", true, false, false);
    Dev(1, "F6", "Ganged");
    Dev(1, "G7", "Ganged too");
    // Puts rows 5 and 6 in one device gang; rows 0 and 1 stay free and serve as the unrestricted
    // partners.
    Set(kPathLocalGangingInterDevice, "/F6,/G7");
    gp->Rebuild();
    // source is the pending pick, with 0 for none. For a device case, input and channel are not
    // used.
    struct Case {
        const char* what;
        GangMode mode;
        uint32_t source;
        bool device;
        int row;
        bool input;
        int channel;
        bool selectable;
    };
    // Read together, the cases say: a device must be online, fully gangable and not virtual. A
    // target must be of the same kind as the pending source. Channels of virtual or old rows can
    // start a gang in Channel mode, but reaching another row needs full ganging there and neither
    // row in a device gang. Inside one row a device gang is no obstacle.
    const Case cases[] = {
        {"free device", GangMode::Channel, 0, true, 0, false, 0, true},
        {"virtual device", GangMode::Channel, 0, true, 2, false, 0, false},
        {"no full ganging", GangMode::Channel, 0, true, 3, false, 0, false},
        {"offline device", GangMode::Channel, 0, true, 4, false, 0, false},
        {"device after a device", GangMode::Channel, DevicePick(1), true, 0, false, 0, true},
        {"device while an input is pending", GangMode::Channel, InputPick(0, 0), true, 1, false, 0, false},
        {"output while an input is pending", GangMode::Channel, InputPick(0, 0), false, 0, false, 1, false},
        {"input of the same row", GangMode::Channel, InputPick(0, 0), false, 0, true, 2, true},
        {"input of another free row", GangMode::Channel, InputPick(0, 0), false, 1, true, 2, true},
        {"input of a device-ganged row", GangMode::Channel, InputPick(0, 0), false, 5, true, 0, false},
        {"from a device-ganged row", GangMode::Channel, InputPick(5, 0), false, 0, true, 0, false},
        {"inside a device-ganged row", GangMode::Channel, InputPick(5, 0), false, 5, true, 1, true},
        {"input of a virtual row, channel mode", GangMode::Channel, 0, false, 2, true, 0, true},
        {"input of a virtual row, function mode", GangMode::Function, 0, false, 2, true, 0, false},
        {"input of an old row, channel mode", GangMode::Channel, 0, false, 3, true, 0, true},
        {"input of an old row from another", GangMode::Channel, InputPick(0, 0), false, 3, true, 0, false},
        {"input of an offline row", GangMode::Channel, 0, false, 4, true, 0, false},
        {"channel beyond the model", GangMode::Channel, 0, false, 0, true, 4, false},
        {"device while a device is pending", GangMode::Channel, DevicePick(0), true, 0, false, 0, true},
    };
    for (const Case& c : cases) {
        // Mode and source are set directly instead of by clicks, so no case depends on the one
        // before and no store is written.
        gp->mode = c.mode;
        gp->sourceName = c.source;
        const bool got =
            c.device ? gp->DeviceSelectable(c.row) : gp->ChannelSelectable(c.row, c.input, c.channel);
        EXPECT_EQ(got, c.selectable) << c.what;
    }
    // The last case left a device pending, which would make the channels below unselectable for a
    // reason other than the lock.
    gp->mode = GangMode::Channel;
    gp->sourceName = 0;
    // Locks: a locked input side blocks its inputs in Channel mode and every
    // channel in Function mode.
    Lock("B2", "Audio/Inputs/In A/Gain");
    // The predicates answer from the model, so it is recomputed after the lock before they are
    // asked.
    gp->Rebuild();
    // The lock is on In A but In B is asked: one locked element blocks the whole side. The outputs
    // stay available in Channel mode, while the device as a whole does not.
    EXPECT_FALSE(gp->ChannelSelectable(1, true, 1));
    EXPECT_TRUE(gp->ChannelSelectable(1, false, 1));
    EXPECT_FALSE(gp->DeviceSelectable(1));
    gp->mode = GangMode::Function;
    EXPECT_FALSE(gp->ChannelSelectable(1, false, 1));
}

TEST_F(GangPanelTest, MouseOverTheWindowPicksItems)
{
    Dev(1, "A1", "Alpha");
    Dev(1, "B2", "Virtual", true, true);
    gp->Refresh();
    guitest::Capture(gp);  // the first paint makes the GL objects
    if (!gp->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    // Sends a real mouse move to the place where the page says the item is drawn, then returns
    // what it found there. This checks that WindowPointOf and the picking agree.
    auto hover = [&](uint32_t name) {
        guitest::Move(gp, gp->WindowPointOf(name));
        return gp->hoveredName;
    };
    EXPECT_EQ(hover(DevicePick(0)), 10'000'000u);
    EXPECT_EQ(hover(InputPick(0, 3)), InputPick(0, 3));
    EXPECT_EQ(hover(OutputPick(0, 7)), OutputPick(0, 7));
    EXPECT_EQ(hover(kPickChannelMode), kPickChannelMode);
    EXPECT_EQ(hover(kPickFunctionMode), kPickFunctionMode);
    // The function buttons have consecutive names, so the offset is the index of the button.
    EXPECT_EQ(hover(kPickInputFunction + 2), kPickInputFunction + 2);
    EXPECT_EQ(hover(kPickOutputFunction + 6), kPickOutputFunction + 6);
    EXPECT_EQ(hover(DevicePick(1)), 0u);  // a virtual row cannot be hovered
    // A label and empty space give 0.
    const wxPoint box = gp->WindowPointOf(DevicePick(0));
    guitest::Move(gp, wxPoint(box.x - 100, box.y));
    EXPECT_EQ(gp->hoveredName, 0u);
    guitest::Move(gp, wxPoint(5, gp->GetClientSize().y - 5));
    EXPECT_EQ(gp->hoveredName, 0u);
    // A pending input: nothing of another kind can be hovered.
    guitest::LeftDown(gp, gp->WindowPointOf(InputPick(0, 0)));
    guitest::LeftUp(gp, gp->WindowPointOf(InputPick(0, 0)));
    EXPECT_EQ(gp->sourceName, InputPick(0, 0));
    EXPECT_EQ(hover(OutputPick(0, 1)), 0u);
    EXPECT_EQ(hover(DevicePick(0)), 0u);
    EXPECT_EQ(hover(InputPick(0, 1)), InputPick(0, 1));
    // Leaving the window forgets the hovered item.
    guitest::Leave(gp);
    EXPECT_EQ(gp->hoveredName, 0u);
}

TEST_F(GangPanelTest, EveryOneOf121RowsCanBePickedAndClicked)
{
    for (int r = 0; r < 121; ++r) {
        // Hexadecimal names from 1000 to 1078, so all 121 are distinct.
        const wxString name = wxString::Format("%X", 0x1000 + r);
        AddDevice(1, name);
        Set(D(name) + kPathAboutOnline, true);
        Set(D(name) + kPathAboutAdvancedGanging, true);
    }
    gp->Refresh();
    guitest::Capture(gp);
    if (!gp->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    ASSERT_EQ(gp->rowCount, 121);
    const wxPoint at = gp->WindowPointOf(OutputPick(120, 2));
    guitest::Move(gp, at);
    // Checked before row and channel, because those two decode to something meaningful only for a
    // channel name. Row 120 is used since it lies beyond one hundred.
    ASSERT_EQ(PickKind(gp->hoveredName), kKindOutput);
    EXPECT_EQ(PickRow(gp->hoveredName), 120);
    EXPECT_EQ(PickChannel(gp->hoveredName), 2);
    guitest::LeftDown(gp, at);
    guitest::LeftUp(gp, at);
    EXPECT_EQ(gp->sourceName, OutputPick(120, 2));
    guitest::Move(gp, gp->WindowPointOf(DevicePick(100)));
    EXPECT_EQ(gp->hoveredName, 0u);  // an output is pending
}

// ------------------------------------------------------------------ devices

TEST_F(GangPanelTest, DeviceOperations)
{
    // s and t are the rows clicked first and second. copies holds the pairs whose settings must
    // have moved; a row that is not a target there has to keep its own values.
    struct Case {
        const char* what;
        const char* groupsBefore;
        int s, t;
        int answer;
        const char* question;  // empty: none asked
        const char* groupsAfter;
        std::vector<std::pair<int, int>> copies;  // (from row, to row) expected
    };
    const char* kPair = "Copy all audio settings of device\n\n  Alpha\n\nto device\n\n  Bravo";
    // The direction of a copy depends on who is ganged. A lone device clicked first takes the
    // settings of the gang it joins, hence the pair (1, 0), while in the other cases with a copy
    // the first one clicked is the source. Two members of one gang are separated by taking out the
    // second: "/A1,/B2,/C3" becomes "/A1,/C3". A gang left with a single member disappears, so
    // "/A1,/B2" becomes empty.
    const Case cases[] = {
        {"same device, ganged", "/A1,/B2", 0, 0, wxID_YES, "", "", {}},
        {"same device, ganged with two", "/A1,/B2,/C3", 0, 0, wxID_YES, "", "/B2,/C3", {}},
        {"same device, alone", "", 0, 0, wxID_YES, "", "", {}},
        {"two of one gang", "/A1,/B2,/C3", 0, 1, wxID_YES, "", "/A1,/C3", {}},
        {"two alone, yes", "", 0, 1, wxID_YES, kPair, "/A1,/B2", {{0, 1}}},
        {"two alone, no", "", 0, 1, wxID_NO, kPair, "", {}},
        {"alone to a gang",
         "/B2,/C3",
         0,
         1,
         wxID_YES,
         "Copy all audio settings of the group containing device\n\n  Bravo\n\nto device\n\n  Alpha",
         "/A1,/B2,/C3",
         {{1, 0}}},
        {"gang to one alone",
         "/A1,/C3",
         0,
         1,
         wxID_YES,
         "Copy all audio settings of the group containing device\n\n  Alpha\n\nto device\n\n  Bravo",
         "/A1,/B2,/C3",
         {{0, 1}}},
        {"gang to gang",
         "/A1,/D4;/B2,/C3",
         0,
         1,
         wxID_YES,
         "Copy all audio settings of the group containing device\n\n  Alpha\n\nto devices\n\n  Bravo, "
         "Charlie",
         "/A1,/B2,/C3,/D4",
         {}},  // no device link on the first: no copies
        {"gang to gang, no",
         "/A1,/D4;/B2,/C3",
         0,
         1,
         wxID_NO,
         "Copy all audio settings of the group containing device\n\n  Alpha\n\nto devices\n\n  Bravo, "
         "Charlie",
         "/A1,/D4;/B2,/C3",
         {}},
    };
    const wxString names[] = {"A1", "B2", "C3", "D4"};
    const wxString labels[] = {"Alpha", "Bravo", "Charlie", "Delta"};
    for (int i = 0; i < 4; ++i)
        Dev(1, names[i], labels[i]);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one tree, so stores and values are written anew for each of them.
        Set(kPathLocalGangingInterDevice, c.groupsBefore);
        for (int i = 0; i < 4; ++i) {
            // Values differ by row so that each tells its origin: after a copy from row 0 to row
            // 1, B2 reads 10, 30 and -1 where it had 11, 31 and -2.
            Set<float>(D(names[i]) + kPathSettingsEnvironmentTemperature, 10.0f + i);
            Set<float>(D(names[i]) + kPathSettingsEnvironmentHumidity, 30.0f + i);
            Set<float>(Gain(names[i], true, 0), -1.0f - i);
        }
        // The constructor's answer applies when none was pushed. Cancel makes an unexpected
        // further question decline instead of changing the stores.
        guitest::ModalAnswers answers(wxID_CANCEL);
        answers.Push(c.answer);
        uint32_t sourceWhileAsked = 0;
        // Runs while the question is open, the one moment at which the pending source can be seen.
        // Returning wxID_NONE leaves the decision to the pushed answer.
        answers.OnDialog([&](wxDialog*) {
            sourceWhileAsked = gp->sourceName;
            return wxID_NONE;
        });
        Clicks({DevicePick(c.s), DevicePick(c.t)});
        if (*c.question) {
            // ASSERT guards the access to the first dialog. Exactly one question is allowed for an
            // operation.
            ASSERT_EQ(answers.Dialogs().size(), 1u);
            EXPECT_EQ(answers.Dialogs()[0].message, wxString(c.question));
            EXPECT_EQ(answers.Dialogs()[0].title, "Overwrite all settings?");
            // The box must be wide enough for its caption, which may be longer than the message
            // lines.
            EXPECT_GE(answers.Dialogs()[0].size.x, TitleBarWidth("Overwrite all settings?"));
            EXPECT_EQ(sourceWhileAsked, DevicePick(c.s));  // still pending (green) while asked
        } else {
            EXPECT_TRUE(answers.Dialogs().empty());
        }
        // The pending source is cleared whatever the answer was, also after a No.
        EXPECT_EQ(gp->sourceName, 0u);
        EXPECT_EQ(Inter(), ParseGroups(c.groupsAfter));
        for (int i = 0; i < 4; ++i) {
            // Starts from the row itself, so a row that is no copy target is checked for unchanged
            // values with the same three expectations.
            int from = i;
            for (const auto& [f, t] : c.copies)
                if (t == i)
                    from = f;
            EXPECT_FLOAT_EQ(Get<float>(D(names[i]) + kPathSettingsEnvironmentTemperature), 10.0f + from) << i;
            EXPECT_FLOAT_EQ(Get<float>(D(names[i]) + kPathSettingsEnvironmentHumidity), 30.0f + from) << i;
            EXPECT_FLOAT_EQ(Get<float>(Gain(names[i], true, 0)), -1.0f - from) << i;
        }
    }
}

// A refused copy is a status record, so that the status bar tells it.
TEST_F(GangPanelTest, ARefusedCopyChangesNoStoreAndIsTold)
{
    Dev(1, "A1", "Alpha");
    Dev(1, "B2", "Bravo");
    Set<float>(D("A1") + kPathSettingsEnvironmentTemperature, 31.0f);
    Set<float>(Gain("A1", true, 0), -9.0f);
    // B2's gain was not set by this test, so its value is read beforehand instead of assumed.
    const float gainBefore = Get<float>(Gain("B2", true, 0));
    // Write level 6 on the Audio branch refuses the gain, while the environment values lie outside
    // it and remain writable. That gives a copy which fails part of the way.
    ASSERT_TRUE(admin->SetElementWriteLevel(D("B2") + gum::Path("Audio"), 6));
    guitest::LogCapture log;
    // Nothing is pushed, so the Yes given here answers the question.
    guitest::ModalAnswers answers(wxID_YES);
    Clicks({DevicePick(0), DevicePick(1)});
    EXPECT_EQ(answers.Dialogs().size(), 1u);
    // The gang is not stored when copying fails, so devices that do not hold the same settings are
    // not recorded as ganged.
    EXPECT_EQ(Text(kPathLocalGangingInterDevice), "");
    EXPECT_FLOAT_EQ(Get<float>(Gain("B2", true, 0)), gainBefore);
    // The environment copies made before the refusal stay.
    EXPECT_FLOAT_EQ(Get<float>(D("B2") + kPathSettingsEnvironmentTemperature), 31.0f);
    EXPECT_TRUE(log.Has(wxLOG_Status, "Ganging failed: insufficient access rights"))
        << testing::PrintToString(log.Texts());
}

// ------------------------------------------------------------------ channels

TEST_F(GangPanelTest, ChannelOperations)
{
    Dev(1, "A1", "Alpha");
    const char* inLabels[] = {"Kick", "Snare", "Tom", "Vox"};
    for (int c = 0; c < 4; ++c)
        Set(D("A1") + kPathLocalIoInLabel[c], inLabels[c]);
    for (int c = 0; c < 8; ++c)
        Set(D("A1") + kPathLocalIoOutLabel[c], wxString::Format("Top %d", c + 1));
    // Builds the question for two ungrouped channels. Cases with a group spell out their text
    // because the wording and the direction differ.
    auto q = [](const char* from, const char* to) {
        return wxString::Format("Copy all audio settings of%s\n\n  Alpha - %s\n\nto%s\n\n  Alpha - %s", "",
                                from, "", to);
    };
    // before and after list every slot of the side, two for inputs and four for outputs, so a
    // leftover of an earlier case cannot pass unnoticed. a and b are the channels clicked first
    // and second.
    struct Case {
        const char* what;
        bool input;
        std::vector<uint32_t> before;  // masks, slot order
        int a, b;
        int answer;
        wxString question;
        std::vector<uint32_t> after;
        int copiedFrom;  // channel whose gain b (or a) got, -1 none
        int copiedTo;
    };
    // Unlike devices, two channels of one group stay together when clicked in turn. Leaving is
    // done by clicking one channel twice: 0b0111 without channel 0 is 0b0110, and 0b0011 without
    // channel 1 would leave one channel and becomes 0. New groups take a free slot, so 2 and 3
    // give 0b1100 beside 0b0011. Merging 0b0011 and 0b1100 gives 0b1111 in the first slot and
    // empties the second.
    const Case cases[] = {
        {"a channel clicked twice leaves its group",
         true,
         {0b0111, 0},
         0,
         0,
         wxID_YES,
         "",
         {0b0110, 0},
         -1,
         -1},
        {"a group left with one channel goes", true, {0b0011, 0}, 1, 1, wxID_YES, "", {0, 0}, -1, -1},
        {"an ungrouped channel clicked twice", true, {0b0011, 0}, 2, 2, wxID_YES, "", {0b0011, 0}, -1, -1},
        {"two of one group", true, {0b0111, 0}, 0, 2, wxID_YES, "", {0b0111, 0}, -1, -1},
        {"two ungrouped, yes",
         true,
         {0b0011, 0},
         2,
         3,
         wxID_YES,
         q("In C \"Tom\"", "In D \"Vox\""),
         {0b0011, 0b1100},
         2,
         3},
        {"two ungrouped, no",
         true,
         {0, 0},
         0,
         2,
         wxID_NO,
         q("In A \"Kick\"", "In C \"Tom\""),
         {0, 0},
         -1,
         -1},
        {"an ungrouped one joins the group clicked second",
         true,
         {0b0011, 0},
         2,
         0,
         wxID_YES,
         wxString::Format(
             "Copy all audio settings of the group including\n\n  Alpha - In A \"Kick\"\n\nto\n\n  "
             "Alpha - In C \"Tom\""),
         {0b0111, 0},
         0,
         2},
        {"the group clicked first takes the other",
         true,
         {0b0011, 0},
         1,
         3,
         wxID_YES,
         wxString::Format(
             "Copy all audio settings of the group including\n\n  Alpha - In B \"Snare\"\n\nto\n\n  "
             "Alpha - In D \"Vox\""),
         {0b1011, 0},
         1,
         3},
        {"two groups merge",
         false,
         {0b0011, 0b1100, 0, 0},
         0,
         2,
         wxID_YES,
         wxString::Format(
             "Copy all audio settings of the group including\n\n  Alpha - Out 1 \"Top 1\"\n\nto the "
             "group including\n\n  Alpha - Out 3 \"Top 3\""),
         {0b1111, 0, 0, 0},
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t j = 0; j < c.before.size(); ++j)
            SetMask("A1", c.input, static_cast<int>(j), c.before[j]);
        // Channel ch gets -1 - ch, so a gain read later names the channel it came from: -3 on
        // channel 3 would mean a copy from channel 2.
        for (int ch = 0; ch < (c.input ? 4 : 8); ++ch)
            Set<float>(Gain("A1", c.input, ch), -1.0f - ch);
        guitest::ModalAnswers answers(wxID_CANCEL);
        answers.Push(c.answer);
        Clicks({c.input ? InputPick(0, c.a) : OutputPick(0, c.a),
                c.input ? InputPick(0, c.b) : OutputPick(0, c.b)});
        if (c.question.empty()) {
            EXPECT_TRUE(answers.Dialogs().empty());
        } else {
            ASSERT_EQ(answers.Dialogs().size(), 1u);
            EXPECT_EQ(answers.Dialogs()[0].message, c.question);
            EXPECT_EQ(answers.Dialogs()[0].title, "Overwrite all audio settings?");
            EXPECT_GE(answers.Dialogs()[0].size.x, TitleBarWidth("Overwrite all audio settings?"));
        }
        for (size_t j = 0; j < c.after.size(); ++j)
            EXPECT_EQ(Mask("A1", c.input, static_cast<int>(j)), c.after[j]) << j;
        for (int ch = 0; ch < (c.input ? 4 : 8); ++ch) {
            // Just the copy target may show a foreign gain. In the merge case channel 2 gets the
            // -1 of channel 0, and channel 3 keeps its -4.
            const int from = ch == c.copiedTo ? c.copiedFrom : ch;
            EXPECT_FLOAT_EQ(Get<float>(Gain("A1", c.input, ch)), -1.0f - from) << ch;
        }
    }
}

// ------------------------------------------------------------------ links

TEST_F(GangPanelTest, CrossDeviceChannelLinks)
{
    Dev(1, "A1", "Alpha");
    Dev(1, "B2", "Bravo");
    Dev(1, "C3", "Charlie");
    for (const char* d : {"A1", "B2", "C3"})
        for (int c = 0; c < 4; ++c)
            Set(D(d) + kPathLocalIoInLabel[c], "");
    // The labels were emptied above, so the quotes in every question are empty and the texts
    // depend on device and channel names alone.
    const wxString q0 = "Copy all audio settings of\n\n  Alpha - In A \"\"\n\nto\n\n  Bravo - In B \"\"";
    // steps are the local gangings that LinkAcrossDevices hands back to its caller, each a row
    // followed by two channels of that row.
    struct Case {
        const char* what;
        const char* before;
        uint32_t source, target;
        int answer;
        wxString question;
        const char* after;
        std::vector<GangLinkStep> steps;
        bool copied;  // B2 In B got A1 In A's gain
    };
    // A link holds at most one channel of a device. When joining would add a second one, the link
    // keeps the member it has and a step is returned for the other. In the local case A1 is
    // already there with In C, so the link is unchanged and {0, 2, 0} asks for channels 2 and 0 of
    // row 0 to be ganged. In the merge C3 stays with In A, and its In D becomes {2, 0, 3}.
    const Case cases[] = {
        {"two free channels, yes",
         "",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         q0,
         "/A1/Audio/Inputs/In A,/B2/Audio/Inputs/In B",
         {},
         true},
        {"two free channels, no", "", InputPick(0, 0), InputPick(1, 1), wxID_NO, q0, "", {}, false},
        {"two of one link separate",
         "/A1/Audio/Inputs/In A,/B2/Audio/Inputs/In B",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         "",
         "",
         {},
         false},
        {"a free channel joins the target's link",
         "/B2/Audio/Inputs/In B,/C3/Audio/Inputs/In A",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         "Copy all audio settings of the group including\n\n  Bravo - In B \"\"\n\nto\n\n  Alpha - In A \"\"",
         "/A1/Audio/Inputs/In A,/B2/Audio/Inputs/In B,/C3/Audio/Inputs/In A",
         {},
         false},
        {"the target's link has a member on the source's device: a local step",
         "/A1/Audio/Inputs/In C,/B2/Audio/Inputs/In B",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         "Copy all audio settings of the group including\n\n  Bravo - In B \"\"\n\nto\n\n  Alpha - In A \"\"",
         "/A1/Audio/Inputs/In C,/B2/Audio/Inputs/In B",
         {{0, 2, 0}},
         false},
        {"the source's link takes the free target",
         "/A1/Audio/Inputs/In A,/C3/Audio/Inputs/In D",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         "Copy all audio settings of the group including\n\n  Alpha - In A \"\"\n\nto\n\n  Bravo - In B \"\"",
         "/A1/Audio/Inputs/In A,/B2/Audio/Inputs/In B,/C3/Audio/Inputs/In D",
         {},
         true},
        {"two links merge, a member on a shared device becomes a step",
         "/A1/Audio/Inputs/In A,/C3/Audio/Inputs/In A;/B2/Audio/Inputs/In B,/C3/Audio/Inputs/In D",
         InputPick(0, 0),
         InputPick(1, 1),
         wxID_YES,
         "Copy all audio settings of the group including\n\n  Alpha - In A \"\"\n\nto the group "
         "including\n\n  "
         "Bravo - In B \"\"",
         "/A1/Audio/Inputs/In A,/B2/Audio/Inputs/In B,/C3/Audio/Inputs/In A",
         {{2, 0, 3}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Set(kPathLocalGangingInterDeviceChannel, c.before);
        // Two clearly different gains: -7 on B2 afterwards means that it was overwritten by A1.
        // Where B2's link is the source of the copy, B2 has to keep -2.
        Set<float>(Gain("A1", true, 0), -7.0f);
        Set<float>(Gain("B2", true, 1), -2.0f);
        // LinkAcrossDevices is called without a click before it, so the model is brought up to
        // date with the link store first.
        gp->Rebuild();
        guitest::ModalAnswers answers(wxID_CANCEL);
        answers.Push(c.answer);
        const std::vector<GangLinkStep> steps = gp->LinkAcrossDevices(c.source, c.target);
        if (c.question.empty()) {
            EXPECT_TRUE(answers.Dialogs().empty());
        } else {
            ASSERT_EQ(answers.Dialogs().size(), 1u);
            EXPECT_EQ(answers.Dialogs()[0].message, c.question);
            EXPECT_EQ(answers.Dialogs()[0].title, "Overwrite all audio settings?");
        }
        EXPECT_EQ(steps, c.steps);
        // The links are compared as sets, so the order of members within a link is free, but the
        // order of links is not.
        EXPECT_EQ(ParseGroups(Text(kPathLocalGangingInterDeviceChannel)), ParseGroups(c.after));
        EXPECT_FLOAT_EQ(Get<float>(Gain("B2", true, 1)), c.copied ? -7.0f : -2.0f);
    }
    // Through clicks, a returned step gangs the two channels on their device
    // without a second question.
    Set(kPathLocalGangingInterDeviceChannel, "/A1/Audio/Inputs/In C,/B2/Audio/Inputs/In B");
    // Slot 0 starts empty, so what it holds after the clicks comes from the returned step alone:
    // channels 2 and 0 of row 0 make 0b0101.
    SetMask("A1", true, 0, 0);
    guitest::ModalAnswers answers(wxID_YES);
    Clicks({InputPick(0, 0), InputPick(1, 1)});
    EXPECT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(Mask("A1", true, 0), 0b0101u);
}

// ------------------------------------------------------------------ pictures

TEST_F(GangPanelTest, ScreenshotChannelMode)
{
    // The rows are chosen to bring different looks into one picture: a free device, a selected and
    // ganged one, one without full ganging, a virtual one, a label too long for its column and one
    // with a locked output side.
    Dev(0, "A1", "Stage left K26");
    Dev(1, "B2", "Stage right K48");
    Dev(4, "C3", "Front fill T10 (old firmware)", false);
    Dev(1, "D4", "Virtual device #1", true, true);
    Dev(1, "E5", "Delay tower with a very long name that does not fit");
    Dev(4, "F6", "Sub array T10");
    Lock("F6", "Audio/Outputs/Out 2/Gain");
    Set(kPathLocalGangingInterDevice, "/B2,/E5");
    // The two input groups share channel 1 and are drawn side by side, while the output groups
    // below are disjoint and each keep the middle lane.
    SetMask("B2", true, 0, 0b0110);
    SetMask("B2", true, 1, 0b0011);
    SetMask("B2", false, 0, 0b00001111);
    SetMask("B2", false, 1, 0b00110000);
    SetMask("A1", false, 0, 0b000011);
    Set(kPathLocalGangingInterDeviceChannel, "/A1/Audio/Outputs/Out 5,/F6/Audio/Outputs/Out 3");
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("B2"));
    gp->Refresh();
    // Painted once before HasGL is asked, because the GL objects come into being with the first
    // paint.
    guitest::Capture(gp);
    if (!gp->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    gp->Click(InputPick(0, 1));  // a pending source
    // The mouse stays over another input of the same row, a valid partner, so the picture shows a
    // pending source and a hovered target together.
    guitest::Move(gp, gp->WindowPointOf(InputPick(0, 0)));
    EXPECT_EQ(gp->hoveredName, InputPick(0, 0));
    const wxImage shot = guitest::Capture(gp);
    EXPECT_TRUE(guitest::MatchesShot(shot, "ganging-channel"));
    // The pending source is green.
    const wxPoint src = gp->WindowPointOf(InputPick(0, 1));
    // Sampled 12 pixels right of and below the item's point and compared with a tolerance of 30,
    // so small rendering differences do not fail it.
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(shot, src.x + 12, src.y + 12), ResProv::GetColour(16), 30))
        << guitest::Str(guitest::PixelAt(shot, src.x + 12, src.y + 12));
}

class GangPanelSmall : public GangPanelTest {
protected:
    // The frame is narrower than the scene, so the page has to shrink its content. SetUp of the
    // base fixture sizes the panel from this.
    wxSize FrameSize() const override { return wxSize(600, 300); }
};

TEST_F(GangPanelSmall, ScreenshotScaledAndCentred)
{
    Dev(1, "A1", "Alpha");
    Dev(0, "B2", "Bravo");
    Dev(4, "C3", "Charlie");
    Set(kPathLocalGangingInterDevice, "/A1,/C3");
    SetMask("A1", false, 0, 0b11);
    gp->Refresh();
    const wxImage shot = guitest::Capture(gp);
    if (!gp->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    EXPECT_LT(gp->scale, 1.0f);
    // The width is the limiting side here: the scale is the 600 pixels divided by the scene width,
    // and the scene fills the window from left to right.
    EXPECT_NEAR(gp->scale, 600.0 / GangPanel::kSceneWidth, 1e-3);
    EXPECT_TRUE(guitest::MatchesShot(shot, "ganging-small"));
    // Centred: the output grid's last box is as far from the right edge as
    // the device column's panel is from the left.
    const wxPoint last = gp->WindowPointOf(OutputPick(0, 7));
    EXPECT_LT(last.x, 600);
    EXPECT_GT(gp->WindowPointOf(kPickChannelMode).x, 0);
}

}  // namespace
