/*
 * Checks the meters' dB scale, layout and painting on real widgets in a themed frame. Levels
 * become row offsets counted down from the top of the bar, and the painting tests read pixels at
 * those same offsets. The redraw test relies on order: it takes the frame count after a capture,
 * sets readings, and pumps the event loop to see whether a frame follows.
 */
#include "widgets/meter.h"

#include "widgets_test_util.h"

namespace {

using guitest::Capture;
using guitest::PixelAt;

class Meters : public wtest::ThemedFrameTest {};

TEST_F(Meters, OffsetsOnTheWorkedScale)
{
    auto* m = new Meter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    ASSERT_EQ(m->GetGeometry().innerHeight, 153);
    struct Case {
        double dB;
        // Rows down from the top, cut to whole numbers: -20 dB is half of the 153 rows, 76.5,
        // hence 76. Values above 0 and not-a-number give 0, the lowest levels the full 153.
        int offset;
    } cases[] = {{-80, 153}, {-70, 153}, {-65, 151}, {-60, 149}, {-40, 130}, {-20, 76},
                 {-10, 38},  {-5, 19},   {0, 0},     {3, 0},     {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(m->DbToOffset(c.dB), c.offset) << c.dB;
    // The pieces join without steps.
    for (double edge : {-60.0, -50.0, -40.0, -30.0, -20.0})
        EXPECT_NEAR(Meter::Fraction(edge - 1e-9), Meter::Fraction(edge), 1e-6) << edge;

    auto* x = new ExtendedMeter(panel, wxID_ANY, wxPoint(50, 0), wxSize(44, 160));
    EXPECT_EQ(x->DbToOffset(-40), int(0.85 * 155));
    EXPECT_EQ(x->DbToOffset(-10), int(0.25 * 155));
    EXPECT_LT(x->DbToOffset(5), 0);  // above the bar
    EXPECT_EQ(x->DbToOffset(10), 0);
}

TEST_F(Meters, GeometryAt44By160)
{
    auto* m = new Meter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    const Meter::Geometry& g = m->GetGeometry();
    EXPECT_EQ(g.labelFont, 6);
    EXPECT_EQ(g.barWidth, 10);
    EXPECT_EQ(g.barX, 0);
    EXPECT_EQ(g.innerWidth, 8);
    EXPECT_EQ(g.tickX, 11);
    EXPECT_EQ(g.tickWidth, 5);
    EXPECT_EQ(g.labelX, 20);
    EXPECT_EQ(g.peakHeight, 2);
    EXPECT_EQ(g.rmsHeight, 2);
    EXPECT_EQ(m->GetBestSize(), wxSize(44, 160));

    auto* narrow = new Meter(panel, wxID_ANY, wxPoint(60, 0), wxSize(12, 160));
    EXPECT_EQ(narrow->GetGeometry().barWidth, 9);
    EXPECT_EQ(narrow->GetGeometry().innerWidth, 7);
    EXPECT_EQ(narrow->GetGeometry().tickWidth, 2);

    auto* tall = new Meter(panel, wxID_ANY, wxPoint(80, 0), wxSize(44, 600));
    EXPECT_EQ(tall->GetGeometry().peakHeight, 4);
    EXPECT_EQ(tall->GetGeometry().rmsHeight, 9);  // 595/70 = 8, even: 9
    // An empty range is refused.
    EXPECT_FALSE(tall->SetRange(0, 0));
    EXPECT_TRUE(tall->SetRange(-60, 6));
}

TEST_F(Meters, GainReductionRows)
{
    auto* m = new Meter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    m->style = 0x31;
    const wxColour trough = ResProv::GetLightColour(kRoleWindowBackground);
    // Column 4 lies inside the bar, and the bar's row 0 is row 6 of the picture.
    auto barAt = [&](const wxImage& img, int row) { return PixelAt(img, 4, 6 + row) != trough; };
    m->SetLevel(0);
    wxImage img = Capture(m);
    EXPECT_FALSE(barAt(img, 0));
    // Here the bar hangs from the top: -10 dB has the offset 38, so rows 0 to 37 are filled and
    // row 38 is trough.
    m->SetLevel(-10);
    img = Capture(m);
    EXPECT_TRUE(guitest::MatchesShot(img, "meter-gain-reduction"));
    EXPECT_TRUE(barAt(img, 0));
    EXPECT_TRUE(barAt(img, 37));
    EXPECT_FALSE(barAt(img, 38));
    EXPECT_TRUE(guitest::Near(PixelAt(img, 4, 10), ResProv::GetMediumColour(kRoleMeterOver), 40));
    m->SetLevel(-80);  // at or below the minimum: the whole bar
    img = Capture(m);
    EXPECT_TRUE(barAt(img, 150));
}

TEST_F(Meters, BandsPeakAndRedraws)
{
    auto* m = new Meter(panel, wxID_ANY, wxPoint(0, 0), wxSize(44, 160));
    const wxColour trough = ResProv::GetLightColour(kRoleWindowBackground);
    m->SetLevel(-10);
    wxImage img = Capture(m);
    // Bar from o(-10) = 38 down; over band to 19, warning to 57, good below.
    EXPECT_EQ(PixelAt(img, 4, 6 + 37), trough);
    EXPECT_TRUE(guitest::Near(PixelAt(img, 4, 6 + 40), ResProv::GetMediumColour(kRoleMeterWarning), 40));
    EXPECT_TRUE(guitest::Near(PixelAt(img, 4, 6 + 100), ResProv::GetMediumColour(kRoleMeterGood), 40));

    const unsigned frames = m->FramesDrawn();
    m->SetLevel(-10);  // the same level: no redraw
    // Peak and RMS readings alone bring no frame either; the peak shows up with the next change of
    // level.
    m->SetPeakHold(-2);
    m->SetRms(-20);
    for (int i = 0; i < 5; ++i) {
        wxMilliSleep(5);
        guitest::Pump();
    }
    EXPECT_EQ(m->FramesDrawn(), frames);
    // Readings only mark the meter: nothing is drawn inside the change, the
    // toolkit's next frame paints the newest level.
    m->SetLevel(-13);
    m->SetLevel(-12);
    EXPECT_EQ(m->FramesDrawn(), frames);
    // The toolkit decides when the frame comes, so this waits for it, with at most 200 pauses of 5
    // ms.
    for (int i = 0; i < 200 && m->FramesDrawn() == frames; ++i) {
        guitest::Pump();
        wxMilliSleep(5);
    }
    EXPECT_GT(m->FramesDrawn(), frames);
    img = Capture(m);
    // The peak band at o(-2) = 7 in the over colours.
    EXPECT_TRUE(guitest::Near(PixelAt(img, 4, 6 + 8), ResProv::GetMediumColour(kRoleMeterOver), 40));
    // Row 12 is below the peak band, rows 7 and 8, and above the bar, which at -12 dB starts at
    // row 45.
    EXPECT_EQ(PixelAt(img, 4, 6 + 12), trough);
}

}  // namespace
