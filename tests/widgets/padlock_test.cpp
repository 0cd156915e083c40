/*
 * Checks a padlock control first through its static rules, which map a mode and a state to the
 * next state and to a picture number, then through live controls given synthetic mouse input. A
 * click moves the control's state on and sends an event, which the tests catch on the frame.
 */
#include "widgets/padlock.h"

#include "widgets_test_util.h"

namespace {

class Padlocks : public wtest::ThemedFrameTest {};

TEST(PadlockRules, ClickCyclesAndPicturesByMode)
{
    // Mode 3 steps 0, 1, 2 and back to 0 with pictures 62, 63 and 64. Three pictures are needed
    // even where clicks skip a state, as mode 0 does from 0 to 2, because the second loop reads
    // states 0 to 2.
    struct Case {
        int mode;
        std::vector<int> states;    // from 0, after each click
        std::vector<int> pictures;  // for state 0, then each state above
    } cases[] = {
        {0, {2, 0}, {-1, 64, 64}},    {1, {1, 0}, {62, 63, 64}},    {2, {2, 0}, {62, 64, 64}},
        {3, {1, 2, 0}, {62, 63, 64}}, {5, {1, 2, 0}, {62, 64, 64}},
    };
    for (const Case& c : cases) {
        int state = 0;
        for (int expected : c.states) {
            state = Padlock::NextState(c.mode, state);
            EXPECT_EQ(state, expected) << "mode " << c.mode;
        }
        for (int s = 0; s < 3; ++s)
            EXPECT_EQ(Padlock::PictureFor(c.mode, s), c.pictures[size_t(s)])
                << "mode " << c.mode << " state " << s;
        EXPECT_EQ(Padlock::PictureFor(c.mode, 3), -1);
    }
    // A half-locked padlock in mode 2 (set by a bound control) opens.
    EXPECT_EQ(Padlock::NextState(2, 1), 0);
}

TEST_F(Padlocks, ClickReportsTheNewStateAtOnce)
{
    auto* p = new Padlock(panel, "", 1, 31);
    std::vector<int> states;
    frame->Bind(EVT_PADLOCK, [&](PadlockEvent& e) {
        states.push_back(e.GetState());
        EXPECT_EQ(e.GetEventObject(), p);
        EXPECT_EQ(e.GetId(), 31);
    });
    guitest::Mouse(p, wxEVT_LEFT_DOWN, {5, 5});
    EXPECT_EQ(states, std::vector<int>{1});  // delivered inside the click
    // The toolkit reports the second press of a fast pair as a double click instead of a press, so
    // it must count as a click too.
    guitest::Mouse(p, wxEVT_LEFT_DCLICK, {5, 5});
    EXPECT_EQ(states, (std::vector<int>{1, 0}));
    EXPECT_FALSE(p->AcceptsFocus());
}

TEST_F(Padlocks, ReadOnlyPadlockStaysSilent)
{
    auto* p = new Padlock(panel, "Gain", 5);
    int events = 0;
    frame->Bind(EVT_PADLOCK, [&](PadlockEvent&) { ++events; });
    p->SetReadOnly(true);
    // Repeating the same setting must not upset the handlers: the single press at the end has to
    // give one event, not two.
    p->SetReadOnly(true);
    guitest::Click(p, {3, 3});
    EXPECT_EQ(p->state, 0);
    EXPECT_EQ(events, 0);
    p->SetReadOnly(false);
    guitest::LeftDown(p, {3, 3});
    EXPECT_EQ(events, 1);  // handlers connected once
    EXPECT_EQ(p->state, 1);
}

TEST_F(Padlocks, SizesAndPicture)
{
    auto* bare = new Padlock(panel, "", 0);
    EXPECT_EQ(bare->GetBestSize(), wxSize(22, 22));
    auto* labelled = new Padlock(panel, "Gain", 2, wxID_ANY, wxPoint(0, 40));
    wxClientDC dc(labelled);
    dc.SetFont(labelled->GetFont());
    const wxSize t = dc.GetTextExtent("Gain");
    EXPECT_EQ(labelled->GetBestSize(), wxSize(t.x + 31, std::max(t.y, 26)));
    // The narrower side limits the picture, up to 26 pixels: 16 by 40 gives 16, 40 by 40 gives 26.
    EXPECT_EQ(labelled->PictureSide(wxSize(16, 40)), 16);
    EXPECT_EQ(bare->PictureSide(wxSize(40, 40)), 26);

    // Mode 0, state 0 shows only the background; a click shows picture 64.
    SolidPicture(kImagePadlockRed, wxColour(250, 0, 0));
    panel->SetBackgroundColour(wxColour(0, 0, 90));
    auto* p = new Padlock(panel, "", 0, wxID_ANY, wxPoint(100, 0), wxSize(22, 22));
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(p), 10, 10), wxColour(0, 0, 90));
    guitest::LeftDown(p, {5, 5});
    EXPECT_EQ(p->state, 2);
    EXPECT_EQ(guitest::PixelAt(guitest::Capture(p), 10, 10), wxColour(250, 0, 0));
}

}  // namespace
