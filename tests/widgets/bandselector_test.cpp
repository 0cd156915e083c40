/*
 * Drives a BandSelector with simulated mouse and keyboard input and checks its geometry, band
 * states, notifications and painted pixels. The fixture builds the control on a themed panel and
 * records each notification as a pair of band number and enabled state. Tests take the recorded
 * pairs after each step, so a check covers just what happened since the previous one. Band 0 is
 * the "ALL" band and the numbered bands follow from 1. Most expected positions are worked out for
 * the fixture's default size of 600 by 60.
 */
#include "widgets/bandselector.h"

#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

class Bands : public wtest::ThemedFrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(700, 200); }
    // count is the number of numbered bands, without ALL. The size is set again and the bands are
    // laid out explicitly, so that tests can read the geometry at once. The panel is the parent
    // and deletes the control.
    BandSelector* Make(wxSize size = wxSize(600, 60), int count = 12)
    {
        auto* b = new BandSelector(panel, 66, count, wxPoint(0, 0), size);
        b->SetSize(size);
        guitest::Pump();
        b->LayoutBands();
        b->Bind(EVT_BANDSELECTOR, [this](BandSelectorEvent& e) {
            events.emplace_back(e.GetBand(), e.IsEnabled());
            e.Skip();
        });
        return b;
    }
    // Returns the events recorded so far and empties the list, so an event left unread would turn
    // up in the next check.
    std::vector<std::pair<int, bool>> Take()
    {
        auto out = events;
        events.clear();
        return out;
    }
    std::vector<std::pair<int, bool>> events;
};

TEST_F(Bands, AllPlusNumberedBandsRightAligned)
{
    BandSelector* b = Make();
    ASSERT_EQ(b->GetBandCount(), 13);
    EXPECT_EQ(b->GetBandLabel(0), "ALL");
    EXPECT_EQ(b->GetBandLabel(12), "12");
    EXPECT_EQ(b->GetBand(0).x, 0);
    const int bw = b->GetBand(1).width;
    EXPECT_GT(bw, 0);
    // Neighbouring bands are one pixel apart, and the last one ends exactly at the control's right
    // edge, 600.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(b->GetBand(i + 1).x, b->GetBand(i).x + bw + 1) << i;
    EXPECT_EQ(b->GetBand(12).x + bw, 600);
    EXPECT_EQ(b->GetBand(0).width, bw);
    // Disabled bands sit at the bottom: 2H/3 high from H - 2H/3.
    EXPECT_EQ(b->GetBand(3).height, 40);
    // With H = 60 the band is 2 * 60 / 3 = 40 high and starts at 60 - 40 = 20. Enabling it moves
    // it up to 0.
    EXPECT_EQ(b->GetBand(3).y, 20);
    b->EnableBand(3, true);
    EXPECT_EQ(b->GetBand(3).y, 0);
    // Enabling a band from code sends no event.
    EXPECT_TRUE(Take().empty());

    // Out of range is refused.
    bool out = true;
    // Valid numbers are 0 to 12, so 13 is the first one past the end.
    EXPECT_FALSE(b->EnableBand(13, true));
    EXPECT_FALSE(b->IsBandLocked(-1, out));
    EXPECT_FALSE(b->SetSelection(13));
    EXPECT_EQ(b->GetBandLabel(13), "");
    EXPECT_EQ(b->GetBandImage(13), -1);
}

TEST_F(Bands, HidingEveryNumberedBandLeavesAllAlone)
{
    BandSelector* b = Make();
    for (int i = 1; i <= 12; ++i)
        b->HideBand(i, true);
    // ALL is included in the count. It is 100 wide here, and the legend starts 5 pixels to its
    // right.
    EXPECT_EQ(b->CountVisibleBands(), 1);
    EXPECT_EQ(b->GetBand(0).width, 100);
    EXPECT_EQ(b->LegendX(), 105);
    // A point taken from a hidden band's own rectangle must not hit it.
    EXPECT_EQ(b->HitTest({b->GetBand(5).x + 1, 30}), -1);
    // Left and Right with one visible band: nothing changes.
    guitest::KeyDown(b, WXK_LEFT);
    EXPECT_EQ(b->GetSelection(), 0);
}

TEST_F(Bands, DragIntoTheTopEnablesOnceAndIntoTheBottomDisables)
{
    BandSelector* b = Make();
    const wxRect r = b->GetBand(4).Rect();
    const wxPoint centre(r.x + r.width / 2, r.y + r.height / 2);
    // The centre of a disabled band is at y = 20 + 40 / 2 = 40, already in the disabling zone
    // below 36. The press therefore just selects the band, and the event reports it as still
    // disabled.
    guitest::LeftDown(b, centre);
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{4, false}}));
    guitest::Move(b, {centre.x, 30}, true);  // middle fifth: nothing
    guitest::Move(b, {centre.x, 20}, true);  // y < 2H/5 = 24
    // Still in the top zone with the band already enabled, so this move must not send a second
    // event.
    guitest::Move(b, {centre.x, 5}, true);
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{4, true}}));
    EXPECT_TRUE(b->IsBandEnabled(4));
    guitest::Move(b, {centre.x, 50}, true);  // y > 3H/5 = 36
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{4, false}}));
    guitest::LeftUp(b, {centre.x, 50});
    guitest::Move(b, {centre.x, 5}, true);  // released: no effect
    EXPECT_TRUE(Take().empty());

    // A locked band does not move.
    b->LockBand(4, true);
    guitest::LeftDown(b, centre);
    guitest::Move(b, {centre.x, 5}, true);
    guitest::LeftUp(b, {centre.x, 5});
    EXPECT_FALSE(b->IsBandEnabled(4));
}

TEST_F(Bands, DoubleClickToggles)
{
    BandSelector* b = Make();
    const wxRect r = b->GetBand(2).Rect();
    const wxPoint p(r.x + 3, r.y + 3);
    guitest::LeftDown(b, p);
    guitest::LeftUp(b, p);
    // wxWidgets reports the second press of a double click as its own event in place of a normal
    // press. The first press has already sent a selection event, so the check looks at the last
    // event.
    guitest::LeftDClick(b, p);
    EXPECT_TRUE(b->IsBandEnabled(2));
    EXPECT_EQ(Take().back(), std::make_pair(2, true));
}

TEST_F(Bands, ArrowsWrapAndEnterTogglesOncePerPress)
{
    BandSelector* b = Make();
    // With band 12 hidden, wrapping to the left must stop at 11.
    b->HideBand(12, true);
    guitest::KeyDown(b, WXK_LEFT);  // from ALL to the last visible band
    EXPECT_EQ(b->GetSelection(), 11);
    guitest::KeyDown(b, WXK_RIGHT);  // from the last back to ALL
    EXPECT_EQ(b->GetSelection(), 0);
    guitest::KeyDown(b, WXK_RIGHT);
    EXPECT_EQ(b->GetSelection(), 1);
    // Each move of the selection sends one event with the new band and its current enabled state,
    // here disabled.
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{11, false}, {0, false}, {1, false}}));

    guitest::KeyDown(b, WXK_RETURN);
    guitest::KeyDown(b, WXK_RETURN);  // held
    EXPECT_TRUE(b->IsBandEnabled(1));
    guitest::KeyUp(b, WXK_RETURN);
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{1, true}}));

    // A locked band does not toggle, but the key is still latched.
    b->LockBand(1, true);
    guitest::KeyDown(b, WXK_SPACE);
    b->LockBand(1, false);
    // The band is unlocked now, but Space has not been released since the press that was refused,
    // so this repeat must not toggle it. After the release, the next press does.
    guitest::KeyDown(b, WXK_SPACE);
    EXPECT_TRUE(b->IsBandEnabled(1));
    guitest::KeyUp(b, WXK_SPACE);
    guitest::KeyDown(b, WXK_SPACE);
    EXPECT_FALSE(b->IsBandEnabled(1));
    // Of the three Space presses, just the last one changed the band and sent an event.
    EXPECT_EQ(Take().size(), 1u);

    // Selecting programmatically sends nothing; SelectAndNotify does.
    b->SetSelection(5);
    // Band 5 is already selected, so this sends nothing. The following call changes the selection
    // and sends the single event expected.
    b->SelectAndNotify(5);
    b->SelectAndNotify(6);
    EXPECT_EQ(Take(), (std::vector<std::pair<int, bool>>{{6, false}}));
}

TEST_F(Bands, PicturesOnlyAboveTheSizeThreshold)
{
    // Pictures of one plain colour let the test tell whether they were drawn by counting pixels of
    // exactly that colour.
    SolidPicture(33, wxColour(0, 250, 0));
    SolidPicture(kImagePadlockRed, wxColour(250, 0, 0));
    auto count = [](const wxImage& img, const wxColour& c) {
        int n = 0;
        for (int y = 0; y < img.GetHeight(); ++y)
            for (int x = 0; x < img.GetWidth(); ++x)
                n += guitest::PixelAt(img, x, y) == c;
        return n;
    };
    BandSelector* big = Make(wxSize(680, 90), 4);
    big->SetBandImage(2, 33);
    big->LockBand(3, true);
    EXPECT_GT(big->ImageSize(), 12);
    wxImage img = Capture(big);
    EXPECT_TRUE(guitest::MatchesShot(img, "bandselector"));
    EXPECT_GT(count(img, wxColour(0, 250, 0)), 50);
    EXPECT_GT(count(img, wxColour(250, 0, 0)), 20);

    // Built directly, because Make places its control at the origin, where the first one already
    // takes up 90 pixels of height. At 30 pixels high the picture size falls to 12 or less, and
    // neither the band picture nor the padlock may be drawn.
    BandSelector* small = new BandSelector(panel, wxID_ANY, 12, wxPoint(0, 100), wxSize(300, 30));
    small->SetSize(300, 30);
    small->LayoutBands();
    small->SetBandImage(2, 33);
    small->LockBand(3, true);
    EXPECT_LE(small->ImageSize(), 12);
    img = Capture(small);
    EXPECT_EQ(count(img, wxColour(0, 250, 0)), 0);
    EXPECT_EQ(count(img, wxColour(250, 0, 0)), 0);
}

TEST_F(Bands, AllBandNeverShowsTheSelectionColour)
{
    BandSelector* b = Make();
    const wxColour selection = ResProv::GetMediumColour(kRoleHighlightSelection);
    // Lower edge area of a band body: its bottom (medium) shade.
    auto bottomOf = [&](int band) {
        const wxRect r = b->GetBand(band).Rect();
        return PixelAt(Capture(b), r.x + r.width / 2, r.y + r.height - 4);
    };
    // ALL is the selected band at the start and must still be painted in the plain body colour.
    // Enabling it changes the colour, and a numbered band does show the selection.
    EXPECT_EQ(b->GetSelection(), 0);
    EXPECT_EQ(bottomOf(0), ResProv::GetMediumColour(kRoleWidgetBody));
    b->EnableBand(0, true);
    EXPECT_EQ(bottomOf(0), ResProv::GetMediumColour(kRoleHighlightEnabled));
    b->SetSelection(3);
    EXPECT_EQ(bottomOf(3), selection);
}

}  // namespace
