// Decoding of the property records that amplifiers report in their beacons
// and data-change packets.
//
// For each record the decoder decides whether the value is to be applied
// at all (the echo of this PC's own changes and the values of channels
// that follow a lower channel of their gang group are not), turns the
// value bytes into tree values and queues result functors that write them
// into the device's part of the tree in the GUI thread. Two records act in
// the listener thread as well: the current preset starts the preset
// requests, and the gang-group masks update the device's gang state.
//
// Runs in the listener thread with the functor-queue mutex held by the
// caller for the whole record area. Device commands are not queued here:
// a command that ends at once posts its result, which takes that mutex
// again, so they are handed back to be queued once it is released.
#pragma once

#include "protocol/accessflags.h"
#include "protocol/command.h"
#include "protocol/peer.h"
#include "protocol/functor.h"
#include "protocol/recentchanges.h"
#include "protocol/requests.h"
#include "gum/path.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gum {
class Proxy;
}

namespace IComm {

// Record ids with a meaning of their own in the decoding.
enum : uint32_t {
    kIdCurrentPreset = 0x001E,
    kIdDeviceAccess = 0x3000,
    kIdPresetAccess = 0x3002,
    kIdGangGroupLast = 0x5005,
};

// Metering records: decoded without the echo check, as droppable results.
bool IsMeteringId(uint32_t id);

// How often the meters of a device other than the selected one reach the
// GUI thread: hundreds of amplifiers report their meters twenty times a
// second, far more than anyone reads off the meters of a device that is not
// being looked at.
constexpr int64_t kUnselectedMeteringPeriodMicros = 200'000;

class MeteringSlot;

// The protocol word the record layouts are chosen by: the datagram's
// (format << 8) | generation, except 0x104 for firmware 1.2.1.0, which
// reports a later generation than its layouts are.
uint16_t DecodingProtocolWord(uint16_t datagramWord, uint32_t firmwareVersion);

// One record area as the datagram handling hands it over.
struct RecordArea {
    std::shared_ptr<Peer> device;
    gum::Path devicePath;  // /Global/Project/Devices/<node name>
    const uint8_t* records = nullptr;
    size_t length = 0;
    uint16_t protocolWord = 0;  // as DecodingProtocolWord gives it
    int group = -1;             // device gang group holding the device; -1 for none
    bool initial = false;       // a beacon's records applied to resynchronise
};

class RecordDecoder {
public:
    // `results` receives the functors; its writer proxy at the start of a
    // record area is the one at rest (the listener itself). `recent` is
    // the record of local changes; `comm` is the second writer proxy, whose
    // writes the change handling hears (null: none, results then write
    // nothing).
    RecordDecoder(FunctorQueue& results, RecentChanges& recent, gum::Proxy* comm);

    void SetCommProxy(gum::Proxy* comm) { m_comm = comm; }
    // The changes sent and not yet taken by their amplifiers: reports read
    // before are not applied (null: none are followed). Before decoding.
    void SetSentChanges(const SentChanges* sent) { m_sent = sent; }

    // Decodes every record of the area. `ownAddresses` are this PC's
    // adapter addresses (host order); commands for the device are appended
    // to `commands`. The caller holds the functor-queue mutex.
    void HandleRecords(const RecordArea& area, const std::vector<uint32_t>& ownAddresses,
                       std::vector<CommandPtr>& commands);

    // The access blocks an amplifier reports in every beacon are written
    // into the tree (some hundred levels and flags) only when they differ
    // from the last ones decoded for that device, when they resynchronise
    // it, and once after each of the two calls below. While a block of that
    // kind sent from this PC is open on the device (Peer::AccessBlockOpen)
    // none is written: the tree holds a newer one than any the amplifier
    // reports before its answer, and a second lock changed meanwhile is
    // sent in a block made from the tree.
    // Listener thread, under the functor-queue mutex: the device came
    // online or registered again. Meter readings still waiting from before
    // are dropped as well.
    void DeviceCameOnline(const Peer& device);
    // Listener thread: the amplifier's answer to a block of that kind sent
    // from this PC is taken in, once every datagram it sent before that
    // answer has been decoded. The block is no longer open, and the next
    // one reported is written even when unchanged, so that a lock the
    // amplifier did not take is undone.
    void AccessBlockAnswered(Peer& device, bool deviceBlock);

    // The meters of a device other than the selected one are not queued
    // reading by reading: the newest reading of each meter waits in one
    // slot per device, and one result that writes them all is queued at
    // most once per `periodMicros` (0: every reading is queued, as for the
    // selected device). The readings of a datagram that falls inside the
    // period wait for the next datagram of that device after it. `clock`
    // gives microseconds (default: the steady clock). Before decoding.
    void SetMeteringThinning(int64_t periodMicros, std::function<int64_t()> clock = {});

private:
    struct Record {
        uint32_t id;
        uint32_t source;
        const uint8_t* value;
        uint32_t length;
    };
    void HandleRecord(const RecordArea& area, const Record& rec, bool fromThisPc,
                      std::vector<CommandPtr>& commands);
    void DecodeRecord(const RecordArea& area, const Record& rec, std::vector<CommandPtr>& commands);
    bool DecodeMetering(const RecordArea& area, const Record& rec);
    void DecodeCurrentPreset(const RecordArea& area, int32_t slot, std::vector<CommandPtr>& commands);
    void DecodeGangGroup(const RecordArea& area, uint32_t id, uint32_t mask);
    void Queue(FunctorPtr functor);
    void SetWriter(gum::Proxy* writer);

    FunctorQueue& m_results;
    RecentChanges& m_recent;
    gum::Proxy* m_comm;
    gum::Proxy* m_resting = nullptr;  // the writer at rest, for the area being decoded
    SinkPtr m_sink;
    // What the decoding keeps per device link. The current preset as the
    // tree holds it is written by the GUI thread when it applies a
    // current-preset result and read here. A device that comes back gets a
    // new link and so starts afresh. The map itself is touched by the
    // listener thread only.
    struct DeviceState {
        std::weak_ptr<Peer> device;
        std::shared_ptr<std::atomic<int64_t>> currentPreset;
        // The access blocks last queued for the tree, and whether the next
        // ones reported are written even when unchanged.
        std::optional<DeviceAccessFlags> deviceAccess;
        std::optional<PresetAccessWords> presetAccess;
        bool rewriteDeviceAccess = false;
        bool rewritePresetAccess = false;
        // Meter readings waiting for the GUI thread, and when their last
        // result was queued.
        std::shared_ptr<MeteringSlot> metering;
        int64_t meteringQueuedAt = 0;
        bool meteringQueued = false;  // ever
    };
    DeviceState& StateOf(const std::shared_ptr<Peer>& device);
    void QueueMeter(const Record& rec, size_t ordinal, FunctorPtr functor);
    template <class T>
    void QueueMeterValue(const Record& rec, size_t ordinal, const gum::Path& target, T value);
    void QueueWaitingMetering(const RecordArea& area, DeviceState& state);
    void DecodeAccess(const RecordArea& area, const Record& rec, bool deviceBlock, int kind);
    std::unordered_map<const Peer*, DeviceState> m_devices;
    DeviceState* m_state = nullptr;  // of the area being decoded
    const SentChanges* m_sent = nullptr;
    uint32_t m_reportId = 0;      // of the record being decoded, stamped on its results
    bool m_thinMetering = false;  // for the area being decoded
    int64_t m_meteringPeriod = kUnselectedMeteringPeriodMicros;
    std::function<int64_t()> m_clock;
};

// The value a current-preset copy holds while the tree's value is unknown.
constexpr int64_t kCurrentPresetUnknown = INT64_MIN;

}  // namespace IComm
