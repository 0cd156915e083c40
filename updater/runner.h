#pragma once
// The Updater program on a PC: runs the update against a folder standing for
// the flash file system, a NAND image file and a simulated front panel.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace updater {

struct RunnerOptions {
    std::filesystem::path root;    // stands for "/NandFlash"
    std::filesystem::path nand;    // the flash image
    std::filesystem::path frames;  // where to write the panel's frames as PNG (optional)
    bool realTime = false;         // sleep as on the device instead of not at all
    // Injected flash faults: every call of the operation at the page or
    // block address fails (or, for corrupt-read, returns a flipped byte).
    struct NandFault {
        std::string op;  // "erase", "write", "read" or "corrupt-read"
        uint32_t address;
    };
    std::vector<NandFault> nandFaults;
};

inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Parses the command line (without the program name); false with a message
// on a usage error.
bool ParseRunnerArgs(const std::vector<std::string>& args, RunnerOptions& options, std::string& error);
const char* RunnerUsage();

// Runs the update; the exit status: 0 succeeded, 1 failed, 2 set-up error.
int RunHost(const RunnerOptions& options);

}  // namespace updater
