// File-backed NAND flash simulator and the flash access calls over it.
#include "updater/platform/nand_sim.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace nand {

namespace {
// Keeps a flash image in a file and routes the global NANDFlash_Direct calls to whichever backend
// is installed in this pointer. In the simulator, Erase, Write and Read each take the mutex, count
// the call, check the range, ask the fault hook and only then touch the file through ReadRaw and
// WriteRaw. Those two treat everything past fileSize_ as erased, so fileSize_ must follow each
// successful write.
std::atomic<Backend*> g_backend{nullptr};
}  // namespace

// Swapping the pointer does not wait for calls already running on the old backend, so that one
// must outlive them.
void Install(Backend* backend)
{
    g_backend.store(backend);
}

NandSim::NandSim(const std::filesystem::path& image)
{
    // An existing image is never truncated: it is opened for update or not at all.
    std::error_code ec;
    const bool exists = std::filesystem::exists(image, ec);
    file_ = std::fopen(image.c_str(), exists ? "r+b" : "w+b");
    if (!file_)
        return;
    if (std::fseek(file_, 0, SEEK_END) == 0) {
        long end = std::ftell(file_);
        fileSize_ = end > 0 ? static_cast<uint64_t>(end) : 0;
    }
    // A longer file than the flash holds nothing that can be addressed.
    fileSize_ = std::min<uint64_t>(fileSize_, kFlashSize);
}

NandSim::~NandSim()
{
    if (file_)
        std::fclose(file_);
}

void NandSim::SetFaultHook(FaultHook hook)
{
    std::lock_guard<std::mutex> lock(mutex_);
    hook_ = std::move(hook);
}

// Runs with mutex_ held, so a hook must not call back into the simulator's locking methods. Calls
// refused by the argument checks are counted but never get here.
NandSim::Fault NandSim::AskHook(Op op, uint32_t address)
{
    return hook_ ? hook_(op, address) : Fault::None;
}

NandSim::Counts NandSim::GetCounts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return counts_;
}

bool NandSim::ReadRaw(uint64_t address, uint8_t* data, uint32_t length)
{
    // Filling first makes the part past the file's end read erased: with a 3000-byte file, reading
    // 2048 bytes at 2048 takes 952 from the file and leaves 1096 at 0xFF.
    std::memset(data, 0xFF, length);
    if (address >= fileSize_)
        return true;
    const size_t inFile = static_cast<size_t>(std::min<uint64_t>(length, fileSize_ - address));
    if (std::fseek(file_, static_cast<long>(address), SEEK_SET) != 0)
        return false;
    return std::fread(data, 1, inFile, file_) == inFile;
}

bool NandSim::WriteRaw(uint64_t address, const uint8_t* data, uint32_t length)
{
    // A gap between the end of the file and the address is erased flash.
    if (address > fileSize_) {
        if (std::fseek(file_, static_cast<long>(fileSize_), SEEK_SET) != 0)
            return false;
        std::vector<uint8_t> erased(static_cast<size_t>(std::min<uint64_t>(address - fileSize_, 1 << 20)),
                                    0xFF);
        uint64_t gap = address - fileSize_;
        while (gap > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(gap, erased.size()));
            if (std::fwrite(erased.data(), 1, n, file_) != n)
                return false;
            gap -= n;
        }
        // Moved only after the whole gap is written; if filling fails, the old size stands and the
        // next write past it fills the gap again.
        fileSize_ = address;
    }
    if (std::fseek(file_, static_cast<long>(address), SEEK_SET) != 0)
        return false;
    // Flushing makes a failed write show in this call's result, before fileSize_ grows.
    if (std::fwrite(data, 1, length, file_) != length || std::fflush(file_) != 0)
        return false;
    fileSize_ = std::max<uint64_t>(fileSize_, address + length);
    return true;
}

bool NandSim::Erase(uint32_t address, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.erases;
    // The sum is taken in 64 bits: 0xFFFE0000 + 0x20000 would wrap to 0 in 32 bits and pass the
    // range check.
    if (!file_ || length == 0 || address % kBlockSize != 0 || length % kBlockSize != 0 ||
        uint64_t(address) + length > kFlashSize)
        return false;
    // Corrupt has no separate meaning for an erase; it fails the call just as Fail does.
    if (AskHook(Op::Erase, address) != Fault::None)
        return false;
    // Only the part inside the file needs writing: beyond it the flash reads erased.
    if (address >= fileSize_)
        return true;
    const uint32_t inFile = static_cast<uint32_t>(std::min<uint64_t>(length, fileSize_ - address));
    std::vector<uint8_t> erased(inFile, 0xFF);
    return WriteRaw(address, erased.data(), inFile);
}

bool NandSim::Write(uint32_t address, const uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.writes;
    if (!file_ || !data || length == 0 || address % kPageSize != 0 || length % kPageSize != 0 ||
        uint64_t(address) + length > kFlashSize)
        return false;
    const Fault fault = AskHook(Op::Write, address);
    if (fault == Fault::Fail)
        return false;
    std::vector<uint8_t> cells(length);
    if (!ReadRaw(address, cells.data(), length))
        return false;
    // An erased 0xFF cell takes the data as it is; 0x0F programmed with 0xF3 becomes 0x03, so
    // setting a bit again needs an erase.
    for (uint32_t i = 0; i < length; ++i)
        cells[i] &= data[i];  // programming only clears bits
    // Picks the lowest clear bit of the first byte that is not 0xFF, so 0x03 becomes 0x07. The
    // call still reports success; only reading back shows the difference.
    if (fault == Fault::Corrupt) {
        // A stuck cell: the first bit that should have been cleared stays set.
        for (uint8_t& b : cells) {
            if (b != 0xFF) {
                for (int bit = 0; bit < 8; ++bit) {
                    if (!(b & (1u << bit))) {
                        b = static_cast<uint8_t>(b | (1u << bit));
                        break;
                    }
                }
                break;
            }
        }
    }
    return WriteRaw(address, cells.data(), length);
}

bool NandSim::Read(uint32_t address, uint8_t* data, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_.reads;
    if (!file_ || !data || length == 0 || uint64_t(address) + length > kFlashSize)
        return false;
    const Fault fault = AskHook(Op::Read, address);
    if (fault == Fault::Fail)
        return false;
    if (!ReadRaw(address, data, length))
        return false;
    // Flips the caller's copy only (byte 1024 of a 2048-byte read); the image stays intact, so a
    // repeated read can come back right.
    if (fault == Fault::Corrupt)
        data[length / 2] ^= 0x01;
    return true;
}

std::vector<uint8_t> NandSim::Peek(uint32_t address, uint32_t length)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<uint8_t> data(length, 0xFF);
    // An out-of-range request yields length bytes of 0xFF, the same as erased flash.
    if (file_ && uint64_t(address) + length <= kFlashSize)
        ReadRaw(address, data.data(), length);
    return data;
}

}  // namespace nand

int NANDFlash_DirectErase(uint32_t address, uint32_t length, uint32_t* scratch)
{
    // Loaded once, so the null test and the call use the same backend even if Install runs in
    // between.
    nand::Backend* backend = nand::g_backend.load();
    if (!backend || !backend->Erase(address, length))
        return 0;
    if (scratch)
        *scratch = address + length;
    return 1;
}

int NANDFlash_DirectWrite(uint32_t address, const uint8_t* buffer, uint32_t length, uint32_t* next)
{
    nand::Backend* backend = nand::g_backend.load();
    if (!backend || !backend->Write(address, buffer, length))
        return 0;
    // Stored only on success, so a caller that passes its address variable here stays on the same
    // page after a failure; 2048 + 2048 moves it to 4096.
    if (next)
        *next = address + length;
    return 1;
}

int NANDFlash_DirectRead(uint32_t address, uint8_t* buffer, uint32_t length, uint32_t* next)
{
    nand::Backend* backend = nand::g_backend.load();
    if (!backend || !backend->Read(address, buffer, length))
        return 0;
    // Reads need no page alignment, so this can be an address inside a page, which NandSim::Write
    // would refuse.
    if (next)
        *next = address + length;
    return 1;
}
