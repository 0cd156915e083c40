/*
 * Fills a preset image with its defaults and gives access to the 64-bit access words that its
 * trailer keeps as pairs of 32-bit halves. InitPresetImage first clears the record, then writes
 * the defaults that differ from zero. The helpers for the channel blocks rely on that clearing, as
 * they leave their other fields alone.
 */
#include "preset/presetimage.h"

#include "gum/utils.h"

#include <wx/string.h>

using namespace preset;

namespace {

constexpr float kPeqDefaultFrequencies[kPeqBands] = {31,  63,   125,  200,  315,  500,
                                                     800, 1250, 2000, 3150, 6300, 12500};

void DefaultPeq(PresetPeqBlock& peq)
{
    peq.peqBypass = 0;  // the block is on; each of its bands is bypassed
    for (int b = 0; b < kPeqBands; ++b) {
        PeqBand& band = peq.bands[b];
        band.bypass = kBypassed;
        band.frequency = kPeqDefaultFrequencies[b];
        band.q = 2.5f;
        band.spare = 6.0f;
    }
}

void DefaultChannelExtra(PresetChannelExtra& extra)
{
    extra.word1 = 200;
    extra.factor = 1.0f;
}

}  // namespace

std::uint64_t GetPresetAccessWord(const PresetImage& image, int word)
{
    if (word < 0 || word >= kAccessWords / 2)
        return 0;
    const auto& f = image.trailer.accessFlags;
    // Low half first: word 12 sits in elements 24 and 25. The halves are widened before the shift,
    // as a 32-bit value cannot be shifted by 32.
    return std::uint64_t{f[2 * word]} | std::uint64_t{f[2 * word + 1]} << 32;
}

void SetPresetAccessWord(PresetImage& image, int word, std::uint64_t value)
{
    if (word < 0 || word >= kAccessWords / 2)
        return;
    auto& f = image.trailer.accessFlags;
    f[2 * word] = static_cast<std::uint32_t>(value);
    f[2 * word + 1] = static_cast<std::uint32_t>(value >> 32);
}

void InitPresetImage(PresetImage& image, int inputCount)
{
    image = PresetImage{};

    PresetHeader& h = image.header;
    h.magic = kImageMagic;
    h.version = kImageVersion;
    StringToFixedBuffer("Default", h.label.data(), h.label.size() - 1, true);

    for (int i = 0; i < kMaxInputs; ++i) {
        PresetInput& in = image.inputs[i];
        StringToFixedBuffer(wxString::Format("Input %c", static_cast<char>('A' + i)), in.label.data(),
                            in.label.size() - 1, true);
        in.gain = 1.0f;
        DefaultChannelExtra(in.channelExtra);
        // A bypass word of 0 means on, so after the clearing each function that is to start
        // switched off needs its word set.
        in.geq.geqBypass = kBypassed;
        DefaultPeq(in.peq);
        PresetCompressorBlock& c = in.compressor;
        c.bypass = kBypassed;
        c.softKnee = -1;
        c.ratio = 1.0f;
        c.attack = 5.0f;
        c.release = 250.0f;
        in.delay.bypass = kBypassed;
    }

    for (int o = 0; o < kMaxOutputs; ++o) {
        PresetOutput& out = image.outputs[o];
        StringToFixedBuffer(wxString::Format("Output %d", o + 1), out.label.data(), out.label.size() - 1,
                            true);
        out.gain = 1.0f;
        DefaultChannelExtra(out.channelExtra);
        DefaultPeq(out.peq);
        PresetXoverBlock& x = out.xover;
        x.hpBypass = kBypassed;
        x.lpBypass = kBypassed;
        // Outputs alternate between the low and the high way of a two-way pair.
        const bool lowWay = o % 2 == 0;
        // Output 1 gets 50 to 1000 Hz and output 2 gets 1000 to 20000 Hz; with both filters
        // bypassed these are only starting values.
        x.hpFrequency = lowWay ? 50.0f : 1000.0f;
        x.lpFrequency = lowWay ? 1000.0f : 20000.0f;
        PresetLimiterBlock& l = out.limiter;
        l.bypass = kBypassed;
        l.rmsThreshold = -9.0f;
        l.attack = 1.0f;
        l.release = 16.0f;
        l.peakRelease = 32.0f;
        out.delay.bypass = kBypassed;
        out.drvAlign.bypass = kBypassed;
        out.fir.bypass = kBypassed;
    }

    PresetTrailer& t = image.trailer;
    // Outputs take the inputs in turn: with 2 inputs, outputs 1, 3, 5 and 7 are fed by the first
    // and the others by the second. The test also keeps a count of 0 out of the modulo.
    if (inputCount > 0)
        for (int o = 0; o < kMaxOutputs; ++o)
            for (int i = 0; i < inputCount && i < kMaxInputs; ++i)
                t.route[i][o] = i == o % inputCount ? 1 : 0;
    t.sampleRate = 3;
    // A stored code: 1 is level index 2, as (2 + 3) mod 4 = 1. The input code stays 0, which is
    // index 1.
    t.outputMaxLevel = 1;
}

void ResetPresetImage(PresetImage& image, int inputCount)
{
    InitPresetImage(image, inputCount);
}
