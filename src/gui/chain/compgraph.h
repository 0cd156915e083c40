// The compressor's static transfer curve: output level against input level,
// both in dBFS from -80 to 0, for a threshold, a ratio, a hard or soft knee
// (15 dB wide, quadratic, centred on the threshold) and a make-up gain. The
// plot shows the unity line, a grid every 10 dB with labels every 20 dB,
// fills the area under the curve while the compressor is on, and lights the
// curve up to the current input level in the colour of its zone (below the
// knee green, in the knee orange, above it red) with a small marker there.
//
// The compressor page sets the fields and calls ComputeCurve; the plot
// reads nothing from the object tree. The frame (background and grid) is
// compiled once; the curve is recorded again only after ComputeCurve.
// A square plot with its labels is fitted into the window; below 150 pixels
// the whole frame is laid out for 150 and scaled down, and a window that
// leaves no room for the square shows only its border and background.
//
// GUI thread only.
#pragma once

#include <vector>

#include <wx/gdicmn.h>

#include "gl/panel.h"

class glCurve;
class glLine;

class CompGraph : public glGraph {
public:
    CompGraph(wxWindow* parent, wxWindowID id);
    ~CompGraph() override;

    // Output values from the fields; hands the curve, the knee bounds, the
    // input level and the fill switch to the curve drawable. The caller
    // clears `changed` and refreshes the window.
    void ComputeCurve();
    // The curve's output level for an input level, from the fields.
    double OutputLevel(double input) const;
    // The unit square; the frame renderer sets its own projection per draw.
    void SetProjection() override;

    bool enabled = false;  // compressor on: the area under the curve is filled
    bool softKnee = false;
    double threshold = 0.0;      // dBFS
    double ratio = 1.0;          // n for n:1
    double makeUp = 0.0;         // dB
    double inputLevel = -120.0;  // dBFS; the curve is lit up to it
    bool changed = true;         // a field changed since the last ComputeCurve

    static constexpr int kPoints = 100;
    static constexpr double kSoftKneeHalfWidth = 7.5;
    // Below this side the frame is laid out at it and scaled down.
    static constexpr int kMinPlotSide = 150;

    const std::vector<double>& InputValues() const { return m_inputs; }
    const std::vector<double>& OutputValues() const { return m_outputs; }
    const glCurve& Curve() const { return *m_curve; }
    // How many times ComputeCurve ran.
    int ComputeCount() const { return m_computeCount; }
    // How many frames the plot has drawn.
    int FramesDrawn() const { return m_framesDrawn; }

    // Room around the square for the labels, in pixels.
    struct Margins {
        int left = 7, right = 4, top = 4, bottom = 7;
    };
    // Margins for the labels' boxes: `widest` and `tallest` over the labels
    // "-80" .. "0", `zero` the box of "0".
    static Margins MarginsFor(double widest, double tallest, double zeroWidth, double zeroHeight);
    const Margins& GetMargins() const { return m_margins; }

    // Where the frame goes in a window of w x h pixels.
    struct Layout {
        bool plot = false;   // false: no room for the square, border only
        double scale = 1.0;  // frame scale (below 1 when the square is under 150)
        int side = 0;        // side of the square in frame units
        wxRect viewport;     // the square in window pixels (bottom-up)
    };
    static Layout ComputeLayout(int w, int h, const Margins& margins);

private:
    void InitFrame();
    void DrawFrame();

    std::vector<double> m_inputs;
    std::vector<double> m_outputs;
    glCurve* m_curve = nullptr;  // owned by the panel's drawable list
    glLine* m_unity = nullptr;   // likewise
    Margins m_margins;
    unsigned m_frameList = 0;
    int m_computeCount = 0;
    int m_framesDrawn = 0;
};
