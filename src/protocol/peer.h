// What the protocol knows of one amplifier: its model and channel counts,
// its node name, the magic word its datagrams carry, its firmware version,
// the gang state its reports and this program's changes keep, when it
// answered its registration bundle, whether a firmware update runs on it
// and whether results of its commands are still wanted. No socket, no
// thread: the record decoding, the request catalogue and the change
// requests read and write an amplifier through this part alone. The device
// link (links/device.h) is a peer with a socket, a worker and a queue.
#pragma once

#include "gum/name.h"

#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>

namespace IComm {

// Model index 0..5 (see the model table); anything else has no channels.
using ModelType = int;

int InputCount(ModelType model);
int OutputCount(ModelType model);

class Peer {
public:
    // `clockMicros` gives NowMicros (default: the steady clock, protocol/clock.h).
    Peer(ModelType model, gum::PathName nodeName, uint32_t magic, std::function<int64_t()> clockMicros = {});
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    int64_t NowMicros() const;

    // When the amplifier answered the last request of its registration
    // bundle (kNotAnswered until then; the bundle sets it back).
    static constexpr int64_t kNotAnswered = INT64_MIN;
    int64_t BundleAnsweredAt() const { return m_bundleAnsweredAt.load(); }
    void SetBundleAnsweredAt(int64_t micros) { m_bundleAnsweredAt.store(micros); }
    bool IsUpdateInProgress() const { return m_updateInProgress.load(); }
    void SetUpdateInProgress(bool v) { m_updateInProgress.store(v); }
    uint32_t FirmwareVersion() const { return m_firmwareVersion.load(); }
    void SetFirmwareVersion(uint32_t v) { m_firmwareVersion.store(v); }
    bool Firmware13() const { return m_firmware13.load(); }
    void SetFirmware13(bool v) { m_firmware13.store(v); }

    // Whether the link takes commands, and whether it is stopping (then
    // the results of its commands are lost).
    bool IsAccepting() const { return m_accepting.load(); }
    bool IsStopping() const { return m_stopping.load(); }

    uint32_t Magic() const { return m_magic.load(); }
    void SetMagic(uint32_t magic) { m_magic.store(magic); }

    ModelType Model() const { return m_model; }
    int Inputs() const { return m_inputs; }
    int Outputs() const { return m_outputs; }
    // The name of the device's element under the devices element.
    gum::PathName NodeName() const { return m_nodeName; }

    // Access blocks this PC has sent to the amplifier whose answers the
    // listener has not yet taken in, by kind (device block, preset block):
    // while one is open, the blocks the amplifier reports are older than
    // the tree's and are not written into it.
    void AccessBlockSent(bool deviceBlock) { m_accessOpen[deviceBlock ? 0 : 1].fetch_add(1); }
    void AccessBlockAnswered(bool deviceBlock) { m_accessOpen[deviceBlock ? 0 : 1].fetch_sub(1); }
    bool AccessBlockOpen(bool deviceBlock) const { return m_accessOpen[deviceBlock ? 0 : 1].load() > 0; }

    // Access blocks lost on the link (never sent, or sent and never
    // answered), waiting to be sent again once the amplifier is heard from
    // again; their open count stays meanwhile, so the tree keeps the locks
    // set here. `commStatus` says how the last one was lost.
    enum : unsigned { kLostDeviceBlock = 1, kLostPresetBlock = 2 };
    void MarkAccessLost(bool deviceBlock, int commStatus)
    {
        m_accessLostStatus[deviceBlock ? 0 : 1].store(commStatus);
        m_accessLost.fetch_or(deviceBlock ? kLostDeviceBlock : kLostPresetBlock);
    }
    bool AccessLost() const { return m_accessLost.load(std::memory_order_relaxed) != 0; }
    // The kinds lost since the last call (kLost... bits), cleared.
    unsigned TakeAccessLost() { return m_accessLost.exchange(0); }
    int AccessLostStatus(bool deviceBlock) const { return m_accessLostStatus[deviceBlock ? 0 : 1].load(); }
    // Blocks of a kind sent again in a row without being answered.
    int AccessResends(bool deviceBlock) const { return m_accessResends[deviceBlock ? 0 : 1].load(); }
    void SetAccessResends(bool deviceBlock, int n) { m_accessResends[deviceBlock ? 0 : 1].store(n); }

    // Gang state (see device gang operations).
    enum : int { kGangWords = 44 };
    void SetInputGangGroup(int group, uint32_t mask);
    void SetOutputGangGroup(int group, uint32_t mask);
    uint32_t GetGangedInputs(int function, int channel) const;
    uint32_t GetGangedOutputs(int function, int channel) const;
    bool IsGroupLeader(uint32_t propertyId) const;
    uint32_t GetGangTargets(uint32_t propertyId, uint32_t& firstId, uint32_t& ownMask, uint32_t& gangedMask,
                            uint32_t& targetMask) const;
    uint32_t GetGangPeers(uint32_t propertyId, uint32_t& firstId, uint32_t& targetMask,
                          uint32_t& peerMask) const;
    void CopyGanging(const Peer& source);
    void ClearGanging();
    uint32_t GangWord(int index) const { return m_gang[static_cast<size_t>(index)].load(); }
    void SetGangWord(int index, uint32_t value) { m_gang[static_cast<size_t>(index)].store(value); }
    // Word indexes of the gang state.
    static int InputGroupWord(int g) { return g; }
    static int InputGangWord(int f, int i) { return 2 + 2 * f + i; }
    static int OutputGroupWord(int g) { return 12 + g; }
    static int OutputGangWord(int f, int i) { return 16 + 4 * f + i; }

protected:
    // Set by the device link.
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_accepting{false};

private:
    std::atomic<int64_t> m_bundleAnsweredAt{kNotAnswered};
    std::atomic<bool> m_updateInProgress{false};
    std::atomic<uint32_t> m_firmwareVersion{0};
    std::atomic<bool> m_firmware13{false};
    std::atomic<uint32_t> m_magic;
    const ModelType m_model;
    const int m_inputs;
    const int m_outputs;
    const gum::PathName m_nodeName;
    std::array<std::atomic<uint32_t>, kGangWords> m_gang;
    std::array<std::atomic<int>, 2> m_accessOpen{};
    std::atomic<unsigned> m_accessLost{0};
    std::array<std::atomic<int>, 2> m_accessLostStatus{};
    std::array<std::atomic<int>, 2> m_accessResends{};
    std::function<int64_t()> m_clockMicros;
};

}  // namespace IComm
