// A fader, a knob and a meter side by side, written to
// <build>/gui-shots/fader-knob-meter.png for looking at the look.
#include "widgets/fader.h"
#include "widgets/meter.h"
#include "widgets/rotary.h"
#include "widgets_test_util.h"

namespace {

class Showcase : public wtest::ThemedFrameTest {
protected:
    // The frame has to hold the meter, whose right edge is at 440 + 44 = 484, and the fader, whose
    // lower edge is at 10 + 350 = 360.
    wxSize FrameSize() const override { return wxSize(520, 380); }
};

TEST_F(Showcase, FaderKnobAndMeterSideBySide)
{
    panel->SetBackgroundColour(ResProv::GetMediumColour(kRoleWindowBackground));
    auto* fader =
        new VertFader(panel, wxID_ANY, -80, 0, 15, Law::kSpline, "Gain", wxPoint(10, 10), wxSize(60, 350));
    fader->m_marks = ScaleTable(kScaleGain);
    fader->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    fader->SetStyle(0);
    fader->SetValue(-6);
    auto* knob =
        new Rotary(panel, wxID_ANY, 0.1, 2.5, 48, Law::kSpline, "Q", wxPoint(90, 60), wxSize(320, 246));
    knob->SetScaleMarks(ScaleTable(kScaleQ));
    knob->SetOptions(Rotary::ArcFromMin);
    knob->SetValue(6);
    auto* meter = new Meter(panel, wxID_ANY, wxPoint(440, 60), wxSize(44, 246));
    // Three different readings, so that peak hold, level and RMS can be told apart in the picture.
    meter->SetPeakHold(-3);
    meter->SetRms(-14);
    meter->SetLevel(-8);
    guitest::Pump();

    const wxImage shot = guitest::Capture(panel);
    EXPECT_TRUE(guitest::MatchesShot(shot, "fader-knob-meter"));
    // Each control painted over the panel's background.
    const wxColour back = panel->GetBackgroundColour();
    // Takes every second pixel both ways, so the count is about a quarter of the painted area: the
    // 320 by 246 knob has 160 * 123 = 19680 samples, of which more than 5000 must differ. GetRect
    // is relative to the panel, as is the capture, so no conversion is needed.
    auto painted = [&](const wxRect& r) {
        int n = 0;
        for (int y = r.y; y < r.GetBottom(); y += 2)
            for (int x = r.x; x < r.GetRight(); x += 2)
                n += guitest::PixelAt(shot, x, y) != back;
        return n;
    };
    EXPECT_GT(painted(fader->GetRect()), 500);
    EXPECT_GT(painted(knob->GetRect()), 5000);
    EXPECT_GT(painted(meter->GetRect()), 300);
}

}  // namespace
