// The compressor page and its transfer curve: the curve's values, zones and
// lit part, how it is fitted into its window, the page's controls on every
// model, its enable rule, when the curve is recomputed, and its menu.
#include "gui/chain/comppanel.h"

#include <algorithm>
#include <cmath>

#include "gl/drawables.h"
#include "gui/chain/compgraph.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "tests/gui/pane/pane_fixture.h"
#include "support/menucatcher.h"

namespace {

using panetest::Dev;

class CompPanelTest : public panetest::PaneTestBase<guitest::DeviceTreeTest> {
protected:
    void SelectInput(const wxString& input)
    {
        gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_CHN_IN"), gum::Intern(input));
        guitest::Pump();
    }
    static gum::Path Comp(const wxString& device, const wxString& input, const char* property)
    {
        return Dev(device, "Audio/Inputs/" + input + "/Compressor", property);
    }
    // A plot of its own in the test panel, with the fields given.
    CompGraph* Plot(wxSize size, double threshold, double ratio, bool soft, double makeUp = 0.0)
    {
        auto* g = new CompGraph(panel, wxID_STATIC);
        g->SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));
        g->SetSize(size);
        g->threshold = threshold;
        g->ratio = ratio;
        g->softKnee = soft;
        g->makeUp = makeUp;
        g->ComputeCurve();
        return g;
    }
    static wxImage Shot(CompGraph* g)
    {
        g->Refresh();
        guitest::Pump();
        return guitest::Capture(g);
    }
};

// --- the curve -------------------------------------------------------------------

TEST_F(CompPanelTest, CurveValuesZonesAndLitPart)
{
    CompGraph* g = Plot(wxSize(200, 200), -20, 4, false);
    // Before any computation it lies on the unity line; grid of 100 points.
    ASSERT_EQ(g->InputValues().size(), 100u);
    EXPECT_DOUBLE_EQ(g->InputValues().front(), -80.0);
    EXPECT_DOUBLE_EQ(g->InputValues().back(), 0.0);

    struct Case {
        double threshold, ratio, makeUp;
        bool soft;
        double x, y;
    };
    const Case cases[] = {
        {-20, 4, 0, false, -80, -80},      {-20, 4, 0, false, -20, -20},    {-20, 4, 0, false, 0, -15},
        {-20, 4, 0, true, -12.5, -18.125}, {-20, 4, 0, true, -27.5, -27.5}, {-20, 4, 0, true, 0, -15},
        {-20, 1, 10, false, -50, -40},     {-20, 1, 10, true, -20, -10},    {-20, 1, 0, true, -15, -15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.threshold << " " << c.ratio << " " << c.makeUp << " " << c.soft << " x " << c.x);
        g->threshold = c.threshold;
        g->ratio = c.ratio;
        g->makeUp = c.makeUp;
        g->softKnee = c.soft;
        EXPECT_NEAR(g->OutputLevel(c.x), c.y, 1e-12);
        g->ComputeCurve();
        for (std::size_t i = 0; i < g->InputValues().size(); ++i)
            ASSERT_DOUBLE_EQ(g->OutputValues()[i], g->OutputLevel(g->InputValues()[i])) << i;
    }
    // The soft knee meets both straight parts without a step.
    g->threshold = -20;
    g->ratio = 4;
    g->makeUp = 0;
    g->softKnee = true;
    EXPECT_NEAR(g->OutputLevel(-12.5 - 1e-9), g->OutputLevel(-12.5), 1e-6);
    EXPECT_NEAR(g->OutputLevel(-27.5 - 1e-9), g->OutputLevel(-27.5), 1e-6);
    // Ratio 1 and make-up 10: y = x + 10 everywhere.
    g->ratio = 1;
    g->makeUp = 10;
    g->ComputeCurve();
    for (std::size_t i = 0; i < 100; ++i)
        ASSERT_NEAR(g->OutputValues()[i], g->InputValues()[i] + 10, 1e-12);

    // Zones: the knee's bounds (none with a hard knee).
    g->makeUp = 0;
    g->ratio = 4;
    g->softKnee = false;
    g->ComputeCurve();
    EXPECT_EQ(g->Curve().zone1, -20.0);
    EXPECT_EQ(g->Curve().zone2, -20.0);
    g->softKnee = true;
    g->ComputeCurve();
    EXPECT_EQ(g->Curve().zone1, -27.5);
    EXPECT_EQ(g->Curve().zone2, -12.5);

    // The lit part ends at the first point above the level, in its zone colour.
    struct Lit {
        double level;
        int marker;  // -1: none
        bool lit;
        int zone;
    };
    const Lit lits[] = {
        {-30, 62, true, 0}, {-10, 87, true, 2}, {-20, 75, true, 1}, {-120, -1, false, 0}, {0, -1, true, 0}};
    for (const Lit& l : lits) {
        SCOPED_TRACE(l.level);
        g->inputLevel = l.level;
        g->ComputeCurve();
        EXPECT_EQ(g->Curve().InMarkerMode(), l.lit);
        EXPECT_EQ(g->Curve().MarkerIndex(), l.marker);
        if (l.marker >= 0) {
            EXPECT_EQ(g->Curve().ZoneOf(g->InputValues()[l.marker]), l.zone);
        }
    }
    EXPECT_NEAR(g->InputValues()[62], -29.899, 1e-3);
    // The fill follows the switch; its base is the bottom of the plot.
    EXPECT_FALSE(g->Curve().fill);
    g->enabled = true;
    g->ComputeCurve();
    EXPECT_TRUE(g->Curve().fill);
    EXPECT_EQ(g->Curve().fillBase, -80.0);
}

TEST_F(CompPanelTest, CurveFitsItsWindow)
{
    const CompGraph::Margins m = CompGraph::MarginsFor(20.4, 9.6, 7.2, 9.6);
    EXPECT_EQ(m.left, 27);
    EXPECT_EQ(m.right, 8);
    EXPECT_EQ(m.top, 9);
    EXPECT_EQ(m.bottom, 17);

    // Room enough: the square takes the smaller side, unscaled.
    CompGraph::Layout l = CompGraph::ComputeLayout(400, 300, m);
    EXPECT_TRUE(l.plot);
    EXPECT_EQ(l.scale, 1.0);
    EXPECT_EQ(l.side, 300 - 26);
    EXPECT_EQ(l.viewport, wxRect(27, 17, 274, 274));
    // 100 x 100: laid out at 150 and scaled down so the whole frame fits.
    l = CompGraph::ComputeLayout(100, 100, m);
    EXPECT_TRUE(l.plot);
    EXPECT_EQ(l.side, 150);
    EXPECT_LT(l.scale, 1.0);
    EXPECT_NEAR(l.scale * (m.left + 150 + m.right), 100.0, 1e-9);
    EXPECT_LE(l.scale * (m.bottom + 150 + m.top), 100.0);
    EXPECT_LE(l.viewport.GetRight(), 100);
    EXPECT_LE(l.viewport.GetBottom(), 100);
    // A tall narrow window scales by its width, a wide low one by its height.
    EXPECT_NEAR(CompGraph::ComputeLayout(60, 200, m).scale, 60.0 / (m.left + m.right + 150), 1e-12);
    EXPECT_NEAR(CompGraph::ComputeLayout(200, 60, m).scale, 60.0 / (m.top + m.bottom + 150), 1e-12);
    // No room for the square.
    EXPECT_FALSE(CompGraph::ComputeLayout(30, 300, m).plot);
    EXPECT_FALSE(CompGraph::ComputeLayout(300, 26, m).plot);
}

TEST_F(CompPanelTest, CurveCaptures)
{
    // The fill under the curve only while the compressor is on: a point
    // under the curve changes, a point above it does not.
    CompGraph* g = Plot(wxSize(240, 240), -20, 4, false);
    const wxImage off = Shot(g);
    ASSERT_TRUE(off.IsOk());
    if (!g->HasGL())
        GTEST_SKIP() << "no OpenGL on this display";
    const CompGraph::Layout l = CompGraph::ComputeLayout(240, 240, g->GetMargins());
    ASSERT_TRUE(l.plot);
    auto pixel = [&](double x, double y) {
        const double side = l.viewport.width;
        return wxPoint(int(l.viewport.x + (x + 80) / 80 * side),
                       int(240 - (l.viewport.y + (y + 80) / 80 * side)));
    };
    const wxPoint under = pixel(-5, -60), above = pixel(-70, -20);
    g->enabled = true;
    g->ComputeCurve();
    const wxImage on = Shot(g);
    EXPECT_FALSE(
        guitest::Near(guitest::PixelAt(on, under.x, under.y), guitest::PixelAt(off, under.x, under.y), 2));
    EXPECT_TRUE(
        guitest::Near(guitest::PixelAt(on, above.x, above.y), guitest::PixelAt(off, above.x, above.y), 2));
    g->Destroy();

    // A 100 x 100 plot is drawn whole: its top right corner (0 dB in, 0 dB
    // out on the unity line) lies inside the window and is drawn.
    g = Plot(wxSize(100, 100), -20, 1, false);
    const wxImage small = Shot(g);
    const CompGraph::Layout s = CompGraph::ComputeLayout(100, 100, g->GetMargins());
    ASSERT_TRUE(s.plot);
    EXPECT_LT(s.scale, 1.0);
    EXPECT_LE(s.viewport.GetRight(), 99);
    EXPECT_GE(100 - s.viewport.GetBottom() - 1, 0);
    const wxColour background = ResProv::GetLightColour(kRoleWindowBackground);
    int drawn = 0;
    for (int x = s.viewport.x; x <= s.viewport.GetRight(); ++x)
        drawn += !guitest::Near(guitest::PixelAt(small, x, 100 - s.viewport.GetBottom() - 1), background, 8);
    EXPECT_GT(drawn, 0);
    g->Destroy();

    // No room for the square: only the border and the background.
    g = Plot(wxSize(30, 120), -20, 4, false);
    g->enabled = true;
    g->inputLevel = -10;
    g->ComputeCurve();
    const wxImage none = Shot(g);
    ASSERT_FALSE(CompGraph::ComputeLayout(30, 120, g->GetMargins()).plot);
    // Every pixel is the background, the border or (where the smoothed
    // border line covers part of it) a blend of the two.
    const wxColour border = ResProv::GetMediumColour(kRoleWindowBackground);
    auto between = [](int v, int a, int b) { return v >= std::min(a, b) - 3 && v <= std::max(a, b) + 3; };
    for (int y = 0; y < none.GetHeight(); ++y)
        for (int x = 0; x < none.GetWidth(); ++x) {
            const wxColour c = guitest::PixelAt(none, x, y);
            ASSERT_TRUE(between(c.Red(), background.Red(), border.Red()) &&
                        between(c.Green(), background.Green(), border.Green()) &&
                        between(c.Blue(), background.Blue(), border.Blue()))
                << x << "," << y << " " << guitest::Str(c);
        }
    // Inside the border: the background alone.
    EXPECT_TRUE(guitest::Near(guitest::PixelAt(none, 15, 60), background, 3));
}

// --- the page --------------------------------------------------------------------

TEST_F(CompPanelTest, EveryModelsInputsShowTheirCompressor)
{
    auto* pane = Place(new CompPanel(panel));
    const int inputs[] = {2, 4, 4, 4, 4, 4};
    for (int m = 0; m < 6; ++m) {
        SCOPED_TRACE(guitest::ModelName(m).utf8_string());
        const wxString dev = wxString::Format("DEV%d", m);
        ASSERT_TRUE(AddDevice(m, dev).Size());
        for (int i = 0; i < inputs[m]; ++i) {
            const wxString in = Pane::InputName(i);
            Set(Comp(dev, in, "Enable"), i % 2 == 0);
            Set(Comp(dev, in, "Soft-knee"), i % 2 == 1);
            Set(Comp(dev, in, "Side-chain"), int32_t(i % 3));
            Set(Comp(dev, in, "Threshold"), -10.0 - i - m);
            Set(Comp(dev, in, "Ratio"), 2.0 + i);
            Set(Comp(dev, in, "Attack"), 10.0 + i);
            Set(Comp(dev, in, "Release"), 500.0 + i);
            Set(Comp(dev, in, "Make-up"), 1.0 + i);
            Set(Comp(dev, in, "Meter In"), -30.0 - i);
            Set(Comp(dev, in, "Meter GR"), -3.0 - i);
            Set(Comp(dev, in, "Meter Out"), -20.0 - i);
        }
        SelectName(dev);
        for (int i = 0; i < inputs[m]; ++i) {
            SCOPED_TRACE(i);
            SelectInput(Pane::InputName(i));
            EXPECT_EQ(pane->EnableButton()->GetValue(), i % 2 == 0);
            EXPECT_EQ(pane->SoftKneeButton()->GetValue(), i % 2 == 1);
            EXPECT_EQ(pane->SideChainButtons()->selection, i % 3);
            EXPECT_DOUBLE_EQ(pane->ThresholdKnob()->GetValue(), -10.0 - i - m);
            EXPECT_DOUBLE_EQ(pane->RatioKnob()->GetValue(), 2.0 + i);
            EXPECT_DOUBLE_EQ(pane->AttackKnob()->GetValue(), 10.0 + i);
            EXPECT_DOUBLE_EQ(pane->ReleaseKnob()->GetValue(), 500.0 + i);
            EXPECT_DOUBLE_EQ(pane->MakeUpKnob()->GetValue(), 1.0 + i);
            EXPECT_DOUBLE_EQ(pane->InputMeter()->GetLevel(), -30.0 - i);
            EXPECT_DOUBLE_EQ(pane->ReductionMeter()->GetLevel(), -3.0 - i);
            EXPECT_DOUBLE_EQ(pane->OutputMeter()->GetLevel(), -20.0 - i);
            // The plot follows the channel's settings.
            EXPECT_DOUBLE_EQ(pane->Graph()->threshold, -10.0 - i - m);
            EXPECT_DOUBLE_EQ(pane->Graph()->ratio, 2.0 + i);
            EXPECT_DOUBLE_EQ(pane->Graph()->makeUp, 1.0 + i);
            EXPECT_EQ(pane->Graph()->softKnee, i % 2 == 1);
            EXPECT_EQ(pane->Graph()->enabled, i % 2 == 0);
            EXPECT_TRUE(pane->Graph()->Curve().fill == (i % 2 == 0));
        }
    }
    // The gain-reduction meter hangs from the top of its scale.
    EXPECT_EQ(pane->ReductionMeter()->style, 0x31);
}

TEST_F(CompPanelTest, EnableRule)
{
    auto* pane = Place(new CompPanel(panel));
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    struct Case {
        const char* what;
        bool device;
        int mode;
        bool online;
        int rate;
        bool enabled;
    };
    const Case cases[] = {
        {"no device", false, 1, true, 1, false},
        {"Live, offline", true, 0, false, 1, false},
        {"Live, online, 48 kHz", true, 0, true, 1, true},
        {"Live, online, 96 kHz", true, 0, true, 3, true},
        {"Live, online, 176.4 kHz", true, 0, true, 4, false},
        {"Live, online, 192 kHz", true, 0, true, 5, false},
        {"Design, offline, 48 kHz", true, 1, false, 1, true},
        {"Design, offline, 192 kHz", true, 1, false, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMode(c.mode);
        Set(Dev("DEV", "About", "Online"), c.online);
        Set(Dev("DEV", "Settings/Audio Sync", "Sample rate"), int32_t(c.rate));
        SelectName(c.device ? "DEV" : "none");
        SelectInput("In A");
        EXPECT_EQ(pane->ControlsEnabled(), c.enabled);
        for (wxWindow* w : std::initializer_list<wxWindow*>{pane->EnableButton(), pane->SoftKneeButton(),
                                                            pane->SideChainButtons(), pane->ThresholdKnob(),
                                                            pane->RatioKnob(), pane->AttackKnob(),
                                                            pane->ReleaseKnob(), pane->MakeUpKnob()})
            EXPECT_EQ(w->IsEnabled(), c.enabled);
        // Meters and the plot stay enabled.
        EXPECT_TRUE(pane->InputMeter()->IsEnabled());
        EXPECT_TRUE(pane->Graph()->IsEnabled());
    }
    // The rate changing while selected re-evaluates at once.
    SetMode(0);
    Set(Dev("DEV", "About", "Online"), true);
    Set(Dev("DEV", "Settings/Audio Sync", "Sample rate"), int32_t(1));
    SelectName("DEV");
    ASSERT_TRUE(pane->ControlsEnabled());
    Set(Dev("DEV", "Settings/Audio Sync", "Sample rate"), int32_t(5));
    EXPECT_FALSE(pane->ControlsEnabled());
    EXPECT_FALSE(pane->ThresholdKnob()->IsEnabled());
}

TEST_F(CompPanelTest, CurveRecomputedOnlyWhenSomethingChanged)
{
    auto* pane = Place(new CompPanel(panel));
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    SelectName("DEV");
    SelectInput("In A");
    CompGraph* g = pane->Graph();
    Set(Comp("DEV", "In A", "Meter In"), -30.0);
    EXPECT_EQ(g->inputLevel, -30.0);

    auto counts = [&] { return std::make_pair(g->ComputeCount(), pane->PlotRefreshCount()); };
    const auto before = counts();
    // The same level again, and the other two meters: nothing.
    Set(Comp("DEV", "In A", "Meter In"), -30.0);
    gum::Tree::Get()->Notify(writer.get(), Comp("DEV", "In A", "Meter In"));
    guitest::Pump();
    Set(Comp("DEV", "In A", "Meter GR"), -4.0);
    Set(Comp("DEV", "In A", "Meter Out"), -12.0);
    EXPECT_EQ(counts(), before);
    // A threshold change: once.
    Set(Comp("DEV", "In A", "Threshold"), -25.0);
    EXPECT_EQ(counts(), std::make_pair(before.first + 1, before.second + 1));
    EXPECT_EQ(g->threshold, -25.0);
    // A new level: once.
    Set(Comp("DEV", "In A", "Meter In"), -22.0);
    EXPECT_EQ(counts(), std::make_pair(before.first + 2, before.second + 2));
    EXPECT_TRUE(g->Curve().InMarkerMode());

    // Another input: the lit level goes back to -120 until it reports.
    Set(Comp("DEV", "In B", "Meter In"), -40.0);
    SelectInput("In B");
    EXPECT_EQ(g->inputLevel, -120.0);
    EXPECT_FALSE(g->Curve().InMarkerMode());
    Set(Comp("DEV", "In B", "Meter In"), -41.0);
    EXPECT_EQ(g->inputLevel, -41.0);
    EXPECT_TRUE(g->Curve().InMarkerMode());
}

TEST_F(CompPanelTest, MenuCopiesAndPastesTheCompressor)
{
    auto* pane = Place(new CompPanel(panel));
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    SelectName("DEV");
    SelectInput("In A");
    Set(Comp("DEV", "In A", "Threshold"), -33.0);
    Set(Comp("DEV", "In A", "Ratio"), 6.0);

    guitest::MenuCatcher menus;
    menus.Choose("Copy Compressor");
    guitest::RightClick(pane->ThresholdKnob(), {10, 10});
    ASSERT_EQ(menus.Count(), 1u);
    EXPECT_EQ(menus.Last().Labels().front(), "Copy Compressor");

    SelectInput("In C");
    menus.Choose("Paste Compressor");
    guitest::RightClick(pane->Graph(), {10, 10});
    ASSERT_EQ(menus.Count(), 2u);
    EXPECT_EQ(menus.Last().Labels(), (std::vector<wxString>{"Copy Compressor", "Paste Compressor"}));
    EXPECT_EQ(menus.Last().chosen, "Paste Compressor");
    EXPECT_DOUBLE_EQ(Read<double>(Comp("DEV", "In C", "Threshold")), -33.0);
    EXPECT_DOUBLE_EQ(pane->RatioKnob()->GetValue(), 6.0);
    EXPECT_DOUBLE_EQ(pane->Graph()->threshold, -33.0);
}

// The page as a user sees it: soft knee on, a live level lit in the knee.
class CompPanelShots : public CompPanelTest {
protected:
    wxSize FrameSize() const override { return wxSize(1240, 640); }
};

TEST_F(CompPanelShots, Compressor)
{
    auto* pane = Place(new CompPanel(panel));
    ASSERT_TRUE(AddDevice(1, "DEV").Size());
    SetMode(1);
    Set(Comp("DEV", "In B", "Enable"), true);
    Set(Comp("DEV", "In B", "Soft-knee"), true);
    Set(Comp("DEV", "In B", "Side-chain"), int32_t(1));
    Set(Comp("DEV", "In B", "Threshold"), -24.0);
    Set(Comp("DEV", "In B", "Ratio"), 4.0);
    Set(Comp("DEV", "In B", "Attack"), 20.0);
    Set(Comp("DEV", "In B", "Release"), 500.0);
    Set(Comp("DEV", "In B", "Make-up"), 3.0);
    SelectName("DEV");
    SelectInput("In B");
    Set(Comp("DEV", "In B", "Meter In"), -19.0);
    Set(Comp("DEV", "In B", "Meter GR"), -2.5);
    Set(Comp("DEV", "In B", "Meter Out"), -18.5);
    ASSERT_EQ(
        pane->Graph()->Curve().ZoneOf(pane->Graph()->InputValues()[pane->Graph()->Curve().MarkerIndex()]), 1);
    pane->Layout();
    guitest::Pump();
    const wxImage shot = guitest::Capture(pane);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_TRUE(guitest::MatchesShot(shot, "compressor"));
}

}  // namespace
