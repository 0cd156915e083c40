// The listener's device registry: the devices it knows and their
// supervision. A device found waits (pending) while the element builder
// builds its element; the GUI thread then moves it into the active map and
// has its element added to the tree, a bounded number in each part of a
// batch of results. The supervision, on the listener thread's I/O service,
// takes silent devices offline and ends overdue synchronisations.
//
// What it needs of the rest of the listener (the tree, the access blocks,
// the change handling) goes through its hooks.
//
// Threads and locks: the maps are guarded by the map mutex, the ready queue
// by its own mutex; neither is held while the other is taken. The map mutex
// is taken before the functor queue's mutex (the supervision queues its
// results holding both), never after it; the datagram handling looks a
// device up and releases the map mutex before it takes the queue's.
#pragma once

#include "links/device.h"
#include "protocol/functor.h"
#include "protocol/peer.h"
#include "protocol/requests.h"
#include "gum/element.h"
#include "gum/path.h"

#include <wx/string.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace boost::asio {
class io_context;
}

namespace IComm {

class ElementBuilder;

// Adding a device (inserting its element, built beforehand, and telling
// the tree's clients) takes time in the GUI thread: of many amplifiers
// found at once, one part of a batch of results adds at most this many,
// and none once the part would run past this time with one more; the
// others wait for the next parts and batches.
constexpr int kMaxNewDevicesPerBatch = 16;
constexpr int64_t kNewDevicesMicrosPerBatch = 8'000;

// Silence after which the supervision takes a device offline.
constexpr int64_t kOfflineAfterMicros = 5'001'000;

// How long after an amplifier answered its registration the listener waits
// for its beacons to show the configuration changes that end its
// synchronisation; then it takes the amplifier online all the same (and
// logs it), so that none stays in its first initialisation for ever. After
// the registration the amplifier beacons every heartbeat period (2 s, set
// by the registration): the first change is seen within one period and the
// second, which ends the synchronisation, within two. Four periods leave
// room for two lost or late beacons.
constexpr int64_t kSynchronisingBoundMicros = 8'000'000;

// Devices found and not yet added to the tree, at most. Each has a worker
// thread and a socket of its own; a show has some hundred amplifiers, all
// of which may be found at once, so the bound is well above that, and only
// a flood of made-up beacons meets it. Beacons of further new devices are
// dropped (and counted) until the waiting ones have been added.
constexpr size_t kMaxPendingDevices = 1024;

// The element name of a device ("0x1f") and its element path
// (/Global/Project/Devices/0x1f).
wxString DeviceElementName(uint64_t id);
gum::Path DeviceElementPath(uint64_t id);

class DeviceRegistry {
public:
    struct Options {
        DeviceOptions deviceOptions;  // for the devices created
        // The clock of the supervision (microseconds).
        std::function<int64_t()> clockMicros;
        size_t maxPendingDevices = kMaxPendingDevices;
        int64_t synchronisingBoundMicros = kSynchronisingBoundMicros;
        uint32_t supervisionPeriodMs = 1000;
        bool supervisionTimer = true;  // false: the owner calls Supervise()
        // The element builder builds each device's element away from the
        // GUI thread; without it the element is made in the GUI thread
        // (addToTree gets none).
        bool buildElements = true;
        // ListenerOptions::deviceMade.
        std::function<void(uint64_t id)> deviceMade;
    };
    struct Hooks {
        // GUI thread, once a device has entered the active map: adds its
        // element to the tree (`element` built beforehand, or null).
        std::function<void(uint64_t id, const gum::Path& path, const std::shared_ptr<Device>& device,
                           const gum::ElementPtr& element)>
            addToTree;
        // Listener thread, holding the map mutex and the functor queue's:
        // the supervision takes the device offline (its results are queued).
        std::function<void(Device& device)> wentOffline;
        // GUI thread: the device came online again after its
        // synchronisation, after its reports (the gang catch-up).
        std::function<void(uint64_t id)> deviceBack;
    };

    // `io` is the listener thread's I/O service (the supervision timer);
    // `results` takes the results, `sink` the reads' results; the
    // registry stops taking devices once `shuttingDown` is set.
    DeviceRegistry(boost::asio::io_context& io, FunctorQueue& results, SinkPtr sink,
                   const std::atomic<bool>& shuttingDown, Options options, Hooks hooks);
    ~DeviceRegistry();
    DeviceRegistry(const DeviceRegistry&) = delete;
    DeviceRegistry& operator=(const DeviceRegistry&) = delete;

    // Listener thread: a beacon of a device not known, of a listed model
    // with an address and a command port. Makes the device, which waits to
    // be added once its element is built; false (nothing made) when the
    // device is known or waits already, too many wait (refused and
    // counted), or shutting down has begun.
    bool AddFound(uint64_t id, uint32_t address, uint16_t commandPort, ModelType model, uint32_t magic);

    // GUI thread: Listener::AddReadyDevices.
    void AddReadyDevices();

    // Any thread: the active device of an id, or null.
    std::shared_ptr<Device> FindDevice(uint64_t id) const;
    bool IsPending(uint64_t id) const;
    size_t ActiveCount() const;
    size_t PendingCount() const;
    // Calls `use` with the active device of the id, holding the map mutex;
    // nothing when there is none.
    void WithActiveDevice(uint64_t id, const std::function<void(const std::shared_ptr<Device>&)>& use) const;
    // Calls `use` with each active device among `ids`, holding the map
    // mutex once for all of them.
    void WithActiveDevices(const std::vector<uint64_t>& ids,
                           const std::function<void(const std::shared_ptr<Device>&)>& use) const;
    // The map mutex, for a caller that looks devices up with FindActive
    // and keeps them from being removed until its requests are queued.
    std::mutex& MapMutex() const { return m_mapMutex; }
    // Caller holds MapMutex(): the active device of an id, or null.
    std::shared_ptr<Device> FindActive(uint64_t id) const;

    // Beacons of new devices refused because too many were waiting.
    uint64_t RefusedNewDevices() const { return m_refusedDevices.load(); }

    // Listener thread: arms the supervision timer (when the options want
    // one); it sleeps while no device is active.
    void StartSupervision();
    // One supervision scan (the timer's, or the owner's).
    void Supervise();
    uint64_t SupervisionTicks() const { return m_supervisionTicks.load(); }
    // Caller holds the functor queue's mutex: queues the writes that show a
    // device online after its first initialisation (About "Online" true,
    // "First init" false), then its gang catch-up.
    void QueueCameOnline(const gum::Path& path);

    // GUI thread: forgets and stops the active device of the id if its
    // element is `node` (a virtual device's name may read as some id too).
    void Remove(uint64_t id, gum::PathName node);
    // Queues a shutdown on every active device (ascending id), each counting
    // `latch` down when its worker has stopped.
    void ShutdownAllDevices(const std::shared_ptr<StopLatch>& latch);
    // Shutting down, in two steps: the builder stops handing on elements;
    // then every device, pending ones included, takes its shutdown (the
    // wait bounded by `timeoutMs`), is stopped and forgotten.
    void StopBuilding();
    void StopAllDevices(uint32_t timeoutMs);

private:
    struct Ready {
        uint64_t id;
        gum::Path path;
        gum::ElementPtr element;
    };
    struct Timer;
    // A found device is ready to be added, with its element built
    // beforehand (or none: then the GUI thread makes it). Any thread.
    void EnqueueReady(uint64_t id, const gum::Path& path, gum::ElementPtr element);
    // The result that adds the ready devices (kind 0, first in a batch),
    // and posting it.
    FunctorPtr MakeAddReady();
    void PostAddReady();
    // Adds a device found and waiting, with its element in the tree.
    void AddPendingDevice(uint64_t id, const gum::Path& path, const gum::ElementPtr& element);
    void ArmSupervision();
    // Caller holds m_mapMutex: a device entered the active map; arms the
    // supervision if it sleeps for want of devices.
    void WakeSupervision();
    void PostOfflineResults(Device& device);
    // Takes a device online whose synchronisation has not ended within the
    // bound after its registration was answered. Caller holds m_mapMutex.
    void EndOverdueSynchronising(uint64_t id, Device& device, int64_t now);

    boost::asio::io_context& m_io;
    FunctorQueue& m_results;
    SinkPtr m_sink;
    const std::atomic<bool>& m_shuttingDown;
    Options m_options;
    Hooks m_hooks;

    mutable std::mutex m_mapMutex;
    std::map<uint64_t, std::shared_ptr<Device>> m_active;
    std::map<uint64_t, std::shared_ptr<Device>> m_pending;
    // The supervision found no device and is not armed (guarded by
    // m_mapMutex).
    bool m_supervisionAsleep = false;
    std::unique_ptr<Timer> m_timer;  // the supervision's (listener thread)
    std::atomic<uint64_t> m_supervisionTicks{0};
    std::atomic<uint64_t> m_refusedDevices{0};
    bool m_refusalLogged = false;  // listener thread

    // Devices ready to be added, in the order found, and whether a result
    // that adds them is queued (one at a time, so that the order holds).
    std::mutex m_readyMutex;
    std::deque<Ready> m_ready;
    bool m_addQueued = false;
    int64_t m_addCostMicros = 0;  // the longest recent device add, decaying (GUI thread)
    // A device's element is built by the element builder, away from the GUI
    // thread (element_builder.h); none without Options::buildElements.
    std::unique_ptr<ElementBuilder> m_builder;
};

}  // namespace IComm
