// Drawing routines that give the program's own controls their common look:
// lit widget bodies, fader caps and slots, the shaded rotary knob, points on
// a circle and a vector padlock. They draw on any DC and keep no state; the
// routines that set a pen or brush leave the last one set.
#pragma once

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/gdicmn.h>

// A button-like body: bottom colour with the top half in `top` and a
// gradient between them; a focused body gets a two-pixel frame instead of
// the one-pixel outline.
void DrawWidgetBody(wxDC& dc, int x, int y, int w, int h, const wxColour& top, const wxColour& bottom,
                    const wxColour& frame, bool focused);

// An arrow button of a fader or knob: a widget body lit by its state
// (greyed when disabled, the gradient turned over while held, darker under
// the pointer) with the theme picture `image` in its middle half, a pixel
// lower while held. Nothing for an empty rectangle.
void DrawArrowButton(wxDC& dc, const wxRect& r, int image, bool enabled, bool held, bool hover,
                     const wxColour& frame, bool focused);

// A fader cap with its banded gradient, outline and grip line.
void DrawFaderKnob(wxDC& dc, int x, int y, int w, int h, const wxColour& bandBottom, const wxColour& bandTop,
                   const wxColour& footBottom, const wxColour& line, const wxColour& outline, bool focused);

// The vertical slot a fader cap travels in (a line when w <= 1).
void DrawFaderSlot(wxDC& dc, int x, int y, int w, int h);

// The rotary knob: a frame disk with a radially shaded disk inside.
void DrawRotaryKnob(wxDC& dc, int cx, int cy, int r, const wxColour& centre, const wxColour& edge,
                    const wxColour& frame, bool focused);

// A disk of radius r shaded from `centre` at (gx, gy) of its bounding square
// to `edge`; nothing when r <= 0.
void DrawShadedDisk(wxDC& dc, int cx, int cy, int r, const wxColour& centre, const wxColour& edge, int gx,
                    int gy);

// The point at `angle` degrees (counter-clockwise from the positive x axis,
// screen y downwards) on the circle of radius r around (cx, cy).
void PolarPoint(int cx, int cy, int r, double angle, int& outX, int& outY);

// A closed or open padlock filling the rectangle, cut out of `background`.
void DrawPadlockShape(wxDC& dc, int x, int y, int w, int h, bool locked, const wxColour& body,
                      const wxColour& background);

// Lightness helpers of the theme (the toolkit's lightness scale).
inline wxColour Lightened(const wxColour& c)
{
    return c.ChangeLightness(140);
}
inline wxColour Darkened(const wxColour& c)
{
    return c.ChangeLightness(60);
}
