#include "platform/power.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

namespace {

std::string ReadLine(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

// Linux: /sys/class/power_supply holds one folder per supply. A mains
// supply ("Mains") that is online means mains power; otherwise a battery
// that is discharging means battery power. With no supply listed (desktops,
// virtual machines) the source is unknown.
bool ReadPowerStatus(PowerStatus& status)
{
    namespace fs = std::filesystem;
    const fs::path root("/sys/class/power_supply");
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        status = PowerStatus{};
        return true;
    }
    bool mainsOnline = false;
    bool sawMains = false;
    bool discharging = false;
    int charge = -1;
    for (const fs::directory_entry& e : fs::directory_iterator(root, ec)) {
        const std::string type = ReadLine(e.path() / "type");
        if (type == "Mains") {
            sawMains = true;
            if (ReadLine(e.path() / "online") == "1")
                mainsOnline = true;
        } else if (type == "Battery") {
            if (ReadLine(e.path() / "status") == "Discharging")
                discharging = true;
            const std::string capacity = ReadLine(e.path() / "capacity");
            if (!capacity.empty() && charge < 0) {
                try {
                    charge = std::stoi(capacity);
                } catch (...) {
                    charge = -1;
                }
            }
        }
    }
    if (ec)
        return false;
    status.chargePercent = (charge >= 0 && charge <= 100) ? static_cast<uint8_t>(charge) : kUnknownCharge;
    if (mainsOnline)
        status.source = PowerSource::Mains;
    else if (discharging)
        status.source = PowerSource::Battery;
    else if (sawMains)
        status.source = PowerSource::Mains;
    else
        status.source = PowerSource::Unknown;
    return true;
}

}  // namespace platform
