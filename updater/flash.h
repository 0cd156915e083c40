#pragma once
// Raw NAND work of the update: erasing blocks, programming a file page by
// page with read-back verification, and the boot loader's configuration
// record with its CRC-32.

#include <array>
#include <cstdint>
#include <string>

#include "updater/update_status.h"

namespace updater {

inline constexpr uint32_t kBlockSize = 131072;
inline constexpr uint32_t kPageSize = 2048;
inline constexpr uint32_t kBlockCount = 2048;
inline constexpr uint32_t kEbootConfigBlock = 3;
inline constexpr uint32_t kEbootConfigAddress = kEbootConfigBlock * kBlockSize;  // 0x60000

// The boot configuration record: 70 bytes, little-endian.
struct EbootConfig {
    static constexpr size_t kSize = 70;
    static constexpr size_t kCrcOffset = 66;
    std::array<uint8_t, kSize> bytes{};
};

// Erases blocks first .. first + count - 1; true when every one was erased.
bool EraseBlocks(UpdateStatus& status, uint32_t first, uint32_t count);

// Programs the file from the byte address start, verifying every page; the
// file may be at most limit bytes. With patchVector6 the file size goes into
// bytes 20 .. 23 of a page written at address 0.
bool ProgramFile(UpdateStatus& status, const std::u16string& path, uint32_t start, uint32_t limit,
                 bool patchVector6);

// CRC-32 (reflected polynomial 0xEDB88320, as zlib's) of the first 66 bytes.
uint32_t EbootConfigCrc(const EbootConfig& config);

// Reads the record from its page; true when read and its CRC is right (the
// bytes are in config whenever the read succeeded).
bool LoadEbootConfig(UpdateStatus& status, EbootConfig& config);

// The record as found on the flash, read without messages.
enum class EbootConfigState { kValid, kReadFailed, kWrongCrc };
EbootConfigState ReadEbootConfig(EbootConfig& config);
// The error message LoadEbootConfig prints for a state other than kValid.
void ReportEbootConfigError(EbootConfigState state);

// The checks of an image file that need no flash: it opens, holds something
// and fits in limit bytes. Prints the reason when it does not.
bool CheckImageFile(const std::u16string& path, uint32_t limit);

// Sets the fields the new image needs and the CRC.
void PrepareEbootConfig(EbootConfig& config);

// Erases block 3, writes the record's page (the rest 0xFF) and reads it back.
bool SaveEbootConfig(UpdateStatus& status, const EbootConfig& config);

}  // namespace updater
