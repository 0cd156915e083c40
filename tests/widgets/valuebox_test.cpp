/*
 * Checks a text field that is coloured while its text is uncommitted, the ControlValueBox that
 * ties such a field to an owning control, and the SpinCtrlDouble that steps and clamps a number.
 * In an owned box, Enter parses the text, offers a finite number to the owner's callback and
 * leaves the owner's own text on show; Escape brings that text back without offering anything. The
 * tests send events by hand, pump the queue and then look at text, colour, focus and the events
 * that arrived.
 */
#include "widgets/valuebox.h"

#include "widgets/button.h"
#include "widgets_test_util.h"

namespace {

// The background expected of both ColorTextCtrl and the spin control's text field while typed text
// is uncommitted.
const wxColour kPending(255, 229, 127);

// Counts the commit hook separately from the Enter events logged at the frame, since a commit must
// produce both.
class CountingText : public ColorTextCtrl {
public:
    using ColorTextCtrl::ColorTextCtrl;
    void OnValueCommitted() override { ++commits; }
    int commits = 0;
};

class ValueBoxes : public wtest::ThemedFrameTest {
protected:
    // Dispatches an Enter event directly, so the window needs no focus and no real key press. The
    // event object is set by hand because a new event has none, and the pump lets queued work
    // finish before the checks.
    void Enter(wxWindow* w)
    {
        wxCommandEvent ev(wxEVT_TEXT_ENTER, w->GetId());
        ev.SetEventObject(w);
        w->ProcessWindowEvent(ev);
        guitest::Pump();
    }
};

TEST_F(ValueBoxes, TextIsYellowUntilEnterCommitsIt)
{
    auto* text = new CountingText(panel, wxID_ANY, "0.0");
    wtest::EventLog<> changed(frame, wxEVT_TEXT);
    wtest::EventLog<> entered(frame, wxEVT_TEXT_ENTER);
    EXPECT_TRUE(text->HasFlag(wxTE_PROCESS_ENTER));

    text->SetValue("1.5");  // as typing does: a text-changed event
    EXPECT_TRUE(text->IsPending());
    EXPECT_EQ(text->GetBackgroundColour(), kPending);
    EXPECT_EQ(changed.Count(), 0u);  // consumed

    text->ChangeValue("2");  // no event: the colour stays
    EXPECT_TRUE(text->IsPending());

    Enter(text);
    EXPECT_FALSE(text->IsPending());
    EXPECT_EQ(text->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(text->commits, 1);
    EXPECT_EQ(entered.Count(), 1u);
}

TEST_F(ValueBoxes, FocusLossCommitsAndHandsTheParentOneEnter)
{
    auto* text = new CountingText(panel, wxID_ANY, "3");
    wtest::EventLog<> entered(frame, wxEVT_TEXT_ENTER);
    text->SetValue("4.25");
    guitest::FocusOut(text, frame);
    EXPECT_EQ(text->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(text->commits, 1);
    // The parent gets the same kind of event as for a real Enter, with the text and the field in
    // it, so one handler can serve both.
    ASSERT_EQ(entered.Count(), 1u);
    EXPECT_EQ(entered.events[0].GetString(), "4.25");
    EXPECT_EQ(entered.events[0].GetEventObject(), text);

    // Unchanged text: the hook and the parent's Enter come all the same.
    guitest::FocusOut(text, frame);
    EXPECT_EQ(text->commits, 2);
    EXPECT_EQ(entered.Count(), 2u);
}

TEST_F(ValueBoxes, FocusLossCommitLeavesTheFocusWhereTheUserPutIt)
{
    auto* text = new CountingText(panel, wxID_ANY, "3", wxPoint(0, 0), wxSize(80, 28));
    auto* other = new Button(panel, wxID_ANY, "Other", wxPoint(100, 0), wxSize(80, 28));
    wtest::EventLog<> entered(frame, wxEVT_TEXT_ENTER);
    text->SetFocus();
    guitest::Pump();
    // If the field did not have the focus here, moving to the button would take none away and the
    // checks below would prove nothing.
    ASSERT_EQ(wxWindow::FindFocus(), text);
    text->SetValue("7");
    other->SetFocus();
    guitest::Pump();
    EXPECT_EQ(wxWindow::FindFocus(), other);
    EXPECT_EQ(text->commits, 1);
    EXPECT_EQ(entered.Count(), 1u);
}

// A bare control carrying a value box: it takes or refuses what is typed and
// shows its value with two decimals.
class BoxOwner : public wxControl {
public:
    // The first callback takes a parsed number and returns whether it was applied; the second
    // gives the text to show.
    explicit BoxOwner(wxWindow* parent)
        : wxControl(parent, wxID_ANY, wxPoint(0, 40), wxSize(100, 40), wxBORDER_NONE | wxWANTS_CHARS),
          typing(
              *this,
              [this](double v) {
                  // Recorded before the decision, so refused and unchanged values appear in the
                  // list too.
                  offered.push_back(v);
                  // An equal value returns false just like a refused one, and the box is not
                  // rewritten here. Restoring its text is then up to ControlValueBox: "02.50" has
                  // to turn into "2.50" again.
                  if (!accept || v == value)
                      return false;
                  value = v;
                  // ChangeValue sends no text event, so showing the accepted value does not mark
                  // the box pending again.
                  box->ChangeValue(Text());
                  return true;
              },
              [this] { return Text(); })
    {
        box = typing.Create(wxRect(0, 0, 100, 24));
    }
    // FromCDouble writes '.' as the decimal point in any locale, which the comparisons with fixed
    // text need.
    wxString Text() const { return wxString::FromCDouble(value, 2); }
    double value = 1;
    bool accept = true;
    std::vector<double> offered;
    // Declared after the members its callbacks use, so those are initialised first. `box` comes
    // later and is set to null after this is built, which is why the box is created in the
    // constructor's body and not in the initialiser list.
    ControlValueBox typing;
    ColorTextCtrl* box = nullptr;
};

TEST_F(ValueBoxes, TypedValueIsAppliedOrTheShownValueComesBack)
{
    auto* owner = new BoxOwner(panel);
    ColorTextCtrl* box = owner->box;
    EXPECT_EQ(box->GetValue(), "1.00");
    // An empty `offered` means that the text was rejected before it reached the owner; {4} with
    // the value still 2.5 means that the owner saw the number and refused it.
    struct Case {
        const char* typed;
        bool accept;
        std::vector<double> offered;
        double value;
    } cases[] = {
        {"7.5", true, {7.5}, 7.5},   {"-1e1", true, {-10}, -10},
        {"02.50", true, {2.5}, 2.5},  // the value it has: shown as the owner writes it
        {"4", false, {4}, 2.5},       // refused
        {"abc", true, {}, 2.5},      {"3,5", true, {}, 2.5},  // the decimal point is '.'
        {"1e999", true, {}, 2.5},                             // not finite
        {"", true, {}, 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set anew for each case, since accepted input such as 7.5 or -10 would otherwise carry
        // over.
        owner->value = 2.5;
        owner->accept = c.accept;
        owner->offered.clear();
        box->SetValue(c.typed);
        Enter(box);
        EXPECT_EQ(owner->offered, c.offered);
        EXPECT_EQ(owner->value, c.value);
        EXPECT_EQ(box->GetValue(), wxString::FromCDouble(c.value, 2));
        EXPECT_FALSE(box->IsPending());
        EXPECT_EQ(wxWindow::FindFocus(), owner);  // Enter hands the focus back
    }
}

TEST_F(ValueBoxes, TypingStartsOnTheOwnerAndStopsWhileLocked)
{
    auto* owner = new BoxOwner(panel);
    ColorTextCtrl* box = owner->box;
    owner->SetFocus();
    guitest::Pump();
    guitest::Char(owner, 'x');  // not the start of a number: dropped
    EXPECT_EQ(box->GetValue(), "1.00");
    guitest::Char(owner, '-');
    EXPECT_EQ(wxWindow::FindFocus(), box);
    // The first character replaces the shown "1.00" and is not appended to it.
    EXPECT_EQ(box->GetValue(), "-");
    EXPECT_TRUE(box->IsPending());
    guitest::KeyDown(box, WXK_ESCAPE);
    EXPECT_EQ(box->GetValue(), "1.00");
    EXPECT_FALSE(box->IsPending());

    // Changed behind the box's back: it still shows 1.00 until locking reads the owner's text
    // again.
    owner->value = 3;
    owner->typing.SetLocked(true);
    EXPECT_FALSE(box->IsEnabled());
    EXPECT_EQ(box->GetValue(), "3.00");  // rewritten on locking
    guitest::Char(owner, '7');
    box->ChangeValue("8");
    // While locked, Enter neither offers the text nor restores it, so the 8 stays until unlocking
    // rewrites the box.
    Enter(box);
    EXPECT_TRUE(owner->offered.empty());
    EXPECT_EQ(box->GetValue(), "8");

    owner->typing.SetLocked(false);
    EXPECT_TRUE(box->IsEnabled());
    EXPECT_EQ(box->GetValue(), "3.00");
    // The 7 replaces "3.00", so Enter applies 7.
    guitest::Char(owner, '7');
    Enter(box);
    EXPECT_EQ(owner->value, 7);
}

TEST_F(ValueBoxes, TabOutOfTheBoxMovesOnFromTheOwner)
{
    // The order of creation is the tab order: Before, owner, After.
    auto* before = new Button(panel, wxID_ANY, "Before", wxPoint(0, 0), wxSize(80, 30));
    auto* owner = new BoxOwner(panel);
    auto* after = new Button(panel, wxID_ANY, "After", wxPoint(0, 90), wxSize(80, 30));
    for (bool forward : {true, false}) {
        owner->box->SetFocus();
        guitest::Pump();
        ASSERT_EQ(wxWindow::FindFocus(), owner->box);
        // Imitates Tab pressed inside the box: the event goes to the owner with the box as the
        // current focus. The focus must move on to the owner's sibling in that direction, not stop
        // at the owner or return to the box.
        wxNavigationKeyEvent nav;
        nav.SetDirection(forward);
        nav.SetFromTab(true);
        nav.SetCurrentFocus(owner->box);
        nav.SetEventObject(owner);
        owner->ProcessWindowEvent(nav);
        guitest::Pump();
        EXPECT_EQ(wxWindow::FindFocus(), forward ? static_cast<wxWindow*>(after) : before);
    }
}

class Spin : public ValueBoxes {
protected:
    // Range 0 to 10 in steps of 0.5. The default 9.8 is off the step grid and less than one step
    // below the maximum, so the first Up has to clamp.
    SpinCtrlDouble* Make(long style = wxSP_ARROW_KEYS, double value = 9.8)
    {
        auto* s = new SpinCtrlDouble(panel, 77, "", wxPoint(0, 0), wxSize(120, 30), style, 0, 10, value, 0.5);
        s->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& e) { values.push_back(e.GetValue()); });
        return s;
    }
    // Keys go to the inner text field, not to the spin control around it.
    void Key(SpinCtrlDouble* s, int code) { guitest::Char(s->GetText(), code); }
    std::vector<double> values;
};

TEST_F(Spin, KeysStepClampAndSendOneEventPerChange)
{
    SpinCtrlDouble* s = Make();
    EXPECT_EQ(s->GetDigits(), 1u);
    EXPECT_EQ(s->GetTextValue(), "9.8");
    // 9.8 + 0.5 = 10.3 is clamped to 10, which is still a change and so sends an event.
    Key(s, WXK_UP);
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_EQ(s->GetTextValue(), "10.0");
    Key(s, WXK_UP);  // at the maximum: no change, no event
    // A page is ten steps: 10 - 10 * 0.5 = 5.
    Key(s, WXK_PAGEDOWN);
    EXPECT_EQ(s->GetValue(), 5);
    Key(s, WXK_DOWN);
    EXPECT_EQ(s->GetValue(), 4.5);
    // 4.5 + 5 = 9.5, and the second press would give 14.5 and is clamped to 10. Both change the
    // value, so both send an event.
    Key(s, WXK_PAGEUP);
    Key(s, WXK_PAGEUP);
    EXPECT_EQ(s->GetValue(), 10);
    EXPECT_EQ(values, (std::vector<double>{10, 5, 4.5, 9.5, 10}));
}

TEST_F(Spin, TypedTextIsTakenOverOnEnterOrFocusLoss)
{
    SpinCtrlDouble* s = Make();
    wxTextCtrl* t = s->GetText();
    Key(s, 'x');  // any other key marks the field pending
    EXPECT_EQ(t->GetBackgroundColour(), kPending);
    t->SetValue("abc");
    Key(s, WXK_RETURN);
    EXPECT_EQ(t->GetBackgroundColour(), *wxWHITE);
    EXPECT_EQ(s->GetTextValue(), "9.8");            // not a number: the value comes back
    EXPECT_EQ(values, (std::vector<double>{9.8}));  // the shown text changed

    t->SetValue("1e1");
    Key(s, WXK_RETURN);
    EXPECT_EQ(s->GetValue(), 10);
    t->SetValue("-3");  // clamped to the minimum
    guitest::FocusOut(t, frame);
    EXPECT_EQ(s->GetValue(), 0);
    Key(s, WXK_RETURN);  // nothing typed since: no event
    EXPECT_EQ(values, (std::vector<double>{9.8, 10, 0}));

    // Left and Right only move the caret.
    Key(s, WXK_LEFT);
    Key(s, WXK_RIGHT);
    EXPECT_EQ(t->GetBackgroundColour(), *wxWHITE);
}

TEST_F(Spin, WrapGoesRoundAtTheEnds)
{
    SpinCtrlDouble* s = Make(wxSP_ARROW_KEYS | wxSP_WRAP, 0);
    // 0 - 0.5 lies below the range and lands on the maximum itself, not on 9.5; going up from 10
    // lands on 0 in the same way.
    Key(s, WXK_DOWN);
    EXPECT_EQ(s->GetValue(), 10);
    Key(s, WXK_UP);
    EXPECT_EQ(s->GetValue(), 0);
    // The same step without the wrap flag stays at the minimum.
    SpinCtrlDouble* plain = Make(wxSP_ARROW_KEYS, 0);
    Key(plain, WXK_DOWN);
    EXPECT_EQ(plain->GetValue(), 0);
}

}  // namespace
