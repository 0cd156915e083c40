/*
 * Turns the analyser's arrays into OpenGL line strips and bars, mapping each point to plot units
 * with BodeTraceX and the class's own Y. The setters only store values and raise dirty; the arrays
 * are checked in DrawContent, which leaves unusable points out. glTfn draws its coherence line
 * first and the chosen quantity over it, through ValueAt. In glSpectrum the drawing, the peak and
 * the bar width all start from DrawableBands, so they agree on which bands count.
 */
#include "gui/bode/bodetraces.h"

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

namespace {

// x = log10(f / 10) x this: 0 at 10 Hz, 1 at 24 kHz.
constexpr float kBodeXScale = 0.29583949892245176f;
constexpr float kPi = 3.14159265358979f;

// A single band has no neighbour to size its bar from.
constexpr float kSingleBandHalfWidth = 0.01f;

// Guards the logarithm in BodeTraceX, which has no finite result for zero, negative or non-finite
// input.
bool UsableFrequency(float hz)
{
    return std::isfinite(hz) && hz > 0.0f;
}

// An open line strip that is ended before a skipped point and reopened at
// the next drawn one.
class Strip {
public:
    void Vertex(float x, float y)
    {
        if (!open) {
            glBegin(GL_LINE_STRIP);
            open = true;
        }
        // A strip that gets just one vertex before End draws nothing, so a lone point between two
        // skipped ones stays invisible.
        glVertex2f(x, y);
    }
    // Can be called repeatedly: the flag keeps glBegin and glEnd paired, also when several points
    // in a row are skipped.
    void End()
    {
        if (open)
            glEnd();
        open = false;
    }
    bool IsOpen() const { return open; }
    ~Strip() { End(); }

private:
    bool open = false;
};

}  // namespace

// Needs hz > 0. 100 Hz gives log10(10) x 0.2958 = 0.296 and 1 kHz gives 0.592. The result is not
// clamped: below 10 Hz it is negative, above 24 kHz greater than 1.
float BodeTraceX(float hz)
{
    return std::log10(hz / 10.0f) * kBodeXScale;
}

// --- glTfn -------------------------------------------------------------------

float glTfn::Y(float value) const
{
    // With the range -50..50 a value of 25 gives 75 x 2 / 100 - 1 = 0.5. The limits must differ,
    // and values outside them land outside -1..1.
    return (value - traceMin) * 2.0f / (traceMax - traceMin) - 1.0f;
}

// The index is not checked: DrawContent first makes sure that the chosen array is long enough.
float glTfn::ValueAt(std::size_t i) const
{
    switch (quantity) {
    case kMagnitude: return invert ? -magnitudes[i] : magnitudes[i];
    case kPhase: return phases[i];
    // The expansion factor grows with frequency: 1 at 10 Hz, 2 at 110 Hz, 11 at 1010 Hz. Any
    // quantity other than magnitude or phase ends up here, as in DrawContent's choice of array.
    default: return expand ? groupDelays[i] * (1.0f + (frequencies[i] - 10.0f) / 100.0f) : groupDelays[i];
    }
}

void glTfn::DrawContent()
{
    const std::size_t n = frequencies.size();
    if (n == 0)
        return;

    // Coherence: 100 % at the top edge, 0 % at y 0.8. Drawn only when every
    // point has a coherence.
    if (showCoherence && coherences.size() >= n) {
        glLineWidth(1.0f);
        glColor4ub(200, 45, 20, 190);
        // Lives in this block so that its destructor ends the strip before the next glLineWidth, a
        // call OpenGL does not allow between glBegin and glEnd.
        Strip strip;
        for (std::size_t i = 0; i < n; ++i) {
            const float c = coherences[i];
            if (!UsableFrequency(frequencies[i]) || !std::isfinite(c)) {
                strip.End();
                continue;
            }
            // 50 % gives (50 - 100) x 0.002 + 1 = 0.9. This scale is fixed and does not depend on
            // the trace's range.
            strip.Vertex(BodeTraceX(frequencies[i]), (std::clamp(c, 0.0f, 100.0f) - 100.0f) * 0.002f + 1.0f);
        }
    }

    const std::vector<float>* values = quantity == kMagnitude ? &magnitudes
                                       : quantity == kPhase   ? &phases
                                                              : &groupDelays;
    // A value array shorter than the frequencies draws no trace at all; a coherence line drawn
    // above stays.
    if (values->size() < n)
        return;

    glLineWidth(2.5f);
    glColor4ub(255, 220, 50, 255);
    Strip strip;
    for (std::size_t i = 0; i < n; ++i) {
        // Points past the end of the coherences count as coherent.
        const bool coherent =
            i >= coherences.size() || (std::isfinite(coherences[i]) && !(coherenceThreshold > coherences[i]));
        const float value = ValueAt(i);
        if (!coherent || !UsableFrequency(frequencies[i]) || !std::isfinite(value)) {
            strip.End();
            continue;
        }
        // No vertical line where the phase wraps at +-pi.
        if (quantity == kPhase && i >= 1 && strip.IsOpen() && std::fabs(phases[i]) > kPi / 2.0f &&
            std::fabs(phases[i - 1] - phases[i]) > kPi)
            strip.End();
        // After a wrap this vertex starts a new strip. From 3.0 to -3.0 rad the step is 6.0, more
        // than pi, so the line breaks; from 0.5 to -0.5 it goes on. An open strip also means that
        // the previous phase was drawn and is finite.
        strip.Vertex(BodeTraceX(frequencies[i]), Y(value));
    }
}

void glTfn::SetRange(float min, float max)
{
    if (min != traceMin || max != traceMax)
        dirty = true;
    traceMin = min;
    traceMax = max;
}

void glTfn::SetCoherenceThreshold(float percent)
{
    if (percent != coherenceThreshold)
        dirty = true;
    coherenceThreshold = percent;
}

void glTfn::SetInvert(bool on)
{
    if (on != invert)
        dirty = true;
    invert = on;
}

void glTfn::SetShowCoherence(bool on)
{
    if (on != showCoherence)
        dirty = true;
    showCoherence = on;
}

void glTfn::SetExpand(bool on)
{
    if (on != expand)
        dirty = true;
    expand = on;
}

void glTfn::SetQuantity(int q)
{
    if (q != quantity)
        dirty = true;
    quantity = q;
}

// The arrays are not compared with the old ones or checked for equal length; DrawContent copes
// with short ones.
void glTfn::SetData(std::vector<float> f, std::vector<float> m, std::vector<float> p, std::vector<float> g,
                    std::vector<float> c)
{
    frequencies = std::move(f);
    magnitudes = std::move(m);
    phases = std::move(p);
    groupDelays = std::move(g);
    coherences = std::move(c);
    dirty = true;
}

// --- glSpectrum --------------------------------------------------------------

float glSpectrum::Y(float level) const
{
    return (level - traceMin) * 2.0f / (traceMax - traceMin) - 1.0f;
}

std::vector<std::size_t> glSpectrum::DrawableBands() const
{
    std::vector<std::size_t> bands;
    // Surplus entries in the longer array are ignored. The result holds indices into both arrays,
    // in their stored order.
    const std::size_t n = std::min(frequencies.size(), levels.size());
    for (std::size_t i = 0; i < n; ++i)
        if (UsableFrequency(frequencies[i]) && std::isfinite(levels[i]))
            bands.push_back(i);
    return bands;
}

int glSpectrum::PeakIndex() const
{
    int peak = -1;
    for (std::size_t i : DrawableBands()) {
        if (peak < 0) {
            peak = static_cast<int>(i);
            continue;
        }
        const auto p = static_cast<std::size_t>(peak);
        if (levels[i] > levels[p] || (levels[i] == levels[p] && frequencies[i] < frequencies[p]))
            peak = static_cast<int>(i);
    }
    return peak;
}

// One width serves all bars, as if the bands were evenly spaced on the axis. Eleven bands over x
// 0..1 give 0.9 / 20 = 0.045, so bars 0.09 wide at steps of 0.1, with a tenth of each step left as
// a gap.
float glSpectrum::BarHalfWidth() const
{
    const std::vector<std::size_t> bands = DrawableBands();
    if (bands.size() < 2)
        return kSingleBandHalfWidth;
    float lo = BodeTraceX(frequencies[bands.front()]);
    float hi = lo;
    for (std::size_t i : bands) {
        lo = std::min(lo, BodeTraceX(frequencies[i]));
        hi = std::max(hi, BodeTraceX(frequencies[i]));
    }
    const float span = 0.9f * (hi - lo);
    return span / (static_cast<float>(bands.size() - 1) * 2.0f);
}

void glSpectrum::DrawContent()
{
    const std::vector<std::size_t> bands = DrawableBands();
    if (bands.empty())
        return;
    // PeakIndex cannot return -1 here, because it searches the same bands and there is at least
    // one.
    const auto peak = static_cast<std::size_t>(PeakIndex());
    const float h = BarHalfWidth();
    // The whole span of the bars (n - 1 gaps of two half widths).
    const float span = bands.size() < 2 ? 2.0f * h : h * 2.0f * static_cast<float>(bands.size() - 1);

    if (traceMin > levels[peak]) {
        // Nothing reaches the plot: a small marker on the bottom edge at the peak.
        const float xp = BodeTraceX(frequencies[peak]);
        glColor4ub(255, 60, 30, 120);
        glBegin(GL_POLYGON);
        glVertex2f(xp, -1.0f);
        glVertex2f(xp + span / 128.0f, -0.95f);
        glVertex2f(xp - span / 128.0f, -0.95f);
        glEnd();
        return;
    }

    glBegin(GL_QUADS);
    for (std::size_t i : bands) {
        if (i == peak)
            glColor4ub(255, 60, 30, 120);
        else
            glColor4ub(100, 255, 0, 120);
        const float x = BodeTraceX(frequencies[i]);
        // A level below the range gives a bar of no height, one above it a bar that stops at the
        // top edge.
        const float top = Y(std::min(std::max(levels[i], traceMin), traceMax));
        glVertex2f(x - h, -1.0f);
        glVertex2f(x + h, -1.0f);
        glVertex2f(x + h, top);
        glVertex2f(x - h, top);
    }
    glEnd();
}

void glSpectrum::SetRange(float min, float max)
{
    if (min != traceMin || max != traceMax)
        dirty = true;
    traceMin = min;
    traceMax = max;
}

void glSpectrum::SetData(std::vector<float> f, std::vector<float> l)
{
    frequencies = std::move(f);
    levels = std::move(l);
    dirty = true;
}
