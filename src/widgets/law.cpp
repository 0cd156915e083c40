#include "widgets/law.h"

#include <cmath>

namespace {
// ln(1 + 7) and e^4 - 1: the divisors that belong to k = 7 and k = 4.
constexpr double kLn8 = 2.0794415416798357;
constexpr double kE4Minus1 = 53.598150033144236;
// The spline's inverse halves its step each round; after this many rounds
// the step is far below any value resolution, so the walk stops there even
// when the tolerance is never met (non-monotone spline, huge ranges).
constexpr int kMaxHalvings = 64;
}  // namespace

Law* Law::Create(int type, double min, double mid, double max)
{
    switch (type) {
    case kLinear: return new LinearLaw(min, mid, max);
    case kLog: return new LogLaw(min, mid, max);
    case kExp: return new ExpLaw(min, mid, max);
    case kSpline: return new SplineLaw(min, mid, max);
    default: return nullptr;
    }
}

// Every law clamps first with the same comparisons; a position or value that
// is not a number counts as the low end, so no NaN ever leaves a law.
#define SD_LAW_CLAMP_POSITION(p)                                                                             \
    if (std::isnan(p) || (p) <= 0.0)                                                                         \
        return m_min;                                                                                        \
    if ((p) >= 1.0)                                                                                          \
        return m_max;
#define SD_LAW_CLAMP_VALUE(v)                                                                                \
    if (std::isnan(v) || (v) <= m_min)                                                                       \
        return 0.0;                                                                                          \
    if ((v) >= m_max)                                                                                        \
        return 1.0;

LinearLaw::LinearLaw(double min, double mid, double max) : Law(kLinear, min, mid, max), m_scale(max - min) {}

double LinearLaw::ToValue(double p) const
{
    SD_LAW_CLAMP_POSITION(p)
    return m_min + p * m_scale;
}

double LinearLaw::ToPosition(double v) const
{
    SD_LAW_CLAMP_VALUE(v)
    return (v - m_min) / m_scale;
}

LogLaw::LogLaw(double min, double mid, double max) : Law(kLog, min, mid, max), m_scale((max - min) / kLn8) {}

double LogLaw::ToValue(double p) const
{
    SD_LAW_CLAMP_POSITION(p)
    return m_min + m_scale * std::log(1.0 + m_k * p);
}

double LogLaw::ToPosition(double v) const
{
    SD_LAW_CLAMP_VALUE(v)
    return (std::exp((v - m_min) / m_scale) - 1.0) / m_k;
}

ExpLaw::ExpLaw(double min, double mid, double max)
    : Law(kExp, min, mid, max),
      m_scale((max - min) / kE4Minus1)
{}

double ExpLaw::ToValue(double p) const
{
    SD_LAW_CLAMP_POSITION(p)
    return m_min + m_scale * (std::exp(m_k * p) - 1.0);
}

double ExpLaw::ToPosition(double v) const
{
    SD_LAW_CLAMP_VALUE(v)
    return std::log((v - m_min) / m_scale + 1.0) / m_k;
}

SplineLaw::SplineLaw(double min, double mid, double max) : Law(kSpline, min, mid, max)
{
    const double r = min < 0 ? (mid - min) / (max - min) : mid / (max - min);
    const double y1 = r < 0.1 ? min + (mid - min) * 12.0 / 16.0 : min + (mid - min) * 15.0 / 16.0;
    m_y[0] = min;
    m_y[1] = y1;
    m_y[2] = mid;
    m_y[3] = max;
    // Natural spline: second derivatives by tridiagonal elimination.
    const double s0 = (m_y[1] - m_y[0]) / m_h[0];
    const double s1 = (m_y[2] - m_y[1]) / m_h[1];
    const double s2 = (m_y[3] - m_y[2]) / m_h[2];
    const double d1 = 2.0 * (m_x[2] - m_x[0]);
    const double b1 = 6.0 * (s1 - s0);
    const double d2 = 2.0 * (m_x[3] - m_x[1]) - m_h[1] * m_h[1] / d1;
    const double b2 = 6.0 * (s2 - s1) - m_h[1] * b1 / d1;
    m_m[0] = 0.0;
    m_m[3] = 0.0;
    m_m[2] = b2 / d2;
    m_m[1] = (b1 - m_h[1] * m_m[2]) / d1;
}

double SplineLaw::Spline(double p) const
{
    int i;
    if (p < m_x[0])
        i = 0;
    else if (p > m_x[3])
        i = 2;
    else if (p <= m_x[1])
        i = 0;
    else if (p <= m_x[2])
        i = 1;
    else
        i = 2;
    const double t = (p - m_x[i]) / m_h[i];
    const double u = 1.0 - t;
    return t * m_y[i + 1] + u * m_y[i] +
           m_h[i] * m_h[i] * (m_m[i + 1] * (t * t * t - t) + m_m[i] * (u * u * u - u)) / 6.0;
}

double SplineLaw::ToValue(double p) const
{
    SD_LAW_CLAMP_POSITION(p)
    return Spline(p);
}

double SplineLaw::ToPosition(double v) const
{
    SD_LAW_CLAMP_VALUE(v)
    double pos = 0.0, step = 0.5, current = m_min;
    for (int round = 0; round < kMaxHalvings; ++round) {
        if (current > v)
            pos -= step;
        else
            pos += step;
        step *= 0.5;
        current = Spline(pos);
        const double diff = std::fabs(v - current);
        if (!(diff > 0.001))  // within tolerance, or unordered
            break;
    }
    return pos;
}
