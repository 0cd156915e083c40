// The Bode canvas and its data model: construction, the channel copies it
// keeps, and each frame computed in software (responses, phases, group
// delays, curves, fills and band handles as vertex data, no GL).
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
#include "gl/silentfont.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodetraces.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/gui_paths.h"
#include "model/names.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

using bodecanvas::ChannelPath;

namespace {

// The axis spans 10 Hz to 24 kHz, a ratio of 2400, so this factor makes the whole plot one unit
// wide.
constexpr double kXPerDecade = 0.29583949892245176;  // 1 / log10(2400)
// Data values are kept inside this range before they reach GL: far outside
// any axis, and never infinite or NaN.
constexpr double kDataLimit = 1.0e4;

// NaN has to be caught before the clamp, because std::clamp compares with less-than and would hand
// a NaN straight back. Infinities, such as the dB value of a zero response, are cut to the limit
// by the clamp itself.
double Sane(double v)
{
    if (std::isnan(v))
        return -kDataLimit;
    return std::clamp(v, -kDataLimit, kDataLimit);
}

// The path names the device through kNameSelectedDevice rather than a concrete device, so callers
// list just the part below it.
gum::Path DevicePath(std::initializer_list<gum::PathName> names)
{
    gum::Path p = gum::DevicesPath;
    p.Append(kNameSelectedDevice);
    for (gum::PathName n : names)
        p.Append(n);
    return p;
}

}  // namespace

// Each sample goes into exactly one strip, so the sum does not change when MakeCurve splits a
// wrapped phase.
std::size_t glCanvas::Curve::Points() const
{
    std::size_t n = 0;
    for (const auto& s : strips)
        n += s.xy.size() / 2;
    return n;
}

// 10 Hz gives 0, 1 kHz gives 2 * 0.2958 = 0.592 and 24 kHz gives 1. The frequency must be
// positive; ComputeHandles checks that before it calls this.
double glCanvas::FrequencyToX(double hz)
{
    return std::log10(hz / 10.0) * kXPerDecade;
}
// Inverse of FrequencyToX: x = 0.5 is the geometric middle of the axis, 10 * sqrt(2400), about 490
// Hz.
double glCanvas::XToFrequency(double x)
{
    return 10.0 * std::pow(10.0, x / kXPerDecade);
}

// At 44.1 kHz half the rate lies at x = 0.9891, so 0.0109 * 500 = 5.4 points are beyond it and 5
// are cut: 495 points for magnitude, 494 for phase, 493 for group delay. At 48 kHz nothing is cut,
// and above that each view gets the full grid without the per-view deduction.
int glCanvas::CurvePointCount(double rate, int view)
{
    if (rate > 48000.0)
        return kGridPoints;
    // The curves end at about half the sample rate: the share of the axis
    // past it, counted in grid points with the fraction cut off, is left
    // out (a point just past it is evaluated at half the sample rate). Each
    // derived view (phase, group delay) has one point fewer than the one
    // before.
    const double beyond = (1.0 - FrequencyToX(rate / 2.0)) * kGridPoints;
    // Half the rate can lie below 10 Hz, where x is negative and more than the whole grid would be
    // cut; the limit and the max below keep the count from going negative.
    const int cut = beyond > 0 ? std::min(kGridPoints, static_cast<int>(beyond)) : 0;
    return std::max(0, kGridPoints - cut - view);
}

glCanvas::glCanvas(wxWindow* parent, int mode_, double rate, FilterSystem* system_, FilterSystem* sibling_)
    : glPanel(parent, wxID_ANY),
      sampleRate(rate),
      system(system_),
      siblingSystem(sibling_),
      mode(mode_)
{
    // No handle has a window position until ComputeHandles has run; handleDrawn tells which
    // entries count.
    handlePos.fill({-1.0, -1.0});
    // With this style wxWidgets does not erase the background before a paint event, which avoids
    // flicker under the GL drawing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    // Turns a bandwidth into a position for the Q arrows; ComputeHandles converts Q to bandwidth
    // first.
    qLaw.reset(Law::Create(Law::kSpline, 0.03, 0.5, 6.5));

    gridFrequencies.resize(kGridPoints);
    gridX.resize(kGridPoints);
    for (int i = 0; i < kGridPoints; ++i) {
        // Dividing by 499, not 500, puts the last of the 500 points exactly on 24 kHz.
        // Neighbouring points are a constant ratio of about 1.016 apart, hence evenly spaced in x.
        gridFrequencies[i] = 10.0 * std::pow(10.0, (i / 499.0) / kXPerDecade);
        gridX[i] = FrequencyToX(gridFrequencies[i]);
    }
    // Only the edited system gets its grid here; ComputeView gives the sibling one when its
    // response has a different length.
    if (system)
        system->SetGrid(gridFrequencies, sampleRate);

    // The converted path is kept in a local because data() points into this buffer, which must
    // live until the font has been constructed.
    const wxCharBuffer path = GetFontFilePath("arial.ttf").mb_str();
    auto* f = new SilentFont<FTPixmapFont>(path.data() ? path.data() : "");
    // A load failure is only logged; construction goes on with the same font object.
    if (f->Error() != 0)
        wxLogMessage("Error creating OpenGL font");
    f->UseDisplayList(true);
    font = f;

    Bind(wxEVT_SIZE, &glCanvas::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &glCanvas::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &glCanvas::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &glCanvas::OnLeftDoubleClick, this);
    Bind(wxEVT_MOTION, &glCanvas::OnMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &glCanvas::OnMouseWheel, this);
    Bind(wxEVT_LEAVE_WINDOW, &glCanvas::OnLeaveWindow, this);

    const bool inputs = mode == 0;
    // Modes 1 and 2 both work on output channels and differ only in the folder that holds their
    // bands.
    const gum::PathName chnVar = inputs ? kNameSelectedChnIn : kNameSelectedChnOut;
    const gum::PathName chnFolder = inputs ? kNameInputs : kNameOutputs;
    bandPath = DevicePath({kNameAudio, chnFolder, chnVar, mode == 2 ? kNameXOver : kNamePeq});

    // Per-channel systems: every filter disabled, 0 dB, redesign pending.
    static const double bellHz[12] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
    // Filters store frequency as a fraction of the sample rate: 2000 Hz at 48 kHz is 0.0417. A
    // change of rate therefore has to rescale them, or their frequency in Hz would move.
    auto addBells = [&](FilterSystem& s) {
        for (double hz : bellHz)
            s.AddFilter(std::make_unique<FilterBellSymm>(FilterParams{false, hz / sampleRate, 0.0, 2.5}));
    };
    // The order matters: the high-pass comes first and the low-pass second. In mode 1 they follow
    // the 12 bells at indexes 12 and 13, in mode 2 they are 0 and 1.
    auto addCrossover = [&](FilterSystem& s) {
        s.AddFilter(std::make_unique<FilterButterworth>(FilterParams{false, 50.0 / sampleRate, 0.0, 0.0}, 3,
                                                        true, 4));
        s.AddFilter(std::make_unique<FilterButterworth>(FilterParams{false, 1000.0 / sampleRate, 0.0, 0.0}, 3,
                                                        false, 4));
    };
    // Any mode other than 0, 1 or 2 gets no channel systems, so the loops over them must check the
    // vector's size as well as the channel count.
    const int systems = mode == 0 ? 4 : (mode == 1 || mode == 2) ? 8 : 0;
    for (int i = 0; i < systems; ++i) {
        std::unique_ptr<FilterSystem> s;
        if (mode == 0) {
            // The graphic equaliser's own filters come first and the bells are appended behind
            // them. With 42 filters in all, the 12 parametric bands start at index 30, an offset
            // that code addressing them has to add.
            auto geq = std::make_unique<GEQSystem>();
            geq->SetAll(sampleRate, false, GEQSystem::kConstantQ, {});
            s = std::move(geq);
            addBells(*s);
        } else {
            s = std::make_unique<FilterSystem>();
            if (mode == 1)
                addBells(*s);
            addCrossover(*s);
        }
        s->SetGrid(gridFrequencies, sampleRate);
        channelSystems.push_back(std::move(s));
    }
    // Runs parallel to channelSystems: index k means the same channel in both, and
    // ReadModelAndChannel derives its index from the same name tables.
    for (int i = 0; i < (inputs ? 4 : 8); ++i)
        channelNames.push_back(inputs ? kNameIn[i] : kNameOut[i]);

    // The wildcard property and the recursive flag make one subscription cover the whole subtree
    // of every channel, since the channel copies must track channels that are not selected too.
    auto allOf = [&](std::initializer_list<gum::PathName> names) {
        gum::Path p = DevicePath(names);
        p.SetProperty(kNameWildcard);
        p.SetRecursive(true);
        return p;
    };
    if (mode == 0) {
        allBandsPath = allOf({kNameAudio, kNameInputs, kNameWildcard, kNamePeq, kNameWildcard});
        allSiblingPath = allOf({kNameAudio, kNameInputs, kNameWildcard, kNameGeq});
    } else if (mode == 1) {
        allBandsPath = allOf({kNameAudio, kNameOutputs, kNameWildcard, kNamePeq, kNameWildcard});
        allSiblingPath = allOf({kNameAudio, kNameOutputs, kNameWildcard, kNameXOver, kNameWildcard});
    } else {
        allBandsPath = allOf({kNameAudio, kNameOutputs, kNameWildcard, kNameXOver, kNameWildcard});
    }
    Subscribe(allBandsPath);
    // Mode 2 has no sibling and leaves this path unset, so it must not be subscribed.
    if (!allSiblingPath.IsRoot())
        Subscribe(allSiblingPath);

    const gum::PathName kGui = gum::Intern("GUI");
    const gum::PathName bodeName = gum::Intern(inputs ? "In Bode" : "Out Bode");
    viewOptionsPath = mode == 0 ? PathBodeIn : mode == 1 ? PathBodeOut : PathBodeXover;
    deviceBodePath = DevicePath({kNameAudio, kGui, bodeName});
    // The wildcard serves the subscription. ComputeView replaces it with a channel's name to read
    // that channel's view group number.
    deviceBodePath.SetProperty(kNameWildcard);
    // The channel is a wildcard because the other channels of a view group are drawn with their
    // own gain, not just the selected one.
    gainPath = DevicePath({kNameAudio, chnFolder, kNameWildcard, kNameGain});
    gainPath.SetProperty(kNameGain);
    // These paths name the channel through the selection variable, whereas allBandsPath reaches
    // each channel by wildcard.
    if (mode == 0) {
        Subscribe(DevicePath({kNameAudio, kNameInputs, kNameSelectedChnIn, kNameGeq}));
        Subscribe(DevicePath({kNameAudio, kNameInputs, kNameSelectedChnIn, kNamePeq, kNameWildcard}));
    } else if (mode == 1) {
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNamePeq, kNameWildcard}));
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNameXOver, kNameWildcard}));
    } else {
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNameXOver, kNameWildcard}));
    }
    // Has to be set before the path is subscribed below, so that the subscription covers each view
    // option.
    viewOptionsPath.SetProperty(kNameWildcard);

    Subscribe(PathBodeMagnitudeLock);
    Subscribe(PathBodeFrequencyLock);
    Subscribe(PathBodeQLock);
    Subscribe(viewOptionsPath);
    Subscribe(deviceBodePath);
    Subscribe(gainPath);

    spectrum = std::make_unique<glSpectrum>();
    tfn = std::make_unique<glTfn>();
    spectrum->enabled = false;
    tfn->enabled = false;

    Subscribe(PathSpectrumScaleTop);
    Subscribe(PathSpectrumMagnitude);
    Subscribe(PathTransferScaleRef);
    Subscribe(PathTransferCoherence);
    Subscribe(PathTransferCoherenceThreshold);
    Subscribe(PathTransferInvert);
    Subscribe(PathAnalyserRun);
    Subscribe(PathAnalyserMode);
    Subscribe(PathAnalyserFreeze);
    Subscribe(PathDeviceSampleRate);

    // Both callbacks capture this, so the renderer must not call them once the canvas is gone.
    AddDrawable(new glCustomRenderer([this] { DrawCanvas(); }, [this] { InitCanvasGL(); }));
}

glCanvas::~glCanvas()
{
    channelSystems.clear();
    // The font and the grid list belong to this panel's context.
    const bool current = glReady && MakeCurrent();
    // GL objects can be deleted only with their own context current; a list number of 0 means the
    // list was never created.
    if (current && gdExpandGridList != 0)
        glDeleteLists(gdExpandGridList, 1);
    if (current && spectrum)
        spectrum->Release();
    if (current && tfn)
        tfn->Release();
    // Deleted after the context has been made current, because FTGL releases its textures and
    // display lists in the font's destructor.
    delete font;
    font = nullptr;
}


// Never 0, since ComputeFrame divides the height by it. With all three views switched off the one
// that remains is magnitude, and ComputeFrame makes the same choice.
int glCanvas::ViewCount() const
{
    return std::max(1, int(showMagnitude) + int(showPhase) + int(showGroupDelay));
}

// Sets frame.model, channel and channelCount for the frame. Positions in the model table carry
// meaning, as the channel counts below depend on them, so entries must not be reordered.
void glCanvas::ReadModelAndChannel()
{
    static const wxString models[6] = {
        wxString::FromUTF8("Sorvani-K\u00b2 26"), wxString::FromUTF8("Sorvani-K\u00b2 48"),
        wxString::FromUTF8("Sorvani-M\u00b2"),    wxString::FromUTF8("Sorvani-K\u00b3 48"),
        wxString::FromUTF8("Sorvani-T\u00b3 10"), wxString::FromUTF8("Pellan W44")};
    wxString exType;
    frame.model = -1;
    if (GetElementExType(PathSelectedDevice, exType))
        for (int i = 0; i < 6; ++i)
            if (exType == models[i])
                frame.model = i;

    // Stays -1 when the variable names none of the channels; ComputeView then draws no group
    // curves.
    channel = -1;
    if (mode == 0) {
        const gum::PathName v = gum::LookupVariable(kNameSelectedChnIn);
        for (int i = 0; i < 4; ++i)
            if (v == kNameIn[i])
                channel = i;
        // An unrecognised model keeps index -1 and gets the full count, here 4 and for outputs 8.
        channelCount = frame.model == 0 ? 2 : 4;
    } else {
        const gum::PathName v = gum::LookupVariable(kNameSelectedChnOut);
        for (int i = 0; i < 8; ++i)
            if (v == kNameOut[i])
                channel = i;
        channelCount = frame.model == 0 ? 6 : (frame.model == 4 || frame.model == 5) ? 4 : 8;
    }
}

// The steps build on each other: channel and selection first, then layout, then a pending reload,
// and only then the mapping and the views. It must run before DrawFrame, and the mouse handlers
// rely on the mapping it leaves behind.
void glCanvas::ComputeFrame()
{
    ReadModelAndChannel();
    selectedBand = system && system->HasSelection() ? system->GetSelected() : -1;

    const int n = ViewCount();
    viewHeight = height / n;
    // Text has full size from a view height of 165 pixels; at 90 pixels the scale is 75 / 150 =
    // 0.5. Below 15 pixels it turns negative, which ComputeHandles allows for in its box size.
    textScale = std::min(1.0, (viewHeight - 15) / 150.0);
    UpdateLabelMetrics();

    // A band can become hidden while it is selected, for instance when access rights change. It is
    // deselected before anything is computed, so neither its curve nor its handle appears.
    if (selectedBand != -1 && !IsBandReadable(selectedBand)) {
        system->UnselectFilter();
        selectedBand = -1;
    }
    if (needsReload)
        ReloadAll();

    // The 15 pixels are 10 to the left of the plot, matching magX0, and 5 to the right. Vertically
    // they are 5 below and 10 above.
    plotWidth = width - leftMargin - 15;
    plotHeight = viewHeight - 15 - bottomMargin;

    frame.views.clear();
    frame.handles.clear();
    frame.hasSelection = selectedBand != -1;
    // Must agree with ViewCount: the number of entries pushed here has to equal n, or the
    // viewports would not fill the window.
    const bool magnitude = showMagnitude || (!showPhase && !showGroupDelay);
    std::vector<int> views;
    if (magnitude)
        views.push_back(kMagnitudeView);
    if (showPhase)
        views.push_back(kPhaseView);
    if (showGroupDelay)
        views.push_back(kGroupDelayView);

    // The magnitude view's mapping, for the handles and the mouse.
    magX0 = leftMargin + 10;
    magXScale = plotWidth;
    const double h = (magMax - magMin) / 2;
    const double mid = (magMax + magMin) / 2;
    // GL viewports count from the bottom, and magnitude, when shown, is the first and so the
    // topmost view.
    const double topViewport = (n - 1) * viewHeight;
    const double yPerPlotUnit = plotHeight / 2;
    // window y from the top = height - (viewport y + bottomMargin + 5 + yPerPlotUnit * (1 + (dB - mid) / h))
    magYScale = h != 0 ? yPerPlotUnit / h : 0;
    // For one view 400 pixels high, a bottom margin of 25 and -36 to 18 dB: plotHeight is 360, the
    // scale 180 / 27 = 6.67 and magY0 = 400 - 210 - 60 = 130. So 18 dB lands at y = 10 and -36 dB
    // at y = 370.
    magY0 = height - (topViewport + bottomMargin + 5 + yPerPlotUnit) + magYScale * mid;

    frame.views.resize(views.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
        ViewFrame& vf = frame.views[k];
        vf.view = views[k];
        vf.viewportY = static_cast<int>((n - 1 - static_cast<int>(k)) * viewHeight);
        ComputeView(vf);
        // Must directly follow the magnitude view, because ComputeView leaves that view's gain in
        // gainOffset and the next view resets it to 0.
        if (vf.view == kMagnitudeView)
            ComputeHandles();
    }
    curvesChanged = false;
}

// Scales delay up with frequency so that small delays at high frequencies stay visible: a factor
// of 1 at 10 Hz, 2 at 110 Hz, 11 at 1010 Hz and about 241 at 24 kHz.
void glCanvas::ExpandGroupDelay(std::vector<double>& values) const
{
    const std::size_t n = std::min(values.size(), gridFrequencies.size());
    for (std::size_t i = 0; i < n; ++i)
        values[i] *= 1.0 + (gridFrequencies[i] - 10.0) / 100.0;
}

void glCanvas::DataOfSystem(FilterSystem& sys, int view, std::vector<double>& out)
{
    if (view == kMagnitudeView) {
        // Magnitude and wrapped phase follow from the complex response. Unwrapped phase cannot,
        // since an angle is known only up to whole turns, so it is taken from the system's own
        // total.
        ToMagnitudeDb(sys.Update(), out);
    } else if (view == kPhaseView) {
        if (phaseUnwrapped)
            out = sys.TotalPhase();
        else
            ToPhase(sys.Update(), out);
    } else {
        out = sys.TotalGroupDelay();
        // The system gives group delay in samples, the axis is in seconds: 480 samples at 48 kHz
        // become 0.01.
        for (double& v : out)
            v /= sampleRate;
        if (groupDelayExpand)
            ExpandGroupDelay(out);
    }
}

// The offset is added before the limit is applied, so the finished vertex is what stays in range.
// With no usable points the curve has no strips at all.
void glCanvas::MakeCurve(Curve& out, const std::vector<double>& ys, double offset, int count,
                         bool wrappedPhase) const
{
    out.strips.clear();
    count = std::min<int>(count, static_cast<int>(std::min(ys.size(), gridX.size())));
    if (count <= 0)
        return;
    out.strips.emplace_back();
    out.strips.back().xy.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const double y = Sane(offset + ys[i]);
        // A step from 3.0 to -3.1 radians is a wrap, not a real swing, so a new strip starts and
        // no vertical line is drawn across the view. The test uses the values without the offset.
        if (wrappedPhase && i > 0 && std::fabs(ys[i]) > kPi / 2 && std::fabs(ys[i - 1] - ys[i]) > kPi)
            out.strips.emplace_back();
        out.strips.back().xy.push_back(static_cast<float>(gridX[i]));
        out.strips.back().xy.push_back(static_cast<float>(y));
    }
}

// Each point yields two vertices, one on the base and one on the curve, which a triangle strip
// joins into a filled band; hence four floats per point.
void glCanvas::MakeFill(std::vector<float>& out, const std::vector<double>& ys, double offset, double base,
                        int count) const
{
    out.clear();
    count = std::min<int>(count, static_cast<int>(std::min(ys.size(), gridX.size())));
    out.reserve(static_cast<std::size_t>(std::max(count, 0)) * 4);
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<float>(gridX[i]));
        out.push_back(static_cast<float>(base));
        out.push_back(static_cast<float>(gridX[i]));
        out.push_back(static_cast<float>(Sane(offset + ys[i])));
    }
}

// Draws on the system, the sibling and the channel copies in turn. The scratch vectors are
// overwritten at each stage, so every curve and fill must be made before the next data is loaded.
void glCanvas::ComputeView(ViewFrame& vf)
{
    const int view = vf.view;
    if (view == kMagnitudeView) {
        vf.min = magMin;
        vf.max = magMax;
    } else if (view == kPhaseView) {
        vf.min = phaseUnwrapped ? -4 * kPi : -kPi;
        vf.max = -vf.min;
    } else {
        vf.min = gdMin;
        vf.max = gdMax;
    }
    const int count = CurvePointCount(sampleRate, view);
    vf.pointCount = count;
    const bool wrapped = view == kPhaseView && !phaseUnwrapped;

    // Reset for each view, as gain shifts only magnitude. A missing or non-finite gain counts as 0
    // dB.
    gainOffset = 0;
    if (view == kMagnitudeView && includeGain) {
        double g = 0;
        gum::Path p = DevicePath({kNameAudio, mode == 0 ? kNameInputs : kNameOutputs,
                                  mode == 0 ? kNameSelectedChnIn : kNameSelectedChnOut, kNameGain});
        p.SetProperty(kNameGain);
        if (Read(p, g) && std::isfinite(g))
            gainOffset = g;
    }

    std::vector<double>& data = scratchA;
    if (system && system->HasSelection()) {
        if (view == kMagnitudeView) {
            ToMagnitudeDb(system->SelectedResponse(), data);
        } else if (view == kPhaseView) {
            if (phaseUnwrapped)
                data = system->SelectedPhase();
            else
                ToPhase(system->SelectedResponse(), data);
        } else {
            data = system->SelectedGroupDelay();
            for (double& v : data)
                v /= sampleRate;
            if (groupDelayExpand)
                ExpandGroupDelay(data);
        }
        if (view != kGroupDelayView) {
            double base = 0;
            if (view == kMagnitudeView) {
                const Filter* f = system->GetFilter(system->GetSelected());
                const int type = f ? f->GetType() : -1;
                // Types 0 to 8 are filled between the curve and the channel's gain line. Others,
                // and a missing filter, are filled down to -300 dB, far below the axis, so the
                // area reaches the bottom edge.
                base = type >= 0 && type <= 8 ? gainOffset : -300.0;
            }
            vf.selectedFillBase = base;
            MakeFill(vf.selectedFill, data, gainOffset, base, count);
        }
        MakeCurve(vf.selected, data, gainOffset, count, wrapped);
    }

    if (!system)
        return;
    // A copy is needed: Update returns a reference to the system's own response, and the sibling
    // is multiplied into this one below.
    ComplexVector total = system->Update();
    if (siblingSystem) {
        const ComplexVector* sib = &siblingSystem->Update();
        if (sib->size() != gridFrequencies.size()) {
            siblingSystem->SetGrid(gridFrequencies, sampleRate);
            // The response has to be fetched again, since the earlier one was computed for another
            // grid.
            sib = &siblingSystem->Update();
        }
        std::vector<double>& sd = scratchB;
        if (view == kMagnitudeView)
            ToMagnitudeDb(*sib, sd);
        else if (view == kPhaseView)
            phaseUnwrapped ? (void)(sd = siblingSystem->TotalPhase()) : ToPhase(*sib, sd);
        else {
            sd = siblingSystem->TotalGroupDelay();
            for (double& v : sd)
                v /= sampleRate;
            if (groupDelayExpand)
                ExpandGroupDelay(sd);
        }
        // The sibling's curve is computed whether or not showSibling is set; that flag decides if
        // it is also part of the total.
        MakeCurve(vf.sibling, sd, gainOffset, count, wrapped);
        // In a cascade complex responses multiply, while unwrapped phases and group delays add,
        // which is why the branches below use AddInPlace.
        if (showSibling)
            MultiplyInPlace(total, *sib);
    }

    if (view == kMagnitudeView) {
        ToMagnitudeDb(total, data);
    } else if (view == kPhaseView) {
        if (phaseUnwrapped) {
            data = system->TotalPhase();
            if (siblingSystem && showSibling)
                AddInPlace(data, siblingSystem->TotalPhase());
        } else {
            ToPhase(total, data);
        }
    } else {
        data = system->TotalGroupDelay();
        if (siblingSystem && showSibling)
            AddInPlace(data, siblingSystem->TotalGroupDelay());
        for (double& v : data)
            v /= sampleRate;
        if (groupDelayExpand)
            ExpandGroupDelay(data);
    }
    MakeCurve(vf.total, data, gainOffset, count, wrapped);
    if (functionEnabled && view != kGroupDelayView)
        MakeFill(vf.totalFill, data, gainOffset, view == kMagnitudeView ? -300.0 : 0.0, count);

    // Other channels of the selected channel's view group.
    if (channel < 0 || channel >= static_cast<int>(channelNames.size()))
        return;
    int group = -1;
    // A group of -1, like a missing entry, means the channel is shown alone.
    if (!Read(deviceBodePath.WithProperty(channelNames[channel]), group) || group == -1)
        return;
    // channelCount keeps out channels the connected model lacks, although copies of them exist.
    for (int k = 0; k < channelCount && k < static_cast<int>(channelSystems.size()); ++k) {
        if (k == channel || k >= static_cast<int>(channelNames.size()))
            continue;
        int other = -1;
        if (!Read(deviceBodePath.WithProperty(channelNames[k]), other) || other != group)
            continue;
        GroupCurve gc;
        gc.channel = k;
        DataOfSystem(*channelSystems[k], view, data);
        // Each channel is shifted by its own gain, not by gainOffset, which belongs to the
        // selected one.
        double offset = 0;
        if (view == kMagnitudeView && includeGain) {
            gum::Path p = ChannelPath(mode == 0, k);
            p.Append(kNameGain);
            p.SetProperty(kNameGain);
            double g = 0;
            if (Read(p, g) && std::isfinite(g))
                offset = g;
        }
        MakeCurve(gc.line, data, offset, count, wrapped);
        if (view != kGroupDelayView)
            MakeFill(gc.fill, data, offset, view == kMagnitudeView ? -300.0 : 0.0, count);
        vf.group.push_back(std::move(gc));
    }
}

// Needs the window mapping and gainOffset of the current frame. A band that is skipped keeps
// handleDrawn false.
void glCanvas::ComputeHandles()
{
    handleDrawn.fill(false);
    if (!system)
        return;
    const int size = static_cast<int>(14 * textScale + 0.5);
    frame.handleFontSize = size;
    const double s = std::max(0.0, 3 * textScale + size);
    // The box is a fixed size in pixels, converted to plot units: 17 pixels at full scale are 0.01
    // on an 850 pixel wide plot, and 1.275 dB for 54 dB over 360 pixels.
    frame.halfWidth = plotWidth > 0 ? s / (2 * plotWidth) : 0.0;
    frame.halfHeight = plotHeight > 0 ? s * (magMax - magMin) / (2 * plotHeight) : 0.0;
    const bool hasSel = system->HasSelection();
    const int sel = hasSel ? system->GetSelected() : -1;

    auto make = [&](int i, bool isSel) {
        Filter* f = system->GetFilter(i);
        if (!f || !f->HasFrequency() || i >= kMaxHandles || !IsBandReadable(i))
            return;
        const double hz = f->GetNormFrequency() * sampleRate;
        // Written as a negated comparison so that NaN is rejected along with zero and negative
        // values, before the logarithm.
        if (!(hz > 0) || !std::isfinite(hz))
            return;
        Handle h;
        h.index = i;
        h.selected = isSel;
        h.alpha = !hasSel || isSel ? 1.0 : 0.4;
        h.brightness = f->IsEnabled() || isSel ? 1.0 : 0.4;
        h.x = FrequencyToX(hz);
        h.value = (f->HasGain() ? f->GetGainDb() : 0.0) + gainOffset;
        // A handle beyond the axis stays on its edge and can still be reached: 20 dB on an axis
        // ending at 18 is drawn at 18, with outOfRange 1 and value still 20.
        h.y = std::clamp(h.value, magMin, magMax);
        h.outOfRange = h.value < magMin ? -1 : h.value > magMax ? 1 : 0;
        if (isSel && f->HasQ()) {
            h.qArrows = true;
            const double t = qLaw->ToPosition(QToBandwidth(f->GetQ()));
            // Position 0 puts the arrows at the edge of the handle's box and position 1 at 0.08
            // from its centre; with a half width of 0.01, position 0.5 gives 0.045.
            h.arrowOffset = t * (0.08 - frame.halfWidth) + frame.halfWidth;
        }
        handlePos[i] = MagnitudeToWindow(h.x, h.y);
        handleDrawn[i] = true;
        frame.handles.push_back(h);
    };
    for (int i = 0; i < system->GetFilterCount() && i < kMaxHandles; ++i)
        if (i != sel)
            make(i, false);
    // Added last so that it is drawn on top of handles it overlaps.
    if (hasSel)
        make(sel, true);
}

std::pair<double, double> glCanvas::MagnitudeToWindow(double x, double db) const
{
    return {magX0 + magXScale * x, magY0 - magYScale * db};
}

// Inverse of MagnitudeToWindow. A zero scale, from a plot without width or an empty dB range,
// gives x = 0 or the middle of the axis instead of a division by zero.
std::pair<double, double> glCanvas::WindowToMagnitude(double wx, double wy) const
{
    const double x = magXScale != 0 ? (wx - magX0) / magXScale : 0.0;
    const double db = magYScale != 0 ? (magY0 - wy) / magYScale : (magMax + magMin) / 2;
    return {x, db};
}
