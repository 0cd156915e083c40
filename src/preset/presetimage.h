// The preset image: an amplifier's complete audio set-up in one fixed record.
//
// Values are held in the units and encodings of the amplifier's own preset
// storage: gains are linear factors (negative when the polarity is reversed),
// on/off switches are "bypass" words (0 = on, anything else = bypassed), band
// types are device codes. The record always has room for the largest model
// (4 inputs, 8 outputs); smaller models leave the surplus records at their
// defaults. Reserved words are kept so that they travel unchanged between the
// byte formats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace preset {

inline constexpr std::uint32_t kImageMagic = 0x50525354;  // "TSRP" read as a little-endian word
inline constexpr std::uint32_t kImageVersion = 0x00010004;
inline constexpr std::uint32_t kBypassed = 0xFFFFFFFF;  // bypass word of a defaulted function

inline constexpr int kMaxInputs = 4;
inline constexpr int kMaxOutputs = 8;
inline constexpr int kPeqBands = 12;
inline constexpr int kGeqBands = 30;
inline constexpr int kFirTaps = 1024;
inline constexpr int kInputGroupMasks = 2;
inline constexpr int kOutputGroupMasks = 4;
inline constexpr int kAccessWords = 26;  // 13 little-endian 64-bit words, as 32-bit halves

template <std::size_t N>
using Utf16Field = std::array<char16_t, N>;
template <std::size_t N>
using Reserved = std::array<std::uint8_t, N>;

}  // namespace preset

struct PresetHeader {
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    preset::Utf16Field<25> label{};  // 24 characters and a terminator
    preset::Reserved<14> reserved1{};
    preset::Utf16Field<25> description{};  // 24 characters and a terminator
    preset::Reserved<206> reserved2{};
    preset::Utf16Field<16> owner{};    // no terminator: 16 characters fill it
    preset::Utf16Field<8> password{};  // no terminator
    std::uint64_t timestamp = 0;       // FILETIME of local time
    preset::Reserved<8> reserved3{};
    bool operator==(const PresetHeader&) const = default;
};

// Three words that travel with every channel and are never interpreted.
struct PresetChannelExtra {
    std::uint32_t word0 = 0;
    std::uint32_t word1 = 0;
    float factor = 0.0f;
    bool operator==(const PresetChannelExtra&) const = default;
};

struct PresetGeqBlock {
    std::uint32_t reserved = 0;
    std::uint32_t geqBypass = 0;
    std::uint8_t geqMode = 0;
    preset::Reserved<3> reserved2{};
    std::array<float, preset::kGeqBands> geqBands{};  // dB
    bool operator==(const PresetGeqBlock&) const = default;
};

struct PeqBand {
    std::uint32_t bypass = 0;
    std::uint8_t type = 0;  // device band-type code
    preset::Reserved<3> reserved{};
    float frequency = 0.0f;  // Hz
    float gain = 0.0f;       // dB
    float q = 0.0f;
    float spare = 0.0f;
    bool operator==(const PeqBand&) const = default;
};

struct PresetPeqBlock {
    std::uint32_t peqBypass = 0;
    std::uint32_t reserved = 0;
    std::array<PeqBand, preset::kPeqBands> bands{};
    bool operator==(const PresetPeqBlock&) const = default;
};

struct PresetCompressorBlock {
    std::uint32_t bypass = 0;
    std::int32_t softKnee = 0;
    float threshold = 0.0f;
    float makeUp = 0.0f;
    float ratio = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    std::uint16_t sideChain = 0;
    std::uint16_t reserved = 0;
    bool operator==(const PresetCompressorBlock&) const = default;
};

// Delay given as a distance; the drive alignment uses the same block.
struct PresetDelayBlock {
    std::uint32_t bypass = 0;
    std::uint16_t unit = 0;
    std::uint16_t reserved = 0;
    float distance = 0.0f;
    preset::Reserved<12> reserved2{};
    bool operator==(const PresetDelayBlock&) const = default;
};

struct PresetXoverBlock {
    std::uint32_t reserved = 0;
    std::uint32_t hpBypass = 0;
    std::uint32_t lpBypass = 0;
    std::uint8_t hpType = 0;  // the tree's filter-type index, unchanged
    std::uint8_t lpType = 0;
    std::uint16_t reserved2 = 0;
    float hpFrequency = 0.0f;
    float lpFrequency = 0.0f;
    bool operator==(const PresetXoverBlock&) const = default;
};

struct PresetLimiterBlock {
    std::uint32_t bypass = 0;
    float rmsThreshold = 0.0f;
    float peakThreshold = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float peakRelease = 0.0f;
    bool operator==(const PresetLimiterBlock&) const = default;
};

struct PresetFirBlock {
    std::uint32_t bypass = 0;
    std::uint16_t tapCount = 0;  // as stored: readers bound it by kFirTaps
    preset::Reserved<10> reserved{};
    std::array<float, preset::kFirTaps> taps{};  // last coefficient first
    bool operator==(const PresetFirBlock&) const = default;
};

struct PresetInput {
    preset::Utf16Field<17> label{};  // 16 characters and a terminator
    std::uint32_t mute = 0;
    float gain = 0.0f;
    std::uint8_t group = 0;  // 1-based input group of a decoded preset, 0 for none
    PresetChannelExtra channelExtra;
    PresetGeqBlock geq;
    PresetPeqBlock peq;
    PresetCompressorBlock compressor;
    PresetDelayBlock delay;
    bool operator==(const PresetInput&) const = default;
};

struct PresetOutput {
    preset::Utf16Field<17> label{};
    std::uint32_t mute = 0;
    float gain = 0.0f;
    PresetChannelExtra channelExtra;
    PresetPeqBlock peq;
    PresetXoverBlock xover;
    PresetLimiterBlock limiter;
    PresetDelayBlock delay;
    PresetDelayBlock drvAlign;
    PresetFirBlock fir;
    preset::Reserved<66> outputExtra{};
    bool operator==(const PresetOutput&) const = default;
};

struct PresetTrailer {
    std::array<std::array<std::uint32_t, preset::kMaxOutputs>, preset::kMaxInputs>
        route{};  // [input][output]
    std::array<std::array<float, preset::kMaxOutputs>, preset::kMaxInputs> level{};
    std::uint8_t inABMode = 0;
    std::uint8_t inCDMode = 0;
    std::uint8_t out12Mode = 0;
    std::uint8_t out34Mode = 0;
    std::uint8_t out56Mode = 0;
    std::uint8_t out78Mode = 0;
    std::uint8_t sampleRate = 0;     // sample-rate index
    std::uint8_t inputMaxLevel = 0;  // stored code: (tree value + 3) mod 4
    std::uint8_t outputMaxLevel = 0;
    std::uint32_t aesABSource = 0;
    std::uint32_t aesCDSource = 0;
    std::array<std::uint32_t, preset::kInputGroupMasks> inputGroups{};    // bit n = input n
    std::array<std::uint32_t, preset::kOutputGroupMasks> outputGroups{};  // bit n = output n
    std::array<std::uint32_t, preset::kAccessWords> accessFlags{};
    preset::Utf16Field<17> ownerCopy{};
    preset::Utf16Field<9> passwordCopy{};
    std::uint8_t layout = 0;
    bool operator==(const PresetTrailer&) const = default;
};

struct PresetImage {
    PresetHeader header;
    std::array<PresetInput, preset::kMaxInputs> inputs{};
    std::array<PresetOutput, preset::kMaxOutputs> outputs{};
    PresetTrailer trailer;
    bool operator==(const PresetImage&) const = default;
};

// Word w (0 to 12) of the preset access block held in the trailer: words 0-3
// are the inputs, 4-11 the outputs, 12 the device-wide word.
std::uint64_t GetPresetAccessWord(const PresetImage& image, int word);
void SetPresetAccessWord(PresetImage& image, int word, std::uint64_t value);

// Packed preset bytes with their preset format and model. `bytes` is empty when
// there is none.
struct PresetFileData {
    std::vector<std::uint8_t> bytes;
    std::uint32_t format = 0;
    std::int32_t model = -1;

    std::uint32_t size() const { return static_cast<std::uint32_t>(bytes.size()); }
    bool empty() const { return bytes.empty(); }
};

// Clears the whole image and writes its defaults. Every channel record gets its
// defaults whatever the input count; the count (2 or 4) only shapes the
// default routing (none at all for a count of 0 or less).
void InitPresetImage(PresetImage& image, int inputCount);

// The same operation, used before a device preset is decoded into the image.
void ResetPresetImage(PresetImage& image, int inputCount);
