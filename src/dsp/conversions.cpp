/*
 * Closed-form conversions between bell Q and octaves, and the speed of sound from temperature and
 * humidity.
 */
#include "dsp/conversions.h"

#include <cmath>

double QToBandwidth(double q)
{
    const double q2 = q * q;
    // Dividing by ln 2 gives octaves: Q = sqrt(2) yields ln(8 / 4) / ln 2 = 1.
    return std::log((2.0 * q2 + 1.0 + std::sqrt(4.0 * q2 + 1.0)) / (2.0 * q2)) / 0.6931471805599453;
}

double BandwidthToQ(double octaves)
{
    const double p = std::pow(2.0, octaves);
    return std::sqrt(p) / (p - 1.0);
}

float SpeedOfSound(float temperature, float humidity)
{
    // The casts to float round each intermediate value, so removing one can change the result.
    const float T = static_cast<float>(temperature + 273.15);
    const float e = static_cast<float>(std::exp(20.386 - 5132.0f / T) * 133.322);
    const float h = static_cast<float>(humidity * 0.01 * e / 101300.0f);
    return static_cast<float>(std::sqrt((h + 7.0f) / (h + 5.0f) * 8314.472f * T / (29.0f - 11.0f * h)));
}
