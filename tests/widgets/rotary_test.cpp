#include "widgets/rotary.h"

#include <cmath>
#include <cstring>

#include "widgets/valuebox.h"
#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

// A knob whose owner may refuse changes, as a bound knob does when the
// property cannot be written.
class GuardedRotary : public Rotary {
public:
    using Rotary::Rotary;
    bool CommitValue(double v) override
    {
        offered.push_back(v);
        return accept;
    }
    bool accept = true;
    std::vector<double> offered;
};

class Knobs : public wtest::ThemedFrameTest {
protected:
    wxSize FrameSize() const override { return wxSize(700, 520); }
    GuardedRotary* Make(double min = 0, double mid = 5, double max = 10, wxSize size = wxSize(320, 246))
    {
        auto* r = new GuardedRotary(panel, 92, min, mid, max, Law::kLinear, "Q", wxPoint(0, 0), size);
        r->Bind(EVT_ROTARY, [this](RotaryEvent& e) {
            values.push_back(e.GetValue());
            e.Skip();
        });
        wtest::HandDriveRepeatTimer();
        guitest::Pump();
        return r;
    }
    std::vector<double> Events()
    {
        guitest::Pump();
        auto out = values;
        values.clear();
        return out;
    }
    // A point at `angle` degrees and `radius` from the knob's centre.
    static wxPoint At(const Rotary* r, double angle, double radius = 70)
    {
        const wxPoint c = r->GetGeometry().centre;
        const double a = angle * M_PI / 180;
        return wxPoint(c.x + int(std::lround(std::cos(a) * radius)),
                       c.y - int(std::lround(std::sin(a) * radius)));
    }
    std::vector<double> values;
};

TEST(RotaryGeometry, WorkedSizes)
{
    const Rotary::Geometry g = Rotary::ComputeGeometry(320, 246, 0);
    EXPECT_EQ(g.d, 320);
    EXPECT_EQ(g.gap, 6);
    EXPECT_EQ(g.captionFont, 14);
    EXPECT_EQ(g.valueBox, wxRect(118, 26, 83, 21));
    EXPECT_EQ(g.decrement, wxRect(6, 120, 56, 56));
    EXPECT_EQ(g.increment, wxRect(258, 120, 56, 56));
    EXPECT_EQ(g.scaleRadius, 101);
    EXPECT_EQ(g.centre, wxPoint(160, 148));
    EXPECT_EQ(g.captionBox, wxRect(112, 0, 95, 148));
    EXPECT_EQ(g.buttonBand, wxRect(0, 114, 320, 68));
    EXPECT_EQ(g.centreRadius, 40);
    EXPECT_EQ(g.pointerInner, 16);
    EXPECT_EQ(g.pointerOuter, 32);
    EXPECT_EQ(g.knobRadius, 92);
    EXPECT_EQ(g.arcInner, 82);
    EXPECT_EQ(g.labelRadius, 55);
    EXPECT_EQ(g.dotRadius, 50);
    EXPECT_EQ(g.minorDot, 1);
    EXPECT_EQ(g.majorDot, 3);
    EXPECT_EQ(g.scaleFont, 12);

    const Rotary::Geometry s = Rotary::ComputeGeometry(200, 200, 0);
    EXPECT_EQ(s.d, 200);
    // The caption in the same 14 pixels as on the largest knob: the knob
    // takes 4 pixels more height, the value box and knob below it lie 2
    // pixels lower than a 10-pixel caption would put them.
    EXPECT_EQ(s.offY, 14);
    EXPECT_EQ(s.gap, 4);
    EXPECT_EQ(s.captionFont, 14);
    EXPECT_EQ(s.valueBox, wxRect(68, 36, 63, 21));
    EXPECT_EQ(s.decrement, wxRect(4, 103, 35, 35));
    EXPECT_EQ(s.increment, wxRect(161, 103, 35, 35));
    EXPECT_EQ(s.scaleRadius, 63);
    EXPECT_EQ(s.centre, wxPoint(100, 120));
    EXPECT_EQ(s.knobRadius, 57);
    EXPECT_EQ(s.scaleFont, 7);

    // Too low for the width: the knob shrinks and is centred; tiny sizes
    // give no negative radii.
    const Rotary::Geometry wide = Rotary::ComputeGeometry(400, 150, 0);
    // (less the 6 pixels by which the caption is higher than a twentieth of
    // the knob that height would allow)
    EXPECT_EQ(wide.d, (40 * (150 - 6) - 1520) / 26);
    EXPECT_LE(wide.centre.y + wide.scaleRadius, 150);
    EXPECT_EQ(wide.offX, (400 - wide.d) / 2);
    const Rotary::Geometry tiny = Rotary::ComputeGeometry(10, 10, 0);
    EXPECT_GE(tiny.knobRadius, 0);
    EXPECT_GE(tiny.scaleRadius, 0);
}

TEST_F(Knobs, QuantisingMarksAndAngles)
{
    GuardedRotary* r = Make(0.5, 1, 10);
    struct Case {
        double step, in, out;
    } cases[] = {{0.1, 0.55, 0.6}, {0.1, 0.44, 0.5}, {0.3, 0.74, 0.6}, {0.1, 12, 10}};
    for (const Case& c : cases) {
        r->SetStep(c.step);
        double v = c.in;
        r->Quantize(v);
        EXPECT_NEAR(v, c.out, 1e-12) << c.step << " " << c.in;
    }

    GuardedRotary* k = Make();
    std::vector<wxString> labels;
    for (const ScaleMark& m : k->GetScaleMarks())
        labels.push_back(m.label);
    EXPECT_EQ(labels, (std::vector<wxString>{"0.0", "3.3", "6.7", "10.0"}));
    EXPECT_EQ(k->ValueToAngle(0), 240);
    EXPECT_EQ(k->ValueToAngle(5), 90);
    EXPECT_EQ(k->ValueToAngle(10), 300);
    EXPECT_NEAR(k->AngleToValue(90), 5, 1e-12);
    EXPECT_EQ(k->AngleToValue(270), 0);  // in the dead gap: the minimum
    EXPECT_FALSE(k->SetRange(5, 4, 10));
    EXPECT_FALSE(k->SetRange(10, 10, 10));
    EXPECT_TRUE(k->SetRange(0, 0, 20));
    EXPECT_EQ(k->ValueToAngle(10), 90);

    struct Dir {
        double p, q;
        int dir;
    } dirs[] = {{10, 10, 0}, {10, 20, +1}, {20, 10, -1}, {350, 10, +1}, {10, 350, -1}, {200, 100, -1}};
    for (const Dir& d : dirs)
        EXPECT_EQ(Rotary::RotationDirection(d.p, d.q), d.dir) << d.p << " " << d.q;
}

TEST_F(Knobs, DragStopsAtTheGapAndResumes)
{
    GuardedRotary* r = Make();
    guitest::LeftDown(r, At(r, 90));
    EXPECT_TRUE(r->IsDragging());
    // Clockwise from the top (5) down the right side into the gap.
    for (double a = 80; a >= -90; a -= 10)
        guitest::Move(r, At(r, a), true);
    EXPECT_EQ(r->GetValue(), 10);
    EXPECT_EQ(r->GetKnobAngle(), 300);
    // Back counter-clockwise: from the maximum, not from the pointer.
    guitest::Move(r, At(r, -80), true);
    EXPECT_NEAR(r->GetValue(), 9.7, 1e-9);
    guitest::LeftUp(r, At(r, -80));
    EXPECT_FALSE(r->IsDragging());
    const auto events = Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), 10.0), 1);  // pinned, not repeated
    EXPECT_NEAR(events.back(), 9.7, 1e-9);

    // A press in the centre does not start a drag.
    guitest::LeftDown(r, r->GetGeometry().centre);
    EXPECT_FALSE(r->IsDragging());
}

TEST_F(Knobs, RefusedCommitCancelsAndEveryChangeIsOneEvent)
{
    GuardedRotary* r = Make();
    r->SetValue(7, true);
    r->SetValue(7.04, true);  // quantises to the same value
    r->SetValue(2);           // no notify
    EXPECT_EQ(Events(), std::vector<double>{7});
    EXPECT_TRUE(r->offered.empty());

    r->accept = false;
    guitest::LeftDClick(r, r->GetGeometry().centre);
    EXPECT_EQ(r->offered, std::vector<double>{5});
    EXPECT_EQ(r->GetValue(), 2);
    EXPECT_EQ(r->GetValueBox()->GetValue(), "2.0");
    EXPECT_TRUE(Events().empty());

    r->accept = true;
    guitest::LeftDClick(r, r->GetGeometry().centre);
    EXPECT_EQ(r->GetValue(), 5);
    EXPECT_EQ(Events(), std::vector<double>{5});
}

TEST_F(Knobs, WheelArrowsAndKeys)
{
    GuardedRotary* r = Make();
    guitest::Wheel(r, r->GetGeometry().centre, 120);
    EXPECT_NEAR(r->GetValue(), 5.2, 1e-9);
    for (int i = 0; i < 3; ++i)
        guitest::Wheel(r, At(r, 45), -40);
    EXPECT_NEAR(r->GetValue(), 5.0, 1e-9);
    guitest::Wheel(r, {2, 2}, 120);  // off the knob: consumed, no change
    EXPECT_NEAR(r->GetValue(), 5.0, 1e-9);

    const wxRect inc = r->GetGeometry().increment;
    guitest::LeftDown(r, {inc.x + 5, inc.y + 5});
    guitest::Pump();
    EXPECT_NEAR(r->GetValue(), 5.1, 1e-9);
    for (int i = 0; i < 10; ++i)
        RepeatActionTimer::Get()->Notify();
    guitest::Pump();
    EXPECT_NEAR(r->GetValue(), 5.3, 1e-9);
    guitest::LeftUp(r, {inc.x + 5, inc.y + 5});

    guitest::KeyDown(r, WXK_LEFT);
    guitest::KeyDown(r, WXK_LEFT);  // held
    guitest::KeyUp(r, WXK_LEFT);
    EXPECT_NEAR(r->GetValue(), 5.2, 1e-9);
}

TEST_F(Knobs, TypingGoesThroughTheValueBox)
{
    GuardedRotary* r = Make();
    ColorTextCtrl* box = r->GetValueBox();
    r->SetFocus();
    guitest::Pump();
    guitest::Char(r, '5');
    EXPECT_EQ(wxWindow::FindFocus(), box);
    EXPECT_EQ(box->GetValue(), "5");
    EXPECT_TRUE(box->IsPending());
    box->SetValue("7.26");
    guitest::KeyDown(box, WXK_ESCAPE);
    EXPECT_EQ(box->GetValue(), "5.0");
    EXPECT_FALSE(box->IsPending());
    box->SetValue("7.26");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    box->ProcessWindowEvent(enter);
    guitest::Pump();
    EXPECT_NEAR(r->GetValue(), 7.3, 1e-9);
    EXPECT_EQ(box->GetValue(), "7.3");
    EXPECT_EQ(wxWindow::FindFocus(), r);
}

// The event tells a user's change from one made in code.
TEST_F(Knobs, EventsTellUserChangesFromProgramChanges)
{
    GuardedRotary* r = Make();
    std::vector<bool> user;
    r->Bind(EVT_ROTARY, [&user](RotaryEvent& e) {
        user.push_back(e.IsUserChange());
        e.Skip();
    });
    r->SetValue(3, true);
    guitest::Pump();
    ColorTextCtrl* box = r->GetValueBox();
    box->SetValue("7");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, box->GetId());
    enter.SetEventObject(box);
    box->ProcessWindowEvent(enter);
    guitest::Pump();
    EXPECT_EQ(user, (std::vector<bool>{false, true}));
    EXPECT_EQ(Events(), (std::vector<double>{3, 7}));
}

TEST_F(Knobs, ArcAnglesByOrigin)
{
    GuardedRotary* r = Make();
    double s = 0, e = 0;
    struct Case {
        int options;
        double value;
        bool drawn;
        double start, end;
    } cases[] = {
        {Rotary::ArcFromMin, 0, false, 0, 0},    {Rotary::ArcFromMin, 10, true, 300, 240},
        {Rotary::ArcFromMid, 5, false, 0, 0},    {Rotary::ArcFromMid, 10, true, 300, 90},
        {Rotary::ArcFromMid, 0, true, 90, 240},  {Rotary::ArcFromMax, 10, false, 0, 0},
        {Rotary::ArcFromMax, 5, true, 300, 90},  {Rotary::ArcMarker, 0, true, 224, 240},
        {Rotary::ArcMarker, 10, true, 300, 316}, {Rotary::ArcMarker, 5, true, 82, 98},
    };
    for (const Case& c : cases) {
        r->SetOptions(c.options);
        ASSERT_EQ(r->ArcAngles(r->ValueToAngle(c.value), s, e), c.drawn) << c.options << " " << c.value;
        if (c.drawn) {
            EXPECT_EQ(s, c.start) << c.options << " " << c.value;
            EXPECT_EQ(e, c.end) << c.options << " " << c.value;
        }
    }
}

// Value arcs drawn before are drawn again from the knobs' shared list: a
// knob back at an earlier value shows exactly what it showed then, and a
// knob of another size at the same value draws its own arc.
TEST_F(Knobs, AnArcDrawnAgainShowsTheSamePixels)
{
    const auto same = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() == b.GetSize() &&
               std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
    };
    auto* small =
        new GuardedRotary(panel, wxID_ANY, 0, 5, 10, Law::kLinear, "S", wxPoint(330, 0), wxSize(160, 130));
    small->SetValue(3);
    const wxImage smallFirst = Capture(small);  // before any other knob drew this value
    GuardedRotary* r = Make();
    r->SetValue(3);
    const wxImage three = Capture(r);
    r->SetValue(8);
    const wxImage eight = Capture(r);
    r->SetValue(3);
    EXPECT_TRUE(same(Capture(r), three));
    EXPECT_FALSE(same(eight, three));
    r->SetValue(8);
    EXPECT_TRUE(same(Capture(r), eight));
    // The small knob, drawn again after the large one drew the same value.
    small->Refresh();
    EXPECT_TRUE(same(Capture(small), smallFirst));
    // The arc is there at all: the indicator over part of the ring.
    const wxColour indicator = ResProv::GetMediumColour(kRoleWidgetIndicator);
    int arc = 0;
    for (int y = 0; y < three.GetHeight(); ++y)
        for (int x = 0; x < three.GetWidth(); ++x)
            arc += PixelAt(three, x, y) == indicator;
    EXPECT_GT(arc, 300);
}

TEST_F(Knobs, LockedWithHiddenValueShowsThePadlockOnly)
{
    SolidPicture(kImagePadlockRed, wxColour(250, 0, 0));
    GuardedRotary* r = Make();
    r->SetValue(10);
    const wxImage open = Capture(r);
    const wxColour indicator = ResProv::GetMediumColour(kRoleWidgetIndicator);
    int arc = 0;
    for (int y = 0; y < open.GetHeight(); ++y)
        for (int x = 0; x < open.GetWidth(); ++x)
            arc += PixelAt(open, x, y) == indicator;
    EXPECT_GT(arc, 1000);  // the value arc over most of the ring

    r->ShowValue(false);
    r->SetLocked(true);
    EXPECT_EQ(r->GetValueBox()->GetValue(), "");
    EXPECT_FALSE(r->GetValueBox()->IsEnabled());
    const wxImage locked = Capture(r);
    int still = 0;
    for (int y = 0; y < locked.GetHeight(); ++y)
        for (int x = 0; x < locked.GetWidth(); ++x)
            still += PixelAt(locked, x, y) == indicator;
    EXPECT_EQ(still, 0);
    EXPECT_EQ(PixelAt(locked, 160, 148), wxColour(250, 0, 0));
    guitest::Wheel(r, r->GetGeometry().centre, 120);
    EXPECT_EQ(r->GetValue(), 10);
}

}  // namespace

TEST_F(Knobs, BelowFiftyPixelsTheValueBoxGoesWithTheRest)
{
    struct Case {
        wxSize size;
        bool box;
    };
    GuardedRotary* r = Make(0, 5, 10, wxSize(40, 200));
    for (const Case& c :
         {Case{wxSize(40, 200), false}, Case{wxSize(200, 49), false}, Case{wxSize(200, 200), true},
          Case{wxSize(50, 50), true}, Case{wxSize(30, 30), false}}) {
        SCOPED_TRACE(wxString::Format("%d x %d", c.size.x, c.size.y).utf8_string());
        r->SetSize(c.size);
        guitest::Pump();
        EXPECT_EQ(r->GetValueBox()->IsShown(), c.box);
    }
}
