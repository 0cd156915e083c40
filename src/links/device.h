// The link to one amplifier: its own UDP socket, I/O service, worker
// thread and queue of device commands and its connection state, around
// what the protocol knows of the amplifier (protocol/peer.h: model, magic,
// firmware, gang state).
//
// Devices are shared: the owner (the listener) and the worker thread each
// hold a std::shared_ptr, so the object outlives a worker that is slow to
// stop. The owner calls Stop() before it lets go of a device.
#pragma once

#include "protocol/command.h"
#include "protocol/peer.h"
#include "gum/name.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/string.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace IComm {

// Transmissions of one request before the link gives up and takes the
// amplifier offline.
constexpr int kAttempts = 4;
// A parameter change is transmitted again, beyond kAttempts, until it has
// gone unanswered for this long, while the amplifier has been heard from
// within the same time: its beacons and reports still arrive, so the
// missing replies are losses on the way (or a busy amplifier), and the
// change must not be dropped for them.
constexpr int64_t kHeardRecentlyMicros = 5'001'000;

// The configuration counter of a device before any beacon was seen.
constexpr uint32_t kNoConfigCounter = 0xFFFFFFFF;

struct DeviceOptions {
    // The clock of the last-heard time, in microseconds; default: the
    // steady clock (protocol/clock.h).
    std::function<int64_t()> clockMicros;
    // Local address the device's socket binds to (an ephemeral port);
    // empty for any address.
    std::string localAddress;
    // How long Stop() and the destructor wait for the worker.
    uint32_t stopTimeoutMs = 2000;
    // How long a parameter change is transmitted again while the amplifier
    // is heard from (see kHeardRecentlyMicros).
    int64_t parameterRetryMicros = kHeardRecentlyMicros;
    // Called once a request datagram has been handed to the system, with
    // the device's address (host order) and command port and the datagram;
    // for measurements and tests (none by default). Called by the worker,
    // or by the thread queuing a parameter change that is sent at once.
    std::function<void(uint32_t address, uint16_t port, const uint8_t* data, size_t size)> sent;
};

class Device : public Peer, public std::enable_shared_from_this<Device> {
public:
    // Creates the device for an amplifier at `address` (host order) and
    // `commandPort`, opens its socket and starts its worker. When the socket
    // cannot be opened the error is logged and the device accepts no
    // commands.
    static std::shared_ptr<Device> Create(uint32_t address, uint16_t commandPort, ModelType model,
                                          gum::PathName nodeName, uint32_t magic, DeviceOptions options = {});
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Hands a command to the device (any thread). A shutdown is always
    // taken. Otherwise, while the device is offline, stopping (a shutdown
    // is queued) or no longer accepting commands, the command is finished
    // at once with "Device is offline" and destroyed (false; a stopping
    // device delivers no result, and a synchronous command's waiter is
    // woken); else the first waiting command with the same queue key and no
    // keep flag is finished with "Command ignored" and the new one is
    // appended (true): at the end, or, for a parameter change or a command
    // that goes ahead (DeviceCommand::GoesAhead), ahead of the commands
    // that give way (DeviceCommand::GivesWay) at the end. When both the
    // waiting command and the new one give way, the new one is finished
    // with "Command ignored" instead (true) and the waiting one keeps its
    // place.
    bool Queue(CommandPtr command);
    // Hands several commands over at once, in order, each as Queue would
    // (no shutdown among them): one lock, and the worker woken once, only
    // if it waits. The commands taken are moved out, the refused ones
    // finished and destroyed. Returns the number queued.
    size_t QueueAll(std::vector<CommandPtr>& commands);
    // Whether the worker waits for a command, nothing queued (diagnostics
    // and tests).
    bool WorkerWaits();

    // Queues a shutdown that counts `latch` down once the worker has
    // stopped; the listener stops all devices with one latch.
    void QueueShutdown(std::shared_ptr<StopLatch> latch);

    // Stops the worker and waits for it, at most the configured stop time.
    // True when the worker has ended (then the socket is closed and the
    // worker never touches the device again).
    bool Stop();

    // A new address or command port from a beacon: false when both are
    // unchanged; otherwise stores them, clears the responding and
    // registration-pending flags, logs the change and returns true.
    bool SetIP(uint32_t address, uint16_t commandPort);
    uint32_t Address() const { return static_cast<uint32_t>(m_endpoint.load() >> 16); }
    uint16_t CommandPort() const { return static_cast<uint16_t>(m_endpoint.load() & 0xFFFF); }
    // The port this link sends from and hears its replies on; 0 when its
    // socket could not be opened.
    uint16_t LocalPort() const { return m_localPort.load(); }

    // Sets the last-heard time to now.
    void Touch() { m_lastHeard.store(NowMicros()); }
    int64_t LastHeard() const { return m_lastHeard.load(); }
    void SetLastHeard(int64_t micros) { m_lastHeard.store(micros); }

    // Connection state (Part of the registration and supervision).
    bool IsOnline() const { return m_online.load(); }
    void SetOnline(bool v) { m_online.store(v); }
    bool IsResponding() const { return m_responding.load(); }
    void SetResponding(bool v) { m_responding.store(v); }
    bool IsRegistrationPending() const { return m_registrationPending.load(); }
    void SetRegistrationPending(bool v) { m_registrationPending.store(v); }
    bool IsSynchronising() const { return m_synchronising.load(); }
    void SetSynchronising(bool v) { m_synchronising.store(v); }
    // Clears the synchronising flag; true for the one caller that found it
    // set (the listener thread's beacon handling and its supervision may
    // both try).
    bool EndSynchronising()
    {
        bool expected = true;
        return m_synchronising.compare_exchange_strong(expected, false);
    }
    uint32_t ConfigCounter() const { return m_configCounter.load(); }
    void SetConfigCounter(uint32_t v) { m_configCounter.store(v); }
    uint32_t CounterAtOnline() const { return m_counterAtOnline.load(); }
    void SetCounterAtOnline(uint32_t v) { m_counterAtOnline.store(v); }

    // The next sequence number (0 for a new device).
    uint32_t NextSequence() const { return m_sequence.load(); }
    // How many requests were transmitted again because their reply did not
    // come in time (the same request under the next sequence number).
    uint64_t Retransmissions() const { return m_retransmissions.load(); }

private:
    Device(uint32_t address, uint16_t commandPort, ModelType model, gum::PathName nodeName, uint32_t magic,
           DeviceOptions options);

    bool OpenSocket();
    void Run();
    CommandPtr Pop();
    size_t QueueCommands(CommandPtr* commands, size_t count);
    void HandleCommand(DeviceCommand& command);
    bool SameKeyWaiting(uint32_t key);
    // Whether an unanswered request is given up after its last regular
    // attempt; `unansweredMicros` since its first transmission.
    bool GivesUp(const DeviceCommand& command, int64_t unansweredMicros) const;
    void DrainQueue();

    // Connection state and flags shared between threads.
    std::atomic<bool> m_workerDone{false};
    std::atomic<uint64_t> m_endpoint;  // address << 16 | command port
    std::atomic<uint16_t> m_localPort{0};
    std::atomic<int64_t> m_lastHeard{0};
    std::atomic<bool> m_online{false};
    std::atomic<bool> m_responding{false};
    std::atomic<bool> m_registrationPending{false};
    std::atomic<bool> m_synchronising{false};
    std::atomic<uint32_t> m_sequence{0};
    std::atomic<uint64_t> m_retransmissions{0};
    std::atomic<uint32_t> m_configCounter{kNoConfigCounter};
    std::atomic<uint32_t> m_counterAtOnline{kNoConfigCounter};

    DeviceOptions m_options;

    // Worker side: only the worker runs the I/O service, the socket and the
    // timer (other threads only post a wake-up). The one exception: a thread
    // that queues a parameter change while the worker waits for a command
    // sends its first datagram itself, under m_queueMutex (SendAhead).
    boost::asio::io_context m_io;
    boost::asio::ip::udp::socket m_socket;
    boost::asio::steady_timer m_timer;
    std::thread m_thread;

    std::mutex m_queueMutex;
    std::condition_variable m_queueCond;
    std::deque<CommandPtr> m_queue;
    bool m_workerWaiting = false;  // under m_queueMutex: the worker waits for a command
    // Caller holds m_queueMutex and the worker waits with nothing queued:
    // builds the command's first request and hands it to the system at once
    // when the socket takes it without waiting.
    void SendAhead(DeviceCommand& command);
    // The worker's receive buffer, allocated once.
    std::vector<uint8_t> m_receiveBuffer;
};

}  // namespace IComm
