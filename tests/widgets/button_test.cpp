/*
 * Exercises the push, toggle and colour toggle buttons through simulated input and checks layout,
 * events and painted pixels. Events are logged at the frame, which they reach by passing up from
 * the button. The buttons act on the press and not on the release, and a held key counts once
 * until it is released. Painting is checked by capturing a control and probing single pixels,
 * often just inside and just outside an expected edge. Locking is tested for its effect on input,
 * on focus and on what is drawn.
 */
#include <wx/tglbtn.h>

#include "widgets/button.h"
#include "widgets/drawing.h"
#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

class Buttons : public wtest::ThemedFrameTest {};

TEST_F(Buttons, PictureIsCentredAtHalfSizeAndDropsWhenPressed)
{
    SolidPicture(19, wxColour(0, 200, 0));
    auto* b = new Button(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(40, 30));
    b->SetImage(19);
    // Half of 40 by 30 is 20 by 15. Centred, x = (40 - 20) / 2 = 10 and y = (30 - 15) / 2 = 7,
    // rounded down.
    EXPECT_EQ(b->ImageRect(40, 30), wxRect(10, 7, 20, 15));
    wxImage img = Capture(b);
    EXPECT_TRUE(guitest::MatchesShot(img, "button-picture"));
    EXPECT_TRUE(guitest::MatchesShot(Capture(frame), "button-frame"));
    // The picture covers x from 10 to 29 and y from 7 to 21. These probes hit its first and last
    // corner and the row just below it.
    EXPECT_EQ(PixelAt(img, 10, 7), wxColour(0, 200, 0));
    EXPECT_EQ(PixelAt(img, 29, 21), wxColour(0, 200, 0));
    EXPECT_NE(PixelAt(img, 20, 22), wxColour(0, 200, 0));

    guitest::LeftDown(b, {20, 15});
    // While pressed, the picture moves down by one pixel: row 22 now belongs to it and row 7 no
    // longer does.
    EXPECT_EQ(b->ImageRect(40, 30), wxRect(10, 8, 20, 15));
    img = Capture(b);
    EXPECT_EQ(PixelAt(img, 20, 22), wxColour(0, 200, 0));
    EXPECT_NE(PixelAt(img, 20, 7), wxColour(0, 200, 0));

    b->SetLabel("");  // ignored: the picture stays
    EXPECT_EQ(b->GetImage(), 19);
    // A label that is not empty replaces the picture, and GetImage then returns -1.
    b->SetLabel("Mute");
    EXPECT_EQ(b->GetImage(), -1);
    EXPECT_EQ(b->GetLabel(), "Mute");
}

TEST_F(Buttons, AlternativeLabelsForNarrowWidths)
{
    auto* b = new Button(panel, wxID_ANY, "Polarity");
    auto* c = new ColourToggleButton(panel, wxID_ANY, "Polarity");
    wxClientDC dc(b);
    dc.SetFont(b->GetFont());
    // The widths in the table are built from the measured text, so the cases hit the exact limit
    // whatever font is installed. At width tw + 6 the test tw < tw + 1 holds and the full label is
    // shown; at tw + 5 it becomes tw < tw and fails.
    const int tw = dc.GetTextExtent("Polarity").x;
    struct Case {
        Button* button;
        int width;
        const char* shortLabel;
        const char* shortestLabel;
        const char* shown;
    } cases[] = {
        {b, tw + 6, "Pol", "P", "Polarity"},  // tw < w - 5: the label fits
        {b, tw + 5, "Pol", "P", "Pol"},       // tw >= w - 5
        {b, tw + 5, "", "P", "P"},            // no short label: the shortest
        {c, tw + 7, "Pol", "", "Pol"},        // colour toggles use a 7-pixel margin
        {c, tw + 8, "Pol", "", "Polarity"},
    };
    for (const Case& k : cases) {
        // The cases share two buttons, so both alternatives are set again each time, including the
        // empty ones.
        k.button->shortLabel = k.shortLabel;
        k.button->shortestLabel = k.shortestLabel;
        EXPECT_EQ(k.button->FittingLabel(dc, k.width), k.shown) << k.width << " " << k.shortLabel;
    }
}

TEST_F(Buttons, BestSize)
{
    auto* empty = new Button(panel, wxID_ANY, "");
    // Without a label or picture the size is a fixed default.
    EXPECT_EQ(empty->GetBestSize(), wxSize(60, 28));
    auto* b = new Button(panel, wxID_ANY, "Store");
    wxClientDC dc(b);
    dc.SetFont(b->GetFont());
    const wxSize t = dc.GetTextExtent("Store");
    // The width is the text plus one text height, but at least 3.5 text heights. For a text 30
    // wide and 16 high that gives max(56, 46) = 56, and the height is 32.
    EXPECT_EQ(b->GetBestSize(), wxSize(std::max(int(3.5 * t.y), t.x + t.y), 2 * t.y));
}

TEST_F(Buttons, FireOnPressOnceAndNotOnRelease)
{
    auto* b = new Button(panel, 1234, "Go", wxPoint(5, 5), wxSize(60, 28));
    // Button events are command events, which wxWidgets passes on to parent windows, so the frame
    // can log them.
    wtest::EventLog<> clicks(frame, wxEVT_BUTTON);
    guitest::LeftDown(b, {10, 10});
    // The click has to arrive before the release, and the release below must not add another.
    ASSERT_EQ(clicks.Count(), 1u);
    EXPECT_EQ(clicks.events[0].GetId(), 1234);
    EXPECT_EQ(clicks.events[0].GetEventObject(), b);
    EXPECT_TRUE(b->IsPressed());
    guitest::LeftUp(b, {10, 10});
    EXPECT_EQ(clicks.Count(), 1u);
    EXPECT_FALSE(b->IsPressed());

    // A held Enter repeats key-downs: one click until the key is released.
    for (int i = 0; i < 3; ++i)
        guitest::KeyDown(b, WXK_RETURN);
    EXPECT_EQ(clicks.Count(), 2u);
    guitest::KeyUp(b, WXK_RETURN);
    EXPECT_FALSE(b->IsPressed());
    guitest::KeyDown(b, WXK_SPACE);
    guitest::KeyUp(b, WXK_SPACE);
    guitest::KeyDown(b, WXK_NUMPAD_ENTER);
    // Two clicks so far, plus one for Space and one for the Enter key of the number pad.
    EXPECT_EQ(clicks.Count(), 4u);

    // Leaving clears the press.
    guitest::LeftDown(b, {10, 10});
    // The pointer leaves without a release, so the button must drop both its pressed and its hover
    // state by itself.
    guitest::Leave(b);
    EXPECT_FALSE(b->IsPressed());
    EXPECT_FALSE(b->IsHover());
}

TEST_F(Buttons, LockedButtonIgnoresInputAndShowsThePadlock)
{
    SolidPicture(kImagePadlockRed, wxColour(250, 0, 0));
    auto* b = new Button(panel, wxID_ANY, "Go", wxPoint(5, 5), wxSize(60, 30));
    wtest::EventLog<> clicks(frame, wxEVT_BUTTON);
    // Locking twice must have the same effect as locking once. A locked button also refuses the
    // focus, so keyboard navigation passes over it.
    b->SetLocked(true);
    b->SetLocked(true);
    EXPECT_FALSE(b->AcceptsFocus());
    guitest::LeftDown(b, {10, 10});
    guitest::KeyDown(b, WXK_RETURN);
    EXPECT_EQ(clicks.Count(), 0u);

    // Side 6/10 of the shorter side (18), centred: (21, 6) to (38, 23).
    wxImage img = Capture(b);
    EXPECT_EQ(PixelAt(img, 21, 6), wxColour(250, 0, 0));
    EXPECT_EQ(PixelAt(img, 38, 23), wxColour(250, 0, 0));
    // One pixel to the left of the padlock, so the icon is no wider than computed.
    EXPECT_NE(PixelAt(img, 20, 15), wxColour(250, 0, 0));

    // Hides the padlock while the button stays locked.
    b->ShowLockIcon(false);
    img = Capture(b);
    EXPECT_NE(PixelAt(img, 30, 15), wxColour(250, 0, 0));

    // Unlocking twice connects the handlers once: one click per press.
    b->SetLocked(false);
    b->SetLocked(false);
    EXPECT_TRUE(b->AcceptsFocus());
    guitest::LeftDown(b, {10, 10});
    // The count was still 0 after the locked presses, so this is the first click. A handler
    // connected twice would make it 2.
    EXPECT_EQ(clicks.Count(), 1u);
}

TEST_F(Buttons, ToggleButtonFlipsOnPressAndKeepsItThroughFocusLoss)
{
    auto* t = new ToggleButton(panel, wxID_ANY, "Mute", wxPoint(5, 5), wxSize(60, 28));
    wtest::EventLog<> toggles(frame, wxEVT_TOGGLEBUTTON);
    guitest::LeftDown(t, {5, 5});
    guitest::LeftUp(t, {5, 5});
    EXPECT_TRUE(t->GetValue());
    // Losing the focus may clear a press but must not undo the toggled value.
    guitest::FocusOut(t);
    EXPECT_TRUE(t->GetValue());
    guitest::KeyDown(t, WXK_SPACE);
    guitest::KeyDown(t, WXK_SPACE);  // held: latched
    EXPECT_FALSE(t->GetValue());
    guitest::KeyUp(t, WXK_SPACE);
    ASSERT_EQ(toggles.Count(), 2u);
    // The event carries the new value as an integer: -1 for on and 0 for off.
    EXPECT_EQ(toggles.events[0].GetInt(), -1);
    EXPECT_EQ(toggles.events[1].GetInt(), 0);
    // Setting the value from code is silent, so the count stays at 2.
    t->SetValue(true);  // no event
    EXPECT_EQ(toggles.Count(), 2u);
}

// A bound control may refuse a change; the event carries what it kept.
class RefusingToggle : public ColourToggleButton {
public:
    using ColourToggleButton::ColourToggleButton;
    // The button changes its value through this virtual method when pressed, so ignoring the call
    // here refuses a user's change.
    void SetValue(bool on) override
    {
        if (accept)
            ColourToggleButton::SetValue(on);
    }
    bool accept = true;
};

TEST_F(Buttons, ColourToggleReportsTheValueItKept)
{
    auto* c = new RefusingToggle(panel, wxID_ANY, "Mute", wxPoint(5, 5), wxSize(60, 28));
    wtest::EventLog<> toggles(frame, wxEVT_TOGGLEBUTTON);
    guitest::LeftDown(c, {5, 5});
    guitest::LeftUp(c, {5, 5});
    EXPECT_TRUE(c->GetValue());
    // From here on a change is refused. The key press still sends an event, but with -1, because
    // the button is still on; the requested value would have been 0.
    c->accept = false;
    guitest::KeyDown(c, WXK_RETURN);
    guitest::KeyUp(c, WXK_RETURN);
    EXPECT_TRUE(c->GetValue());
    ASSERT_EQ(toggles.Count(), 2u);
    EXPECT_EQ(toggles.events[0].GetInt(), -1);
    EXPECT_EQ(toggles.events[1].GetInt(), -1);
}

TEST_F(Buttons, LockedColourToggleShowsItsValueOnlyWhenAllowed)
{
    // With an empty label and the padlock hidden, nothing is drawn over the body where the pixel
    // is probed.
    auto* c = new ColourToggleButton(panel, wxID_ANY, "", wxPoint(5, 5), wxSize(60, 28));
    c->SetValue(true);
    c->SetLocked(true);
    c->ShowLockIcon(false);
    // The body's bottom half is the medium shade of the body role.
    const wxPoint probe(30, 24);
    // The button is on in all of these captures. Locked and not allowed to show its value, it must
    // look like a plain body; once allowed, it takes the on colour, which can be changed to
    // another role.
    c->ShowValue(false);
    EXPECT_EQ(PixelAt(Capture(c), probe.x, probe.y), ResProv::GetMediumColour(kRoleWidgetBody));
    c->ShowValue(true);
    EXPECT_EQ(PixelAt(Capture(c), probe.x, probe.y), ResProv::GetMediumColour(kRoleHighlightImportant));
    c->SetOnColourRole(kRoleHighlightEnabled);
    EXPECT_EQ(PixelAt(Capture(c), probe.x, probe.y), ResProv::GetMediumColour(kRoleHighlightEnabled));
}

TEST_F(Buttons, ArrowKeysAndTabMoveTheFocus)
{
    // The order of creation is the order in which the focus moves: A, B, C.
    auto* a = new Button(panel, wxID_ANY, "A", wxPoint(0, 0), wxSize(60, 28));
    auto* b = new Button(panel, wxID_ANY, "B", wxPoint(70, 0), wxSize(60, 28));
    auto* c = new Button(panel, wxID_ANY, "C", wxPoint(140, 0), wxSize(60, 28));
    b->SetFocus();
    guitest::Pump();
    ASSERT_EQ(wxWindow::FindFocus(), b);
    // Right moves to the next button, while Shift+Tab and Up move to the previous one. Each step
    // starts from the button that received the focus in the step before.
    guitest::KeyDown(b, WXK_RIGHT);
    EXPECT_EQ(wxWindow::FindFocus(), c);
    guitest::KeyDown(c, WXK_TAB, wxMOD_SHIFT);
    EXPECT_EQ(wxWindow::FindFocus(), b);
    guitest::KeyDown(b, WXK_UP);
    EXPECT_EQ(wxWindow::FindFocus(), a);
}

}  // namespace
