// The 30-band third-octave graphic equaliser of an amplifier input: thirty
// symmetric bells at fixed centre frequencies whose Q follows the Q mode.
// Further filters (the input's parametric bands) may be appended after band
// 29; the band operations below touch only the first 30 filters.
#pragma once

#include "dsp/filter_system.h"

#include <array>

class GEQSystem : public FilterSystem {
public:
    static constexpr int kBandCount = 30;
    // Q modes: constant Q (one-third-octave bandwidth), Q growing with the
    // gain; any other value gives Q 1.
    static constexpr int kConstantQ = 0;
    static constexpr int kProportionalQ = 1;

    // Band centres in Hz: 1000 * 2^(k/3), k = -16..13, as single-precision values.
    static const std::array<double, kBandCount>& CentreFrequencies();
    // Q of a band in the given mode at the given gain (dB).
    static double BandQ(int qMode, double gainDb);

    GEQSystem();

    int GetBandCount() const { return kBandCount; }
    int GetQMode() const { return m_qMode; }
    double GetSampleRate() const { return m_sampleRate; }

    // Band gain and, with it, the band's Q in the current mode. An index
    // beyond the bands sets only the gain of that (appended) filter.
    void SetGain(int index, double gainDb);
    void SetQMode(int mode);
    void SetSampleRate(double rate);
    void EnableAll(bool enabled);
    void SetAll(double sampleRate, bool enabled, int qMode, const std::array<double, kBandCount>& gains);

private:
    int m_qMode = kConstantQ;
    double m_sampleRate = 96000.0;
};
