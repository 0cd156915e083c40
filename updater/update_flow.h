#pragma once
// The update: unpack the archive, erase and program the operating-system
// image with up to three attempts, rewrite the boot configuration record,
// and report each step in the shared status and on the debug output.

#include <cstdint>
#include <string>
#include <vector>

#include "updater/update_status.h"

namespace updater {

inline constexpr std::u16string_view kArchivePath = u"/NandFlash/33685504/UpdateData.7z";
inline constexpr int kProgramAttempts = 3;

// One image the update programs into its NAND blocks.
struct ImageEntry {
    uint32_t firstBlock;
    uint32_t blockCount;
    std::u16string name;  // for messages
    std::u16string file;
    bool patchVector6;
};

const std::vector<ImageEntry>& ImageTable();

// The whole update; true when the image and the boot configuration were
// written. The result (and "Update complete") ends up in the status.
bool RunUpdate(UpdateStatus& status);

// The three banner lines on standard output.
void PrintBanner();

// The program: banner, status, display thread, update. On the controller it
// then sleeps until the unit is switched off (untilPowerOff); otherwise it
// stops the display after it has shown the final state and returns the
// update's result.
bool UpdaterMain(bool untilPowerOff);

}  // namespace updater
