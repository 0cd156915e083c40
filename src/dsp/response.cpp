/*
 * Turns frequencies into points on the unit circle, evaluates polynomials and their ratios there,
 * and converts the complex results to decibels or phase. MakeGridPoints supplies the grid,
 * EvalRationalGrid fills one response per point, and the in-place helpers combine results element
 * by element. HoldAtNyquistPoints needs that same grid afterwards, since it finds the values to
 * replace by the exact point (-1, 0).
 */
#include "dsp/response.h"

#include <algorithm>
#include <cmath>
#include <limits>

ComplexVector MakeGridPoints(const std::vector<double>& frequencies, double sampleRate)
{
    ComplexVector grid;
    grid.reserve(frequencies.size());
    for (double f : frequencies) {
        const double r = f / sampleRate;
        // At 48000 Hz, 12000 Hz gives r = 0.25, a point close to (0, 1). 24000 Hz gives r = 0.5
        // and takes the constant below, because the sine of a rounded pi would leave a tiny
        // imaginary part.
        if (r < 0.5)  // false for NaN as well
            grid.emplace_back(std::cos(kTwoPi * r), std::sin(kTwoPi * r));
        else
            grid.emplace_back(-1.0, 0.0);
    }
    return grid;
}

std::complex<double> EvalPolynomial(const std::vector<double>& coefficients, std::complex<double> z)
{
    std::complex<double> acc(0.0, 0.0);
    for (double c : coefficients)
        acc = HornerStep(acc, z, c);
    return acc;
}

std::complex<double> EvalRational(const std::vector<double>& numerator,
                                  const std::vector<double>& denominator, std::complex<double> z)
{
    const std::complex<double> d = EvalPolynomial(denominator, z);
    if (std::norm(d) == 0.0)
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    return EvalPolynomial(numerator, z) / d;
}

void EvalRationalGrid(const std::vector<double>& numerator, const std::vector<double>& denominator,
                      const ComplexVector& grid, ComplexVector& out)
{
    out.resize(grid.size());
    for (std::size_t i = 0; i < grid.size(); ++i)
        out[i] = EvalRational(numerator, denominator, grid[i]);
}

void ToMagnitudeDb(const ComplexVector& responses, std::vector<double>& out)
{
    out.resize(responses.size());
    // A zero response makes log10 return -infinity, which max lifts to the floor; a magnitude of
    // 0.1 gives -20 dB.
    for (std::size_t i = 0; i < responses.size(); ++i)
        out[i] = std::max(20.0 * std::log10(std::abs(responses[i])), kMagnitudeFloorDb);
}

void ToPhase(const ComplexVector& responses, std::vector<double>& out)
{
    out.resize(responses.size());
    for (std::size_t i = 0; i < responses.size(); ++i)
        out[i] = std::atan2(responses[i].imag(), responses[i].real());
}

void MultiplyInPlace(ComplexVector& a, const ComplexVector& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        a[i] *= b[i];
}

void AddInPlace(std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i)
        a[i] += b[i];
}

namespace {
template <typename T>
void Hold(const ComplexVector& grid, std::vector<T>& values, T none)
{
    const std::size_t n = std::min(grid.size(), values.size());
    bool haveLast = false;
    T last = none;
    for (std::size_t i = 0; i < n; ++i) {
        // Only points below fs/2 update `last`, so values 5, 3, 7, 9 on a grid of Nyquist, below,
        // below, Nyquist become none, 3, 7, 7.
        if (!IsNyquistPoint(grid[i])) {
            last = values[i];
            haveLast = true;
        } else {
            values[i] = haveLast ? last : none;
        }
    }
}
}  // namespace

void HoldAtNyquistPoints(const ComplexVector& grid, ComplexVector& values, std::complex<double> none)
{
    Hold(grid, values, none);
}

void HoldAtNyquistPoints(const ComplexVector& grid, std::vector<double>& values, double none)
{
    Hold(grid, values, none);
}
