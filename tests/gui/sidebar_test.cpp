// The device side bar and its thumbnails: what a thumbnail shows for each
// state of its device, selection by mouse and keyboard, layout and
// scrolling, the blink of locating devices, reordering by dragging, and the
// deferred rebuilds and repaints that keep it fluid.
#include "tests/gui/sidebar_fixture.h"

#include <cmath>

#include <wx/dcmemory.h>

#include "gum/health.h"

using namespace sidebartest;

// --- thumbnail ---------------------------------------------------------------

TEST_F(SideBarTest, ThumbnailShowsTheStateOfItsDevice)
{
    // One row for each state. The set function changes the properties of a device whose thumbnail
    // already exists, so the rows test the reaction to a change and not what is read when the
    // thumbnail is built.
    struct Case {
        const char* name;
        int model;
        std::function<void(const gum::Path&)> set;
        std::function<void(ThumbSorvaniK&)> check;
    };
    const Case cases[] = {
        {"online 4x8: 12 meters, no status text", 1,
         [](const gum::Path& d) { Put(About(d, "Online"), true); },
         [](ThumbSorvaniK& t) {
             // MeterShown yields a bool, so the sum counts the visible meters: 4 inputs and 8
             // outputs make 12. Its first argument picks the side, false for inputs and true for
             // outputs.
             int meters = 0;
             for (unsigned i = 0; i < 4; ++i)
                 meters += t.MeterShown(false, i);
             for (unsigned j = 0; j < 8; ++j)
                 meters += t.MeterShown(true, j);
             EXPECT_EQ(meters, 12);
             EXPECT_FALSE(t.OfflineShown());
             EXPECT_FALSE(t.VirtualShown());
         }},
        {"going offline hides the meters and shows OFFLINE", 1,
         [](const gum::Path& d) {
             // The device goes through online first so that there are meters to hide. "First init"
             // is cleared before Online drops, and the Screenshot test clears it for its offline
             // device too.
             Put(About(d, "Online"), true);
             Put(About(d, "First init"), false);
             Put(About(d, "Online"), false);
         },
         [](ThumbSorvaniK& t) {
             EXPECT_TRUE(t.OfflineShown());
             EXPECT_FALSE(t.MeterShown(false, 0));
             EXPECT_FALSE(t.MeterShown(true, 7));
         }},
        {"virtual whatever Online says", 3,
         [](const gum::Path& d) {
             // Online is left true on purpose: the virtual flag wins, so neither the OFFLINE text
             // nor the meters appear.
             Put(About(d, "Online"), true);
             Put(About(d, "Virtual device"), true);
         },
         [](ThumbSorvaniK& t) {
             EXPECT_TRUE(t.VirtualShown());
             EXPECT_FALSE(t.OfflineShown());
             EXPECT_FALSE(t.MeterShown(false, 0));
             EXPECT_TRUE(t.IsVirtual());
         }},
        {"input B muted", 1, [](const gum::Path& d) { Put(At(d, "Audio/Inputs/In B/Mute", "Mute"), true); },
         [](ThumbSorvaniK& t) {
             // In B is channel index 1. Its label turns white while muted, and the neighbouring In
             // A has to stay black, which shows that the change reaches the right channel.
             EXPECT_TRUE(t.MuteShown(false, 1));
             EXPECT_EQ(t.ChannelLabelColour(false, 1), *wxWHITE);
             EXPECT_FALSE(t.MuteShown(false, 0));
             EXPECT_EQ(t.ChannelLabelColour(false, 0), *wxBLACK);
         }},
        {"input B unmuted again", 1,
         [](const gum::Path& d) {
             Put(At(d, "Audio/Inputs/In B/Mute", "Mute"), true);
             Put(At(d, "Audio/Inputs/In B/Mute", "Mute"), false);
         },
         [](ThumbSorvaniK& t) {
             EXPECT_FALSE(t.MuteShown(false, 1));
             EXPECT_EQ(t.ChannelLabelColour(false, 1), *wxBLACK);
         }},
        {"output 3 below the threshold", 1,
         [](const gum::Path& d) {
             // An output meter shows the peak relative to the limiter's threshold: -12 - (-6) =
             // -6.
             Put(At(d, "Audio/Outputs/Out 3/Limiter", "Peak Threshold"), -6.0);
             Put(At(d, "Audio/Outputs/Out 3/Meter", "Peak"), -12.0);
         },
         [](ThumbSorvaniK& t) { EXPECT_DOUBLE_EQ(t.MeterLevel(true, 2), -6.0); }},
        {"output 3 above the threshold is clamped to 0", 1,
         [](const gum::Path& d) {
             // Here -1 - (-6) = 5, above the top of the scale, so the level stops at 0.
             Put(At(d, "Audio/Outputs/Out 3/Limiter", "Peak Threshold"), -6.0);
             Put(At(d, "Audio/Outputs/Out 3/Meter", "Peak"), -1.0);
         },
         [](ThumbSorvaniK& t) { EXPECT_DOUBLE_EQ(t.MeterLevel(true, 2), 0.0); }},
        {"output 3 far below is clamped to -80", 1,
         [](const gum::Path& d) {
             // The threshold of 0 leaves the peak as it is, and -100 lies under the bottom of the
             // scale, so the level stops at -80.
             Put(At(d, "Audio/Outputs/Out 3/Limiter", "Peak Threshold"), 0.0);
             Put(At(d, "Audio/Outputs/Out 3/Meter", "Peak"), -100.0);
         },
         [](ThumbSorvaniK& t) { EXPECT_DOUBLE_EQ(t.MeterLevel(true, 2), -80.0); }},
        {"a critical code shows the critical sign", 1,
         [](const gum::Path& d) {
             // One code with the critical bit is enough, even when a plain warning comes before it
             // in the set.
             Put(About(d, "Health"),
                 gum::HealthCodes{HealthKindBattery, HealthCritical | HealthKindTemperature});
         },
         [](ThumbSorvaniK& t) { EXPECT_EQ(t.HealthImage(), ThumbSorvaniK::kImageCritical); }},
        {"warning codes only show the warning sign", 1,
         [](const gum::Path& d) { Put(About(d, "Health"), gum::HealthCodes{HealthKindBattery}); },
         [](ThumbSorvaniK& t) { EXPECT_EQ(t.HealthImage(), ThumbSorvaniK::kImageWarning); }},
        {"an empty set hides the sign", 1,
         [](const gum::Path& d) {
             // The sign is raised first, so the empty set has something to hide. -1 means that no
             // image is shown.
             Put(About(d, "Health"), gum::HealthCodes{HealthKindBattery});
             Put(About(d, "Health"), gum::HealthCodes{});
         },
         [](ThumbSorvaniK& t) { EXPECT_EQ(t.HealthImage(), -1); }},
        {"Sorvani-M2 never locates", 2, [](const gum::Path& d) { Put(About(d, "Locate"), true); },
         [](ThumbSorvaniK& t) {
             EXPECT_FALSE(t.CanLocate());
             EXPECT_FALSE(t.IsLocating());
         }},
        {"other models locate", 1, [](const gum::Path& d) { Put(About(d, "Locate"), true); },
         [](ThumbSorvaniK& t) { EXPECT_TRUE(t.IsLocating()); }},
        {"the label is shown", 1, [](const gum::Path& d) { Put(About(d, "Label"), wxString("Stage left")); },
         [](ThumbSorvaniK& t) { EXPECT_EQ(t.GetLabel(), "Stage left"); }},
    };
    // Numbers the device names and is also the index of the newest thumbnail, because the devices
    // of earlier rows stay in the list.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gum::Path d = Device(c.model, wxString::Format("DEV%02d", n));
        ThumbSorvaniK& t = *Thumb(n++);
        // No event loop runs between set and check: a thumbnail takes over property values inside
        // the tree's notification, and only the repaint is deferred.
        c.set(d);
        c.check(t);
    }
}

// A label that cannot be read gives an empty name, not "No name".
TEST_F(SideBarTest, UnreadableLabelShowsAnEmptyName)
{
    // AddDevice does not pump, so no thumbnail exists yet. The read level can thus be raised
    // before the side bar reads the label for the first time.
    const gum::Path d = AddDevice(1, "A");
    ASSERT_TRUE(gum::Tree::Get()->SetPropertyReadLevel(8, nullptr, About(d, "Label"), 7u));
    guitest::Pump();
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Thumb(0)->GetLabel(), "");
}

// Columns are 12 canvas units apart, with 24 between the last input and the first output. In each
// row the first and last column lie evenly around x = 152, for example (80 + 224) / 2 for 4 x 8
// and (104 + 200) / 2 for 2 x 6.
TEST_F(SideBarTest, ChannelColumnsAreCentredUnderTheName)
{
    struct Case {
        int model;
        std::vector<double> inputs, outputs;
    };
    const Case cases[] = {
        {1, {80, 92, 104, 116}, {140, 152, 164, 176, 188, 200, 212, 224}},  // 4 x 8
        {0, {104, 116}, {140, 152, 164, 176, 188, 200}},                    // 2 x 6
        {4, {104, 116, 128, 140}, {164, 176, 188, 200}},                    // 4 x 4
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Device(c.model, wxString::Format("D%d", n));
        const ThumbSorvaniK& t = *Thumb(n++);
        // The sizes of the expected lists double as the expected channel counts, and a mismatch
        // ends the test before a column is looked up.
        ASSERT_EQ(t.InputCount(), c.inputs.size());
        ASSERT_EQ(t.OutputCount(), c.outputs.size());
        for (unsigned i = 0; i < c.inputs.size(); ++i)
            EXPECT_EQ(t.ColumnX(false, i), c.inputs[i]) << i;
        for (unsigned j = 0; j < c.outputs.size(); ++j)
            EXPECT_EQ(t.ColumnX(true, j), c.outputs[j]) << j;
    }
}

// --- side bar ------------------------------------------------------------------

TEST_F(SideBarTest, FirstDeviceIsSelectedAndPublished)
{
    // -1 stands for no selection, the state of an empty side bar.
    EXPECT_EQ(bar->GetSelectedIndex(), -1);
    Device(1, "AMP1");
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(bar->GetSelectedIndex(), 0);
    EXPECT_EQ(SelectedVariable(), "AMP1");
    // Colour role 10 is that of a selected thumbnail; an unselected one that is not blinking has
    // role 3 in the blink test below.
    EXPECT_EQ(Thumb(0)->GetColourRole(), 10);
    Device(1, "AMP2");
    EXPECT_EQ(bar->GetSelectedIndex(), 0) << "a later device does not take the selection";
    EXPECT_EQ(SelectedVariable(), "AMP1");
}

// Devices arriving inside notifications are built after the event, once for
// all of them, and a device that kept its place keeps its thumbnail.
TEST_F(SideBarTest, RebuildRunsAfterTheNotificationAndKeepsUnmovedThumbnails)
{
    // AddDevice instead of Device, because Device pumps after each one and would hide whether the
    // rebuild is deferred.
    AddDevice(1, "A");
    AddDevice(0, "B");
    EXPECT_EQ(Count(), 0) << "nothing is built inside the notification";
    guitest::Pump();
    ASSERT_EQ(Count(), 2);
    // The addresses are kept to compare identity later: a thumbnail that was built anew would have
    // lost its state even if it looked the same.
    const ElementThumb* first = Thumb(0);
    const ElementThumb* second = Thumb(1);
    Device(4, "C");
    ASSERT_EQ(Count(), 3);
    EXPECT_EQ(Thumb(0), first);
    EXPECT_EQ(Thumb(1), second);
    EXPECT_EQ(ThumbOrder(), (std::vector<wxString>{"A", "B", "C"}));
}

TEST_F(SideBarTest, ElementsOfNoModelGetNoThumbnail)
{
    gum::Tree* tree = gum::Tree::Get();
    const gum::ElementPtr odd = gum::Tree::CreateElement("ODD", "Toaster");
    // Inserted straight into the devices element with a type that belongs to no device model. No
    // pump follows, so ODD and W44 reach the side bar in one rebuild.
    ASSERT_TRUE(gum::Tree::InsertElement(*tree->GetElement(gum::DevicesPath), odd));
    Device(5, "W44");
    // ODD comes first in the tree yet takes no slot, so a thumbnail's index can differ from its
    // element's position among the devices.
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Thumb(0)->GetPath().GetLast().Text(), "W44");
}

TEST_F(SideBarTest, UpWrapsAndEnterSelectsOnce)
{
    for (const char* name : {"A", "B", "C"})
        Device(1, name);
    // Selection and keyboard focus are separate indices. The arrow keys move the focus, here 1 to
    // 0 to 2, and Enter makes the focused device the selected one.
    bar->SelectDevice(1);
    bar->SetFocusIndex(1);
    guitest::KeyDown(bar, WXK_UP);
    EXPECT_EQ(bar->GetFocusIndex(), 0);
    guitest::KeyDown(bar, WXK_UP);
    EXPECT_EQ(bar->GetFocusIndex(), 2) << "wraps from the first to the last";
    EXPECT_TRUE(Thumb(2)->IsFocused());
    EXPECT_FALSE(Thumb(0)->IsFocused());

    guitest::KeyDown(bar, WXK_RETURN);
    EXPECT_EQ(bar->GetSelectedIndex(), 2);
    EXPECT_EQ(SelectedVariable(), "C");

    // Held Enter repeats key-down events: they select nothing more.
    guitest::KeyDown(bar, WXK_DOWN);
    EXPECT_EQ(bar->GetFocusIndex(), 0);
    // No key-up has come since the last Enter, so this one counts as a repeat: the focus is on 0
    // but the selection stays at 2. The KeyUp below makes Enter work again.
    guitest::KeyDown(bar, WXK_RETURN);
    EXPECT_EQ(bar->GetSelectedIndex(), 2);
    guitest::KeyUp(bar, WXK_RETURN);
    guitest::KeyDown(bar, WXK_RETURN);
    EXPECT_EQ(bar->GetSelectedIndex(), 0);
    EXPECT_EQ(SelectedVariable(), "A");
}

TEST_F(SideBarTest, EnterWithoutDevicesDoesNothing)
{
    // With no thumbnails the focus is -1, and Enter must not use that as an index.
    guitest::KeyDown(bar, WXK_RETURN);
    EXPECT_EQ(bar->GetSelectedIndex(), -1);
    EXPECT_EQ(bar->GetFocusIndex(), -1);
}

TEST_F(SideBarTest, ClickSelectsAndPostsTheSelectionEvent)
{
    for (const char* name : {"A", "B", "C"})
        Device(1, name);
    // Bound after the devices were added, so that the automatic selection of the first one is not
    // counted. The handler sits on the frame and not on the side bar, which requires the event to
    // propagate.
    int events = 0, index = -1;
    frame->Bind(EVT_ELEMENTSELECTOR, [&](ElementSelectorEvent& e) {
        ++events;
        index = e.GetIndex();
    });
    guitest::Click(bar, Centre(2));
    EXPECT_EQ(bar->GetSelectedIndex(), 2);
    EXPECT_EQ(SelectedVariable(), "C");
    EXPECT_EQ(events, 1) << "the event travels up to the frame";
    EXPECT_EQ(index, 2);

    // Hovering is independent of the selection. Leaving the window has to clear both the side
    // bar's index and the flag in the thumbnail, or the highlight would stay.
    guitest::Move(bar, Centre(1));
    EXPECT_EQ(bar->GetHoverIndex(), 1);
    EXPECT_TRUE(Thumb(1)->IsHovered());
    guitest::Leave(bar);
    EXPECT_EQ(bar->GetHoverIndex(), -1);
    EXPECT_FALSE(Thumb(1)->IsHovered());
}

// A side bar too small for its list: twelve thumbnails of 75 units make a canvas 900 high and 250
// wide, shown in a window of 200 by 500.
class TallListTest : public SideBarTest {
protected:
    void SetUp() override
    {
        SideBarTest::SetUp();
        // The qualified call looks SetSize up in wxWindow, so a function of that name in the side
        // bar's class cannot hide the overload with width and height.
        bar->wxWindow::SetSize(200, 500);
        for (int i = 0; i < 12; ++i)
            Device(i % 6, wxString::Format("D%02d", i));
        guitest::Pump();
    }
};

TEST_F(TallListTest, TwelveDevicesScrollOneThumbnailPerStep)
{
    ASSERT_EQ(Count(), 12);
    const int w = bar->ScrollBarWidth();
    // The canvas is scaled to the width left beside the scroll bar, keeping its 250 to 900
    // proportions. A scroll bar 17 pixels wide, for example, leaves 183 pixels and a height of
    // 658.
    const int p = static_cast<int>((200 - w) / (250.0 / 900));
    // Even at the full width the list would be 720 pixels high, more than the 500 available, so
    // the scroll bar is needed.
    EXPECT_EQ(static_cast<int>(200 / (250.0 / 900)), 720);
    EXPECT_EQ(bar->GetVirtualSize().y, p);
    int xRate, yRate;
    bar->GetScrollPixelsPerUnit(&xRate, &yRate);
    // A rate of 0 switches horizontal scrolling off; the width fits by scaling.
    EXPECT_EQ(xRate, 0);
    // One scroll unit is one thumbnail in whole pixels, rounded down: a height of 658 gives 658 *
    // 75 / 900 = 54. GetViewStart counts in these units.
    EXPECT_EQ(yRate, static_cast<int>(p * 75 / 900.0));
    EXPECT_TRUE(bar->HasScrollbar(wxVERTICAL));

    // The wheel: one notch up or down is one thumbnail; half notches add up.
    guitest::Wheel(bar, wxPoint(50, 50), -120);
    EXPECT_EQ(bar->GetViewStart().y, 1);
    guitest::Wheel(bar, wxPoint(50, 50), 120);
    EXPECT_EQ(bar->GetViewStart().y, 0);
    // Half a notch is less than a step, so the view stays. Its remainder is kept, and the second
    // half completes -120 and moves the view by one.
    guitest::Wheel(bar, wxPoint(50, 50), -60);
    EXPECT_EQ(bar->GetViewStart().y, 0);
    guitest::Wheel(bar, wxPoint(50, 50), -60);
    EXPECT_EQ(bar->GetViewStart().y, 1);
}

TEST_F(TallListTest, PaintDrawsOnlyTheThumbnailsInView)
{
    const wxSize client = bar->GetClientSize();
    wxBitmap bitmap(client);
    wxMemoryDC dc(bitmap);
    bar->PaintTo(dc);
    const double pitch = 75 * bar->GetMatrix().sy;
    // An upper bound: the thumbnails that fill 500 pixels, rounded up, plus one more because both
    // the top and the bottom one can be cut off. A pitch of 55 pixels gives 10 + 1 = 11, still
    // under twelve.
    const int inView = static_cast<int>(std::ceil(500 / pitch)) + 1;
    // Without this lower bound, a paint that drew nothing at all would pass the two checks below.
    EXPECT_GT(bar->LastDrawnThumbs(), 0);
    EXPECT_LE(bar->LastDrawnThumbs(), inView);
    EXPECT_LT(bar->LastDrawnThumbs(), 12);
    // Scrolled to the end, the first thumbnails are left out.
    bar->Scroll(0, 100);
    // Unit 100 is far beyond twelve thumbnails; wxWidgets limits the position to the end of the
    // virtual area.
    bar->PaintTo(dc);
    EXPECT_LE(bar->LastDrawnThumbs(), inView);
    EXPECT_TRUE(bar->IsScrollbarShown(wxVERTICAL));
}

TEST_F(SideBarTest, ShortListHasNoScrollBar)
{
    // Two thumbnails are 150 units high and fit into the window's 600 pixels, so no width is lost
    // to a scroll bar and the 250 units map to 250 pixels.
    for (const char* name : {"A", "B"})
        Device(1, name);
    // The full width: one canvas unit is one pixel, 150 pixels high.
    EXPECT_DOUBLE_EQ(bar->GetMatrix().sx, 1.0);
    EXPECT_DOUBLE_EQ(bar->GetMatrix().sy, 1.0);
    EXPECT_FALSE(bar->IsScrollbarShown(wxVERTICAL));
}

TEST_F(SideBarTest, LocatingDeviceBlinksEveryFifthTickAlsoWhenSelected)
{
    // A is the first device and therefore selected, so its blink has to alternate with the
    // selection colour, role 10, and not with the normal role 3.
    const gum::Path a = Device(1, "A", true);
    Device(1, "B", true);
    Put(About(a, "Locate"), true);
    ASSERT_EQ(bar->GetSelectedIndex(), 0);
    std::vector<int> roles;
    // The fixture has stopped the timer, so each call is exactly one tick and the sequence of
    // roles can be predicted.
    for (int tick = 1; tick <= 10; ++tick) {
        bar->Tick();
        roles.push_back(Thumb(0)->GetColourRole());
        EXPECT_EQ(Thumb(1)->GetColourRole(), 3) << "a device not locating does not blink";
    }
    // The colour flips at ticks 5 and 10: four ticks in the selection colour, five in the lit role
    // 9, then the selection colour again.
    EXPECT_EQ(roles, (std::vector<int>{10, 10, 10, 10, 9, 9, 9, 9, 9, 10}));
}

TEST_F(SideBarTest, MeterChangeRepaintsAtTheNextTickNotAtOnce)
{
    const gum::Path a = Device(1, "A", true);
    // Building the thumbnails leaves a repaint pending. It has to be used up here, or the count
    // taken next would be one short of what the meter change causes.
    bar->Tick();  // whatever the build left to draw
    const int before = bar->RedrawCount();
    Put(At(a, "Audio/Inputs/In A/Meter", "Peak"), -20.0);
    guitest::Pump();
    // The value reaches the thumbnail at once; what waits for the tick is the drawing. This lets
    // several changes between two ticks share one repaint.
    EXPECT_DOUBLE_EQ(Thumb(0)->MeterLevel(false, 0), -20.0);
    EXPECT_EQ(bar->RedrawCount(), before) << "no repaint before the tick";
    EXPECT_TRUE(bar->IsRedrawNeeded());
    bar->Tick();
    EXPECT_EQ(bar->RedrawCount(), before + 1);
    bar->Tick();
    EXPECT_EQ(bar->RedrawCount(), before + 1) << "nothing changed, nothing drawn";
}

TEST_F(SideBarTest, TimerRunsOnlyWhileARepaintOrABlinkIsDue)
{
    // A second side bar on its real timer.
    auto* live = new ElementSelector(panel, wxID_ANY, wxPoint(260, 0), wxSize(250, 600));
    const gum::Path a = Device(1, "A", true);
    // Pumps until the timer stops, for at most 200 rounds of 5 ms sleep. The limit turns a timer
    // that keeps running into a failed check and not into a test that hangs.
    auto waitStopped = [&] {
        for (int i = 0; i < 200 && live->IsTimerRunning(); ++i) {
            guitest::Pump();
            wxMilliSleep(5);
        }
        return !live->IsTimerRunning();
    };
    EXPECT_TRUE(waitStopped()) << "idle: no timer";

    // A meter change wakes it; it repaints once and stops again.
    const int before = live->RedrawCount();
    Put(At(a, "Audio/Inputs/In A/Meter", "Peak"), -20.0);
    guitest::Pump();
    // A single pump delivers the change but is not meant to last until the first tick, so the
    // timer is running while the repaint count is still the old one.
    EXPECT_TRUE(live->IsTimerRunning());
    EXPECT_EQ(live->RedrawCount(), before);
    EXPECT_TRUE(waitStopped());
    EXPECT_EQ(live->RedrawCount(), before + 1);

    // A locating device keeps it ticking for the blink; once it stops
    // locating the thumbnail gets its own colour back and the timer stops.
    Put(About(a, "Locate"), true);
    guitest::Pump();
    // Becomes 1 the first time the lit role 9 is seen, which also ends the loop. If the blink does
    // not come within 300 rounds it stays 0 and the check below fails.
    int lit = 0;
    for (int i = 0; i < 300 && lit == 0; ++i) {
        guitest::Pump();
        wxMilliSleep(5);
        lit += live->GetThumbs().at(0)->GetColourRole() == 9;
    }
    EXPECT_EQ(lit, 1) << "the blink's lit phase came";
    EXPECT_TRUE(live->IsTimerRunning());
    // Locating is switched off right after the lit phase was seen, so the side bar has to restore
    // the thumbnail's own colour and not just let the timer run out.
    Put(About(a, "Locate"), false);
    EXPECT_TRUE(waitStopped());
    // Role 10 again, because A is the first device and so is also the selected one in this side
    // bar.
    EXPECT_EQ(live->GetThumbs().at(0)->GetColourRole(), 10);
    live->Destroy();
}

TEST_F(SideBarTest, DraggingReordersTheDevices)
{
    // The boundary index counts the gaps between thumbnails in the list as it was before the drag.
    // Dragging A to boundary 2 drops it between B and C, where it ends at index 1 because its old
    // place closes up.
    struct Case {
        const char* name;
        int to;  // boundary index t the pointer is released at
        std::vector<wxString> order;
        int selected;
    };
    const Case cases[] = {
        {"between the second and the third", 2, {"B", "A", "C"}, 1},
        {"just below its own thumbnail: no change", 1, {"A", "B", "C"}, 0},
        {"below the last: to the end", 3, {"B", "C", "A"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"A", "B", "C"})
            Device(1, name);
        const double sy = bar->GetMatrix().sy;
        // One pixel past the boundary: at a scale of 1, boundary 2 is released at y = 2 * 75 + 1 =
        // 151.
        guitest::Drag(bar, Centre(0), wxPoint(100, static_cast<int>(c.to * 75 * sy) + 1));
        EXPECT_EQ(Order(), c.order);
        EXPECT_EQ(ThumbOrder(), c.order);
        EXPECT_EQ(bar->GetSelectedIndex(), c.selected);
        // The selection follows the device and not the slot, so the name stays A while the index
        // changes from case to case.
        EXPECT_EQ(SelectedVariable(), "A") << "the dragged device stays selected";
        EXPECT_FALSE(bar->HasInsertionMarker());
        // Order returns a copy of the names, so removing elements does not disturb the loop.
        for (const wxString& name : Order())
            gum::Tree::RemoveElement(*gum::Tree::Get()->GetElement(gum::DevicesPath), name);
        // Rebuilds at once instead of waiting for the deferred rebuild. The next case then starts
        // from an empty side bar, in which the new A is again the first device and gets selected.
        bar->RebuildThumbs();
    }
}

TEST_F(SideBarTest, RefusedMoveShowsAnErrorAndChangesNothing)
{
    for (const char* name : {"A", "B", "C"})
        Device(1, name);
    // The raised write level is what makes the tree refuse the move. The drag below is the one
    // that gives B, A, C in the previous test.
    ASSERT_TRUE(gum::Tree::Get()->SetElementWriteLevel(8, nullptr, gum::DevicesPath, 7u));
    // Answers the error message, which would otherwise wait for a user.
    guitest::ModalAnswers answers(wxID_OK);
    guitest::Drag(bar, Centre(0), wxPoint(100, static_cast<int>(2 * 75 * bar->GetMatrix().sy) + 1));
    ASSERT_EQ(answers.Dialogs().size(), 1u);
    EXPECT_EQ(answers.Dialogs()[0].title, "Error");
    EXPECT_TRUE(answers.Dialogs()[0].message.StartsWith("Could not reorder the devices: "))
        << answers.Dialogs()[0].message;
    EXPECT_EQ(Order(), (std::vector<wxString>{"A", "B", "C"}));
    EXPECT_EQ(ThumbOrder(), (std::vector<wxString>{"A", "B", "C"}));
    EXPECT_EQ(bar->GetSelectedIndex(), 0);
}

// The side bar as a user sees it: an online 4 x 8 with moving meters and a
// muted input (selected), an offline 2 x 6 (hovered), a virtual 4 x 4 and an
// online amplifier with a warning.
TEST_F(SideBarTest, Screenshot)
{
    const gum::Path a = Device(1, "A", true);
    Put(About(a, "Label"), wxString("Stage left"));
    Put(At(a, "Audio/Inputs/In B/Mute", "Mute"), true);
    // Different levels for In A to In D, so that meters assigned to the wrong channel would change
    // the picture.
    const double inputs[] = {-6, -40, -18, -70};
    for (unsigned i = 0; i < 4; ++i)
        Put(At(a, wxString::Format("Audio/Inputs/In %c/Meter", char('A' + i)), "Peak"), inputs[i]);
    for (unsigned j = 0; j < 8; ++j) {
        Put(At(a, wxString::Format("Audio/Outputs/Out %u/Limiter", j + 1), "Peak Threshold"), -6.0);
        // With the threshold at -6 the levels fall in steps of 5 from -8 + 6 = -2 at Out 1 to -43
        // + 6 = -37 at Out 8, giving a visible staircase.
        Put(At(a, wxString::Format("Audio/Outputs/Out %u/Meter", j + 1), "Peak"), -8.0 - 5.0 * j);
    }
    const gum::Path b = Device(0, "B");
    Put(About(b, "Label"), wxString("Delay tower"));
    Put(About(b, "First init"), false);
    const gum::Path c = Device(4, "C", true);
    Put(About(c, "Label"), wxString("Virtual device #1"));
    Put(About(c, "Virtual device"), true);
    const gum::Path d = Device(3, "D", true);
    Put(About(d, "Label"), wxString("Sub array"));
    // Without the critical bit this gives the warning sign.
    Put(About(d, "Health"), gum::HealthCodes{HealthKindTemperature});
    guitest::Move(bar, Centre(1));
    // The changes above have only marked the side bar for repainting. With the timer stopped, this
    // tick performs the repaint before the capture.
    bar->Tick();
    const wxImage shot = guitest::Capture(bar);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "side-bar"));
    // The selected thumbnail's body is in the selection highlight.
    EXPECT_EQ(Thumb(0)->GetColourRole(), 10);
    EXPECT_TRUE(Thumb(1)->IsHovered());
}
