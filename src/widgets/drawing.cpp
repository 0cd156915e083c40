/*
 * Paints controls as layers of filled shapes and gradients on the caller's DC, each layer covering
 * part of the one before, so the order of the calls makes the picture. The two local helpers skip
 * empty sizes, which lets callers subtract borders from small rectangles without checking first.
 * DrawArrowButton builds on DrawWidgetBody, and DrawRotaryKnob on DrawShadedDisk; the colours come
 * from the caller or from ResProv.
 */
#include "widgets/drawing.h"

#include <algorithm>
#include <cmath>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "widgets/resprov.h"

namespace {

// Rounded rectangle that tolerates radii below one (plain rectangle) and
// empty sizes (nothing).
void RoundRect(wxDC& dc, int x, int y, int w, int h, double r)
{
    if (w <= 0 || h <= 0)
        return;
    if (r < 1.0)
        dc.DrawRectangle(x, y, w, h);
    else
        dc.DrawRoundedRectangle(x, y, w, h, r);
}

void GradientDown(wxDC& dc, int x, int y, int w, int h, const wxColour& from, const wxColour& to)
{
    if (w <= 0 || h <= 0)
        return;
    dc.GradientFillLinear(wxRect(x, y, w, h), from, to, wxSOUTH);
}

}  // namespace

void DrawWidgetBody(wxDC& dc, int x, int y, int w, int h, const wxColour& top, const wxColour& bottom,
                    const wxColour& frame, bool focused)
{
    // The corner radius grows with the height up to 5: a height of 12 gives 3, and 20 or more
    // gives 5. Below 4 it is 0 and RoundRect draws square corners.
    int r = std::min(h / 4, 5);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The focus frame is two nested fills, each a pixel further in, and the body shrinks to what
    // is left: 40 by 20 becomes 36 by 16 at (x + 2, y + 2).
    if (focused) {
        dc.SetBrush(wxBrush(frame));
        RoundRect(dc, x, y, w, h, r);
        dc.SetBrush(wxBrush(Lightened(frame)));
        RoundRect(dc, x + 1, y + 1, w - 2, h - 2, r - 1);
        x += 2;
        y += 2;
        w -= 4;
        h -= 4;
        r -= 2;
    }
    // Three layers: with h = 30, `bottom` fills all rows, `top` rows 0 to 14, and the gradient
    // covers rows 10 to 19, hiding the hard edge between them.
    dc.SetBrush(wxBrush(bottom));
    RoundRect(dc, x, y, w, h, r);
    dc.SetBrush(wxBrush(top));
    RoundRect(dc, x, y, w, h / 2, r);
    GradientDown(dc, x, y + h / 3, w, h / 3, top, bottom);
    if (!focused) {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(frame, 1));
        RoundRect(dc, x, y, w, h, r);
    }
}

void DrawArrowButton(wxDC& dc, const wxRect& r, int image, bool enabled, bool held, bool hover,
                     const wxColour& frame, bool focused)
{
    if (r.width <= 0 || r.height <= 0)
        return;
    wxColour top, bottom;
    if (!enabled) {
        top = ResProv::GetMediumColour(kRoleWidgetBody);
        bottom = top.ChangeLightness(80);
    } else if (held) {
        top = ResProv::GetMediumColour(kRoleWidgetBody);
        bottom = ResProv::GetLightColour(kRoleWidgetBody);
    } else {
        top = ResProv::GetLightColour(kRoleWidgetBody);
        bottom = ResProv::GetMediumColour(kRoleWidgetBody);
    }
    // Applied after the state is chosen, so a disabled or held button darkens under the pointer as
    // well.
    if (hover) {
        top = top.ChangeLightness(85);
        bottom = bottom.ChangeLightness(85);
    }
    DrawWidgetBody(dc, r.x, r.y, r.width, r.height, top, bottom, frame, focused);
    ResProv::DrawImage(image, dc, r.x + r.width / 4, r.y + r.height / 4 + (held ? 1 : 0), r.width / 2,
                       r.height / 2);
}

void DrawFaderKnob(wxDC& dc, int x, int y, int w, int h, const wxColour& bandBottom, const wxColour& bandTop,
                   const wxColour& footBottom, const wxColour& line, const wxColour& outline, bool focused)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    // The three bands overlap so that no row stays bare: with h = 63, t is 11 and they cover rows
    // 1 to 11, 11 to 52 and 51 to 61.
    const int t = h / 6 + 1;
    GradientDown(dc, x + 1, y + 1, w - 2, t, bandTop, bandBottom);
    GradientDown(dc, x + 1, y + t, w - 2, (2 * h) / 3, bandTop, bandBottom);
    GradientDown(dc, x + 1, y + h - t - 1, w - 2, t, bandTop, footBottom);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (focused) {
        dc.SetPen(wxPen(Lightened(outline), 1));
        RoundRect(dc, x + 1, y + 1, w - 2, h - 2, 1);
    }
    dc.SetPen(wxPen(outline, 1));
    RoundRect(dc, x, y, w, h, 3);
    // The brush is still transparent, so these are outlines only: with h = 63 a light one on rows
    // 30 to 33, then the line itself on rows 31 and 32 inside it.
    dc.SetPen(wxPen(Lightened(line), 1));
    if (w - 2 > 0)
        dc.DrawRectangle(x + 1, y + h / 2 - 1, w - 2, 4);
    dc.SetPen(wxPen(line, 1));
    if (w > 0)
        dc.DrawRectangle(x, y + h / 2, w, 2);
}

void DrawFaderSlot(wxDC& dc, int x, int y, int w, int h)
{
    if (w > 1) {
        dc.SetBrush(wxBrush(ResProv::GetLightColour(kRoleWindowBackground)));
        dc.SetPen(wxPen(ResProv::GetMediumColour(kRoleWindowBackground), 1));
        RoundRect(dc, x, y + w / 2, w, h - w, w / 2);
    } else {
        dc.SetPen(wxPen(ResProv::GetMediumColour(kRoleWindowBackground), 1));
        dc.DrawLine(x, y, x, y + h);
    }
}

void DrawRotaryKnob(wxDC& dc, int cx, int cy, int r, const wxColour& centre, const wxColour& edge,
                    const wxColour& frame, bool focused)
{
    if (r <= 0)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(frame));
    dc.DrawEllipse(cx - r, cy - r, 2 * r, 2 * r);
    int inner = r - 1;
    if (focused) {
        dc.SetBrush(wxBrush(Lightened(frame)));
        dc.DrawEllipse(cx - inner, cy - inner, 2 * inner, 2 * inner);
        inner = r - 2;
    }
    // The light spot lies on the vertical axis, an eighth of the way down: an inner radius of 20
    // puts it at (20, 5). An inner radius of 0 or less draws no disk.
    DrawShadedDisk(dc, cx, cy, inner, centre, edge, inner, inner / 4);
}

void DrawShadedDisk(wxDC& dc, int cx, int cy, int r, const wxColour& centre, const wxColour& edge, int gx,
                    int gy)
{
    if (r <= 0)
        return;
    const int n = 2 * r + 1;
    wxBitmap bmp(n, n);
    wxMemoryDC mem;
    mem.SelectObject(bmp);
    mem.SetBackground(*wxBLACK_BRUSH);
    mem.Clear();
    mem.SetPen(*wxTRANSPARENT_PEN);
    mem.SetBrush(*wxWHITE_BRUSH);
    mem.DrawEllipse(0, 0, 2 * r, 2 * r);
    // The bitmap is taken out of the DC before the mask is made from it. The mask keeps the white
    // disk, so the same bitmap can then be painted over with the gradient.
    mem.SelectObject(wxNullBitmap);
    wxMask* mask = new wxMask(bmp, *wxBLACK);
    mem.SelectObject(bmp);
    mem.GradientFillConcentric(wxRect(0, 0, n, n), centre, edge, wxPoint(gx, gy));
    mem.SelectObject(wxNullBitmap);
    // The bitmap takes ownership of the mask, so it is not deleted here.
    bmp.SetMask(mask);
    dc.DrawBitmap(bmp, cx - r, cy - r, true);
}

void PolarPoint(int cx, int cy, int r, double angle, int& outX, int& outY)
{
    const double a = angle * M_PI / 180.0;
    // The extra half pixel counts after rounding: with r = 10, angle 0 gives cx + 11 and angle 90
    // gives cy - 11.
    const double d = r + 0.5;
    outX = cx + static_cast<int>(std::round(std::cos(a) * d));
    outY = cy + static_cast<int>(std::round(-std::sin(a) * d));
}

void DrawPadlockShape(wxDC& dc, int x, int y, int w, int h, bool locked, const wxColour& body,
                      const wxColour& background)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(ResProv::GetColour(kColourGreyVeryDark)));
    const int a = w / 10, b = (3 * w) / 10, cx = x + w / 2, h3 = h / 3;
    dc.DrawArc(cx + b + a, y + b, cx - b - a, y + b, cx, y + b);
    dc.DrawRectangle(cx - b - a, y + b, a, h3);
    dc.DrawRectangle(cx + b, y + b, a, h3);
    // The shackle is a solid arch hollowed out with the background colour; an open padlock loses
    // its right leg the same way. The body comes last because it covers the lower ends of the
    // legs.
    dc.SetBrush(wxBrush(background));
    dc.DrawEllipse(cx - b, y, 2 * b, 2 * b);
    dc.DrawRectangle(cx - b, y + b, 2 * b, h3);
    if (!locked)
        dc.DrawRectangle(x + w - w / 3, y, w / 3, h);
    const int k = (15 * h) / 24;
    if (w > 0 && k > 0)
        dc.GradientFillLinear(wxRect(x, y + h - k, w, k), body, Darkened(body), wxEAST);
}
