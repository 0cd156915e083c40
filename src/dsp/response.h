// Frequency grids and the small vector routines every filter model shares.
//
// A grid point is e^(j*2*pi*f/fs) on the unit circle. Frequencies at or above
// half the sample rate have no meaning for a sampled system; they all map to
// the Nyquist point z = -1 and are called "Nyquist points" below.
#pragma once

#include <complex>
#include <vector>

using ComplexVector = std::vector<std::complex<double>>;

// Exact constants of the device's design formulas.
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kSqrt2 = 1.4142135623730951;

// Grid points of frequencies in Hz at the given sample rate. A frequency at or
// above fs/2 (or a NaN) becomes the Nyquist point (-1, 0).
ComplexVector MakeGridPoints(const std::vector<double>& frequencies, double sampleRate);

// True for the Nyquist point that MakeGridPoints makes of frequencies at or
// above fs/2. A point strictly below fs/2 never has an imaginary part of
// exactly 0, so the comparison is exact.
inline bool IsNyquistPoint(std::complex<double> z)
{
    return z.real() == -1.0 && z.imag() == 0.0;
}

// One Horner step acc * z + c, written out in real arithmetic: the library's
// complex product checks every result for NaN and infinity, which makes long
// polynomials (1,024-tap FIRs) several times slower. Finite inputs give the
// same values.
inline std::complex<double> HornerStep(std::complex<double> acc, std::complex<double> z, double c)
{
    return {acc.real() * z.real() - acc.imag() * z.imag() + c, acc.real() * z.imag() + acc.imag() * z.real()};
}

// Horner evaluation from the first coefficient: c0*z^(n-1) + ... + c(n-1).
// An empty vector gives 0.
std::complex<double> EvalPolynomial(const std::vector<double>& coefficients, std::complex<double> z);

// numerator(z) / denominator(z) for two coefficient vectors of equal length
// (so the ratio equals sum b_i z^-i / sum a_i z^-i). A denominator of exactly
// zero gives (NaN, +infinity).
std::complex<double> EvalRational(const std::vector<double>& numerator,
                                  const std::vector<double>& denominator, std::complex<double> z);
void EvalRationalGrid(const std::vector<double>& numerator, const std::vector<double>& denominator,
                      const ComplexVector& grid, ComplexVector& out);

// Lowest magnitude ToMagnitudeDb reports: exact zeros (a low-pass at the
// Nyquist frequency, an FIR without taps) give this instead of -infinity.
inline constexpr double kMagnitudeFloorDb = -400.0;

// out[i] = 20*log10(|H_i|), limited below to kMagnitudeFloorDb. out is resized
// to the number of responses.
void ToMagnitudeDb(const ComplexVector& responses, std::vector<double>& out);
// out[i] = atan2(Im H_i, Re H_i). out is resized to the number of responses.
void ToPhase(const ComplexVector& responses, std::vector<double>& out);

// a[i] *= b[i] and a[i] += b[i] over the elements both vectors have.
void MultiplyInPlace(ComplexVector& a, const ComplexVector& b);
void AddInPlace(std::vector<double>& a, const std::vector<double>& b);

// Values at Nyquist points repeat the value of the nearest grid point before
// them that lies below the Nyquist frequency (the leading ones, when there is
// none, keep `none`). Results handed to the graphs go through this, so points
// at or above fs/2 draw as the continuation of the curve at its highest real
// frequency and never as NaN or infinity.
void HoldAtNyquistPoints(const ComplexVector& grid, ComplexVector& values, std::complex<double> none);
void HoldAtNyquistPoints(const ComplexVector& grid, std::vector<double>& values, double none);
