// The Bode canvas on a real tree with the device models: its grid and
// per-channel systems, what one frame computes and draws (read from the
// frame's data and from pixels), how tree changes reach it, and mouse
// editing. A stand-in page (bodepage.h) owns the edited systems.
#include <cmath>
#include <memory>

#include <wx/filefn.h>

#include "dsp/conversions.h"
#include "dsp/fir_filter.h"
#include "gui/bode/bodeaxes.h"
#include "gui/bode/bodecanvas.h"
#include "gui/bode/bodetraces.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/gui_paths.h"
#include "model/gui_settings.h"
#include "model/names.h"
#include "support/devicetree.h"
#include "support/guitest.h"
#include "tests/gui/bode/bodepage.h"
#include "widgets/law.h"
#include "widgets/resprov.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The default device name in Open. Band, Xover and Geq build their paths under it, so they don't
// reach a device opened under another name.
const wxString kDevice = "1234ABCD";

// A colour within `tol` of `c` within `radius` pixels of (x, y).
bool ColourNear(const wxImage& img, double x, double y, const wxColour& c, int radius = 2, int tol = 40)
{
    // Searches a square of 2 * radius + 1 pixels a side around the rounded point, 25 pixels at the
    // default radius. One match is enough, which absorbs rounding and soft line edges.
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (guitest::Near(guitest::PixelAt(img, int(std::lround(x)) + dx, int(std::lround(y)) + dy), c,
                              tol))
                return true;
    return false;
}

// Shared setup for the canvas tests. Open adds a device, selects it and puts a canvas on a page's
// filter systems; a test then writes to the tree through Set or sends mouse events, and reads the
// outcome from Compute, Shot or Get. Open comes first, because the view, frame and handle helpers
// use the canvas without a null check.
class BodeCanvasTest : public guitest::DeviceTreeTest {
protected:
    // Leaves room for the largest canvas opened here, 820 by 520.
    wxSize FrameSize() const override { return wxSize(840, 540); }

    void SetUp() override
    {
        // The base class goes first, since the proxies and the settings built below work on the
        // tree it prepares.
        DeviceTreeTest::SetUp();
        guitest::LoadTheme();
        shell = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*shell);
        admin = std::make_unique<gum::Proxy>();
        // Level 8 lies above the levels 3 and 7 that tests put on elements and properties, so Set
        // and Get keep working on items the canvas may not read or write.
        admin->SetLevel(8);
        BuildAnalyserTree();
    }

    void TearDown() override
    {
        // The canvas goes before the page, because it was given plain pointers to systems the page
        // owns. The proxies go before the base class takes its tree down.
        delete canvas;
        canvas = nullptr;
        page.reset();
        admin.reset();
        shell.reset();
        DeviceTreeTest::TearDown();
    }

    // /Local/GUI/Analyser and its two folders, as an analyser bridge makes them.
    void BuildAnalyserTree()
    {
        gum::Error err;
        auto add = [&](const gum::Path& p, int type) {
            EXPECT_TRUE(shell->AddProperty(p.ElementPath(), type, p.GetProperty().Text(), wxString(), &err))
                << p.ToString() << " " << err.GetMessage();
        };
        // The parent folder is listed ahead of its two subfolders, and all three come before the
        // properties that are added to them.
        for (const gum::Path* p : {&PathAnalyser, &PathSpectrum, &PathTransfer})
            EXPECT_TRUE(shell->AddElement(p->ElementPath(), wxString(), &err)) << err.GetMessage();
        add(PathAnalyserRun, gum::kTypeBool);
        add(PathAnalyserMode, gum::kTypeInt32);
        add(PathAnalyserFreeze, gum::kTypeBool);
        add(PathSpectrumScaleTop, gum::kTypeFloat64);
        add(PathSpectrumFrequency, gum::kTypeVectorFloat32);
        add(PathSpectrumMagnitude, gum::kTypeVectorFloat32);
        add(PathTransferScaleRef, gum::kTypeFloat64);
        add(PathTransferInvert, gum::kTypeBool);
        add(PathTransferCoherenceThreshold, gum::kTypeFloat32);
        for (const gum::Path* p : {&PathTransferFrequency, &PathTransferMagnitude, &PathTransferPhase,
                                   &PathTransferGroupDelay, &PathTransferCoherence})
            add(*p, gum::kTypeVectorFloat32);
    }

    // A device of the model, selected, with the channel selected, and a
    // canvas of the mode on it.
    void Open(int mode, int modelIndex, double rate = 96000, int channel = 0, wxSize size = wxSize(800, 500),
              const wxString& name = kDevice)
    {
        ASSERT_FALSE(AddDevice(modelIndex, name).IsRoot());
        // The device has its rate before it is selected and before the canvas is built with the
        // same number, so tree and canvas agree from the start.
        SetRateIndex(name, rate);
        gum::Tree* tree = gum::Tree::Get();
        tree->SetVariable(kNameSelectedDevice, gum::Intern(name));
        // Mode 0 shows an input and the other modes an output. The side that is not shown stays on
        // its first channel.
        tree->SetVariable(kNameSelectedChnIn, kNameIn[mode == 0 ? channel : 0]);
        tree->SetVariable(kNameSelectedChnOut, kNameOut[mode == 0 ? 0 : channel]);
        // The page comes first because the canvas takes pointers to its systems; the page then
        // gets the canvas in return.
        page = std::make_unique<bodetest::Page>(mode, rate);
        canvas = new glCanvas(panel, mode, rate, page->system.get(), page->sibling.get());
        page->canvas = canvas;
        // Crossover mode (2) opens on -48 to +6 dB, the others on -36 to +18 dB. Tests that place
        // handles or curves relative to the axis depend on this choice.
        const AxisRange& mag = mode == 2 ? MagnitudeRanges[5] : MagnitudeRanges[2];
        canvas->magMin = mag.minimum;
        canvas->magMax = mag.maximum;
        canvas->magDivisions = mag.divisions;
        canvas->magTickValues = mag.tickValues;
        // The canvas keeps its labels as UTF-8 strings. They are appended, so this code counts on
        // a newly made canvas with empty lists.
        for (const auto& l : mag.tickLabels)
            canvas->magTickLabels.push_back(l.utf8_string());
        const AxisRange& gd = GroupDelayRanges[0];
        canvas->gdMin = gd.minimum;
        canvas->gdMax = gd.maximum;
        canvas->gdDivisions = gd.divisions;
        canvas->gdTickValues = gd.tickValues;
        for (const auto& l : gd.tickLabels)
            canvas->gdTickLabels.push_back(l.utf8_string());
        canvas->SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));
        // Sized after the axis fields are filled. The size is asserted next, as the tests work
        // with window pixels.
        Resize(size);
        ASSERT_EQ(canvas->width, size.x);
        ASSERT_EQ(canvas->height, size.y);
        // Last, when the page knows its canvas and the canvas has its rate, axes and size.
        page->Load();
    }

    void SetRateIndex(const wxString& name, double rate)
    {
        // The tree holds the rate as a table index and not in hertz.
        const int index = SampleRateToIndex(static_cast<int>(rate));
        Set(Dev(name, "Settings/Audio Sync", "Sample rate"), int32_t(index));
    }

    static gum::Path Dev(const wxString& device, const wxString& rel, const wxString& prop)
    {
        return gum::Path("/Global/Project/Devices/" + device + "/" + rel, prop);
    }
    static gum::Path Band(int mode, int chn, int band, const char* prop)
    {
        // Channels and bands count from 0 here but from A or 1 in the tree: mode 0, channel 1,
        // band 4 gives "Audio/Inputs/In B/PEQ/Band 5". Modes other than 0 address an output.
        const wxString c = mode == 0
                               ? wxString::Format("Audio/Inputs/In %c/PEQ/Band %d", 'A' + chn, band + 1)
                               : wxString::Format("Audio/Outputs/Out %d/PEQ/Band %d", chn + 1, band + 1);
        return Dev(kDevice, c, prop);
    }
    static gum::Path Xover(int chn, bool high, const char* prop)
    {
        return Dev(
            kDevice,
            wxString::Format("Audio/Outputs/Out %d/X-over/%s", chn + 1, high ? "High-pass" : "Low-pass"),
            prop);
    }
    static gum::Path Geq(int chn, const char* prop)
    {
        return Dev(kDevice, wxString::Format("Audio/Inputs/In %c/GEQ", 'A' + chn), prop);
    }

    template <typename T>
    bool Set(const gum::Path& p, const T& v)
    {
        gum::Error err;
        // Returns true when the write was accepted as a change. A value equal to the stored one
        // gives false without failing the test; any other refusal is reported as a failure. T
        // comes from the argument, which is why callers cast to int32_t or int8_t.
        const bool ok = gum::GuardedSet<T>(gum::Tree::Get(), admin->GetLevel(), admin.get(), p,
                                           &gum::Property::SetValue, v, &err);
        if (!ok && err.GetCode() != gum::kValueUnchanged)
            ADD_FAILURE() << p.ToString() << ": " << err.GetMessage();
        return ok;
    }
    template <typename T>
    T Get(const gum::Path& p)
    {
        // Starts as zero or false, so a failed read returns a defined value besides the reported
        // failure.
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), admin->GetLevel(), p, &gum::Property::GetValue, v))
            << p.ToString();
        return v;
    }
    void SetBand(int mode, int chn, int band, int type, double hz, double gain, double q, bool enable = true)
    {
        // Enable is written last, so a band that was off comes on with its final type, frequency,
        // gain and Q.
        Set(Band(mode, chn, band, "Type"), int32_t(type));
        Set(Band(mode, chn, band, "Frequency"), hz);
        Set(Band(mode, chn, band, "Gain"), gain);
        Set(Band(mode, chn, band, "Q"), q);
        Set(Band(mode, chn, band, "Enable"), enable);
    }
    void SetView(const char* prop, bool on)
    {
        // Works on a copy of the canvas's own options path, so the option is written where this
        // canvas looks for it, whatever its mode.
        gum::Path p = canvas->viewOptionsPath;
        p.SetProperty(gum::Intern(prop));
        // Set returns false for an unchanged value, so an option that already has the wanted state
        // is accepted by reading it back.
        ASSERT_TRUE(Set(p, on) || Get<bool>(p) == on) << prop;
    }

    const glCanvas::Frame& Compute()
    {
        // The result refers to data held by the canvas. A value that must survive the next Compute
        // or Shot has to be copied out first, as DrawingTable does with its curve heights.
        canvas->ComputeFrame();
        return canvas->LastFrame();
    }
    wxImage Shot() { return guitest::Capture(canvas); }
    // Sizes the canvas and waits (bounded) until its size event has run: GTK
    // delivers it from its frame clock, not inside SetSize.
    void Resize(wxSize size)
    {
        canvas->SetSize(0, 0, size.x, size.y);
        EXPECT_TRUE(guitest::WaitFor([&] { return canvas->width == size.x && canvas->height == size.y; }))
            << "no size event within " << guitest::kWaitMs << " ms";
    }

    // The y of the total curve of a view at grid point i.
    static double CurveY(const glCanvas::Curve& c, int i)
    {
        // Counts points across the strips, as a curve may be broken into several; xy holds x and y
        // in turn. With strips of 3 and 4 points, i = 4 is the second point of the second strip,
        // its xy[3]. Past the end the result is NAN, which makes a following EXPECT_NEAR fail.
        int k = 0;
        for (const auto& s : c.strips)
            for (std::size_t j = 0; j + 1 < s.xy.size(); j += 2, ++k)
                if (k == i)
                    return s.xy[j + 1];
        return NAN;
    }
    static int GridIndexOf(double hz)
    {
        // Inverse of the grid, which has 500 points spaced evenly in log frequency from 10 Hz to
        // 24 kHz, a ratio of 2400. For 1000 Hz: 2 / 3.3802 * 499 = 295.25, so index 295.
        return int(std::lround(std::log10(hz / 10) / std::log10(2400.0) * 499));
    }
    const glCanvas::Handle* HandleOf(int index)
    {
        // Null means the last frame has no handle for that filter. The pointer leads into the
        // frame's list, so it should not be kept across another Compute.
        for (const auto& h : canvas->LastFrame().handles)
            if (h.index == index)
                return &h;
        return nullptr;
    }
    wxPoint PosOf(int index)
    {
        // Rounded to whole pixels, because mouse events carry integer positions. The tests compute
        // a frame before relying on it after a band has moved.
        const auto p = canvas->handlePos[index];
        return wxPoint(int(std::lround(p.first)), int(std::lround(p.second)));
    }

    // shell builds the local settings and the analyser folders; admin is the high-level identity
    // behind Set and Get.
    std::unique_ptr<gum::Proxy> shell, admin;
    std::unique_ptr<bodetest::Page> page;
    // A child window of the panel held by plain pointer. A test that replaces it must delete the
    // old one itself; TearDown deletes the last.
    glCanvas* canvas = nullptr;
};

// --- grid and systems -----------------------------------------------------------

TEST_F(BodeCanvasTest, GridAndPerChannelSystemsOfEachMode)
{
    Open(0, 0);
    // Neighbouring grid points differ by a factor of 2400^(1/499), about 1.6 percent. Index 249
    // lies just short of the middle: 10 * 2400^(249/499) is about 486 Hz.
    EXPECT_NEAR(canvas->gridFrequencies[0], 10.0, 1e-12);
    EXPECT_NEAR(canvas->gridX[0], 0.0, 1e-12);
    EXPECT_NEAR(canvas->gridFrequencies[249], 486.0, 1.0);
    EXPECT_NEAR(canvas->gridFrequencies[499], 24000.0, 1e-6);
    EXPECT_NEAR(canvas->gridX[499], 1.0, 1e-12);

    // Model 0 has two inputs, yet four systems exist: their number follows the mode, while the
    // model sets channelCount.
    ASSERT_EQ(canvas->channelSystems.size(), 4u);
    // An input system holds 30 graphic bands followed by 12 parametric ones, so band b is filter
    // 30 + b. These are the frequencies the parametric bands start with.
    static const double bellHz[12] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
    for (const auto& s : canvas->channelSystems) {
        ASSERT_EQ(s->GetFilterCount(), 42);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(s->GetFilter(30 + i)->GetType(), kFilterBellSymm);
            // Filters store frequency as a fraction of the sample rate, so it is multiplied by
            // 96000 to compare in hertz.
            EXPECT_NEAR(s->GetFilter(30 + i)->GetNormFrequency() * 96000, bellHz[i], 1e-6);
        }
    }
    delete canvas;
    canvas = new glCanvas(panel, 1, 96000, page->system.get(), nullptr);
    ASSERT_EQ(canvas->channelSystems.size(), 8u);
    // An output system has 14 filters: the twelve parametric bands at 0 to 11, then the two
    // crossover sections from index 12.
    EXPECT_EQ(canvas->channelSystems[7]->GetFilterCount(), 14);
    EXPECT_EQ(canvas->channelSystems[7]->GetFilter(12)->GetXoverType(), 3);
    delete canvas;
    canvas = new glCanvas(panel, 2, 96000, page->system.get(), nullptr);
    ASSERT_EQ(canvas->channelSystems.size(), 8u);
    // Crossover mode keeps just the two sections, high-pass at index 0 and low-pass at index 1.
    EXPECT_EQ(canvas->channelSystems[0]->GetFilterCount(), 2);
}

// --- drawing ----------------------------------------------------------------------

TEST_F(BodeCanvasTest, PointCountsPerViewAndRate)
{
    struct Case {
        double rate;
        // Below 44.1 kHz's half rate of 22050 Hz lie grid points 0 to 493, which is 494: magnitude
        // has one more, phase exactly these, group delay one fewer. At 48 kHz point 499 sits on
        // half the rate, so 499 lie below it and the same pattern gives 500, 499 and 498. At 96
        // kHz the whole grid is below half the rate.
        int mag, phase, gd;
    };
    // At 44.1 kHz 5.44 points' worth of the axis lie past half the rate.
    const Case cases[] = {{44100, 495, 494, 493}, {48000, 500, 499, 498}, {96000, 500, 500, 500}};
    Open(1, 1, 44100);
    SetView("Phase", true);
    SetView("Group delay", true);
    SetBand(1, 0, 3, kFilterNotch, 1000, 0, 5);  // a notch: -inf dB on a grid point stays finite
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        canvas->SetSampleRate(c.rate);
        page->Load();
        const auto& f = Compute();
        // Fatal, since the next lines index all three views.
        ASSERT_EQ(f.views.size(), 3u);
        EXPECT_EQ(f.views[0].total.Points(), std::size_t(c.mag));
        EXPECT_EQ(f.views[1].total.Points(), std::size_t(c.phase));
        EXPECT_EQ(f.views[2].total.Points(), std::size_t(c.gd));
        // Four floats per curve point, room for two x, y pairs: 495 points make 1980 floats.
        EXPECT_EQ(f.views[0].totalFill.size(), std::size_t(c.mag) * 4);
        for (const auto& v : f.views)
            for (const auto& s : v.total.strips)
                for (float y : s.xy)
                    ASSERT_TRUE(std::isfinite(y));
    }
}

// Views share the canvas height equally, and the text shrinks with the height of one view.
TEST_F(BodeCanvasTest, LayoutOfViewsAndText)
{
    Open(0, 1, 96000, 0, wxSize(600, 300));
    struct Case {
        bool mag, phase, gd;
        int views, viewHeight;
        double textScale;
    };
    // With every view switched off the magnitude view is still shown. The scale is (view height -
    // 15) / 150, capped at 1: a height of 300 gives 1.9 and so 1.0, while three views of 100 give
    // 85 / 150.
    const Case cases[] = {{false, false, false, 1, 300, 1.0}, {true, true, true, 3, 100, 85.0 / 150}};
    for (const Case& c : cases) {
        SetView("Magnitude", c.mag);
        SetView("Phase", c.phase);
        SetView("Group delay", c.gd);
        const auto& f = Compute();
        ASSERT_EQ(f.views.size(), std::size_t(c.views));
        EXPECT_EQ(f.views[0].view, glCanvas::kMagnitudeView);
        EXPECT_EQ(canvas->viewHeight, c.viewHeight);
        EXPECT_DOUBLE_EQ(canvas->textScale, c.textScale);
    }
    SetView("Magnitude", true);
    SetView("Phase", false);
    SetView("Group delay", false);
    // One view of 150 pixels has a text scale of 135 / 150 = 0.9.
    Resize(wxSize(600, 150));
    Compute();
    EXPECT_EQ(canvas->fontPixels, 13);
    // Under 15 px and with no plot width nothing divides by zero.
    Resize(wxSize(10, 10));
    const auto& tiny = Compute();
    // A height of 10 gives (10 - 15) / 150, which is negative; the label positions must stay
    // finite all the same.
    EXPECT_LT(canvas->textScale, 0);
    EXPECT_TRUE(std::isfinite(canvas->freqLabelX[5]));
    EXPECT_EQ(tiny.halfWidth, 0.0);
    const wxImage img = Shot();  // draws without GL errors or crashes
    EXPECT_TRUE(img.IsOk());
}

// The channel count depends on the device model and on whether the mode shows inputs or outputs.
// Crossover mode counts outputs, as mode 1 does.
TEST_F(BodeCanvasTest, ChannelCountsPerModel)
{
    struct Case {
        int mode, model, count;
    };
    const Case cases[] = {{0, 0, 2}, {0, 1, 4}, {0, 4, 4}, {1, 0, 6}, {1, 1, 8}, {1, 4, 4}, {2, 4, 4}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " model " << c.model);
        // The old canvas goes before the page whose systems it points to; Open then builds both
        // anew.
        delete canvas;
        canvas = nullptr;
        page.reset();
        // Earlier devices stay in the tree during the test, so each case needs its own name, AB00
        // onwards.
        Open(c.mode, c.model, 96000, 0, wxSize(400, 300), wxString::Format("AB%02d", n++));
        Compute();
        EXPECT_EQ(canvas->channelCount, c.count);
    }
}

// One output channel is taken through a chain of changes. Later steps build on the bands, axis
// limits and view options left by earlier ones, so the order of the blocks matters.
TEST_F(BodeCanvasTest, DrawingTable)
{
    Open(1, 1);
    SetBand(1, 0, 2, kFilterBellSymm, 1000, 6, 2.5);
    SetBand(1, 0, 4, kFilterHighpass2, 200, 0, 0.7);
    Set(Xover(0, true, "Enable"), true);
    const auto& plain = Compute();
    // Taken as plain numbers now, because the frame behind the reference changes with later
    // computations.
    const double zeroAt10k = CurveY(plain.views[0].total, GridIndexOf(10000));
    const double bellPeak = CurveY(plain.views[0].total, GridIndexOf(1000));
    EXPECT_NEAR(bellPeak, 6, 0.3);
    SetBand(1, 0, 6, kFilterBellSymm, 16000, 15, 4);  // above an axis that ends at +12 dB
    // Set on the canvas directly and not through the tree; the next Compute picks it up.
    canvas->magMax = 12;

    // A selected bell fills to the 0 dB line, a high-pass to -300 dB.
    page->system->SelectFilter(2);
    EXPECT_EQ(Compute().views[0].selectedFillBase, 0.0);
    page->system->SelectFilter(4);
    EXPECT_EQ(Compute().views[0].selectedFillBase, -300.0);

    // A gain above the axis sits at magMax with an up arrow.
    page->system->UnselectFilter();
    Compute();
    // In output mode a handle's index is the band index, so 6 is the band at +15 dB. It is held at
    // the axis top of 12 and flagged, while band 2 at about +6 dB lies inside and is not.
    const auto* high = HandleOf(6);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->y, 12.0);
    EXPECT_EQ(high->outOfRange, 1);
    EXPECT_EQ(HandleOf(2)->outOfRange, 0);

    // "Gain" with -6 dB moves magnitude curves and handles, not the phase.
    SetView("Phase", true);
    // Raises the top to 18 dB again before the heights used for comparison are taken.
    canvas->magMax = 18;
    // The three heights are copied out of this frame before the gain changes, so they can be
    // compared with the frame after it.
    const auto& pre = Compute();
    const double phaseBefore = CurveY(pre.views[1].total, GridIndexOf(1000));
    const double magBefore = CurveY(pre.views[0].total, GridIndexOf(1000));
    const double handleBefore = HandleOf(2)->y;
    Set(Dev(kDevice, "Audio/Outputs/Out 1/Gain", "Gain"), -6.0);
    SetView("Gain", true);
    const auto& gained = Compute();
    EXPECT_NEAR(CurveY(gained.views[0].total, GridIndexOf(1000)), magBefore - 6, 1e-3);
    EXPECT_NEAR(HandleOf(2)->y, handleBefore - 6, 1e-3);
    // A gain in dB is a positive factor on the response. It changes the magnitude but cannot turn
    // the phase, hence the much tighter tolerance.
    EXPECT_NEAR(CurveY(gained.views[1].total, GridIndexOf(1000)), phaseBefore, 1e-9);
    SetView("Gain", false);

    // Wrapped phase: the high-pass section of the crossover turns the phase
    // past +-pi; the curve breaks there instead of drawing the jump.
    SetView("Phase unwrapped", false);
    const auto& wrapped = Compute();
    // More than one strip shows that the curve was broken. Within a strip neighbouring phases, at
    // odd positions in xy, may differ by at most pi; a wrap would be a step of nearly 2 pi.
    EXPECT_GT(wrapped.views[1].total.strips.size(), 1u);
    for (const auto& s : wrapped.views[1].total.strips)
        for (std::size_t j = 3; j < s.xy.size(); j += 2)
            EXPECT_LE(std::fabs(s.xy[j] - s.xy[j - 2]), kPi);
    SetView("Phase", false);

    // Pixels: total curve, selected curve and a handle box.
    const wxImage img = Shot();
    // gridX runs from 0 to 1 across the plot; MagnitudeToWindow turns it and a height in dB into
    // window pixels of the captured image.
    const auto [tx, ty] = canvas->MagnitudeToWindow(canvas->gridX[GridIndexOf(10000)], zeroAt10k);
    EXPECT_TRUE(ColourNear(img, tx, ty, wxColour(254, 142, 0)))
        << guitest::Str(guitest::PixelAt(img, tx, ty));
    page->system->SelectFilter(2);
    const wxImage sel = Shot();
    const auto& sf = canvas->LastFrame();
    // 1600 Hz is index 325, away from the handle at 1000 Hz (index 295), so the selected curve is
    // not looked for under its own box.
    const int i15 = GridIndexOf(1600);
    const auto [sx, sy] = canvas->MagnitudeToWindow(canvas->gridX[i15], CurveY(sf.views[0].selected, i15));
    EXPECT_TRUE(ColourNear(sel, sx, sy, wxColour(0, 163, 224)))
        << guitest::Str(guitest::PixelAt(sel, sx, sy));
    // The selected handle's box: a white outline around a darker fill.
    const double half = (3 * canvas->textScale + sf.handleFontSize) / 2;
    EXPECT_TRUE(ColourNear(sel, PosOf(2).x - half, PosOf(2).y - half / 2, *wxWHITE, 1, 100));
    EXPECT_FALSE(ColourNear(sel, PosOf(2).x - half + 3, PosOf(2).y - half / 2, *wxWHITE, 0, 60));
}

// A narrow cut on a low graph (the input page in a 1024 x 700 window): the
// dip is shallower than the band boxes are high, and the boxes of the bands
// beside it (200 and 315 Hz at 0 dB) and its own stand over it. The curve
// must still be seen along the whole dip; the selected band's box, being
// edited, stays on top of it.
TEST_F(BodeCanvasTest, NarrowCutShowsPastTheBandBoxes)
{
    Open(0, 1, 48000, 0, wxSize(680, 160));
    SetBand(0, 0, 1, kFilterBellSymm, 250, -4.5, 4);
    // Without a selection the total curve must be visible in orange, with one the selected curve
    // in blue.
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected ? "band selected" : "no band selected");
        if (selected)
            page->system->SelectFilter(1);
        const wxImage img = Shot();
        const auto& fr = canvas->LastFrame();
        const glCanvas::Curve& curve = selected ? fr.views[0].selected : fr.views[0].total;
        const wxColour colour = selected ? wxColour(0, 163, 224) : wxColour(254, 142, 0);
        int seen = 0, points = 0;
        // 180 to 350 Hz are grid points 185 to 228, a span that covers the dip and the
        // neighbouring boxes at 200 and 315 Hz.
        for (int i = GridIndexOf(180); i <= GridIndexOf(350); ++i) {
            const double db = CurveY(curve, i);
            if (db > -0.5)
                continue;  // where the curve meets the 0 dB line
            const auto [x, y] = canvas->MagnitudeToWindow(canvas->gridX[i], db);
            const double hx = PosOf(1).x, hy = PosOf(1).y;
            // Half the box side plus 2 pixels, so that its outline is left out too.
            const double half = (3 * canvas->textScale + fr.handleFontSize) / 2 + 2;
            if (selected && std::fabs(x - hx) < half && std::fabs(y - hy) < half)
                continue;  // under the edited band's own box
            ++points;
            if (ColourNear(img, x, y, colour, 1, 60))
                ++seen;
            else
                ADD_FAILURE() << "curve hidden at " << canvas->gridFrequencies[i] << " Hz, " << db
                              << " dB: " << guitest::Str(guitest::PixelAt(img, int(x), int(y)));
        }
        // Keeps the test from passing on nothing: if every point were skipped, seen and points
        // would both be 0 and equal.
        EXPECT_GT(points, 10);
        EXPECT_EQ(seen, points);
    }
}

TEST_F(BodeCanvasTest, GroupCurvesOnlyWhileTheChannelHasAGroup)
{
    Open(0, 1);
    // Shapes In B while In A is the selected channel, so a peak at 300 Hz in the group curve can
    // be traced to In B.
    SetBand(0, 1, 0, kFilterBellSymm, 300, 9, 1);
    EXPECT_TRUE(Compute().views[0].group.empty());  // every group is -1
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In A"), int8_t(2));
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In B"), int8_t(2));
    const auto& f = Compute();
    // Both channels are in group 2, but the selected one is not repeated among the group curves,
    // which leaves channel 1 alone.
    ASSERT_EQ(f.views[0].group.size(), 1u);
    EXPECT_EQ(f.views[0].group[0].channel, 1);
    EXPECT_NEAR(CurveY(f.views[0].group[0].line, GridIndexOf(300)), 9, 0.3);
    // In B keeps group 2. What counts is the selected channel's group, and -1 means none.
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In A"), int8_t(-1));
    EXPECT_TRUE(Compute().views[0].group.empty());
    // A channel variable that names no channel draws no other channels.
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In A"), int8_t(2));
    // The group settings would still give a curve for In A, so an empty list here comes from the
    // unknown channel name.
    gum::Tree::Get()->SetVariable(kNameSelectedChnIn, gum::Intern("In Z"));
    EXPECT_TRUE(Compute().views[0].group.empty());
}

// --- binding ------------------------------------------------------------------

TEST_F(BodeCanvasTest, BandChangesReachTheChannelSystems)
{
    Open(0, 1);
    // In B is not the selected channel, and no frame is computed before the checks: the write
    // itself must bring the change into channelSystems[1]. Band 4 is filter 34, after the 30
    // graphic ones.
    Set(Band(0, 1, 4, "Frequency"), 777.0);
    Set(Band(0, 1, 4, "Enable"), true);
    const Filter* f = canvas->channelSystems[1]->GetFilter(34);
    EXPECT_NEAR(f->GetNormFrequency() * 96000, 777.0, 1e-3);
    EXPECT_TRUE(f->IsEnabled());
    Set(Band(0, 1, 4, "Type"), int32_t(kFilterHighShelf2));
    // Looked up again and not read through f, as a change of type may put another filter object in
    // this place.
    EXPECT_EQ(canvas->channelSystems[1]->GetFilter(34)->GetType(), kFilterHighShelf2);
}

// The view option acts on the canvas's copies of the filters and leaves each channel's own GEQ
// Enable in the tree alone, which is how the earlier state can come back.
TEST_F(BodeCanvasTest, GeqViewOptionSwitchesTheGraphicFilters)
{
    Open(0, 1);
    Set(Geq(0, "Enable"), true);
    Set(Geq(2, "Enable"), true);
    // Adds up the enabled flags of filters 0 to 29, the graphic bands of an input system.
    auto enabledBands = [&](int chn) {
        int n = 0;
        for (int i = 0; i < 30; ++i)
            n += canvas->channelSystems[chn]->GetFilter(i)->IsEnabled();
        return n;
    };
    // In A and In C have their equaliser on, so after the option goes off and on again the four
    // counts must be 30, 0, 30 and 0, not 30 for all.
    EXPECT_EQ(enabledBands(0), 30);
    SetView("GEQ", false);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(enabledBands(c), 0) << c;
    SetView("GEQ", true);
    EXPECT_EQ(enabledBands(0), 30);
    EXPECT_EQ(enabledBands(1), 0);
    EXPECT_EQ(enabledBands(2), 30);
    EXPECT_EQ(enabledBands(3), 0);
}

// Filters hold frequency relative to the sample rate, so a change of rate must rescale them or the
// curves would move along the axis.
TEST_F(BodeCanvasTest, DeviceSwitchKeepsFrequenciesInHertz)
{
    Open(1, 1, 96000);
    ASSERT_FALSE(AddDevice(1, "FEED0048").IsRoot());
    SetRateIndex("FEED0048", 48000);
    // Selecting the device is enough: the canvas takes over its rate during this call.
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("FEED0048"));
    EXPECT_EQ(canvas->sampleRate, 48000);
    const double n48 = canvas->channelSystems[3]->GetFilter(5)->GetNormFrequency();
    const double s48 = page->system->GetFilter(5)->GetNormFrequency();
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern(kDevice));
    EXPECT_EQ(canvas->sampleRate, 96000);
    // The same frequency in hertz is half the fraction at twice the rate: 480 Hz is 0.01 at 48 kHz
    // and 0.005 at 96 kHz. Output 4 is not selected, so unselected channels are covered as well as
    // the page's own system.
    EXPECT_NEAR(canvas->channelSystems[3]->GetFilter(5)->GetNormFrequency(), n48 / 2, 1e-12);
    EXPECT_NEAR(page->system->GetFilter(5)->GetNormFrequency(), s48 / 2, 1e-12);
    // No device selected: 96 kHz.
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern("FEED0048"));
    // The 48 kHz device was selected just before, so 96000 cannot be a value left over from it.
    gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::PathName());
    EXPECT_EQ(canvas->sampleRate, 96000);
}

TEST_F(BodeCanvasTest, AnalyserTracesFreezeAndScales)
{
    Open(0, 1);
    // Run is turned off first so that turning it on is a real change; Set returns false for an
    // unchanged value and the assertion below would fail.
    Set(PathAnalyserRun, false);
    Set(PathAnalyserFreeze, false);
    Set(PathAnalyserMode, int32_t(0));
    ASSERT_TRUE(Set(PathAnalyserRun, true));
    // Mode 0 feeds the spectrum trace; mode 1, used in ScreenshotOutput, feeds the transfer trace.
    EXPECT_TRUE(canvas->spectrum->enabled);
    EXPECT_FALSE(canvas->tfn->enabled);
    Set(PathSpectrumFrequency, gum::FloatVector{100, 200});
    Set(PathSpectrumMagnitude, gum::FloatVector{60, 70});
    EXPECT_EQ(canvas->spectrum->levels, (std::vector<float>{60, 70}));
    // While frozen, writes still reach the tree but not the traces: the old levels stay and the
    // coherence list remains empty.
    Set(PathAnalyserFreeze, true);
    Set(PathSpectrumMagnitude, gum::FloatVector{1, 2});
    Set(PathTransferCoherence, gum::FloatVector{50});
    EXPECT_EQ(canvas->spectrum->levels, (std::vector<float>{60, 70}));
    EXPECT_TRUE(canvas->tfn->coherences.empty());
    Set(PathAnalyserFreeze, false);
    // A fresh write after the freeze ends; the check is about new data getting through again.
    Set(PathSpectrumMagnitude, gum::FloatVector{3, 4});
    EXPECT_EQ(canvas->spectrum->levels, (std::vector<float>{3, 4}));

    Set(PathSpectrumScaleTop, 100.0);
    // The trace spans the 54 dB of the open magnitude axis below its top: 100 - 54 = 46.
    EXPECT_FLOAT_EQ(canvas->spectrum->traceMin, 46.0f);
    EXPECT_FLOAT_EQ(canvas->spectrum->traceMax, 100.0f);
    Set(PathTransferScaleRef, 10.0);
    // The limits are the axis ends less the reference: -36 - 10 = -46 and 18 - 10 = 8.
    EXPECT_FLOAT_EQ(canvas->tfn->traceMin, -46.0f);
    EXPECT_FLOAT_EQ(canvas->tfn->traceMax, 8.0f);
}

TEST_F(BodeCanvasTest, UserLevelsHideAndLockBands)
{
    Open(1, 1);
    SetBand(1, 0, 2, kFilterBellSymm, 1000, 3, 2);
    SetBand(1, 0, 5, kFilterBellSymm, 4000, 3, 2);
    // ElementPath leaves the property out, so the level applies to the band as a whole.
    gum::Path hidden = Band(1, 0, 2, "").ElementPath();
    gum::Path locked = Band(1, 0, 5, "").ElementPath();
    // The canvas works below level 3, so it cannot read the first band or write the second. The
    // test itself still can, at level 8.
    ASSERT_TRUE(admin->SetElementReadLevel(hidden, 3));
    ASSERT_TRUE(admin->SetElementWriteLevel(locked, 3));
    Compute();
    EXPECT_EQ(HandleOf(2), nullptr);
    // The locked band is readable, so it keeps its handle; the next steps need its position.
    ASSERT_NE(HandleOf(5), nullptr);
    // Its old position picks nothing.
    canvas->handlePos[2] = {200, 200};
    guitest::LeftDown(canvas, wxPoint(200, 200));
    EXPECT_FALSE(page->system->HasSelection());
    guitest::LeftUp(canvas, wxPoint(200, 200));
    // The locked band is picked but not dragged.
    const wxPoint p = PosOf(5);
    // Moves left and up, which on an unlocked band would lower the frequency and raise the gain.
    guitest::Drag(canvas, p, p + wxPoint(-40, -40));
    EXPECT_TRUE(page->system->HasSelection());
    EXPECT_EQ(page->system->GetSelected(), 5);
    EXPECT_FLOAT_EQ(Get<float>(Band(1, 0, 5, "Frequency")), 4000.0f);
    EXPECT_FLOAT_EQ(Get<float>(Band(1, 0, 5, "Gain")), 3.0f);
    // A hidden band counts as disabled in the channel's own copy.
    EXPECT_FALSE(canvas->channelSystems[0]->GetFilter(2)->IsEnabled());
}

// --- mouse --------------------------------------------------------------------

TEST_F(BodeCanvasTest, MouseTable)
{
    Open(0, 1);
    // Switches on every parametric band of In A, so that bands 3, 7 and 9 have handles the clicks
    // can pick.
    for (int b = 0; b < 12; ++b)
        Set(Band(0, 0, b, "Enable"), true);
    SetBand(0, 0, 2, kFilterBellSymm, 1000, 3, 2);
    Compute();
    const gum::Tree* tree = gum::Tree::Get();
    (void)tree;
    // The tree variable that names the selected input band; its text is empty when none is
    // selected.
    auto selectedVar = [] { return gum::LookupVariable(kNameSelectedPeqBandIn).Text(); };

    {
        SCOPED_TRACE("pick radius, ties and the band variable");
        const wxPoint click(300, 300);
        // Computed before handlePos is overwritten, since a later Compute would put the real
        // positions back.
        Compute();
        canvas->handlePos[3] = {click.x + 12.0, double(click.y)};
        guitest::LeftDown(canvas, click);
        guitest::LeftUp(canvas, click);
        // The radius is exclusive: a handle 12.0 pixels away is missed and one 11.9 away is
        // picked.
        EXPECT_FALSE(page->system->HasSelection());
        EXPECT_EQ(selectedVar(), "");
        canvas->handlePos[3] = {click.x + 11.9, double(click.y)};
        guitest::LeftDown(canvas, click);
        guitest::LeftUp(canvas, click);
        EXPECT_EQ(page->system->GetSelected(), 3);
        EXPECT_EQ(selectedVar(), "Band 4");
        guitest::LeftDown(canvas, wxPoint(5, 5));  // unselects
        guitest::LeftUp(canvas, wxPoint(5, 5));
        Compute();
        // Both handles are 5 pixels from the click (3 across, 4 down), and the lower index wins
        // the tie. Band 3 is moved 100 pixels off so that it does not compete.
        canvas->handlePos[7] = canvas->handlePos[9] = {click.x + 3.0, click.y + 4.0};
        canvas->handlePos[3] = {click.x + 100.0, double(click.y)};
        guitest::LeftDown(canvas, click);
        guitest::LeftUp(canvas, click);
        EXPECT_EQ(page->system->GetSelected(), 7);
        EXPECT_EQ(selectedVar(), "Band 8");
        guitest::LeftDown(canvas, wxPoint(5, 5));
        guitest::LeftUp(canvas, wxPoint(5, 5));
        EXPECT_EQ(selectedVar(), "");
    }

    struct LockCase {
        const char* lock;
        bool gainMoves, frequencyMoves;
    };
    const LockCase locks[] = {
        {nullptr, true, true}, {"Magnitude lock", false, true}, {"Frequency lock", true, false}};
    for (const LockCase& c : locks) {
        SCOPED_TRACE(c.lock ? c.lock : "no lock");
        // Resets the band for each case, as the drag of the previous one has moved it.
        SetBand(0, 0, 2, kFilterBellSymm, 1000, 3, 2);
        if (c.lock)
            Set(gum::Path("/Local/GUI/Bode", c.lock), true);
        Compute();
        const wxPoint p = PosOf(2);
        // A diagonal drag, right and up, so one gesture tries both gain and frequency and shows
        // which of them the lock holds.
        guitest::Drag(canvas, p, p + wxPoint(60, -40));
        // Comparing the result with the flag checks both directions: a free value must move by
        // more than 1 dB or 50 Hz, and a locked one must not.
        EXPECT_EQ(std::fabs(Get<float>(Band(0, 0, 2, "Gain")) - 3.0f) > 1, c.gainMoves);
        EXPECT_EQ(std::fabs(Get<float>(Band(0, 0, 2, "Frequency")) - 1000.0f) > 50, c.frequencyMoves);
        // The canvas's own copy of input A holds what the tree accepted.
        EXPECT_FLOAT_EQ(float(canvas->channelSystems[0]->GetFilter(32)->GetGainDb()),
                        Get<float>(Band(0, 0, 2, "Gain")));
        // The lock is a tree value that would carry over into the next case.
        if (c.lock)
            Set(gum::Path("/Local/GUI/Bode", c.lock), false);
    }

    {
        SCOPED_TRACE("Q arrows, mirrored arrow, ends of travel");
        page->listening = false;  // keep the canvas's value, not the tree's clamped one
        // Sets the Q on the page's filter, works out where its arrow is drawn, drags it by dx and
        // returns the new Q. side is 1 for the right arrow and -1 for the left.
        auto arrowDrag = [&](double q, int side, int dx) {
            page->system->SetQ(2, q);
            page->system->SelectFilter(2);
            Compute();
            const double W = canvas->width - canvas->leftMargin - 15;
            const double k = 17 * canvas->textScale / (2 * W);
            const double t = canvas->qLaw->ToPosition(QToBandwidth(q));
            // Distance from the handle to the arrow in pixels. With the law position t going from
            // 0 to 1, it grows from k + 0.005 to 0.085 of the plot width, so a wider band has its
            // arrows further out.
            const double a = (k + 0.005 + t * (0.08 - k)) * W;
            const auto [hx, hy] = canvas->handlePos[2];
            const wxPoint from(int(std::lround(hx + side * a)), int(std::lround(hy)));
            guitest::LeftDown(canvas, from);
            // Confirms that the press took hold of an arrow and not of the handle or the
            // background.
            EXPECT_EQ(canvas->dragMode, 2);
            guitest::Move(canvas, from + wxPoint(dx, 0), true);
            guitest::LeftUp(canvas, from + wxPoint(dx, 0));
            return page->system->GetFilter(2)->GetQ();
        };
        // Pulling either arrow outwards widens the band and lowers Q. The left one moves in mirror
        // image, so -20 on the left must match 20 on the right, within 5 percent for pixel
        // rounding.
        const double right = arrowDrag(2, 1, 20);
        const double left = arrowDrag(2, -1, -20);
        EXPECT_LT(right, 2.0);
        EXPECT_NEAR(left, right, 0.05 * right);
        // Drags far beyond the travel stop at its ends: about 0.106 for the widest band, 48 for
        // the narrowest.
        EXPECT_NEAR(arrowDrag(2, 1, 2000), 0.106, 0.002);
        EXPECT_EQ(arrowDrag(2, 1, -2000), 48.0);
        page->listening = true;
    }

    {
        SCOPED_TRACE("wheel");
        // One wheel step is a factor of 1.1: forwards 40 / 1.1 = 36.36, backwards 40 * 1.1 = 44. A
        // second step back would give 48.4 and is held at 48.
        Set(Band(0, 0, 2, "Q"), 40.0);
        page->system->SelectFilter(2);
        Compute();
        guitest::Wheel(canvas, PosOf(2), 120);
        EXPECT_NEAR(Get<float>(Band(0, 0, 2, "Q")), 36.36, 0.01);
        Set(Band(0, 0, 2, "Q"), 40.0);
        guitest::Wheel(canvas, PosOf(2), -120);
        EXPECT_NEAR(Get<float>(Band(0, 0, 2, "Q")), 44.0, 1e-4);
        guitest::Wheel(canvas, PosOf(2), -120);
        EXPECT_EQ(Get<float>(Band(0, 0, 2, "Q")), 48.0f);
        Set(gum::Path("/Local/GUI/Bode", "Q lock"), true);
        // Without the lock this step would bring 48 down to about 43.6.
        guitest::Wheel(canvas, PosOf(2), 120);
        EXPECT_EQ(Get<float>(Band(0, 0, 2, "Q")), 48.0f);
        Set(gum::Path("/Local/GUI/Bode", "Q lock"), false);
    }

    {
        SCOPED_TRACE("double click");
        SetBand(0, 0, 2, kFilterBellSymm, 1000, 9, 2);
        page->system->UnselectFilter();
        Compute();
        const double peak = CurveY(canvas->LastFrame().views[0].total, GridIndexOf(1000));
        EXPECT_NEAR(peak, 9, 0.5);
        // The press comes before the double click, as it does with a real mouse, so the handler
        // meets the state that the first click leaves behind.
        guitest::LeftDown(canvas, PosOf(2));
        guitest::LeftDClick(canvas, PosOf(2));
        EXPECT_FALSE(Get<bool>(Band(0, 0, 2, "Enable")));
        EXPECT_FALSE(page->system->GetFilter(2)->IsEnabled());
        // The tree, the page's filter and the drawn curve must all follow; the 9 dB peak falls
        // back to the 0 dB line.
        EXPECT_NEAR(CurveY(Compute().views[0].total, GridIndexOf(1000)), 0, 0.5);
    }

    {
        SCOPED_TRACE("refused write");
        // Also switches the band back on, which the double click above had disabled.
        SetBand(0, 0, 2, kFilterBellSymm, 1000, 3, 2);
        // Level 7 stops the canvas from writing the gain, while the test at level 8 still may.
        ASSERT_TRUE(admin->SetPropertyWriteLevel(Band(0, 0, 2, "Gain"), 7));
        // With the frequency held, the refused gain is the one value the drag could change.
        Set(gum::Path("/Local/GUI/Bode", "Frequency lock"), true);
        Compute();
        const wxPoint p = PosOf(2);
        guitest::Drag(canvas, p, p + wxPoint(0, -60));
        EXPECT_FLOAT_EQ(Get<float>(Band(0, 0, 2, "Gain")), 3.0f);
        // The drag edits the page's filter as well as the tree, so after a refusal the filter must
        // be back at the value the tree kept, and the curve with it.
        EXPECT_NEAR(page->system->GetFilter(2)->GetGainDb(), 3.0, 1e-6);
        EXPECT_NEAR(CurveY(Compute().views[0].total, GridIndexOf(1000)), 3, 0.3);
        Set(gum::Path("/Local/GUI/Bode", "Frequency lock"), false);

        // The wheel and the double click put the filter back too.
        ASSERT_TRUE(admin->SetPropertyWriteLevel(Band(0, 0, 2, "Q"), 7));
        ASSERT_TRUE(admin->SetPropertyWriteLevel(Band(0, 0, 2, "Enable"), 7));
        page->system->SelectFilter(2);
        Compute();
        guitest::Wheel(canvas, PosOf(2), -120);
        EXPECT_NEAR(page->system->GetFilter(2)->GetQ(), 2.0, 1e-6);
        guitest::LeftDown(canvas, PosOf(2));
        guitest::LeftDClick(canvas, PosOf(2));
        EXPECT_TRUE(page->system->GetFilter(2)->IsEnabled());
        EXPECT_TRUE(Get<bool>(Band(0, 0, 2, "Enable")));
    }
}

TEST_F(BodeCanvasTest, CrossoverModeIgnoresLocksAndTheCorner)
{
    // Channel 1 is Out 2, and filter 0 is its high-pass section, filter 1 its low-pass.
    Open(2, 4, 96000, 1);
    Set(Xover(1, true, "Enable"), true);
    Set(Xover(1, true, "Frequency"), 100.0);
    Set(Xover(1, false, "Enable"), true);
    Set(Xover(1, false, "Frequency"), 5000.0);
    // This lock stops a frequency drag in the input test; here the drag below must move the
    // frequency in spite of it.
    Set(gum::Path("/Local/GUI/Bode", "Frequency lock"), true);
    Compute();
    ASSERT_NE(HandleOf(0), nullptr);
    ASSERT_NE(HandleOf(1), nullptr);
    const wxPoint p = PosOf(0);
    guitest::Drag(canvas, p, p + wxPoint(80, 0));
    EXPECT_GT(Get<float>(Xover(1, true, "Frequency")), 150.0f);
    // The section that was not dragged stays where it was.
    EXPECT_FLOAT_EQ(Get<float>(Xover(1, false, "Frequency")), 5000.0f);

    // A click in the top-left corner picks no never-drawn handle; the drag
    // after it writes nothing.
    const float high = Get<float>(Xover(1, true, "Frequency"));
    // The drag crosses a good part of the plot, so a handle wrongly picked in the corner would
    // show up as a changed frequency.
    guitest::Drag(canvas, wxPoint(1, 1), wxPoint(300, 200));
    EXPECT_FALSE(page->system->HasSelection());
    EXPECT_FLOAT_EQ(Get<float>(Xover(1, false, "Frequency")), 5000.0f);
    EXPECT_FLOAT_EQ(Get<float>(Xover(1, true, "Frequency")), high);
}

// --- screenshots ------------------------------------------------------------------

TEST_F(BodeCanvasTest, ScreenshotInput)
{
    Open(0, 1, 96000, 0, wxSize(820, 520));
    SetView("Phase", true);
    SetView("Group delay", true);
    SetBand(0, 0, 0, kFilterHighpass2, 40, 0, 0.7);
    SetBand(0, 0, 3, kFilterBellSymm, 220, -6, 1.5);
    SetBand(0, 0, 7, kFilterBellSymm, 1800, 5, 2.5);
    SetBand(0, 0, 10, kFilterHighShelf2, 8000, -4, 0.7);
    Set(Geq(0, "Enable"), true);
    // Gains follow a sine of 4 dB, so neighbouring bands differ and the graphic equaliser is
    // recognisable in the picture.
    for (int i = 0; i < 30; ++i)
        Set(Geq(0, wxString::Format("Band %d", i + 1).utf8_str()), 4.0 * std::sin(i / 3.0));
    SetBand(0, 1, 5, kFilterBellSymm, 500, 8, 1);
    SetBand(0, 1, 9, kFilterLowShelf2, 120, 6, 0.7);
    // In A and In B share a group, which adds the curve of In B with its own two bands to the
    // picture.
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In A"), int8_t(1));
    Set(Dev(kDevice, "Audio/GUI/In Bode", "In B"), int8_t(1));
    page->system->SelectFilter(7);
    const wxImage img = Shot();
    // These checks on the frame run before the image comparison, so a missing view or group curve
    // is reported by name and not just as a different picture.
    EXPECT_EQ(canvas->LastFrame().views.size(), 3u);
    EXPECT_EQ(canvas->LastFrame().views[0].group.size(), 1u);
    // The wide radius allows for the text and outline of the box around the handle's centre.
    EXPECT_TRUE(ColourNear(img, PosOf(7).x, PosOf(7).y, wxColour(0, 163, 224), 12));
    EXPECT_TRUE(guitest::MatchesShot(img, "bode-input"));
}

TEST_F(BodeCanvasTest, ScreenshotOutput)
{
    Open(1, 1, 96000, 0, wxSize(820, 420));
    Set(Xover(0, true, "Enable"), true);
    Set(Xover(0, true, "Frequency"), 80.0);
    Set(Xover(0, false, "Enable"), true);
    Set(Xover(0, false, "Frequency"), 12000.0);
    SetBand(1, 0, 1, kFilterBellSymm, 63, 4, 2);
    SetBand(1, 0, 5, kFilterBellSymm, 700, -8, 3);
    SetBand(1, 0, 8, kFilterHighShelf2, 3000, 3, 0.7);
    gum::FloatVector f, m, p, g, c;
    for (int i = 0; i < 250; ++i) {
        // 250 points evenly spaced in log frequency from 20 Hz to 20 kHz, three decades.
        const float hz = 20.0f * std::pow(1000.0f, i / 249.0f);
        f.push_back(hz);
        // A ripple of 3 dB around -12 dB. Below 80 Hz the level falls by a further 12 dB per
        // octave, so at 40 Hz it is 12 dB lower.
        m.push_back(-12.0f + 3.0f * std::sin(i / 12.0f) - (hz < 80 ? 12.0f * std::log2(80 / hz) : 0.0f));
        p.push_back(0.5f * std::sin(i / 20.0f));
        g.push_back(0.002f);
        // The first 6 of each 40 points get a low coherence of 20 and the rest 90, so the trace
        // has recurring weak stretches.
        c.push_back(i % 40 < 6 ? 20.0f : 90.0f);
    }
    Set(PathAnalyserRun, true);
    Set(PathAnalyserMode, int32_t(1));
    Set(PathTransferFrequency, f);
    Set(PathTransferMagnitude, m);
    Set(PathTransferPhase, p);
    Set(PathTransferGroupDelay, g);
    Set(PathTransferCoherence, c);
    EXPECT_TRUE(canvas->tfn->enabled);
    const wxImage img = Shot();
    // The twelve parametric bands have handles in output mode; the two crossover sections,
    // although enabled, have none there.
    EXPECT_EQ(canvas->LastFrame().handles.size(), 12u);
    EXPECT_TRUE(guitest::MatchesShot(img, "bode-output"));
}

TEST_F(BodeCanvasTest, ScreenshotCrossoverWithFir)
{
    Open(2, 1, 44100, 0, wxSize(820, 420));
    std::vector<double> taps;
    for (int i = 0; i < 64; ++i) {
        // The centre lies between taps 31 and 32, so n is never zero and the division below is
        // always defined.
        const double n = i - 31.5;
        const double w = 0.54 - 0.46 * std::cos(2 * kPi * i / 63);
        // A Hamming-windowed sinc, a low-pass with its cutoff at 0.2 of the rate, 8820 Hz at 44.1
        // kHz. The taps are symmetric, which gives a constant delay of 31.5 samples.
        taps.push_back(w * std::sin(2 * kPi * 0.2 * n) / (kPi * n));
    }
    // The system takes ownership of the filter, which becomes index 2 behind the two crossover
    // sections.
    page->system->AddFilter(std::make_unique<FilterFIR>(FilterParams{true, 0, 0, 0}, taps));
    // Repeated after the filter is added, with the frequencies and rate that the canvas draws
    // with.
    page->system->SetGrid(canvas->gridFrequencies, canvas->sampleRate);
    Set(Xover(0, true, "Enable"), true);
    Set(Xover(0, true, "Frequency"), 90.0);
    Set(Xover(0, true, "Type"), int32_t(9));
    Set(Xover(0, false, "Enable"), true);
    Set(Xover(0, false, "Frequency"), 2500.0);
    Set(Xover(0, false, "Type"), int32_t(9));
    // Selects the low-pass section.
    page->system->SelectFilter(1);
    const wxImage img = Shot();
    const auto& fr = canvas->LastFrame();
    // The same count as in PointCountsPerViewAndRate at 44.1 kHz; the added filter does not change
    // how far the curve reaches.
    EXPECT_EQ(fr.views[0].total.Points(), 495u);
    EXPECT_EQ(fr.handles.size(), 2u);  // the FIR has no handle
    EXPECT_FALSE(canvas->handleDrawn[2]);
    EXPECT_TRUE(guitest::MatchesShot(img, "bode-crossover"));
}

}  // namespace
