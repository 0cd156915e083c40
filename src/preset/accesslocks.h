// The amplifier's own access locks as the tree shows them, in both
// directions.
//
// The amplifier keeps a device-wide set of locks (front panel, mute and
// recall permission, locks on the network and sync-source settings, recall,
// modify and erase locks per stored preset) and a preset-wide set (a read
// and a write lock for each audio function of each channel). The tree shows
// the same locks as element (and one property) read and write levels and as
// boolean properties. A device-wide lock is level 3 ("Administrator") in the
// tree, a preset-wide lock level 4 ("Preset owner"). The preset-wide set
// travels inside every preset image, so it lives with the preset formats;
// its wire forms and the results that carry it live with the protocol.
//
// Reading goes through a tree client at its own level; a level or value
// that cannot be read counts as its default. Writing sets levels through the
// client too: a level the client may not set leaves that element as it was
// and the rest is still written. GUI thread only.
#pragma once

#include "gum/path.h"

#include <array>
#include <cstdint>

#include <wx/string.h>

namespace gum {
class Proxy;
}

namespace IComm {

constexpr uint32_t kLevelDeviceLock = 3;  // "Administrator"
constexpr uint32_t kLevelPresetLock = 4;  // "Preset owner"

// Bits of the device flags word.
enum : uint64_t {
    kAccessFrontLocked = 1u << 0,
    kAccessAllowMute = 1u << 1,
    kAccessAllowRecall = 1u << 2,
    kAccessNetworkRead = 1u << 8,
    kAccessNetworkWrite = 1u << 9,
    kAccessSourcesRead = 1u << 10,
    kAccessSourcesWrite = 1u << 11,
};

// The device access block: 72 bytes on the wire (flags, three lists of ten
// 16-bit preset masks, 4 zero bytes).
struct DeviceAccessFlags {
    uint64_t flags = 0;
    // Entry c has bit p set when preset p of category c may not be
    // recalled / modified / erased.
    std::array<uint16_t, 10> recall{};
    std::array<uint16_t, 10> modify{};
    std::array<uint16_t, 10> erase{};

    bool operator==(const DeviceAccessFlags&) const = default;
};

// The preset access block: 13 words, inputs A to D (0 to 3), outputs 1 to
// 8 (4 to 11) and the device-wide word (12). Each lock is a bit pair: the
// even bit a read lock, the odd bit above it the write lock.
constexpr int kPresetAccessWords = 13;
constexpr int kDeviceWideWord = 12;
using PresetAccessWords = std::array<uint64_t, kPresetAccessWords>;

// Local IO lock bits of the device-wide word.
constexpr uint64_t kLocalInputsRead = 0x15500000000ull;
constexpr uint64_t kLocalInputsWrite = 0x2AA00000000ull;
constexpr uint64_t kLocalOutputsRead = 0x155000000000000ull;
constexpr uint64_t kLocalOutputsWrite = 0x2AA000000000000ull;

// Forward rule for one element: the element `name` below `parent`; a read
// level above 0 adds the read and the write bits, else a write level above
// 0 adds the write bits. Returns the new flags.
uint64_t AddAccessBits(gum::Proxy& reader, const gum::Path& parent, const wxString& name, uint64_t flags,
                       uint64_t readBits, uint64_t writeBits);

// The blocks as the tree describes them for the device element `device`.
// Category 0 always travels as "recall 0x0000, modify and erase 0xFFFF".
DeviceAccessFlags ReadDeviceAccessFlags(gum::Proxy& reader, const gum::Path& device);
PresetAccessWords ReadPresetAccessFlags(gum::Proxy& reader, const gum::Path& device);

// Writes received blocks into the tree. Category 0 entries are not
// applied; channel words beyond the device's channels are ignored.
void WriteDeviceAccessFlags(gum::Proxy& writer, const gum::Path& device, const DeviceAccessFlags& flags);
// True when a level changed (the ganging pane was told to refresh then).
bool WritePresetAccessFlags(gum::Proxy& writer, const gum::Path& device, const PresetAccessWords& words);

// Fires /Local/GUI/Triggers "Refresh ganging panel" through the client.
void RefreshGangingPanel(gum::Proxy& proxy);

namespace Command {

// Backward rule for one element: read level 4 when the read bits are in
// the flags, write level 4 when the read or the write bits are; else 0.
// True when either level changed (and then the ganging pane is told).
bool SetAccessLevels(gum::Proxy& writer, const gum::Path& parent, const wxString& name, uint64_t flags,
                     uint64_t readBits, uint64_t writeBits);

}  // namespace Command
}  // namespace IComm
