/*
 * Checks how a FilterSystem combines its filters and what it caches, and how the 30-band equaliser
 * derives each band's frequency and Q. The caching tests use a filter with constant curves and
 * call counters, so that a reused curve can be told from a recomputed one: they fill the caches,
 * change something, evaluate again and compare the counters. The tests of curve shape use real
 * bells, low-passes, crossovers and FIRs. The last tests cover the bandwidth and speed of sound
 * conversions.
 */
#include "dsp/cascade.h"
#include "dsp/conversions.h"
#include "dsp/fir_filter.h"
#include "dsp/geq_system.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A filter that counts its designs and evaluations; its response is the
// constant (gain, 0) and its group delay the constant `delay`.
class CountingFilter : public Filter {
public:
    // The base parameters are enabled, normalised frequency 0.1, 0 dB and Q 1; tests that set an
    // unchanged value rely on them. `gain` is a linear factor kept apart from the dB gain, so
    // SetGain() marks the filter as changed without altering its curve.
    explicit CountingFilter(double gain, bool fir = false, double delay = 1.0)
        : Filter(FilterParams{true, 0.1, 0.0, 1.0}),
          m_gain(gain),
          m_fir(fir),
          m_delay(delay)
    {}
    void Response(const ComplexVector& grid, ComplexVector& out) override
    {
        // Runs Design() when a change is pending. Phase() and GroupDelay() below leave this call
        // out.
        DesignIfNeeded();
        ++responses;
        out.assign(grid.size(), {m_gain, 0.0});
    }
    std::complex<double> ResponseAt(std::complex<double>) override { return {m_gain, 0.0}; }
    void Phase(const ComplexVector& grid, std::vector<double>& out) override
    {
        ++phases;
        out.assign(grid.size(), 0.25);
    }
    double PhaseAt(std::complex<double>) override { return 0.25; }
    void GroupDelay(const ComplexVector& grid, std::vector<double>& out) override
    {
        ++delays;
        out.assign(grid.size(), m_delay);
    }
    bool HasGain() const override { return true; }
    bool HasQ() const override { return false; }
    int GetType() const override { return 0; }
    bool IsIIR() const override { return !m_fir; }
    bool IsFIR() const override { return m_fir; }
    void Reset() override {}
    double Process(double) override { return 0.0; }
    void Design() override { ++designs; }

    int designs = 0;
    int responses = 0;
    int phases = 0;
    int delays = 0;

private:
    double m_gain;
    bool m_fir;
    double m_delay;
};

// The system owns both filters; a and b are plain pointers for reading the counters, valid while
// the system keeps those filters. A test that replaces filter 1 must not use b afterwards.
struct SystemOfTwo {
    FilterSystem system;
    CountingFilter* a;
    CountingFilter* b;
    SystemOfTwo()
    {
        auto fa = std::make_unique<CountingFilter>(2.0);
        auto fb = std::make_unique<CountingFilter>(3.0);
        a = fa.get();
        b = fb.get();
        system.AddFilter(std::move(fa));
        system.AddFilter(std::move(fb));
        system.SetGrid({100.0, 1000.0, 10000.0}, 48000.0);
    }
};

TEST(FilterSystem, RecomputesOnlyWhatChanged)
{
    SystemOfTwo s;
    // Responses multiply: 2 * 3 = 6 at each grid point. The second Update() must answer from the
    // cache, so both counters stay at 1.
    EXPECT_EQ(s.system.Update()[1], std::complex<double>(6.0, 0.0));
    EXPECT_EQ(s.system.Update()[2], std::complex<double>(6.0, 0.0));
    EXPECT_EQ(s.a->responses, 1);
    EXPECT_EQ(s.b->responses, 1);

    s.system.SetGain(0, 0.0);  // unchanged value
    s.system.SetFrequency(0, 0.1);
    s.system.Update();
    EXPECT_EQ(s.a->responses, 1);

    // A real change on filter 1 recomputes that filter alone. b has then been designed twice, once
    // for its first evaluation and once for the new gain.
    s.system.SetGain(1, 2.5);
    s.system.Update();
    EXPECT_EQ(s.a->responses, 1);
    EXPECT_EQ(s.b->responses, 2);
    EXPECT_EQ(s.b->designs, 2);

    // A new grid makes both curves stale though no parameter changed. It also grows from 3 to 4
    // points, so the result has to be resized.
    s.system.SetGrid({200.0, 2000.0, 20000.0, 22000.0}, 48000.0);
    const ComplexVector& h = s.system.Update();
    EXPECT_EQ(h.size(), 4u);
    EXPECT_EQ(h[3], std::complex<double>(6.0, 0.0));
    EXPECT_EQ(s.a->responses, 2);
    EXPECT_EQ(s.b->responses, 3);
}

TEST(FilterSystem, DisabledFiltersWaitUntilEnabled)
{
    SystemOfTwo s;
    s.system.SetEnabled(0, false);
    s.system.SetEnabled(1, false);
    // A disabled filter contributes the factor 1, so with both off the product is flat.
    for (const auto& h : s.system.Update())
        EXPECT_EQ(h, std::complex<double>(1.0, 0.0));
    EXPECT_EQ(s.a->responses, 0);

    // The gain is stored while the filter is off, but the work is put off: the redesign mark stays
    // until the filter is enabled and evaluated.
    s.system.SetGain(0, 4.0);
    s.system.Update();
    EXPECT_EQ(s.a->responses, 0);
    EXPECT_TRUE(s.a->NeedsRedesign());
    s.system.SetEnabled(0, true);
    EXPECT_EQ(s.system.Update()[0], std::complex<double>(2.0, 0.0));
    EXPECT_EQ(s.a->responses, 1);
}

TEST(FilterSystem, OutOfRangeIndicesChangeNothing)
{
    SystemOfTwo s;
    s.system.Update();
    s.system.SelectFilter(1);
    for (int bad : {2, -1}) {
        s.system.SetGain(bad, 7.0);
        s.system.SetBand(bad, 0.2, 7.0, 3.0, false);
        // Had this filter been taken in, its factor of 9 would show in the product below.
        s.system.SetFilter(bad, std::make_unique<CountingFilter>(9.0));
        s.system.SelectFilter(bad);
    }
    // A bad index keeps the earlier selection rather than clearing it.
    EXPECT_EQ(s.system.GetSelected(), 1);
    EXPECT_TRUE(s.system.HasSelection());
    EXPECT_EQ(s.system.Update()[0], std::complex<double>(6.0, 0.0));
    EXPECT_EQ(s.a->responses + s.b->responses, 2);
}

TEST(FilterSystem, SelectedSettersAndResponse)
{
    SystemOfTwo s;
    s.system.Update();
    s.system.SetSelectedGain(5.0);  // no selection: nothing
    EXPECT_EQ(s.a->GetGainDb(), 0.0);
    s.system.SelectFilter(0);
    s.system.SetSelectedGain(5.0);
    EXPECT_TRUE(s.a->NeedsRedesign());
    // Asking for the selected curve recomputes a stale filter on demand, without Update(): the
    // count goes from 1 to 2.
    EXPECT_EQ(s.system.SelectedResponse()[0], std::complex<double>(2.0, 0.0));
    EXPECT_EQ(s.a->responses, 2);
    s.system.Update();
    EXPECT_EQ(s.a->responses, 2) << "the selection's recomputation is reused";
    s.system.UnselectFilter();
    s.system.SetSelectedGain(6.0);
    EXPECT_EQ(s.a->GetGainDb(), 5.0);
}

TEST(FilterSystem, SetFilterReplacesAndRedesignsTheNewOne)
{
    SystemOfTwo s;
    s.system.Update();
    auto replacement = std::make_unique<CountingFilter>(5.0);
    CountingFilter* r = replacement.get();
    s.system.SetBandFilter(1, std::move(replacement), 0.2, 1.0, 2.0, true);
    EXPECT_EQ(s.system.GetFilter(1), r);
    EXPECT_EQ(r->GetGainDb(), 1.0);
    // 2 * 5 = 10; a stale curve of the replaced filter would still give 6.
    EXPECT_EQ(s.system.Update()[0], std::complex<double>(10.0, 0.0));
}

// Only the first enabled FIR filter counts in the group delay.
TEST(FilterSystem, TotalGroupDelayCountsOneFir)
{
    FilterSystem system;
    system.AddFilter(std::make_unique<CountingFilter>(1.0, true, 10.0));
    system.AddFilter(std::make_unique<CountingFilter>(1.0, false, 1.0));
    system.AddFilter(std::make_unique<CountingFilter>(1.0, true, 100.0));
    system.SetGrid({100.0, 1000.0}, 48000.0);
    // 10 from the first FIR plus 1 from the IIR; the second FIR's 100 is skipped. No Update() came
    // before, so the totals compute what they need themselves.
    EXPECT_EQ(system.TotalGroupDelay()[0], 11.0);
    system.SetEnabled(0, false);
    // With filter 0 off, the other FIR becomes the first enabled one: 1 + 100.
    EXPECT_EQ(system.TotalGroupDelay()[1], 101.0);
    EXPECT_EQ(system.TotalPhase()[0], 0.5);
}

TEST(FilterSystem, NotchAndCrossoverIgnoreGainChanges)
{
    FilterSystem system;
    const FilterBellSymm proto(FilterParams{true, 0.02, 0.0, 2.0});
    system.AddFilter(CreateIIRFilter(&proto, kFilterNotch));
    system.AddFilter(CreateXoverFilter(&proto, 3, false));
    system.SetGrid(BodeFrequencies(), 48000.0);
    system.Update();
    for (int i = 0; i < 2; ++i) {
        // Differs from the prototype's 0 dB, yet neither kind uses a gain, so no redesign is due.
        system.SetGain(i, 6.0);
        EXPECT_FALSE(system.GetFilter(i)->NeedsRedesign()) << i;
        system.SetFrequency(i, 0.02);
        EXPECT_FALSE(system.GetFilter(i)->NeedsRedesign()) << i;
        system.SetFrequency(i, 0.03);
        EXPECT_TRUE(system.GetFilter(i)->NeedsRedesign()) << i;
    }
}

// At 44.1 kHz the Bode grid reaches past Nyquist. A band at the Nyquist
// frequency puts a pole at z = -1, a low-pass a zero there: every curve handed
// to the graph stays finite and holds its last value below Nyquist.
TEST(FilterSystem, CurvesStayFiniteAtAndAboveNyquist)
{
    FilterSystem system;
    system.AddFilter(std::make_unique<FilterBellSymm>(FilterParams{true, 0.5, 6.0, 2.0}));
    system.AddFilter(std::make_unique<FilterLowpass2>(FilterParams{true, 0.2, 0.0, 0.0}));
    system.AddFilter(CreateXoverFilter(system.GetFilter(1), 11, false));
    system.SetGrid(BodeFrequencies(), 44100.0);
    const ComplexVector& grid = system.GetGrid();
    // Index of the first point at z = -1. The assertion makes sure there is one, otherwise the
    // check of the held values would loop over nothing.
    const std::size_t first = std::find_if(grid.begin(), grid.end(), IsNyquistPoint) - grid.begin();
    ASSERT_LT(first, grid.size());

    std::vector<double> db;
    ToMagnitudeDb(system.Update(), db);
    const std::vector<double> phase = system.TotalPhase();
    const std::vector<double> gd = system.TotalGroupDelay();
    system.SelectFilter(0);
    std::vector<double> selectedDb;
    ToMagnitudeDb(system.SelectedResponse(), selectedDb);
    const std::vector<double> selectedPhase = system.SelectedPhase();
    const std::vector<double> selectedGd = system.SelectedGroupDelay();
    for (const std::vector<double>* curve : std::initializer_list<const std::vector<double>*>{
             &db, &phase, &gd, &selectedDb, &selectedPhase, &selectedGd}) {
        for (std::size_t i = 0; i < grid.size(); ++i)
            ASSERT_TRUE(std::isfinite((*curve)[i])) << i;
        for (std::size_t i = first; i < grid.size(); ++i)
            EXPECT_EQ((*curve)[i], (*curve)[first - 1]) << i;
    }
}

// With an FIR in the system the total phase stays unwrapped: it is the sum
// of the crossover's phase and the FIR's -delay * w.
TEST(FilterSystem, TotalPhaseStaysUnwrappedWithAnFir)
{
    FilterSystem system;
    const FilterBellSymm proto(FilterParams{true, 1000.0 / 48000.0, 0.0, 0.0});
    system.AddFilter(CreateXoverFilter(&proto, 9, true));
    // A single 1 at index 200 is a pure delay of 200 samples. At 1 kHz, w = 2 * pi / 48 = 0.131,
    // so it adds about -26.2 rad, far outside one turn.
    std::vector<double> taps(201, 0.0);
    taps[200] = 1.0;
    system.AddFilter(std::make_unique<FilterFIR>(FilterParams{true}, taps));
    system.SetGrid(BodeFrequencies(), 48000.0);
    std::vector<double> xover;
    system.GetFilter(0)->Phase(system.GetGrid(), xover);
    const std::vector<double> total = system.TotalPhase();
    for (std::size_t i = 0; i + 1 < total.size(); ++i)
        EXPECT_NEAR(total[i], xover[i] - 200.0 * std::arg(system.GetGrid()[i]), 1e-9) << i;
}

TEST(FilterSystem, PhaseAndGroupDelayAreKeptUntilTheFilterChanges)
{
    SystemOfTwo s;
    // The totals and the selected curves share one stored curve per filter, so three rounds
    // evaluate each curve once.
    s.system.SelectFilter(0);
    for (int round = 0; round < 3; ++round) {
        s.system.TotalPhase();
        s.system.TotalGroupDelay();
        s.system.SelectedPhase();
        s.system.SelectedGroupDelay();
    }
    EXPECT_EQ(s.a->phases, 1);
    EXPECT_EQ(s.a->delays, 1);
    EXPECT_EQ(s.b->phases, 1);
    s.system.SetGain(0, 6.0);
    EXPECT_EQ(s.system.TotalPhase()[0], 0.5);
    EXPECT_EQ(s.a->phases, 2);
    EXPECT_EQ(s.b->phases, 1);
    // a's group delay went stale twice, through the gain and through the grid, but was not asked
    // for in between, so its count is 2 and not 3.
    s.system.SetGrid({100.0, 1000.0}, 48000.0);
    s.system.TotalGroupDelay();
    EXPECT_EQ(s.a->delays, 2);
    EXPECT_EQ(s.b->delays, 2);
}

TEST(FilterSystem, PhaseBeforeUpdateLeavesNoStaleResponse)
{
    // Evaluating the phase designs a changed filter; the response must still
    // follow the change.
    FilterSystem system;
    system.AddFilter(std::make_unique<FilterBellSymm>(FilterParams{true, 1000.0 / 48000.0, 0.0, 2.0}));
    system.SetGrid(BodeFrequencies(), 48000.0);
    system.Update();
    system.SelectFilter(0);
    system.SetGain(0, 12.0);
    // These calls clear the redesign mark. If Update() went by that mark alone, it would return
    // the old flat curve with a peak of 0 dB instead of 12.
    system.SelectedPhase();
    system.TotalPhase();
    system.TotalGroupDelay();
    std::vector<double> db;
    ToMagnitudeDb(system.Update(), db);
    const double peak = *std::max_element(db.begin(), db.end());
    EXPECT_NEAR(peak, 12.0, 0.2);
}

// ---------------------------------------------------------------------- GEQ

TEST(GEQSystem, BandsFollowTheSampleRate)
{
    GEQSystem geq;
    EXPECT_EQ(geq.GetBandCount(), 30);
    // The centre frequencies are floats widened to double before the division, so the expected
    // value does the same to compare exactly. The equaliser starts at 96 kHz, giving 0.210; at 48
    // kHz the top band moves to 0.420, still below Nyquist at 0.5.
    EXPECT_EQ(geq.GetFilter(29)->GetNormFrequency(), double(20158.736f) / 96000.0);
    geq.SetSampleRate(48000.0);
    EXPECT_EQ(geq.GetFilter(29)->GetNormFrequency(), double(20158.736f) / 48000.0);
    EXPECT_EQ(geq.GetFilter(0)->GetNormFrequency(), double(24.80314f) / 48000.0);
    // Bands are a third of an octave apart with band 16 at 1 kHz, so band 29 lies at 1000 *
    // 2^(13/3) = 20158.7.
    EXPECT_EQ(geq.GetFilter(16)->GetNormFrequency(), 1000.0 / 48000.0);
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(geq.GetFilter(i)->IsEnabled());
}

TEST(GEQSystem, QModes)
{
    GEQSystem geq;
    geq.SetGain(3, 12.0);
    EXPECT_EQ(geq.GetFilter(3)->GetQ(), 4.3184728622);
    geq.SetQMode(GEQSystem::kProportionalQ);
    EXPECT_EQ(geq.GetFilter(0)->GetQ(), 0.51073409271177);
    // Proportional Q is 0.0361805533 * gain^2 + 0.51073409271177, about 5.72 at 12 dB, and the
    // square gives a cut the same Q as a boost. Band 3 got its gain before the switch, so changing
    // the mode must recompute Q from the stored gains.
    EXPECT_EQ(geq.GetFilter(3)->GetQ(), 0.0361805533 * 144 + 0.51073409271177);
    geq.SetGain(4, -12.0);
    EXPECT_EQ(geq.GetFilter(4)->GetQ(), 0.0361805533 * 144 + 0.51073409271177);
    geq.SetQMode(2);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(geq.GetFilter(i)->GetQ(), 1.0);
}

TEST(GEQSystem, UnchangedSettingsDoNotRedesign)
{
    GEQSystem geq;
    geq.SetGrid(BodeFrequencies(), 96000.0);
    geq.SetGain(5, 3.0);
    geq.Update();
    // Each of these calls repeats the state in force; constant Q and 96 kHz are the starting
    // values.
    geq.SetGain(5, 3.0);
    geq.SetQMode(GEQSystem::kConstantQ);
    geq.SetSampleRate(96000.0);
    for (int i = 0; i < 30; ++i)
        EXPECT_FALSE(geq.GetFilter(i)->NeedsRedesign()) << i;
}

// Filters appended after the bands (the input's parametric bands) keep their
// own Q when their gain is set through the equaliser.
TEST(GEQSystem, AppendedFiltersAreNotBands)
{
    GEQSystem geq;
    const int peq = geq.AddFilter(std::make_unique<FilterBellSymm>(FilterParams{true, 0.01, 0.0, 7.0}));
    EXPECT_EQ(peq, 30);
    geq.SetQMode(GEQSystem::kProportionalQ);
    // A band would get Q 1.81 here (0.0361805533 * 36 + 0.5107).
    geq.SetGain(peq, 6.0);
    EXPECT_EQ(geq.GetFilter(peq)->GetGainDb(), 6.0);
    EXPECT_EQ(geq.GetFilter(peq)->GetQ(), 7.0);
    geq.EnableAll(false);
    EXPECT_TRUE(geq.GetFilter(peq)->IsEnabled());
    EXPECT_FALSE(geq.GetFilter(0)->IsEnabled());
}

TEST(GEQSystem, SetAllAppliesEverything)
{
    GEQSystem geq;
    std::array<double, GEQSystem::kBandCount> gains{};
    gains[10] = -6.0;
    // Q depends on both the mode and the gain, so it has to be computed from the new values of
    // both.
    geq.SetAll(44100.0, false, GEQSystem::kProportionalQ, gains);
    EXPECT_EQ(geq.GetSampleRate(), 44100.0);
    EXPECT_EQ(geq.GetQMode(), GEQSystem::kProportionalQ);
    EXPECT_EQ(geq.GetFilter(10)->GetGainDb(), -6.0);
    EXPECT_EQ(geq.GetFilter(10)->GetQ(), 0.0361805533 * 36 + 0.51073409271177);
    EXPECT_EQ(geq.GetFilter(10)->GetNormFrequency(), 250.0 / 44100.0);
    EXPECT_FALSE(geq.GetFilter(10)->IsEnabled());
}

// -------------------------------------------------------------- conversions

TEST(Conversions, BandwidthAndQAreInverse)
{
    // One octave gives Q = sqrt(2) / (2 - 1). The general form sqrt(2^bw) / (2^bw - 1) gives
    // 4.3185 for a third of an octave.
    EXPECT_NEAR(QToBandwidth(1.4142135623730951), 1.0, 1e-12);
    EXPECT_NEAR(BandwidthToQ(1.0), 1.4142135623730951, 1e-15);
    EXPECT_NEAR(BandwidthToQ(1.0 / 3.0), 4.3185, 1e-4);
    for (double q : {0.3, 0.7, 2.0, 9.0})
        EXPECT_NEAR(BandwidthToQ(QToBandwidth(q)), q, 1e-12 * q);
}

TEST(Conversions, SpeedOfSound)
{
    EXPECT_NEAR(SpeedOfSound(20.0f, 0.0f), 343.026f, 0.001f);
    EXPECT_NEAR(SpeedOfSound(20.0f, 50.0f), 343.68f, 0.01f);
    EXPECT_NEAR(SpeedOfSound(20.0f, 100.0f), 344.33f, 0.01f);
    EXPECT_NEAR(SpeedOfSound(21.0f, 50.0f), 344.302f, 0.001f);
}

}  // namespace
