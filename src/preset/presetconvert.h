// The preset formats of the amplifier firmware generations and their
// conversion into a preset image.
//
// Formats 1 to 4 have an old header and a record order of their own, formats
// 5 to 8 differ from format 9 only in their output records (and lack the
// model-5 layout byte). Each decoder fills the image fields its format carries
// and leaves the rest at the image's defaults.
#pragma once

#include "preset/presetbytes.h"
#include "preset/presetimage.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The preset format (1 to 9) of a firmware version word A << 24 | B << 16 |
// C << 8 | D; the build byte and the top bit are ignored. 0 for a firmware
// whose presets have no known format.
std::uint32_t PresetFormatForFirmware(std::uint32_t firmwareVersion);

// The number of bytes the decoder of a format reads for a model (the CRC byte
// that files append is not part of it); 0 for a format or model without one.
std::size_t PresetFormatByteCount(std::uint32_t format, int model);

// Decodes device preset bytes of the given format into the image, with the
// model's channel counts; the image should hold its defaults for the model's
// input count (ResetPresetImage). False, with the image untouched, for a model
// outside 0 to 5, a format outside 1 to 9, or fewer bytes than the format
// needs for the model.
bool ConvertDevicePreset(PresetImage& image, std::span<const std::uint8_t> bytes, int model,
                         std::uint32_t format);

// The outputs (0-based) of a device of `targetModel` that an image decoded
// from a preset of `sourceModel` leaves with no input although the preset
// gave them one or lacks them: an output the source model lacks has no
// route (decoding clears the matrix beyond the source's channels), and one
// fed only by inputs the target lacks loses them. Outputs the preset itself
// leaves without input are not counted. Empty for models outside 0 to 5.
std::vector<int> OutputsLeftWithoutInput(const PresetImage& image, int sourceModel, int targetModel);

// The decoders of each format. Each reads from the cursor, advances it past
// what it read and returns false when the cursor ran out of bytes (the image
// is then partly written) or the counts are out of range. Format 3 is
// DecodePresetFormat2, 1320 skipped bytes, then DecodePresetFormat3Tail;
// formats 6 and 7 share DecodePresetFormat6. Format 9 is in presetformat.h.
bool DecodePresetFormat1(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat2(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat3Tail(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat4(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat5(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat6(PresetImage& image, PresetReader& in, int inputs, int outputs);
bool DecodePresetFormat8(PresetImage& image, PresetReader& in, int inputs, int outputs);
