#include "dsp/fir_filter.h"

#include <cmath>

FilterFIR::FilterFIR(const FilterParams& params, std::vector<double> coefficients)
    : Filter(params), m_coefficients(std::move(coefficients))
{
}

void FilterFIR::SetCoefficients(std::vector<double> coefficients)
{
    m_coefficients = std::move(coefficients);
    MarkForRedesign();
}

namespace {
// sum c_i w^i for i = 0..n-1, evaluated from the last coefficient.
std::complex<double> EvalAscending(const std::vector<double>& c, std::complex<double> w)
{
    std::complex<double> acc(0.0, 0.0);
    for (auto it = c.rbegin(); it != c.rend(); ++it)
        acc = HornerStep(acc, w, *it);
    return acc;
}
}  // namespace

std::complex<double> FilterFIR::ResponseAt(std::complex<double> z)
{
    DesignIfNeeded();
    return EvalAscending(m_coefficients, 1.0 / z);
}

void FilterFIR::Response(const ComplexVector& grid, ComplexVector& out)
{
    DesignIfNeeded();
    EvaluateGrid(grid, out, nullptr);
}

double FilterFIR::PhaseAt(std::complex<double> z)
{
    const std::complex<double> h = ResponseAt(z);
    return std::atan2(h.imag(), h.real());
}

FilterFIR::Sums FilterFIR::Evaluate(std::complex<double> z) const
{
    const std::complex<double> w = 1.0 / z;
    Sums sums{{0.0, 0.0}, {0.0, 0.0}};
    for (std::size_t k = m_coefficients.size(); k-- > 0;) {
        sums.a = HornerStep(sums.a, w, m_coefficients[k]);
        sums.b = HornerStep(sums.b, w, static_cast<double>(k) * m_coefficients[k]);
    }
    return sums;
}

void FilterFIR::EvaluateGrid(const ComplexVector& grid, ComplexVector& a, ComplexVector* b) const
{
    const std::size_t n = grid.size();
    std::vector<double> wr(n), wi(n), ar(n, 0.0), ai(n, 0.0), br, bi;
    for (std::size_t i = 0; i < n; ++i) {
        const std::complex<double> w = 1.0 / grid[i];
        wr[i] = w.real();
        wi[i] = w.imag();
    }
    if (b) {
        br.assign(n, 0.0);
        bi.assign(n, 0.0);
    }
    for (std::size_t k = m_coefficients.size(); k-- > 0;) {
        const double c = m_coefficients[k];
        for (std::size_t i = 0; i < n; ++i) {
            const double r = ar[i] * wr[i] - ai[i] * wi[i] + c;
            ai[i] = ar[i] * wi[i] + ai[i] * wr[i];
            ar[i] = r;
        }
        if (b) {
            const double d = static_cast<double>(k) * c;
            for (std::size_t i = 0; i < n; ++i) {
                const double r = br[i] * wr[i] - bi[i] * wi[i] + d;
                bi[i] = br[i] * wi[i] + bi[i] * wr[i];
                br[i] = r;
            }
        }
    }
    a.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        a[i] = {ar[i], ai[i]};
    if (b) {
        b->resize(n);
        for (std::size_t i = 0; i < n; ++i)
            (*b)[i] = {br[i], bi[i]};
    }
}

double FilterFIR::GroupDelayOf(const Sums& sums)
{
    if (sums.a == std::complex<double>(0.0, 0.0))
        return 0.0;
    const double gd = (sums.b / sums.a).real();
    return std::isfinite(gd) ? gd : 0.0;
}

void FilterFIR::GroupDelay(const ComplexVector& grid, std::vector<double>& out)
{
    DesignIfNeeded();
    out.resize(grid.size());
    ComplexVector a, b;
    EvaluateGrid(grid, a, &b);
    for (std::size_t i = 0; i < grid.size(); ++i)
        out[i] = GroupDelayOf({a[i], b[i]});
    HoldAtNyquistPoints(grid, out, 0.0);
}

// The principal values are unwrapped along the grid: between two points the
// phase falls by about the mean group delay times the angle step, and of the
// values p + 2*pi*k the one nearest that prediction is taken. The first point
// is unwrapped the same way from 0 Hz, where the phase of a real FIR is 0 (or
// pi for a negative sum of taps). A plain neighbour-to-neighbour unwrap would
// fail here: a long FIR turns many times between two points of a sparse grid.
void FilterFIR::Phase(const ComplexVector& grid, std::vector<double>& out)
{
    DesignIfNeeded();
    const std::size_t n = grid.size();
    out.resize(n);
    ComplexVector a, b;
    EvaluateGrid(grid, a, &b);
    double prevW = 0.0;
    double prevGd = GroupDelayOf(Evaluate({1.0, 0.0}));
    double prevPhase = 0.0;
    {
        double dc = 0.0;
        for (double h : m_coefficients)
            dc += h;
        prevPhase = dc < 0.0 ? kPi : 0.0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double p = std::atan2(a[i].imag(), a[i].real());
        const double w = std::arg(grid[i]);
        const double gd = GroupDelayOf({a[i], b[i]});
        const double predicted = prevPhase - 0.5 * (prevGd + gd) * (w - prevW);
        const double turns = std::round((predicted - p) / kTwoPi);
        out[i] = std::isfinite(turns) ? p + kTwoPi * turns : p;
        prevW = w;
        prevGd = gd;
        prevPhase = out[i];
    }
}
