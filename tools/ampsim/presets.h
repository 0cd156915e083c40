// How the simulated amplifier keeps its presets: each slot holds the image
// of the settings it was stored from, in the preset format of the
// amplifier's firmware generation (formats 1 to 8 without a check byte,
// format 9 with its CRC-8 last, as the amplifier delivers them).
#pragma once

#include "preset/presetimage.h"

#include <cstdint>
#include <map>
#include <vector>

namespace ampsim {

// The preset format an amplifier of this main firmware version stores its
// presets in: the firmware's own format, 9 for a firmware newer than any
// with a known format.
uint32_t StoredPresetFormat(uint32_t firmware);

// The image packed in a preset format (1 to 9) for a model (0 to 5); no
// bytes for a format or model outside those. The image's group masks are
// compacted to the model as the packing does.
std::vector<uint8_t> PackStoredPreset(PresetImage& image, int model, uint32_t format);

// `count` presets (at most 90) for an amplifier of the model and main
// firmware version, each unlike the defaults and unlike the others: named
// "Stored 1", "Stored 2" ..., with their own input and output gains, output
// delays and a raised first PEQ band on every output. They fill the user
// categories from category 1, preset 0 on, ten to a category.
std::map<uint32_t, std::vector<uint8_t>> SamplePresets(int model, uint32_t firmware, int count);

}  // namespace ampsim
