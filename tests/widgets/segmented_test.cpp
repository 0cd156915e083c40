/*
 * Drives a SegmentedButtons control with synthetic mouse and key input and checks its hit testing,
 * selection, hover, locked look and best size. A selection made by the user is expected to reach
 * the frame as a combo box event, while tests write `selection` directly to change the state
 * without one. Painting is checked by capturing the control and comparing single pixels with theme
 * colours.
 */
#include "widgets/segmented.h"

#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

class Segments : public wtest::ThemedFrameTest {
protected:
    // The default width leaves a remainder: 100 / 3 gives segments of 33 pixels starting at 0, 33
    // and 66, and pixel 99 belongs to none.
    SegmentedButtons* Make(int width = 100)
    {
        const wxString labels[] = {"Off", "On", "Auto"};
        auto* s = new SegmentedButtons(panel, 55, labels, 3);
        s->SetSize(0, 0, width, 30);
        guitest::Pump();
        return s;
    }
};

TEST_F(Segments, ClicksAndKeysSelectOnceWithAnEvent)
{
    SegmentedButtons* s = Make();
    wtest::EventLog<> selected(frame, wxEVT_COMBOBOX);
    EXPECT_EQ(s->SegmentWidth(), 33);
    EXPECT_EQ(s->SegmentAt(32), 0);
    EXPECT_EQ(s->SegmentAt(33), 1);
    EXPECT_EQ(s->SegmentAt(66), 2);
    EXPECT_EQ(s->SegmentAt(99), -1);  // the remainder strip

    guitest::Click(s, {40, 10});
    ASSERT_EQ(selected.Count(), 1u);
    EXPECT_EQ(selected.events[0].GetInt(), 1);
    EXPECT_EQ(selected.events[0].GetId(), 55);
    // 50 / 33 is segment 1 again, which is already selected, so no second event may come.
    guitest::Click(s, {50, 10});
    guitest::Click(s, {99, 10});  // no segment there
    EXPECT_EQ(selected.Count(), 1u);
    EXPECT_EQ(s->selection, 1);

    guitest::KeyDown(s, WXK_RIGHT);
    guitest::KeyDown(s, WXK_RIGHT);  // at the last: nothing
    EXPECT_EQ(s->selection, 2);
    s->selection = 0;  // written by a bound control: no event
    guitest::KeyDown(s, WXK_LEFT);
    EXPECT_EQ(s->selection, 0);
    s->selection = -1;
    guitest::KeyDown(s, WXK_RIGHT);  // nothing selected: Right does nothing
    EXPECT_EQ(s->selection, -1);
    // The two events are the click on segment 1 and the first Right to segment 2. The keys pressed
    // at either end and the direct writes added none.
    ASSERT_EQ(selected.Count(), 2u);
    EXPECT_EQ(selected.events[1].GetInt(), 2);
}

TEST_F(Segments, HoverFollowsTheFreePointerOnly)
{
    SegmentedButtons* s = Make();
    guitest::Move(s, {70, 5});
    EXPECT_EQ(s->hoverSegment, 2);
    guitest::Move(s, {10, 5}, true);  // a button held: unchanged
    EXPECT_EQ(s->hoverSegment, 2);
    guitest::Leave(s);
    EXPECT_EQ(s->hoverSegment, -1);
}

TEST_F(Segments, NarrowerThanItsSegmentsHitsNothing)
{
    SegmentedButtons* s = Make(2);
    EXPECT_EQ(s->SegmentWidth(), 0);
    guitest::Click(s, {1, 5});
    guitest::Move(s, {1, 5});
    EXPECT_EQ(s->selection, -1);
    Capture(s);  // paints without dividing by zero
}

TEST_F(Segments, LockedWithoutValueShowsNoSelection)
{
    SolidPicture(kImagePadlockRed, wxColour(250, 0, 0));
    SegmentedButtons* s = Make();
    s->selection = 1;
    const wxPoint probe(36, 24);  // lower part of segment 1, clear of its label
    const wxColour selected = ResProv::GetLightColour(kRoleHighlightSelection);
    EXPECT_EQ(PixelAt(Capture(s), probe.x, probe.y), selected);
    s->SetLocked(true);
    // The padlock is switched off first, so that the next capture shows the effect of hiding the
    // value alone.
    s->ShowLockIcon(false);
    s->ShowValue(false);
    EXPECT_EQ(PixelAt(Capture(s), probe.x, probe.y), ResProv::GetMediumColour(kRoleWidgetBody));
    s->ShowValue(true);
    EXPECT_EQ(PixelAt(Capture(s), probe.x, probe.y), selected);
    s->ShowLockIcon(true);
    // The middle of the 100 by 30 control, where the padlock is drawn. Its picture is one plain
    // colour here, so a single pixel is enough.
    EXPECT_EQ(PixelAt(Capture(s), 50, 15), wxColour(250, 0, 0));
    // Locked: clicks do nothing.
    guitest::Click(s, {10, 10});
    // The click at x = 10 lies in segment 0, so a selection still at 1 shows that it was ignored.
    EXPECT_EQ(s->selection, 1);
    EXPECT_FALSE(s->AcceptsFocus());
}

TEST_F(Segments, BestSizeFromTheWidestLabel)
{
    const wxString labels[] = {"dB", "", "Volt"};
    auto* s = new SegmentedButtons(panel, wxID_ANY, labels, 3);
    wxClientDC dc(s);
    dc.SetFont(s->GetFont());
    // The expected size is worked out again from the font: a cell is at least 20 by 20, as wide as
    // its label plus one text height, and two text heights high. All three segments take the
    // widest cell, the one with the empty label too.
    int cellW = 20, cellH = 20;
    for (const char* l : {"dB", "Volt"}) {
        const wxSize t = dc.GetTextExtent(l);
        cellW = std::max(cellW, t.x + t.y);
        cellH = std::max(cellH, 2 * t.y);
    }
    EXPECT_EQ(s->GetBestSize(), wxSize(3 * cellW, cellH));
}

}  // namespace
