/*
 * Builds the request packets of chunked preset transfers and turns the answers into results for a
 * waiting caller. Each command carries one chunk or one finishing request, and each HandleReply
 * here ends in Complete, which gets both statuses and a callback that stores the result. No
 * command asks for a following chunk itself, so the caller has to step the sequence number and
 * send the finishing request. Offsets count from the start of the packet, whose payload begins at
 * byte 60.
 */
#include "protocol/presetrequests.h"

#include <wx/log.h>

#include <cstring>

namespace IComm {

namespace {

// Both directions end with the same payload: the checksum at 60 and the abort flag at 64. The
// command code is split into its top byte and its lower 24 bits, so 0x07000008 goes out as group
// 7, id 8.
PacketPtr FinishRequest(const DeviceCommand& cmd, uint32_t code, uint32_t checksum, bool abort)
{
    PacketPtr p = cmd.MakeRequest(static_cast<uint8_t>(code >> 24), code & 0xFFFFFF, kNoInstance, 8);
    StoreU32(p->data() + 60, checksum);
    StoreU32(p->data() + 64, abort ? 1 : 0);
    return p;
}

// Gives 0 when no answer came, so a 0 means nothing until the communication status has been looked
// at.
uint32_t DeviceStatusOf(const Reply* reply, int status)
{
    return status == kCommSuccess && reply != nullptr ? reply->DeviceStatus() : 0;
}

}  // namespace

get_preset_file_base::get_preset_file_base(uint32_t slot, uint32_t sequence,
                                           std::shared_ptr<SyncWaiter> waiter)
    : SynchronousCommand(kKeyGetPresetFile | slot, std::move(waiter)),
      m_slot(slot),
      m_sequence(sequence)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr get_preset_file_base::BuildRequest()
{
    const uint8_t group = kCmdGetPresetChunk >> 24;
    const uint32_t id = kCmdGetPresetChunk & 0xFFFFFF;
    // The request for chunk 0 has two words and names the slot in the second. Later requests carry
    // the chunk number alone, so the slot they belong to is the one chunk 0 named.
    if (m_sequence == 0) {
        PacketPtr p = MakeRequest(group, id, kNoInstance, 8);
        StoreU32(p->data() + 64, m_slot);
        return p;
    }
    PacketPtr p = MakeRequest(group, id, kNoInstance, 4);
    StoreU32(p->data() + 60, m_sequence);
    return p;
}

wxString get_preset_file_base::Describe() const
{
    return wxString::Format("Get preset file 0x%x, seqnr %d", m_slot, static_cast<int>(m_sequence));
}

// The base gets a copy of the pointer, then m_transfer takes the original. Bases are initialised
// before members, so the move cannot empty the waiter before the base has it; both share one
// object.
get_preset_file::get_preset_file(uint32_t slot, uint32_t sequence, TransferWaiterPtr waiter)
    : get_preset_file_base(slot, sequence, waiter),
      m_transfer(std::move(waiter))
{}

void get_preset_file::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    // These 16 zero bytes are what the waiter gets when the amplifier refuses, sends no data or
    // sends a chunk that fails the test below.
    std::vector<uint8_t> chunk(kPresetChunkHeaderSize, 0);
    if (status != kCommSuccess) {
        StoreU32(&chunk[8], static_cast<uint32_t>(status));
    } else if (reply != nullptr && reply->DeviceStatus() == kDeviceOk && reply->DataLength() != 0) {
        // For n = 1000 both the bytes received and the data length must cover 1016 bytes. The last
        // sum is taken in 64 bits: in 32 bits an n of 0xFFFFFFFF would wrap to 15 and pass.
        uint32_t n = 0;
        // The announced data length must lie within the bytes received.
        if (reply->Has(kReplyDataOffset, kPresetChunkHeaderSize) && reply->U32At(68, n) &&
            reply->Has(kReplyDataOffset + kPresetChunkHeaderSize, n) &&
            reply->DataLength() >= kPresetChunkHeaderSize + uint64_t(n)) {
            chunk.assign(reply->Data(), reply->Data() + kPresetChunkHeaderSize + n);
        } else {
            wxLogWarning("Preset chunk %u of 0x%x announces more data than it carries", m_sequence, m_slot);
        }
    }
    // The callback refers to the local chunk, so it has to run before this method returns.
    Complete(status, DeviceStatusOf(reply, status), [&] { m_transfer->chunk = std::move(chunk); });
}

stop_get_preset_file_base::stop_get_preset_file_base(uint32_t checksum, bool abort,
                                                     std::shared_ptr<SyncWaiter> waiter)
    : SynchronousCommand(kKeyStopGetPresetFile, std::move(waiter)),
      m_checksum(checksum),
      m_abort(abort)
{
    m_replyTimeoutMs = 1000;
}

PacketPtr stop_get_preset_file_base::BuildRequest()
{
    return FinishRequest(*this, kCmdGetPresetEnd, m_checksum, m_abort);
}

stop_get_preset_file::stop_get_preset_file(uint32_t checksum, bool abort, std::shared_ptr<SyncWaiter> waiter)
    : stop_get_preset_file_base(checksum, abort, std::move(waiter))
{}

void stop_get_preset_file::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    Complete(status, DeviceStatusOf(reply, status), [] {});
}

// Keeps the chunk pointer without copying the bytes, so they must stay in place until the request
// is built. A null chunk counts as length 0, whatever length was passed.
put_preset_file::put_preset_file(uint32_t slot, uint32_t sequence, uint32_t totalSize, const uint8_t* chunk,
                                 uint32_t length, TransferWaiterPtr waiter)
    : SynchronousCommand(kKeyPutPresetFile | slot, waiter),
      m_slot(slot),
      m_sequence(sequence),
      m_total(totalSize),
      m_chunk(chunk),
      m_length(chunk != nullptr ? length : 0),
      m_transfer(std::move(waiter))
{
    m_keep = true;
}

PacketPtr put_preset_file::BuildRequest()
{
    const uint8_t group = kCmdPutPresetChunk >> 24;
    const uint32_t id = kCmdPutPresetChunk & 0xFFFFFF;
    // Chunk 0 has three words before its data, the others one: 1000 bytes of data make a payload
    // of 1012 bytes at first and of 1004 later.
    const uint32_t head = m_sequence == 0 ? 12 : 4;
    PacketPtr p = MakeRequest(group, id, kNoInstance, head + m_length);
    uint8_t* a = p->data() + 60;
    StoreU32(a, m_sequence);
    if (m_sequence == 0) {
        StoreU32(a + 4, m_slot);
        StoreU32(a + 8, m_total);
    }
    if (m_length != 0)
        std::memcpy(a + head, m_chunk, m_length);
    return p;
}

wxString put_preset_file::Describe() const
{
    return wxString::Format("Put preset file 0x%x, seqnr %d", m_slot, static_cast<int>(m_sequence));
}

void put_preset_file::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    // The two echo words stay 0 unless the amplifier accepted the chunk.
    std::array<uint32_t, 4> record{};
    record[0] = static_cast<uint32_t>(status);
    record[1] = DeviceStatusOf(reply, status);
    if (Succeeded(reply, status)) {
        reply->U32At(56, record[2]);
        reply->U32At(60, record[3]);
    }
    Complete(status, record[1], [&] { m_transfer->record = record; });
}

stop_put_preset_file::stop_put_preset_file(uint32_t checksum, bool abort, TransferWaiterPtr waiter)
    : SynchronousCommand(kKeyStopPutPresetFile, waiter),
      m_checksum(checksum),
      m_abort(abort),
      m_transfer(std::move(waiter))
{
    m_replyTimeoutMs = 1000;
}

PacketPtr stop_put_preset_file::BuildRequest()
{
    return FinishRequest(*this, kCmdPutPresetEnd, m_checksum, m_abort);
}

void stop_put_preset_file::HandleReply(const Reply* reply, int status, PacketPtr&)
{
    const uint32_t device = DeviceStatusOf(reply, status);
    // Setting the echo words to 0 keeps those of the last chunk from passing as the result of the
    // finishing request when the waiter is used again.
    Complete(status, device, [&] { m_transfer->record = {static_cast<uint32_t>(status), device, 0, 0}; });
}

}  // namespace IComm
