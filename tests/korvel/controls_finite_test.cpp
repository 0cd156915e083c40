// Values that reach a device must be finite: every setter of the faders, the
// knob and the spin field refuses a value, range, step or increment that is
// not finite (or a range that runs backwards), keeps what it had, shows no
// "nan" or "inf" and posts nothing.
#include <gtest/gtest.h>
#include <wx/spinctrl.h>

#include <cmath>
#include <functional>
#include <limits>

#include "korvel/horizfader.h"
#include "support/guitest.h"
#include "widgets/fader.h"
#include "widgets/resprov.h"
#include "widgets/rotary.h"
#include "widgets/valuebox.h"

namespace {

// Quiet NaN compares unequal to everything, itself included, so a control that stored it would
// fail each EXPECT_EQ on its value below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The theme is loaded once, before the first test of the suite builds a control. The 900 by 420
// frame holds the layout used below, whose lowest edge is at y = 350 and whose right edge is at x
// = 640.
class FiniteTest : public guitest::FrameTest {
protected:
    static void SetUpTestSuite() { guitest::LoadTheme(); }
    wxSize FrameSize() const override { return wxSize(900, 420); }
};

// Lower-casing first makes "NaN", "INF" and "-Inf" match too. An empty text passes, so this proves
// only that no such word is shown, not that a number is.
bool Finite(const wxString& text)
{
    const wxString t = text.Lower();
    return !t.Contains("nan") && !t.Contains("inf");
}

}  // namespace

TEST_F(FiniteTest, SettersRefuseWhatIsNotFinite)
{
    // The faders and the knob start at 5, the middle of 0 to 10, and the spin field at 11 within 0
    // to 100. A setter that clamped an infinity to the nearest end, instead of refusing it, would
    // therefore move the value and be caught.
    auto* vert =
        new VertFader(panel, wxID_ANY, 0, 5, 10, Law::kLinear, "Gain", wxPoint(0, 0), wxSize(60, 350));
    auto* horiz =
        new HorizFader(panel, wxID_ANY, 0, 5, 10, Law::kLinear, "Delay", wxPoint(70, 0), wxSize(440, 97));
    auto* knob = new Rotary(panel, wxID_ANY, 0, 5, 10, Law::kLinear, "Q", wxPoint(70, 100), wxSize(320, 246));
    auto* spin = new SpinCtrlDouble(panel, wxID_ANY, wxEmptyString, wxPoint(520, 0), wxSize(120, 30),
                                    wxSP_ARROW_KEYS, 0, 100, 11, 1);
    int events = 0;
    // The handler counts on the parent panel, which command events reach by travelling up from the
    // control. It is bound before the first pump, so an event queued during construction counts as
    // well. Skip() lets normal handling go on.
    auto count = [&events](wxEvent& e) {
        ++events;
        e.Skip();
    };
    panel->Bind(EVT_FADER, count);
    panel->Bind(EVT_ROTARY, count);
    panel->Bind(wxEVT_SPINCTRLDOUBLE, count);
    guitest::Pump();

    struct Row {
        const char* what;
        // Setters that return nothing are wrapped to return true, so for them the proof lies
        // wholly in the state compared after the call. For the others a false return is required
        // in addition.
        std::function<bool()> refused;  // makes the call; true when the setter said no (or has no answer)
    };
    const Row rows[] = {
        {"VertFader::SetValue(NaN)",
         [&] {
             vert->SetValue(kNaN);
             return true;
         }},
        {"VertFader::SetValue(+inf)",
         [&] {
             vert->SetValue(kInf);
             return true;
         }},
        {"VertFader::SetValue(-inf)",
         [&] {
             vert->SetValue(-kInf);
             return true;
         }},
        {"VertFader::SetValueAndNotify(NaN)", [&] { return !vert->SetValueAndNotify(kNaN); }},
        {"VertFader::SetValueAndNotify(+inf)", [&] { return !vert->SetValueAndNotify(kInf); }},
        {"VertFader::SetValueAndNotify(-inf)", [&] { return !vert->SetValueAndNotify(-kInf); }},
        {"HorizFader::SetValue(NaN)",
         [&] {
             horiz->SetValue(kNaN);
             return true;
         }},
        {"HorizFader::SetValue(+inf)",
         [&] {
             horiz->SetValue(kInf);
             return true;
         }},
        {"HorizFader::SetValueAndNotify(NaN)", [&] { return !horiz->SetValueAndNotify(kNaN); }},
        {"HorizFader::SetValueAndNotify(-inf)", [&] { return !horiz->SetValueAndNotify(-kInf); }},
        {"Rotary::SetValue(NaN, notify)",
         [&] {
             knob->SetValue(kNaN, true);
             return true;
         }},
        {"Rotary::SetValue(+inf, notify)",
         [&] {
             // Passing true asks for a notification, so this row would also raise the event count
             // if the refusal came after the posting.
             knob->SetValue(kInf, true);
             return true;
         }},
        {"Rotary::SetRange(0, NaN, 1)", [&] { return !knob->SetRange(0, kNaN, 1); }},
        {"Rotary::SetRange(NaN, 0, 1)", [&] { return !knob->SetRange(kNaN, 0, 1); }},
        {"Rotary::SetRange(0, 1, +inf)", [&] { return !knob->SetRange(0, 1, kInf); }},
        {"Rotary::SetRange(10, 5, 0)", [&] { return !knob->SetRange(10, 5, 0); }},
        {"Rotary::SetStep(+inf)", [&] { return !knob->SetStep(kInf); }},
        {"Rotary::SetStep(NaN)", [&] { return !knob->SetStep(kNaN); }},
        {"Rotary::SetStep(-0.1)", [&] { return !knob->SetStep(-0.1); }},
        {"Rotary::SetIncrement(NaN)", [&] { return !knob->SetIncrement(kNaN); }},
        {"SpinCtrlDouble::SetValue(NaN)",
         [&] {
             spin->SetValue(kNaN);
             return true;
         }},
        {"SpinCtrlDouble::SetValue(\"inf\")",
         [&] {
             // The text overload is a separate way in: C number parsing accepts "inf" as a valid
             // number, so a successful parse alone doesn't make the value finite.
             spin->SetValue(wxString("inf"));
             return true;
         }},
        {"SpinCtrlDouble::SetRange(NaN, 1)", [&] { return !spin->SetRange(kNaN, 1); }},
        {"SpinCtrlDouble::SetRange(0, +inf)", [&] { return !spin->SetRange(0, kInf); }},
        {"SpinCtrlDouble::SetRange(50, 10)", [&] { return !spin->SetRange(50, 10); }},
        {"SpinCtrlDouble::SetIncrement(+inf)", [&] { return !spin->SetIncrement(kInf); }},
    };
    // The rows share the same four controls and nothing is reset between them. One accepted value
    // therefore makes the later rows fail as well, so the first failing trace is the one to read.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_TRUE(row.refused());
        // Posted events wait in the queue, so they have to be pumped through before the counter
        // means anything.
        guitest::Pump();
        EXPECT_EQ(vert->GetValue(), 5);
        EXPECT_EQ(horiz->GetValue(), 5);
        EXPECT_EQ(knob->GetValue(), 5);
        EXPECT_EQ(spin->GetValue(), 11);
        EXPECT_EQ(knob->GetMin(), 0);
        EXPECT_EQ(knob->GetMax(), 10);
        EXPECT_EQ(spin->GetMin(), 0);
        EXPECT_EQ(spin->GetMax(), 100);
        EXPECT_EQ(spin->GetIncrement(), 1);
        for (const wxString& text : {vert->GetValueBox()->GetValue(), horiz->GetValueBox()->GetValue(),
                                     knob->GetValueBox()->GetValue(), spin->GetTextValue()})
            EXPECT_TRUE(Finite(text)) << text;
        EXPECT_EQ(events, 0);
    }
    // The step refused, the knob still quantises with the one it had.
    double v = 3.33;
    // Quantize changes its argument in place. With tenths as the step, 3.33 goes to 3.3; the
    // comparison allows a few units in the last place because 3.3 has no exact binary form.
    knob->Quantize(v);
    EXPECT_DOUBLE_EQ(v, 3.3);
}

TEST_F(FiniteTest, RangesThatAreNotFiniteOrRunBackwardsAreRefusedAtCreation)
{
    struct Row {
        const char* what;
        double min, def, max;
        // What the two faders must end up with. A range with a non-finite end becomes 0 to 10, a
        // NaN default becomes the minimum (-10 in its row), and a default of 20 over -10 to 10 is
        // brought down to 10. The knob has its own rule further down.
        double wantMin, wantDef, wantMax;
    };
    const Row rows[] = {
        {"backwards", 10, 5, 0, 0, 5, 10},
        {"NaN maximum", 0, 5, kNaN, 0, 5, 10},
        {"infinite minimum", -kInf, 0, 10, 0, 0, 10},
        {"NaN default", -10, kNaN, 10, -10, -10, 10},
        {"default beyond the range", -10, 20, 10, -10, 10, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto* vert = new VertFader(panel, wxID_ANY, r.min, r.def, r.max, Law::kLinear, "", wxPoint(0, 0),
                                   wxSize(60, 350));
        auto* horiz = new HorizFader(panel, wxID_ANY, r.min, r.def, r.max, Law::kLinear, "", wxPoint(70, 0),
                                     wxSize(440, 97));
        auto* knob = new Rotary(panel, wxID_ANY, r.min, r.def, r.max, Law::kLinear, "", wxPoint(70, 100),
                                wxSize(200, 200));
        for (double got : {vert->GetMin(), horiz->GetMin()})
            EXPECT_EQ(got, r.wantMin);
        for (double got : {vert->GetMax(), horiz->GetMax()})
            EXPECT_EQ(got, r.wantMax);
        // The value and the default are checked together because a new fader starts at its
        // default, after that default has been corrected.
        for (double got : {vert->GetValue(), horiz->GetValue(), vert->GetDefault(), horiz->GetDefault()})
            EXPECT_EQ(got, r.wantDef);
        // The knob takes its range only whole and in order (middle inside).
        const bool knobTakes = std::isfinite(r.min) && std::isfinite(r.def) && std::isfinite(r.max) &&
                               r.min <= r.def && r.def <= r.max;
        // None of the present rows satisfies the condition, so each expects 0 to 10 here, even the
        // two whose ends are good and only the default is not. The finiteness tests matter beside
        // the ordering: -inf <= 0 <= 10 holds.
        EXPECT_EQ(knob->GetMin(), knobTakes ? r.min : 0);
        EXPECT_EQ(knob->GetMax(), knobTakes ? r.max : 10);
        EXPECT_TRUE(std::isfinite(knob->GetValue()));
        for (const wxString& text : {vert->GetValueBox()->GetValue(), horiz->GetValueBox()->GetValue(),
                                     knob->GetValueBox()->GetValue()})
            EXPECT_TRUE(Finite(text)) << text;
        // Scale marks are derived from the range, so a bad end could survive in them even when the
        // getters look right.
        for (const ScaleMark& m : vert->m_marks)
            EXPECT_TRUE(std::isfinite(m.value));
        // Each row builds its controls at the same positions on the same panel, so they are
        // removed before the next row.
        vert->Destroy();
        horiz->Destroy();
        knob->Destroy();
    }
}
