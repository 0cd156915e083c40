// A GUI test fixture with the program's network side on loopback: the
// listener is started with StartNetwork for the test frame on an ephemeral
// port of 127.0.0.1, and simulated amplifiers (tools/ampsim) of chosen
// models, firmware and metering beacon to it. AddAmplifier waits until the
// amplifier is in the tree and online; Select makes it $SELECTED_DEVICE.
//
// The listener's clock is the steady clock plus an offset the test moves
// (AdvanceClock), and its supervision runs only when the test calls
// Supervise, so going offline takes no waiting: TakeOffline silences an
// amplifier, moves the clock past the silence limit and supervises.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "links/listener.h"
#include "gum/path.h"
#include "support/devicetree.h"
#include "tools/ampsim/sim.h"

namespace guitest {

class LoopbackTest : public DeviceTreeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // An amplifier's settings: beacons and data changes every 20 ms (so
    // reports and meters arrive by themselves), `metering` for live meters.
    static ampsim::Config Amp(uint64_t deviceId, int modelIndex, bool metering = false);
    // Starts the amplifier and waits until its device is in the tree, done
    // synchronising and "Online". Null (and a test failure) when it is not
    // within the wait.
    std::shared_ptr<ampsim::Amplifier> AddAmplifier(const ampsim::Config& config);
    // /Global/Project/Devices/<name of the device>.
    static gum::Path DevicePath(uint64_t deviceId) { return IComm::Listener::DevicePath(deviceId); }
    // Sets $SELECTED_DEVICE to the device and lets the events run.
    void Select(uint64_t deviceId);

    // Runs the event loop until `done` or the harness's bound (kWaitMs) has
    // passed; what `done` says last.
    bool WaitFor(const std::function<bool()>& done);
    // Everything the amplifier received before its first date-and-time
    // request, once that request has come (a test failure when it does not
    // within the wait). An amplifier's queue is first in, first out: a
    // date request queued after other requests arrives after all of them.
    std::vector<ampsim::ReceivedRequest> ReceivedBeforeDate(const ampsim::Amplifier& amp);

    // Reads a property of the tree at the listener's level.
    template <class T>
    bool Get(const gum::Path& path, T& value) const;
    bool IsOnline(uint64_t deviceId) const;

    void AdvanceClock(int64_t micros) { s_clockOffset += micros; }
    // Silences the amplifier and lets the listener's supervision take it
    // offline; true once the tree says so.
    bool TakeOffline(const std::shared_ptr<ampsim::Amplifier>& amp);

    IComm::Listener* listener = nullptr;
    // Destroyed with the fixture, after a test's members that hold its
    // amplifiers.
    std::unique_ptr<ampsim::Simulator> sim;

private:
    static std::atomic<int64_t> s_clockOffset;
};

}  // namespace guitest
