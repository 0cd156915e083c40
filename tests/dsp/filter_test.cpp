/*
 * Tests single filters, crossover cascades and FIRs against results that can be worked out by
 * hand: exact inverses, end-point gains, corner levels, pure delays. Many cases build a prototype
 * bell that carries frequency, gain and Q, hand it to a factory with a type or index, and evaluate
 * the result on a grid of unit-circle points. A setter that matters to a filter marks it, and a
 * later evaluation carries out the redesign. Frequencies at or above Nyquist collapse to z = -1,
 * where the group delay needs special care.
 */
#include "dsp/cascade.h"
#include "dsp/fir_filter.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// z = 1 is zero frequency and z = -1 half the sample rate. kDc also serves as the plain number 1
// when a response is compared with unity.
const std::complex<double> kDc(1.0, 0.0);
const std::complex<double> kNyquist(-1.0, 0.0);

// f is a fraction of the sample rate, so 1 kHz at 48 kHz is 0.0208 and Nyquist is 0.5; gain is in
// dB.
FilterParams Params(double f, double gain = 0.0, double q = 1.0)
{
    return {true, f, gain, q};
}

TEST(CreateIIRFilter, MakesTheKindOfTheTypeIdAndBellsOtherwise)
{
    const FilterBellSymm proto(Params(0.01, 3.0, 2.0));
    for (int type = 0; type < kFilterTypeCount; ++type) {
        // The id alone decides the kind, while frequency, gain and Q come from the prototype,
        // which is a bell throughout.
        auto f = CreateIIRFilter(&proto, type);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetType(), type);
        EXPECT_TRUE(f->NeedsRedesign());
        EXPECT_EQ(f->GetNormFrequency(), 0.01);
        EXPECT_EQ(f->GetGainDb(), 3.0);
        EXPECT_EQ(f->GetQ(), 2.0);
    }
    for (int type : {16, -3, 100})
        EXPECT_EQ(CreateIIRFilter(&proto, type)->GetType(), kFilterBellSymm) << type;
    // Unlike an unknown id, a null prototype yields null, so callers have to check the result.
    EXPECT_EQ(CreateIIRFilter(nullptr, 2), nullptr);
}

// Which parameters a kind uses decides when it is redesigned.
TEST(CreateIIRFilter, KindsReportTheParametersTheyUse)
{
    const FilterBellSymm proto(Params(0.01));
    // Type ids, checked both ways: an id missing from a list must report false. A kind that
    // wrongly denied a parameter would keep its old coefficients when that parameter is set.
    const std::vector<int> withGain{0, 1, 3, 4, 5, 6};
    const std::vector<int> withQ{0, 1, 2, 8, 11, 14, 15};
    const std::vector<int> passKinds{9, 10, 11, 12, 13, 14, 15};
    auto has = [](const std::vector<int>& v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); };
    for (int type = 0; type < kFilterTypeCount; ++type) {
        auto f = CreateIIRFilter(&proto, type);
        EXPECT_TRUE(f->HasFrequency());
        EXPECT_EQ(f->HasGain(), has(withGain, type)) << type;
        EXPECT_EQ(f->HasQ(), has(withQ, type)) << type;
        EXPECT_EQ(f->GetSlopeFactor(), has(passKinds, type) ? -2.0 : 0.0) << type;
    }
}

TEST(Grid, FrequenciesAtOrAboveNyquistBecomeMinusOne)
{
    // 12000 / 48000 is a quarter turn, so g[1] is i. NaN is included because it fails every
    // ordered comparison and could slip past a plain check against Nyquist. 23999 Hz lies just
    // below and must keep its own point.
    const ComplexVector g = MakeGridPoints({0.0, 12000.0, 24000.0, 30000.0, std::nan(""), 23999.0}, 48000.0);
    EXPECT_EQ(g[0], kDc);
    EXPECT_NEAR(g[1].real(), 0.0, 1e-15);
    EXPECT_NEAR(g[1].imag(), 1.0, 1e-15);
    EXPECT_TRUE(IsNyquistPoint(g[2]));
    EXPECT_TRUE(IsNyquistPoint(g[3]));
    EXPECT_TRUE(IsNyquistPoint(g[4]));
    EXPECT_FALSE(IsNyquistPoint(g[5]));
}

TEST(Grid, PolynomialAndMagnitudeHelpers)
{
    // Coefficients run from the highest power down: 1 * 4 + 2 * 2 + 3 = 11, where the reverse
    // order would give 17.
    EXPECT_EQ(EvalPolynomial({1.0, 2.0, 3.0}, {2.0, 0.0}), std::complex<double>(11.0, 0.0));
    EXPECT_EQ(EvalPolynomial({}, {2.0, 0.0}), std::complex<double>(0.0, 0.0));
    // z / (z - 1) at z = 1 divides by an exact zero. One part becomes NaN and the other infinite,
    // so a check for a pole has to look at both.
    const auto pole = EvalRational({1.0, 0.0}, {1.0, -1.0}, kDc);
    EXPECT_TRUE(std::isnan(pole.real()));
    EXPECT_TRUE(std::isinf(pole.imag()));
    std::vector<double> db;
    ToMagnitudeDb({{0.5, 0.0}, {0.0, 0.0}}, db);
    EXPECT_NEAR(db[0], -6.0206, 1e-4);
    EXPECT_EQ(db[1], kMagnitudeFloorDb);  // an exact zero does not give -infinity
}

TEST(Bells, ZeroDbIsFlat)
{
    const ComplexVector grid = BodeGrid(48000.0);
    for (int type : {kFilterBellSymm, kFilterBellASymm}) {
        const FilterBellSymm proto(Params(1000.0 / 48000.0, 0.0, 3.0));
        auto bell = CreateIIRFilter(&proto, type);
        ComplexVector h;
        bell->Response(grid, h);
        // Measuring the complex difference from 1 catches a phase error as well as a level error.
        for (std::size_t i = 0; i < grid.size(); ++i)
            EXPECT_NEAR(std::abs(h[i] - kDc), 0.0, 1e-12) << type << " " << i;
    }
}

TEST(Bells, SymmetricCutIsTheExactInverseOfTheBoost)
{
    const ComplexVector grid = BodeGrid(48000.0);
    for (double gain : {3.0, 9.0, 15.0}) {
        for (double q : {0.5, 4.0}) {
            FilterBellSymm boost(Params(0.02, gain, q)), cut(Params(0.02, -gain, q));
            FilterBellASymm aboost(Params(0.02, gain, q)), acut(Params(0.02, -gain, q));
            ComplexVector hb, hc, ab, ac;
            boost.Response(grid, hb);
            cut.Response(grid, hc);
            aboost.Response(grid, ab);
            acut.Response(grid, ac);
            double asymmetric = 0.0;
            for (std::size_t i = 0; i < grid.size(); ++i) {
                EXPECT_NEAR(std::abs(hb[i] * hc[i] - kDc), 0.0, 1e-12);
                // Keeps the largest deviation, since far from the centre both bells approach 1 and
                // their product does too.
                asymmetric = std::max(asymmetric, std::abs(ab[i] * ac[i] - kDc));
            }
            EXPECT_GT(asymmetric, 0.01) << "the asymmetric bell's cut is not an inverse";
        }
    }
}

TEST(Shelves, ReachTheirGainAtOneEndAndUnityAtTheOther)
{
    struct Row {
        int type;
        bool lowShelf;
    };
    for (const Row row : {Row{kFilterLowShelf1, true}, Row{kFilterLowShelf2, true},
                          Row{kFilterHighShelf1, false}, Row{kFilterHighShelf2, false}}) {
        for (double gain : {6.0, -9.0}) {
            const FilterBellSymm proto(Params(0.01, gain));
            auto shelf = CreateIIRFilter(&proto, row.type);
            // Linear gain: 6 dB gives 1.995 and -9 dB gives 0.355.
            const double A = std::pow(10.0, gain / 20.0);
            EXPECT_NEAR(std::abs(shelf->ResponseAt(row.lowShelf ? kDc : kNyquist)), A, 1e-12) << row.type;
            EXPECT_NEAR(std::abs(shelf->ResponseAt(row.lowShelf ? kNyquist : kDc)), 1.0, 1e-12) << row.type;
        }
    }
}

TEST(Phase, AllPass2RunsDownToMinusTwoPiOthersStayPrincipal)
{
    const ComplexVector grid = BodeGrid(48000.0);
    const FilterBellSymm proto(Params(0.02, 6.0, 1.5));
    for (int type = 0; type < kFilterTypeCount; ++type) {
        auto f = CreateIIRFilter(&proto, type);
        std::vector<double> p;
        f->Phase(grid, p);
        for (std::size_t i = 0; i < p.size(); ++i) {
            // The second-order all-pass turns through a full circle, so its phase is reported
            // between -2 pi and 0; the principal range would put a jump in the middle of the
            // curve.
            if (type == kFilterAllPass2) {
                EXPECT_GT(p[i], -kTwoPi);
                EXPECT_LE(p[i], 0.0);
            } else {
                EXPECT_GT(p[i], -kPi);
                EXPECT_LE(p[i], kPi);
            }
        }
    }
    FilterAllPass2 ap(Params(0.02, 0.0, 1.5));
    std::vector<double> p;
    ap.Phase(grid, p);
    EXPECT_NEAR(p.front(), 0.0, 0.05);
    EXPECT_NEAR(p[grid.size() - 2], -kTwoPi, 0.05);
    // A single point must give the same value as the whole grid, so the shift into this range
    // cannot depend on neighbouring points.
    EXPECT_EQ(ap.PhaseAt(grid[300]), p[300]);
}

TEST(GroupDelay, HasOneValuePerPointAndRepeatsTheLastDifference)
{
    // Four points give three differences, each between a point and its successor, and the last
    // point has none. gd[1] differing from gd[2] shows that the repeat at the end is not just a
    // flat curve.
    const ComplexVector grid = MakeGridPoints({100.0, 200.0, 400.0, 800.0}, 48000.0);
    FilterBellSymm bell(Params(300.0 / 48000.0, 6.0, 2.0));
    std::vector<double> gd;
    bell.GroupDelay(grid, gd);
    ASSERT_EQ(gd.size(), 4u);
    EXPECT_EQ(gd[3], gd[2]);
    EXPECT_NE(gd[1], gd[2]);
}

// Points at or above the Nyquist frequency all sit at z = -1, where a
// difference quotient would divide by zero; they repeat the last value below
// Nyquist instead, and so does the last point below it.
TEST(GroupDelay, NyquistPointsRepeatTheLastValueBelowNyquist)
{
    const ComplexVector grid = BodeGrid(44100.0);
    const std::size_t firstNyquist = std::find_if(grid.begin(), grid.end(), IsNyquistPoint) - grid.begin();
    ASSERT_LT(firstNyquist, grid.size() - 2);
    for (int type : {kFilterLowpass2, kFilterBellSymm, kFilterNotch}) {
        const FilterBellSymm proto(Params(10000.0 / 44100.0, 6.0, 2.0));
        auto f = CreateIIRFilter(&proto, type);
        std::vector<double> gd;
        f->GroupDelay(grid, gd);
        // firstNyquist - 1 is the last point below Nyquist; its successor is at z = -1, so no
        // usable difference starts there. The last real one runs from firstNyquist - 2 to
        // firstNyquist - 1, and its value fills the rest.
        for (std::size_t i = firstNyquist - 1; i < grid.size(); ++i)
            EXPECT_EQ(gd[i], gd[firstNyquist - 2]) << type << " " << i;
    }
}

TEST(Processing, TransposedDirectFormFollowsTheDifferenceEquation)
{
    FilterCustom f;
    // Both sides are divided by the leading 2. An impulse then gives 1, next 0.5 * 1 + 0.5 * 1 =
    // 1, then 0.5 * 1 = 0.5.
    f.SetCoefficients({2.0, 1.0}, {2.0, -1.0});  // y = x + 0.5 x[-1] + 0.5 y[-1]
    EXPECT_EQ(f.Process(1.0), 0.0) << "no output before Reset";
    f.Reset();
    EXPECT_DOUBLE_EQ(f.Process(1.0), 1.0);
    EXPECT_DOUBLE_EQ(f.Process(0.0), 1.0);
    EXPECT_DOUBLE_EQ(f.Process(0.0), 0.5);
    FilterCustom single;
    single.SetCoefficients({3.0}, {1.0});
    single.Reset();
    EXPECT_EQ(single.Process(1.0), 0.0) << "a section of fewer than two coefficients gives 0";
}

// ----------------------------------------------------------------- cascades

TEST(CreateXoverFilter, MakesTheFamilyAndOrderOfTheIndex)
{
    const FilterBellSymm proto(Params(0.02, 4.0, 3.0));
    // Indices 0 to 7 are Butterworth of order index + 1, 8 to 11 Linkwitz-Riley of orders 2, 4, 6
    // and 8, and 12 to 18 Bessel of order index - 10. A section covers up to two orders, so order
    // 5 needs 3.
    struct Row {
        int index;
        const char* family;
        int order;
        std::size_t sections;
    };
    const Row rows[] = {
        {0, "bw", 1, 1},      {1, "bw", 2, 1},  {4, "bw", 5, 3},  {7, "bw", 8, 4},      {8, "lr", 2, 1},
        {9, "lr", 4, 2},      {10, "lr", 6, 3}, {11, "lr", 8, 4}, {12, "bessel", 2, 1}, {13, "bessel", 3, 2},
        {18, "bessel", 8, 4}, {19, "bw", 1, 1}, {-1, "bw", 1, 1},
    };
    for (const Row& row : rows) {
        auto f = CreateXoverFilter(&proto, row.index, true);
        ASSERT_NE(f, nullptr);
        // An unknown index such as 19 or -1 builds a first-order Butterworth, but the index passed
        // in is still what is reported back.
        EXPECT_EQ(f->GetXoverType(), row.index);
        EXPECT_EQ(f->GetType(), kFilterTypeComposite);
        EXPECT_FALSE(f->HasGain());
        EXPECT_FALSE(f->HasQ());
        auto* cascade = dynamic_cast<FilterIIRCascade*>(f.get());
        ASSERT_NE(cascade, nullptr);
        EXPECT_EQ(cascade->GetSections().size(), row.sections) << row.index;
        if (std::string(row.family) == "bessel") {
            EXPECT_EQ(dynamic_cast<FilterBessel*>(f.get())->GetOrder(), row.order);
        } else {
            auto* bw = dynamic_cast<FilterButterworthLinkwitzRiley*>(f.get());
            ASSERT_NE(bw, nullptr);
            EXPECT_EQ(bw->IsLinkwitzRiley(), std::string(row.family) == "lr");
            EXPECT_EQ(bw->GetOrder(), row.order);
        }
    }
    EXPECT_EQ(CreateXoverFilter(nullptr, 3, false), nullptr);
}

TEST(Cascades, SectionsComeInDesignOrder)
{
    const FilterBellSymm proto(Params(0.02));
    // Bessel 3: the second-order section first, then the first-order one.
    auto bessel = CreateXoverFilter(&proto, 13, false);
    auto& sections = dynamic_cast<FilterIIRCascade&>(*bessel).GetSections();
    ASSERT_EQ(sections.size(), 2u);
    // A first-order section also keeps three denominator entries, the last one zero, so this entry
    // tells the order.
    EXPECT_NE(dynamic_cast<FilterCustom&>(*sections[0]).GetDenominator()[2], 0.0);
    EXPECT_EQ(dynamic_cast<FilterCustom&>(*sections[1]).GetDenominator()[2], 0.0);
    // Linkwitz-Riley 6: the Q-1 section twice, then a second-order one.
    auto lr6 = CreateXoverFilter(&proto, 10, false);
    // Linkwitz-Riley 6 is a third-order Butterworth squared: its Q-1 section appears twice, and
    // its first-order section squared becomes one second-order section with Q 0.5.
    auto& lr = dynamic_cast<FilterIIRCascade&>(*lr6).GetSections();
    ASSERT_EQ(lr.size(), 3u);
    EXPECT_EQ(dynamic_cast<FilterCustom&>(*lr[0]).GetDenominator(),
              dynamic_cast<FilterCustom&>(*lr[1]).GetDenominator());
    EXPECT_EQ(lr[2]->GetType(), kFilterLowpass2VariQ);
    EXPECT_EQ(lr[2]->GetQ(), 0.5);
}

// Linkwitz-Riley filters are -6.02 dB at their corner, Butterworth and
// Bessel (normalised to the -3 dB point) -3.01 dB.
TEST(Cascades, CornerLevels)
{
    const double f = 1000.0 / 48000.0;
    const std::complex<double> corner = MakeGridPoints({1000.0}, 48000.0)[0];
    const FilterBellSymm proto(Params(f));
    for (int index = 0; index < kXoverTypeCount; ++index) {
        // Indices 8 to 11 are the Linkwitz-Riley ones. They pass half the amplitude at the corner,
        // 20 * log10(0.5) = -6.0206; the others pass 1 / sqrt(2), which is -3.0103.
        const double expected = (index >= 8 && index <= 11) ? -6.0206 : -3.0103;
        for (bool highPass : {false, true}) {
            auto x = CreateXoverFilter(&proto, index, highPass);
            EXPECT_NEAR(MagnitudeDb(x->ResponseAt(corner)), expected, 1e-4) << index << " " << highPass;
        }
    }
}

TEST(Cascades, EighthOrderButterworthPhaseRunsContinuouslyTowardsMinusFourPi)
{
    const ComplexVector grid = BodeGrid(48000.0);
    const FilterBellSymm proto(Params(1000.0 / 48000.0));
    auto x = CreateXoverFilter(&proto, 7, false);
    std::vector<double> p;
    x->Phase(grid, p);
    EXPECT_NEAR(p.front(), 0.0, 0.1);
    // A wrapped phase would jump by about 2 pi between two neighbours and break this limit.
    for (std::size_t i = 1; i + 1 < p.size(); ++i)
        EXPECT_LT(std::fabs(p[i] - p[i - 1]), 1.0) << i;
    // Each order adds -pi / 2 on the way to Nyquist, so order 8 ends at -4 pi.
    EXPECT_NEAR(p[p.size() - 2], -4.0 * kPi, 0.1);
}

TEST(Cascades, OnlyTheFrequencyRedesigns)
{
    const FilterBellSymm proto(Params(0.02));
    auto x = CreateXoverFilter(&proto, 9, true);
    auto& cascade = dynamic_cast<FilterIIRCascade&>(*x);
    const Filter* first = cascade.GetSections()[0].get();
    x->SetGain(6.0);
    x->SetQ(4.0);
    EXPECT_FALSE(x->NeedsRedesign());
    EXPECT_EQ(cascade.GetSections()[0].get(), first);
    x->SetFrequency(0.03);
    EXPECT_TRUE(x->NeedsRedesign());
    // Nothing has evaluated the filter since the frequency changed, so GetSections() itself
    // carries out the pending redesign. Pointers to sections taken earlier must not be used after
    // it.
    EXPECT_NE(cascade.GetSections()[0].get(), first) << "a redesign rebuilds the sections";
}

// ---------------------------------------------------------------------- FIR

TEST(Fir, ResponseAndGroupDelayOfSimpleTaps)
{
    const ComplexVector grid = BodeGrid(48000.0);
    // {1} passes the signal unchanged, {0, 1} is z^-1, a delay of one sample with phase -w, and a
    // filter without taps is silent.
    FilterFIR unit(Params(0.0), {1.0});
    FilterFIR delay(Params(0.0), {0.0, 1.0});
    FilterFIR none(Params(0.0));
    ComplexVector h;
    std::vector<double> gd, p;
    unit.Response(grid, h);
    unit.GroupDelay(grid, gd);
    unit.Phase(grid, p);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_NEAR(std::abs(h[i] - kDc), 0.0, 1e-15);
        EXPECT_EQ(gd[i], 0.0);
        EXPECT_NEAR(p[i], 0.0, 1e-15);
    }
    delay.GroupDelay(grid, gd);
    delay.Phase(grid, p);
    for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
        EXPECT_NEAR(gd[i], 1.0, 1e-12);
        EXPECT_NEAR(p[i], -std::arg(grid[i]), 1e-12);
    }
    none.Response(grid, h);
    // With a response of zero a group delay quotient would be 0 / 0; the filter must report 0
    // instead.
    none.GroupDelay(grid, gd);
    for (std::size_t i = 0; i < grid.size(); ++i) {
        EXPECT_EQ(h[i], std::complex<double>(0.0, 0.0));
        EXPECT_EQ(gd[i], 0.0);
    }
}

// A long FIR turns many times between two points of the sparse Bode grid; its
// phase must still come out unwrapped (and agree with its group delay).
TEST(Fir, PhaseIsUnwrappedOverTheGrid)
{
    const ComplexVector grid = BodeGrid(48000.0);
    std::vector<double> taps(301, 0.0);
    // The sign contributes the constant pi, and the size 0.5 leaves the phase alone. At 1 kHz w =
    // 0.1309, so the phase is pi - 39.27 = -36.13, almost six turns below zero.
    taps[300] = -0.5;  // 300 samples of delay, inverted
    FilterFIR fir(Params(0.0), taps);
    std::vector<double> p, gd;
    fir.Phase(grid, p);
    fir.GroupDelay(grid, gd);
    for (std::size_t i = 0; i + 1 < grid.size(); ++i) {
        EXPECT_NEAR(p[i], kPi - 300.0 * std::arg(grid[i]), 1e-9) << i;
        EXPECT_NEAR(gd[i], 300.0, 1e-9);
    }
}

TEST(Fir, NoSetterMarksItForRedesign)
{
    FilterFIR fir(Params(0.0), {1.0, 0.5});
    ComplexVector h;
    // Evaluated once first, so that a design still pending from construction is not mistaken for a
    // setter's mark.
    fir.Response(BodeGrid(48000.0), h);
    fir.SetFrequency(0.1);
    fir.SetGain(3.0);
    fir.SetQ(2.0);
    EXPECT_FALSE(fir.NeedsRedesign());
    fir.SetCoefficients({1.0});
    EXPECT_TRUE(fir.NeedsRedesign());
}

}  // namespace
