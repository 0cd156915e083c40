// Preset file transfers in chunks: the requests that fetch a stored preset
// from the amplifier and those that send one to it, each ended by its own
// finishing request. The transfer operations queue one chunk at a time and
// wait for its result (a synchronous command); the firmware update builds
// the same requests itself.
#pragma once

#include "protocol/command.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace IComm {

enum : uint32_t {
    kCmdPutPresetChunk = 0x07000005,
    kCmdPutPresetEnd = 0x07000006,
    kCmdGetPresetChunk = 0x07000007,
    kCmdGetPresetEnd = 0x07000008,
};

constexpr size_t kPresetChunkHeaderSize = 16;

// What a waiting transfer receives besides the statuses.
struct PresetTransferWaiter : SyncWaiter {
    // Download: the 16-byte chunk header (total size, chunk count, 0, data
    // length) and the chunk's data bytes; on a link failure only the header
    // with the status in its third word.
    std::vector<uint8_t> chunk;
    // Upload: communication status, device status and, on success, the two
    // words the amplifier echoes (next chunk number, running byte sum).
    std::array<uint32_t, 4> record{};
};
using TransferWaiterPtr = std::shared_ptr<PresetTransferWaiter>;

// Asks for one chunk of a stored preset: chunk 0 names the slot.
class get_preset_file_base : public SynchronousCommand {
public:
    get_preset_file_base(uint32_t slot, uint32_t sequence, std::shared_ptr<SyncWaiter> waiter = nullptr);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    uint32_t m_slot;
    uint32_t m_sequence;
};

class get_preset_file : public get_preset_file_base {
public:
    get_preset_file(uint32_t slot, uint32_t sequence, TransferWaiterPtr waiter);

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    TransferWaiterPtr m_transfer;
};

class stop_get_preset_file_base : public SynchronousCommand {
public:
    stop_get_preset_file_base(uint32_t checksum, bool abort, std::shared_ptr<SyncWaiter> waiter = nullptr);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Finish getting preset file"; }

private:
    uint32_t m_checksum;
    bool m_abort;
};

// Signals its waiter when the amplifier has answered (or not); no result.
class stop_get_preset_file : public stop_get_preset_file_base {
public:
    stop_get_preset_file(uint32_t checksum, bool abort, std::shared_ptr<SyncWaiter> waiter);

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;
};

// Sends one chunk of a preset; chunk 0 names the slot and the total size.
// The chunk bytes belong to the caller, who waits for the result.
class put_preset_file : public SynchronousCommand {
public:
    put_preset_file(uint32_t slot, uint32_t sequence, uint32_t totalSize, const uint8_t* chunk,
                    uint32_t length, TransferWaiterPtr waiter);
    PacketPtr BuildRequest() override;
    wxString Describe() const override;

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_slot;
    uint32_t m_sequence;
    uint32_t m_total;
    const uint8_t* m_chunk;
    uint32_t m_length;
    TransferWaiterPtr m_transfer;
};

class stop_put_preset_file : public SynchronousCommand {
public:
    stop_put_preset_file(uint32_t checksum, bool abort, TransferWaiterPtr waiter);
    PacketPtr BuildRequest() override;
    wxString Describe() const override { return "Finish putting preset file"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    uint32_t m_checksum;
    bool m_abort;
    TransferWaiterPtr m_transfer;
};

}  // namespace IComm
