/*
 * Turns preset bytes of device formats 1 to 9 into the current PresetImage layout.
 * ConvertDevicePreset looks up the model's channel counts, asks PresetFormatByteCount how long the
 * data must be, cuts the input to that length and hands a cursor to the format's decoder. The
 * decoders are sequential: fields have no tags, so each read or skip must consume the exact stored
 * width or all later fields shift. Formats 1 to 4 share DecodeOldFormat, 5 to 8 share
 * DecodeNewFormat, and both write straight into the caller's image. The size formulas and the
 * decoders describe the same layouts separately and have to be changed together.
 */
#include "preset/presetconvert.h"

#include "preset/presetblocks.h"
#include "preset/presetformat.h"

using namespace preset;

namespace {

// Formats 1 to 4.
constexpr std::size_t kOldHeaderBytes = 368;
constexpr std::size_t kOldTrailerBytes = 571;
constexpr std::size_t kOldDelayBytes = 52;
constexpr std::size_t kFormat3Gap = 1320;

// Format 4 is 36 bytes shorter because its delay block takes 16 bytes instead of 52; the output
// record shrinks by the same 36 (4520 to 4484).
std::size_t OldInputRecordBytes(std::uint32_t format)
{
    return format == 4 ? 497 : 533;
}
std::size_t OldOutputRecordBytes(std::uint32_t format)
{
    return format == 4 ? 4484 : 4520;
}
std::size_t OldInputLabelSlot(std::uint32_t format)
{
    return format == 1 ? 36 : 34;
}
std::size_t OldOutputLabelSlot(std::uint32_t format)
{
    return format == 1 ? 44 : 38;
}
// Offset of the 4-byte gain inside an output's label slot. It ends the slot in both layouts: 40 +
// 4 = 44 for format 1, 34 + 4 = 38 for the others.
std::size_t OldOutputGainOffset(std::uint32_t format)
{
    return format == 1 ? 40 : 34;
}

// Four bytes per pair of inputs and per pair of outputs, so 2 inputs and 4 outputs give (1 + 2) *
// 4 = 12.
std::size_t MaskBytes(int inputs, int outputs)
{
    return (inputs / 2 + outputs / 2) * 4;
}

struct FirmwareRange {
    std::uint8_t major, minor, firstRevision, lastRevision;
    std::uint32_t format;
};

// Revision bounds are inclusive and the ranges do not overlap, so row order does not matter. Gaps
// are deliberate misses: 2.3.5 is format 9, while 2.3.4 matches no row.
constexpr FirmwareRange kFirmwareFormats[] = {
    {1, 1, 0, 0, 1}, {1, 2, 0, 0, 2}, {1, 2, 1, 1, 3}, {1, 3, 0, 4, 4}, {1, 4, 0, 0, 4}, {1, 5, 0, 7, 5},
    {1, 6, 0, 2, 6}, {2, 0, 1, 1, 7}, {2, 1, 0, 0, 8}, {2, 3, 5, 5, 9}, {2, 4, 0, 1, 9},
};

// Magic and version are set to the image's own values, not taken from the stream. The skips and
// the two 48-byte texts add up to kOldHeaderBytes: 32 + 48 + 128 + 48 + 112 = 368.
void ReadOldHeader(PresetReader& in, PresetHeader& h)
{
    h.magic = kImageMagic;
    h.version = kImageVersion;
    in.Skip(32);
    in.Units(h.label.data(), 24);  // the terminator comes from the image's zero fill
    in.Skip(128);
    in.Units(h.description.data(), 24);
    in.Skip(112);
}

// The 52-byte delay block of formats 1 to 3. Inputs use the delay fields only;
// outputs also carry the drive alignment.
void ReadOldDelay(PresetReader& in, PresetDelayBlock& delay, PresetDelayBlock* drvAlign)
{
    std::array<std::uint8_t, kOldDelayBytes> raw{};
    // The whole block is consumed at once, so the cursor ends up behind it whichever fields are
    // picked out below.
    in(raw);
    auto at = [&raw](std::size_t offset) { return PresetReader(raw.data() + offset, 4); };
    delay.bypass = at(12).U32();
    delay.distance = at(20).F32();
    // No unit is read from this block, so a fixed one accompanies the distance.
    delay.unit = 5;
    if (drvAlign) {
        drvAlign->bypass = at(16).U32();
        drvAlign->distance = at(24).F32();
        drvAlign->unit = 5;
    }
}

// The first 16 bytes of the delay block, as format 4 stores it.
void ReadShortDelay(PresetReader& in, PresetDelayBlock& delay)
{
    in(delay.bypass);
    in(delay.unit);
    in(delay.reserved);
    in(delay.distance);
    // Just the first 4 bytes of reserved2 are stored here; anything beyond them keeps the image's
    // value.
    in.Raw(delay.reserved2.data(), 4);
}

void ReadOldInput(PresetReader& in, PresetInput& rec, std::uint32_t format)
{
    if (format == 4)
        ReadShortDelay(in, rec.delay);
    else
        ReadOldDelay(in, rec.delay, nullptr);
    TransferChannelExtra(in, rec.channelExtra);
    TransferGeq(in, rec.geq);
    TransferPeq(in, rec.peq);
    in(rec.mute);
    in(rec.group);
    in(rec.gain);
    TransferCompressor(in, rec.compressor);
}

// The output gain is not in this record; DecodeOldFormat picks it up later from the label slots.
void ReadOldOutput(PresetReader& in, PresetOutput& rec, std::uint32_t format)
{
    if (format == 4)
        ReadShortDelay(in, rec.delay);  // format 4 carries no drive alignment
    else
        ReadOldDelay(in, rec.delay, &rec.drvAlign);
    TransferShortLimiter(in, rec.limiter);
    // The short limiter has no peak release of its own, so it is derived from the release, which
    // must already have been read.
    rec.limiter.peakRelease = PeakReleaseFromRelease(rec.limiter.release);
    TransferChannelExtra(in, rec.channelExtra);
    TransferPeq(in, rec.peq);
    TransferXover(in, rec.xover);
    TransferFir(in, rec.fir);
    in(rec.mute);
}

void ReadOldTrailer(PresetReader& in, PresetTrailer& t, int inputs, int outputs)
{
    TransferMatrix(in, t);
    // Routes beyond the model's channels are zeroed; OutputsLeftWithoutInput relies on this when
    // the target has more inputs than the source.
    ClearUnusedMatrix(t, inputs, outputs);
    in.Skip(292);
    in(t.inABMode);
    in(t.inCDMode);
    in(t.out12Mode);
    in(t.out34Mode);
    in(t.out56Mode);
    in(t.out78Mode);
    in(t.sampleRate);
    in.Skip(1);
    in(t.inputMaxLevel);
    in(t.outputMaxLevel);
    in.Skip(3);
    SetLowByte(t.aesABSource, in.U8());
    SetLowByte(t.aesCDSource, in.U8());
    in.Skip(8);
}

// Formats 1, 2 and 4: everything up to and including the old trailer.
bool DecodeOldFormat(PresetImage& image, PresetReader& in, int inputs, int outputs, std::uint32_t format)
{
    // Checked before the first read, because the counts index the image's channel arrays.
    if (!ValidCounts(inputs, outputs))
        return false;
    ReadOldHeader(in, image.header);
    for (int i = 0; i < inputs; ++i)
        ReadOldInput(in, image.inputs[i], format);
    for (int o = 0; o < outputs; ++o)
        ReadOldOutput(in, image.outputs[o], format);
    // Labels follow all the input and output records, hence the second pass over the channels. A
    // label takes 34 bytes, so format 1 skips 2 more per input and the others none.
    for (int i = 0; i < inputs; ++i) {
        in(image.inputs[i].label);
        in.Skip(OldInputLabelSlot(format) - 34);
    }
    for (int o = 0; o < outputs; ++o) {
        in(image.outputs[o].label);
        in.Skip(OldOutputGainOffset(format) - 34);
        in(image.outputs[o].gain);
        in.Skip(OldOutputLabelSlot(format) - OldOutputGainOffset(format) - 4);
    }
    ReadOldTrailer(in, image.trailer, inputs, outputs);
    return in.Ok();
}

// Formats 5 to 8: format 9 without the layout byte, with the given output record.
bool DecodeNewFormat(PresetImage& image, PresetReader& in, int inputs, int outputs, OutputRecord kind)
{
    if (!ValidCounts(inputs, outputs))
        return false;
    TransferHeader(in, image.header);
    for (int i = 0; i < inputs; ++i)
        TransferInput(in, image.inputs[i]);
    for (int o = 0; o < outputs; ++o) {
        PresetOutput& rec = image.outputs[o];
        TransferOutput(in, rec, kind);
        // As in the old formats, a record with the short limiter needs its peak release derived.
        if (kind == OutputRecord::NoExtraShortLimiter)
            rec.limiter.peakRelease = PeakReleaseFromRelease(rec.limiter.release);
    }
    PresetTrailer& t = image.trailer;
    TransferMatrix(in, t);
    ClearUnusedMatrix(t, inputs, outputs);
    ReadTrailerTail(in, t);
    ReadGroupMasks(in, t, inputs, outputs);
    ApplyPasswordCopy(image);
    return in.Ok();
}

}  // namespace

std::uint32_t PresetFormatForFirmware(std::uint32_t firmwareVersion)
{
    // Drops the top bit and the build byte. For example, 0x81030207 becomes 0x01030200, which is
    // 1.3 revision 2 and so format 4.
    const std::uint32_t v = firmwareVersion & 0x7FFFFF00;
    const std::uint32_t major = v >> 24, minor = (v >> 16) & 0xFF, revision = (v >> 8) & 0xFF;
    for (const FirmwareRange& r : kFirmwareFormats)
        if (major == r.major && minor == r.minor && revision >= r.firstRevision && revision <= r.lastRevision)
            return r.format;
    return 0;
}

// ConvertDevicePreset limits the decoder to this count, and the preset file reader checks a file's
// image size against it for formats below 9. Too small a value makes decoding fail with the image
// partly written; too large a value rejects good data. Format 4 with 2 inputs and 4 outputs: 368 +
// 2 * 531 + 4 * 4522 + 571 + 12 = 20101.
std::size_t PresetFormatByteCount(std::uint32_t format, int model)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return 0;
    const std::size_t masks = MaskBytes(inputs, outputs);
    if (format >= 1 && format <= 4) {
        std::size_t n = kOldHeaderBytes + inputs * (OldInputRecordBytes(format) + OldInputLabelSlot(format)) +
                        outputs * (OldOutputRecordBytes(format) + OldOutputLabelSlot(format)) +
                        kOldTrailerBytes;
        if (format == 3)
            n += kFormat3Gap;
        if (format >= 3)
            n += masks;
        return n;
    }
    if (format >= 5 && format <= 9) {
        // These sizes mirror the OutputRecord kinds the decoders pass: Full for 8, NoExtra (66
        // bytes less) for 6 and 7, NoExtraShortLimiter (another 4 less) for 5.
        const std::size_t output = format >= 8   ? kOutputRecordBytes
                                   : format >= 6 ? kOutputRecordBytes - 66
                                                 : kOutputRecordBytes - 66 - 4;
        return kHeaderBytes + inputs * kInputRecordBytes + outputs * output + kTrailerBytes +
               (format == 9 && model == 5 ? 1 : 0) + masks;
    }
    return 0;
}

bool DecodePresetFormat1(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeOldFormat(image, in, inputs, outputs, 1);
}

bool DecodePresetFormat2(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeOldFormat(image, in, inputs, outputs, 2);
}

// Reads the group masks that end formats 3 and 4. The cursor must already stand on them: format 3
// has a gap to skip first, format 4 has them directly after the old trailer.
bool DecodePresetFormat3Tail(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    if (!ValidCounts(inputs, outputs))
        return false;
    ReadGroupMasks(in, image.trailer, inputs, outputs);
    return in.Ok();
}

bool DecodePresetFormat4(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeOldFormat(image, in, inputs, outputs, 4) &&
           DecodePresetFormat3Tail(image, in, inputs, outputs);
}

bool DecodePresetFormat5(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeNewFormat(image, in, inputs, outputs, OutputRecord::NoExtraShortLimiter);
}

bool DecodePresetFormat6(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeNewFormat(image, in, inputs, outputs, OutputRecord::NoExtra);
}

bool DecodePresetFormat8(PresetImage& image, PresetReader& in, int inputs, int outputs)
{
    return DecodeNewFormat(image, in, inputs, outputs, OutputRecord::Full);
}

bool ConvertDevicePreset(PresetImage& image, std::span<const std::uint8_t> bytes, int model,
                         std::uint32_t format)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return false;
    const std::size_t needed = PresetFormatByteCount(format, model);
    // A count of 0 covers unknown formats too, so every refusal up to here happens before the
    // image is touched.
    if (needed == 0 || bytes.size() < needed)
        return false;

    // Surplus bytes, such as a file's padding and CRC, are cut off and stay out of the decoder's
    // reach.
    PresetReader in(bytes.first(needed));
    switch (format) {
    case 1: return DecodePresetFormat1(image, in, inputs, outputs);
    case 2: return DecodePresetFormat2(image, in, inputs, outputs);
    case 3:
        if (!DecodePresetFormat2(image, in, inputs, outputs))
            return false;
        in.Skip(kFormat3Gap);
        return DecodePresetFormat3Tail(image, in, inputs, outputs);
    case 4: return DecodePresetFormat4(image, in, inputs, outputs);
    case 5: return DecodePresetFormat5(image, in, inputs, outputs);
    case 6:
    case 7: return DecodePresetFormat6(image, in, inputs, outputs);
    case 8: return DecodePresetFormat8(image, in, inputs, outputs);
    case 9: return DecodePresetFormat9(image, in, model, inputs, outputs);
    default: return false;
    }
}

std::vector<int> OutputsLeftWithoutInput(const PresetImage& image, int sourceModel, int targetModel)
{
    int sourceInputs = 0, sourceOutputs = 0, targetInputs = 0, targetOutputs = 0;
    std::vector<int> left;
    if (!PresetModelChannels(sourceModel, sourceInputs, sourceOutputs) ||
        !PresetModelChannels(targetModel, targetInputs, targetOutputs))
        return left;
    const auto& route = image.trailer.route;
    // Indices are route[input][output]. With a 4-input source and a 2-input target, an output
    // routed from input 3 alone is fed there but not here and is listed; one routed from inputs 0
    // and 3 still has input 0 and is not.
    for (int o = 0; o < targetOutputs; ++o) {
        bool fedThere = false, fedHere = false;
        // Runs over the image's full input range so that one loop serves both models; the bounds
        // inside restrict each flag to its own model's inputs.
        for (int i = 0; i < preset::kMaxInputs; ++i) {
            fedThere = fedThere || (i < sourceInputs && route[i][o] != 0);
            fedHere = fedHere || (i < targetInputs && route[i][o] != 0);
        }
        // An output the source lacks has no route to compare, so being unfed here is enough to
        // list it.
        if (!fedHere && (o >= sourceOutputs || fedThere))
            left.push_back(o);
    }
    return left;
}
