/*
 * Keeps thirty bell filters in step with one sample rate, one Q mode and a gain per band. The
 * constructor adds the bands first, so filter index equals band index, which the loops here rely
 * on. Frequencies are handed over as fractions of the sample rate, so a new rate rewrites them for
 * each band, while a gain or mode change recomputes Q through BandQ.
 */
#include "dsp/geq_system.h"

#include <cmath>

const std::array<double, GEQSystem::kBandCount>& GEQSystem::CentreFrequencies()
{
    static const std::array<double, kBandCount> centres = [] {
        std::array<double, kBandCount> c{};
        // Band 16 is exactly 1000 Hz; band 0 comes out near 24.8 Hz and band 29 near 20159 Hz.
        for (int i = 0; i < kBandCount; ++i)
            c[i] = static_cast<float>(1000.0 * std::pow(2.0, (i - 16) / 3.0));
        return c;
    }();
    return centres;
}

double GEQSystem::BandQ(int qMode, double gainDb)
{
    switch (qMode) {
    case kConstantQ: return 4.3184728622;
    // The square treats cut and boost alike: 6 dB or -6 dB gives 36 * 0.03618 + 0.5107, about Q
    // 1.81.
    case kProportionalQ: return 0.0361805533 * gainDb * gainDb + 0.51073409271177;
    default: return 1.0;
    }
}

GEQSystem::GEQSystem()
{
    const auto& centres = CentreFrequencies();
    for (int i = 0; i < kBandCount; ++i) {
        const int index = AddFilter(std::make_unique<FilterBellSymm>(
            FilterParams{false, centres[i] / m_sampleRate, 0.0, BandQ(kConstantQ, 0.0)}));
        FilterSystem::SetEnabled(index, true);
    }
}

void GEQSystem::SetGain(int index, double gainDb)
{
    // Qualified, since a plain call would recurse into this method.
    FilterSystem::SetGain(index, gainDb);
    if (index >= 0 && index < kBandCount)
        SetQ(index, BandQ(m_qMode, gainDb));
}

void GEQSystem::SetQMode(int mode)
{
    if (mode == m_qMode)
        return;
    m_qMode = mode;
    for (int i = 0; i < kBandCount; ++i)
        SetQ(i, BandQ(m_qMode, GetFilter(i)->GetGainDb()));
}

void GEQSystem::SetSampleRate(double rate)
{
    if (rate == m_sampleRate)
        return;
    m_sampleRate = rate;
    const auto& centres = CentreFrequencies();
    for (int i = 0; i < kBandCount; ++i)
        SetFrequency(i, centres[i] / rate);
}

void GEQSystem::EnableAll(bool enabled)
{
    for (int i = 0; i < kBandCount; ++i)
        SetEnabled(i, enabled);
}

void GEQSystem::SetAll(double sampleRate, bool enabled, int qMode,
                       const std::array<double, kBandCount>& gains)
{
    m_sampleRate = sampleRate;
    m_qMode = qMode;
    const auto& centres = CentreFrequencies();
    for (int i = 0; i < kBandCount; ++i) {
        SetParams(i, centres[i] / sampleRate, gains[i], BandQ(qMode, gains[i]));
        SetEnabled(i, enabled);
    }
}
