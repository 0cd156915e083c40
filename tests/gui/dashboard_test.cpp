/*
 * Checks the dashboard's book of pages: their order, titles and classes, which page shows, which
 * selections raise events, and how pages come to exist after the pane itself. The fixture builds
 * one dashboard on a device tree and collects its page changes in a vector that a test clears
 * before each step. Page numbers are fixed positions shared by all the tests here, so inserting or
 * moving a page means changing the title list and the index tables together. The delay records are
 * compared field by field without a window, and the last test builds a second dashboard to watch
 * its pages being made.
 */
#include "gui/dashboard.h"
#include "gui/chain/comppanel.h"
#include "gui/overview/gangpanel.h"
#include "gui/chain/delaypanel.h"
#include "gui/chain/delaypanelconfig.h"
#include "gui/chain/gainpanel.h"
#include "gui/matrix/mixmtxpanel.h"
#include "gui/matrix/routingpanel.h"
#include "gui/settings/securitypanel.h"
#include "gui/chain/limiterpanel.h"
#include "gui/matrix/localiopanel.h"

#include "tests/gui/gui_test_util.h"
#include "support/devicetree.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"
#include "widgets/invisiblebook.h"

#include <wx/bookctrl.h>

namespace {

// The pages are tree clients, as in the program: the tree exists first.
class DashboardTest : public guitest::DeviceTreeTest {
protected:
    void SetUp() override
    {
        DeviceTreeTest::SetUp();
        dashboard = new DashboardPanel(panel);
        FillPanel(dashboard);
        guitest::Pump();
        // Bound after the pump, so the page changes posted while the dashboard was being built are
        // already delivered and do not land in the vector.
        dashboard->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED,
                        [this](wxBookCtrlEvent& e) { changes.push_back(e.GetSelection()); });
    }
    // As a member it is constructed before SetUp runs, so it is in place when the dashboard is
    // built.
    guitest::InSourceDir inSource;
    DashboardPanel* dashboard = nullptr;
    std::vector<int> changes;
};

TEST_F(DashboardTest, TwentyThreePagesInOrder)
{
    // The position in this array is the page number. Equal titles are separate pages, told apart
    // further down by channel count or class: 19, 20 and 21 are the output gains for 4, 6 and 8
    // channels.
    const char* titles[] = {
        "Presets",
        "Settings",
        "Ganging",
        "Security",
        "Local I/O",
        "Local I/O",
        "Local I/O",
        "Input Gain",
        "Input Gain",
        "Input Delay",
        "Input GEQ: %inlabel%",
        "Input PEQ: %inlabel%",
        "Input Compressor: %inlabel%",
        "Mix Matrix",
        "Routing Matrix",
        "Output Delay",
        "Driver Alignment",
        "Output X-Over: %outlabel%",
        "Output PEQ: %outlabel%",
        "Output Gain",
        "Output Gain",
        "Output Gain",
        "Output Limiter: %outlabel%",
    };
    InvisibleBook* book = dashboard->m_book;
    ASSERT_EQ(book->GetPageCount(), std::size(titles));
    ASSERT_EQ(book->GetPageCount(), size_t(DashboardPanel::kPageCount));
    for (size_t i = 0; i < std::size(titles); ++i) {
        // ChangeSelection, by wxWidgets convention, switches without sending page events. Visiting
        // every page here also means the casts below look at pages that have been selected once.
        book->ChangeSelection(i);
        // The labels in percent signs are compared as they stand, since the book keeps the title
        // unexpanded.
        EXPECT_EQ(book->GetCurrentPageText(), titles[i]) << i;
        EXPECT_EQ(book->GetPage(i)->GetParent(), book);
        // The ganging page is an OpenGL pane; the others are decorated panes.
        if (i == 2)
            EXPECT_NE(dynamic_cast<GangPanel*>(book->GetPage(i)), nullptr);
        else
            EXPECT_NE(dynamic_cast<DecoratedPanel*>(book->GetPage(i)), nullptr) << i;
    }
    // The gain and delay pages hold their panes.
    const std::pair<int, int> gainIn[] = {{7, 2}, {8, 4}}, gainOut[] = {{19, 4}, {20, 6}, {21, 8}};
    for (auto [index, channels] : gainIn) {
        auto* pane = dynamic_cast<GainInPanel*>(book->GetPage(index));
        ASSERT_NE(pane, nullptr) << index;
        EXPECT_EQ(pane->ChannelCount(), channels);
    }
    for (auto [index, channels] : gainOut) {
        auto* pane = dynamic_cast<GainOutPanel*>(book->GetPage(index));
        ASSERT_NE(pane, nullptr) << index;
        EXPECT_EQ(pane->ChannelCount(), channels);
    }
    const std::pair<int, int> delays[] = {{9, 4}, {15, 8}, {16, 8}};
    for (auto [index, channels] : delays) {
        auto* pane = dynamic_cast<DelayPanel*>(book->GetPage(index));
        ASSERT_NE(pane, nullptr) << index;
        EXPECT_EQ(pane->ChannelCount(), channels);
    }
    // Page 16 is the driver alignment, whose record has no speed of sound setting (see
    // DelayRecords), so the fixed 343 m/s applies.
    EXPECT_EQ(dynamic_cast<DelayPanel*>(book->GetPage(16))->SpeedOfSound(), 343.0);
    EXPECT_NE(dynamic_cast<MixMtxPanel*>(book->GetPage(13)), nullptr);
    EXPECT_NE(dynamic_cast<RoutingPanel*>(book->GetPage(14)), nullptr);
    EXPECT_NE(dynamic_cast<SecurityPanel*>(book->GetPage(3)), nullptr);
    EXPECT_NE(dynamic_cast<CompPanel*>(book->GetPage(12)), nullptr);
    EXPECT_NE(dynamic_cast<LimiterPanel*>(book->GetPage(22)), nullptr);
    // The three local I/O pages: processors, the K³ 48, the amplifiers.
    auto* processors = dynamic_cast<LocalIO*>(book->GetPage(4));
    ASSERT_NE(processors, nullptr);
    // A cast to LocalIO also succeeds for classes derived from it, so the K3LocalIO case is ruled
    // out separately.
    EXPECT_EQ(dynamic_cast<K3LocalIO*>(processors), nullptr);
    EXPECT_NE(dynamic_cast<K3LocalIO*>(book->GetPage(5)), nullptr);
    EXPECT_NE(dynamic_cast<AmpIO*>(book->GetPage(6)), nullptr);
}

TEST_F(DashboardTest, PageEightShownAtStartAndSelectionEvents)
{
    InvisibleBook* book = dashboard->m_book;
    EXPECT_EQ(book->GetSelection(), 8);
    EXPECT_EQ(book->GetCurrentPageText(), "Input Gain");
    // Exactly one page may be visible; a second one left shown would fail here.
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        EXPECT_EQ(book->GetPage(i)->IsShown(), i == 8) << i;

    struct Step {
        int value;  // as the main frame passes "Current function" (-1: unreadable)
        int shown;
        std::vector<int> events;
    };
    // The rows run in order on one book, each starting from the page the row before left: -1 and
    // 23 are expected to leave 15 showing because the second row selected it.
    const Step steps[] = {
        {8, 8, {}},      // the current page again
        {15, 15, {15}},  // another page: one event
        {-1, 15, {}},    // a failed read
        {23, 15, {}},    // past the last page
        {22, 22, {22}}, {0, 0, {0}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        changes.clear();
        // Converted to size_t, -1 becomes the largest value, so it is out of range in the same way
        // as 23.
        book->SetSelection(static_cast<size_t>(s.value));
        guitest::Pump();
        EXPECT_EQ(book->GetSelection(), s.shown);
        // Comparing the whole vector catches a doubled event as well as a missing one.
        EXPECT_EQ(changes, s.events);
        EXPECT_TRUE(book->GetPage(s.shown)->IsShown());
    }
}

TEST_F(DashboardTest, DelayRecords)
{
    struct Expected {
        DelayPanelConfig config;
        const char* title;
        bool speedOfSound, needsSampleRate;
        int firstId;
        std::vector<const char*> units;
        int channels;
        char first;
        // A reference and two pointers into the shared name and path tables, so the rows hold no
        // copies.
        const gum::PathName& delayName;
        const gum::Path* channelPaths;
        const gum::Path* labelPaths;
        // In the order of the units. For the driver alignment the three limits are one distance:
        // 30 ms at 343 m/s is 10.29 m, or 1029 cm, and 1029 / 2.54 gives 405.12 inches.
        DelayUnitRange ranges[3];
    };
    const Expected rows[] = {
        {DelayPanelConfig::InputDelay(),
         "Input delays",
         true,
         true,
         6399,
         {"Milliseconds", "Metres", "Feet"},
         4,
         'A',
         kNameDelay,
         kPathIn,
         kPathLocalIoInLabel,
         {{1500.0, 0.01, 2}, {550.0, 0.01, 2}, {1800.0, 0.01, 2}}},
        {DelayPanelConfig::OutputDelay(),
         "Output delays",
         true,
         false,
         6499,
         {"Milliseconds", "Metres", "Feet"},
         8,
         '1',
         kNameDelay,
         kPathOut,
         kPathLocalIoOutLabel,
         {{1500.0, 0.01, 2}, {550.0, 0.01, 2}, {1800.0, 0.01, 2}}},
        {DelayPanelConfig::DriverAlignment(),
         "Driver alignment",
         false,
         false,
         6599,
         {"Milliseconds", "Centimetres", "Inches"},
         8,
         '1',
         kNameDrvAlign,
         kPathOut,
         kPathLocalIoOutLabel,
         {{30.0, 0.001, 3}, {1029.0, 0.1, 1}, {405.12, 0.1, 1}}},
    };
    for (const Expected& e : rows) {
        const DelayPanelConfig& c = e.config;
        SCOPED_TRACE(e.title);
        EXPECT_EQ(c.title, e.title);
        EXPECT_EQ(c.speedOfSound, e.speedOfSound);
        EXPECT_EQ(c.needsSampleRate, e.needsSampleRate);
        EXPECT_EQ(c.firstId, e.firstId);
        // Has to stop the test on a difference, because the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(c.unitNames.size(), e.units.size());
        for (size_t i = 0; i < e.units.size(); ++i)
            EXPECT_EQ(c.unitNames[i], e.units[i]);
        EXPECT_EQ(c.channelCount, e.channels);
        EXPECT_EQ(c.firstChannel, e.first);
        EXPECT_TRUE(c.delayName == e.delayName);
        // Compares addresses, not contents: a record must point at the shared table itself, and an
        // equal copy would fail.
        EXPECT_EQ(c.channelPaths, e.channelPaths);
        EXPECT_EQ(c.labelPaths, e.labelPaths);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(c.ranges[i].maximum, e.ranges[i].maximum);
            EXPECT_EQ(c.ranges[i].increment, e.ranges[i].increment);
            EXPECT_EQ(c.ranges[i].decimals, e.ranges[i].decimals);
        }
    }
    // The paths the records point to name the channels and their labels.
    const DelayPanelConfig in = DelayPanelConfig::InputDelay();
    // Index 3 is the fourth input, D. A colon separates element from property, so a channel path,
    // which has no property, ends in one.
    EXPECT_EQ(in.channelPaths[3].ToString(), "Audio/Inputs/In D:");
    EXPECT_EQ(in.labelPaths[0].ToString(), "Audio/Local IO/Inputs:Label In A");
    // The output delay record points to the same two tables, as the rows above require, so
    // checking them through this record covers both.
    const DelayPanelConfig out = DelayPanelConfig::DriverAlignment();
    EXPECT_EQ(out.channelPaths[7].ToString(), "Audio/Outputs/Out 8:");
    EXPECT_EQ(out.labelPaths[7].ToString(), "Audio/Local IO/Outputs:Label Out 8");
}

// The dashboard shows its first page without waiting for the others: only
// the two input gain pages are made with it; the rest follow by themselves
// in idle time once the window is up, without a page change, and a page
// made after a device was selected and changed shows that device's values.
TEST_F(DashboardTest, OtherPagesFollowByThemselves)
{
    const gum::Path device = AddDevice(1, "LATE");
    ASSERT_TRUE(device.Size());
    gum::Tree* tree = gum::Tree::Get();
    // A second dashboard beside the fixture's, because that one has already been through a pump
    // and may have made more pages.
    auto* fresh = new DashboardPanel(panel);
    InvisibleBook* book = fresh->m_book;
    // Counted before events are processed again, so only windows made by the constructor are
    // included.
    EXPECT_EQ(book->GetChildren().size(), 2u) << "pages made with the pane";
    EXPECT_EQ(book->GetSelection(), DashboardPanel::kFirstPage);
    // The dashboard's own page changes (those of books inside pages, which
    // pages make as they are built, rise through it too): the two that the
    // pane posted as it appended pages 7 and 8 selected, nothing more.
    std::vector<int> events;
    // Bound before anything is pumped, unlike in SetUp, so the two posted changes are still queued
    // and arrive here.
    fresh->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, [&](wxBookCtrlEvent& e) {
        if (e.GetEventObject() == book)
            events.push_back(e.GetSelection());
    });

    tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("LATE"));
    gum::Proxy writer;
    writer.SetLevel(7);
    ASSERT_TRUE(gum::GuardedSet<double>(tree, 7, &writer,
                                        device + gum::Path("Audio/Outputs/Out 8/Gain", "Gain"),
                                        &gum::Property::SetValue, -12.0));
    // Online before the pages exist: pages made later enable their controls
    // without waiting for another change.
    ASSERT_TRUE(gum::GuardedSet<bool>(tree, 7, &writer, device + gum::Path("About", "Online"),
                                      &gum::Property::SetValue, true));

    fresh->SetSize(panel->GetClientSize());
    // Nothing selects a page from here on, so the missing pages can only come from the dashboard's
    // own work while WaitFor runs.
    EXPECT_TRUE(guitest::WaitFor([&] { return book->GetChildren().size() == book->GetPageCount(); }))
        << book->GetChildren().size() << " of " << book->GetPageCount() << " pages made";
    // Making pages in the background must move neither the selection nor the visible page, and
    // must add no event to the two posted ones.
    EXPECT_EQ(book->GetSelection(), DashboardPanel::kFirstPage);
    EXPECT_EQ(events, (std::vector<int>{7, 8}));
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        EXPECT_EQ(book->GetPage(i)->IsShown(), int(i) == DashboardPanel::kFirstPage) << i;
    auto* gains = dynamic_cast<GainOutPanel*>(book->GetPage(21));
    ASSERT_NE(gains, nullptr);
    // Fader index 7 is Out 8. Its -12 was written before this page existed, so the page must have
    // read it from the tree when it was made.
    EXPECT_DOUBLE_EQ(gains->GainFaders()[7]->GetValue(), -12.0);
    // Waited for, because the controls may be enabled a little after the page is made.
    EXPECT_TRUE(guitest::WaitFor([&] { return gains->GainFaders()[7]->IsEnabled(); }))
        << "a page made after the device came online keeps its controls disabled";
    // The handler bound above refers to local variables of this test, so the dashboard has to go
    // before they do.
    fresh->Destroy();
    tree->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern(""));
}

}  // namespace
