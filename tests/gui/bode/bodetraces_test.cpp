// The analyser's trace drawables: their geometry read back through GL
// feedback (exact vertices and colours in plot units), and a screenshot of
// the whole OpenGL layer.
#include <cmath>
#include <functional>

#include <FTGL/ftgl.h>
#include <GL/glu.h>
#include <wx/filefn.h>

#include "gl/panel.h"
#include "gui/bode/bodetraces.h"
#include "support/glfeedback.h"
#include "support/guitest.h"
#include "widgets/resprov.h"

using guitest::Feedback;
using guitest::FeedbackVertex;

namespace {

constexpr float kPi = 3.14159265f;

struct Pt {
    float x, y;
};

// Plot units from feedback window coordinates: the viewport is 2000 x 4000
// pixels over x -0.5..1.5 and y -2..2, so nothing of the plot is clipped.
Pt ToPlot(const FeedbackVertex& v)
{
    // One plot unit is 1000 pixels on both axes, so window point (500, 3000) becomes (0, 1), the
    // top left corner of the plot.
    return {v.x / 1000.0f - 0.5f, v.y / 1000.0f - 2.0f};
}

// Feedback needs a current GL context, so the drawable under test is called from a custom renderer
// while a temporary panel paints.
class TraceTest : public guitest::FrameTest {
protected:
    // Draws `d`'s content in feedback mode inside a real panel's paint.
    Feedback Collect(glDrawableWithList& d)
    {
        // The small size does not limit the result: the renderer sets its own viewport, and
        // feedback returns transformed vertices instead of pixels.
        auto* p = new glPanel(panel, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));
        Feedback fb;
        bool ran = false;
        p->AddDrawable(new glCustomRenderer([&] {
            // The panel may paint more than once before it is deleted; only the first paint is
            // recorded.
            if (ran)
                return;
            ran = true;
            glViewport(0, 0, 2000, 4000);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            gluOrtho2D(-0.5, 1.5, -2.0, 2.0);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            fb = guitest::CollectFeedback([&] { d.DrawContent(); });
        }));
        p->Refresh();
        p->Update();
        // GTK paints from its frame clock: wait (bounded) for the paint.
        EXPECT_TRUE(guitest::WaitFor([&] { return ran; })) << "no paint within " << guitest::kWaitMs << " ms";
        // The renderer holds references to the locals fb, ran and d, so the panel has to go before
        // they leave scope, or a late paint would write to dead variables.
        delete p;
        return fb;
    }
};

// Feedback gives colours as floats from 0 to 1. They are rounded, not truncated, so that a byte
// such as 45, which comes back as roughly 0.17647, does not turn into 44.
bool ColourIs(const FeedbackVertex& v, int r, int g, int b, int a)
{
    const int got[4] = {
        static_cast<int>(std::lround(v.rgba[0] * 255)), static_cast<int>(std::lround(v.rgba[1] * 255)),
        static_cast<int>(std::lround(v.rgba[2] * 255)), static_cast<int>(std::lround(v.rgba[3] * 255))};
    return got[0] == r && got[1] == g && got[2] == b && got[3] == a;
}

// Judges a strip by its first vertex alone, and needs the strip to have at least one.
bool IsCoherenceColour(const std::vector<FeedbackVertex>& strip)
{
    return ColourIs(strip.front(), 200, 45, 20, 190);
}

// The strips of the trace itself (not the coherence line), in plot units.
std::vector<std::vector<Pt>> TraceStrips(const Feedback& fb)
{
    std::vector<std::vector<Pt>> out;
    for (const auto& s : fb.strips) {
        if (IsCoherenceColour(s))
            continue;
        // Whatever is not coherence red has to be the opaque trace yellow, so a line in an
        // unexpected colour fails here instead of passing as part of the trace.
        EXPECT_TRUE(ColourIs(s.front(), 255, 220, 50, 255));
        std::vector<Pt> pts;
        for (const auto& v : s)
            pts.push_back(ToPlot(v));
        out.push_back(pts);
    }
    return out;
}

// Joins all red strips into one list, so a break in the coherence line does not show in the
// result; only the points and their order do.
std::vector<Pt> CoherenceLine(const Feedback& fb)
{
    std::vector<Pt> pts;
    for (const auto& s : fb.strips)
        if (IsCoherenceColour(s))
            for (const auto& v : s)
                pts.push_back(ToPlot(v));
    return pts;
}

}  // namespace

TEST(BodeTraceAxis, FrequencyToX)
{
    EXPECT_NEAR(BodeTraceX(10.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(BodeTraceX(24000.0f), 1.0f, 1e-5f);
    // The axis is logarithmic from 10 Hz to 24 kHz: log10(1000 / 10) / log10(24000 / 10) = 2 /
    // 3.3802, about 0.5917.
    EXPECT_NEAR(BodeTraceX(1000.0f), 2 * 0.29583949892245176f, 1e-5f);
}

// Each case fills a transfer-function trace and states the strips of the
// trace (y values, left to right) and the coherence line it must draw.
TEST_F(TraceTest, TransferFunctionCases)
{
    struct Case {
        const char* name;
        // Runs on a freshly made glTfn, so whatever a case does not set stays at the class's
        // defaults, such as the -50..50 dB range.
        std::function<void(glTfn&)> fill;
        // An empty outer list means that no trace may be drawn at all.
        std::vector<std::vector<float>> strips;  // y of each vertex, per strip
        std::vector<float> coherence;            // y of the coherence line (empty: none)
    };
    const float nan = NAN, inf = INFINITY;
    const std::vector<Case> cases = {
        {"magnitudes map -50..50 dB onto -1..1",
         [](glTfn& t) {
             t.SetData({10, 1000, 24000}, {-50, 0, 50}, {}, {}, {100, 100, 100});
         },
         {{-1, 0, 1}},
         {}},
        {"coherence 100 % at the top edge and 0 % at 0.8, clamped",
         [](glTfn& t) {
             t.SetData({10, 100, 1000, 10000}, {0, 0, 0, 0}, {}, {}, {100, 0, 50, 150});
             // With the threshold at 0 the point with 0 % coherence stays in the trace, which is
             // why one strip of four points is expected. The coherence line follows 0.8 + 0.2 * c
             // / 100, so 50 % lands on 0.9, and 150 % is held at 1.0.
             t.SetCoherenceThreshold(0);
             t.SetShowCoherence(true);
         },
         {{0, 0, 0, 0}},
         {1.0f, 0.8f, 0.9f, 1.0f}},
        {"points below the coherence threshold leave gaps",
         [](glTfn& t) {
             // The 29 % at 40 Hz splits the trace and the 10 % at 320 Hz drops its last point.
             // What remains is 0 and 10 dB, then 30 and 40 dB, which divided by 50 give the y
             // values below.
             t.SetData({10, 20, 40, 80, 160, 320}, {0, 10, 20, 30, 40, 50}, {}, {}, {90, 90, 29, 90, 90, 10});
         },
         {{0, 0.2f}, {0.6f, 0.8f}},
         {}},
        {"coherent nowhere: only the coherence line",
         [](glTfn& t) {
             // 5 % is under the default threshold, so the trace vanishes, yet the coherence line
             // ignores the threshold and runs at 0.8 + 0.2 * 0.05 = 0.81.
             t.SetData({10, 100, 1000}, {0, 0, 0}, {}, {}, {5, 5, 5});
             t.SetShowCoherence(true);
         },
         {},
         {0.81f, 0.81f, 0.81f}},
        {"coherences missing at the end count as coherent, and no coherence line",
         [](glTfn& t) {
             // One coherence value for three frequencies: the trace keeps all its points, but the
             // coherence line is left out entirely, although it is switched on.
             t.SetData({10, 100, 1000}, {0, 0, 0}, {}, {}, {100});
             t.SetShowCoherence(true);
         },
         {{0, 0, 0}},
         {}},
        {"phase: no vertical line where it wraps at +-pi",
         [](glTfn& t) {
             t.SetQuantity(glTfn::kPhase);
             t.SetRange(-kPi, kPi);
             // From 3.1 to -3.1 is a jump of 6.2 rad, nearly a full turn, so the line is cut
             // between the second and third point. Over a range of +-pi, y is simply the phase
             // divided by pi.
             t.SetData({10, 20, 40, 80}, {}, {3.0f, 3.1f, -3.1f, -3.0f}, {}, {});
         },
         {{3.0f / kPi, 3.1f / kPi}, {-3.1f / kPi, -3.0f / kPi}},
         {}},
        {"phase: a steep change below pi/2 stays one line",
         [](glTfn& t) {
             t.SetQuantity(glTfn::kPhase);
             t.SetRange(-kPi, kPi);
             // Steps of 2.5 and 3.0 rad do not cut the line here; all three values lie within pi/2
             // of zero, away from the wrap.
             t.SetData({10, 20, 40}, {}, {1.0f, -1.5f, 1.5f}, {}, {});
         },
         {{1.0f / kPi, -1.5f / kPi, 1.5f / kPi}},
         {}},
        {"group delay is expanded by frequency",
         [](glTfn& t) {
             t.SetQuantity(glTfn::kGroupDelay);
             t.SetRange(0, 0.01f);
             // The expected values correspond to a factor of 1 at 10 Hz that grows by 1 per 100
             // Hz: 1, 2 and 3 ms at the three points. Over 0..10 ms these map to -0.8, -0.6 and
             // -0.4.
             t.SetData({10, 110, 210}, {}, {}, {0.001f, 0.001f, 0.001f}, {});
         },
         {{-0.8f, -0.6f, -0.4f}},
         {}},
        {"group delay as it is without expansion",
         [](glTfn& t) {
             t.SetQuantity(glTfn::kGroupDelay);
             t.SetRange(0, 0.01f);
             t.SetExpand(false);
             // The same data as in the case before, now with the factor left out, so 1 ms gives
             // -0.8 at each frequency.
             t.SetData({10, 110, 210}, {}, {}, {0.001f, 0.001f, 0.001f}, {});
         },
         {{-0.8f, -0.8f, -0.8f}},
         {}},
        {"invert negates the magnitude",
         [](glTfn& t) {
             t.SetInvert(true);
             t.SetData({10, 20}, {10, 20}, {}, {}, {});
         },
         {{-0.2f, -0.4f}},
         {}},
        {"bad frequencies and values end the line and are skipped",
         [nan, inf](glTfn& t) {
             // Three pairs survive: 10 and 20, 100 and 200, 1000 and 2000 Hz. The points at 5000
             // and 7000 Hz are good but have no good neighbour, and a lone point makes no strip.
             t.SetData({10, 20, nan, 100, 200, 0, 1000, 2000, 3000, -4, 5000, inf, 6000, 7000},
                       {0, 0, 0, 0, 0, 0, 0, 0, inf, 0, 0, 0, nan, 0}, {}, {}, {});
         },
         {{0, 0}, {0, 0}, {0, 0}},
         {}},
        {"a bad coherence breaks the coherence line and skips the point",
         [nan](glTfn& t) {
             // The bad value at 40 Hz takes the point out of both lines, leaving two strips of two
             // points. The four coherence values are the joined halves of the broken line.
             t.SetData({10, 20, 40, 80, 160}, {0, 0, 0, 0, 0}, {}, {}, {100, 100, nan, 100, 100});
             t.SetShowCoherence(true);
         },
         {{0, 0}, {0, 0}},
         {1, 1, 1, 1}},
        {"missing values of the quantity: only the coherence line",
         [](glTfn& t) {
             t.SetQuantity(glTfn::kPhase);
             // There is only one phase value for two frequencies, and the magnitudes given must
             // not be drawn in its place.
             t.SetData({10, 20}, {0, 0}, {0.5f}, {}, {100, 100});
             t.SetShowCoherence(true);
         },
         {},
         {1, 1}},
        {"no points: nothing", [](glTfn& t) { t.SetData({}, {}, {}, {}, {}); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glTfn t;
        c.fill(t);
        const Feedback fb = Collect(t);
        const auto strips = TraceStrips(fb);
        // The size checks are fatal because the loops below index the expected lists by the drawn
        // sizes.
        ASSERT_EQ(strips.size(), c.strips.size());
        for (size_t s = 0; s < strips.size(); ++s) {
            ASSERT_EQ(strips[s].size(), c.strips[s].size()) << "strip " << s;
            for (size_t i = 0; i < strips[s].size(); ++i)
                EXPECT_NEAR(strips[s][i].y, c.strips[s][i], 2e-3f) << "strip " << s << " point " << i;
            // Here x is only checked to increase from point to point; the exact mapping is covered
            // by the FrequencyToX test.
            for (size_t i = 1; i < strips[s].size(); ++i)
                EXPECT_GT(strips[s][i].x, strips[s][i - 1].x);
        }
        const std::vector<Pt> coherence = CoherenceLine(fb);
        ASSERT_EQ(coherence.size(), c.coherence.size());
        for (size_t i = 0; i < coherence.size(); ++i)
            EXPECT_NEAR(coherence[i].y, c.coherence[i], 2e-3f) << i;
        // A transfer function consists of lines only, so any filled shape is an error.
        EXPECT_TRUE(fb.polygons.empty());
    }
}

// Each case fills a spectrum and states its bars (centre x, top y, peak or
// not) or the lone peak marker.
TEST_F(TraceTest, SpectrumCases)
{
    struct Bar {
        float hz;
        float top;
        bool peak;
    };
    struct Case {
        const char* name;
        std::vector<float> frequencies, levels;
        float traceMin, traceMax;
        std::vector<Bar> bars;
        // Bars take 90 % of the mean distance between neighbouring bands. With three bands the
        // mean is half the span from first to last, and half a bar is a quarter of the span times
        // 0.9: for 100 Hz to 10 kHz about 0.9 * 0.592 / 4 = 0.133.
        float halfWidth;   // expected half width of the bars
        // Used when no level reaches the range. The marker still points at the highest band, so
        // levels of -10, -5 and -20 put it at the second one.
        float markerAtHz;  // > 0: only the peak marker, standing at this band
    };
    const float nan = NAN;
    const float x1k = BodeTraceX(1000), x100 = BodeTraceX(100), x10k = BodeTraceX(10000);
    const std::vector<Case> cases = {
        {"levels map 0..120 dB onto -1..1 and are clamped",
         {100, 1000, 10000},
         {60, 200, -30},
         0,
         120,
         {{100, 0.0f, false}, {1000, 1.0f, true}, {10000, -1.0f, false}},
         0.9f * (x10k - x100) / 4,
         0},
        {"two bands at the highest level: the lower frequency is the peak",
         {100, 1000, 10000},
         {60, 80, 80},
         0,
         120,
         {{100, 0.0f, false}, {1000, 1.0f / 3, true}, {10000, 1.0f / 3, false}},
         0.9f * (x10k - x100) / 4,
         0},
        {"ties go to the lower frequency even out of order",
         {10000, 1000, 100},
         {80, 80, 10},
         0,
         120,
         {{10000, 1.0f / 3, false}, {1000, 1.0f / 3, true}, {100, 10.0f / 60 - 1, false}},
         0.9f * (x10k - x100) / 4,
         0},
        {"a single band is one bar of half width 0.01", {1000}, {60}, 0, 120, {{1000, 0.0f, true}}, 0.01f, 0},
        {"all levels below the range: only the peak marker",
         {100, 1000, 10000},
         {-10, -5, -20},
         0,
         120,
         {},
         0,
         1000},
        {"bands with a bad frequency or level are skipped",
         {100, nan, 1000, -3, 10000, 20000},
         {60, 90, 30, 90, nan, 40},
         0,
         120,
         {{100, 0.0f, true}, {1000, -0.5f, false}, {20000, 40.0f / 60 - 1, false}},
         0.9f * (BodeTraceX(20000) - x100) / 4,
         0},
        {"no bands: nothing", {}, {}, 0, 120, {}, 0, 0},
    };
    (void)x1k;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        glSpectrum s;
        s.SetData(c.frequencies, c.levels);
        s.SetRange(c.traceMin, c.traceMax);
        const Feedback fb = Collect(s);
        // Bars and marker are filled shapes, so a spectrum must leave no line strips.
        EXPECT_TRUE(fb.strips.empty());
        if (c.markerAtHz > 0) {
            ASSERT_EQ(fb.polygons.size(), 1u);
            const auto& tri = fb.polygons[0];
            ASSERT_EQ(tri.size(), 3u);
            // The marker is a triangle pointing down: exactly one vertex, the tip, sits on the
            // bottom edge at y -1, and the other two are at -0.95.
            int onEdge = 0;
            for (const auto& v : tri) {
                const Pt p = ToPlot(v);
                EXPECT_TRUE(ColourIs(v, 255, 60, 30, 120));
                if (std::fabs(p.y + 1.0f) < 1e-3f) {
                    ++onEdge;
                    EXPECT_NEAR(p.x, BodeTraceX(c.markerAtHz), 1e-3f) << "the tip stands at the peak band";
                } else {
                    EXPECT_NEAR(p.y, -0.95f, 1e-3f);
                }
            }
            EXPECT_EQ(onEdge, 1);
            continue;
        }
        // A bar may reach the rasteriser as one quad or as two triangles:
        // group the vertices by the bar whose centre is nearest.
        struct Seen {
            // The start values lie outside the visible plot on the wrong side, so the first vertex
            // of a bar replaces all three.
            float lo = 10, hi = -10, top = -10;
            int vertices = 0;
            bool peakColour = false, otherColour = false;
        };
        std::vector<Seen> seen(c.bars.size());
        for (const auto& poly : fb.polygons) {
            // The mean x of a polygon is good enough to find its bar. Half of a bar split into
            // triangles is off centre by a third of the half width, about 0.044 where that is
            // 0.133, while neighbouring bands are at least 0.29 apart.
            float centre = 0;
            for (const auto& v : poly)
                centre += ToPlot(v).x / static_cast<float>(poly.size());
            size_t best = 0;
            for (size_t b = 1; b < c.bars.size(); ++b)
                if (std::fabs(centre - BodeTraceX(c.bars[b].hz)) <
                    std::fabs(centre - BodeTraceX(c.bars[best].hz)))
                    best = b;
            for (const auto& v : poly) {
                const Pt p = ToPlot(v);
                Seen& s = seen[best];
                s.lo = std::min(s.lo, p.x);
                s.hi = std::max(s.hi, p.x);
                s.top = std::max(s.top, p.y);
                ++s.vertices;
                // Both colours are recorded separately, so that the checks below also catch a bar
                // drawn partly in each: a peak bar must show only the first, any other bar only
                // the second.
                s.peakColour = s.peakColour || ColourIs(v, 255, 60, 30, 120);
                s.otherColour = s.otherColour || ColourIs(v, 100, 255, 0, 120);
            }
        }
        if (c.bars.empty()) {
            EXPECT_TRUE(fb.polygons.empty());
        }
        for (size_t b = 0; b < c.bars.size(); ++b) {
            SCOPED_TRACE(c.bars[b].hz);
            const float x = BodeTraceX(c.bars[b].hz);
            // Fatal, since without a vertex the next checks would compare the start values of
            // Seen. A band clamped to the bottom must still yield a bar, although it has no
            // height.
            ASSERT_GT(seen[b].vertices, 0);
            EXPECT_NEAR(seen[b].lo, x - c.halfWidth, 1e-3f);
            EXPECT_NEAR(seen[b].hi, x + c.halfWidth, 1e-3f);
            EXPECT_NEAR(seen[b].top, std::max(c.bars[b].top, -1.0f), 2e-3f);
            EXPECT_EQ(seen[b].peakColour, c.bars[b].peak);
            EXPECT_EQ(seen[b].otherColour, !c.bars[b].peak);
        }
    }
}

// The whole layer in one graph: grid, reference line, a zoned and filled
// curve with its marker, a label, a transfer function with its coherence
// and a spectrum.
class GlLayerShot : public guitest::FrameTest {
protected:
    // Matches the size given to the graph and the 520 and 360 in the projections below; change
    // them together.
    wxSize FrameSize() const override { return wxSize(520, 360); }
};

TEST_F(GlLayerShot, GraphWithEveryDrawable)
{
    guitest::LoadTheme();
    auto* g = new glGraph(panel, wxID_ANY, wxPoint(0, 0), wxSize(520, 360));
    const wxColour back = ResProv::GetColour(6);
    // Added first so that the background is cleared before anything else is drawn.
    g->AddDrawable(new glCustomRenderer([back] {
        glSetClearColour(back);
        glClear(GL_COLOR_BUFFER_BIT);
    }));

    // The plot area: x 0..1 over 10 Hz..24 kHz, y -1..1, inside a margin.
    const double left = 50, bottom = 30, right = 510, top = 350;
    // Extends the plot range by the margins so that x 0..1 falls on pixels 50..510 and y -1..1 on
    // 30..350. On the left this adds 50 / 460 = 0.109 units, at the bottom 2 * 30 / 320 = 0.1875.
    auto* plotIn = new glCustomRenderer([=] {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-left / (right - left), 1 + (520 - right) / (right - left),
                   -1 - 2 * bottom / (top - bottom), 1 + 2 * (360 - top) / (top - bottom));
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glPushMatrix();
        // The scaling applies to the points first and then the shift, so y 0..1 becomes 0..2 and
        // finally -1..1. The matrix is pushed and popped around it, leaving the spectrum and trace
        // in plain plot units.
        glTranslated(0, -1, 0);
        glScaled(1, 2, 1);
        glColor4ub(255, 255, 255, 60);
        glLineWidth(1.0f);
        glDrawUnitGrid(8);
        glPopMatrix();
    });
    auto* spectrum = new glSpectrum;
    std::vector<float> bands, levels;
    for (int i = 0; i < 31; ++i) {
        // Third-octave steps: every third band doubles the frequency, from 20 Hz up to 20480 Hz at
        // i = 30.
        const float f = 20.0f * std::pow(2.0f, i / 3.0f);
        bands.push_back(f);
        // The extra 12 dB lift band 17 to about 59 dB, above its neighbours at about 39 and 55 dB.
        levels.push_back(55.0f + 25.0f * std::sin(i * 0.35f) + (i == 17 ? 12.0f : 0.0f));
    }
    spectrum->SetData(bands, levels);
    auto* tfn = new glTfn;
    std::vector<float> f, mag, coh;
    for (int i = 0; i < 200; ++i) {
        // Evenly spaced on the logarithmic axis, from 10 Hz at i = 0 to 24 kHz at i = 199, so the
        // trace spans the full plot width.
        const float hz = 10.0f * std::pow(2400.0f, i / 199.0f);
        f.push_back(hz);
        mag.push_back(18.0f * std::exp(-std::pow(std::log10(hz / 120.0f) * 2.5f, 2.0f)) -
                      6.0f * std::log10(1 + hz / 8000));
        // Two stretches with 15 % coherence, below 30 Hz and between 3 and 4.2 kHz, fall under the
        // default threshold and leave gaps in the trace, while the coherence line dips there.
        coh.push_back(hz < 30 || (hz > 3000 && hz < 4200) ? 15.0f : 92.0f + 6.0f * std::sin(i * 0.2f));
    }
    tfn->SetData(f, mag, {}, {}, coh);
    tfn->SetShowCoherence(true);
    tfn->SetRange(-24, 24);

    // The projection set by plotIn has to hold for the spectrum and the trace that follow it, and
    // ends at the matching restorer.
    g->AddDrawable(new glStateSaver);
    g->AddDrawable(plotIn);
    g->AddDrawable(spectrum);
    g->AddDrawable(tfn);
    g->AddDrawable(new glStateRestorer);

    // A compressor-like transfer curve in dB (input -60..0 across, output
    // -60..0 up) over the same plot area, with its dashed 1:1 reference.
    g->AddDrawable(new glStateSaver);
    // The same margins as in plotIn, now in dB: 60 / 460 = 0.13 dB per pixel across and 60 / 320 =
    // 0.1875 up, so the curve covers exactly the same plot area.
    g->AddDrawable(new glCustomRenderer([=] {
        const double dbPerPixelX = 60.0 / (right - left), dbPerPixelY = 60.0 / (top - bottom);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        gluOrtho2D(-60 - left * dbPerPixelX, (520 - right) * dbPerPixelX, -60 - bottom * dbPerPixelY,
                   (360 - top) * dbPerPixelY);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }));
    auto* reference = new glLine(-60, -60, 0, 0, 1.0, wxColour(200, 200, 200, 160));
    reference->SetStipple(2, 0x0F0F);
    g->AddDrawable(reference);
    // The curve is given pointers to these vectors, and the graph is still alive when this
    // function returns, so they are static. Clearing them lets the test run repeatedly in one
    // process without piling up points.
    static std::vector<double> xs, ys;
    xs.clear();
    ys.clear();
    for (int i = 0; i <= 120; ++i) {
        const double in = -60 + i * 0.5;
        xs.push_back(in);
        // Above -20 dB the output rises by 1 dB for every 4 dB of input: -12 gives -18 and 0 gives
        // -15. Both branches meet at -20, so the curve has a bend but no step.
        ys.push_back(in < -20 ? in : -20 + (in + 20) / 4);
    }
    auto* curve = new glCurve(&xs, &ys, 3.0, wxColour(80, 200, 255, 255));
    curve->SetZones(-30, -20);
    curve->SetMarker(-12);
    curve->SetFill(true);
    // The lower edge of the plot, so the filled area reaches from the curve down to the bottom.
    curve->SetFillBase(-60);
    g->AddDrawable(curve);
    g->AddDrawable(new glStateRestorer);
    // Comes after the restorer, so the text positions are not subject to the dB projection above.
    g->AddDrawable(new glCustomRenderer([g] {
        glColor3ub(255, 255, 255);
        g->fonts.GetFont(16)->Render("Input -12 dB  Threshold -20 dB", -1, FTPoint(60, 320));
        g->fonts.GetFont(11)->Render("10 Hz", -1, FTPoint(40, 12));
        g->fonts.GetFont(11)->Render("24 kHz", -1, FTPoint(470, 12));
    }));

    const wxImage img = guitest::Capture(g);
    EXPECT_TRUE(guitest::MatchesShot(img, "gl-layer"));
    // Something of each part reached the screen.
    int coherenceRed = 0, spectrumGreen = 0, traceYellow = 0;
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x) {
            const wxColour c = guitest::PixelAt(img, x, y);
            // Wide colour ranges instead of exact values, because the layers are partly
            // transparent and blend with the background and each other. Each comparison adds 0 or
            // 1 to its count.
            coherenceRed += c.Red() > 150 && c.Green() < 90 && c.Blue() < 80;
            spectrumGreen += c.Green() > 110 && c.Red() < 110 && c.Blue() < 90;
            traceYellow += c.Red() > 220 && c.Green() > 190 && c.Blue() < 100;
        }
    // These minimum counts do not depend on the reference picture, so a part that is missing from
    // the graph fails here even if the reference lacks it too.
    EXPECT_GT(coherenceRed, 50);
    EXPECT_GT(spectrumGreen, 500);
    EXPECT_GT(traceYellow, 100);
}
