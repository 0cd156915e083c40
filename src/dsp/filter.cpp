/*
 * Turns frequency, gain and Q into section coefficients and evaluates these as complex response,
 * phase, group delay or sample by sample. The setters store a value and at most raise the redesign
 * flag; evaluations go through DesignIfNeeded before they read the coefficients. Group delay is
 * built on phase and phase on the response, so a design happens at the bottom of that chain.
 * Designs do not scale the leading denominator coefficient to 1, so readers of the raw
 * coefficients must divide by it. Process never designs: Reset has to prepare both coefficients
 * and delay state.
 */
#include "dsp/filter.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- Filter

Filter::Filter(const FilterParams& params)
    : m_enabled(params.enabled),
      m_normFrequency(params.normFrequency),
      m_gainDb(params.gainDb),
      m_q(params.q)
{}

void Filter::SetFrequency(double normFrequency)
{
    if (HasFrequency() && normFrequency != m_normFrequency)
        m_redesign = true;
    // Stored even when this kind ignores it, so that GetParams can pass it on to a filter of
    // another kind.
    m_normFrequency = normFrequency;
}

void Filter::SetGain(double gainDb)
{
    if (HasGain() && gainDb != m_gainDb)
        m_redesign = true;
    m_gainDb = gainDb;
}

void Filter::SetQ(double q)
{
    if (HasQ() && q != m_q)
        m_redesign = true;
    m_q = q;
}

bool Filter::SetEnabled(bool enabled)
{
    // Enabling does not mark for redesign: the coefficients do not depend on it, and the
    // evaluations here do not consult it.
    const bool changed = enabled != m_enabled;
    m_enabled = enabled;
    return changed;
}

void Filter::DesignIfNeeded()
{
    if (m_redesign) {
        // Cleared before the call, so a Design that uses an evaluating method does not recurse,
        // and a mark set during Design is kept.
        m_redesign = false;
        Design();
    }
}

// ------------------------------------------------------- FilterIIRSingle

FilterIIRSingle::FilterIIRSingle(const FilterParams& params)
    : Filter(params),
      m_denominator(3, 0.0),
      m_numerator(3, 0.0)
{}

// Touches neither the redesign flag nor the delay state; after a change of length, Process needs a
// new Reset.
void FilterIIRSingle::SetCoefficients(std::vector<double> numerator, std::vector<double> denominator)
{
    m_numerator = std::move(numerator);
    m_denominator = std::move(denominator);
}

const std::vector<double>& FilterIIRSingle::GetNumerator()
{
    DesignIfNeeded();
    return m_numerator;
}

const std::vector<double>& FilterIIRSingle::GetDenominator()
{
    DesignIfNeeded();
    return m_denominator;
}

void FilterIIRSingle::Response(const ComplexVector& grid, ComplexVector& out)
{
    DesignIfNeeded();
    EvalRationalGrid(m_numerator, m_denominator, grid, out);
}

std::complex<double> FilterIIRSingle::ResponseAt(std::complex<double> z)
{
    DesignIfNeeded();
    return EvalRational(m_numerator, m_denominator, z);
}

void FilterIIRSingle::Phase(const ComplexVector& grid, std::vector<double>& out)
{
    // Response designs when needed, so no separate check is made here.
    ComplexVector h;
    Response(grid, h);
    ToPhase(h, out);
}

double FilterIIRSingle::PhaseAt(std::complex<double> z)
{
    const std::complex<double> h = ResponseAt(z);
    // Principal value in -pi..pi; whole turns are not tracked.
    return std::atan2(h.imag(), h.real());
}

// Forward differences of the phase over the grid: out[i] = (p[i] - p[i+1]) /
// (w[i+1] - w[i]). A difference is only taken between two distinct points
// below the Nyquist frequency; every other point (the last one, the last one
// below Nyquist, the Nyquist points, repeated frequencies) takes the value
// before it, so no NaN or infinity reaches the graphs.
void FilterIIRSingle::GroupDelay(const ComplexVector& grid, std::vector<double>& out)
{
    std::vector<double> p;
    // A virtual call: a kind that overrides Phase, such as FilterAllPass2, has its corrected phase
    // differentiated.
    Phase(grid, p);
    const std::size_t n = grid.size();
    out.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        // The first point has nothing before it and falls back to 0.
        double value = i > 0 ? out[i - 1] : 0.0;
        if (i + 1 < n && !IsNyquistPoint(grid[i]) && !IsNyquistPoint(grid[i + 1])) {
            // Angles of the grid points are radians per sample, so the quotient is in samples: a
            // phase falling from -0.2 to -0.5 over 0.1 rad gives 0.3 / 0.1 = 3.
            const double dw = std::arg(grid[i + 1]) - std::arg(grid[i]);
            if (dw != 0.0)
                value = (p[i] - p[i + 1]) / dw;
        }
        out[i] = value;
    }
}

void FilterIIRSingle::Reset()
{
    DesignIfNeeded();
    const std::size_t n = std::max(m_numerator.size(), m_denominator.size());
    // One delay element fewer than coefficients: a three-coefficient section gets two, and so does
    // a first-order kind with its zero third coefficient.
    m_state.assign(n < 2 ? 0 : n - 1, 0.0);
}

double FilterIIRSingle::Process(double x)
{
    const std::size_t n = std::max(m_numerator.size(), m_denominator.size());
    // Before the first Reset the state is empty, so the output is 0 instead of a read past its
    // end.
    if (n < 2 || m_state.size() != n - 1)
        return 0.0;
    // The designs leave a0 unscaled, for example 1 + k, so every coefficient is divided by it
    // here.
    const double a0 = m_denominator.empty() ? 1.0 : m_denominator[0];
    const double y = (m_numerator.empty() ? x : x * m_numerator[0] / a0) + m_state[0];
    // Ascending order matters: element i is read for the new element i - 1 before the next pass
    // overwrites it. The last element has no successor and takes 0.
    for (std::size_t i = 1; i < n; ++i) {
        double s = i < n - 1 ? m_state[i] : 0.0;
        if (i < m_numerator.size())
            s += x * m_numerator[i] / a0;
        if (i < m_denominator.size())
            s -= y * m_denominator[i] / a0;
        m_state[i - 1] = s;
    }
    return y;
}

// ----------------------------------------------------------------- designs
//
// theta = pi*f/fs; A = 10^(gain/20); c2 = cos(2 theta); s = sin(theta),
// c = cos(theta). The bandwidth term of the equaliser kinds is the device's
// own k = s^2 / (theta*Q) (not the textbook sin(2 theta)/(2Q)); kS is k for
// Q = 1/sqrt(2).

namespace {
struct Terms {
    double theta, A, c2, s, c, k, kS;
};

// Computes every term for every kind. With Q = 0 the term k is not finite, which does no harm only
// in kinds that don't read it, such as the first-order sections a cascade creates with Q 0.
Terms MakeTerms(const Filter& f)
{
    Terms t;
    t.theta = kPi * f.GetNormFrequency();
    t.A = std::pow(10.0, f.GetGainDb() / 20.0);
    t.c2 = std::cos(2.0 * t.theta);
    t.s = std::sin(t.theta);
    t.c = std::cos(t.theta);
    // At low frequencies this approaches theta/Q like the textbook term, but at Nyquist it is
    // 2/(pi Q) where the textbook term falls to 0.
    t.k = t.s * t.s / (t.theta * f.GetQ());
    t.kS = 2.0 * t.s * t.s / (t.theta * kSqrt2);
    return t;
}

// The denominator (1 + k, -2 c2, 1 - k) shared by the equaliser kinds.
std::vector<double> Resonator(double k, double c2)
{
    // With x = 1/z this is (1 - 2 c2 x + x^2) + k (1 - x^2). The first bracket is zero at the
    // filter frequency, so there the numerator's k term over this one alone sets the gain.
    return {1.0 + k, -2.0 * c2, 1.0 - k};
}
}  // namespace

void FilterBandpass2::Design()
{
    // The gain is k/k = 1 at the filter frequency and 0 at DC and Nyquist, where 1 - x^2 vanishes.
    const Terms t = MakeTerms(*this);
    SetCoefficients({t.k, 0.0, -t.k}, Resonator(t.k, t.c2));
}

void FilterNotch::Design()
{
    // The numerator has no k term, so the response is zero exactly at the filter frequency.
    const Terms t = MakeTerms(*this);
    SetCoefficients({1.0, -2.0 * t.c2, 1.0}, Resonator(t.k, t.c2));
}

void FilterAllPass2::Design()
{
    // The numerator is the denominator reversed, which makes the magnitude 1 everywhere; at the
    // filter frequency the ratio is -k/k = -1, half a turn.
    const Terms t = MakeTerms(*this);
    SetCoefficients({1.0 - t.k, -2.0 * t.c2, 1.0 + t.k}, Resonator(t.k, t.c2));
}

void FilterBellASymm::Design()
{
    // The centre gain is kA/k = A. The denominator ignores the gain, so boost and cut of equal
    // size have different shapes.
    const Terms t = MakeTerms(*this);
    SetCoefficients({1.0 + t.k * t.A, -2.0 * t.c2, 1.0 - t.k * t.A}, Resonator(t.k, t.c2));
}

// The symmetric bell's cut is the exact inverse of the boost of the same size.
void FilterBellSymm::Design()
{
    const Terms t = MakeTerms(*this);
    // At +20 dB (A = 10) the k terms are 10k over k, at -20 dB (A = 0.1) k over 10k, the exact
    // reciprocal. Both branches agree at A = 1.
    if (t.A >= 1.0)
        SetCoefficients({1.0 + t.k * t.A, -2.0 * t.c2, 1.0 - t.k * t.A}, Resonator(t.k, t.c2));
    else
        SetCoefficients(Resonator(t.k, t.c2), Resonator(t.k / t.A, t.c2));
}

namespace {
std::vector<double> LowpassNumerator(const Terms& t)
{
    // The sum 4 s^2 equals the denominator's 2 - 2 c2 at DC, so the gain there is 1 for any Q.
    return {t.s * t.s, 2.0 * t.s * t.s, t.s * t.s};
}
std::vector<double> HighpassNumerator(const Terms& t)
{
    // Alternating signs put the double zero at DC and give gain 1 at Nyquist.
    const double h = (1.0 + t.c2) / 2.0;
    return {h, -(1.0 + t.c2), h};
}
std::vector<double> PassDenominator(const Terms& t, double alpha)
{
    // Alpha is the textbook term sin(2 theta)/(2Q), not the equalisers' k, so these sections fit
    // the Butterworth ones of a cascade.
    return Resonator(alpha, t.c2);
}
}  // namespace

void FilterLowpass2VariQ::Design()
{
    const Terms t = MakeTerms(*this);
    SetCoefficients(LowpassNumerator(t), PassDenominator(t, std::sin(2.0 * t.theta) / (2.0 * GetQ())));
}

void FilterLowpass2::Design()
{
    const Terms t = MakeTerms(*this);
    // Dividing by sqrt(2) is the variable-Q formula at Q = 1/sqrt(2), which puts the -3 dB point
    // at the filter frequency.
    SetCoefficients(LowpassNumerator(t), PassDenominator(t, std::sin(2.0 * t.theta) / kSqrt2));
}

void FilterHighpass2VariQ::Design()
{
    const Terms t = MakeTerms(*this);
    SetCoefficients(HighpassNumerator(t), PassDenominator(t, std::sin(2.0 * t.theta) / (2.0 * GetQ())));
}

void FilterHighpass2::Design()
{
    const Terms t = MakeTerms(*this);
    SetCoefficients(HighpassNumerator(t), PassDenominator(t, std::sin(2.0 * t.theta) / kSqrt2));
}

void FilterLowpass1::Design()
{
    // At DC the sums are 2s over 2s, gain 1; at Nyquist the numerator cancels.
    const Terms t = MakeTerms(*this);
    SetCoefficients({t.s, t.s, 0.0}, {t.s + t.c, t.s - t.c, 0.0});
}

void FilterHighpass1::Design()
{
    // Same pole as the low-pass; at Nyquist the ratio is 2c over 2c.
    const Terms t = MakeTerms(*this);
    SetCoefficients({t.c, -t.c, 0.0}, {t.s + t.c, t.s - t.c, 0.0});
}

void FilterAllPass1::Design()
{
    const Terms t = MakeTerms(*this);
    // Equals (s - c)/(s + c), the first-order low-pass coefficient. At a quarter of the sample
    // rate c2 = 0 and g = 0, leaving a pure one-sample delay with a 90 degree lag there.
    const double g = -t.c2 / (1.0 + std::sin(2.0 * t.theta));
    SetCoefficients({g, 1.0, 0.0}, {1.0, g, 0.0});
}

void FilterLowShelf1::Design()
{
    // At DC the boost is 2As over 2s = A and at Nyquist 2c over 2c = 1. The cut moves the gain
    // into the denominator as 1/A, mirroring the boost.
    const Terms t = MakeTerms(*this);
    if (t.A >= 1.0)
        SetCoefficients({t.c + t.A * t.s, t.A * t.s - t.c, 0.0}, {t.s + t.c, t.s - t.c, 0.0});
    else
        SetCoefficients({t.s + t.c, t.s - t.c, 0.0}, {t.c + t.s / t.A, t.s / t.A - t.c, 0.0});
}

void FilterHighShelf1::Design()
{
    // Sine and cosine trade places against the low shelf: gain 1 at DC and A at Nyquist.
    const Terms t = MakeTerms(*this);
    if (t.A >= 1.0)
        SetCoefficients({t.s + t.A * t.c, t.s - t.A * t.c, 0.0}, {t.s + t.c, t.s - t.c, 0.0});
    else
        SetCoefficients({t.s + t.c, t.s - t.c, 0.0}, {t.s + t.c / t.A, t.s - t.c / t.A, 0.0});
}

// Second-order shelves: the boost form with G = A, the cut form with G = 1/A
// and numerator and denominator swapped, so a cut is the inverse of a boost.
void FilterLowShelf2::Design()
{
    const Terms t = MakeTerms(*this);
    const bool boost = t.A >= 1.0;
    const double G = boost ? t.A : 1.0 / t.A;
    const double w = 2.0 * t.s * t.s;
    // With w = 1 - c2 the shelf polynomial sums to 2wG at DC against 2w for the flat one, and both
    // match at Nyquist. At 0 dB, G = 1 makes the two polynomials identical and the response flat.
    const double m = 1.0 + w * (G - 1.0) * 0.5;
    const double r = std::sqrt(G) * t.kS;
    std::vector<double> shelf{m + r, w * (G + 1.0) - 2.0, m - r};
    std::vector<double> flat = Resonator(t.kS, t.c2);
    // A = 0.5 gives G = 2, and the swap turns that into a DC gain of 1/2.
    if (boost)
        SetCoefficients(std::move(shelf), std::move(flat));
    else
        SetCoefficients(std::move(flat), std::move(shelf));
}

void FilterHighShelf2::Design()
{
    const Terms t = MakeTerms(*this);
    const bool boost = t.A >= 1.0;
    const double G = boost ? t.A : 1.0 / t.A;
    const double e = 1.0 + t.c2;
    // Mirror of the low shelf with e = 1 + c2: the ratio is 2eG over 2e = G at Nyquist and 1 at
    // DC.
    const double m = 1.0 + e * (G - 1.0) * 0.5;
    const double r = std::sqrt(G) * t.kS;
    std::vector<double> shelf{m + r, 2.0 - e * (G + 1.0), m - r};
    std::vector<double> flat = Resonator(t.kS, t.c2);
    if (boost)
        SetCoefficients(std::move(shelf), std::move(flat));
    else
        SetCoefficients(std::move(flat), std::move(shelf));
}

void FilterAllPass2::Phase(const ComplexVector& grid, std::vector<double>& out)
{
    // The qualified call avoids calling this override again. The shift removes the jump from -pi
    // to pi at the filter frequency, which would otherwise show up as a spike in the group delay.
    FilterIIRSingle::Phase(grid, out);
    for (double& p : out)
        if (p > 0.0)
            p -= kTwoPi;
}

double FilterAllPass2::PhaseAt(std::complex<double> z)
{
    // Must follow the same rule as Phase: a principal value of 3 becomes 3 - 2 pi = -3.28, while 0
    // stays 0.
    const double p = FilterIIRSingle::PhaseAt(z);
    return p > 0.0 ? p - kTwoPi : p;
}

// ---------------------------------------------------------------- factory

std::unique_ptr<Filter> CreateIIRFilter(const Filter* prototype, int type)
{
    if (!prototype)
        return nullptr;
    // Only the parameters are taken over; coefficients and delay state start afresh.
    const FilterParams p = prototype->GetParams();
    switch (type) {
    case kFilterBellASymm: return std::make_unique<FilterBellASymm>(p);
    case kFilterNotch: return std::make_unique<FilterNotch>(p);
    case kFilterLowShelf1: return std::make_unique<FilterLowShelf1>(p);
    case kFilterLowShelf2: return std::make_unique<FilterLowShelf2>(p);
    case kFilterHighShelf1: return std::make_unique<FilterHighShelf1>(p);
    case kFilterHighShelf2: return std::make_unique<FilterHighShelf2>(p);
    case kFilterAllPass1: return std::make_unique<FilterAllPass1>(p);
    case kFilterAllPass2: return std::make_unique<FilterAllPass2>(p);
    case kFilterHighpass1: return std::make_unique<FilterHighpass1>(p);
    case kFilterHighpass2: return std::make_unique<FilterHighpass2>(p);
    case kFilterHighpass2VariQ: return std::make_unique<FilterHighpass2VariQ>(p);
    case kFilterLowpass1: return std::make_unique<FilterLowpass1>(p);
    case kFilterLowpass2: return std::make_unique<FilterLowpass2>(p);
    case kFilterLowpass2VariQ: return std::make_unique<FilterLowpass2VariQ>(p);
    case kFilterBandpass2: return std::make_unique<FilterBandpass2>(p);
    // Type 0 has no case of its own and arrives here too, as do the custom and composite ids.
    default: return std::make_unique<FilterBellSymm>(p);
    }
}
