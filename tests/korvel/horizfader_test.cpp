// The horizontal fader: its scene, value rules, lock states and input, in a
// real window under Xvfb with injected events.
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <vector>

#include "korvel/horizfader.h"
#include "korvel/images.h"
#include "korvel/scale.h"
#include "korvel/shapes.h"
#include "korvel/text.h"
#include "support/guitest.h"
#include "widgets/resprov.h"
#include "widgets/scale.h"

using namespace korvel;

namespace {

class HorizFaderTest : public guitest::FrameTest {
protected:
    static void SetUpTestSuite() { guitest::LoadTheme(); }

    wxSize FrameSize() const override { return wxSize(900, 300); }

    HorizFader* Make(double min, double def, double max, int style = 0, wxSize size = wxSize(440, 97))
    {
        auto* f = new HorizFader(frame, wxID_ANY, min, def, max, 0, "Delay", wxPoint(0, 0), size, style);
        f->wxControl::SetSize(size);
        frame->Bind(EVT_FADER, [this](FaderEvent& e) { events.push_back(e.m_value); });
        Paint(f);
        return f;
    }

    // Draws the fader's scene as its paint handler does, into a picture.
    static wxImage Paint(HorizFader* f)
    {
        const wxSize size = f->GetClientSize();
        wxBitmap bmp(size.x, size.y, 24);
        {
            wxMemoryDC dc(bmp);
            dc.SetBackground(wxBrush(f->GetBackgroundColour()));
            dc.Clear();
            f->korCanvas::Draw(dc);
        }
        return bmp.ConvertToImage();
    }

    static wxRect Pixels(const korPrimitive* p)
    {
        int x, y, w, h;
        p->GetPixelPosition(&x, &y);
        p->GetPixelSize(&w, &h);
        return wxRect(x, y, w, h);
    }

    static wxPoint Centre(const korPrimitive* p)
    {
        const wxRect r = Pixels(p);
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    }

    static void ExpectAt(const korPrimitive* p, double x, double y)
    {
        double px, py;
        p->GetPosition(&px, &py);
        EXPECT_DOUBLE_EQ(px, x);
        EXPECT_DOUBLE_EQ(py, y);
    }

    std::vector<double> events;
};

}  // namespace

TEST_F(HorizFaderTest, SceneExtentPerStyle)
{
    struct Case {
        const char* what;
        int style;
        double x, y, w, h;
        bool title, box;
    } cases[] = {
        {"no flags", 0, 0, 0, 440, 97, true, true},
        {"delay pane: no plates, title or value box", FADER_NO_PLATES | FADER_NO_TITLE | FADER_NO_VALUE_BOX,
         5, 30, 430, 62, false, false},
        {"plates without title and box: upper plate moves down", FADER_NO_TITLE | FADER_NO_VALUE_BOX, 0, 25,
         440, 72, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HorizFader* f = Make(0, 0, 10, c.style);
        double x, y, w, h;
        f->korCanvas::GetPosition(&x, &y);
        f->korCanvas::GetSize(&w, &h);
        EXPECT_DOUBLE_EQ(x, c.x);
        EXPECT_DOUBLE_EQ(y, c.y);
        EXPECT_DOUBLE_EQ(w, c.w);
        EXPECT_DOUBLE_EQ(h, c.h);
        EXPECT_EQ(f->GetTitle() != nullptr, c.title);
        EXPECT_EQ(f->GetValueBox() != nullptr, c.box);
        EXPECT_EQ(f->GetScale()->m_labelPart, 18);
        f->Destroy();
        guitest::Pump();
    }
    HorizFader* bare = Make(0, 0, 10, FADER_NO_LABELS);
    EXPECT_EQ(bare->GetScale()->m_labelPart, 0);
}

TEST_F(HorizFaderTest, StretchedControlKeepsButtonsAndKnobInProportion)
{
    HorizFader* f = Make(0, 5, 10, 0, wxSize(880, 97));
    // On screen, through the control's own paint handler: the body plate
    // fills the stretched width.
    const wxImage shown = guitest::Capture(f);
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(shown, 860, 95), ResProv::GetMediumColour(2), 2))
        << guitest::Str(guitest::PixelAt(shown, 860, 95));
    EXPECT_TRUE(guitest::MatchesShot(shown, "horizfader-stretched"));
    // The scale and track take the extra width (440 pixels)...
    EXPECT_EQ(Pixels(f->GetScale()).width, 250 + 440);
    // ...the buttons and the knob keep their shape and size, the right arrow
    // at the right end, as far from the track's end as at the scene's own
    // size.
    EXPECT_EQ(Pixels(f->GetLeftButton()), wxRect(5, 42, 50, 50));
    EXPECT_EQ(Pixels(f->GetRightButton()), wxRect(385 + 440, 42, 50, 50));
    const wxRect knob = Pixels(f->GetKnob());
    EXPECT_EQ(knob.GetSize(), wxSize(70, 40));
    EXPECT_EQ(knob.x + knob.width / 2, 95 + 690 / 2);  // value 5 sits mid-scale
    // The value box is hosted where the scene puts it, above the right end.
    EXPECT_EQ(f->GetValueBox()->GetPosition().x, 265 + 440);
    // Taller than the scene's proportion: stretched to the area, the buttons
    // and the knob keep their shape, centred in their boxes.
    f->wxControl::SetSize(440, 194);
    guitest::Capture(f);
    EXPECT_EQ(Pixels(f->GetScale()).width, 250);
    EXPECT_EQ(Pixels(f->GetRightButton()), wxRect(385, 84 + 25, 50, 50));
}

TEST_F(HorizFaderTest, ValueRulesAndEventAtTheMaximum)
{
    HorizFader* f = Make(0, 2, 10);
    f->SetValue(25);
    EXPECT_EQ(f->GetValue(), 10);
    f->SetValue(-4);
    EXPECT_EQ(f->GetValue(), 0);
    EXPECT_EQ(f->GetValueBox()->GetValue(), "0.0");
    guitest::Pump();
    EXPECT_TRUE(events.empty());  // programmatic changes post nothing

    EXPECT_FALSE(f->SetValueAndNotify(0));
    EXPECT_TRUE(f->SetValueAndNotify(7.3));
    guitest::Pump();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], 7.3);
    EXPECT_EQ(f->GetValueBox()->GetValue(), "7.3");  // one decimal by default

    // At the maximum, the right arrow still reports: the request (max + 0.1)
    // differs from the value before it is clamped back to the maximum.
    f->SetValue(10);
    events.clear();
    guitest::LeftDown(f, Centre(f->GetRightButton()));
    guitest::LeftUp(f, Centre(f->GetRightButton()));
    EXPECT_EQ(f->GetValue(), 10);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], 10);

    // The left arrow steps down by the fine step; so does the Left key.
    events.clear();
    guitest::LeftDown(f, Centre(f->GetLeftButton()));
    guitest::LeftUp(f, Centre(f->GetLeftButton()));
    EXPECT_NEAR(f->GetValue(), 9.9, 1e-9);
    guitest::KeyDown(f, WXK_LEFT);
    guitest::KeyUp(f, WXK_LEFT);
    EXPECT_NEAR(f->GetValue(), 9.8, 1e-9);
    EXPECT_EQ(events.size(), 2u);

    f->ResetValue();
    EXPECT_EQ(f->GetValue(), 2);
}

TEST_F(HorizFaderTest, PadlockAndHiddenValue)
{
    HorizFader* f = Make(0, 0, 10);
    f->SetValue(5);
    double kx, ky;
    f->GetKnob()->GetPosition(&kx, &ky);
    EXPECT_DOUBLE_EQ(kx, 0.5 * 250 + 95 - 35);

    // Unlocked: hiding the value hides the knob; no padlock.
    f->ShowValue(false);
    EXPECT_FALSE(f->GetKnob()->IsShown());
    EXPECT_FALSE(f->GetPadlock()->IsShown());
    f->ShowValue(true);
    EXPECT_TRUE(f->GetKnob()->IsShown());

    // Locked: the padlock shows, whatever the lock-icon flag says, and rides
    // on the knob while the value is visible.
    f->ShowLockIcon(false);
    f->SetLocked(true);
    EXPECT_TRUE(f->GetPadlock()->IsShown());
    ExpectAt(f->GetPadlock(), kx + 20, ky + 5);
    EXPECT_FALSE(f->GetValueBox()->IsEnabled());
    EXPECT_EQ(f->GetValueBox()->GetValue(), "5.0");
    EXPECT_FALSE(f->AcceptsFocus());

    // With the value hidden it sits at its own place and the box is empty.
    f->ShowValue(false);
    f->SetLocked(true);
    ExpectAt(f->GetPadlock(), 80, 52);
    EXPECT_FALSE(f->GetKnob()->IsShown());
    EXPECT_EQ(f->GetValueBox()->GetValue(), "");

    // A locked fader takes no input.
    Paint(f);
    guitest::LeftDown(f, Centre(f->GetRightButton()));
    guitest::LeftUp(f, Centre(f->GetRightButton()));
    guitest::KeyDown(f, WXK_RIGHT);
    guitest::KeyUp(f, WXK_RIGHT);
    EXPECT_EQ(f->GetValue(), 5);
    EXPECT_TRUE(events.empty());

    f->ShowValue(true);
    f->SetLocked(false);
    EXPECT_FALSE(f->GetPadlock()->IsShown());
    EXPECT_TRUE(f->GetValueBox()->IsEnabled());
    EXPECT_TRUE(f->AcceptsFocus());
    guitest::KeyDown(f, WXK_RIGHT);
    guitest::KeyUp(f, WXK_RIGHT);
    EXPECT_NEAR(f->GetValue(), 5.1, 1e-9);
}

TEST_F(HorizFaderTest, DraggingTheKnob)
{
    HorizFader* f = Make(0, 0, 10);
    Paint(f);
    const wxRect scale = Pixels(f->GetScale());
    // Grab the knob 6 pixels right of its centre and drag to where that point
    // lies 3/5 along the scale: the knob's centre lands at 60 %.
    const wxPoint grab = Centre(f->GetKnob()) + wxPoint(6, 0);
    const wxPoint to(scale.x + scale.width * 3 / 5 + 6, grab.y);
    guitest::Drag(f, grab, to, 4);
    EXPECT_NEAR(f->GetValue(), 6.0, 10.0 / scale.width);
    EXPECT_FALSE(f->IsDragging());
    EXPECT_FALSE(f->HasCapture());
    EXPECT_EQ(events.size(), 4u);  // one event per change

    // Dragged far past the end: the maximum, once.
    events.clear();
    Paint(f);
    guitest::Drag(f, Centre(f->GetKnob()), wxPoint(2000, grab.y), 3);
    EXPECT_EQ(f->GetValue(), 10);
    EXPECT_EQ(events.size(), 1u);

    // A double click on the knob goes back to the default.
    Paint(f);
    guitest::LeftDClick(f, Centre(f->GetKnob()));
    EXPECT_EQ(f->GetValue(), 0);
}

TEST_F(HorizFaderTest, WheelNotchesAccumulate)
{
    HorizFader* f = Make(0, 0, 10);
    const wxPoint inside(100, 50);
    guitest::Wheel(f, inside, 40);
    guitest::Wheel(f, inside, 40);
    EXPECT_EQ(f->GetValue(), 0);
    guitest::Wheel(f, inside, 40);
    EXPECT_NEAR(f->GetValue(), 10.0 / 50, 1e-9);  // one notch: 1/50 of the travel
    guitest::Wheel(f, inside, -240);
    EXPECT_EQ(f->GetValue(), 0);
    guitest::Wheel(f, wxPoint(1000, 50), 120);  // outside the client area: ignored
    EXPECT_EQ(f->GetValue(), 0);

    HorizFader* noWheel = Make(0, 0, 10, FADER_NO_WHEEL);
    guitest::Wheel(noWheel, inside, 120);
    EXPECT_EQ(noWheel->GetValue(), 0);
}

TEST_F(HorizFaderTest, TypedValues)
{
    HorizFader* f = Make(-20, 0, 20);
    ColorTextCtrl* box = f->GetValueBox();
    struct Case {
        const char* text;
        double value;
        const char* shown;
    } cases[] = {
        {"1e1", 10, "10.0"}, {"abc", 10, "10.0"}, {"-3.26", -3.26, "-3.3"},
        {"99", 20, "20.0"},  {"inf", 20, "20.0"},  // never a non-finite value
        {"nan", 20, "20.0"}, {"", 20, "20.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box->ChangeValue(c.text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
        enter.SetEventObject(box);
        box->ProcessWindowEvent(enter);
        guitest::Pump();
        EXPECT_EQ(f->GetValue(), c.value);
        EXPECT_EQ(box->GetValue(), c.shown);
    }
}

TEST_F(HorizFaderTest, LeavingTheValueBoxAppliesItWithoutTakingTheFocusBack)
{
    HorizFader* f = Make(0, 0, 10);
    auto* other = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(500, 200));
    other->SetFocus();
    guitest::Pump();
    wxWindow* focusBefore = wxWindow::FindFocus();
    ColorTextCtrl* box = f->GetValueBox();
    box->ChangeValue("4.5");
    guitest::FocusOut(box, other);
    EXPECT_EQ(f->GetValue(), 4.5);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(wxWindow::FindFocus(), focusBefore);
}

TEST_F(HorizFaderTest, HoverAndFocusFollowThePointer)
{
    HorizFader* f = Make(0, 0, 10);
    guitest::Move(f, Centre(f->GetRightButton()));
    EXPECT_TRUE(f->GetRightButton()->IsHovered());
    guitest::Move(f, Centre(f->GetKnob()));
    EXPECT_FALSE(f->GetRightButton()->IsHovered());
    EXPECT_TRUE(f->GetKnob()->IsHovered());
    guitest::Leave(f);
    EXPECT_FALSE(f->GetKnob()->IsHovered());

    f->Enable(false);
    EXPECT_FALSE(f->GetKnob()->IsEnabled());
    EXPECT_FALSE(f->GetLeftButton()->IsEnabled());
    f->Enable(true);
    EXPECT_TRUE(f->GetKnob()->IsEnabled());

    guitest::FocusIn(f);
    EXPECT_TRUE(f->GetKnob()->IsFocused());
    EXPECT_TRUE(f->GetLeftButton()->IsFocused());
    guitest::FocusOut(f);
    EXPECT_FALSE(f->GetRightButton()->IsFocused());

    f->SetLabel("Distance");
    EXPECT_EQ(f->GetTitle()->m_label, "Distance");
    f->SetValue(6);
    f->SetLocked(true);
    const wxImage img = Paint(f);
    // The padlock rides on the knob.
    const wxPoint lock = Centre(f->GetPadlock());
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(img, lock.x, lock.y + 4), wxColour(255, 0, 0), 120))
        << guitest::Str(guitest::PixelAt(img, lock.x, lock.y + 4));
    EXPECT_TRUE(guitest::MatchesShot(img, "horizfader-locked"));
}

TEST_F(HorizFaderTest, DefaultScaleLabelsKeepAGapAndBothEnds)
{
    struct Case {
        double max;
        wxSize size;
        const char* last;
    };
    for (const Case& c : {Case{1000, wxSize(440, 97), "1000.0"}, Case{1000, wxSize(880, 97), "1000.0"},
                          Case{100000, wxSize(440, 97), "100000.0"}}) {
        SCOPED_TRACE(c.max);
        HorizFader* f = Make(0, 0, c.max, 0, c.size);
        korHorizScale* scale = f->GetScale();
        const std::vector<wxRect>& labels = scale->GetLabelRects();
        ASSERT_GE(labels.size(), 2u);
        for (size_t i = 1; i < labels.size(); ++i)
            EXPECT_GE(labels[i].x, labels[i - 1].GetRight() + 3) << "labels " << i - 1 << " and " << i;
        // The shown labels are those of the first and the last mark at the ends.
        std::vector<wxString> shown;
        for (size_t i : scale->GetShownMarks())
            if (!(scale->m_marks[i].flags & korHorizScale::LABEL_HIDDEN))
                shown.push_back(scale->m_marks[i].label);
        ASSERT_EQ(shown.size(), labels.size());
        EXPECT_EQ(shown.front(), "0.0");
        EXPECT_EQ(shown.back(), c.last);
        // Ticks are thinned to what the width can show apart.
        EXPECT_LE(scale->GetShownMarks().size(), size_t(Pixels(scale).width / 2 + 1));
        if (c.max == 1000 && c.size.x == 440) {
            EXPECT_TRUE(guitest::MatchesShot(guitest::Capture(f), "horizfader-default-marks"));
        }
        f->Destroy();
        guitest::Pump();
    }
}

TEST_F(HorizFaderTest, OwnerGivesScaleMarksAndColourForADarkPaneWithoutPlates)
{
    panel->SetBackgroundColour(ResProv::GetDarkColour(kRoleWindowBackground));
    const wxColour light = ResProv::GetLightColour(kRoleText);
    // As the delay pane makes it: no plates, title or value box.
    auto* f = new HorizFader(panel, wxID_ANY, 0, 250, 1500, 0, "", wxPoint(0, 0), wxSize(430, 62),
                             FADER_NO_PLATES | FADER_NO_TITLE | FADER_NO_VALUE_BOX);
    f->wxControl::SetSize(wxSize(430, 62));
    guitest::Pump();
    f->SetScaleMarks(ScaleTable(kScaleDelayLong));
    f->SetScaleColour(light);
    EXPECT_EQ(f->GetScaleColour(), light);
    ASSERT_EQ(f->GetScaleMarks().size(), ScaleTable(kScaleDelayLong).size());
    EXPECT_EQ(f->GetScaleMarks().back().label, "1,5s");
    f->SetScaleColour(wxColour());  // no colour: the one set stays
    EXPECT_EQ(f->GetScaleColour(), light);

    const wxImage shown = guitest::Capture(f);
    EXPECT_TRUE(guitest::MatchesShot(shown, "horizfader-dark-pane"));
    // The labels are drawn in the owner's colour on the dark background.
    f->UpdateLayout();
    const std::vector<wxRect>& labels = f->GetScale()->GetLabelRects();
    ASSERT_FALSE(labels.empty());
    int lit = 0;
    for (const wxRect& r : labels)
        for (int y = r.y; y < r.GetBottom(); ++y)
            for (int x = r.x; x < r.GetRight(); ++x)
                lit += guitest::Near(guitest::PixelAt(shown, x, y), light, 40);
    EXPECT_GT(lit, 20);
    EXPECT_TRUE(
        guitest::Near(guitest::PixelAt(shown, 2, 2), ResProv::GetDarkColour(kRoleWindowBackground), 2));
}
