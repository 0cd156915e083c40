/*
 * Draws lines, data curves, a shaded background and custom content through OpenGL. Setters other
 * than glCurve::SetData compare the new value with the stored one and raise dirty on a difference;
 * the next Draw then runs DrawContent once, recording and showing it together, and later calls
 * replay the list. A change that bypasses the setters therefore stays invisible until something
 * raises dirty. Init must come before the first Draw, because it reserves the list id. The state
 * bracket and the custom renderer keep no list.
 */
#include "gl/drawables.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include "widgets/resprov.h"

namespace {

// Palette entries of the curve's three zones: green apple, orange and red
// (medium shades).
constexpr int kZonePalette[3] = {29, 23, 13};

// Factor 0 stands for a solid line and makes no GL call. EndStipple needs the same factor, so that
// stippling enabled here does not leak into what is drawn next.
void BeginStipple(int factor, std::uint16_t pattern)
{
    if (factor == 0)
        return;
    glLineStipple(factor, pattern);
    glEnable(GL_LINE_STIPPLE);
}

void EndStipple(int factor)
{
    if (factor != 0)
        glDisable(GL_LINE_STIPPLE);
}

bool SameRgba(const wxColour& a, const wxColour& b)
{
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() && a.Alpha() == b.Alpha();
}

}  // namespace

// --- glDrawableWithList ------------------------------------------------------

void glDrawableWithList::Init()
{
    listId = glGenLists(1);
}

void glDrawableWithList::Release()
{
    if (listId != 0)
        glDeleteLists(listId, 1);
    listId = 0;
}

void glDrawableWithList::Draw()
{
    if (dirty) {
        glNewList(listId, GL_COMPILE_AND_EXECUTE);
        DrawContent();
        glEndList();
        dirty = false;
    } else {
        glCallList(listId);
    }
}

// --- glLine --------------------------------------------------------------------

glLine::glLine(double x1_, double y1_, double x2_, double y2_, double width_, const wxColour& colour_)
    : x1(x1_),
      y1(y1_),
      x2(x2_),
      y2(y2_),
      width(width_),
      colour(colour_)
{
    glColourToRGBA(rgba, colour);
}

void glLine::SetColour(const wxColour& c)
{
    // The comparison must precede the assignment; afterwards both colours would be equal and the
    // old list would keep replaying.
    if (!SameRgba(c, colour))
        dirty = true;
    colour = c;
    glColourToRGBA(rgba, colour);
}

void glLine::SetWidth(double w)
{
    if (w != width)
        dirty = true;
    width = w;
}

void glLine::SetPoints(double ax1, double ay1, double ax2, double ay2)
{
    if (ax1 != x1 || ay1 != y1 || ax2 != x2 || ay2 != y2)
        dirty = true;
    x1 = ax1;
    y1 = ay1;
    x2 = ax2;
    y2 = ay2;
}

void glLine::SetStipple(int factor, std::uint16_t pattern)
{
    if (factor != stippleFactor || pattern != stipplePattern)
        dirty = true;
    stippleFactor = factor;
    stipplePattern = pattern;
}

void glLine::DrawContent()
{
    BeginStipple(stippleFactor, stipplePattern);
    glLineWidth(static_cast<GLfloat>(width));
    glColor4dv(rgba);
    glBegin(GL_LINES);
    glVertex2d(x1, y1);
    glVertex2d(x2, y2);
    glEnd();
    EndStipple(stippleFactor);
}

// --- glCurve -------------------------------------------------------------------

glCurve::glCurve(const std::vector<double>* xs_, const std::vector<double>* ys_, double width_,
                 const wxColour& colour_)
    : xs(xs_),
      ys(ys_),
      width(width_),
      colour(colour_)
{
    glColourToRGBA(rgba, colour);
    // The fill starts as the line colour at a fifth of its alpha, by integer division: 255 gives
    // 51.
    fillColour = wxColour(colour.Red(), colour.Green(), colour.Blue(), colour.Alpha() / 5);
    glColourToRGBA(fillRgba, fillColour);
    for (int z = 0; z < 3; ++z)
        glColourToRGBA(zoneRgba[z], ResProv::GetColour(kZonePalette[z]));
}

void glCurve::SetData(const std::vector<double>* xs_, const std::vector<double>* ys_)
{
    // The vectors stay the caller's and must outlive each later recording, which reads through
    // these pointers.
    xs = xs_;
    ys = ys_;
    dirty = true;
}

void glCurve::SetColour(const wxColour& c)
{
    if (!SameRgba(c, colour))
        dirty = true;
    colour = c;
    glColourToRGBA(rgba, colour);
}

void glCurve::SetFillColour(const wxColour& c)
{
    if (!SameRgba(c, fillColour))
        dirty = true;
    fillColour = c;
    glColourToRGBA(fillRgba, fillColour);
}

void glCurve::SetFillOpacity(double a)
{
    // clamp lets NaN through and lround has no defined result for it, so NaN becomes 0. An opacity
    // of 0.5 gives 127.5, rounded to 128.
    const double clamped = std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 1.0);
    const auto alpha = static_cast<unsigned char>(std::lround(clamped * 255.0));
    if (alpha != fillColour.Alpha())
        dirty = true;
    fillColour = wxColour(fillColour.Red(), fillColour.Green(), fillColour.Blue(), alpha);
    glColourToRGBA(fillRgba, fillColour);
}

void glCurve::SetZones(double z1, double z2)
{
    if (z1 != zone1 || z2 != zone2)
        dirty = true;
    zone1 = z1;
    zone2 = z2;
}

void glCurve::SetMarker(double x)
{
    if (x != markerX)
        dirty = true;
    markerX = x;
}

void glCurve::SetFill(bool on)
{
    if (on != fill)
        dirty = true;
    fill = on;
}

void glCurve::SetFillBase(double level)
{
    if (level != fillBase)
        dirty = true;
    fillBase = level;
}

void glCurve::SetStipple(int factor, std::uint16_t pattern)
{
    if (factor != stippleFactor || pattern != stipplePattern)
        dirty = true;
    stippleFactor = factor;
    stipplePattern = pattern;
}

std::size_t glCurve::PointCount() const
{
    if (!xs || !ys)
        return 0;
    return std::min(xs->size(), ys->size());
}

int glCurve::ZoneOf(double x) const
{
    // A bound belongs to the zone above it: with bounds -20 and -6, x = -20 is zone 1 and x = -6
    // is zone 2. Equal bounds, as in the defaults, leave zone 1 empty.
    if (x < zone1)
        return 0;
    if (x < zone2)
        return 1;
    return 2;
}

int glCurve::MarkerIndex() const
{
    if (!InMarkerMode())
        return -1;
    const std::size_t n = PointCount();
    // A point equal to markerX is passed over: for x values -60, -40, -20 and markerX -40 the
    // result is 2. When no point lies beyond, -1 makes DrawContent run the thick part to the last
    // point and omit the triangle.
    for (std::size_t i = 0; i < n; ++i)
        if ((*xs)[i] > markerX)
            return static_cast<int>(i);
    return -1;
}

void glCurve::DrawContent()
{
    const std::size_t n = PointCount();
    // Leaving here also keeps n - 1 below from wrapping round.
    if (n == 0)
        return;
    const std::vector<double>& x = *xs;
    const std::vector<double>& y = *ys;

    // The fill goes first so that the lines lie over it. Each further pair of base and curve
    // vertices extends the strip by two triangles.
    if (fill) {
        glColor4dv(fillRgba);
        glBegin(GL_TRIANGLE_STRIP);
        for (std::size_t i = 0; i < n; ++i) {
            glVertex2d(x[i], fillBase);
            glVertex2d(x[i], y[i]);
        }
        glEnd();
    }

    BeginStipple(stippleFactor, stipplePattern);
    glLineWidth(static_cast<GLfloat>(width));

    // The thick, zone-coloured part runs up to the marker point (or to the
    // last point); the thin part starts where it ends, so the two join.
    std::size_t thinStart = 0;
    const int marker = MarkerIndex();
    if (InMarkerMode()) {
        // With 5 points and marker 2, the thick strip covers points 0 to 2 and the thin one 2 to
        // 4. With marker -1 the thick strip covers all 5, and the thin one gets point 4 alone,
        // which draws nothing.
        const std::size_t end = marker >= 0 ? static_cast<std::size_t>(marker) : n - 1;
        glBegin(GL_LINE_STRIP);
        for (std::size_t i = 0; i <= end; ++i) {
            glColor4dv(zoneRgba[ZoneOf(x[i])]);
            glVertex2d(x[i], y[i]);
        }
        glEnd();
        thinStart = end;
    }

    glColor4dv(rgba);
    glLineWidth(static_cast<GLfloat>(0.5 * width));
    glBegin(GL_LINE_STRIP);
    for (std::size_t i = thinStart; i < n; ++i)
        glVertex2d(x[i], y[i]);
    glEnd();

    EndStipple(stippleFactor);

    if (marker >= 0) {
        const double mx = x[static_cast<std::size_t>(marker)];
        const double my = y[static_cast<std::size_t>(marker)];
        glColor4dv(zoneRgba[ZoneOf(mx)]);
        // The tip touches the curve point; the body is 2.666 wide and 3 high in model units.
        glBegin(GL_POLYGON);
        glVertex2d(mx, my);
        glVertex2d(mx + 1.333, my + 3.0);
        glVertex2d(mx - 1.333, my + 3.0);
        glEnd();
    }
}

// --- glBackground ----------------------------------------------------------------

glBackground::glBackground(double x0_, double y0_, double x1_, double y1_)
    : x0(x0_),
      y0(y0_),
      x1(x1_),
      y1(y1_)
{}

void glBackground::Init()
{
    // The base call reserves the list id; without it listId would stay 0.
    glDrawableWithList::Init();
    glShadeModel(GL_SMOOTH);
}

void glBackground::DrawContent()
{
    glBegin(GL_QUADS);
    glSetColour(ResProv::GetMediumColour(kRoleWindowBackground));
    glVertex2d(x0, y0);
    glVertex2d(x1, y0);
    glSetColour(ResProv::GetLightColour(kRoleWindowBackground));
    glVertex2d(x1, y1);
    glVertex2d(x0, y1);
    glEnd();
}

// --- state bracket -----------------------------------------------------------------

void glStateSaver::Draw()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void glStateRestorer::Draw()
{
    // Pops act on the current matrix mode, so the drawables in between must leave GL_MODELVIEW
    // selected, as the saver does, and balance their own pushes.
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// --- glCustomRenderer --------------------------------------------------------------

glCustomRenderer::glCustomRenderer(std::function<void()> draw, std::function<void()> init)
    : drawFunction(std::move(draw)),
      initFunction(std::move(init))
{}

void glCustomRenderer::Init()
{
    if (initFunction)
        initFunction();
}

// The function runs on every call, so its output follows changing data without a dirty flag.
void glCustomRenderer::Draw()
{
    if (drawFunction)
        drawFunction();
}
