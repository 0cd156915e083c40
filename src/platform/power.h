// The PC's power source and battery charge, for the battery field of the
// main window's status bar.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

enum class PowerSource {
    Mains,
    Battery,
    Unknown,  // the system cannot tell
};

struct PowerStatus {
    PowerSource source = PowerSource::Unknown;
    // Charge in percent, 0..100; kUnknownCharge when the system cannot tell.
    uint8_t chargePercent = 255;
};

constexpr uint8_t kUnknownCharge = 255;

// Reads the power status; false when it cannot be read at all.
bool ReadPowerStatus(PowerStatus& status);

// What the program reads the power status through; tests replace it.
using PowerStatusReader = std::function<bool(PowerStatus&)>;

}  // namespace platform
