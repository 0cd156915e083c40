// The simulated amplifier's storage conversations: preset downloads from
// its stored presets, the firmware update (start,
// files in chunks with an echoed running byte sum, finish) and preset
// uploads (factory presets and user presets travel alike; a completed upload
// becomes the slot's stored preset). A chunk sent again (its reply was lost)
// is answered again without being counted twice.
#include "tools/ampsim/sim.h"

#include "protocol/command.h"

#include <algorithm>

namespace ampsim {

using namespace IComm;

namespace {

enum : uint32_t {
    kCmdFirmwareStart = 0x05000001,
    kCmdFirmwareFile = 0x05000002,
    kCmdFirmwareFinish = 0x05000003,
    kCmdFactoryData = 0x07000005,
    kCmdFactoryClose = 0x07000006,
    kCmdPresetChunk = 0x07000007,
    kCmdPresetChunkEnd = 0x07000008,
};

// Limit on the size a sender may declare, 67108864 bytes. Data beyond the declared size is
// refused, so this bounds the receive buffers as well.
constexpr uint32_t kMaxFileBytes = 64u << 20;

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> b(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words)
        StoreU32(&b[4 * i++], w);
    return b;
}

// Byte sum modulo 2^32. The sums of the chunks add up to the sum of the whole, which lets the
// callers keep a running total.
uint32_t Sum(const uint8_t* p, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return s;
}

}  // namespace

FirmwareLog Amplifier::Firmware() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firmware;
}

std::map<uint32_t, std::vector<uint8_t>> Amplifier::StoredPresets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_config.presets;
}

// GetProperty takes the mutex itself, so it must not be held here. The result is empty if the
// property does not exist.
std::vector<uint8_t> Amplifier::DeviceAccess() const
{
    std::vector<uint8_t> v;
    GetProperty(kPropDeviceAccess, v);
    return v;
}

std::vector<uint8_t> Amplifier::PresetAccess() const
{
    std::vector<uint8_t> v;
    GetProperty(kPropPresetAccess, v);
    return v;
}

// True means the code belongs to this group, even if the request was refused through `status`;
// false leaves it to another handler. `status` is written on refusal only. The mutex is held
// throughout, so methods that lock it themselves, such as GetProperty, cannot be called from here.
bool Amplifier::OnStorageRequest(const Request& req, uint32_t& status, std::vector<uint8_t>& reply)
{
    const uint8_t* a = req.args;
    const uint32_t n = req.argLength;
    std::lock_guard<std::mutex> lock(m_mutex);
    switch (req.code) {
    case kCmdPresetChunk: {
        uint32_t chunk;
        // Chunk 0 with a second word selects the slot; later requests carry just the chunk number
        // and rely on m_downloadSlot.
        if (n >= 8 && LoadU32(a) == 0) {
            m_downloadSlot = LoadU32(a + 4);
            chunk = 0;
        } else if (n >= 4) {
            chunk = LoadU32(a);
        } else {
            status = kDeviceBadArgCount;
            return true;
        }
        auto it = m_config.presets.find(m_downloadSlot);
        if (it == m_config.presets.end()) {
            status = kDeviceSetupError;
            return true;
        }
        const std::vector<uint8_t>& preset = it->second;
        const uint32_t size = m_config.presetChunkBytes == 0 ? 1024 : m_config.presetChunkBytes;
        // 64 bits, because chunk 4194304 at 1024 bytes would wrap to offset 0 in 32.
        const uint64_t offset = uint64_t{chunk} * size;
        // An offset equal to the size passes and gives an empty chunk. With 2500 bytes in chunks
        // of 1024, chunks 0 and 1 are full, chunk 2 has 452 bytes, and chunk 3 (offset 3072) is
        // refused.
        if (offset > preset.size()) {
            status = kDeviceBadArgValue;
            return true;
        }
        const auto length = static_cast<uint32_t>(std::min<uint64_t>(size, preset.size() - offset));
        // Chunks delivered including this one. The fault settings compare with this count, which
        // starts at 1, so that 0 can mean off.
        uint32_t count = chunk + 1;
        if (m_faults.Settings().presetErrorAtChunk != 0 && count == m_faults.Settings().presetErrorAtChunk) {
            status = kDeviceBusy;
            return true;
        }
        if (m_faults.Settings().presetWrongCountAtChunk != 0 &&
            count == m_faults.Settings().presetWrongCountAtChunk)
            count -= 1;
        reply = Words({static_cast<uint32_t>(preset.size()), count, 0, length});
        reply.insert(reply.end(), preset.begin() + static_cast<long>(offset),
                     preset.begin() + static_cast<long>(offset + length));
        return true;
    }
    case kCmdPresetChunkEnd: m_downloadSlot = 0xFFFFFFFF; return true;
    case kCmdFirmwareStart:
        if (n < 8) {
            status = kDeviceBadArgCount;
            return true;
        }
        m_firmware.starts.push_back(LoadU32(a));
        // Counts across all files of one update, unlike m_fileChunk, which starts again with each
        // file. Files of earlier updates stay in the log.
        m_updateChunks = 0;
        return true;
    case kCmdFirmwareFile: {
        if (n < 8) {
            status = kDeviceBadArgCount;
            return true;
        }
        const uint32_t chunk = LoadU32(a);
        if (chunk == 0) {
            // Chunk 0 creates a file: chunk number, version and size, then a name field of 256
            // UTF-16 units, 524 bytes in all.
            if (n < 12 + 512) {
                status = kDeviceBadArgCount;
                return true;
            }
            FirmwareFileReceived file;
            file.version = LoadU32(a + 4);
            file.declaredSize = LoadU32(a + 8);
            const uint32_t most = m_faults.Settings().firmwareMaxFileBytes != 0
                                      ? m_faults.Settings().firmwareMaxFileBytes
                                      : kMaxFileBytes;
            if (file.declaredSize > most) {
                status = kDeviceBadArgValue;
                return true;
            }
            // The name ends at the first zero unit, or fills all 256 without one.
            for (uint32_t i = 0; i < 256; ++i) {
                const uint16_t unit = LoadU16(a + 12 + 2 * i);
                if (unit == 0)
                    break;
                file.name += static_cast<char16_t>(unit);
            }
            // An empty file needs no data chunk, so it is complete at once.
            file.complete = file.declaredSize == 0;
            m_firmware.files.push_back(std::move(file));
            m_fileChunk = 0;
            m_fileSum = 0;
            reply = Words({0, 0});
            return true;
        }
        if (m_firmware.files.empty()) {
            status = kDeviceSetupError;
            return true;
        }
        FirmwareFileReceived& file = m_firmware.files.back();
        const uint32_t length = n - 8;
        if (chunk == m_fileChunk + 1) {
            // After a first file of three data chunks, chunk 1 of the second file is number 4.
            // Never 0, so a fault setting of 0 does not match.
            const uint32_t number = m_updateChunks + 1;
            if (number == m_faults.Settings().firmwareSilentAtChunk) {
                m_faults.Settings().silent = true;  // the reply is not sent either
                return true;
            }
            // Refused before anything is counted, so the same chunk sent again is refused again
            // while the setting stands.
            if (number == m_faults.Settings().firmwareRefuseChunk) {
                status = kDeviceBadArgValue;
                return true;
            }
            m_updateChunks = number;
            if (file.data.size() + length > file.declaredSize) {
                status = kDeviceBadArgValue;
                return true;
            }
            file.data.insert(file.data.end(), a + 8, a + n);
            m_fileSum += Sum(a + 8, length);
            m_fileChunk = chunk;
            file.complete = file.data.size() == file.declaredSize;
        } else if (chunk != m_fileChunk) {
            status = kDeviceBadArgValue;  // neither the next chunk nor the last one again
            return true;
        }
        // A repeated last chunk arrives here with nothing changed and gets the same sum again.
        // Chunk 0 was answered above, so chunk - 1 cannot wrap, and a setting of 0 is off.
        const uint32_t echo = chunk == m_faults.Settings().firmwareWrongEchoAtChunk ? chunk - 1 : chunk;
        reply = Words({echo, m_fileSum});
        return true;
    }
    case kCmdFirmwareFinish:
        if (n < 12) {
            status = kDeviceBadArgCount;
            return true;
        }
        // Only recorded; the checksum is not compared with the files received.
        m_firmware.finishes.push_back({LoadU32(a), LoadU32(a + 4), LoadU32(a + 8)});
        return true;
    case kCmdFactoryData: {
        if (n < 4) {
            status = kDeviceBadArgCount;
            return true;
        }
        const uint32_t chunk = LoadU32(a);
        // Comes before any upload state is touched, so the chunk is taken normally when sent again
        // after the refusals run out.
        if (m_faults.Settings().presetUploadRefusals > 0) {
            // Not taken: the reply names this chunk again as the next one.
            --m_faults.Settings().presetUploadRefusals;
            // For chunk 0 the running sum still belongs to the previous upload, so 0 is reported.
            reply = Words({chunk, chunk == 0 ? 0 : m_factorySum});
            return true;
        }
        const uint8_t* data;
        uint32_t length;
        if (chunk == 0) {
            if (n < 12) {
                status = kDeviceBadArgCount;
                return true;
            }
            m_factorySlot = LoadU32(a + 4);
            m_factorySize = LoadU32(a + 8);
            if (m_factorySize > kMaxFileBytes) {
                status = kDeviceBadArgValue;
                return true;
            }
            // Chunk 0 always starts afresh, so sending it again replaces its data instead of
            // adding to it.
            m_factoryData.clear();
            m_factorySum = 0;
            m_factoryChunk = 0;
            // Unlike a firmware file, chunk 0 already carries data, after its three words.
            data = a + 12;
            length = n - 12;
        } else {
            data = a + 4;
            length = n - 4;
            if (chunk == m_factoryChunk) {  // sent again
                reply = Words({chunk + 1, m_factorySum});
                return true;
            }
            if (chunk != m_factoryChunk + 1) {
                status = kDeviceBadArgValue;
                return true;
            }
            m_factoryChunk = chunk;
        }
        if (m_factoryData.size() + length > m_factorySize) {
            status = kDeviceBadArgValue;
            return true;
        }
        m_factoryData.insert(m_factoryData.end(), data, data + length);
        m_factorySum += Sum(data, length);
        // The setting counts from 1: a value of 2 spoils the reply to chunk 1. Only the echoed sum
        // is off; m_factorySum stays right for the close.
        const uint32_t echo =
            chunk + 1 == m_faults.Settings().presetUploadWrongSumAtChunk ? m_factorySum + 1 : m_factorySum;
        reply = Words({chunk + 1, echo});
        return true;
    }
    case kCmdFactoryClose:
        if (n < 8) {
            status = kDeviceBadArgCount;
            return true;
        }
        {
            FirmwareLog::UploadEnd end{m_factorySlot, LoadU32(a), LoadU32(a + 4), false};
            if (end.abort == 0) {
                // Both the exact declared size and the byte sum must match. A failed close is
                // logged but keeps the collected data, so it can be repeated with another
                // checksum. An aborted upload skips this check and is logged without being stored.
                if (m_factoryData.size() != m_factorySize || end.checksum != m_factorySum) {
                    status = kDeviceHandlerError;
                    m_firmware.uploadEnds.push_back(end);
                    return true;
                }
                // Kept as a factory preset and as the slot's stored preset.
                m_firmware.factoryPresets[m_factorySlot] = m_factoryData;
                m_config.presets[m_factorySlot] = m_factoryData;
                // An entry from an earlier save would otherwise go on describing the replaced
                // preset.
                m_config.presetInfo.erase(m_factorySlot);  // its image says what it is
                end.stored = true;
            }
            m_firmware.uploadEnds.push_back(end);
        }
        // With the declared size back at 0, further data is refused until a new chunk 0 opens an
        // upload.
        m_factoryData.clear();
        m_factorySize = 0;
        m_factoryChunk = 0;
        m_factorySum = 0;
        return true;
    default: return false;
    }
}

}  // namespace ampsim
