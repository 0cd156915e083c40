// The Overview pane on a tree with one device of each model and the
// /Local/GUI settings: which page shows and how the current function and
// channels follow a selection, what the pages' buttons write and mark, the
// channel strips' bindings, the header, the device state and the copy and
// paste menus.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

#include <wx/menu.h>
#include <algorithm>

#include "gui/pane/clipboard.h"
#include "gui/overview/overviewpage.h"
#include "gui/overview/overviewpanel.h"
#include "widgets/invisiblebook.h"
#include "tests/gui/gui_test_util.h"
#include "gum/guarded.h"
#include "gum/health.h"
#include "gum/name.h"
#include "gum/tree.h"
#include "gum/users.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "support/devicetree.h"
#include "support/layoutcheck.h"
#include "support/menucatcher.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/bell.h"
#include "widgets/statictext.h"
#include "widgets/textrule.h"

namespace {

// The variable segment stays in the path and is replaced only when the path is resolved, so one
// stored path follows the selection from device to device. Where a test needs the concrete
// element, it calls Resolved() first.
const wxString kSelected = "/Global/Project/Devices/$SELECTED_DEVICE";

// An empty element gives the device itself with no trailing slash; otherwise Sel("About",
// "Online") names property Online of /Global/Project/Devices/$SELECTED_DEVICE/About.
gum::Path Sel(const wxString& element, const wxString& property = wxString())
{
    return gum::Path(kSelected + (element.empty() ? wxString() : "/" + element), property);
}

// Device names by model index.
wxString DeviceName(int model)
{
    return wxString::Format("DEV%d", model);
}

// Fixture with a complete tree and a pane but no device selected. Tests change the tree through
// `writer` or the selection variables, pump the event loop and then read the pages' controls, so
// what they check is the pane's reaction to the tree rather than direct calls into it.
class OverviewTest : public guitest::DeviceTreeTest {
protected:
    wxSize FrameSize() const override { return wxSize(1180, 300); }

    // The settings and the six devices are in the tree before the pane is built, so the pane
    // starts on finished data. No device is selected here; tests that need one call SelectModel.
    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        UserManager::Create();
        writer = std::make_unique<gum::Proxy>();
        // The tests' writes go through this level. It lies above the write level of 3 that the
        // refusal test puts on the current function, so the same proxy still gets through there.
        writer->SetLevel(7);
        model::BuildGuiSettings(*writer);
        Clipboard::Init();
        // Gives DEV0 to DEV5, so a model index and its device name can be derived from each other.
        // A failed creation ends SetUp.
        for (int m = 0; m < 6; ++m) {
            ASSERT_TRUE(AddDevice(m, DeviceName(m)).Size());
            // The devices start online because an offline one can leave the editing controls
            // disabled, which the device state test brings about on purpose.
            Set(gum::Path("/Global/Project/Devices/" + DeviceName(m) + "/About", "Online"), true);
        }
        pane = new OverviewPanel(panel);
        FillPanel(pane);
        guitest::Pump();
    }
    void TearDown() override
    {
        // The qualified call runs FrameTest's version instead of DeviceTreeTest's. What SetUp made
        // is then undone in reverse, clipboard, writer, user manager, and the tree is shut down
        // last because the others were set up on top of it.
        FrameTest::TearDown();  // the pane goes first
        Clipboard::Shutdown();
        writer.reset();
        UserManager::Destroy();
        gum::Shutdown();
    }

    // Pumps before returning, so the page, function and channels have followed the selection when
    // the caller checks them. An empty name clears the selection.
    void Select(const wxString& name)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(name));
        guitest::Pump();
    }
    void SelectModel(int model) { Select(DeviceName(model)); }
    // Unlike Select, this does not pump. A test can thus put several variables in place and let
    // the following selection react to them together.
    void SetVar(const char* variable, const wxString& value)
    {
        gum::Tree::Get()->SetVariable(gum::Intern(variable), gum::Intern(value));
    }
    // The variable's value is an interned name, so it is looked up and then turned back into text
    // for comparison with plain strings.
    static wxString Var(const char* variable)
    {
        return gum::ResolveName(gum::LookupVariable(gum::Intern(variable))).Text();
    }
    // Pumps whether or not the write succeeded, so bound controls have caught up on return. The
    // result matters only to tests that assert on it; the others see a failed write in the control
    // they check next.
    template <typename T>
    bool Set(const gum::Path& path, const T& value)
    {
        const bool ok = guitest::LinkWrite(writer.get(), path, value);
        guitest::Pump();
        return ok;
    }
    template <typename T>
    T Get(const gum::Path& path)
    {
        // Value-initialised, so a number starts as zero and a string as empty before the read
        // fills it.
        T value{};
        guitest::LinkRead(path, value);
        return value;
    }
    int CurrentFunction()
    {
        // -1 lies outside the functions 0 to 22 the tests use, so a read that stores nothing
        // cannot pass for a real function.
        int value = -1;
        gum::GuardedGet<int>(gum::Tree::Get(), 7, PathGuiCurrentFunction, &gum::Property::GetValue, value);
        return value;
    }
    OverviewPage* Page() { return pane->GetCurrentPage(); }
    // Finds the nth button with an id, counting from 0, because ids need not be unique: both Local
    // I/O buttons share one. The && order matters, as nth is counted down only on a matching id.
    // With nth = 1 the first match is passed over and the second returned; null means there are
    // too few matches.
    Button* ButtonWithId(OverviewPage* page, int id, int nth = 0)
    {
        for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b)
            if (page->FunctionButton(b)->GetId() == id && nth-- == 0)
                return page->FunctionButton(b);
        return nullptr;
    }
    // The element path of a bound control, resolved for the selection.
    static wxString Resolved(const gum::Path& path) { return path.Resolved().ToString(); }

    // What a show looks like on the selected device: levels, reductions, a
    // lit limiter lamp, a muted channel, channel labels, a current preset, a
    // warning sign, selected channels and the current function `function`.
    void Dress(int rate, int function)
    {
        // Taken from the current page, so the device must be selected before Dress is called. The
        // page's input and output counts then limit the loops to channels that it shows.
        OverviewPage* page = Page();
        Set<int>(Sel("Settings/Audio Sync", "Sample rate"), rate);
        Set<int>(PathGuiCurrentFunction, function);
        Set<wxString>(Sel("Presets/Category 2", "Label"), "Touring");
        Set<wxString>(Sel("Presets/Category 2/Preset 4", "Label"), "Main PA");
        // The category sits in the upper 16 bits and the preset index in the lower 16: 2 << 16 | 4
        // is 131076, category 2 and Preset 4. The header counts presets from one, so this one
        // reads "5/ Main PA".
        Set<int32_t>(Sel("Presets", "Current preset"), 2 << 16 | 4);
        Set<gum::HealthCodes>(Sel("About", "Health"), gum::HealthCodes{HealthKindTemperature});
        Set<wxString>(Sel("About", "Label"), "Stage Left");
        // The levels climb by 7 from strip to strip so that the meters differ in a picture: peaks
        // of -30, -23, -16 and -9 on four inputs, with the hold mark 8 above and the RMS 6 below
        // each peak.
        for (int i = 0; i < page->Inputs(); ++i) {
            const wxString in = wxString::Format("Audio/Inputs/In %c", 'A' + i);
            Set<float>(Sel(in + "/Meter", "Peak"), -30.0f + 7 * i);
            Set<float>(Sel(in + "/Meter", "Peak hold"), -22.0f + 7 * i);
            Set<float>(Sel(in + "/Meter", "RMS"), -36.0f + 7 * i);
            // In A gets no reduction and the following inputs 3 more apiece, down to -9 on In D.
            Set<float>(Sel(in + "/Compressor", "Meter GR"), -3.0f * i);
            Set<wxString>(Sel("Audio/Local IO/Inputs", wxString::Format("Label In %c", 'A' + i)),
                          wxString::Format("Mic %d", i + 1));
        }
        for (int j = 0; j < page->Outputs(); ++j) {
            const wxString out = wxString::Format("Audio/Outputs/Out %d", j + 1);
            Set<float>(Sel(out + "/Meter", "Peak"), -25.0f + 3 * j);
            Set<float>(Sel(out + "/Meter", "Peak hold"), -18.0f + 3 * j);
            Set<float>(Sel(out + "/Meter", "RMS"), -30.0f + 3 * j);
            // Output 2 (j = 1) limits hard at -9 and is also the one whose Peak GR flag is set
            // below. The rest cycle through small values: 0 for j = 0, -2 for j = 2, 0 for j = 3,
            // -1 for j = 4.
            Set<float>(Sel(out + "/Limiter", "Meter GR"), j == 1 ? -9.0f : -1.0f * (j % 3));
            Set(Sel(out + "/Limiter", "Peak GR"), j == 1);
            Set<wxString>(Sel("Audio/Local IO/Outputs", wxString::Format("Label Out %d", j + 1)),
                          j % 2 ? "Sub" : "Top");
        }
        Set(Sel("Audio/Inputs/In B/Mute", "Mute"), true);
        // The indexes count from zero, so these pick In B, which was just muted, and Out 3.
        page->SelectInput(1);
        page->SelectOutput(2);
        guitest::Pump();
    }

    guitest::InSourceDir inSource;
    std::unique_ptr<gum::Proxy> writer;
    // Owned by its parent window and destroyed with it, so the fixture does not delete it.
    OverviewPanel* pane = nullptr;
};

// --- pane rules ----------------------------------------------------------

TEST_F(OverviewTest, SelectionPicksThePageAndAdaptsFunctionAndChannels)
{
    EXPECT_EQ(pane->GetSelection(), OverviewPanel::kPageK2_48) << "the 4 x 8 page before any selection";

    // One row: what is current before the model is selected, and the page, function and channels
    // expected afterwards.
    struct Case {
        int model;
        int functionBefore;
        const char* inBefore;
        const char* outBefore;
        int page;
        int functionAfter;
        const char* inAfter;
        const char* outAfter;
    };
    // Functions 4 to 6, 7 and 8, 13 and 14, and 19 to 21 are variants of one another, and each
    // page accepts one of each group. Selecting model 0 with function 21 and Out 8 gives 20 and
    // Out 6: 20 is that page's variant of 21, and a channel past the page's last becomes the last.
    // Channels that exist on the page stay.
    const Case cases[] = {
        {0, 21, "In A", "Out 8", 0, 20, "In A", "Out 6"},
        {0, 19, "In C", "Out 7", 0, 20, "In B", "Out 6"},
        {0, 5, "In D", "Out 6", 0, 4, "In B", "Out 6"},
        {0, 8, "In B", "Out 1", 0, 7, "In B", "Out 1"},
        {0, 14, "In A", "Out 1", 0, 13, "In A", "Out 1"},
        {1, 7, "In C", "Out 8", 1, 8, "In C", "Out 8"},
        {1, 20, "In A", "Out 1", 1, 21, "In A", "Out 1"},
        {1, 6, "In A", "Out 1", 1, 4, "In A", "Out 1"},
        {2, 7, "In C", "Out 8", 1, 8, "In C", "Out 8"},  // M² uses the K² 48 page and rules
        {2, 14, "In A", "Out 1", 1, 13, "In A", "Out 1"},
        {3, 4, "In A", "Out 1", 2, 5, "In A", "Out 1"},
        {3, 6, "In A", "Out 1", 2, 5, "In A", "Out 1"},
        {3, 19, "In D", "Out 8", 2, 21, "In D", "Out 8"},
        {4, 13, "In D", "Out 5", 3, 14, "In D", "Out 4"},
        {4, 21, "In A", "Out 8", 3, 19, "In A", "Out 4"},
        {4, 5, "In A", "Out 3", 3, 6, "In A", "Out 3"},
        {5, 4, "In C", "Out 6", 3, 6, "In C", "Out 4"},  // W44 uses the T³ 10 page and rules
        {5, 7, "In A", "Out 7", 3, 8, "In A", "Out 4"},
        {0, 9, "In A", "Out 1", 0, 9, "In A", "Out 1"},  // a function no rule names stays
        {4, 9, "In A", "Out 1", 3, 9, "In A", "Out 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("model %d, function %d", c.model, c.functionBefore).ToStdString());
        // Clearing the selection first makes the later SelectModel a real change even when two
        // rows in a row use the same model. It also lets the "before" values be set without a
        // device whose rules would adapt them.
        Select("");
        Set<int>(PathGuiCurrentFunction, c.functionBefore);
        // Confirms that the starting function survived the pump inside Set, since otherwise the
        // row would test some other change.
        ASSERT_EQ(CurrentFunction(), c.functionBefore);
        SetVar("$SELECTED_CHN_IN", c.inBefore);
        SetVar("$SELECTED_CHN_OUT", c.outBefore);
        // Must come after the function and both channels are set, because the adaptation under
        // test happens in response to this selection.
        SelectModel(c.model);
        EXPECT_EQ(pane->GetSelection(), c.page);
        EXPECT_EQ(CurrentFunction(), c.functionAfter);
        EXPECT_EQ(Var("$SELECTED_CHN_IN"), c.inAfter);
        EXPECT_EQ(Var("$SELECTED_CHN_OUT"), c.outAfter);
    }
}

// Only the page shown at start is built with the pane; a page built later
// (here when a K² 26 is selected before it was made) keeps the channels
// and the function the user chose and shows them, as a page built at start
// would.
TEST_F(OverviewTest, PageMadeLaterKeepsAndShowsTheSelection)
{
    // A second pane beside the fixture's, so that the number of pages it has built can be checked
    // before anything asks for another.
    auto* fresh = new OverviewPanel(panel);
    InvisibleBook* book = nullptr;
    for (wxWindow* child : fresh->GetChildren())
        if (auto* b = dynamic_cast<InvisibleBook*>(child))
            book = b;
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->GetChildren().size(), 1u) << "pages built with the pane";
    // In B, Out 4 and function 12 are all valid on the 2 x 6 page, so no adaptation rule applies.
    // A change seen afterwards could only come from building the page.
    SetVar("$SELECTED_CHN_IN", "In B");
    SetVar("$SELECTED_CHN_OUT", "Out 4");
    Set<int>(PathGuiCurrentFunction, 12);
    SelectModel(0);
    ASSERT_EQ(fresh->GetSelection(), OverviewPanel::kPageK2_26);
    EXPECT_EQ(Var("$SELECTED_CHN_IN"), "In B");
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 4");
    EXPECT_EQ(CurrentFunction(), 12);
    OverviewPage* page = fresh->GetCurrentPage();
    // Strips are numbered inputs first, then outputs. With two inputs, In B is strip 1 and Out 4
    // is strip 2 + 3 = 5; the others must keep the plain body colour.
    for (int s = 0; s < page->Inputs() + page->Outputs(); ++s)
        EXPECT_EQ(page->StripSelect(s)->GetColourRole(),
                  s == 1 || s == page->Inputs() + 3 ? kRoleHighlightSelection : kRoleWidgetBody)
            << "strip " << s;
    // Comparing the two conditions checks both directions: button 6324, the one for function 12,
    // is marked and no button with another id is.
    for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b)
        EXPECT_EQ(page->FunctionButton(b)->GetColourRole() == kRoleHighlightSelection,
                  page->FunctionButton(b)->GetId() == 6324)
            << "button " << page->FunctionButton(b)->GetId();
    // Removed here rather than left to the frame's teardown, so that it does not outlive the test
    // body beside the fixture's pane.
    fresh->Destroy();
}

// Neither an empty name nor one without a device behind it may switch the page or adapt anything;
// the previous state has to stand.
TEST_F(OverviewTest, EmptyOrRemovedSelectionChangesNothing)
{
    SelectModel(4);
    ASSERT_EQ(pane->GetSelection(), OverviewPanel::kPageAmplifier);
    // Function 21 and Out 8 do not belong on the amplifier page, which would turn them into 19 and
    // Out 4. If the pane wrongly ran its adaptation on a selection without a device, these values
    // would change and show it.
    Set<int>(PathGuiCurrentFunction, 21);
    SetVar("$SELECTED_CHN_OUT", "Out 8");

    Select("");
    EXPECT_EQ(pane->GetSelection(), OverviewPanel::kPageAmplifier);
    EXPECT_EQ(CurrentFunction(), 21);
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 8");

    // The name is selected only after its element has gone, so the variable holds a well-formed
    // name that leads to nothing.
    ASSERT_TRUE(writer->RemoveElement(gum::Path("/Global/Project/Devices/" + DeviceName(0))));
    Select(DeviceName(0));
    EXPECT_EQ(pane->GetSelection(), OverviewPanel::kPageAmplifier);
    EXPECT_EQ(CurrentFunction(), 21);
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 8");
}

// The write is made with the rights of the proxy passed in, and the result says whether it went
// through. The value is read back as well, so that a refusal which still wrote would be caught.
TEST_F(OverviewTest, SetCurrentFunctionIsRefusedBelowTheWriteLevel)
{
    gum::Proxy guest;
    guest.SetLevel(0);
    ASSERT_TRUE(Set<int>(PathGuiCurrentFunction, 9));
    // Writing now needs level 3: the guest at 0 is below it and the fixture's writer at 7 is
    // above. The function was set to 9 beforehand, so the refused 12 can be told from the value
    // that stays.
    ASSERT_TRUE(gum::Tree::Get()->SetPropertyWriteLevel(7, writer.get(), PathGuiCurrentFunction, 3));
    EXPECT_FALSE(OverviewPanel::SetCurrentFunction(&guest, 12));
    EXPECT_EQ(CurrentFunction(), 9);
    EXPECT_TRUE(OverviewPanel::SetCurrentFunction(writer.get(), 12));
    EXPECT_EQ(CurrentFunction(), 12);
}

// --- pages ---------------------------------------------------------------

TEST_F(OverviewTest, FunctionButtonsWriteTheirPageTableAndMarkAtOnce)
{
    // One row per page, indexed by button id minus kIdPresets. The rows differ only at indexes 4,
    // 5, 10 and 15, where the pages use different variants of a function: index 15 writes 20 on
    // the first page, 21 on the next two and 19 on the amplifier page.
    const std::vector<int> tables[4] = {
        {0, 1, 2, 3, 4, 7, 9, 10, 11, 12, 13, 15, 16, 17, 18, 20, 22},
        {0, 1, 2, 3, 4, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 21, 22},
        {0, 1, 2, 3, 5, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 21, 22},
        {0, 1, 2, 3, 6, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 22},
    };
    for (int p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        OverviewPage* page = pane->GetPage(p);
        for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b) {
            Button* button = page->FunctionButton(b);
            const int id = button->GetId();
            // Starts from a function other than the button's own, so the click has to change the
            // value: from 1 for the button that writes 0, from 0 for the rest.
            Set<int>(PathGuiCurrentFunction, 0 == tables[p][id - kIdPresets] ? 1 : 0);
            button->SendClickEvent();
            guitest::Pump();
            EXPECT_EQ(CurrentFunction(), tables[p][id - kIdPresets]) << "id " << id;
            EXPECT_EQ(button->GetColourRole(), kRoleHighlightSelection) << "id " << id;
        }
    }
}

TEST_F(OverviewTest, CurrentFunctionMarksItsButtons)
{
    // One K page and the amplifier page are enough here, because the expected marks depend only on
    // which of the two kinds a page is.
    for (int p : {1, 3}) {
        OverviewPage* page = pane->GetPage(p);
        const bool amp = page->IsAmplifierPage();
        for (int function = 0; function <= 22; ++function) {
            Set<int>(PathGuiCurrentFunction, function);
            std::vector<int> marked;
            for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b)
                if (page->FunctionButton(b)->GetColourRole() == kRoleHighlightSelection)
                    marked.push_back(page->FunctionButton(b)->GetId());
            std::vector<int> expected;
            // These variants have no button on that kind of page, so nothing may be marked.
            // Marking is wider than writing, though: function 20 marks button 6330 on both pages,
            // although a click there writes 21 on the one and 19 on the other.
            const bool none = (amp ? (function == 4 || function == 5 || function == 13)
                                   : (function == 6 || function == 14));
            if (!none) {
                // Function to button id. Variants share an entry, so 4, 5 and 6 lead to 6319, and
                // 19, 20 and 21 to 6330.
                static const int kFirst[23] = {6315, 6316, 6317, 6318, 6319, 6319, 6319, 6320,
                                               6320, 6321, 6322, 6323, 6324, 6325, 6325, 6326,
                                               6327, 6328, 6329, 6330, 6330, 6330, 6331};
                expected.push_back(kFirst[function]);
                // The id goes in twice because two buttons carry it and the vectors are compared
                // with their duplicates. A page that marks just one of the two fails.
                if (kFirst[function] == kIdLocalIo)
                    expected.push_back(kIdLocalIo);  // both Local I/O buttons
            }
            std::sort(marked.begin(), marked.end());
            EXPECT_EQ(marked, expected) << (amp ? "amplifier" : "K") << " page, function " << function;
        }
    }
}

// --- strips --------------------------------------------------------------

TEST_F(OverviewTest, StripsBindTheirChannels)
{
    SelectModel(0);
    struct Case {
        int page;
        int slot;
        bool input;
        const char* channel;  // element under Audio
        const char* label;    // property under Local IO
    };
    // A slot counts inputs first, so it depends on the page: slot 7 is Out 6 on the 2 x 6 page (7
    // - 2 = 5, counted from zero) but Out 4 on the 4 x 4 page (7 - 4 = 3).
    const Case cases[] = {
        {0, 0, true, "Inputs/In A", "Inputs:Label In A"},
        {0, 1, true, "Inputs/In B", "Inputs:Label In B"},
        {0, 2, false, "Outputs/Out 1", "Outputs:Label Out 1"},
        {0, 7, false, "Outputs/Out 6", "Outputs:Label Out 6"},
        {1, 3, true, "Inputs/In D", "Inputs:Label In D"},
        {1, 11, false, "Outputs/Out 8", "Outputs:Label Out 8"},
        {3, 7, false, "Outputs/Out 4", "Outputs:Label Out 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        OverviewPage* page = pane->GetPage(c.page);
        const wxString d = kSelected + "/Audio/";
        const wxString ch = d + c.channel;
        // Both sides keep the selection variable unresolved, so pages can be checked that do not
        // belong to the selected model.
        EXPECT_EQ(page->StripMute(c.slot)->GetPath().ToString(), gum::Path(ch + "/Mute", "Mute").ToString());
        // The part before the colon is the element under Local IO and the part after it the
        // property: "Inputs:Label In A" becomes Local IO/Inputs with property Label In A.
        const wxString label = wxString(c.label);
        EXPECT_EQ(page->StripLabel(c.slot)->GetPath().ToString(),
                  gum::Path(d + "Local IO/" + label.BeforeFirst(':'), label.AfterFirst(':')).ToString());
        GumMeter* level = page->StripLevel(c.slot);
        EXPECT_EQ(level->GetPath().ToString(), gum::Path(ch + "/Meter", "Peak").ToString());
        EXPECT_EQ(level->GetPeakHoldPath().ToString(), gum::Path(ch + "/Meter", "Peak hold").ToString());
        EXPECT_EQ(level->GetRmsPath().ToString(), gum::Path(ch + "/Meter", "RMS").ToString());
        // An input strip shows its compressor's gain reduction, an output strip its limiter's.
        EXPECT_EQ(page->StripReduction(c.slot)->GetPath().ToString(),
                  gum::Path(ch + (c.input ? "/Compressor" : "/Limiter"), "Meter GR").ToString());
        // Outputs need the special meter because their level is shown relative to the limiter
        // threshold; inputs must not have it.
        EXPECT_EQ(dynamic_cast<GumOutputMeter*>(level) != nullptr, !c.input);
        EXPECT_EQ(page->StripSelect(c.slot)->GetId(), kIdSelectFirst + c.slot);
    }
}

TEST_F(OverviewTest, SelectButtonsSetTheChannelVariables)
{
    struct Case {
        int page;
        int id;
        const char* variable;
        const char* value;
    };
    // The ids start at 6299 for slot 0, and the page decides what a slot means. Id 6306 is slot 7,
    // which selects Out 6 on page 0 and Out 4 on page 3.
    const Case cases[] = {
        {0, 6300, "$SELECTED_CHN_IN", "In B"},   {0, 6301, "$SELECTED_CHN_OUT", "Out 1"},
        {0, 6306, "$SELECTED_CHN_OUT", "Out 6"}, {3, 6303, "$SELECTED_CHN_OUT", "Out 1"},
        {3, 6306, "$SELECTED_CHN_OUT", "Out 4"}, {1, 6310, "$SELECTED_CHN_OUT", "Out 8"},
        {1, 6302, "$SELECTED_CHN_IN", "In D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OverviewPage* page = pane->GetPage(c.page);
        // No row expects In A or Out 2, so a passing check cannot come from a value left over from
        // before the click.
        SetVar("$SELECTED_CHN_IN", "In A");
        SetVar("$SELECTED_CHN_OUT", "Out 2");
        page->StripSelect(c.id - kIdSelectFirst)->SendClickEvent();
        guitest::Pump();
        EXPECT_EQ(Var(c.variable), c.value);
        EXPECT_EQ(page->StripSelect(c.id - kIdSelectFirst)->GetColourRole(), kRoleHighlightSelection);
    }
    // Out of range: nothing changes.
    OverviewPage* k26 = pane->GetPage(0);
    // The 2 x 6 page accepts inputs 0 to 1 and outputs 0 to 5. The calls below try the index just
    // outside each end, and SelectOutput(0) then shows that the lowest valid one still works.
    SetVar("$SELECTED_CHN_IN", "In A");
    SetVar("$SELECTED_CHN_OUT", "Out 2");
    k26->SelectInput(-1);
    k26->SelectInput(2);
    k26->SelectOutput(-1);
    k26->SelectOutput(6);
    EXPECT_EQ(Var("$SELECTED_CHN_IN"), "In A");
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 2");
    k26->SelectOutput(0);
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 1");
    // "Out 8" marks nothing on the 4 x 4 page.
    SetVar("$SELECTED_CHN_OUT", "Out 8");
    OverviewPage* amp = pane->GetPage(3);
    for (int j = 0; j < amp->Outputs(); ++j)
        EXPECT_EQ(amp->StripSelect(amp->Inputs() + j)->GetColourRole(), kRoleWidgetBody);
}

TEST_F(OverviewTest, StripValues)
{
    OverviewPage* page = pane->GetPage(1);
    EXPECT_EQ(page->StripLabel(0)->GetLabel(), "-") << "before a label exists";
    SelectModel(1);
    ASSERT_TRUE(Set<wxString>(Sel("Audio/Local IO/Inputs", "Label In A"), "Vocal"));
    EXPECT_EQ(page->StripLabel(0)->GetLabel(), "Vocal");

    // The output meter reads relative to the limiter's threshold.
    ASSERT_TRUE(Set<float>(Sel("Audio/Outputs/Out 1/Limiter", "Peak Threshold"), -6.0f));
    ASSERT_TRUE(Set<float>(Sel("Audio/Outputs/Out 1/Meter", "Peak"), -10.0f));
    // Slot 4 is Out 1, after the four inputs. The peak of -10 less the threshold of -6 gives -4.
    EXPECT_NEAR(page->StripLevel(4)->GetLevel(), -4.0, 1e-4);

    ASSERT_TRUE(Set<float>(Sel("Audio/Inputs/In A/Compressor", "Meter GR"), -12.0f));
    EXPECT_NEAR(page->StripReduction(0)->GetLevel(), -12.0, 1e-4);
    // A device without the property: an empty reduction meter.
    ASSERT_TRUE(writer->RemoveProperty(Sel("Audio/Inputs/In B/Compressor", "Meter GR").Resolved()));
    // The device is selected afresh after the property is gone, so that the meter binds again and
    // finds nothing. Selecting it without the empty step would not change the variable.
    Select("");
    SelectModel(1);
    EXPECT_NEAR(page->StripReduction(1)->GetLevel(), 0.0, 1e-9);
}

// --- header --------------------------------------------------------------

TEST_F(OverviewTest, PresetTextAndHealth)
{
    SelectModel(1);
    OverviewPage* page = Page();
    Set<wxString>(Sel("Presets/Category 3", "Label"), "Rock");
    Set<wxString>(Sel("Presets/Category 3/Preset 0", "Label"), "Loud");
    struct Case {
        int32_t current;
        const char* backup;
        const char* category;
        const char* preset;
    };
    // Both halves of the number can be unset on their own. -1 has all bits set, so there is
    // neither category nor preset and the backup name is shown in brackets, if there is one. With
    // 0xFFFF in the lower half only, the category still shows and the preset stays blank.
    // Categories print their own number, while presets print index + 1, so Preset 0 reads "1/".
    const Case cases[] = {
        {3 << 16 | 0, "", "3/ Rock", "1/ Loud"},
        {-1, "Stage left", "", "(Stage left)"},
        {-1, "", "", ""},
        {static_cast<int32_t>(3u << 16 | 0xFFFFu), "", "3/ Rock", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Between the second and third rows only this name changes while the current preset stays
        // -1, so the preset field has to follow the backup name too.
        Set<wxString>(Sel("Presets", "Current preset backupname"), c.backup);
        Set<int32_t>(Sel("Presets", "Current preset"), c.current);
        EXPECT_EQ(page->CategoryField()->GetLabel(), c.category);
        EXPECT_EQ(page->PresetField()->GetLabel(), c.preset);
    }

    // Labels renamed while their preset is current show at once, with the
    // selection unchanged.
    Set<int32_t>(Sel("Presets", "Current preset"), 3 << 16 | 0);
    // The last row above left no preset current, so this confirms that the header is back on
    // Preset 0 before the renames.
    ASSERT_EQ(page->PresetField()->GetLabel(), "1/ Loud");
    Set<wxString>(Sel("Presets/Category 3/Preset 0", "Label"), "Quiet");
    EXPECT_EQ(page->PresetField()->GetLabel(), "1/ Quiet");
    Set<wxString>(Sel("Presets/Category 3", "Label"), "Jazz");
    EXPECT_EQ(page->CategoryField()->GetLabel(), "3/ Jazz");

    struct Health {
        gum::HealthCodes codes;
        int image;
        const char* tooltip;  // every code, the highest first
    };
    const int temperature = HealthKindTemperature;
    const int sync = HealthKindSyncSource;
    // The critical flag is combined with the kind in one code, which puts a critical code above
    // plain warnings in the ordering, whatever its kind.
    const int firmwareCritical = HealthCritical | HealthKindFirmware;
    const int temperatureCritical = HealthCritical | HealthKindTemperature;
    // Image 60 appears as soon as one code is critical, 61 when there are only warnings, and -1
    // when there are none. The tooltip still lists the lesser codes below. The empty set comes
    // last, so it also checks that the sign and tooltip of the row before are cleared.
    const Health health[] = {
        {{temperature}, 61, "Temperature high"},
        {{temperatureCritical}, 60, "Temperature critically high"},
        {{temperature, sync}, 61, "Syncing on backup source\nTemperature high"},
        // A critical code beside warnings of higher kinds: the critical sign.
        {{sync, firmwareCritical}, 60, "Firmware needs to be updated\nSyncing on backup source"},
        {{temperature, sync, firmwareCritical, temperatureCritical},
         60,
         "Temperature critically high\nFirmware needs to be updated\nSyncing on backup source\nTemperature "
         "high"},
        {{}, -1, ""},
    };
    for (const Health& h : health) {
        SCOPED_TRACE(h.tooltip);
        Set<gum::HealthCodes>(Sel("About", "Health"), h.codes);
        EXPECT_EQ(page->HealthSign()->imageId, h.image);
        EXPECT_EQ(page->HealthSign()->GetToolTipText(), h.tooltip);
    }
}

// --- state ---------------------------------------------------------------

TEST_F(OverviewTest, DeviceStateEnablesPicturesAndCaptions)
{
    OverviewPage* page = pane->GetPage(1);
    EXPECT_FALSE(page->StripMute(0)->IsEnabled()) << "no device";
    EXPECT_FALSE(page->LabelField()->IsEnabled());

    SelectModel(1);
    EXPECT_TRUE(page->StripMute(0)->IsEnabled());
    EXPECT_TRUE(page->LabelField()->IsEnabled());
    // The mode decides whether an offline device can be edited: in mode 0 its controls are
    // disabled, in mode 1 they are enabled although Online is still false.
    Set<int>(PathGuiMode, 0);
    Set(Sel("About", "Online"), false);
    EXPECT_FALSE(page->StripMute(11)->IsEnabled());
    EXPECT_FALSE(page->LabelField()->IsEnabled());
    Set<int>(PathGuiMode, 1);
    EXPECT_TRUE(page->StripMute(11)->IsEnabled());
    EXPECT_TRUE(page->LabelField()->IsEnabled());
    // Disabled editing leaves selecting and switching pages working.
    page->Enable(false);
    // The page has to treat Enable(false) specially: in wxWidgets a disabled window disables its
    // children too, which would take the Select and function buttons with it. It therefore stays
    // enabled itself, as the IsEnabled check on the page shows.
    EXPECT_TRUE(page->StripSelect(0)->IsEnabled());
    EXPECT_TRUE(page->FunctionButton(0)->IsEnabled());
    EXPECT_TRUE(page->StripLevel(0)->IsEnabled());
    EXPECT_TRUE(page->IsEnabled());
    // Slot 5 is the second output after four inputs, hence Out 2 below.
    page->StripSelect(5)->SendClickEvent();
    guitest::Pump();
    EXPECT_EQ(Var("$SELECTED_CHN_OUT"), "Out 2");

    for (int rate = 0; rate <= 5; ++rate) {
        Set<int>(Sel("Settings/Audio Sync", "Sample rate"), rate);
        // Rate indexes 4 and 5 turn the captions to the highlight colour; 0 to 3 keep the normal
        // text colour.
        const wxColour expected = ResProv::GetLightColour(rate > 3 ? kRoleHighlightImportant : kRoleText);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(page->RateCaption(k)->GetForegroundColour(), expected) << "rate index " << rate;
    }

    // The picture follows the model and not the page: models 1 and 2 share a page but show 47 and
    // 49, and models 4 and 5 show 50 and 51.
    const int pictures[6] = {46, 47, 49, 48, 50, 51};  // by model index
    for (int m = 0; m < 6; ++m) {
        SelectModel(m);
        EXPECT_EQ(Page()->Picture()->imageId, pictures[m]) << guitest::ModelName(m).ToStdString();
    }
    // With the selection cleared the page of model 5 stays up with its picture, but its editing
    // controls are disabled.
    Select("");
    EXPECT_EQ(Page()->Picture()->imageId, 51) << "keeps its last picture";
    EXPECT_FALSE(Page()->StripMute(0)->IsEnabled());
}

TEST_F(OverviewTest, LabelFieldKeepsToTheLabelRules)
{
    SelectModel(1);
    GumTextCtrl* field = Page()->LabelField();
    // The label rules sit in the field's validator, so they can be asked directly about whole
    // texts before typing and pasting are tried.
    auto* rule = dynamic_cast<TextRuleValidator*>(field->GetValidator());
    ASSERT_NE(rule, nullptr);
    EXPECT_FALSE(rule->Obeys("Stage/Left"));
    EXPECT_FALSE(rule->Obeys(wxString::FromUTF8("K\u00b2")));
    EXPECT_TRUE(rule->Obeys("Stage Left-1 (A)"));

    field->SetFocus();
    field->ChangeValue("");
    // Writes 17 letters one at a time, as typing would, so the limit of 16 has to hold at the last
    // of them.
    for (char ch : std::string("ABCDEFGHIJKLMNOPQ"))
        field->WriteText(wxString(ch));
    EXPECT_EQ(field->GetValue().length(), 16u) << "a 17th character is refused";

    ASSERT_TRUE(Set<wxString>(Sel("About", "Label"), "Main L"));
    // ChangeValue replaces the text without sending a change event, which stands for an edit not
    // yet entered. Escape must then bring back the label stored in the tree.
    field->ChangeValue("Something");
    guitest::KeyDown(field, WXK_ESCAPE);
    EXPECT_EQ(field->GetValue(), "Main L");

    // Pasted: a text with characters outside the set, or one that makes the
    // label too long, is refused whole; Enter then writes nothing new.
    int bells = 0;
    // Counts the bells instead of ringing them. The lambda refers to the local counter, so the
    // former handler has to be put back before this test returns.
    const BellHandler previous = SetBellHandler([&] { ++bells; });
    // Each text breaks just one rule. "Bad#Na!me%" has 10 characters and would bring "Main L" to
    // exactly 16, so only its characters are at fault; the tail has permitted characters but makes
    // 6 + 16 = 22.
    for (const wxString& text : {wxString("Bad#Na!me%"), wxString(" and a long tail")}) {
        const int rung = bells;
        // The wait ends on a bell or on a changed text. A paste that was wrongly accepted
        // therefore ends it as well and is reported by the next check.
        EXPECT_TRUE(
            guitest::PasteText(field, text, [&] { return bells != rung || field->GetValue() != "Main L"; }));
        EXPECT_EQ(field->GetValue(), "Main L") << text;
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        field->ProcessWindowEvent(enter);
        guitest::Pump();
        EXPECT_EQ(Get<wxString>(Sel("About", "Label")), "Main L") << text;
    }
    // One bell for each refused paste; the Enter presses in between add none.
    EXPECT_EQ(bells, 2);
    SetBellHandler(previous);
    // Counterpart to the refusals: digits and brackets are permitted and 6 + 4 = 10 characters
    // fit, so Enter stores the longer label.
    EXPECT_TRUE(guitest::PasteText(field, " (2)", [&] { return field->GetValue() != "Main L"; }));
    wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
    enter.SetEventObject(field);
    field->ProcessWindowEvent(enter);
    guitest::Pump();
    EXPECT_EQ(Get<wxString>(Sel("About", "Label")), "Main L (2)");
}

// --- context menus -------------------------------------------------------

TEST_F(OverviewTest, ContextMenusCopyAndPasteTheClickedElement)
{
    SelectModel(1);
    // In B and Out 3 are what the function buttons' menus must act on, since those buttons name no
    // channel themselves.
    SetVar("$SELECTED_CHN_IN", "In B");
    SetVar("$SELECTED_CHN_OUT", "Out 3");
    struct Case {
        int page;
        int id;
        const char* source;  // below the selected device; empty: no menu
    };
    // A strip's Select button stands for its own channel whatever is selected: 6304 is slot 5, Out
    // 2, although Out 3 is selected. The compressor button 6324 takes the selected input, and the
    // X-over and Limiter buttons 6328 and 6331 the selected output.
    const Case cases[] = {
        {1, 6304, "Audio/Outputs/Out 2"},
        {1, 6299, "Audio/Inputs/In A"},
        {0, 6301, "Audio/Outputs/Out 1"},
        {1, 6325, "Audio/Mix Mtx"},
        {3, 6325, "Audio/Mix Mtx"},
        {1, 6319, "Audio/Local IO"},
        {1, 6324, "Audio/Inputs/In B/Compressor"},
        {1, 6328, "Audio/Outputs/Out 3/X-over"},
        {1, 6331, "Audio/Outputs/Out 3/Limiter"},
        {1, 6315, ""},
        {1, 6318, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        OverviewPage* page = pane->GetPage(c.page);
        gum::Path source;
        const bool has = page->ContextSource(c.id, source);
        EXPECT_EQ(has, *c.source != 0);
        if (has) {
            EXPECT_EQ(source.ToResolvedString().ToStdString(),
                      Sel(c.source).ToResolvedString().ToStdString());
        }
    }

    // Through the menu: a right click on output 2's Select button.
    guitest::MenuCatcher menus;
    OverviewPage* page = Page();
    Button* select = page->StripSelect(5);
    wxString type;
    // The menu text contains the element's type, so it is read from the tree rather than written
    // out here.
    ASSERT_TRUE(writer->GetElementExType(Sel("Audio/Outputs/Out 2").Resolved(), type));
    // The event carries screen coordinates, while the menu is opened in the page's own
    // coordinates, which the position check below converts to.
    wxContextMenuEvent click(wxEVT_CONTEXT_MENU, select->GetId(), select->ClientToScreen(wxPoint(5, 6)));
    click.SetEventObject(select);
    select->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(menus.Count(), 1u);
    ASSERT_GE(menus.Last().items.size(), 2u);
    EXPECT_EQ(menus.Last().items[0].label, "Copy " + type);
    EXPECT_TRUE(menus.Last().items[0].enabled);
    EXPECT_FALSE(menus.Last().items[1].enabled) << "nothing of that type copied yet";
    EXPECT_EQ(menus.Last().position, page->ScreenToClient(select->ClientToScreen(wxPoint(5, 6))));

    // Copy it, then the menu of output 3 offers the paste; from the menu key
    // the menu sits at the centre of the button.
    menus.Choose("Copy " + type);
    select->GetEventHandler()->ProcessEvent(click);
    menus.Choose("");
    Button* other = page->StripSelect(6);
    // wxWidgets sends wxDefaultPosition when a context menu is asked for from the keyboard, so the
    // page has to find a place for the menu itself.
    wxContextMenuEvent key(wxEVT_CONTEXT_MENU, other->GetId(), wxDefaultPosition);
    key.SetEventObject(other);
    other->GetEventHandler()->ProcessEvent(key);
    ASSERT_EQ(menus.Count(), 3u);
    EXPECT_TRUE(menus.Last().items[1].enabled);
    // GetRect is relative to the parent page, the same coordinates the menu position is given in,
    // so no conversion is needed.
    const wxRect r = other->GetRect();
    EXPECT_EQ(menus.Last().position, wxPoint(r.x + r.width / 2, r.y + r.height / 2));

    // The Presets button opens nothing.
    Button* presets = ButtonWithId(page, kIdPresets);
    wxContextMenuEvent none(wxEVT_CONTEXT_MENU, presets->GetId(), wxDefaultPosition);
    none.SetEventObject(presets);
    presets->GetEventHandler()->ProcessEvent(none);
    // The count is still three: the first click, the copying click and the key press.
    EXPECT_EQ(menus.Count(), 3u);
}

// --- screenshots -----------------------------------------------------------

TEST_F(OverviewTest, Screenshots)
{
    struct Shot {
        int model;
        const char* name;
        int rate;
        int function;
    };
    // One model for each of the four pages. The rate index of 5 in the third shot puts the
    // highlighted rate captions into a picture, and each function belongs to its page's table, so
    // a marked button is visible.
    const Shot shots[] = {{0, "overview-k2-26", 2, 11},
                          {1, "overview-k2-48", 2, 17},
                          {3, "overview-k3-48", 5, 5},
                          {4, "overview-t3-10", 3, 14}};
    for (const Shot& s : shots) {
        // The selection comes first, since Dress writes through the selected device's paths and
        // asks the current page for its channel counts.
        SelectModel(s.model);
        Dress(s.rate, s.function);
        const wxImage shot = guitest::Capture(pane);
        EXPECT_TRUE(guitest::MatchesShot(shot, s.name));
    }
}

// The main window gives the pane at least 1024 x 210 pixels: there every
// page still shows all its controls whole, side by side, with meters tall
// enough to read.
TEST_F(OverviewTest, EveryPageFitsThePanesMinimumSize)
{
    frame->SetClientSize(1024, 210);
    guitest::Pump();
    // Models 2 and 5 are left out because they use the pages of models 1 and 4.
    for (int model : {0, 1, 3, 4}) {
        SelectModel(model);
        Dress(2, 11);
        OverviewPage* page = Page();
        SCOPED_TRACE(std::string(guitest::ModelName(model).utf8_str()));
        ASSERT_EQ(pane->GetSize(), wxSize(1024, 210));
        ASSERT_EQ(page->GetSize(), wxSize(1024, 210));
        // A page shown for the first time is laid out when GTK allocates its
        // size, which a loaded machine may not have done yet: lay it out for
        // that size now.
        page->Layout();
        const wxRect area(page->GetClientSize());
        std::vector<wxRect> rects;
        for (wxWindow* child : page->GetChildren()) {
            if (!child->IsShown())
                continue;
            const wxRect r = child->GetRect();
            EXPECT_TRUE(area.Contains(r)) << child->GetClassInfo()->GetClassName() << " at " << r.x << ","
                                          << r.y << " " << r.width << "x" << r.height;
            // Compares only with the children already visited, which covers each pair once. Hidden
            // children were skipped above, as they take up no visible room.
            for (const wxRect& other : rects)
                EXPECT_FALSE(r.Intersects(other)) << "overlap at " << r.x << "," << r.y;
            rects.push_back(r);
        }
        for (int b = 0; b < OverviewPage::kFunctionButtonCount; ++b)
            EXPECT_EQ(page->FunctionButton(b)->GetSize(), wxSize(40, 40));
        for (int k = 0; k < page->Inputs() + page->Outputs(); ++k) {
            EXPECT_GE(page->StripLevel(k)->GetSize().y, 24) << "strip " << k;
            // Room for the whole "Select" and "Mute", not their short forms.
            EXPECT_GE(page->StripSelect(k)->GetSize().x, page->StripSelect(k)->GetBestSize().x)
                << "strip " << k;
            EXPECT_GE(page->StripMute(k)->GetSize().x, page->StripMute(k)->GetBestSize().x) << "strip " << k;
        }
        if (model == 1) {
            EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(pane), "overview-minimum"));
        }
    }
}

// In a 1024-pixel main window the pane is about 815 pixels wide: twelve
// strips and the middle box do not fit at their full width (eight do). The strips then
// share the room equally and show "Select", "Mute" and "Output 8" whole in a
// smaller font (never "Sel", "M" or "Out..."); wide, they are as built.
TEST_F(OverviewTest, NarrowPaneKeepsTheStripTextsWhole)
{
    struct Case {
        int width;
        bool narrow;
    };
    // What the first wide pass found for each model: the mute, select and label fonts, and the
    // label height that later passes compare with.
    std::map<int, std::array<wxFont, 3>> built;
    std::map<int, int> labelHeight;
    // The order matters: the first width must be a wide one, since it records the reference fonts
    // and label heights. The narrow width follows, and the second wide one shows that the strips
    // return to their original look.
    for (const Case c : {Case{1380, false}, Case{815, true}, Case{1071, false}}) {
        frame->SetClientSize(c.width, 210);
        guitest::Pump();
        for (int model : {0, 1, 3, 4}) {
            SelectModel(model);
            OverviewPage* page = Page();
            SCOPED_TRACE(std::to_string(c.width) + " px, " +
                         std::string(guitest::ModelName(model).utf8_str()));
            page->Layout();
            guitest::Pump();
            EXPECT_EQ(layoutcheck::Faults(page), std::vector<std::string>{});
            const int strips = page->Inputs() + page->Outputs();
            const int width = page->StripSelect(0)->GetSize().x;
            for (int k = 0; k < strips; ++k) {
                SCOPED_TRACE("strip " + std::to_string(k));
                // Every strip as wide as the others, its texts whole and
                // readable.
                EXPECT_EQ(page->StripSelect(k)->GetSize().x, width);
                wxClientDC dc(page->StripSelect(k));
                dc.SetFont(page->StripSelect(k)->GetFont());
                // FittingLabel picks the form of the text that fits the given width as measured
                // with the DC's font, so the button's current font is set first. Getting the full
                // word back means that it fits.
                EXPECT_EQ(page->StripSelect(k)->FittingLabel(dc, page->StripSelect(k)->GetClientSize().x),
                          "Select");
                wxClientDC mdc(page->StripMute(k));
                mdc.SetFont(page->StripMute(k)->GetFont());
                EXPECT_EQ(page->StripMute(k)->FittingLabel(mdc, page->StripMute(k)->GetClientSize().x),
                          "Mute");
                // Built from the strip index instead of read from the control, whose label may be
                // just "-". On a 4 x 8 page k = 4 gives "Output 1" and k = 11 "Output 8".
                const wxString name = k < page->Inputs()
                                          ? wxString::Format("Input %c", char('A' + k))
                                          : wxString::Format("Output %d", k - page->Inputs() + 1);
                EXPECT_LE(page->StripLabel(k)->GetTextExtent(name).x, page->StripLabel(k)->GetClientSize().x)
                    << name;
                // Lower limit for the shrinking: the texts must fit without any of the three fonts
                // dropping below 8 pixels.
                for (wxWindow* w : {static_cast<wxWindow*>(page->StripSelect(k)),
                                    static_cast<wxWindow*>(page->StripMute(k)),
                                    static_cast<wxWindow*>(page->StripLabel(k))})
                    EXPECT_GE(w->GetFont().GetPixelSize().y, 8);
            }
            // Wide, the strips keep the fonts they were built with, also
            // after being narrow.
            if (!c.narrow) {
                const std::array<wxFont, 3> fonts = {page->StripMute(0)->GetFont(),
                                                     page->StripSelect(0)->GetFont(),
                                                     page->StripLabel(0)->GetFont()};
                // Filled on the first wide pass only, so the comparison below has meaning on the
                // second, after the narrow layout.
                if (!built.count(model)) {
                    built[model] = fonts;
                    labelHeight[model] = page->StripLabel(0)->GetSize().y;
                }
                EXPECT_TRUE(built[model] == fonts);
                // 50 pixels is the full button width. In the narrow pane only the pages with
                // twelve strips must go below it, so for those with eight the width is not
                // checked.
                EXPECT_EQ(page->StripSelect(0)->GetSize().x, 50);
            } else if (strips == 12) {
                EXPECT_LT(page->StripSelect(0)->GetSize().x, 50);
            }
            // A label in a smaller font keeps its height (GTK draws a line
            // taller than the font's measured height: lower, it was cut).
            EXPECT_EQ(page->StripLabel(0)->GetSize().y, labelHeight[model]);
        }
        // The loop above ended on model 4, so the twelve-strip page is selected again for the
        // picture while the frame still has the narrow width.
        if (c.width == 815) {
            SelectModel(1);
            Dress(2, 11);
            EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(pane), "overview-k2-48-narrow"));
        }
    }
}

}  // namespace
