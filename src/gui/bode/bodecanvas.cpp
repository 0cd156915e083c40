#include "gui/bode/bodecanvas.h"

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

constexpr double kXPerDecade = 0.29583949892245176;  // 1 / log10(2400)
// Data values are kept inside this range before they reach GL: far outside
// any axis, and never infinite or NaN.
constexpr double kDataLimit = 1.0e4;
constexpr double kMinLineWidth = 0.5;

const char* const kFreqLabels[11] = {"10", "20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"};
const double kFreqLabelHz[11] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
const double kGroupDelayGrid[30] = {0.5,    0.375,  0.25,    0.125,  0.1,     0.075,   0.05,    0.03,
                                    0.025,  0.02,   0.015,   0.01,   0.005,   0.002,   0.001,   0.0005,
                                    0.0002, 0.0001, 0.00005, 0.00002, 0.00001, 0,      -0.00001, -0.00002,
                                    -0.00005, -0.0001, -0.0002, -0.0005, -0.001, -0.002};
const char* const kCrossoverLabels[3] = {"H", "L", "F"};

const std::vector<double>& GridLineFrequencies() {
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

double Sane(double v) {
    if (std::isnan(v))
        return -kDataLimit;
    return std::clamp(v, -kDataLimit, kDataLimit);
}

// A pixmap font that draws and measures nothing once its file failed to
// load (FTGL dereferences missing glyph data otherwise).
class CanvasFont final : public FTPixmapFont {
public:
    explicit CanvasFont(const char* path) : FTPixmapFont(path), silent(Error() != 0) {}
    using FTFont::BBox;
    FTBBox BBox(const char* s, const int len, FTPoint position, FTPoint spacing) override {
        return silent ? FTBBox() : FTPixmapFont::BBox(s, len, position, spacing);
    }
    FTBBox BBox(const wchar_t* s, const int len, FTPoint position, FTPoint spacing) override {
        return silent ? FTBBox() : FTPixmapFont::BBox(s, len, position, spacing);
    }
    FTPoint Render(const char* s, const int len, FTPoint position, FTPoint spacing, int mode) override {
        return silent ? position : FTPixmapFont::Render(s, len, position, spacing, mode);
    }
    FTPoint Render(const wchar_t* s, const int len, FTPoint position, FTPoint spacing, int mode) override {
        return silent ? position : FTPixmapFont::Render(s, len, position, spacing, mode);
    }
    bool FaceSize(const unsigned int size, const unsigned int res) override {
        return silent ? false : FTPixmapFont::FaceSize(size, res);
    }
    float Advance(const char* s, const int len, FTPoint spacing) override {
        return silent ? 0.0f : FTPixmapFont::Advance(s, len, spacing);
    }
    float Advance(const wchar_t* s, const int len, FTPoint spacing) override {
        return silent ? 0.0f : FTPixmapFont::Advance(s, len, spacing);
    }

private:
    const bool silent;
};

gum::Path DevicePath(std::initializer_list<gum::PathName> names) {
    gum::Path p = gum::DevicesPath;
    p.Append(kNameSelectedDevice);
    for (gum::PathName n : names)
        p.Append(n);
    return p;
}

gum::Path ChannelPath(bool input, int index) {
    gum::Path p = gum::DevicesPath;
    p.Append(kNameSelectedDevice);
    p += input ? kPathIn[index] : kPathOut[index];
    p.SetProperty(gum::PathName());
    p.SetRecursive(false);
    return p;
}

void DrawStrips(const glCanvas::Curve& c) {
    for (const auto& s : c.strips) {
        if (s.xy.size() < 4)
            continue;
        glVertexPointer(2, GL_FLOAT, 0, s.xy.data());
        glDrawArrays(GL_LINE_STRIP, 0, static_cast<GLsizei>(s.xy.size() / 2));
    }
}

void DrawTriangleStrip(const std::vector<float>& xy) {
    if (xy.size() < 8)
        return;
    glVertexPointer(2, GL_FLOAT, 0, xy.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(xy.size() / 2));
}

void SetColourBytes(int r, int g, int b, int a) {
    glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b), static_cast<GLubyte>(a));
}

double Width(double w) { return std::max(kMinLineWidth, w); }

}  // namespace

std::size_t glCanvas::Curve::Points() const {
    std::size_t n = 0;
    for (const auto& s : strips)
        n += s.xy.size() / 2;
    return n;
}

double glCanvas::FrequencyToX(double hz) { return std::log10(hz / 10.0) * kXPerDecade; }
double glCanvas::XToFrequency(double x) { return 10.0 * std::pow(10.0, x / kXPerDecade); }

int glCanvas::CurvePointCount(double rate, int view) {
    if (rate > 48000.0)
        return kGridPoints;
    // The curves end at about half the sample rate: the share of the axis
    // past it, counted in grid points with the fraction cut off, is left
    // out (a point just past it is evaluated at half the sample rate). Each
    // derived view (phase, group delay) has one point fewer than the one
    // before.
    const double beyond = (1.0 - FrequencyToX(rate / 2.0)) * kGridPoints;
    const int cut = beyond > 0 ? std::min(kGridPoints, static_cast<int>(beyond)) : 0;
    return std::max(0, kGridPoints - cut - view);
}

glCanvas::glCanvas(wxWindow* parent, int mode_, double rate, FilterSystem* system_, FilterSystem* sibling_)
    : glPanel(parent, wxID_ANY), sampleRate(rate), system(system_), siblingSystem(sibling_), mode(mode_) {
    handlePos.fill({-1.0, -1.0});
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    qLaw.reset(Law::Create(Law::kSpline, 0.03, 0.5, 6.5));

    gridFrequencies.resize(kGridPoints);
    gridX.resize(kGridPoints);
    for (int i = 0; i < kGridPoints; ++i) {
        gridFrequencies[i] = 10.0 * std::pow(10.0, (i / 499.0) / kXPerDecade);
        gridX[i] = FrequencyToX(gridFrequencies[i]);
    }
    if (system)
        system->SetGrid(gridFrequencies, sampleRate);

    const wxCharBuffer path = GetFontFilePath("arial.ttf").mb_str();
    auto* f = new CanvasFont(path.data() ? path.data() : "");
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
    const gum::PathName chnVar = inputs ? kNameSelectedChnIn : kNameSelectedChnOut;
    const gum::PathName chnFolder = inputs ? kNameInputs : kNameOutputs;
    bandPath = DevicePath({kNameAudio, chnFolder, chnVar, mode == 2 ? kNameXOver : kNamePeq});

    // Per-channel systems: every filter disabled, 0 dB, redesign pending.
    static const double bellHz[12] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
    auto addBells = [&](FilterSystem& s) {
        for (double hz : bellHz)
            s.AddFilter(std::make_unique<FilterBellSymm>(FilterParams{false, hz / sampleRate, 0.0, 2.5}));
    };
    auto addCrossover = [&](FilterSystem& s) {
        s.AddFilter(std::make_unique<FilterButterworth>(FilterParams{false, 50.0 / sampleRate, 0.0, 0.0}, 3, true, 4));
        s.AddFilter(
            std::make_unique<FilterButterworth>(FilterParams{false, 1000.0 / sampleRate, 0.0, 0.0}, 3, false, 4));
    };
    const int systems = mode == 0 ? 4 : (mode == 1 || mode == 2) ? 8 : 0;
    for (int i = 0; i < systems; ++i) {
        std::unique_ptr<FilterSystem> s;
        if (mode == 0) {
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
    for (int i = 0; i < (inputs ? 4 : 8); ++i)
        channelNames.push_back(inputs ? kNameIn[i] : kNameOut[i]);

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
    if (!allSiblingPath.IsRoot())
        Subscribe(allSiblingPath);

    const gum::PathName kGui = gum::Intern("GUI");
    const gum::PathName bodeName = gum::Intern(inputs ? "In Bode" : "Out Bode");
    viewOptionsPath = mode == 0 ? PathBodeIn : mode == 1 ? PathBodeOut : PathBodeXover;
    deviceBodePath = DevicePath({kNameAudio, kGui, bodeName});
    deviceBodePath.SetProperty(kNameWildcard);
    gainPath = DevicePath({kNameAudio, chnFolder, kNameWildcard, kNameGain});
    gainPath.SetProperty(kNameGain);
    if (mode == 0) {
        Subscribe(DevicePath({kNameAudio, kNameInputs, kNameSelectedChnIn, kNameGeq}));
        Subscribe(DevicePath({kNameAudio, kNameInputs, kNameSelectedChnIn, kNamePeq, kNameWildcard}));
    } else if (mode == 1) {
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNamePeq, kNameWildcard}));
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNameXOver, kNameWildcard}));
    } else {
        Subscribe(DevicePath({kNameAudio, kNameOutputs, kNameSelectedChnOut, kNameXOver, kNameWildcard}));
    }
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

    AddDrawable(new glCustomRenderer([this] { DrawCanvas(); }, [this] { InitCanvasGL(); }));
}

glCanvas::~glCanvas() {
    channelSystems.clear();
    // The font and the grid list belong to this panel's context.
    const bool current = glReady && MakeCurrent();
    if (current && gdExpandGridList != 0)
        glDeleteLists(gdExpandGridList, 1);
    if (current && spectrum)
        spectrum->Release();
    if (current && tfn)
        tfn->Release();
    delete font;
    font = nullptr;
}

// --- GL set-up and frame ------------------------------------------------------

void glCanvas::InitCanvasGL() {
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
        for (int i = 0; i < kGridPoints; ++i)
            glVertex2d(gridX[i], g * (1.0 + (gridFrequencies[i] - 10.0) / 100.0));
        glEnd();
    }
    glBegin(GL_LINES);
    for (double f : GridLineFrequencies()) {
        glVertex2d(FrequencyToX(f), -100.0);
        glVertex2d(FrequencyToX(f), 100.0);
    }
    glEnd();
    glEndList();

    spectrum->Init();
    tfn->Init();
    glReady = true;
}

void glCanvas::DrawCanvas() {
    ComputeFrame();
    DrawFrame();
}

void glCanvas::OnSize(wxSizeEvent&) {
    const wxSize s = GetClientSize();
    width = s.x;
    height = s.y;
    viewHeight = height;
    textScale = std::min(1.0, (height - 15) / 150.0);
    layoutDirty = true;
    Refresh(false);
}

int glCanvas::ViewCount() const {
    return std::max(1, int(showMagnitude) + int(showPhase) + int(showGroupDelay));
}

void glCanvas::ReadModelAndChannel() {
    static const wxString models[6] = {wxString::FromUTF8("Sorvani-K\u00b2 26"), wxString::FromUTF8("Sorvani-K\u00b2 48"),
                                       wxString::FromUTF8("Sorvani-M\u00b2"), wxString::FromUTF8("Sorvani-K\u00b3 48"),
                                       wxString::FromUTF8("Sorvani-T\u00b3 10"), wxString::FromUTF8("Pellan W44")};
    wxString exType;
    frame.model = -1;
    if (GetElementExType(PathSelectedDevice, exType))
        for (int i = 0; i < 6; ++i)
            if (exType == models[i])
                frame.model = i;

    channel = -1;
    if (mode == 0) {
        const gum::PathName v = gum::LookupVariable(kNameSelectedChnIn);
        for (int i = 0; i < 4; ++i)
            if (v == kNameIn[i])
                channel = i;
        channelCount = frame.model == 0 ? 2 : 4;
    } else {
        const gum::PathName v = gum::LookupVariable(kNameSelectedChnOut);
        for (int i = 0; i < 8; ++i)
            if (v == kNameOut[i])
                channel = i;
        channelCount = frame.model == 0 ? 6 : (frame.model == 4 || frame.model == 5) ? 4 : 8;
    }
}

void glCanvas::ComputeFrame() {
    ReadModelAndChannel();
    selectedBand = system && system->HasSelection() ? system->GetSelected() : -1;

    const int n = ViewCount();
    viewHeight = height / n;
    textScale = std::min(1.0, (viewHeight - 15) / 150.0);
    UpdateLabelMetrics();

    if (selectedBand != -1 && !IsBandReadable(selectedBand)) {
        system->UnselectFilter();
        selectedBand = -1;
    }
    if (needsReload)
        ReloadAll();

    plotWidth = width - leftMargin - 15;
    plotHeight = viewHeight - 15 - bottomMargin;

    frame.views.clear();
    frame.handles.clear();
    frame.hasSelection = selectedBand != -1;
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
    const double topViewport = (n - 1) * viewHeight;
    const double yPerPlotUnit = plotHeight / 2;
    // window y from the top = height - (viewport y + bottomMargin + 5 + yPerPlotUnit * (1 + (dB - mid) / h))
    magYScale = h != 0 ? yPerPlotUnit / h : 0;
    magY0 = height - (topViewport + bottomMargin + 5 + yPerPlotUnit) + magYScale * mid;

    frame.views.resize(views.size());
    for (std::size_t k = 0; k < views.size(); ++k) {
        ViewFrame& vf = frame.views[k];
        vf.view = views[k];
        vf.viewportY = static_cast<int>((n - 1 - static_cast<int>(k)) * viewHeight);
        ComputeView(vf);
        if (vf.view == kMagnitudeView)
            ComputeHandles();
    }
    curvesChanged = false;
}

void glCanvas::UpdateLabelMetrics() {
    const int size = static_cast<int>(14 * textScale + 0.5);
    if (size != fontPixels || labelsDirty) {
        fontPixels = size;
        if (font && size > 0)
            font->FaceSize(static_cast<unsigned>(size), 72);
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
    const double pw = width - leftMargin - 15;
    const double k = pw > 0 ? 1.0 / pw : 0.0;
    freqLabelX[0] = -2 * k;
    for (int i = 1; i < 11; ++i)
        freqLabelX[i] = FrequencyToX(kFreqLabelHz[i]) - freqLabelWidth[i] / 2 * k;
    labelsDirty = false;
}

void glCanvas::ExpandGroupDelay(std::vector<double>& values) const {
    const std::size_t n = std::min(values.size(), gridFrequencies.size());
    for (std::size_t i = 0; i < n; ++i)
        values[i] *= 1.0 + (gridFrequencies[i] - 10.0) / 100.0;
}

void glCanvas::DataOfSystem(FilterSystem& sys, int view, std::vector<double>& out) {
    if (view == kMagnitudeView) {
        ToMagnitudeDb(sys.Update(), out);
    } else if (view == kPhaseView) {
        if (phaseUnwrapped)
            out = sys.TotalPhase();
        else
            ToPhase(sys.Update(), out);
    } else {
        out = sys.TotalGroupDelay();
        for (double& v : out)
            v /= sampleRate;
        if (groupDelayExpand)
            ExpandGroupDelay(out);
    }
}

void glCanvas::MakeCurve(Curve& out, const std::vector<double>& ys, double offset, int count, bool wrappedPhase) const {
    out.strips.clear();
    count = std::min<int>(count, static_cast<int>(std::min(ys.size(), gridX.size())));
    if (count <= 0)
        return;
    out.strips.emplace_back();
    out.strips.back().xy.reserve(static_cast<std::size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const double y = Sane(offset + ys[i]);
        if (wrappedPhase && i > 0 && std::fabs(ys[i]) > kPi / 2 && std::fabs(ys[i - 1] - ys[i]) > kPi)
            out.strips.emplace_back();
        out.strips.back().xy.push_back(static_cast<float>(gridX[i]));
        out.strips.back().xy.push_back(static_cast<float>(y));
    }
}

void glCanvas::MakeFill(std::vector<float>& out, const std::vector<double>& ys, double offset, double base,
                        int count) const {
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

void glCanvas::ComputeView(ViewFrame& vf) {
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
                base = type >= 0 && type <= 8 ? gainOffset : -300.0;
            }
            vf.selectedFillBase = base;
            MakeFill(vf.selectedFill, data, gainOffset, base, count);
        }
        MakeCurve(vf.selected, data, gainOffset, count, wrapped);
    }

    if (!system)
        return;
    ComplexVector total = system->Update();
    if (siblingSystem) {
        const ComplexVector* sib = &siblingSystem->Update();
        if (sib->size() != gridFrequencies.size()) {
            siblingSystem->SetGrid(gridFrequencies, sampleRate);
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
        MakeCurve(vf.sibling, sd, gainOffset, count, wrapped);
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
    if (!Read(deviceBodePath.WithProperty(channelNames[channel]), group) || group == -1)
        return;
    for (int k = 0; k < channelCount && k < static_cast<int>(channelSystems.size()); ++k) {
        if (k == channel || k >= static_cast<int>(channelNames.size()))
            continue;
        int other = -1;
        if (!Read(deviceBodePath.WithProperty(channelNames[k]), other) || other != group)
            continue;
        GroupCurve gc;
        gc.channel = k;
        DataOfSystem(*channelSystems[k], view, data);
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

void glCanvas::ComputeHandles() {
    handleDrawn.fill(false);
    if (!system)
        return;
    const int size = static_cast<int>(14 * textScale + 0.5);
    frame.handleFontSize = size;
    const double s = std::max(0.0, 3 * textScale + size);
    frame.halfWidth = plotWidth > 0 ? s / (2 * plotWidth) : 0.0;
    frame.halfHeight = plotHeight > 0 ? s * (magMax - magMin) / (2 * plotHeight) : 0.0;
    const bool hasSel = system->HasSelection();
    const int sel = hasSel ? system->GetSelected() : -1;

    auto make = [&](int i, bool isSel) {
        Filter* f = system->GetFilter(i);
        if (!f || !f->HasFrequency() || i >= kMaxHandles || !IsBandReadable(i))
            return;
        const double hz = f->GetNormFrequency() * sampleRate;
        if (!(hz > 0) || !std::isfinite(hz))
            return;
        Handle h;
        h.index = i;
        h.selected = isSel;
        h.alpha = !hasSel || isSel ? 1.0 : 0.4;
        h.brightness = f->IsEnabled() || isSel ? 1.0 : 0.4;
        h.x = FrequencyToX(hz);
        h.value = (f->HasGain() ? f->GetGainDb() : 0.0) + gainOffset;
        h.y = std::clamp(h.value, magMin, magMax);
        h.outOfRange = h.value < magMin ? -1 : h.value > magMax ? 1 : 0;
        if (isSel && f->HasQ()) {
            h.qArrows = true;
            const double t = qLaw->ToPosition(QToBandwidth(f->GetQ()));
            h.arrowOffset = t * (0.08 - frame.halfWidth) + frame.halfWidth;
        }
        handlePos[i] = MagnitudeToWindow(h.x, h.y);
        handleDrawn[i] = true;
        frame.handles.push_back(h);
    };
    for (int i = 0; i < system->GetFilterCount() && i < kMaxHandles; ++i)
        if (i != sel)
            make(i, false);
    if (hasSel)
        make(sel, true);
}

std::pair<double, double> glCanvas::MagnitudeToWindow(double x, double db) const {
    return {magX0 + magXScale * x, magY0 - magYScale * db};
}

std::pair<double, double> glCanvas::WindowToMagnitude(double wx, double wy) const {
    const double x = magXScale != 0 ? (wx - magX0) / magXScale : 0.0;
    const double db = magYScale != 0 ? (magY0 - wy) / magYScale : (magMax + magMin) / 2;
    return {x, db};
}

void glCanvas::DrawFrame() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, 0, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glSetClearColour(GetBackgroundColour());
    glClear(GL_COLOR_BUFFER_BIT);
    glSetColour(ResProv::GetMediumColour(kRoleWindowBackground));
    glLineWidth(1.0f);
    glBegin(GL_LINE_LOOP);
    glVertex2d(0.5, 0.5);
    glVertex2d(width - 0.5, 0.5);
    glVertex2d(width - 0.5, height - 0.5);
    glVertex2d(0.5, height - 0.5);
    glEnd();

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(0, width, 0, std::max(1, viewHeight));
    glTranslated(leftMargin + 10, bottomMargin + 5 + plotHeight / 2, 0);
    glScaled(plotWidth, plotHeight / 2, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    for (std::size_t k = 0; k < frame.views.size(); ++k) {
        glViewport(0, frame.views[k].viewportY, width, viewHeight);
        DrawView(frame.views[k], k == 0);
    }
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

void glCanvas::DrawView(const ViewFrame& vf, bool isTop) {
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
        const double y = denom > 0 ? -1 - 2 * labelAscent / denom : -1;
        for (int i = 0; i < 11; ++i) {
            glRasterPos2d(freqLabelX[i], y);
            font->Render(kFreqLabels[i]);
        }
    }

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
            tfn->SetRange(static_cast<float>(magMin - ref), static_cast<float>(magMax - ref));
            tfn->SetQuantity(glTfn::kMagnitude);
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
    glEnableClientState(GL_VERTEX_ARRAY);

    glDisable(GL_SCISSOR_TEST);
    if (!(view == kGroupDelayView && groupDelayExpand)) {
        const int n = view == kMagnitudeView ? magDivisions : view == kPhaseView ? 8 : gdDivisions;
        glColor4d(1, 1, 1, 0.25);
        glLineWidth(1.5f);
        glBegin(GL_LINES);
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

    const int curveAlpha = frame.hasSelection ? 150 : 255;
    SetColourBytes(254, 142, 0, curveAlpha);
    glLineWidth(static_cast<float>(Width(0.75)));
    glLineStipple(5, 0xAAAA);
    glEnable(GL_LINE_STIPPLE);
    DrawStrips(vf.sibling);
    glDisable(GL_LINE_STIPPLE);
    if (functionEnabled && !vf.totalFill.empty()) {
        SetColourBytes(255, 190, 100, frame.hasSelection ? 25 : 50);
        DrawTriangleStrip(vf.totalFill);
    }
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

    if (view == kMagnitudeView) {
        glLineWidth(static_cast<float>(Width(1.33 * textScale)));
        if (font && frame.handleFontSize > 0)
            font->FaceSize(static_cast<unsigned>(frame.handleFontSize), 72);
        for (const Handle& hd : frame.handles)
            DrawHandle(hd);
    }
    DrawYLabels(vf);
    glPopMatrix();
}

void glCanvas::DrawHandle(const Handle& hd) {
    const double hw = frame.halfWidth;
    const double hh = frame.halfHeight;
    const double x = hd.x, y = hd.y;
    const double b = hd.brightness, a = hd.alpha;
    if (hd.qArrows) {
        glColor4d(1, 1, 1, 1);
        glBegin(GL_LINES);
        glVertex2d(x - 0.08, y);
        glVertex2d(x - hw, y);
        glVertex2d(x + hw, y);
        glVertex2d(x + 0.08, y);
        glEnd();
        const double d = hd.arrowOffset;
        const double th = hh / 1.5;
        for (int side : {1, -1}) {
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
        glRasterPos2d(x - wPx / 2 / plotWidth - box.Lower().X() / plotWidth,
                      y - hPx / 2 * dbPerPx - box.Lower().Y() * dbPerPx);
        font->Render(label.c_str());
    }
}

void glCanvas::DrawYLabels(const ViewFrame& vf) {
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
        if (values[i] < vf.min - 0.00001 || values[i] > vf.max + 0.00001)
            continue;
        const FTBBox box = font->BBox(labels[i].c_str());
        const double w = box.Upper().X() - box.Lower().X();
        const double hPx = box.Upper().Y() - box.Lower().Y();
        glRasterPos2d(-(w + 4) / plotWidth, values[i] - hPx / 2 * unitsPerPx);
        font->Render(labels[i].c_str());
    }
}

// --- tree ---------------------------------------------------------------------

template <typename T>
bool glCanvas::Read(const gum::Path& path, T& value) const {
    gum::Tree* tree = gum::Tree::Get();
    return tree && gum::GuardedGet<T>(tree, GetLevel(), path, &gum::Property::GetValue, value);
}

template <typename T>
bool glCanvas::Write(const gum::Path& path, const T& value, bool& refused) {
    gum::Tree* tree = gum::Tree::Get();
    gum::Error err;
    const bool ok = tree && gum::GuardedSet<T>(tree, GetLevel(), this, path, &gum::Property::SetValue, value, &err);
    refused = !ok && err.GetCode() != gum::kValueUnchanged;
    return ok;
}

bool glCanvas::BandElement(int index, gum::Path& out) const {
    if (index < 0)
        return false;
    out = bandPath;
    if (mode == 2) {
        if (index > 1)
            return false;
        out.Append(index == 0 ? kNameHighPass : kNameLowPass);
        return true;
    }
    if (index >= 30)
        return false;
    out.Append(kNameBand[index]);
    return true;
}

bool glCanvas::IsBandReadable(int index) const {
    gum::Path p;
    if (!BandElement(index, p))
        return false;
    uint32_t level = 0;
    if (!GetElementReadLevel(p, level))
        return true;  // nothing in the tree restricts it
    return static_cast<int64_t>(GetLoginLevel()) >= static_cast<int64_t>(level);
}

bool glCanvas::IsBandWritable(int index) const {
    gum::Path p;
    if (!BandElement(index, p))
        return false;
    uint32_t level = 0;
    if (!GetElementWriteLevel(p, level))
        return false;
    return static_cast<int64_t>(GetLoginLevel()) >= static_cast<int64_t>(level);
}

void glCanvas::ApplyBand(const gum::Path& element, int chn, int band, int offset) {
    if (chn < 0 || chn >= static_cast<int>(channelSystems.size()))
        return;
    FilterSystem& sys = *channelSystems[chn];
    const int index = band + offset;
    Filter* f = sys.GetFilter(index);
    if (!f)
        return;
    uint32_t readLevel = 0;
    const bool hidden =
        GetElementReadLevel(element, readLevel) && static_cast<int64_t>(readLevel) > GetLoginLevel();
    int32_t type = f->GetType();
    bool enable = false;
    double hz = f->GetNormFrequency() * sampleRate, gain = f->GetGainDb(), q = f->GetQ();
    Read(element.WithProperty(kNameType), type);
    Read(element.WithProperty(kNameEnable), enable);
    Read(element.WithProperty(kNameFrequency), hz);
    Read(element.WithProperty(kNameGain), gain);
    Read(element.WithProperty(kNameQ), q);
    if (hidden)
        enable = false;
    if (type == f->GetType())
        sys.SetBand(index, hz / sampleRate, gain, q, enable);
    else
        sys.SetBandFilter(index, CreateIIRFilter(f, type), hz / sampleRate, gain, q, enable);
}

void glCanvas::ApplyCrossover(const gum::Path& element, int chn, int position, int offset, bool allowed) {
    if (chn < 0 || chn >= static_cast<int>(channelSystems.size()))
        return;
    FilterSystem& sys = *channelSystems[chn];
    const int index = offset + position;
    Filter* f = sys.GetFilter(index);
    if (!f)
        return;
    uint32_t readLevel = 0;
    const bool hidden =
        GetElementReadLevel(element, readLevel) && static_cast<int64_t>(readLevel) > GetLoginLevel();
    int32_t type = f->GetXoverType();
    bool enable = false;
    double hz = f->GetNormFrequency() * sampleRate;
    Read(element.WithProperty(kNameType), type);
    Read(element.WithProperty(kNameEnable), enable);
    Read(element.WithProperty(kNameFrequency), hz);
    if (hidden)
        enable = false;
    sys.SetFrequency(index, hz / sampleRate);
    sys.SetEnabled(index, enable && allowed);
    if (f->GetXoverType() != type)
        sys.SetFilter(index, CreateXoverFilter(f, type, position == 0));
}

void glCanvas::ApplyGeq(const gum::Path& element, int chn, bool allowed) {
    if (chn < 0 || chn >= static_cast<int>(channelSystems.size()))
        return;
    auto* geq = dynamic_cast<GEQSystem*>(channelSystems[chn].get());
    if (!geq)
        return;
    uint32_t readLevel = 0;
    const bool hidden =
        GetElementReadLevel(element, readLevel) && static_cast<int64_t>(readLevel) > GetLoginLevel();
    int32_t qMode = geq->GetQMode();
    bool enable = false;
    Read(element.WithProperty(kNameMode), qMode);
    Read(element.WithProperty(kNameEnable), enable);
    if (hidden)
        enable = false;
    std::array<double, GEQSystem::kBandCount> gains{};
    for (int i = 0; i < geq->GetBandCount(); ++i) {
        double g = 0;
        if (Read(element.WithProperty(kNameBand[i]), g) && std::isfinite(g))
            gains[i] = g;
    }
    geq->SetAll(sampleRate, enable && allowed, qMode, gains);
}

void glCanvas::ApplyAllCrossovers() {
    if (mode != 1)
        return;
    for (int k = 0; k < 8; ++k)
        for (int pos = 0; pos < 2; ++pos) {
            gum::Path p = ChannelPath(false, k);
            p.Append(kNameXOver);
            p.Append(pos == 0 ? kNameHighPass : kNameLowPass);
            ApplyCrossover(p, k, pos, 12, showSibling);
        }
}

void glCanvas::ApplyAllGeqs() {
    if (mode != 0)
        return;
    for (int i = 0; i < 4; ++i) {
        gum::Path p = ChannelPath(true, i);
        p.Append(kNameGeq);
        ApplyGeq(p, i, showSibling);
    }
}

void glCanvas::ReloadAll() {
    needsReload = false;
    if (mode == 0) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 12; ++j) {
                gum::Path p = ChannelPath(true, i);
                p.Append(kNamePeq);
                p.Append(kNameBand[j]);
                ApplyBand(p, i, j, 30);
            }
            gum::Path g = ChannelPath(true, i);
            g.Append(kNameGeq);
            ApplyGeq(g, i, showSibling);
        }
    } else if (mode == 1 || mode == 2) {
        for (int k = 0; k < 8; ++k) {
            if (mode == 1)
                for (int j = 0; j < 12; ++j) {
                    gum::Path p = ChannelPath(false, k);
                    p.Append(kNamePeq);
                    p.Append(kNameBand[j]);
                    ApplyBand(p, k, j, 0);
                }
            for (int pos = 0; pos < 2; ++pos) {
                gum::Path p = ChannelPath(false, k);
                p.Append(kNameXOver);
                p.Append(pos == 0 ? kNameHighPass : kNameLowPass);
                ApplyCrossover(p, k, pos, mode == 1 ? 12 : 0, mode == 1 ? showSibling : true);
            }
        }
    }
}

void glCanvas::ApplySampleRate(double rate) {
    if (!(rate > 0) || !std::isfinite(rate))
        return;
    const double ratio = sampleRate / rate;
    auto rescale = [&](FilterSystem& s) {
        for (int i = 0; i < s.GetFilterCount(); ++i)
            s.SetFrequency(i, s.GetFilter(i)->GetNormFrequency() * ratio);
    };
    if (system)
        rescale(*system);
    for (auto& s : channelSystems) {
        rescale(*s);
        if (auto* geq = dynamic_cast<GEQSystem*>(s.get()))
            geq->SetSampleRate(rate);
        s->SetGrid(gridFrequencies, rate);
    }
    if (system)
        system->SetGrid(gridFrequencies, rate);
    if (siblingSystem)
        siblingSystem->SetGrid(gridFrequencies, rate);
    sampleRate = rate;
}

void glCanvas::SetSampleRate(double rate) {
    if (rate != sampleRate)
        ApplySampleRate(rate);
}

void glCanvas::SetFunctionEnabled(bool enabled) {
    functionEnabled = enabled;
    curvesChanged = true;
    Refresh(false);
}

void glCanvas::UpdateAnalyserScales() {
    double top = 120, ref = 0;
    Read(PathSpectrumScaleTop, top);
    Read(PathTransferScaleRef, ref);
    spectrum->SetRange(static_cast<float>(top - (magMax - magMin)), static_cast<float>(top));
    tfn->SetRange(static_cast<float>(magMin - ref), static_cast<float>(magMax - ref));
    Refresh(false);
}

void glCanvas::OnPropertyChanged(const gum::Path& path) {
    if (path.Matches(PathBodeMagnitudeLock)) {
        Read(PathBodeMagnitudeLock, magnitudeLock);
    } else if (path.Matches(PathBodeFrequencyLock)) {
        Read(PathBodeFrequencyLock, frequencyLock);
    } else if (path.Matches(PathBodeQLock)) {
        Read(PathBodeQLock, qLock);
    } else if (path.Matches(PathAnalyserRun) || path.Matches(PathAnalyserMode)) {
        bool run = false;
        int32_t m = 0;
        Read(PathAnalyserRun, run);
        Read(PathAnalyserMode, m);
        spectrum->enabled = run && m == 0;
        tfn->enabled = run && m == 1;
        Refresh(false);
    } else if (path.Matches(PathAnalyserFreeze)) {
        bool freeze = false;
        Read(PathAnalyserFreeze, freeze);
        if (freeze) {
            Unsubscribe(PathSpectrumMagnitude);
            Unsubscribe(PathTransferCoherence);
        } else {
            Subscribe(PathSpectrumMagnitude);
            Subscribe(PathTransferCoherence);
        }
    } else if (path.Matches(PathSpectrumMagnitude)) {
        gum::FloatVector f, m;
        Read(PathSpectrumFrequency, f);
        Read(PathSpectrumMagnitude, m);
        spectrum->SetData(std::vector<float>(f.begin(), f.end()), std::vector<float>(m.begin(), m.end()));
        Refresh(false);
    } else if (path.Matches(PathTransferCoherence)) {
        gum::FloatVector f, m, p, g, c;
        Read(PathTransferFrequency, f);
        Read(PathTransferMagnitude, m);
        Read(PathTransferPhase, p);
        Read(PathTransferGroupDelay, g);
        Read(PathTransferCoherence, c);
        tfn->SetData({f.begin(), f.end()}, {m.begin(), m.end()}, {p.begin(), p.end()}, {g.begin(), g.end()},
                     {c.begin(), c.end()});
        Refresh(false);
    } else if (path.Matches(PathTransferInvert)) {
        bool inv = tfn->invert;
        Read(PathTransferInvert, inv);
        tfn->SetInvert(inv);
        Refresh(false);
    } else if (path.Matches(PathTransferCoherenceThreshold)) {
        float t = tfn->coherenceThreshold;
        Read(PathTransferCoherenceThreshold, t);
        tfn->SetCoherenceThreshold(t);
    } else if (path.Matches(PathSpectrumScaleTop) || path.Matches(PathTransferScaleRef)) {
        UpdateAnalyserScales();
    } else if (path.Matches(deviceBodePath) || path.Matches(gainPath)) {
        Refresh(false);
    } else if (path.Matches(viewOptionsPath)) {
        const gum::PathName name = path.GetProperty();
        auto readFlag = [&](bool& flag) { Read(path, flag); };
        if (gum::NamesEqual(name, kNameMagnitude)) {
            readFlag(showMagnitude);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNamePhase)) {
            readFlag(showPhase);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNamePhaseUnwrapped)) {
            readFlag(phaseUnwrapped);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameGroupDelay)) {
            readFlag(showGroupDelay);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameGroupDelayExpand)) {
            readFlag(groupDelayExpand);
            labelsDirty = true;
        } else if (gum::NamesEqual(name, kNameXOver)) {
            readFlag(showSibling);
            ApplyAllCrossovers();
        } else if (gum::NamesEqual(name, kNameGeq)) {
            readFlag(showSibling);
            ApplyAllGeqs();
        } else if (gum::NamesEqual(name, kNameGain)) {
            readFlag(includeGain);
        }
        Refresh(false);
    } else if (path.Matches(PathDeviceSampleRate)) {
        int32_t index = 3;
        Read(PathDeviceSampleRate, index);
        SetSampleRate(SampleRateFromIndex(index));
        Refresh(false);
    } else if (path.Matches(allBandsPath)) {
        if (path.Size() < 9)
            return;
        const gum::PathName chnName = gum::ResolveName(path.GetComponent(6));
        const gum::PathName bandName = gum::ResolveName(path.GetComponent(8));
        const gum::Path element = path.ElementPath();
        if (mode == 0) {
            int chn = -1;
            for (int i = 0; i < 4; ++i)
                if (chnName == kNameIn[i])
                    chn = i;
            ApplyBand(element, chn, gum::BandIndex(bandName), 30);
        } else {
            int chn = -1;
            for (int i = 0; i < 8; ++i)
                if (chnName == kNameOut[i])
                    chn = i;
            if (mode == 1)
                ApplyBand(element, chn, gum::BandIndex(bandName), 0);
            else
                ApplyCrossover(element, chn, bandName == kNameHighPass ? 0 : 1, 0, true);
        }
        Update();
    } else if (!allSiblingPath.IsRoot() && path.Matches(allSiblingPath)) {
        if (path.Size() < 8)
            return;
        const gum::PathName chnName = gum::ResolveName(path.GetComponent(6));
        if (mode == 0) {
            int chn = -1;
            for (int i = 0; i < 4; ++i)
                if (chnName == kNameIn[i])
                    chn = i;
            ApplyGeq(path.ElementPath(), chn, showSibling);
        } else if (path.Size() >= 9) {
            int chn = -1;
            for (int i = 0; i < 8; ++i)
                if (chnName == kNameOut[i])
                    chn = i;
            const gum::PathName pos = gum::ResolveName(path.GetComponent(8));
            ApplyCrossover(path.ElementPath(), chn, pos == kNameHighPass ? 0 : 1, 12, showSibling);
        }
        Update();
    }
}

void glCanvas::OnVariableChanged(gum::PathName variable) {
    if (variable == kNameSelectedDevice) {
        int32_t index = 3;  // 96 kHz when the device has no readable rate
        if (!Read(PathDeviceSampleRate, index))
            index = 3;
        const double rate = SampleRateFromIndex(index);
        if (rate != sampleRate)
            ApplySampleRate(rate);
        ReloadAll();
    }
    Refresh(false);
}

void glCanvas::OnElementChanged(const gum::Path&) {
    needsReload = true;
    Refresh(false);
}

void glCanvas::OnAccessRightsChanged() {
    needsReload = true;
    Refresh(false);
}

bool glCanvas::Enable(bool enable) {
    if (!enable && system)
        system->UnselectFilter();
    return glPanel::Enable(enable);
}

// --- mouse --------------------------------------------------------------------

namespace {
constexpr double kHandlePick2 = 144.0;
constexpr double kArrowPick2 = 324.0;
}  // namespace

void glCanvas::OnLeftDown(wxMouseEvent& event) {
    event.Skip();
    const double x = event.GetX(), y = event.GetY();
    const double W = plotWidth;
    const double k = W > 0 ? 17 * textScale / (2 * W) : 0.0;
    Filter* sel = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    auto filterWindowPos = [&](Filter* f) {
        return MagnitudeToWindow(FrequencyToX(f->GetNormFrequency() * sampleRate), f->HasGain() ? f->GetGainDb() : 0.0);
    };

    if (selectedBand >= 0 && selectedBand < kMaxHandles && sel && selectedBand == system->GetSelected() &&
        sel->HasQ() && handleDrawn[selectedBand] && IsBandWritable(selectedBand)) {
        const double t = qLaw->ToPosition(QToBandwidth(sel->GetQ()));
        const double a = (k + 0.005 + t * (0.08 - k)) * W;
        const auto [hx, hy] = handlePos[selectedBand];
        dragLeftArrow = hx > x;
        const double xm = dragLeftArrow ? 2 * hx - x : x;
        const double C = (xm - hx) * (xm - hx) + (y - hy) * (y - hy);
        const double m = xm - (hx + a);
        const double D = y - hy;
        const double E = m * m + D * D;
        if (C < kHandlePick2 || E < kArrowPick2) {
            if (E < C) {
                dragMode = 2;
                dragOffsetX = m;
                dragOffsetY = D;
            } else {
                dragMode = 1;
                const auto [fx, fy] = filterWindowPos(sel);
                dragOffsetX = x - fx;
                dragOffsetY = y - fy;
            }
        }
    }

    if (dragMode == 0) {
        int best = -1;
        double bestD = std::numeric_limits<double>::infinity();
        for (int i = 0; i < kMaxHandles; ++i) {
            if (!handleDrawn[i])
                continue;
            const double dx = handlePos[i].first - x, dy = handlePos[i].second - y;
            const double d = dx * dx + dy * dy;
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        if (best >= 0 && bestD < kHandlePick2 && IsBandReadable(best) && system && system->GetFilter(best)) {
            system->SelectFilter(best);
            selectedBand = best;
            const auto [fx, fy] = filterWindowPos(system->GetFilter(best));
            dragOffsetX = x - fx;
            dragOffsetY = y - fy;
            dragMode = IsBandWritable(best) ? 1 : 0;
        } else {
            if (system)
                system->UnselectFilter();
            selectedBand = -1;
            dragMode = 0;
        }
        if (gum::Tree* tree = gum::Tree::Get(); tree && mode != 2) {
            const gum::PathName value =
                selectedBand >= 0 && selectedBand < 12 ? kNameBand[selectedBand] : gum::PathName();
            tree->SetVariable(mode == 0 ? kNameSelectedPeqBandIn : kNameSelectedPeqBandOut, value);
        }
    }
    curvesChanged = true;
    Refresh(false);
}

void glCanvas::OnLeftUp(wxMouseEvent& event) {
    dragMode = 0;
    event.Skip();
}

void glCanvas::OnLeaveWindow(wxMouseEvent&) { dragMode = 0; }

void glCanvas::Reapply(const gum::Path& element) {
    if (mode == 2)
        ApplyCrossover(element, channel, selectedBand, 0, true);
    else
        ApplyBand(element, channel, selectedBand, mode == 0 ? 30 : 0);
}

void glCanvas::RestoreSelected(gum::PathName what, double fallback) {
    gum::Path element;
    if (!system || !system->HasSelection() || !BandElement(system->GetSelected(), element))
        return;
    double v = fallback;
    if (!Read(element.WithProperty(what), v) || !std::isfinite(v))
        v = fallback;
    const int i = system->GetSelected();
    if (what == kNameGain)
        system->SetGain(i, v);
    else if (what == kNameQ)
        system->SetQ(i, v);
    else if (what == kNameFrequency)
        system->SetFrequency(i, v / sampleRate);
}

void glCanvas::OnMotion(wxMouseEvent& event) {
    gum::Path element;
    Filter* f = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    if (dragMode == 0 || !f || selectedBand != system->GetSelected() || !BandElement(selectedBand, element))
        return;
    // The channel of the drawn frame is the one edited.
    const double mx = event.GetX(), my = event.GetY();
    bool refused = false;
    if (dragMode == 1) {
        const auto [X, Y] = WindowToMagnitude(mx - dragOffsetX, my - dragOffsetY);
        if (!(magnitudeLock && mode != 2) && f->HasGain() && std::isfinite(Y)) {
            const double old = f->GetGainDb();
            system->SetSelectedGain(Y);
            curvesChanged = true;
            Write(element.WithProperty(kNameGain), Y, refused);
            if (refused)
                RestoreSelected(kNameGain, old);
            Reapply(element);
            // The write's notifications may have replaced the filter.
            f = system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
            if (!f)
                return;
        }
        if (!(frequencyLock && mode != 2) && f->HasFrequency() && std::isfinite(X)) {
            const double old = f->GetNormFrequency() * sampleRate;
            const double hz = XToFrequency(X);
            system->SetSelectedFrequency(hz / sampleRate);
            curvesChanged = true;
            Write(element.WithProperty(kNameFrequency), hz, refused);
            if (refused)
                RestoreSelected(kNameFrequency, old);
            Reapply(element);
        }
    } else if (dragMode == 2 && !(qLock && mode != 2) && f->HasQ() && selectedBand < kMaxHandles) {
        const double hx = handlePos[selectedBand].first;
        const double xm = dragLeftArrow ? 2 * hx - mx : mx;
        const double W = plotWidth;
        const double k = W > 0 ? 17 * textScale / (2 * W) : 0.0;
        double t = W > 0 ? ((xm - hx - dragOffsetX) / W - k - 0.005) / (0.08 - k) : 0.0;
        t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
        const double q = std::clamp(BandwidthToQ(qLaw->ToValue(t)), 0.01, 48.0);
        const double old = f->GetQ();
        system->SetSelectedQ(q);
        curvesChanged = true;
        Write(element.WithProperty(kNameQ), q, refused);
        if (refused)
            RestoreSelected(kNameQ, old);
        Reapply(element);
    }
    if (curvesChanged)
        Update();
}

void glCanvas::OnMouseWheel(wxMouseEvent& event) {
    gum::Path element;
    if (selectedBand == -1 || !IsBandWritable(selectedBand) || (qLock && mode != 2) ||
        !BandElement(selectedBand, element))
        return;
    Filter* f = system && system->HasSelection() ? system->GetFilter(system->GetSelected()) : nullptr;
    if (!f || !f->HasQ() || system->GetSelected() != selectedBand)
        return;
    const double old = f->GetQ();
    const double q = std::clamp(event.GetWheelRotation() < 0 ? old * 1.1 : old / 1.1, 0.01, 48.0);
    system->SetSelectedQ(q);
    curvesChanged = true;
    bool refused = false;
    Write(element.WithProperty(kNameQ), q, refused);
    if (refused)
        RestoreSelected(kNameQ, old);
    Refresh(false);
}

void glCanvas::OnLeftDoubleClick(wxMouseEvent& event) {
    event.Skip();
    gum::Path element;
    if (selectedBand != -1 && system && IsBandWritable(selectedBand) && BandElement(selectedBand, element)) {
        Filter* f = system->GetFilter(selectedBand);
        const bool old = f ? f->IsEnabled() : false;
        const bool enabled = f ? !old : true;
        system->SetEnabled(selectedBand, enabled);
        bool refused = false;
        Write(element.WithProperty(kNameEnable), enabled, refused);
        if (refused) {
            bool stored = old;
            Read(element.WithProperty(kNameEnable), stored);
            system->SetEnabled(selectedBand, stored);
        }
    }
    dragMode = 0;
    curvesChanged = true;
    Refresh(false);
}
