// The analyser's measurements in the Bode plot: a transfer-function trace
// (magnitude, phase or group delay, with its coherence) and a spectrum drawn
// as bars. Both are drawn inside a plot area in plot units: x 0..1 over
// 10 Hz..24 kHz, y -1..1 over the trace's own range. All trace arithmetic is
// in single precision.
//
// The data come from an outside analyser and are checked while drawing: a
// point with a non-finite or non-positive frequency, or a non-finite value,
// is skipped and breaks the line there.
#pragma once

#include <vector>

#include "gl/drawables.h"

// x of a frequency on the Bode axis: 0 at 10 Hz, 1 at 24 kHz.
float BodeTraceX(float hz);

class glTfn : public glDrawableWithList {
public:
    enum Quantity { kMagnitude = 0, kPhase = 1, kGroupDelay = 2 };

    void DrawContent() override;

    // y of a value in the trace's range.
    float Y(float value) const;
    // The value drawn for point i of the current quantity (magnitude
    // negated when inverted, group delay expanded by frequency).
    float ValueAt(std::size_t i) const;

    // Setters raise dirty when the value changes; the data setters always.
    void SetRange(float min, float max);
    void SetCoherenceThreshold(float percent);
    void SetInvert(bool on);
    void SetShowCoherence(bool on);
    void SetExpand(bool on);
    void SetQuantity(int q);
    void SetData(std::vector<float> frequencies, std::vector<float> magnitudes, std::vector<float> phases,
                 std::vector<float> groupDelays, std::vector<float> coherences);

    float traceMin = -50.0f;
    float traceMax = 50.0f;
    float coherenceThreshold = 30.0f;  // percent
    bool invert = false;
    bool showCoherence = false;
    bool expand = true;
    int quantity = kMagnitude;
    std::vector<float> frequencies;  // Hz
    std::vector<float> magnitudes;   // dB
    std::vector<float> phases;       // radians
    std::vector<float> groupDelays;  // seconds
    std::vector<float> coherences;   // percent
};

class glSpectrum : public glDrawableWithList {
public:
    void DrawContent() override;

    float Y(float level) const;
    // The band drawn in the peak colour: the highest level, the lower
    // frequency on ties; -1 when no band is drawable.
    int PeakIndex() const;
    // Half width of a bar in plot units.
    float BarHalfWidth() const;

    void SetRange(float min, float max);
    void SetData(std::vector<float> frequencies, std::vector<float> levels);

    std::vector<float> frequencies;  // band centres, Hz, ascending
    std::vector<float> levels;       // dB
    float traceMin = 0.0f;
    float traceMax = 120.0f;

private:
    // Bands with a finite positive frequency and a finite level.
    std::vector<std::size_t> DrawableBands() const;
};
