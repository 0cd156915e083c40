// The amplifier's access lock blocks on the wire, and the results that
// carry them into the tree (the tree side is in preset/accesslocks.h).
// GUI thread only.
#pragma once

#include "protocol/functor.h"
#include "preset/accesslocks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace IComm {

// Wire forms. Decoding takes what the bytes hold (missing bytes count as 0).
std::vector<uint8_t> EncodeDeviceAccess(const DeviceAccessFlags& flags);
DeviceAccessFlags DecodeDeviceAccess(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodePresetAccess(const PresetAccessWords& words);
PresetAccessWords DecodePresetAccess(const uint8_t* data, size_t size);

namespace Command {

// The device access block the amplifier reported, for the device element
// that is the target; writes through the functor's writer.
class setdeviceflags : public ProxyFunctorExecAlways {
public:
    setdeviceflags(const gum::Path& device, const uint8_t* data, size_t size, int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(device, kind),
          m_flags(DecodeDeviceAccess(data, size))
    {}
    setdeviceflags(const gum::Path& device, const DeviceAccessFlags& flags, int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(device, kind),
          m_flags(flags)
    {}
    void operator()() override;
    // The longest recent write of a block (it walks every lock of the
    // amplifier's tree).
    int64_t ExpectedMicros() const override { return s_cost.Expected(); }
    const DeviceAccessFlags& Flags() const { return m_flags; }

private:
    DeviceAccessFlags m_flags;
    static RecentCost s_cost;
};

// The preset access block the amplifier reported, for the device element
// that is the target; writes through the functor's writer.
class setpresetflags : public ProxyFunctorExecAlways {
public:
    setpresetflags(const gum::Path& device, const uint8_t* data, size_t size, int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(device, kind),
          m_words(DecodePresetAccess(data, size))
    {}
    setpresetflags(const gum::Path& device, const PresetAccessWords& words, int kind = kFunctorOrdinary)
        : ProxyFunctorExecAlways(device, kind),
          m_words(words)
    {}
    void operator()() override;
    // The longest recent write of a block (it walks every lock of the
    // amplifier's tree).
    int64_t ExpectedMicros() const override { return s_cost.Expected(); }
    const PresetAccessWords& Words() const { return m_words; }

private:
    PresetAccessWords m_words;
    static RecentCost s_cost;
};

}  // namespace Command
}  // namespace IComm
