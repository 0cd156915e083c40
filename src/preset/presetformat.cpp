/*
 * Packs a preset image into format 9 bytes and reads such bytes back. BuildPresetFileData looks up
 * the model's channel counts, sizes a zero-filled buffer, has PackPresetImage fill it and puts the
 * CRC in the last byte. DecodePresetFormat9 walks the same fields through a reader. Fields are
 * found by position alone, so the two walks must change together. Packing also alters the caller's
 * image: it stamps the header and may clear its group masks.
 */
#include "preset/presetformat.h"

#include "preset/presetblocks.h"
#include "gum/utils.h"

#include <wx/log.h>

#include <array>
#include <cmath>
#include <utility>

using namespace preset;

namespace {

// Counts what PackPresetImage writes, with one 4-byte mask per pair of channels: 2 inputs and 6
// outputs give (1 + 3) * 4 = 16 bytes of masks. Model 4's zero byte and the CRC are added by
// PresetImageSize.
std::size_t Format9Bytes(int model, int inputs, int outputs)
{
    return kHeaderBytes + inputs * kInputRecordBytes + outputs * kOutputRecordBytes + kTrailerBytes +
           (model == 5 ? 1 : 0) + (inputs / 2 + outputs / 2) * 4;
}

}  // namespace

namespace preset {

// The trailer fields after the matrix. The AES source switches travel as the
// low bytes of their words.
void WriteTrailerTail(PresetWriter& out, const PresetTrailer& t)
{
    out.U8(t.sampleRate);
    out.U8(t.inputMaxLevel);
    out.U8(t.outputMaxLevel);
    out.U8(t.inABMode);
    out.U8(t.inCDMode);
    out.U8(t.out12Mode);
    out.U8(t.out34Mode);
    out.U8(t.out56Mode);
    out.U8(t.out78Mode);
    out.U8(static_cast<std::uint8_t>(t.aesABSource));
    out.U8(static_cast<std::uint8_t>(t.aesCDSource));
    out(t.accessFlags);
    out(t.ownerCopy);
    out(t.passwordCopy);
}

// Has to mirror WriteTrailerTail field for field, or the fields after a mismatch come from the
// wrong bytes.
void ReadTrailerTail(PresetReader& in, PresetTrailer& t)
{
    in(t.sampleRate);
    in(t.inputMaxLevel);
    in(t.outputMaxLevel);
    in(t.inABMode);
    in(t.inCDMode);
    in(t.out12Mode);
    in(t.out34Mode);
    in(t.out56Mode);
    in(t.out78Mode);
    SetLowByte(t.aesABSource, in.U8());
    SetLowByte(t.aesCDSource, in.U8());
    in(t.accessFlags);
    in(t.ownerCopy);
    in(t.passwordCopy);
}


void ClearUnusedMatrix(PresetTrailer& t, int inputs, int outputs)
{
    for (int i = 0; i < kMaxInputs; ++i)
        for (int o = 0; o < kMaxOutputs; ++o)
            if (i >= inputs || o >= outputs) {
                t.route[i][o] = 0;
                t.level[i][o] = 0.0f;
            }
}

void ReadGroupMasks(PresetReader& in, PresetTrailer& t, int inputs, int outputs)
{
    // Only stored masks move the cursor: for 2 inputs and 6 outputs, one input mask and three
    // output masks are read.
    for (int k = 0; k < kInputGroupMasks; ++k)
        t.inputGroups[k] = k < inputs / 2 ? in.U32() : 0;
    for (int k = 0; k < kOutputGroupMasks; ++k)
        t.outputGroups[k] = k < outputs / 2 ? in.U32() : 0;
}

void ApplyPasswordCopy(PresetImage& image)
{
    auto& password = image.header.password;
    const auto& copy = image.trailer.passwordCopy;
    bool differ = false;
    // The comparison ends at a shared terminator, so units behind it do not count; a password that
    // fills the field has none and is compared to its end.
    for (std::size_t k = 0; k < password.size(); ++k) {
        if (password[k] != copy[k]) {
            differ = true;
            break;
        }
        if (password[k] == 0)
            break;
    }
    if (!differ)
        return;
    // Once the copy has ended the rest of the field is zeroed, so no tail of a longer old password
    // remains.
    bool ended = false;
    for (std::size_t k = 0; k < password.size(); ++k) {
        ended = ended || copy[k] == 0;
        password[k] = ended ? u'\0' : copy[k];
    }
}

// A release of 0 gives 160, and 9 gives 130 * log10(10) + 160 = 290. The added 1 keeps the
// logarithm finite at 0; a release of -1 or less has no finite result.
float PeakReleaseFromRelease(float release)
{
    return static_cast<float>(130.0 * std::log10(1.0 + static_cast<double>(release)) + 160.0);
}

}  // namespace preset

bool PresetModelChannels(int model, int& inputs, int& outputs)
{
    switch (model) {
    case 0:
        inputs = 2;
        outputs = 6;
        return true;
    case 1:
    case 2:
    case 3:
        inputs = 4;
        outputs = 8;
        return true;
    case 4:
    case 5:
        inputs = 4;
        outputs = 4;
        return true;
    default: return false;
    }
}

std::size_t PresetImageSize(int model)
{
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return 0;
    // Model 4 stores a zero byte where model 5 has its layout byte (after
    // the masks instead of before them); then the CRC byte.
    return Format9Bytes(model, inputs, outputs) + (model == 4 ? 1 : 0) + 1;
}

void no_multi_assigned(std::span<std::uint32_t> masks)
{
    std::uint32_t seen = 0;
    for (std::uint32_t mask : masks) {
        if (mask & seen) {
            wxLogWarning("Preset file contains channels assigned to multiple groups");
            for (std::uint32_t& m : masks)
                m = 0;
            return;
        }
        seen |= mask;
    }
}

void CompactGroupMasks(std::span<const std::uint32_t> src, std::span<std::uint32_t> dst, int channelCount)
{
    // Shifting a 32-bit value by 32 is undefined, so 32 or more channels take the full mask
    // directly; 4 channels give 0x10 - 1 = 0xF.
    const std::uint32_t channels = channelCount <= 0    ? 0u
                                   : channelCount >= 32 ? 0xFFFFFFFFu
                                                        : (std::uint32_t{1} << channelCount) - 1;
    std::size_t n = 0;
    for (std::uint32_t mask : src) {
        mask &= channels;
        // The expression drops the lowest set bit: 0b0110 leaves 0b0100, while 0b0100 and 0 leave
        // nothing.
        const bool singleOrNone = (mask & (mask - 1)) == 0;  // a group of one channel is no group
        if (singleOrNone || n == dst.size())
            continue;
        dst[n++] = mask;
    }
    for (; n < dst.size(); ++n)
        dst[n] = 0;
}

bool PackPresetImage(PresetImage& image, std::span<std::uint8_t> dest, int model, int inputs, int outputs)
{
    if (!ValidCounts(inputs, outputs) || dest.size() < Format9Bytes(model, inputs, outputs))
        return false;

    PresetTrailer& t = image.trailer;
    // The overlap check has to precede compaction: disjoint masks of two or more channels number
    // at most half the channels, which is just what storedIn and storedOut hold, so no group is
    // dropped for lack of room.
    no_multi_assigned(t.inputGroups);
    no_multi_assigned(t.outputGroups);
    std::array<std::uint32_t, kInputGroupMasks> inMasks{};
    std::array<std::uint32_t, kOutputGroupMasks> outMasks{};
    const auto storedIn = std::span(inMasks).first(inputs / 2);
    const auto storedOut = std::span(outMasks).first(outputs / 2);
    CompactGroupMasks(t.inputGroups, storedIn, inputs);
    CompactGroupMasks(t.outputGroups, storedOut, outputs);

    image.header.magic = kImageMagic;
    image.header.version = kImageVersion;

    PresetWriter out(dest);
    const PresetImage& src = image;
    TransferHeader(out, src.header);
    for (int i = 0; i < inputs; ++i) {
        // A copy takes the group number, so the image's own record stays as it was. The number is
        // the mask's place after compaction plus one: {0b0001, 0b1100} compacts to {0b1100, 0}, so
        // the third and fourth inputs get 1 and the first gets 0.
        PresetInput record = src.inputs[i];
        record.group = 0;
        for (std::size_t k = 0; k < storedIn.size(); ++k)
            if (storedIn[k] & (std::uint32_t{1} << i)) {
                record.group = static_cast<std::uint8_t>(k + 1);
                break;
            }
        TransferInput(out, std::as_const(record));
    }
    for (int o = 0; o < outputs; ++o)
        TransferOutput(out, src.outputs[o]);
    TransferMatrix(out, src.trailer);
    WriteTrailerTail(out, src.trailer);
    if (model == 5)
        out.U8(src.trailer.layout);
    for (std::uint32_t m : storedIn)
        out.U32(m);
    for (std::uint32_t m : storedOut)
        out.U32(m);
    return out.Ok();
}

PresetFileData BuildPresetFileData(PresetImage& image, int model)
{
    PresetFileData data;
    data.format = kPresetFormatWritten;
    data.model = model;
    int inputs = 0, outputs = 0;
    if (!PresetModelChannels(model, inputs, outputs))
        return data;
    data.bytes.assign(PresetImageSize(model), 0);
    if (!PackPresetImage(image, data.bytes, model, inputs, outputs)) {
        data.bytes.clear();
        return data;
    }
    // Covers all bytes before it, model 4's zero byte included, so it must be computed after
    // packing.
    data.bytes.back() = Crc8(data.bytes.data(), data.bytes.size() - 1);
    return data;
}

bool DecodePresetFormat9(PresetImage& image, PresetReader& in, int model, int inputs, int outputs)
{
    if (!ValidCounts(inputs, outputs))
        return false;
    TransferHeader(in, image.header);
    for (int i = 0; i < inputs; ++i)
        TransferInput(in, image.inputs[i]);
    for (int o = 0; o < outputs; ++o)
        TransferOutput(in, image.outputs[o]);
    PresetTrailer& t = image.trailer;
    TransferMatrix(in, t);
    ClearUnusedMatrix(t, inputs, outputs);
    ReadTrailerTail(in, t);
    if (model == 5)
        in(t.layout);
    ReadGroupMasks(in, t, inputs, outputs);
    // Compares a header field with a trailer field, so it has to wait until both are read.
    ApplyPasswordCopy(image);
    return in.Ok();
}
