// Model of a device FIR filter: its taps are written by the owner (from a
// coefficient file or from the device), never computed by the filter.
#pragma once

#include "dsp/filter.h"

#include <vector>

class FilterFIR : public Filter {
public:
    explicit FilterFIR(const FilterParams& params = {}, std::vector<double> coefficients = {});

    // H(z) = sum h_i z^-i: the response of the taps themselves, so that the
    // phase and the group delay describe the same delay.
    void Response(const ComplexVector& grid, ComplexVector& out) override;
    std::complex<double> ResponseAt(std::complex<double> z) override;
    // Unwrapped over the grid (the group delay tells how many turns lie
    // between two grid points), starting from the phase at 0 Hz, so that a
    // system's total phase stays unwrapped with an FIR in it.
    void Phase(const ComplexVector& grid, std::vector<double>& out) override;
    // Principal value at one point.
    double PhaseAt(std::complex<double> z) override;
    // Re(sum i h_i z^-i / sum h_i z^-i) in samples; 0 where the response is 0.
    void GroupDelay(const ComplexVector& grid, std::vector<double>& out) override;

    bool HasFrequency() const override { return false; }
    bool HasGain() const override { return false; }
    bool HasQ() const override { return false; }
    int GetType() const override { return kFilterTypeComposite; }
    double GetSlopeFactor() const override { return -2.0; }
    bool IsIIR() const override { return false; }
    bool IsFIR() const override { return true; }
    void Reset() override {}
    double Process(double) override { return 0.0; }
    void Design() override {}

    // Replaces the taps (h0 first) and marks the filter for redesign.
    void SetCoefficients(std::vector<double> coefficients);
    const std::vector<double>& GetCoefficients() const { return m_coefficients; }
    std::size_t GetTapCount() const { return m_coefficients.size(); }

private:
    // sum h_i z^-i and sum i h_i z^-i at one point.
    struct Sums {
        std::complex<double> a, b;
    };
    Sums Evaluate(std::complex<double> z) const;
    // The same at every grid point (b only when asked for). The taps are the
    // outer loop, so the points' sums advance side by side: far faster than
    // one long dependent chain per point.
    void EvaluateGrid(const ComplexVector& grid, ComplexVector& a, ComplexVector* b) const;
    // b / a, the group delay in samples; 0 where the response is 0.
    static double GroupDelayOf(const Sums& sums);

    std::vector<double> m_coefficients;
};
