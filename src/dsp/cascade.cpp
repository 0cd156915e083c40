/*
 * Builds crossover filters as sections in series and evaluates them together: responses multiply,
 * phases and group delays add, and samples pass from one section to the next. A frequency change
 * only marks the cascade stale; the next evaluation or Reset runs Design, which throws the
 * sections away and builds new ones. Process does not design, so a Reset has to come between a
 * redesign and the first sample.
 */
#include "dsp/cascade.h"

#include <algorithm>
#include <cmath>

// ------------------------------------------------------ FilterIIRCascade

const std::vector<std::unique_ptr<Filter>>& FilterIIRCascade::GetSections()
{
    // The next redesign destroys the sections, so callers must not keep pointers to them across a
    // parameter change.
    DesignIfNeeded();
    return m_sections;
}

std::complex<double> FilterIIRCascade::ResponseAt(std::complex<double> z)
{
    DesignIfNeeded();
    // Starting from 1 makes a cascade without sections pass the signal unchanged.
    std::complex<double> h(1.0, 0.0);
    for (auto& section : m_sections)
        h *= section->ResponseAt(z);
    return h;
}

void FilterIIRCascade::Response(const ComplexVector& grid, ComplexVector& out)
{
    DesignIfNeeded();
    out.resize(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        out[i] = ResponseAt(grid[i]);
}

double FilterIIRCascade::PhaseAt(std::complex<double> z)
{
    DesignIfNeeded();
    // Adding the angles keeps whole turns that the angle of the product would lose: two sections
    // at -3 rad give -6, not -6 + 2 pi = 0.28.
    double p = 0.0;
    for (auto& section : m_sections)
        p += section->PhaseAt(z);
    return p;
}

void FilterIIRCascade::Phase(const ComplexVector& grid, std::vector<double>& out)
{
    DesignIfNeeded();
    out.resize(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        out[i] = PhaseAt(grid[i]);
}

void FilterIIRCascade::GroupDelay(const ComplexVector& grid, std::vector<double>& out)
{
    DesignIfNeeded();
    out.assign(grid.size(), 0.0);
    // Scratch buffer reused for every section; each section's delay is worked out from its own
    // phase before it is added.
    std::vector<double> part;
    for (auto& section : m_sections) {
        section->GroupDelay(grid, part);
        AddInPlace(out, part);
    }
}

void FilterIIRCascade::Reset()
{
    // Designing must come first: it replaces the section objects, and new ones have no delay state
    // until their own Reset sizes it.
    DesignIfNeeded();
    for (auto& section : m_sections)
        section->Reset();
}

double FilterIIRCascade::Process(double sample)
{
    for (auto& section : m_sections)
        sample = section->Process(sample);
    return sample;
}

void FilterIIRCascade::AddSection(std::vector<double> numerator, std::vector<double> denominator)
{
    // FilterCustom has an empty Design, so the coefficients stored here survive the section's
    // first evaluation even though it starts out marked for redesign.
    auto section = std::make_unique<FilterCustom>();
    section->SetCoefficients(std::move(numerator), std::move(denominator));
    m_sections.push_back(std::move(section));
}

// ------------------------------------------- Butterworth / Linkwitz-Riley

FilterButterworthLinkwitzRiley::FilterButterworthLinkwitzRiley(const FilterParams& params, int xoverType,
                                                               bool linkwitzRiley, bool highPass, int order)
    : FilterIIRCascade(params),
      m_xoverType(xoverType),
      m_linkwitzRiley(linkwitzRiley),
      m_highPass(highPass),
      m_order(order)
{}

void FilterButterworthLinkwitzRiley::Design()
{
    ClearSections();
    // Half the digital angular frequency: the bilinear transform needs theta itself, the
    // coefficients mostly 2 theta.
    const double theta = kPi * GetNormFrequency();
    const double s = std::sin(theta);
    const double s2 = std::sin(2.0 * theta);
    const double c2 = std::cos(2.0 * theta);
    // Order of the Butterworth filter that is squared: Linkwitz-Riley 4 gives n = 2, one pair used
    // twice.
    const int n = m_linkwitzRiley ? m_order / 2 : m_order;

    // Second-order sections from the highest Q down: Q = 1 / (2 cos phi).
    for (int i = 1; i <= n / 2; ++i) {
        // For n = 4 the angles are 3 pi/8 and pi/8, giving Q 1.31 and then 0.54; for n = 3 the
        // only pair is at pi/3 with Q 1.
        const double phi = (n - 1 - 2 * (i - 1)) * kPi / (2.0 * n);
        const double r = std::cos(phi);
        // Leading denominator coefficient; dividing everything by it makes the first one exactly
        // 1.
        const double l = 1.0 + r * s2;
        std::vector<double> den{1.0, -2.0 * c2 / l, (1.0 - r * s2) / l};
        std::vector<double> num;
        if (m_highPass) {
            // This scale gives gain 1 at Nyquist, with a double zero at DC.
            const double m = (1.0 + c2) / l;
            num = {m / 2.0, -m, m / 2.0};
        } else {
            // This scale gives gain 1 at DC, with a double zero at Nyquist.
            const double m = s * s / l;
            num = {m, 2.0 * m, m};
        }
        // The copying call has to come before the moving one, which leaves both vectors empty.
        if (m_linkwitzRiley)
            AddSection(num, den);
        AddSection(std::move(num), std::move(den));
    }

    // An odd order ends with a first-order section (squared for
    // Linkwitz-Riley: a second-order section of Q 0.5) that designs itself.
    if (n % 2 != 0) {
        // The variable-Q kinds divide by Q, so it must be set for Linkwitz-Riley; the first-order
        // kinds ignore it. Linkwitz-Riley 2 has n = 1 and consists of this section alone;
        // Linkwitz-Riley 6 has n = 3, one doubled pair plus this one.
        const FilterParams p{IsEnabled(), GetNormFrequency(), 0.0, m_linkwitzRiley ? 0.5 : 0.0};
        std::unique_ptr<Filter> last;
        if (m_linkwitzRiley)
            last = m_highPass ? std::unique_ptr<Filter>(std::make_unique<FilterHighpass2VariQ>(p))
                              : std::make_unique<FilterLowpass2VariQ>(p);
        else
            last = m_highPass ? std::unique_ptr<Filter>(std::make_unique<FilterHighpass1>(p))
                              : std::make_unique<FilterLowpass1>(p);
        AddSection(std::move(last));
    }
}

// ------------------------------------------------------------------ Bessel

namespace {
// Position in the s-plane. Stable poles have a negative real part, which leaves zero free to mark
// an unused slot.
struct Pole {
    double re, im;
};

// Poles of the analog Bessel low-pass prototype, -3 dB at 1 rad/s; one pole
// of each conjugate pair, a real pole with imaginary part 0, re == 0 empty.
constexpr Pole kBesselPoles[8][4] = {
    {{-1.0, 0.0}, {0, 0}, {0, 0}, {0, 0}},
    {{-1.101601327446325, 0.63600982294078}, {0, 0}, {0, 0}, {0, 0}},
    {{-1.047409162950341, 0.9992644381328}, {-1.322675802362066, 0.0}, {0, 0}, {0, 0}},
    {{-0.99520876261289, 1.257105737260073}, {-1.370067828159648, 0.41024971677756}, {0, 0}, {0, 0}},
    {{-1.38087733164929, 0.71790959063635},
     {-0.95767655257741, 1.471124326897576},
     {-1.502316277745423, 0.0},
     {0, 0}},
    {{-1.571490416613821, 0.32089637687675},
     {-1.381858109025903, 0.97147189874661},
     {-0.93065653064432, 1.661863282687855},
     {0, 0}},
    {{-1.612038751019419, 0.58924450137304},
     {-1.378903203788025, 1.191566766560359},
     {-0.90986777204051, 1.836451335712793},
     {-1.684368163384248, 0.0}},
    {{-1.757408390223183, 0.27286757352196},
     {-1.636939408646247, 0.82279562037425},
     {-1.373841209680391, 1.38835656783656},
     {-0.89286971367589, 1.99832583206754}},
};
}  // namespace

// Clamping the order keeps the row index m_order - 1 within the eight rows of the pole table.
FilterBessel::FilterBessel(const FilterParams& params, int xoverType, bool highPass, int order)
    : FilterIIRCascade(params),
      m_xoverType(xoverType),
      m_highPass(highPass),
      m_order(std::clamp(order, 1, 8))
{}

void FilterBessel::Design()
{
    ClearSections();
    const double theta = kPi * GetNormFrequency();
    const double s = std::sin(theta);
    const double c = std::cos(theta);
    const double s2 = std::sin(2.0 * theta);
    const double c2 = std::cos(2.0 * theta);

    for (const Pole& pole : kBesselPoles[m_order - 1]) {
        const double d = pole.re;
        const double e = pole.im;
        // Order 5, for example, fills three slots, two pairs and one real pole (2 + 2 + 1), and
        // skips the fourth.
        if (d == 0.0)
            continue;
        if (e == 0.0) {
            // A real pole gives a first-order section padded with zeros to three coefficients. For
            // d = -1 the low-pass has G = s and equals FilterLowpass1 divided by its leading
            // coefficient s + c.
            if (m_highPass) {
                const double F = -d * c;
                const double h = F / (F + s);
                AddSection({h, -h, 0.0}, {1.0, (s - F) / (s + F), 0.0});
            } else {
                const double G = -d * s;
                const double h = G / (G + c);
                AddSection({h, h, 0.0}, {1.0, (G - c) / (G + c), 0.0});
            }
            continue;
        }
        // Squared distance of the pole from the origin: the pair's analog denominator is p^2 - 2 d
        // p + m. The high-pass replaces p by 1/p, which swaps the roles of sine and cosine.
        const double m = d * d + e * e;
        if (m_highPass) {
            const double L = 1.0 + c2;
            const double O = L * (m - 1.0);
            // Twice the leading denominator coefficient before scaling, hence the factors of 2
            // below. A negative d keeps it above zero from DC to Nyquist.
            const double T = O + 2.0 * (1.0 - d * s2);
            AddSection({m * L / T, -2.0 * m * L / T, m * L / T},
                       {1.0, 2.0 * (2.0 - L * (m + 1.0)) / T, (O + 2.0 * (1.0 + d * s2)) / T});
        } else {
            // Equals 1 - c2, where the high-pass uses 1 + c2. Four times the numerator's m W / T
            // matches the denominator's sum at DC, so the gain there is 1.
            const double W = 2.0 * s * s;
            const double O = (m - 1.0) * W;
            const double T = O + 2.0 * (1.0 - d * s2);
            AddSection({m * W / T, 2.0 * m * W / T, m * W / T},
                       {1.0, 2.0 * (W * (m + 1.0) - 2.0) / T, (O + 2.0 * (1.0 + d * s2)) / T});
        }
    }
}

// ----------------------------------------------------------------- factory

std::unique_ptr<Filter> CreateXoverFilter(const Filter* prototype, int type, bool highPass)
{
    if (!prototype)
        return nullptr;
    // Gain and Q are carried along for GetParams, but only the frequency shapes the result.
    const FilterParams p = prototype->GetParams();
    if (type >= 0 && type <= 7)
        return std::make_unique<FilterButterworth>(p, type, highPass, type + 1);
    // Type 9 gives 2 * (9 - 7) = 4, a second-order Butterworth used twice.
    if (type >= 8 && type <= 11)
        return std::make_unique<FilterLinkwitzRiley>(p, type, highPass, 2 * (type - 7));
    // Type 12 gives order 2 and type 18 order 8, so no index selects a first-order Bessel.
    if (type >= 12 && type <= 18)
        return std::make_unique<FilterBessel>(p, type, highPass, type - 10);
    return std::make_unique<FilterButterworth>(p, type, highPass, 1);
}
