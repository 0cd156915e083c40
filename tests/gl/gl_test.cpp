// The drawables and GL helpers, drawn in real panels under Xvfb and read
// back from the screen.
#include <cmath>

#include <FTGL/ftgl.h>

#include "gl/glutil.h"
#include "gl_test_util.h"

using guitest::Capture;
using guitest::Near;
using guitest::PixelAt;
using namespace gltest;

namespace {

const wxColour kBlack(0, 0, 0);
const wxColour kGrey(100, 100, 100);

// Fixture for tests that put a panel in a real frame, draw into it and mostly check single pixels
// of the captured image. Drawables run in the order they were added, so the clear has to come
// first. Image rows count down from the top while model y counts up, hence the many "300 - y" and
// "299 - y" terms below.
class GlDrawing : public guitest::FrameTest {
protected:
    void SetUp() override
    {
        // The theme goes first so that it is in place for whatever the base class sets up.
        guitest::LoadTheme();
        FrameTest::SetUp();
    }
    // Leaves room around the 400 x 300 panels, because the tests read pixels right out to column
    // 399 and row 299.
    wxSize FrameSize() const override { return wxSize(440, 340); }

    // `scale` is the number of pixels per model unit: at 1.0 the panel shows 400 x 300 units, at
    // 4.0 only 100 x 75.
    ScaledPanel* Scaled(double scale, const wxColour& background = kBlack)
    {
        auto* p = new ScaledPanel(panel, wxPoint(0, 0), wxSize(400, 300), scale);
        p->AddDrawable(ClearTo(background));
        return p;
    }

    // Rows of column `x` whose colour is near `c`.
    static std::vector<int> RowsOf(const wxImage& img, int x, const wxColour& c, int tol)
    {
        std::vector<int> rows;
        for (int y = 0; y < img.GetHeight(); ++y)
            if (Near(PixelAt(img, x, y), c, tol))
                rows.push_back(y);
        return rows;
    }
    // Number of separate runs of pixels different from `bg` along a row or column.
    static int Runs(const wxImage& img, bool alongRow, int fixed, const wxColour& bg)
    {
        int runs = 0;
        bool inside = false;
        const int n = alongRow ? img.GetWidth() : img.GetHeight();
        for (int i = 0; i < n; ++i) {
            const wxColour c = alongRow ? PixelAt(img, i, fixed) : PixelAt(img, fixed, i);
            // A run starts where a differing pixel follows a matching one, so a line counts once
            // however many pixels wide it is: black, white, white, black, white gives 2. `fixed`
            // is the row when going along a row, otherwise the column.
            const bool on = !Near(c, bg, 30);
            if (on && !inside)
                ++runs;
            inside = on;
        }
        return runs;
    }
};

// Returns `count` values starting at `from`; Range(20, 10, 30) runs from 20 to 310.
std::vector<double> Range(double from, double step, int count)
{
    std::vector<double> v;
    for (int i = 0; i < count; ++i)
        v.push_back(from + step * i);
    return v;
}

}  // namespace

TEST(GlHelpers, UnitByteConversions)
{
    // Values are clamped to 0..1 and the product with 255 is cut off, not rounded: 0.999 gives
    // 254.745 and so 254, 0.5 gives 127.5 and so 127. NaN passes no ordinary range comparison, so
    // it has a row of its own.
    struct Case {
        double unit;
        int byte;
    } cases[] = {{1.2, 255}, {-0.1, 0}, {0.999, 254}, {0.0, 0}, {1.0, 255}, {0.5, 127}, {NAN, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(glUnitToByte(c.unit), c.byte) << c.unit;
    EXPECT_DOUBLE_EQ(glByteToUnit(255), 1.0);
    EXPECT_DOUBLE_EQ(glByteToUnit(51), 0.2);

    double rgba[4];
    // Here the alpha comes from the colour, 102 / 255 = 0.4. The RGB variant below ignores the
    // colour's own alpha of 10 and stores the one passed in.
    glColourToRGBA(rgba, wxColour(255, 0, 51, 102));
    EXPECT_DOUBLE_EQ(rgba[0], 1.0);
    EXPECT_DOUBLE_EQ(rgba[2], 0.2);
    EXPECT_DOUBLE_EQ(rgba[3], 0.4);
    glColourToRGB(rgba, wxColour(0, 255, 0, 10), 0.75);
    EXPECT_DOUBLE_EQ(rgba[1], 1.0);
    EXPECT_DOUBLE_EQ(rgba[3], 0.75);
}

TEST(GlCurveModel, ZonesMarkerAndFillColour)
{
    guitest::LoadTheme();
    const std::vector<double> xs = {0, 10, 20, 30, 40};
    const std::vector<double> ys = {1, 2, 3};  // shorter: only three points have both
    // The curve is given pointers to the vectors, so both must outlive its use of them.
    glCurve c(&xs, &ys, 2.0, wxColour(10, 20, 30, 255));
    EXPECT_EQ(c.PointCount(), 3u);
    // The default fill opacity is 0.2 of 255.
    EXPECT_EQ(c.fillColour.Alpha(), 51);
    EXPECT_EQ(c.MarkerIndex(), -1) << "default marker is off";
    // A bound belongs to the zone above it: 9.9 is still in zone 0, 10 is in zone 1 and 20 in zone
    // 2.
    c.SetZones(10, 20);
    EXPECT_EQ(c.ZoneOf(9.9), 0);
    EXPECT_EQ(c.ZoneOf(10), 1);
    EXPECT_EQ(c.ZoneOf(20), 2);
    // The marker index is the first point past the marker value, here x = 10 at index 1. For 25
    // that would be x = 30 at index 3, but only indices 0 to 2 have a y value, so the result is
    // -1.
    c.SetMarker(5);
    EXPECT_EQ(c.MarkerIndex(), 1);
    c.SetMarker(25);  // beyond the points both vectors hold
    EXPECT_EQ(c.MarkerIndex(), -1);
    // An opacity above 1 is clamped, and only the alpha of the fill colour changes.
    c.SetFillOpacity(2.0);
    EXPECT_EQ(c.fillColour.Alpha(), 255);
    EXPECT_EQ(c.fillColour.Red(), 10);
    c.SetData(nullptr, &ys);
    EXPECT_EQ(c.PointCount(), 0u);
}

TEST_F(GlDrawing, CurveWithDefaultMarkerIsOneThinLineAtHalfWidth)
{
    auto* p = Scaled(1.0);
    // A level line at y = 150 from x = 20 to x = 310, so column 150 cuts straight through it and
    // the matching rows give its width.
    const std::vector<double> xs = Range(20, 10, 30), ys(30, 150.0);
    auto* curve = new glCurve(&xs, &ys, 8.0, wxColour(0, 0, 255));
    p->AddDrawable(curve);
    const wxImage img = Capture(p);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-curve-thin"));
    const std::vector<int> rows = RowsOf(img, 150, wxColour(0, 0, 255), 40);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.size(), 3u);
    EXPECT_LE(rows.size(), 5u) << "half of 8 pixels";
    EXPECT_TRUE(RowsOf(img, 150, ResProv::GetColour(29), 40).empty()) << "no zone colours without a marker";

    // The same curve with the marker on is drawn at the full width.
    curve->SetMarker(1000);
    const wxImage thick = Capture(p);
    // The zone bounds are still at their default of 0, so x = 150 falls in the top zone and takes
    // colour 13. Seven rows are enough for a width of 8, which leaves one for a blurred edge.
    EXPECT_GE(RowsOf(thick, 150, ResProv::GetColour(13), 40).size(), 7u);
}

TEST_F(GlDrawing, CurveInMarkerModeShowsZonesAndTheMarkerTriangle)
{
    auto* p = Scaled(4.0);  // 4 pixels per unit: the marker triangle is 11 x 12 pixels
    const std::vector<double> xs = Range(0, 2, 50), ys(50, 30.0);
    auto* curve = new glCurve(&xs, &ys, 6.0, wxColour(255, 255, 255));
    curve->SetZones(20, 40);
    curve->SetMarker(59);  // first point past it: x = 60
    p->AddDrawable(curve);
    const wxImage img = Capture(p);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-curve-marker"));

    // Below 20 is the first zone, 20 to 40 the second, 40 to the marker point at 60 the third, and
    // past it the curve's own white. The points are two units apart, so odd values such as 17 and
    // 23 lie in the middle of a segment.
    struct Probe {
        double x;
        wxColour expected;
    } probes[] = {{10, ResProv::GetColour(29)}, {17, ResProv::GetColour(29)}, {23, ResProv::GetColour(23)},
                  {37, ResProv::GetColour(23)}, {43, ResProv::GetColour(13)}, {57, ResProv::GetColour(13)},
                  {70, wxColour(255, 255, 255)}};
    // Lines are flat-shaded: a segment takes the colour of its end point, so
    // the probes sit inside segments, away from the zone bounds.
    for (const Probe& pr : probes) {
        const wxPoint px = p->ToPixel(pr.x, 30);
        EXPECT_TRUE(Near(PixelAt(img, px.x, px.y), pr.expected, 12))
            << "x " << pr.x << ": " << guitest::Str(PixelAt(img, px.x, px.y)) << " wanted "
            << guitest::Str(pr.expected);
    }
    // The triangle stands on the marker point, in the zone colour there.
    const wxPoint tip = p->ToPixel(60, 31.5);
    // The probe is 1.5 units, or 6 pixels, above the line's centre. The line reaches only 3 pixels
    // up, so this pixel can be lit by the triangle alone.
    EXPECT_TRUE(Near(PixelAt(img, tip.x, tip.y), ResProv::GetColour(13), 30))
        << guitest::Str(PixelAt(img, tip.x, tip.y));
    // Four units to the right is 16 pixels, more than the triangle's whole width.
    const wxPoint none = p->ToPixel(64, 31.5);
    EXPECT_TRUE(Near(PixelAt(img, none.x, none.y), kBlack, 30)) << "no triangle elsewhere";
    // After the marker the thin line is half as wide as the zoned part.
    const size_t thin = RowsOf(img, p->ToPixel(80, 0).x, wxColour(255, 255, 255), 40).size();
    const size_t thick = RowsOf(img, p->ToPixel(30, 0).x, ResProv::GetColour(23), 40).size();
    EXPECT_LT(thin, thick);
}

TEST_F(GlDrawing, CurveFillIsBlendedAtAlpha51)
{
    auto* p = Scaled(1.0, kGrey);
    const std::vector<double> xs = {50, 350}, ys = {200, 200};
    auto* curve = new glCurve(&xs, &ys, 2.0, wxColour(255, 255, 0, 255));
    curve->SetFill(true);
    curve->SetFillBase(20);
    p->AddDrawable(curve);
    const wxImage img = Capture(p);
    // 0.2 x the line colour over 0.8 x the grey background.
    const wxColour blended(100 * 0.8 + 255 * 0.2, 100 * 0.8 + 255 * 0.2, 100 * 0.8);
    // Row 200 is about y = 100, well between the fill base at 20 and the line at 200. The expected
    // colour is (131, 131, 80), since 100 * 0.8 + 255 * 0.2 = 131.
    EXPECT_TRUE(Near(PixelAt(img, 200, 300 - 100), blended, 3)) << guitest::Str(PixelAt(img, 200, 200));
    // About y = 10, under the base of 20, so the grey must be exactly unchanged.
    EXPECT_TRUE(Near(PixelAt(img, 200, 300 - 10), kGrey, 0)) << "below the fill base";
}

TEST_F(GlDrawing, UnchangedSettersKeepTheListAndSetDataRecords)
{
    auto* p = Scaled(1.0);
    std::vector<double> xs = {50, 350}, ys = {100, 100};
    auto* curve = new glCurve(&xs, &ys, 4.0, wxColour(255, 0, 0));
    auto* line = new glLine(50, 250, 350, 250, 4.0, wxColour(0, 255, 0));
    p->AddDrawable(curve);
    p->AddDrawable(line);
    // The first paint records both display lists and clears the dirty flags, which the checks
    // below start from.
    Paint(p);
    ASSERT_FALSE(curve->IsDirty());
    ASSERT_FALSE(line->IsDirty());

    // Each of these calls passes the value already held, from the constructor or by default, and
    // must not cause a new recording.
    line->SetColour(wxColour(0, 255, 0));
    line->SetPoints(50, 250, 350, 250);
    line->SetWidth(4.0);
    line->SetStipple(0, 0);
    curve->SetColour(wxColour(255, 0, 0));
    curve->SetZones(0, 0);
    curve->SetMarker(-120);
    curve->SetFill(false);
    curve->SetFillOpacity(0.2);
    EXPECT_FALSE(line->IsDirty());
    EXPECT_FALSE(curve->IsDirty());
    line->SetWidth(5.0);
    EXPECT_TRUE(line->IsDirty());

    // The data change in place; the same pointers record the list again.
    ys = {200, 200};
    // The curve cannot tell from equal pointers that the contents have changed, so SetData marks
    // it dirty without comparing. Changing a vector without this call would leave the old list in
    // use.
    curve->SetData(&xs, &ys);
    EXPECT_TRUE(curve->IsDirty());
    const wxImage img = Capture(p);
    // The curve is now at y = 200, row 99. Row 199 is where it was before, and the green line at y
    // = 250 is clear of both probes.
    EXPECT_TRUE(Near(PixelAt(img, 200, 299 - 200), wxColour(255, 0, 0), 40));
    EXPECT_TRUE(Near(PixelAt(img, 200, 299 - 100), kBlack, 0)) << "the old list is not replayed";
    EXPECT_FALSE(curve->IsDirty());
}

TEST_F(GlDrawing, UnitGridDrawsFiveLinesEachWay)
{
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    p->AddDrawable(ClearTo(kBlack));
    // The saver and restorer bracket the renderer, which replaces the projection, so that the
    // change stays inside this one drawable.
    p->AddDrawable(new glStateSaver);
    p->AddDrawable(new glCustomRenderer([] {
        glMatrixMode(GL_PROJECTION);
        // gluOrtho2D multiplies onto the current matrix, so the identity has to be loaded first.
        glLoadIdentity();
        gluOrtho2D(-0.1, 1.1, -0.1, 1.1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glColor3ub(255, 255, 255);
        glLineWidth(1.0f);
        glDrawUnitGrid(4);
    }));
    p->AddDrawable(new glStateRestorer);
    const wxImage img = Capture(p);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-unit-grid"));
    // Model x 0.125 lies between the vertical lines; 1.1 units span 400 px.
    const int col = static_cast<int>((0.125 + 0.1) / 1.2 * 400);
    // The view spans 1.2 units each way, from -0.1 to 1.1. Column 0.225 / 1.2 * 400 = 75 and row
    // 0.975 / 1.2 * 300 = 243 both run midway between two grid lines, so each crosses only the
    // lines of the other direction.
    const int row = static_cast<int>((1.1 - 0.125) / 1.2 * 300);
    EXPECT_EQ(Runs(img, false, col, kBlack), 5);
    EXPECT_EQ(Runs(img, true, row, kBlack), 5);
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        // For t = 0.25 this is 0.35 / 1.2 * 399 = 116.4, so pixel 116. The loop below also accepts
        // a neighbour on either side, as rasterising may shift a line by one pixel.
        const int x = static_cast<int>(std::lround((t + 0.1) / 1.2 * 399));
        bool lit = false;
        for (int dx = -1; dx <= 1; ++dx)
            lit = lit || !Near(PixelAt(img, x + dx, row), kBlack, 30);
        EXPECT_TRUE(lit) << "vertical line at " << t;
    }
}

// The border runs through the outermost pixels (the software renderer of
// the test display leaves out the bottom row's line).
TEST_F(GlDrawing, ClearAndFrameClearsAndLightsTheEdgePixels)
{
    const wxColour red(255, 0, 0);
    auto* p = new ScaledPanel(panel, wxPoint(0, 0), wxSize(400, 300), 1.0);
    p->AddDrawable(new glCustomRenderer([p, red] {
        const wxSize size = p->GetClientSize();
        glClearAndFrame(kGrey, red, size.x, size.y);
    }));
    const wxImage img = Capture(p);
    for (const wxPoint& edge :
         {wxPoint(0, 150), wxPoint(399, 150), wxPoint(200, 0), wxPoint(0, 0), wxPoint(399, 0)})
        EXPECT_TRUE(Near(PixelAt(img, edge.x, edge.y), red, 40)) << edge.x << "," << edge.y;
    // Four of these points lie one pixel in from an edge, so a border thicker than one pixel would
    // fail here.
    for (const wxPoint& inside :
         {wxPoint(1, 150), wxPoint(398, 150), wxPoint(200, 1), wxPoint(200, 298), wxPoint(200, 150)})
        EXPECT_TRUE(Near(PixelAt(img, inside.x, inside.y), kGrey, 10)) << inside.x << "," << inside.y;
}

TEST_F(GlDrawing, ModelAndWindowCoordinatesRoundTrip)
{
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    std::pair<double, double> bottomLeft, window, back, viaPair;
    // The conversions run inside a renderer because they depend on the GL state that holds while
    // the panel is being drawn. The results are written through references and can be read only
    // after Paint.
    p->AddDrawable(new glCustomRenderer([&] {
        bottomLeft = glModelToWindow(300, 0.0, 0.0);
        window = glModelToWindow(300, 120.0, 45.0);
        back = glWindowToModel(300, window);
        viaPair = glModelToWindow(300, std::make_pair(120.0, 45.0));
    }));
    Paint(p);
    EXPECT_NEAR(bottomLeft.first, 0.0, 1e-6);
    // 300 is the panel height: model y 0 maps to 300, and y 45 maps to 255.
    EXPECT_NEAR(bottomLeft.second, 300.0, 1e-6) << "y counts down from the top";
    EXPECT_NEAR(window.first, 120.0, 0.5);
    EXPECT_NEAR(window.second, 300.0 - 45.0, 0.5);
    // The way back starts from the computed window position, so it has to be exact even though
    // that position itself may be off by half a pixel.
    EXPECT_NEAR(back.first, 120.0, 1e-6);
    EXPECT_NEAR(back.second, 45.0, 1e-6);
    EXPECT_EQ(viaPair, window);
}

TEST_F(GlDrawing, BackgroundRunsFromMediumToLightShade)
{
    auto* p = Scaled(1.0);
    p->AddDrawable(new glBackground(0, 0, 400, 300));
    const wxImage img = Capture(p);
    const wxColour medium = ResProv::GetMediumColour(kRoleWindowBackground);
    const wxColour light = ResProv::GetLightColour(kRoleWindowBackground);
    // Row 299 is the bottom of the panel and row 0 the top. A pixel is sampled at its centre,
    // slightly inside the gradient, hence the small tolerance.
    EXPECT_TRUE(Near(PixelAt(img, 200, 299), medium, 3)) << guitest::Str(PixelAt(img, 200, 299));
    EXPECT_TRUE(Near(PixelAt(img, 200, 0), light, 3)) << guitest::Str(PixelAt(img, 200, 0));
}

TEST_F(GlDrawing, StateBracketRestoresBothMatrices)
{
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    GLdouble before[16], after[16];
    // The order of the drawables is the test itself: read the projection, save, overwrite both
    // matrices, restore, read again.
    p->AddDrawable(new glCustomRenderer([&] { glGetDoublev(GL_PROJECTION_MATRIX, before); }));
    p->AddDrawable(new glStateSaver);
    p->AddDrawable(new glCustomRenderer([] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glTranslated(5, 5, 0);
    }));
    p->AddDrawable(new glStateRestorer);
    GLint mode = 0;
    GLdouble model[16];
    p->AddDrawable(new glCustomRenderer([&] {
        glGetDoublev(GL_PROJECTION_MATRIX, after);
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetIntegerv(GL_MATRIX_MODE, &mode);
    }));
    Paint(p);
    for (int i = 0; i < 16; ++i)
        EXPECT_DOUBLE_EQ(after[i], before[i]);
    // Matrices are stored by column, so element 12 is the x translation. It would be 5 if the
    // glTranslated above had leaked out.
    EXPECT_DOUBLE_EQ(model[12], 0.0);
    EXPECT_EQ(mode, GL_MODELVIEW);
}

TEST_F(GlDrawing, EmptyCustomFunctionsAreNotCalled)
{
    auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    // Calling an empty std::function throws, so the counter below is reached only if both empty
    // ones are skipped.
    p->AddDrawable(new glCustomRenderer({}, {}));
    int drawn = 0;
    p->AddDrawable(new glCustomRenderer([&] { ++drawn; }));
    Paint(p);
    // A window may be painted more than once, so only the lower limit is checked.
    EXPECT_GE(drawn, 1);
}

// --- fonts -------------------------------------------------------------------

TEST(GlFontCache, OneFontPerSizeAndOneSilentFontForAMissingFile)
{
    glFontCache fonts("arial.ttf");
    // The requested name is mapped to an installed font, so the test checks the file that was
    // chosen and not the name passed in.
    EXPECT_TRUE(fonts.FontFile().EndsWith("LiberationSans-Regular.ttf")) << fonts.FontFile();
    FTFont* a = fonts.GetFont(12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Error(), 0);
    EXPECT_EQ(a->FaceSize(), 12u);
    // The same size has to return the same object, not merely an equal one.
    EXPECT_EQ(fonts.GetFont(12), a);
    FTFont* b = fonts.GetFont(14);
    EXPECT_NE(b, a);
    EXPECT_EQ(fonts.Count(), 2u);
    fonts.RemoveFont(12);
    EXPECT_EQ(fonts.Count(), 1u);
    fonts.Clear();
    EXPECT_EQ(fonts.Count(), 0u);

    glFontCache missing("no-such-font.ttf");
    FTFont* silent = missing.GetFont(12);
    // A missing file still gives a font object, with its error set, so drawing code can call
    // Render without a null check. That object is cached like a working one.
    ASSERT_NE(silent, nullptr);
    EXPECT_NE(silent->Error(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(missing.GetFont(12), silent) << "the file is not read again";
    EXPECT_EQ(missing.Count(), 1u);
}

TEST_F(GlDrawing, TextShowsOnTheScreenAndAMissingFontDrawsNothing)
{
    auto* g = new glGraph(panel, wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    // The renderer below holds this cache by reference, so it has to live until the capture is
    // done.
    glFontCache missing("no-such-font.ttf", g);
    g->AddDrawable(ClearTo(kBlack));
    g->AddDrawable(new glCustomRenderer([&] {
        glColor3ub(255, 255, 255);
        g->fonts.GetFont(28)->Render("Gain 0 dB", -1, FTPoint(20, 200));
        missing.GetFont(28)->Render("Gain 0 dB", -1, FTPoint(20, 50));
    }));
    const wxImage img = Capture(g);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-text"));
    // Counts the pixels clearly brighter than black in rows y0 up to but not including y1, over
    // the full width.
    auto litIn = [&](int y0, int y1) {
        int lit = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < 400; ++x)
                lit += !Near(PixelAt(img, x, y), kBlack, 60);
        return lit;
    };
    // The label's baseline at y = 200 is about row 100, inside rows 60 to 109. The other text
    // would sit near row 250, inside rows 210 to 299, and the two bands do not overlap.
    EXPECT_GT(litIn(300 - 240, 300 - 190), 200) << "the label is drawn";
    EXPECT_EQ(litIn(300 - 90, 300), 0) << "the missing font draws nothing";
}
