// The drawing kit of the ganging page (OpenGL 1.1): the scene's units and
// display lists, colours, rounded outlines, panels, bars, triangle batches,
// images and gradients. Included by gangpanel_draw.cpp and
// gangpanel_pick.cpp only.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include <GL/glu.h>

#include <wx/colour.h>
#include <wx/image.h>

#include "gl/glutil.h"
#include "gui/overview/gangpanel.h"
#include "widgets/resprov.h"

namespace gangkit {

using namespace gang;

constexpr double kPi = 3.14159265358979323846;

// Scene x of the panels' left edge, kept clear of the window's edge.
constexpr double kSceneShift = 240.0;

constexpr double kSceneTop = 5.5;

constexpr double kDeviceX = 10, kInputX = 75, kOutputX = 340, kOriginY = 75;

// Display list offsets from the base.
enum : unsigned {
    kListBackground = 0,
    kListButton = 1,  // 4 variants
    kListIcons = 5,   // 4 variants per icon, 9 icons
    kListMode = 41,   // 4 variants
    kListBox = 45,
    kListCrossedBox = 46,
    kListLockedBox = 47,
    kListDot = 48,
    kListPadlock = 49,
    kListCount = 50,
};

// Icon image ids in list order, and the icon list of each function.
const int kIconImages[9] = {19, 20, 21, 22, 23, 24, 25, 27, 28};

inline int IconIndex(int image)
{
    for (int i = 0; i < 9; ++i)
        if (kIconImages[i] == image)
            return i;
    return 0;
}

const int kInputIcons[kInputFunctions] = {19, 20, 22, 23, 24};

const int kOutputIcons[kOutputFunctions] = {25, 20, 21, 27, 23, 19, 28};

const wxColour kContextColour(75, 75, 85);

inline void Colour(const wxColour& c)
{
    glColor4ub(c.Red(), c.Green(), c.Blue(), 255);
}

inline wxColour Mix(const wxColour& a, const wxColour& b, double t)
{
    auto m = [t](int x, int y) { return static_cast<unsigned char>(std::lround(x + (y - x) * t)); };
    return wxColour(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

// The outline of a rectangle whose curved corners (bits 1 top-left, 2
// top-right, 4 bottom-left, 8 bottom-right) are quarter circles of radius r.
inline std::vector<std::pair<double, double>> RoundedOutline(double x0, double y0, double x1, double y1,
                                                             double r, int corners, int segments = 8)
{
    std::vector<std::pair<double, double>> pts;
    struct Corner {
        int bit;
        double cx, cy, start;  // start angle, y downwards
    };
    const Corner list[4] = {
        {1, x0 + r, y0 + r, kPi},        // top-left: from the left edge to the top edge
        {2, x1 - r, y0 + r, 1.5 * kPi},  // top-right
        {8, x1 - r, y1 - r, 0.0},        // bottom-right
        {4, x0 + r, y1 - r, 0.5 * kPi},  // bottom-left
    };
    const double sx[4] = {x0, x1, x1, x0}, sy[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        if (corners & list[i].bit) {
            for (int k = 0; k <= segments; ++k) {
                const double a = list[i].start + 0.5 * kPi * k / segments;
                pts.emplace_back(list[i].cx + r * std::cos(a), list[i].cy + r * std::sin(a));
            }
        } else {
            pts.emplace_back(sx[i], sy[i]);
        }
    }
    return pts;
}

inline void FillOutline(const std::vector<std::pair<double, double>>& pts)
{
    double cx = 0, cy = 0;
    for (const auto& p : pts) {
        cx += p.first;
        cy += p.second;
    }
    cx /= static_cast<double>(pts.size());
    cy /= static_cast<double>(pts.size());
    glBegin(GL_TRIANGLE_FAN);
    glVertex2d(cx, cy);
    for (const auto& p : pts)
        glVertex2d(p.first, p.second);
    glVertex2d(pts.front().first, pts.front().second);
    glEnd();
}

inline void StrokeOutline(const std::vector<std::pair<double, double>>& pts, double width)
{
    glLineWidth(static_cast<float>(width));
    glBegin(GL_LINE_LOOP);
    for (const auto& p : pts)
        glVertex2d(p.first, p.second);
    glEnd();
}

inline void Panel(double x0, double y0, double x1, double y1, int corners)
{
    Colour(ResProv::GetDarkColour(kRoleWidgetBackground));
    FillOutline(RoundedOutline(x0, y0, x1, y1, 8, corners));
}

// A filled quad between two points, `thick` wide.
inline void Bar(double x0, double y0, double x1, double y1, double thick)
{
    double dx = x1 - x0, dy = y1 - y0;
    const double len = std::hypot(dx, dy);
    if (len <= 0)
        return;
    dx = dx / len * thick / 2;
    dy = dy / len * thick / 2;
    glBegin(GL_QUADS);
    glVertex2d(x0 - dy, y0 + dx);
    glVertex2d(x1 - dy, y1 + dx);
    glVertex2d(x1 + dy, y1 - dx);
    glVertex2d(x0 + dy, y0 - dx);
    glEnd();
}

// Coloured triangles from one client array of x, y, r, g, b per vertex, in
// one call: far cheaper for the driver than a call per vertex.
inline void DrawTriangles(const std::vector<float>& v)
{
    const GLsizei count = static_cast<GLsizei>(v.size() / 5);
    if (count < 3)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 5 * sizeof(float), v.data());
    glColorPointer(3, GL_FLOAT, 5 * sizeof(float), v.data() + 2);
    glDrawArrays(GL_TRIANGLES, 0, count - count % 3);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Line segments from one client array of x, y per end, in the current colour.
inline void DrawLines(const std::vector<float>& v)
{
    const GLsizei count = static_cast<GLsizei>(v.size() / 2);
    if (count < 2)
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 2 * sizeof(float), v.data());
    glDrawArrays(GL_LINES, 0, count - count % 2);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Triangles with their colours, gathered and then drawn in one batch: the
// bars and dots of gangs and links.
struct TriBatch {
    std::vector<float> v;  // x, y, r, g, b
    float r = 0, g = 0, b = 0;
    int slices = 16;

    void SetColour(const wxColour& c)
    {
        r = c.Red() / 255.0f;
        g = c.Green() / 255.0f;
        b = c.Blue() / 255.0f;
    }
    void Vertex(double x, double y)
    {
        v.insert(v.end(), {static_cast<float>(x), static_cast<float>(y), r, g, b});
    }
    void Bar(double x0, double y0, double x1, double y1, double thick)
    {
        double dx = x1 - x0, dy = y1 - y0;
        const double len = std::hypot(dx, dy);
        if (len <= 0)
            return;
        dx = dx / len * thick / 2;
        dy = dy / len * thick / 2;
        Vertex(x0 - dy, y0 + dx);
        Vertex(x1 - dy, y1 + dx);
        Vertex(x1 + dy, y1 - dx);
        Vertex(x0 - dy, y0 + dx);
        Vertex(x1 + dy, y1 - dx);
        Vertex(x0 + dy, y0 - dx);
    }
    void Dot(double x, double y, double radius)
    {
        if (static_cast<int>(circle.size()) != slices + 1) {
            circle.clear();
            for (int k = 0; k <= slices; ++k)
                circle.emplace_back(std::cos(2 * kPi * k / slices), std::sin(2 * kPi * k / slices));
        }
        for (int k = 0; k < slices; ++k) {
            Vertex(x, y);
            Vertex(x + radius * circle[k].first, y + radius * circle[k].second);
            Vertex(x + radius * circle[k + 1].first, y + radius * circle[k + 1].second);
        }
    }
    std::vector<std::pair<double, double>> circle;  // unit circle, slices + 1 points
    void Emit()
    {
        DrawTriangles(v);
        v.clear();
    }
    // The batch twice: a dark shadow offset down and right, then the batch
    // itself.
    template <class SetBrightness>
    void EmitWithShadow(SetBrightness brightness)
    {
        glPushMatrix();
        glTranslated(4.0 / 3, 4.0 / 3, 0);
        brightness(0.2);
        DrawTriangles(v);
        glPopMatrix();
        brightness(1.0);
        Emit();
    }
};

// Dots get fewer slices as the scene shrinks.
inline int DotSlices(double scale)
{
    return std::clamp(static_cast<int>(std::lround(16 * scale)), 6, 16);
}

// An image centred on (x, y), `size` units wide, drawn with the pixel zoom
// that the scene sets.
inline void Image(int id, double x, double y, double size)
{
    wxImage img = ResProv::GetImage(id);
    if (!img.IsOk())
        return;
    const int px = std::max(1, static_cast<int>(std::lround(size)));
    img = img.Scale(px, px, wxIMAGE_QUALITY_HIGH);
    std::vector<unsigned char> rgba(static_cast<size_t>(px) * px * 4);
    for (int row = 0; row < px; ++row)
        for (int col = 0; col < px; ++col) {
            const int srcRow = px - 1 - row;  // GL draws the first row at the bottom
            unsigned char* d = &rgba[(static_cast<size_t>(row) * px + col) * 4];
            d[0] = img.GetRed(col, srcRow);
            d[1] = img.GetGreen(col, srcRow);
            d[2] = img.GetBlue(col, srcRow);
            d[3] = img.HasAlpha() ? img.GetAlpha(col, srcRow) : 255;
        }
    glRasterPos2d(x - size / 2, y + size / 2);
    glDrawPixels(px, px, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
}

inline void GradientRect(double w, double h, const wxColour& top, const wxColour& bottom)
{
    const auto pts = RoundedOutline(-w / 2, -h / 2, w / 2, h / 2, 6, 15);
    auto colourAt = [&](double y) {
        if (y <= -h / 6)
            return top;
        if (y >= h / 6)
            return bottom;
        return Mix(top, bottom, (y + h / 6) / (h / 3));
    };
    glBegin(GL_TRIANGLE_FAN);
    Colour(colourAt(0));
    glVertex2d(0, 0);
    for (size_t i = 0; i <= pts.size(); ++i) {
        const auto& p = pts[i % pts.size()];
        Colour(colourAt(p.second));
        glVertex2d(p.first, p.second);
    }
    glEnd();
    Colour(ResProv::GetDarkColour(kRoleWidgetOutline));
    StrokeOutline(pts, 1.33);
}

inline void ButtonBackground(int variant, double w, double h)
{
    const int role = variant >= 2 ? kRoleHighlightSelection : kRoleWidgetBody;
    const wxColour light = ResProv::GetLightColour(role), medium = ResProv::GetMediumColour(role);
    const bool pressedLook = variant == 1 || variant == 3;
    GradientRect(w, h, pressedLook ? medium : light, pressedLook ? light : medium);
}

}  // namespace gangkit
