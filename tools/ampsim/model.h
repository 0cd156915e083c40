// The simulated amplifier's model, apart from its sockets and its locking:
// the value layouts of its properties and which ids are meters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ampsim {

// Property values in the amplifier's byte layouts.
std::vector<uint8_t> U32Bytes(uint32_t v);
std::vector<uint8_t> FloatBytes(float f);
std::vector<uint8_t> TextBytes(const std::u16string& text);

// The meter ids: sent in data changes only, never in beacons.
bool IsMeterId(uint32_t id);

}  // namespace ampsim
