/*
 * Turns a set of health codes into text and a severity. Both readers start from the highest code,
 * where the set's ascending order puts a critical code above the plain kinds.
 */
#include "gum/health.h"

wxString HealthCodeText(int32_t code)
{
    // 0x01000002 splits into kind 2 and critical, giving "Temperature critically high".
    const int32_t kind = code & 0xFFFFFF;
    const bool critical = HealthIsCritical(code);
    switch (kind) {
    case HealthKindFirmware:
        return critical ? wxS("Firmware needs to be updated") : wxS("Newer firmware is available");
    case HealthKindBattery: return wxS("Battery needs replacement");
    case HealthKindTemperature:
        return critical ? wxS("Temperature critically high") : wxS("Temperature high");
    case HealthKindSyncSource:
        return critical ? wxS("No valid sync source found") : wxS("Syncing on backup source");
    default: return critical ? wxS("Unknown critical code") : wxS("Unknown code");
    }
}

wxString HealthToText(const std::set<int>& codes, int32_t limit)
{
    if (codes.empty())
        return wxS("OK");
    wxString text;
    int32_t count = 0;
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        if (count > 0)
            text += '\n';
        text += HealthCodeText(*it);
        // The count is at least 1 here, so a limit of 0 never matches and lists everything.
        if (++count == limit)
            break;
    }
    return text;
}

int32_t HealthLevel(const std::set<int>& codes)
{
    if (codes.empty())
        return 0;
    return HealthIsCritical(*codes.rbegin()) ? 2 : 1;
}
