/*
 * Translates the two access lock blocks between wire bytes and structures, and runs the results
 * that write them into the tree. The functors decode in their constructors, so they hold values
 * and need no wire buffer by the time they execute. Each run is timed, and the timing feeds the
 * cost estimate its class reports.
 */
#include "protocol/accessflags.h"

#include "protocol/packet.h"

namespace IComm {

// ------------------------------------------------------------- wire forms

std::vector<uint8_t> EncodeDeviceAccess(const DeviceAccessFlags& f)
{
    // The flags take bytes 0 to 7, then come three tables of ten 16-bit words at 8, 28 and 48. The
    // last erase word ends at byte 67, so bytes 68 to 71 stay 0.
    std::vector<uint8_t> b(72, 0);
    StoreU64(&b[0], f.flags);
    for (int c = 0; c < 10; ++c) {
        StoreU16(&b[8 + 2 * c], f.recall[c]);
        StoreU16(&b[28 + 2 * c], f.modify[c]);
        StoreU16(&b[48 + 2 * c], f.erase[c]);
    }
    return b;
}

DeviceAccessFlags DecodeDeviceAccess(const uint8_t* data, size_t size)
{
    uint8_t b[72] = {};
    // Bytes past the block's end are ignored, and a null pointer yields an all-zero block.
    for (size_t i = 0; data != nullptr && i < size && i < sizeof b; ++i)
        b[i] = data[i];
    DeviceAccessFlags f;
    f.flags = LoadU64(b);
    for (int c = 0; c < 10; ++c) {
        f.recall[c] = LoadU16(b + 8 + 2 * c);
        f.modify[c] = LoadU16(b + 28 + 2 * c);
        f.erase[c] = LoadU16(b + 48 + 2 * c);
    }
    return f;
}

std::vector<uint8_t> EncodePresetAccess(const PresetAccessWords& words)
{
    std::vector<uint8_t> b(8 * kPresetAccessWords, 0);
    for (int w = 0; w < kPresetAccessWords; ++w)
        StoreU64(&b[8 * w], words[w]);
    return b;
}

PresetAccessWords DecodePresetAccess(const uint8_t* data, size_t size)
{
    uint8_t b[8 * kPresetAccessWords] = {};
    for (size_t i = 0; data != nullptr && i < size && i < sizeof b; ++i)
        b[i] = data[i];
    PresetAccessWords words{};
    for (int w = 0; w < kPresetAccessWords; ++w)
        words[w] = LoadU64(b + 8 * w);
    return words;
}

namespace Command {

// One record per class, shared by all its instances.
RecentCost setdeviceflags::s_cost;
RecentCost setpresetflags::s_cost;

void setdeviceflags::operator()()
{
    // Without a writer nothing is written and no cost is recorded, so the estimate reflects real
    // writes.
    if (m_writer == nullptr)
        return;
    const int64_t start = RecentCost::Start();
    WriteDeviceAccessFlags(*m_writer, m_target, m_flags);
    s_cost.Finish(start);
}

void setpresetflags::operator()()
{
    if (m_writer == nullptr)
        return;
    const int64_t start = RecentCost::Start();
    WritePresetAccessFlags(*m_writer, m_target, m_words);
    s_cost.Finish(start);
}

}  // namespace Command
}  // namespace IComm
