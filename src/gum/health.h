// Health codes of a device.
//
// A code holds its kind in the low 24 bits, plus HealthCritical for the
// critical form. A device's About:Health property holds the set of its
// current codes; the empty set means healthy.
#pragma once

#include <cstdint>
#include <set>
#include <wx/string.h>

constexpr int32_t HealthCritical = 0x01000000;

enum HealthKind : int32_t {
    HealthKindFirmware = 0,
    HealthKindBattery = 1,
    HealthKindTemperature = 2,
    HealthKindSyncSource = 3,
};

// A code is critical when its top byte is exactly 0x01.
inline bool HealthIsCritical(int32_t code)
{
    return (static_cast<uint32_t>(code) & 0xFF000000u) == static_cast<uint32_t>(HealthCritical);
}

// The text of one code.
wxString HealthCodeText(int32_t code);
// "OK" for an empty set; otherwise the texts from the highest code down,
// separated by line feeds, at most `limit` of them when limit > 0.
wxString HealthToText(const std::set<int>& codes, int32_t limit);
// 0 healthy, 1 warning, 2 critical (the highest code is critical).
int32_t HealthLevel(const std::set<int>& codes);
