// Helpers shared by the filter-model tests.
#pragma once

#include "dsp/response.h"

#include <cmath>
#include <vector>

// The Bode canvas's 500 frequencies, 10 Hz to 24 kHz.
inline std::vector<double> BodeFrequencies()
{
    std::vector<double> f(500);
    for (int i = 0; i < 500; ++i)
        f[i] = 10.0 * std::pow(2400.0, i / 499.0);
    return f;
}

inline ComplexVector BodeGrid(double sampleRate)
{
    return MakeGridPoints(BodeFrequencies(), sampleRate);
}

inline double MagnitudeDb(std::complex<double> h)
{
    return 20.0 * std::log10(std::abs(h));
}
