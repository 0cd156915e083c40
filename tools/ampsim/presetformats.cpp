// The simulated amplifier's preset storage formats: the byte layouts an
// amplifier of each firmware generation keeps its presets in. Formats 1 to 4
// have their own header, channel records, label slots and trailer; formats 5
// to 8 are format 9 with shorter output records and no layout byte.
#include "tools/ampsim/presets.h"

#include "preset/presetblocks.h"
#include "preset/presetconvert.h"
#include "preset/presetformat.h"

#include <span>

namespace ampsim {

using namespace preset;

namespace {

// Formats 1 to 4.
constexpr std::size_t kFormat3Gap = 1320;

// A label takes 34 bytes, so format 1 leaves 2 bytes of padding after it and the other old formats
// none. A slot must not be smaller than 34, as WriteOldFormat subtracts that from an unsigned
// size.
std::size_t OldInputLabelSlot(uint32_t format)
{
    return format == 1 ? 36 : 34;
}
std::size_t OldOutputLabelSlot(uint32_t format)
{
    return format == 1 ? 44 : 38;
}
// An output's gain shares the slot with its label. Format 1 has 34 label bytes, 6 of padding and 4
// of gain, which fills its 44; formats 2 to 4 put the gain directly after the label and fill 38.
std::size_t OldOutputGainOffset(uint32_t format)
{
    return format == 1 ? 40 : 34;
}

// The 52-byte block of two delay lines (an input uses line 0 only).
void WriteOldDelay(PresetWriter& out, const PresetDelayBlock& delay, const PresetDelayBlock* drvAlign)
{
    // Must match the layout of LongDelayBlock in model.cpp, with bypass words at 12 and 16 and
    // distances at 20 and 24. The 28 bytes of fields and 24 zeros make 52.
    out.U32(1);
    out.U32(drvAlign ? 1 : 0);
    out.U16(5);
    out.U16(drvAlign ? 5 : 0);
    out.U32(delay.bypass);
    out.U32(drvAlign ? drvAlign->bypass : 0);
    out.F32(delay.distance);
    out.F32(drvAlign ? drvAlign->distance : 0.0f);
    out.Zeros(24);
}

// Format 4 keeps 16 bytes of one delay line.
void WriteShortDelay(PresetWriter& out, const PresetDelayBlock& delay)
{
    out(delay.bypass);
    out(delay.unit);
    out(delay.reserved);
    out(delay.distance);
    out.Raw(delay.reserved2.data(), 4);
}

// Writes strictly in sequence, so a field added, dropped or resized moves all that follow it.
// PackStoredPreset compares the final position with the format's size.
void WriteOldFormat(PresetWriter& out, const PresetImage& image, int inputs, int outputs, uint32_t format,
                    std::span<const uint32_t> inMasks, std::span<const uint32_t> outMasks)
{
    out.Zeros(32);
    out.Units(image.header.label.data(), 24);
    out.Zeros(128);
    out.Units(image.header.description.data(), 24);
    out.Zeros(112);
    for (int i = 0; i < inputs; ++i) {
        const PresetInput& in = image.inputs[i];
        if (format == 4)
            WriteShortDelay(out, in.delay);
        else
            WriteOldDelay(out, in.delay, nullptr);
        TransferChannelExtra(out, in.channelExtra);
        TransferGeq(out, in.geq);
        TransferPeq(out, in.peq);
        out(in.mute);
        out(in.group);
        out(in.gain);
        TransferCompressor(out, in.compressor);
    }
    for (int o = 0; o < outputs; ++o) {
        const PresetOutput& rec = image.outputs[o];
        if (format == 4)
            WriteShortDelay(out, rec.delay);
        else
            WriteOldDelay(out, rec.delay, &rec.drvAlign);
        // The short limiter has no peak release, so that value of the image is not stored.
        TransferShortLimiter(out, rec.limiter);
        TransferChannelExtra(out, rec.channelExtra);
        TransferPeq(out, rec.peq);
        TransferXover(out, rec.xover);
        TransferFir(out, rec.fir);
        // The output's gain is not part of this record; it follows with the label slots below.
        out(rec.mute);
    }
    for (int i = 0; i < inputs; ++i) {
        out(image.inputs[i].label);
        out.Zeros(OldInputLabelSlot(format) - 34);
    }
    for (int o = 0; o < outputs; ++o) {
        out(image.outputs[o].label);
        out.Zeros(OldOutputGainOffset(format) - 34);
        out(image.outputs[o].gain);
        out.Zeros(OldOutputLabelSlot(format) - OldOutputGainOffset(format) - 4);
    }
    const PresetTrailer& t = image.trailer;
    TransferMatrix(out, t);
    out.Zeros(292);
    // The same order as the consecutive property ids from kIdInAbMode on in presets.cpp.
    for (uint8_t b :
         {t.inABMode, t.inCDMode, t.out12Mode, t.out34Mode, t.out56Mode, t.out78Mode, t.sampleRate})
        out.U8(b);
    out.Zeros(1);
    out.U8(t.inputMaxLevel);
    out.U8(t.outputMaxLevel);
    out.Zeros(3);
    out.U8(static_cast<uint8_t>(t.aesABSource));
    out.U8(static_cast<uint8_t>(t.aesCDSource));
    out.Zeros(8);
    if (format == 3)
        out.Zeros(kFormat3Gap);
    // Formats 1 and 2 end without group masks; there the group byte of the input records is what
    // remains of the grouping. Format 3 has its gap before the masks.
    if (format >= 3) {
        for (uint32_t m : inMasks)
            out.U32(m);
        for (uint32_t m : outMasks)
            out.U32(m);
    }
}

void WriteNewFormat(PresetWriter& out, const PresetImage& image, int inputs, int outputs, uint32_t format,
                    std::span<const uint32_t> inMasks, std::span<const uint32_t> outMasks)
{
    // Format 8 gets the full output record, 6 and 7 the one without the extra part, and 5 also the
    // short limiter.
    const OutputRecord kind = format >= 8   ? OutputRecord::Full
                              : format >= 6 ? OutputRecord::NoExtra
                                            : OutputRecord::NoExtraShortLimiter;
    TransferHeader(out, image.header);
    for (int i = 0; i < inputs; ++i)
        TransferInput(out, image.inputs[i]);
    for (int o = 0; o < outputs; ++o)
        TransferOutput(out, image.outputs[o], kind);
    TransferMatrix(out, image.trailer);
    WriteTrailerTail(out, image.trailer);
    for (uint32_t m : inMasks)
        out.U32(m);
    for (uint32_t m : outMasks)
        out.U32(m);
}

}  // namespace

uint32_t StoredPresetFormat(uint32_t firmware)
{
    const uint32_t format = PresetFormatForFirmware(firmware);
    // A firmware for which no format is found (0) gets the format this program writes itself.
    return format == 0 ? kPresetFormatWritten : format;
}

// Changes the image it is given: group masks, the inputs' group numbers, magic and version are set
// on the way. An empty result means that the format or model has no size or that the layout did
// not come out right.
std::vector<uint8_t> PackStoredPreset(PresetImage& image, int model, uint32_t format)
{
    if (format == kPresetFormatWritten)
        return BuildPresetFileData(image, model).bytes;
    int inputs = 0, outputs = 0;
    const std::size_t size = PresetFormatByteCount(format, model);
    if (size == 0 || !PresetModelChannels(model, inputs, outputs))
        return {};
    PresetTrailer& t = image.trailer;
    no_multi_assigned(t.inputGroups);
    no_multi_assigned(t.outputGroups);
    std::array<uint32_t, kInputGroupMasks> inMasks{};
    std::array<uint32_t, kOutputGroupMasks> outMasks{};
    // Views of the arrays' first entries, one mask per pair of channels, so compacting fills the
    // arrays and the writers see just the masks the model has.
    const auto storedIn = std::span(inMasks).first(static_cast<std::size_t>(inputs / 2));
    const auto storedOut = std::span(outMasks).first(static_cast<std::size_t>(outputs / 2));
    CompactGroupMasks(t.inputGroups, storedIn, inputs);
    CompactGroupMasks(t.outputGroups, storedOut, outputs);
    // Each input names the first stored group that holds it.
    for (int i = 0; i < inputs; ++i) {
        // Group numbers count from 1, and 0 means no group. With masks 0x3 and 0xC, input 2 gets
        // group 2.
        image.inputs[i].group = 0;
        for (std::size_t k = 0; k < storedIn.size(); ++k)
            if (storedIn[k] & (1u << i)) {
                image.inputs[i].group = static_cast<uint8_t>(k + 1);
                break;
            }
    }
    image.header.magic = kImageMagic;
    image.header.version = kImageVersion;
    std::vector<uint8_t> bytes(size, 0);
    PresetWriter out(bytes);
    if (format <= 4)
        WriteOldFormat(out, image, inputs, outputs, format, storedIn, storedOut);
    else
        WriteNewFormat(out, image, inputs, outputs, format, storedIn, storedOut);
    // The writer must end exactly at the size reserved, which catches a layout above that
    // disagrees with PresetFormatByteCount.
    if (!out.Ok() || out.Position() != size)
        return {};
    return bytes;
}

}  // namespace ampsim
