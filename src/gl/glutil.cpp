/*
 * Bridges toolkit colours and OpenGL, and converts points between model and window coordinates.
 * The colour functions either set GL state directly or fill arrays scaled to 0..1, while the
 * drawing helpers emit immediate-mode lines. Both point conversions take a fresh copy of the
 * matrices and viewport on each call, so they follow whatever projection is loaded at that moment.
 */
#include "gl/glutil.h"

#include <cmath>

#include <GL/gl.h>
#include <GL/glu.h>

void glSetColour(const wxColour& c)
{
    glColor4ub(c.Red(), c.Green(), c.Blue(), c.Alpha());
}

void glSetColourAlpha(const wxColour& c, double alpha)
{
    glColor4d(c.Red() / 255.0, c.Green() / 255.0, c.Blue() / 255.0, alpha);
}

void glSetClearColour(const wxColour& c)
{
    glClearColor(c.Red() / 255.0f, c.Green() / 255.0f, c.Blue() / 255.0f, c.Alpha() / 255.0f);
}

void glColourToRGBA(double out[4], const wxColour& c)
{
    glColourToRGB(out, c, c.Alpha() / 255.0);
}

void glColourToRGB(double out[4], const wxColour& c, double alpha)
{
    out[0] = c.Red() / 255.0;
    out[1] = c.Green() / 255.0;
    out[2] = c.Blue() / 255.0;
    out[3] = alpha;
}

double glByteToUnit(std::uint8_t v)
{
    return v / 255.0;
}

std::uint8_t glUnitToByte(double v)
{
    const double b = v * 255.0;
    // The negated test also catches NaN, which must not reach the cast. For example, 0.5 gives
    // 127.5 and returns 127.
    if (!(b > 0.0))
        return 0;
    if (b >= 255.0)
        return 255;
    return static_cast<std::uint8_t>(b);
}

void glClearAndFrame(const wxColour& background, const wxColour& frame, int width, int height)
{
    glSetClearColour(background);
    glClear(GL_COLOR_BUFFER_BIT);
    // Through the centres of the outermost pixels, so every edge is lit.
    glSetColour(frame);
    glLineWidth(1.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(0.5, 0.5);
    glVertex2d(width - 0.5, 0.5);
    // With a width of 100 this is x = 99.5, the centre of the last pixel column.
    glVertex2d(width - 0.5, height - 0.5);
    glVertex2d(0.5, height - 0.5);
    glEnd();
}

void glDrawUnitGrid(int n)
{
    if (n < 1)
        return;
    glBegin(GL_LINES);
    for (int i = 0; i <= n; ++i) {
        // The cast keeps the division from being done in integers. With n = 4, t runs 0, 0.25,
        // 0.5, 0.75, 1, giving ten lines.
        const double t = static_cast<double>(i) / n;
        glVertex2d(0.0, t);
        glVertex2d(1.0, t);
        glVertex2d(t, 0.0);
        glVertex2d(t, 1.0);
    }
    glEnd();
}

namespace {

struct CurrentMatrices {
    GLdouble model[16];
    GLdouble projection[16];
    GLint viewport[4];
    // OpenGL does not allow these queries between glBegin and glEnd, so neither conversion may be
    // called there.
    CurrentMatrices()
    {
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
    }
};

}  // namespace

std::pair<double, double> glModelToWindow(int windowHeight, double x, double y)
{
    const CurrentMatrices m;
    GLdouble wx = 0, wy = 0, wz = 0;
    gluProject(x, y, 0.0, m.model, m.projection, m.viewport, &wx, &wy, &wz);
    // GLU counts y upward from the bottom: in a window 600 high, a wy of 150 becomes 450.
    return {wx, windowHeight - wy};
}

std::pair<double, double> glModelToWindow(int windowHeight, std::pair<double, double> p)
{
    return glModelToWindow(windowHeight, p.first, p.second);
}

std::pair<double, double> glWindowToModel(int windowHeight, double x, double y)
{
    const CurrentMatrices m;
    GLdouble mx = 0, my = 0, mz = 0;
    // Depth 0 is the near plane. The result undoes glModelToWindow only where depth does not
    // affect x and y, as in a flat orthographic projection.
    gluUnProject(x, windowHeight - y, 0.0, m.model, m.projection, m.viewport, &mx, &my, &mz);
    return {mx, my};
}

std::pair<double, double> glWindowToModel(int windowHeight, std::pair<double, double> p)
{
    return glWindowToModel(windowHeight, p.first, p.second);
}
