/*
 * Computes a compressor's static curve and draws it with OpenGL. ComputeCurve runs OutputLevel
 * over a fixed row of input levels and passes the results, with the knee bounds, input level and
 * fill switch, to the curve drawable. Painting is separate: InitFrame compiles the background and
 * grid and measures the labels, and DrawFrame uses those margins to place the square, so InitFrame
 * has to run first. DrawFrame also leaves behind the viewport, projection and enabled flags that
 * the unity line and the curve depend on.
 */
#include "gui/chain/compgraph.h"

#include <algorithm>

#include <FTGL/ftgl.h>
#include <GL/gl.h>

#include "gl/drawables.h"
#include "gl/glutil.h"
#include "widgets/resprov.h"

namespace {

constexpr double kMin = -80.0;
constexpr double kMax = 0.0;
constexpr int kColourBlueMedium = 20;
constexpr int kLabelFontSize = 12;
// The grid: one line every 10 dB.
constexpr int kGridDivisions = 8;
// DrawFrame puts label k at k/4 of the side, so "-60" lands at 0.25, which is (-60 + 80) / 80. The
// entries must therefore stay evenly spaced, and "0" must stay last because InitFrame keeps the
// last size it measures.
const char* const kLabels[5] = {"-80", "-60", "-40", "-20", "0"};

}  // namespace

CompGraph::CompGraph(wxWindow* parent, wxWindowID id) : glGraph(parent, id, wxDefaultPosition, wxDefaultSize)
{
    SetRange(kMin, kMin, kMax, kMax);

    // Before the first computation the curve lies on the unity line.
    m_inputs.resize(kPoints);
    m_outputs.resize(kPoints);
    // Both ends are included: 100 points from -80 to 0, a step of 80 / 99 or about 0.81 dB.
    // ComputeCurve later rewrites only the outputs.
    for (int i = 0; i < kPoints; ++i)
        m_inputs[i] = m_outputs[i] = i * (kMax - kMin) / (kPoints - 1) + kMin;

    m_curve = new glCurve(&m_inputs, &m_outputs, 2.5, ResProv::GetColour(kColourBlueMedium));
    m_curve->SetFillBase(kMin);
    m_unity = new glLine(kMin, kMin, kMax, kMax, 0.5, *wxWHITE);

    AddDrawable(new glStateSaver);
    // Added ahead of the two lines because DrawFrame decides, for the same frame, whether they are
    // shown.
    AddDrawable(new glCustomRenderer([this] { DrawFrame(); }, [this] { InitFrame(); }));
    AddDrawable(m_unity);
    AddDrawable(m_curve);
    AddDrawable(new glStateRestorer);
}

CompGraph::~CompGraph() = default;

void CompGraph::SetProjection()
{
    glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
}

double CompGraph::OutputLevel(double x) const
{
    const double h = softKnee ? kSoftKneeHalfWidth : 0.0;
    const double k = softKnee ? 4.0 * kSoftKneeHalfWidth : 0.0;
    const double s = 1.0 - 1.0 / ratio;
    const double t = threshold;
    const double m = makeUp;
    if (t - h > x)
        return x + m;  // below the knee
    // With a hard knee h is 0 and this test repeats the one above, so it cannot pass and the
    // division by k = 0 is never reached.
    if (t + h > x) {
        const double d = x - (t - h);  // in the knee: a parabola that meets both lines
        // At the upper end d is 15 and the drop is s * 225 / 30 = 7.5 * s, the same as on the line
        // above the knee; the slope there is 1 - s, or 1 / ratio, so there is no kink. With
        // threshold -20, ratio 4 and no make-up, an input of -20 gives d = 7.5 and an output of
        // about -21.4.
        const double q = -s / k;
        return (q * d) * d + (x + m);
    }
    return (t - x) * s + (x + m);  // above the knee (and unordered values)
}

void CompGraph::ComputeCurve()
{
    ++m_computeCount;
    m_outputs.resize(m_inputs.size());
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        m_outputs[i] = OutputLevel(m_inputs[i]);

    const double h = softKnee ? kSoftKneeHalfWidth : 0.0;
    m_curve->SetData(&m_inputs, &m_outputs);
    // A hard knee makes both bounds equal to the threshold, which leaves no middle zone. A soft
    // knee at -20 gives -27.5 and -12.5.
    m_curve->SetZones(threshold - h, threshold + h);
    m_curve->SetMarker(inputLevel);
    m_curve->SetFill(enabled);
}

CompGraph::Margins CompGraph::MarginsFor(double widest, double tallest, double zeroWidth, double zeroHeight)
{
    Margins m;
    // Adding 0.5 before the cast rounds to the nearest pixel. Left and bottom hold whole labels;
    // right and top hold only the half of "0" that sticks out past the end of the axis.
    m.left = int(widest + 0.5) + 7;
    m.right = int(zeroWidth / 2 + 0.5) + 4;
    m.top = int(zeroHeight / 2 + 0.5) + 4;
    m.bottom = int(tallest + 0.5) + 7;
    return m;
}

CompGraph::Layout CompGraph::ComputeLayout(int w, int h, const Margins& margins)
{
    Layout l;
    const int aw = w - (margins.left + margins.right);
    const int ah = h - (margins.top + margins.bottom);
    int side = std::min(aw, ah);
    if (side <= 0)
        return l;
    if (side < kMinPlotSide) {
        // The tighter direction sets the scale. With margins 7, 4, 4 and 7, a 100 x 100 window
        // leaves 89, so the scale is 100 / 161, about 0.62, and the side of 150 becomes 93 window
        // pixels.
        l.scale = aw < ah ? double(w) / (margins.left + margins.right + kMinPlotSide)
                          : double(h) / (margins.top + margins.bottom + kMinPlotSide);
        side = kMinPlotSide;
    }
    l.plot = true;
    l.side = side;
    const int px = int(l.scale * side);
    l.viewport = wxRect(int(l.scale * margins.left), int(l.scale * margins.bottom), px, px);
    return l;
}

void CompGraph::InitFrame()
{
    glShadeModel(GL_SMOOTH);
    const GLfloat ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glEnable(GL_LIGHTING);
    // The material now follows glColor, and with full white ambient light the colours are not
    // dimmed by the lighting.
    glEnable(GL_COLOR_MATERIAL);

    // Background (lighter at the top) and grid over the unit square.
    const wxColour medium = ResProv::GetMediumColour(kRoleWindowBackground);
    const wxColour light = ResProv::GetLightColour(kRoleWindowBackground);
    m_frameList = glGenLists(1);
    glNewList(m_frameList, GL_COMPILE);
    glBegin(GL_QUADS);
    glSetColour(medium);
    glVertex2d(0.0, 0.0);
    glVertex2d(1.0, 0.0);
    glSetColour(light);
    glVertex2d(1.0, 1.0);
    glVertex2d(0.0, 1.0);
    glEnd();
    glColor4d(1.0, 1.0, 1.0, 0.25);
    glLineWidth(1.5f);
    glDrawUnitGrid(kGridDivisions);
    glEndList();

    // Margins from the labels' extents (a font that did not load measures 0).
    FTFont* font = fonts.GetFont(kLabelFontSize);
    double widest = 0.0, tallest = 0.0, zeroW = 0.0, zeroH = 0.0;
    for (const char* text : kLabels) {
        const FTBBox box = font->BBox(text);
        const double bw = box.Upper().X() - box.Lower().X();
        const double bh = box.Upper().Y() - box.Lower().Y();
        widest = std::max(widest, bw);
        tallest = std::max(tallest, bh);
        zeroW = bw;  // the last label is "0"
        zeroH = bh;
    }
    m_margins = MarginsFor(widest, tallest, zeroW, zeroH);
}

void CompGraph::DrawFrame()
{
    ++m_framesDrawn;
    const int w = width;
    const int h = height;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one window pixel, which the border and the label offsets below count on.
    glOrtho(0.0, w, 0.0, h, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);

    glClearAndFrame(GetBackgroundColour(), ResProv::GetMediumColour(kRoleWindowBackground), w, h);

    const Layout layout = ComputeLayout(w, h, m_margins);
    // Without room for the square the unity line and the curve would fill
    // the whole window: they are left out with the labels and the grid.
    m_unity->enabled = layout.plot;
    m_curve->enabled = layout.plot;
    if (layout.plot) {
        const Margins& m = m_margins;
        const double p = layout.side;
        glLoadIdentity();
        glScaled(layout.scale, layout.scale, 1.0);

        FTFont* font = fonts.GetFont(kLabelFontSize);
        glColor4d(1.0, 1.0, 1.0, 1.0);
        auto render = [font](const char* text, double x, double y) { font->Render(text, -1, FTPoint(x, y)); };
        {
            // "-80" sits in the corner and serves both axes, so it is drawn once; the loop draws
            // the others on each axis.
            const FTBBox box = font->BBox(kLabels[0]);
            render(kLabels[0], m.left - 3 - box.Upper().X(), 4);
        }
        for (int k = 1; k <= 4; ++k) {
            const double f = k / 4.0;
            const FTBBox box = font->BBox(kLabels[k]);
            const double lx = box.Lower().X(), ly = box.Lower().Y(), ux = box.Upper().X(),
                         uy = box.Upper().Y();
            render(kLabels[k], m.left - 3 - ux, f * p + m.bottom - (ly + uy) / 2);
            render(kLabels[k], f * p + m.left - (lx + ux) / 2, 4);
        }

        glPushMatrix();
        glTranslated(m.left, m.bottom, 0.0);
        glScaled(p, p, 1.0);
        glCallList(m_frameList);
        glPopMatrix();

        // Set only after the labels, which need the whole window. The data range loaded below then
        // covers just the square.
        glViewport(layout.viewport.x, layout.viewport.y, layout.viewport.width, layout.viewport.height);
    }

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(xMin, xMax, yMin, yMax, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
