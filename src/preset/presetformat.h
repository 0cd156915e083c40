// Preset format 9: the byte layout of preset files, of presets uploaded to an
// amplifier and of every older device preset once converted. Only the model's
// channels are stored, the channel-group masks in the model's group count,
// and model 5 carries its output layout byte.
#pragma once

#include "preset/presetbytes.h"
#include "preset/presetimage.h"

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::uint32_t kPresetFormatWritten = 9;
inline constexpr int kPresetModelCount = 6;

// Input and output counts of a model index: 0 has 2 and 6; 1, 2 and 3 have 4
// and 8; 4 and 5 have 4 and 4. False for any other index.
bool PresetModelChannels(int model, int& inputs, int& outputs);

// Total packed size of a model's image, final CRC byte included (29654,
// 39988, 39988, 39988, 21485, 21485); 0 for an unknown model.
std::size_t PresetImageSize(int model);

// Writes the image in format 9 into dest, all but the final CRC byte (and the
// model-4 zero byte before it, which dest's zero fill supplies). Stamps the
// magic and version into the image header and clears a list of the image's
// group masks in which a channel belongs to two groups; the masks are stored
// compacted to the model's channels and group count. False, with nothing
// written, when the counts are out of range or dest is too small.
bool PackPresetImage(PresetImage& image, std::span<std::uint8_t> dest, int model, int inputs, int outputs);

// The image packed for a model, with its CRC-8 in the last byte and format 9.
// No bytes for a model outside 0 to 5.
PresetFileData BuildPresetFileData(PresetImage& image, int model);

// Reads a format-9 preset from the cursor into the image (which should hold its
// defaults) and leaves the cursor after the group masks; the CRC byte is not
// read. Matrix rows and columns beyond the counts are cleared, the masks
// beyond the stored ones set to 0, and a header password that differs from
// its trailer copy is replaced by the copy. False when the cursor ran out of
// bytes (the image is then partly written) or the counts are out of range.
bool DecodePresetFormat9(PresetImage& image, PresetReader& in, int model, int inputs, int outputs);

// Clears all the masks when a channel belongs to more than one of them (and
// logs a warning); otherwise leaves them as they are.
void no_multi_assigned(std::span<std::uint32_t> masks);

// Converts masks to a model's channels and group count: bits beyond the
// channel count are dropped, a mask of one channel is no group, the non-zero
// masks are copied in order until dst is full and the rest of dst is 0.
void CompactGroupMasks(std::span<const std::uint32_t> src, std::span<std::uint32_t> dst, int channelCount);
