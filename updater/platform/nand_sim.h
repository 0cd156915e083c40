#pragma once
// A NAND flash simulated in a file: 2048 blocks of 128 KiB with 2048-byte
// pages. The file is the flat image of the flash (byte address = file
// offset); bytes beyond the end of a short file read as erased (0xFF) and the
// file grows as pages are written. Erasing sets a block to 0xFF, programming
// only clears bits, as on the real part. Faults can be injected per call.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "updater/platform/nandflash.h"

namespace nand {

class NandSim final : public Backend {
public:
    static constexpr uint32_t kBlockSize = 131072;
    static constexpr uint32_t kPageSize = 2048;
    static constexpr uint32_t kBlockCount = 2048;
    static constexpr uint64_t kFlashSize = uint64_t(kBlockSize) * kBlockCount;

    enum class Op { Erase, Write, Read };
    enum class Fault {
        None,
        Fail,     // the call reports failure and changes nothing
        Corrupt,  // write: one bit of the page stays set; read: one byte comes back flipped
    };
    // Asked before every call with the operation and its byte address.
    using FaultHook = std::function<Fault(Op, uint32_t address)>;

    // Opens (or creates) the image file; see Ok.
    explicit NandSim(const std::filesystem::path& image);
    ~NandSim() override;
    NandSim(const NandSim&) = delete;
    NandSim& operator=(const NandSim&) = delete;

    bool Ok() const { return file_ != nullptr; }
    void SetFaultHook(FaultHook hook);

    bool Erase(uint32_t address, uint32_t length) override;
    bool Write(uint32_t address, const uint8_t* data, uint32_t length) override;
    bool Read(uint32_t address, uint8_t* data, uint32_t length) override;

    // Reads the flash without faults or counting (for checks).
    std::vector<uint8_t> Peek(uint32_t address, uint32_t length);

    struct Counts {
        uint32_t erases = 0, writes = 0, reads = 0;
    };
    Counts GetCounts() const;

private:
    Fault AskHook(Op op, uint32_t address);
    bool ReadRaw(uint64_t address, uint8_t* data, uint32_t length);
    bool WriteRaw(uint64_t address, const uint8_t* data, uint32_t length);

    mutable std::mutex mutex_;
    std::FILE* file_ = nullptr;
    uint64_t fileSize_ = 0;
    FaultHook hook_;
    Counts counts_;
};

}  // namespace nand
