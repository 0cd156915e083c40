// The simulated amplifier's model, apart from its sockets and its locking:
// the properties it starts with, the parameter blocks it keeps in the
// layout of its protocol generation, the meter readings it makes up and the
// channel groups a change spreads to. Plain functions over the property
// store that the Amplifier (sim.h) keeps under its mutex; MeterRecordBytes
// is declared there.
#pragma once

#include "tools/ampsim/sim.h"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ampsim {

using PropertyStore = std::map<uint32_t, std::vector<uint8_t>>;

// Property values in the amplifier's byte layouts.
std::vector<uint8_t> U32Bytes(uint32_t v);
std::vector<uint8_t> FloatBytes(float f);
std::vector<uint8_t> TextBytes(const std::u16string& text);

// The meter ids: sent in data changes only, never in beacons.
bool IsMeterId(uint32_t id);

// The property store of an amplifier of this configuration as it starts.
PropertyStore StartProperties(const Config& config);

// The ids a set-property of `id` changes on an amplifier of `model` with
// these properties: the id, or, for a channel of a channel group, the same
// property of every channel of the group (the mix is never grouped).
std::vector<uint32_t> GroupedIds(const PropertyStore& props, int model, uint32_t id);

// A set-property of `type` whose value an amplifier of `generation` keeps
// in its own form (limiter and delay blocks in its generation's layout, the
// humidity as a float): hands each id it sets and its bytes to `store`,
// reading the values they had from `props`, and returns true; false for
// any other, which is kept as sent.
bool StoreSetting(uint8_t generation, uint32_t id, uint32_t type, const std::vector<uint8_t>& value,
                  const PropertyStore& props,
                  const std::function<void(uint32_t, std::vector<uint8_t>)>& store);

// The value bytes a report of the id carries, `stored` being its stored
// value: in the generation's layout (`scratch` holds them where they differ
// from the stored ones).
const std::vector<uint8_t>& ReportBytes(uint8_t generation, uint32_t id, const std::vector<uint8_t>& stored,
                                        std::vector<uint8_t>& scratch);

// Fills a meter record with one plausible reading in the layout of the
// generation: peak, a peak hold at or above it, and a mean square that is
// the square of an RMS level at or below it.
void MeterReading(uint32_t id, uint8_t generation, std::mt19937& rng, std::vector<uint8_t>& value);
// Gain reductions are factors up to 1 (no reduction) and the peak limiter
// flag is 0 or 1, in the record layout of the generation.
void PlausibleReductions(uint32_t id, uint8_t generation, std::mt19937& rng, std::vector<uint8_t>& value);

// One delay line as the amplifier keeps it: its bypass word and distance.
struct StoredDelay {
    uint32_t bypass = 0;
    float distance = 0;
};
// The delay blocks in the amplifier's layouts: from generation 7 on one line
// per block (24 bytes), before that two lines side by side (52 bytes; line 1
// only for an output, `line1` null for an input). Reading a block shorter
// than its layout gives an empty line.
std::vector<uint8_t> ShortDelayBlock(const StoredDelay& line);
std::vector<uint8_t> LongDelayBlock(const StoredDelay& line0, const StoredDelay* line1);
StoredDelay ShortDelayLine(const std::vector<uint8_t>& block);
StoredDelay LongDelayLine(const std::vector<uint8_t>& block, int line);

}  // namespace ampsim
