// Drawing of the Bode canvas: the GL set-up, the frame's grid and labels,
// the views with their curves and fills, the band handles and the analyser
// traces, all from the vertex data the data model computed (bodecanvas.cpp).
#include "gui/bode/bodecanvas.h"
#include "gui/bode/bodecanvas_access.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <FTGL/ftgl.h>
#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/log.h>

#include "dsp/cascade.h"
#include "dsp/conversions.h"
#include "dsp/filter_system.h"
#include "dsp/geq_system.h"
#include "gl/glutil.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodetraces.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

namespace {

// The lower bound that Width puts under line widths. Several widths are multiplied by textScale,
// which is 0 at a canvas height of 15 pixels and negative below it, and glLineWidth rejects a
// width that is not positive.
constexpr double kMinLineWidth = 0.5;

const char* const kFreqLabels[11] = {"10", "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};

// Runs parallel to kFreqLabels: entry i is the frequency that label i stands for.
// UpdateLabelMetrics and DrawView loop over 11 entries, so a new label means changing both arrays
// and those loops.
const double kFreqLabelHz[11] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};

// The values at 10 Hz of the horizontal lines in the expanded group delay grid. InitCanvasGL makes
// each line grow with frequency, so the lines fan out from left to right, and only the line of 0
// stays level.
const double kGroupDelayGrid[30] = {0.5,      0.375,   0.25,    0.125,   0.1,     0.075, 0.05,     0.03,
                                    0.025,    0.02,    0.015,   0.01,    0.005,   0.002, 0.001,    0.0005,
                                    0.0002,   0.0001,  0.00005, 0.00002, 0.00001, 0,     -0.00001, -0.00002,
                                    -0.00005, -0.0001, -0.0002, -0.0005, -0.001,  -0.002};

// Handle letters for mode 2, indexed by the handle's index. The first two follow the order of
// BandElement, where index 0 is the high pass and index 1 the low pass.
const char* const kCrossoverLabels[3] = {"H", "L", "F"};

const std::vector<double>& GridLineFrequencies()
{
    // Built once, on the first call, and shared by the compiled grid of InitCanvasGL and the grid
    // of DrawView. It holds 30 values: nine in each of the three decades from 10 Hz, 100 Hz and 1
    // kHz, then 10, 20 and 24 kHz.
    static const std::vector<double> f = [] {
        std::vector<double> v;
        for (int i = 1; i <= 9; ++i)
            v.push_back(10.0 * i);
        for (int i = 1; i <= 9; ++i)
            v.push_back(100.0 * i);
        for (int i = 1; i <= 9; ++i)
            v.push_back(1000.0 * i);
        v.push_back(10000.0);
        v.push_back(20000.0);
        v.push_back(24000.0);
        return v;
    }();
    return f;
}

// Needs GL_VERTEX_ARRAY enabled by the caller. A curve can consist of several strips, each drawn
// by its own call, so that no line joins the end of one to the start of the next.
void DrawStrips(const glCanvas::Curve& c)
{
    for (const auto& s : c.strips) {
        // The vector holds x and y in turn, so four floats are two points, the least that gives a
        // line.
        if (s.xy.size() < 4)
            continue;
        glVertexPointer(2, GL_FLOAT, 0, s.xy.data());
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(s.xy.size() / 2));
    }
}

void DrawTriangleStrip(const std::vector<float>& xy)
{
    // Eight floats are four vertices, the two triangles of one filled step between neighbouring
    // points. Anything shorter is left out.
    if (xy.size() < 8)
        return;
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(xy.size() / 2));
}

// The casts keep just the low eight bits, so the arguments must lie in 0 to 255: 256 would turn
// into 0.
void SetColourBytes(int r, int g, int b, int a)
{
    glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b),
               static_cast<GLubyte>(a));
}

double Width(double w)
{
    return std::max(kMinLineWidth, w);
}

}  // namespace

// Needs a current GL context, and gridX and gridFrequencies must be filled beforehand, because the
// display list stores the vertices as they are now. A later change of the grid does not reach the
// list unless it is compiled again.
void glCanvas::InitCanvasGL()
{
    glShadeModel(GL_SMOOTH);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_LINE_SMOOTH);

    gdExpandGridList = glGenLists(1);
    glNewList(gdExpandGridList, GL_COMPILE);
    glColor4d(1, 1, 1, 0.25);
    glLineWidth(1.5f);
    for (double g : kGroupDelayGrid) {
        glBegin(GL_LINE_STRIP);
        // The factor is 1 at 10 Hz and 10.9 at 1 kHz, so the line of 0.001 has reached 0.0109
        // there. The vertices are in group delay units, so the list has to be called after
        // DrawView has set the scale of its data.
        for (int i = 0; i < kGridPoints; ++i)
            glVertex2d(gridX[i], g * (1.0 + (gridFrequencies[i] - 10.0) / 100.0));
        glEnd();
    }
    glBegin(GL_LINES);
    for (double f : GridLineFrequencies()) {
        // The ends at -100 and 100 reach far past the tabulated delays, and the scissor box of
        // DrawView cuts the lines to the plot.
        glVertex2d(FrequencyToX(f), -100.0);
        glVertex2d(FrequencyToX(f), 100.0);
    }
    glEnd();
    glEndList();

    spectrum->Init();
    tfn->Init();
    glReady = true;
}

// ComputeFrame has to come first: DrawFrame and the methods it calls take the views, handles and
// selection state from frame.
void glCanvas::DrawCanvas()
{
    ComputeFrame();
    DrawFrame();
}

void glCanvas::OnSize(wxSizeEvent&)
{
    const wxSize s = GetClientSize();
    width = s.x;
    height = s.y;
    viewHeight = height;
    // Text has its full size from a height of 165 pixels upwards. At 90 pixels the scale is (90 -
    // 15) / 150 = 0.5, and below 15 pixels it is negative, which the font size checks in the
    // drawing code turn into no text.
    textScale = std::min(1.0, (height - 15) / 150.0);
    layoutDirty = true;
    Refresh(false);
}

// Measures the labels only when the font size or the label set has changed, as each measurement
// asks the font for a box. The x positions at the end are worked out on every call, because they
// also depend on the canvas width.
void glCanvas::UpdateLabelMetrics()
{
    const int size = static_cast<int>(14 * textScale + 0.5);
    if (size != fontPixels || labelsDirty) {
        fontPixels = size;
        if (font && size > 0)
            font->FaceSize(static_cast<unsigned>(size), 72);
        // Starting values for a canvas without labels. With leftMargin at -5 the plot begins 5
        // pixels from the left edge, since DrawFrame adds 10.
        bottomMargin = 0;
        leftMargin = -5;
        if (size > 5 && font) {
            labelAscent = 0;
            for (int i = 0; i < 11; ++i) {
                const FTBBox box = font->BBox(kFreqLabels[i]);
                bottomMargin = std::max(bottomMargin, double(box.Upper().Y() - box.Lower().Y()));
                labelAscent = std::max(labelAscent, double(box.Upper().Y()));
                freqLabelWidth[i] = box.Upper().X() - box.Lower().X();
            }
            labelAscent += 5;
            bottomMargin += 3;
            auto widest = [&](const std::vector<std::string>& labels) {
                for (const auto& l : labels) {
                    const FTBBox box = font->BBox(l.c_str());
                    leftMargin = std::max(leftMargin, double(box.Upper().X() - box.Lower().X()));
                }
            };
            // With no view switched on, the magnitude labels still set the margin, so the plot
            // keeps a sensible left edge.
            const bool none = !showMagnitude && !showPhase && !showGroupDelay;
            if (showMagnitude || none)
                widest(magTickLabels);
            if (showPhase) {
                std::vector<std::string> p;
                for (const auto& l : PhaseRanges[phaseUnwrapped ? 1 : 0].tickLabels)
                    p.push_back(l.utf8_string());
                widest(p);
            }
            if (showGroupDelay)
                widest(gdTickLabels);
        }
    }
    // The plot begins at leftMargin + 10 and leaves 5 pixels on the right, hence the 15. The
    // factor k turns pixels into the plot's x units of 0 to 1, and is 0 for a canvas too narrow to
    // hold a plot, which avoids a division by zero.
    const double pw = width - leftMargin - 15;
    const double k = pw > 0 ? 1.0 / pw : 0.0;
    // The first label is not centred on its line like the others but starts 2 pixels left of the
    // axis, which keeps it from reaching far into the left margin.
    freqLabelX[0] = -2 * k;
    for (int i = 1; i < 11; ++i)
        freqLabelX[i] = FrequencyToX(kFreqLabelHz[i]) - freqLabelWidth[i] / 2 * k;
    labelsDirty = false;
}

void glCanvas::DrawFrame()
{
    glEnableClientState(GL_VERTEX_ARRAY);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel here, for clearing and framing the whole canvas before the projection
    // is replaced by that of the plot.
    gluOrtho2D(0, width, 0, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearAndFrame(GetBackgroundColour(), ResProv::GetMediumColour(kRoleWindowBackground), width, height);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Read from the last call to the first: the scale makes the plot 1 wide and 2 high, then the
    // translation moves it inside the margins. So x = 0 lands on pixel leftMargin + 10 and y = -1
    // on bottomMargin + 5. The lower bound of 1 keeps gluOrtho2D from getting an empty height.
    gluOrtho2D(0, width, 0, std::max(1, viewHeight));
    glTranslated(leftMargin + 10, bottomMargin + 5 + plotHeight / 2, 0);
    glScaled(plotWidth, plotHeight / 2, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    for (std::size_t k = 0; k < frame.views.size(); ++k) {
        // The views share one projection, and only the viewport moves, so each is drawn as if it
        // began at the bottom of the canvas.
        glViewport(0, frame.views[k].viewportY, width, viewHeight);
        DrawView(frame.views[k], k == 0);
    }
    // Nothing is drawn after this. The viewport and the dB transform of the first view are left in
    // the GL state when the method returns, whichever view was drawn last.
    if (!frame.views.empty() && frame.views[0].view == kMagnitudeView) {
        glViewport(0, frame.views[0].viewportY, width, viewHeight);
        const double h = (magMax - magMin) / 2;
        if (h != 0) {
            glTranslated(0, 1 - magMax / h, 0);
            glScaled(1, 1 / h, 1);
        }
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

// Works in two coordinate systems. Background, frequency labels, analyser traces and the regular
// grid come while y runs from -1 to 1 over the plot, and everything after the second scaling uses
// the units of the view's data. The order is also the stacking order, and the matrix pushed here
// is popped at the end for the next view.
void glCanvas::DrawView(const ViewFrame& vf, bool isTop)
{
    const int view = vf.view;
    glPushMatrix();
    const wxColour medium = ResProv::GetMediumColour(kRoleWindowBackground);
    const wxColour light = ResProv::GetLightColour(kRoleWindowBackground);
    glBegin(GL_QUADS);
    glSetColour(medium);
    glVertex2d(0, -1);
    glVertex2d(1, -1);
    glSetColour(light);
    glVertex2d(1, 1);
    glVertex2d(0, 1);
    glEnd();

    if (fontPixels > 5 && font) {
        font->FaceSize(static_cast<unsigned>(fontPixels), 72);
        glColor4d(1, 1, 1, 1);
        const double denom = viewHeight - 10 - bottomMargin;
        // The plot is 2 units high, so one pixel is 2 / denom units. With labelAscent 15 and denom
        // 300 the baseline lies at -1.1, just below the plot.
        const double y = denom > 0 ? -1 - 2 * labelAscent / denom : -1;
        for (int i = 0; i < 11; ++i) {
            glRasterPos2d(freqLabelX[i], y);
            font->Render(kFreqLabels[i]);
        }
    }

    // The scissor box is given in window pixels and ignores the matrices and the viewport, so the
    // view's viewportY has to be added by hand. Width and height are held at 0 or more because
    // glScissor rejects negative sizes.
    const int sx = static_cast<int>(leftMargin + 10);
    const int sy = vf.viewportY + static_cast<int>(bottomMargin + 4);
    const int sw = std::max(0, static_cast<int>(width - leftMargin - 14));
    const int sh = std::max(0, static_cast<int>(viewHeight - 12 - bottomMargin));
    glScissor(sx, sy, sw, sh);
    glEnable(GL_SCISSOR_TEST);

    if (view == kMagnitudeView) {
        if (spectrum->enabled)
            spectrum->Draw();
        if (tfn->enabled) {
            double ref = 0;
            Read(PathTransferScaleRef, ref);
            // The trace is moved by the reference by shifting its range the other way: with an
            // axis of -20 to 20 and a reference of 5 it is drawn against -25 to 15.
            tfn->SetRange(static_cast<float>(magMin - ref), static_cast<float>(magMax - ref));
            tfn->SetQuantity(glTfn::kMagnitude);
            // With several views stacked, the coherence is asked for in the topmost one only.
            tfn->SetShowCoherence(isTop);
            tfn->Draw();
        }
    } else if (tfn->enabled) {
        if (view == kPhaseView) {
            const float r = static_cast<float>(phaseUnwrapped ? 4 * kPi : kPi);
            tfn->SetRange(-r, r);
            tfn->SetQuantity(glTfn::kPhase);
        } else {
            tfn->SetRange(static_cast<float>(gdMin), static_cast<float>(gdMax));
            tfn->SetQuantity(glTfn::kGroupDelay);
            tfn->SetExpand(groupDelayExpand);
        }
        tfn->SetShowCoherence(isTop);
        tfn->Draw();
    }
    // DrawStrips and DrawTriangleStrip below depend on this state, so it is set again whatever the
    // analysers' drawing has left behind.
    glEnableClientState(GL_VERTEX_ARRAY);

    glDisable(GL_SCISSOR_TEST);
    // The expanded group delay view gets its grid from the display list further down, once y is in
    // group delay units.
    if (!(view == kGroupDelayView && groupDelayExpand)) {
        const int n = view == kMagnitudeView ? magDivisions : view == kPhaseView ? 8 : gdDivisions;
        glColor4d(1, 1, 1, 0.25);
        glLineWidth(1.5f);
        glBegin(GL_LINES);
        // The test of n in the loop condition also guards the division. Eight divisions give nine
        // lines, at -1, -0.75 and so on up to 1.
        for (int i = 0; i <= n && n > 0; ++i) {
            const double y = 2.0 * i / n - 1;
            glVertex2d(0, y);
            glVertex2d(1, y);
        }
        for (double f : GridLineFrequencies()) {
            glVertex2d(FrequencyToX(f), -1);
            glVertex2d(FrequencyToX(f), 1);
        }
        glEnd();
    }

    // Maps vf.min to -1 and vf.max to 1. For -30 to 10 dB, h is 20 and the shift 0.5, so 10 dB
    // gives 0.5 + 0.5 = 1 and -30 dB gives 0.5 - 1.5 = -1. An empty range is left unscaled to
    // avoid dividing by zero.
    const double h = (vf.max - vf.min) / 2;
    if (h != 0) {
        glTranslated(0, 1 - vf.max / h, 0);
        glScaled(1, 1 / h, 1);
    }
    glEnable(GL_SCISSOR_TEST);
    if (view == kGroupDelayView && groupDelayExpand) {
        if (gdExpandGridList != 0)
            glCallList(gdExpandGridList);
        glBegin(GL_LINES);
        glVertex2d(0, gdMin);
        glVertex2d(1, gdMin);
        glVertex2d(0, gdMax);
        glVertex2d(1, gdMax);
        glEnd();
    }
    glColor4d(1, 1, 1, 0.5);
    glLineWidth(1.0f);
    glBegin(GL_LINES);
    glVertex2d(0, 0);
    glVertex2d(1, 0);
    glEnd();

    glLineWidth(static_cast<float>(Width(1.333 * textScale)));
    for (const auto& g : vf.group) {
        glColor4d(1, 1, 1, 0.4);
        DrawStrips(g.line);
        if (view != kGroupDelayView) {
            glColor4d(1, 1, 1, 0.1);
            DrawTriangleStrip(g.fill);
        }
    }

    // With a band selected, the curve of the whole system is drawn fainter so that the selected
    // band's curve stands out.
    const int curveAlpha = frame.hasSelection ? 150 : 255;
    SetColourBytes(254, 142, 0, curveAlpha);
    glLineWidth(static_cast<float>(Width(0.75)));
    // The pattern alternates single bits and the factor stretches each to 5 pixels, which gives
    // even dashes.
    glLineStipple(5, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    DrawStrips(vf.sibling);
    glDisable(GL_LINE_STIPPLE);
    if (functionEnabled && !vf.totalFill.empty()) {
        SetColourBytes(255, 190, 100, frame.hasSelection ? 25 : 50);
        DrawTriangleStrip(vf.totalFill);
    }
    // The boxes of the bands not being edited go below the curves: on a low
    // graph a box is taller than a cut of a few dB, and the boxes of a band
    // and of its neighbours at 0 dB would hide a narrow dip entirely. The
    // edited band's box, with its Q arrows, stays on top.
    auto drawHandles = [&](bool selected) {
        // A handle's y is a level in dB, so it has a place in the magnitude view alone.
        if (view != kMagnitudeView)
            return;
        // Handles may reach over the edge of the plot, so clipping is off for them. It stays off
        // on return, which is why the caller enables it again before the curves.
        glDisable(GL_SCISSOR_TEST);
        glLineWidth(static_cast<float>(Width(1.33 * textScale)));
        if (font && frame.handleFontSize > 0)
            font->FaceSize(static_cast<unsigned>(frame.handleFontSize), 72);
        for (const Handle& hd : frame.handles)
            if (hd.selected == selected)
                DrawHandle(hd);
    };
    drawHandles(false);
    glEnable(GL_SCISSOR_TEST);
    glLineWidth(static_cast<float>(Width(std::max(2.5 * textScale, 1.5))));
    SetColourBytes(254, 142, 0, curveAlpha);
    DrawStrips(vf.total);
    if (frame.hasSelection) {
        SetColourBytes(0, 120, 171, 70);
        DrawTriangleStrip(vf.selectedFill);
        SetColourBytes(0, 163, 224, 255);
        DrawStrips(vf.selected);
    }
    glDisable(GL_SCISSOR_TEST);
    drawHandles(true);
    DrawYLabels(vf);
    glPopMatrix();
}

// Takes x in plot widths and y in dB, and halfWidth and halfHeight are in those same units. It
// relies on the transform DrawView has set for the magnitude view.
void glCanvas::DrawHandle(const Handle& hd)
{
    const double hw = frame.halfWidth;
    const double hh = frame.halfHeight;
    const double x = hd.x, y = hd.y;
    const double b = hd.brightness, a = hd.alpha;
    if (hd.qArrows) {
        glColor4d(1, 1, 1, 1);
        glBegin(GL_LINES);
        // The 0.08 is the reach of the Q arrows to either side. OnLeftDown and OnMotion use the
        // same figure to find and move an arrow, so the three have to change together.
        glVertex2d(x - 0.08, y);
        glVertex2d(x - hw, y);
        glVertex2d(x + hw, y);
        glVertex2d(x + 0.08, y);
        glEnd();
        const double d = hd.arrowOffset;
        const double th = hh / 1.5;
        for (int side : {1, -1}) {
            // The tip is the end nearer the handle, so both arrows point inwards, and the same
            // numbers mirrored by side serve left and right.
            const double tip = x + side * d;
            const double back = tip + side * 0.01;
            SetColourBytes(0, 120, 171, 255);
            glBegin(GL_TRIANGLES);
            glVertex2d(tip, y);
            glVertex2d(back, y + th);
            glVertex2d(back, y - th);
            glEnd();
            glColor4d(1, 1, 1, 1);
            glBegin(GL_LINE_LOOP);
            glVertex2d(tip, y);
            glVertex2d(back, y + th);
            glVertex2d(back, y - th);
            glEnd();
        }
    }
    if (hd.outOfRange != 0) {
        // The sign picks the side: a positive value puts the triangle above the box, pointing up,
        // and a negative one below it, pointing down.
        const double off = hd.outOfRange * hh;
        glColor4d(0, 0.9 * b, 0.5 * b, a);
        glBegin(GL_TRIANGLES);
        glVertex2d(x - hw / 2, y + off);
        glVertex2d(x, y + 2 * off);
        glVertex2d(x + hw / 2, y + off);
        glEnd();
    }
    glColor4d(b / 2, b / 2, b / 2, 0.75 * a);
    glRectd(x - hw, y - hh, x + hw, y + hh);
    glColor4d(b, b, b, a);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x - hw, y - hh);
    glVertex2d(x + hw, y - hh);
    glVertex2d(x + hw, y + hh);
    glVertex2d(x - hw, y + hh);
    glEnd();

    if (frame.handleFontSize > 5 && font && plotWidth > 0 && plotHeight > 0) {
        std::string label;
        if (mode == 2)
            label = hd.index < 3 ? kCrossoverLabels[hd.index] : std::to_string(hd.index + 1);
        else
            label = std::to_string(hd.index + 1);
        const FTBBox box = font->BBox(label.c_str());
        const double wPx = box.Upper().X() - box.Lower().X();
        const double hPx = box.Upper().Y() - box.Lower().Y();
        const double dbPerPx = (magMax - magMin) / plotHeight;
        // Taking off the lower corner of the box as well as half its size centres the visible
        // glyphs rather than the text origin. At 40 dB over 400 pixels, one pixel is 0.1 dB.
        glRasterPos2d(x - wPx / 2 / plotWidth - box.Lower().X() / plotWidth,
                      y - hPx / 2 * dbPerPx - box.Lower().Y() * dbPerPx);
        font->Render(label.c_str());
    }
}

// Runs inside DrawView's matrix, so a tick value can be used directly as y. The face size is set
// again because the handles may have changed it.
void glCanvas::DrawYLabels(const ViewFrame& vf)
{
    if (fontPixels <= 5 || !font || plotWidth <= 0 || plotHeight <= 0)
        return;
    font->FaceSize(static_cast<unsigned>(fontPixels), 72);
    glColor4d(1, 1, 1, 1);
    std::vector<double> values;
    std::vector<std::string> labels;
    if (vf.view == kMagnitudeView) {
        values = magTickValues;
        labels = magTickLabels;
    } else if (vf.view == kPhaseView) {
        const AxisRange& r = PhaseRanges[phaseUnwrapped ? 1 : 0];
        values = r.tickValues;
        for (const auto& l : r.tickLabels)
            labels.push_back(l.utf8_string());
    } else {
        values = gdTickValues;
        labels = gdTickLabels;
    }
    const double unitsPerPx = (vf.max - vf.min) / plotHeight;
    for (std::size_t i = 0; i < values.size() && i < labels.size(); ++i) {
        // The tolerance keeps a tick that equals an end of the range but differs from it by
        // rounding.
        if (values[i] < vf.min - 0.00001 || values[i] > vf.max + 0.00001)
            continue;
        const FTBBox box = font->BBox(labels[i].c_str());
        const double w = box.Upper().X() - box.Lower().X();
        const double hPx = box.Upper().Y() - box.Lower().Y();
        // Right-aligns the text so that it ends 4 pixels left of the axis. A label as wide as
        // leftMargin then starts 6 pixels from the canvas edge.
        glRasterPos2d(-(w + 4) / plotWidth, values[i] - hPx / 2 * unitsPerPx);
        font->Render(labels[i].c_str());
    }
}
