// The table from a property's place in a device's tree to the amplifier's
// property id, and the per-channel blocks those ids belong to.
#pragma once

#include <wx/string.h>

#include <cstdint>

namespace IComm {

// Pseudo ids (not amplifier ids) that make the change dispatch build the
// block request of output k (0..7).
enum : uint32_t {
    kIdMixBase = 0x10000000,
    kIdOutputDelayBase = 0x11000000,
    kIdDrvAlignBase = 0x12000000,
    kIdFirCoefficientsBase = 0x13000000,
    kIdFirEnableBase = 0x14000000,
};

// Fills the map (idempotent; the map is also built on first use).
void InitPropertyIdMap();

// The id of a key such as "Audio/Inputs/In A/Gain/Gain" (element path
// below the device element, "/", property name); 0 when the key is not
// mapped. Keys are case-sensitive.
uint32_t FindPropertyId(const wxString& key);

// Number of keys and of distinct ids in the map.
size_t PropertyIdMapSize();
size_t PropertyIdMapDistinctIds();

// The per-channel block of an id: false for an id outside every block.
// `channel` is id − firstId (the bit in the gang masks), `function` the
// gang function of the block.
struct PropertyGroup {
    uint32_t firstId = 0;
    bool input = false;
    int function = 0;
    int channel = 0;
};
bool GetPropertyGroup(uint32_t id, PropertyGroup& group);

}  // namespace IComm
