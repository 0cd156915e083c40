/*
 * Checks image files, erases flash blocks, programs images into them and maintains the Eboot
 * configuration record. Programming does not erase, so a region goes through CheckImageFile,
 * EraseBlocks and ProgramFile in that order. The configuration is loaded and checked by its CRC,
 * changed in memory by PrepareEbootConfig, which also renews the CRC, and stored by
 * SaveEbootConfig, which erases the block itself. Both write paths read the flash back and compare
 * it with what was sent.
 */
#include "updater/flash.h"

#include <zlib.h>

#include <cstring>

#include "updater/platform/nandflash.h"

namespace updater {

namespace {

// Stores the value low byte first, whatever the alignment of p: 0x11223344 becomes 44 33 22 11.
// GetU32 reads the same order.
void PutU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

bool EraseBlocks(UpdateStatus& status, uint32_t first, uint32_t count)
{
    if (count == 0) {
        ce::DebugPrint("  Error: nothing to erase\r\n");
        return false;
    }
    // Written as a subtraction because first + count could wrap around in 32 bits. With first at
    // kBlockCount - 1 one block is left, so a count of 2 is refused.
    if (first >= kBlockCount || count > kBlockCount - first) {
        ce::DebugPrint("  Error: erase range out of bound\r\n");
        return false;
    }
    for (uint32_t block = first; block < first + count; ++block) {
        uint32_t scratch = 0;
        if (!NANDFlash_DirectErase(block * kBlockSize, kBlockSize, &scratch))
            return false;  // the caller reports
    }
    return true;
}

namespace {

// Opens an image file and takes its size, refusing one larger than limit.
bool OpenImageFile(const std::u16string& path, uint32_t limit, ce::File& file, uint64_t& size)
{
    const std::string name = ce::ToUtf8(path);
    if (!file.Open(path, ce::File::Mode::ReadExisting)) {
        ce::DebugPrint("  Could not open file %s\r\n", name.c_str());
        return false;
    }
    if (!file.Size(&size)) {
        ce::DebugPrint("  Failed to read file %s\r\n", name.c_str());
        return false;
    }
    // The limit is inclusive: a file of exactly limit bytes passes.
    if (size > limit) {
        ce::DebugPrint("  File %s too large to fit on flash\r\n", name.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Makes the same open and size checks as ProgramFile without touching the flash, so an unusable
// image can be turned down before the old contents are erased.
bool CheckImageFile(const std::u16string& path, uint32_t limit)
{
    ce::File file;
    uint64_t size = 0;
    if (!OpenImageFile(path, limit, file, size))
        return false;
    // Programming an empty file writes nothing into the erased region.
    if (size == 0) {
        ce::DebugPrint("  File %s is empty\r\n", ce::ToUtf8(path).c_str());
        return false;
    }
    return true;
}

// Copies the file page by page and verifies each page before going on. A file of kPageSize + 10
// bytes takes two pages; the rest of the second is filled with 0xFF, the value of erased flash.
// Pages written before a failure stay there.
bool ProgramFile(UpdateStatus& status, const std::u16string& path, uint32_t start, uint32_t limit,
                 bool patchVector6)
{
    status.SetProgress(0.0f);
    const std::string name = ce::ToUtf8(path);
    ce::File file;
    uint64_t size = 0;
    if (!OpenImageFile(path, limit, file, size))
        return false;
    uint8_t page[kPageSize];
    uint8_t check[kPageSize];
    uint32_t writeAddress = start;
    uint32_t readAddress = start;
    uint64_t total = 0;
    while (true) {
        uint32_t got = 0;
        if (!file.Read(page, kPageSize, &got)) {
            ce::DebugPrint("  Failed to read file %s\r\n", name.c_str());
            return false;
        }
        total += got;
        if (got == 0)
            return true;  // end of the file; it is closed on return
        // A file that grew since its size was checked must still stay in its region.
        if (total > limit) {
            ce::DebugPrint("  File %s too large to fit on flash\r\n", name.c_str());
            return false;
        }
        if (got < kPageSize)
            std::memset(page + got, 0xFF, kPageSize - got);
        // Applies to the first page of an image that starts at address 0. It follows the padding,
        // which would overwrite the field in a file shorter than 24 bytes, and precedes the write,
        // so the read-back check covers the patched bytes.
        if (patchVector6 && writeAddress == 0) {
            ce::DebugPrint("  Updating vector 6 with 0x%04x\r\n", static_cast<unsigned>(size));
            PutU32(page + 20, static_cast<uint32_t>(size));
        }
        // Kept for the error message below, because the write call is given writeAddress to
        // update.
        const uint32_t pageAddress = writeAddress;
        if (!NANDFlash_DirectWrite(writeAddress, page, kPageSize, &writeAddress)) {
            ce::DebugPrint("  Failed to write %u bytes at address 0x%08x\r\n", kPageSize, writeAddress);
            return false;
        }
        if (!NANDFlash_DirectRead(readAddress, check, kPageSize, &readAddress)) {
            ce::DebugPrint("  Failed to read %u bytes at address 0x%08x\r\n", kPageSize, readAddress);
            return false;
        }
        if (std::memcmp(page, check, kPageSize) != 0) {
            ce::DebugPrint("  Error: check failed at address 0x%08x\r\n", pageAddress);
            return false;
        }
        status.SetProgress(static_cast<float>(total) / static_cast<float>(size) * 100.0f);
    }
}

// The CRC covers only the bytes before its own field, so it can be computed while that field still
// holds an old value.
uint32_t EbootConfigCrc(const EbootConfig& config)
{
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), config.bytes.data(), EbootConfig::kCrcOffset));
}

// On a failed read config is left untouched; on a wrong CRC it already holds the rejected bytes,
// so the returned state must be checked before it is used. Nothing is printed here.
EbootConfigState ReadEbootConfig(EbootConfig& config)
{
    uint8_t page[kPageSize];
    uint32_t address = kEbootConfigAddress;
    if (!NANDFlash_DirectRead(address, page, kPageSize, &address))
        return EbootConfigState::kReadFailed;
    std::memcpy(config.bytes.data(), page, EbootConfig::kSize);
    if (EbootConfigCrc(config) != GetU32(page + EbootConfig::kCrcOffset))
        return EbootConfigState::kWrongCrc;
    return EbootConfigState::kValid;
}

void ReportEbootConfigError(EbootConfigState state)
{
    switch (state) {
    case EbootConfigState::kValid: break;
    case EbootConfigState::kReadFailed: ce::DebugPrint("  Error: failed to read Eboot config\r\n"); break;
    case EbootConfigState::kWrongCrc:
        ce::DebugPrint("  Error: failed to load Eboot config, wrong CRC\r\n");
        break;
    }
}

bool LoadEbootConfig(UpdateStatus& status, EbootConfig& config)
{
    ce::DebugPrint("  Loading Eboot configuration\r\n");
    const EbootConfigState state = ReadEbootConfig(config);
    ReportEbootConfigError(state);
    return state == EbootConfigState::kValid;
}

// Changes a few fields and keeps all other bytes, so config should hold a loaded record first.
void PrepareEbootConfig(EbootConfig& config)
{
    uint8_t* p = config.bytes.data();
    PutU32(p + 20, 95);
    PutU32(p + 24, 1);
    // Not 4-byte aligned: stored as the 16-bit halves 0x8CFC and 0x00AD.
    p[50] = 0xFC;
    p[51] = 0x8C;
    p[52] = 0xAD;
    p[53] = 0x00;
    // Has to come last: a field changed after this would no longer match the CRC, and the next
    // ReadEbootConfig would return kWrongCrc.
    PutU32(p + EbootConfig::kCrcOffset, EbootConfigCrc(config));
}

// Stores config as it stands, without recomputing the CRC. The page is complete before the erase;
// once that has begun, a failure can leave the flash without the old record, and config in memory
// is what remains.
bool SaveEbootConfig(UpdateStatus& status, const EbootConfig& config)
{
    uint8_t page[kPageSize];
    std::memset(page, 0xFF, kPageSize);
    std::memcpy(page, config.bytes.data(), EbootConfig::kSize);
    ce::DebugPrint("  Erasing block 3\r\n");
    if (!EraseBlocks(status, kEbootConfigBlock, 1)) {
        ce::DebugPrint("  Error: failed to erase Eboot config\r\n");
        return false;
    }
    ce::DebugPrint("  Writing Eboot configuration\r\n");
    uint32_t address = kEbootConfigAddress;
    if (!NANDFlash_DirectWrite(address, page, kPageSize, &address)) {
        ce::DebugPrint("  Error: failed to write Eboot config\r\n");
        return false;
    }
    // The boot loader finds no valid record after a bad write: check it now.
    uint8_t check[kPageSize];
    // Set again because the write call was given address to update. The comparison takes in the
    // whole page, including the 0xFF fill.
    address = kEbootConfigAddress;
    if (!NANDFlash_DirectRead(address, check, kPageSize, &address) ||
        std::memcmp(page, check, kPageSize) != 0) {
        ce::DebugPrint("  Error: failed to verify Eboot config\r\n");
        return false;
    }
    return true;
}

}  // namespace updater
