#include "dsp/fir_filter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FilterFIR::FilterFIR(const FilterParams& params, std::vector<double> coefficients)
    : Filter(params),
      m_coefficients(std::move(coefficients))
{}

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

namespace {
// Points evaluated together: their running sums stay in registers through all
// taps, so a tap costs a few multiply-adds per point and no memory traffic,
// and the points' independent chains keep the floating-point units busy.
constexpr std::size_t kBlock = 16;

#if defined(__GNUC__)
// Four doubles as one value (two SSE2 or one AVX register). On x86-64 with
// GCC the kernel is also built for AVX2 and the best version is chosen when
// the program starts.
typedef double Lane __attribute__((vector_size(32)));
constexpr std::size_t kLanes = 4;
#if !defined(__clang__) && defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__) &&                          \
    !defined(__SANITIZE_THREAD__)
#define SD_FIR_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
#else
typedef double Lane;
constexpr std::size_t kLanes = 1;
#endif
#ifndef SD_FIR_KERNEL_CLONES
#define SD_FIR_KERNEL_CLONES
#endif
constexpr std::size_t kGroups = kBlock / kLanes;

// sum c_k w^k over k for kBlock points (Horner's rule from the last tap). With
// `weighted` each tap is multiplied by its index first (the derivative sum
// that gives the group delay).
template <bool weighted>
SD_FIR_KERNEL_CLONES void HornerBlock(const double* c, std::size_t taps, const double* wr, const double* wi,
                                      double* outR, double* outI)
{
    Lane xr[kGroups], xi[kGroups], ar[kGroups], ai[kGroups];
    std::memcpy(xr, wr, sizeof xr);
    std::memcpy(xi, wi, sizeof xi);
    for (std::size_t g = 0; g < kGroups; ++g)
        ar[g] = ai[g] = Lane{};
    for (std::size_t k = taps; k-- > 0;) {
        const double ck = weighted ? static_cast<double>(k) * c[k] : c[k];
        for (std::size_t g = 0; g < kGroups; ++g) {
            const Lane r = ar[g] * xr[g] - ai[g] * xi[g] + ck;
            ai[g] = ar[g] * xi[g] + ai[g] * xr[g];
            ar[g] = r;
        }
    }
    std::memcpy(outR, ar, sizeof ar);
    std::memcpy(outI, ai, sizeof ai);
}

template <bool weighted>
void HornerGrid(const std::vector<double>& c, const std::vector<double>& wr, const std::vector<double>& wi,
                ComplexVector& out)
{
    const std::size_t n = out.size();
    double pr[kBlock], pi[kBlock], rr[kBlock], ri[kBlock];
    for (std::size_t first = 0; first < n; first += kBlock) {
        const std::size_t count = std::min(kBlock, n - first);
        // The last block is padded with the point z = 1; its sums are dropped.
        for (std::size_t j = 0; j < kBlock; ++j) {
            pr[j] = j < count ? wr[first + j] : 1.0;
            pi[j] = j < count ? wi[first + j] : 0.0;
        }
        HornerBlock<weighted>(c.data(), c.size(), pr, pi, rr, ri);
        for (std::size_t j = 0; j < count; ++j)
            out[first + j] = {rr[j], ri[j]};
    }
}
}  // namespace

void FilterFIR::EvaluateGrid(const ComplexVector& grid, ComplexVector& a, ComplexVector* b) const
{
    const std::size_t n = grid.size();
    std::vector<double> wr(n), wi(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::complex<double> w = 1.0 / grid[i];
        wr[i] = w.real();
        wi[i] = w.imag();
    }
    a.resize(n);
    HornerGrid<false>(m_coefficients, wr, wi, a);
    if (b) {
        b->resize(n);
        HornerGrid<true>(m_coefficients, wr, wi, *b);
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
