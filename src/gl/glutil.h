// Colour, grid and projection helpers for the OpenGL layer. Functions that
// emit GL commands or read GL state run with a panel's context current.
#pragma once

#include <cstdint>
#include <utility>

#include <wx/colour.h>

// Current colour from a toolkit colour (red, green, blue, alpha).
void glSetColour(const wxColour& c);
// Current colour from the colour's red, green and blue with the given alpha.
void glSetColourAlpha(const wxColour& c, double alpha);
// Clear colour from a toolkit colour.
void glSetClearColour(const wxColour& c);

// out = red, green, blue and alpha, each divided by 255.
void glColourToRGBA(double out[4], const wxColour& c);
// out = red, green and blue divided by 255, then the given alpha.
void glColourToRGB(double out[4], const wxColour& c, double alpha);

double glByteToUnit(std::uint8_t v);
// v x 255 clamped to 0..255, fraction cut off (NaN gives 0).
std::uint8_t glUnitToByte(double v);

// Clears the window to `background` and draws a one-pixel `frame` border
// along its edge, with the projection in window pixels (0..width,
// 0..height) already set. Leaves the line width at 1.
void glClearAndFrame(const wxColour& background, const wxColour& frame, int width, int height);

// One line batch over the unit square: for i = 0..n the horizontal and the
// vertical line at i/n, in the current colour and width. Nothing for n < 1.
void glDrawUnitGrid(int n);

// Model point -> window point with y counted downward from the top (as in
// mouse events), through the current matrices and viewport.
std::pair<double, double> glModelToWindow(int windowHeight, double x, double y);
std::pair<double, double> glModelToWindow(int windowHeight, std::pair<double, double> p);
// Window point (y from the top) -> model point.
std::pair<double, double> glWindowToModel(int windowHeight, double x, double y);
std::pair<double, double> glWindowToModel(int windowHeight, std::pair<double, double> p);
