// The Bode plot of the equaliser and crossover pages.
//
// glCanvas draws, over a logarithmic axis from 10 Hz to 24 kHz, up to three
// stacked views (magnitude, phase, group delay) of the selected channel: the
// edited filter system (`system`, owned by the hosting page) with its fill,
// the sibling system (graphic equaliser of an input, crossover of an output),
// the other channels of the channel's view group, the selected filter, a
// handle per band and the analyser traces. Bands are edited by dragging their
// handles and Q arrows, by the wheel and by double clicks; every edit is
// written into the selected device's tree, from where it reaches the
// amplifier, and read back into the canvas's own copy of the channel.
//
// Modes, fixed at construction:
//   0 inputs: `system` holds the 12 parametric bands, the sibling is the
//     graphic equaliser; the canvas keeps per input a GEQSystem with the 12
//     bands appended (42 filters);
//   1 outputs: 12 parametric bands, sibling the crossover; per output 12
//     bands, a high-pass and a low-pass (14 filters);
//   2 crossover: `system` holds the high-pass and low-pass (index 0, 1; the
//     page may append an FIR), no sibling; per output the two filters.
//
// Every frame is computed in software first (ComputeFrame: responses,
// phases, group delays and vertex data, no GL) and then drawn (DrawFrame).
// The mouse handlers read no GL state: each frame stores the magnitude
// view's mapping between window pixels and (plot x, dB).
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "gl/panel.h"
#include "gum/path.h"
#include "gum/proxy.h"
#include "gum/users.h"

class FilterSystem;
class FTFont;
class Law;
class glSpectrum;
class glTfn;
class wxMouseEvent;

class glCanvas : public glPanel, public gum::Proxy, public LoginClient {
public:
    enum View { kMagnitudeView = 0, kPhaseView = 1, kGroupDelayView = 2 };
    static constexpr int kGridPoints = 500;
    static constexpr int kMaxHandles = 12;

    glCanvas(wxWindow* parent, int mode, double sampleRate, FilterSystem* system,
             FilterSystem* siblingSystem);
    ~glCanvas() override;

    // --- used by the hosting pages
    void SetFunctionEnabled(bool enabled);
    // Applies the rate when it differs from the current one.
    void SetSampleRate(double rate);
    // Rescales every filter's normalised frequency so its frequency in Hz
    // stays, sets the grids to the rate.
    void ApplySampleRate(double rate);
    // Reads the spectrum's "Scale Top" and the transfer function's
    // "Scale Ref" and sets the traces' ranges from them and the magnitude
    // axis.
    void UpdateAnalyserScales();
    // Reloads every channel's system from the tree.
    void ReloadAll();

    // --- tree notifications
    void OnPropertyChanged(const gum::Path& path) override;
    void OnVariableChanged(gum::PathName variable) override;
    void OnElementChanged(const gum::Path& path) override;
    void OnAccessRightsChanged() override;

    bool Enable(bool enable = true) override;
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // --- frame
    // Layout, curves and handles of one frame in software (no GL).
    void ComputeFrame();
    // Draws what ComputeFrame computed; needs the context current.
    void DrawFrame();

    // The plot's frequency axis: 0 at 10 Hz, 1 at 24 kHz.
    static double FrequencyToX(double hz);
    static double XToFrequency(double x);
    // Number of grid points a curve of the view uses at the sample rate.
    static int CurvePointCount(double sampleRate, int view);

    // --- what one frame computed (read by the drawing and by tests)
    struct Strip {
        std::vector<float> xy;  // x, y pairs
    };
    struct Curve {
        std::vector<Strip> strips;
        std::size_t Points() const;
    };
    struct GroupCurve {
        int channel = -1;
        Curve line;
        std::vector<float> fill;  // triangle strip, x, y pairs
    };
    struct Handle {
        int index = -1;
        double x = 0, y = 0;  // plot x, dB (clamped into the axis)
        double value = 0;     // dB before clamping
        bool selected = false;
        double alpha = 1, brightness = 1;
        int outOfRange = 0;  // -1 below magMin, +1 above magMax
        bool qArrows = false;
        double arrowOffset = 0;  // d: arrow distance from the centre, plot x
    };
    struct ViewFrame {
        int view = kMagnitudeView;
        double min = 0, max = 0;  // data range
        int viewportY = 0;
        int pointCount = 0;
        std::vector<GroupCurve> group;
        Curve sibling;
        Curve total;
        std::vector<float> totalFill;  // empty: no fill
        Curve selected;
        std::vector<float> selectedFill;
        double selectedFillBase = 0;
    };
    struct Frame {
        std::vector<ViewFrame> views;
        std::vector<Handle> handles;           // drawn order; the selected one last
        double halfWidth = 0, halfHeight = 0;  // handle box, plot x / dB
        int handleFontSize = 0;
        bool hasSelection = false;
        int model = -1;
    };
    const Frame& LastFrame() const { return frame; }

    // Window position of (plot x, dB) in the magnitude view of the last
    // frame (y from the top), and back.
    std::pair<double, double> MagnitudeToWindow(double x, double db) const;
    std::pair<double, double> WindowToMagnitude(double wx, double wy) const;

    // --- fields (see the class comment); the pane writes the ranges,
    // divisions and ticks, the pages read `system` and `sampleRate`.
    bool layoutDirty = true;
    int width = 0;
    int viewHeight = 0;
    int height = 0;
    double textScale = 0;
    int fontPixels = 0;
    double magMin = -36, magMax = 18;
    double gdMin = -100, gdMax = 0;
    bool labelsDirty = true;
    int magDivisions = 10, gdDivisions = 10;
    double leftMargin = 0;
    std::vector<double> magTickValues;
    std::vector<std::string> magTickLabels;
    std::vector<double> gdTickValues;
    std::vector<std::string> gdTickLabels;
    double bottomMargin = 0;
    double labelAscent = 0;
    std::array<double, 11> freqLabelX{};
    std::array<double, 11> freqLabelWidth{};
    bool functionEnabled = true;
    bool curvesChanged = true;
    double sampleRate;
    std::vector<double> gridFrequencies;
    std::vector<double> gridX;
    FilterSystem* system;
    FilterSystem* siblingSystem;
    std::array<std::pair<double, double>, kMaxHandles> handlePos;
    std::array<bool, kMaxHandles> handleDrawn{};
    int selectedBand = -1;
    int dragMode = 0;
    bool dragLeftArrow = false;
    double dragOffsetX = 0, dragOffsetY = 0;
    std::unique_ptr<Law> qLaw;
    gum::Path bandPath, allBandsPath, allSiblingPath, deviceBodePath, viewOptionsPath, gainPath;
    int mode;
    bool magnitudeLock = false, frequencyLock = false, qLock = false;
    bool showMagnitude = true, showPhase = false, phaseUnwrapped = true;
    bool showGroupDelay = false, groupDelayExpand = true;
    bool showSibling = true;
    bool includeGain = false;
    bool needsReload = true;
    double gainOffset = 0;
    int channel = -1;
    int channelCount = 0;
    std::unique_ptr<glSpectrum> spectrum;
    std::unique_ptr<glTfn> tfn;
    std::vector<std::unique_ptr<FilterSystem>> channelSystems;

    // The element of band `index` of the selected channel; false when the
    // index has no band (mode 2: only 0 "High-pass" and 1 "Low-pass").
    bool BandElement(int index, gum::Path& out) const;
    bool IsBandWritable(int index) const;
    bool IsBandReadable(int index) const;

    // What the Apply functions below start with: the filter system of
    // `channel` (null when the canvas has no such channel) and, in `enable`,
    // the element's "Enable" as the canvas draws it: off when the tree has
    // none or the element is hidden from the login level.
    FilterSystem* ChannelElement(const gum::Path& element, int channel, bool& enable) const;
    void ApplyBand(const gum::Path& element, int channel, int band, int offset);
    void ApplyCrossover(const gum::Path& element, int channel, int position, int offset, bool allowed);
    void ApplyGeq(const gum::Path& element, int channel, bool allowed);
    void ApplyAllCrossovers();
    void ApplyAllGeqs();

    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);

private:
    void InitCanvasGL();
    void DrawCanvas();
    void OnSize(wxSizeEvent& event);
    void UpdateLabelMetrics();
    void ComputeView(ViewFrame& vf);
    void ComputeHandles();
    void DrawView(const ViewFrame& vf, bool isTop);
    void DrawHandle(const Handle& h);
    void DrawYLabels(const ViewFrame& vf);
    void MakeCurve(Curve& out, const std::vector<double>& ys, double offset, int count,
                   bool wrappedPhase) const;
    void MakeFill(std::vector<float>& out, const std::vector<double>& ys, double offset, double base,
                  int count) const;
    void DataOfSystem(FilterSystem& sys, int view, std::vector<double>& out);
    void ExpandGroupDelay(std::vector<double>& values) const;
    void ReadModelAndChannel();
    // Puts the selected filter's `what` back to the tree's value after a
    // refused write (or to `fallback` when the tree has none).
    void RestoreSelected(gum::PathName what, double fallback);
    void Reapply(const gum::Path& element);
    int ViewCount() const;

    template <typename T>
    bool Read(const gum::Path& path, T& value) const;
    template <typename T>
    bool Write(const gum::Path& path, const T& value, bool& refused);

    FTFont* font = nullptr;
    unsigned gdExpandGridList = 0;
    bool glReady = false;
    Frame frame;
    std::vector<gum::PathName> channelNames;
    // The magnitude view's mapping of the last frame: window x = magX0 +
    // magXScale * plot x, window y (from the top) = magY0 - magYScale * dB.
    double magX0 = 0, magXScale = 1, magY0 = 0, magYScale = 1;
    double plotWidth = 0, plotHeight = 0;
    // Scratch buffers reused every frame.
    std::vector<double> scratchA, scratchB;
};
