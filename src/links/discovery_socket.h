// The listener's discovery socket: the one UDP socket that receives the
// beacons and data-change reports of all amplifiers, in the amplifiers'
// multicast group on every usable adapter. With an adapter watch it joins
// the group on adapters that become usable while the program runs and
// leaves those that stop being usable; while none is usable it waits for
// one, without a socket. It runs on the listener thread's I/O service and
// hands each datagram to its owner.
//
// Threads: everything runs in the listener thread, except the state, the
// bound port and the address lists, which any thread may read (the lists
// under the address mutex, which is taken alone), and Close, called once
// that thread has ended.
#pragma once

#include "links/adapterwatch.h"

#include <wx/string.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace IComm {

// Receive buffer of the listener's socket. Hundreds of amplifiers metering
// every 50 ms send several thousand datagrams a second; this holds about a
// second of them while the listener thread is busy (the system may grant
// less).
constexpr int kListenerReceiveBuffer = 4 * 1024 * 1024;

class DiscoverySocket {
public:
    // Waiting: no adapter was usable at the start, and the adapters are
    // watched; the socket is bound (Running) once one becomes usable.
    enum class State { Starting, Running, Waiting, Inert };

    struct Options {
        uint16_t port = 50000;  // 0: an ephemeral port
        std::string bindAddress = "0.0.0.0";
        std::string multicastGroup = "239.128.0.0";
        // The adapters read at construction (used without a watch).
        std::vector<AdapterChoice> adapters;
        // ListenerOptions::watchAdapters and ::adapterPollMs.
        std::function<AdapterSurvey()> watchAdapters;
        uint32_t adapterPollMs = kAdapterPollMs;
    };
    struct Hooks {
        // One datagram received.
        std::function<void(const uint8_t* data, size_t size)> datagram;
        // A receive has ended (a datagram handed on, or a failure, which is
        // not logged); the next one starts after this.
        std::function<void()> received;
        // The socket is open, bound and in the group; its receive starts
        // after this.
        std::function<void()> opened;
        // No adapter is usable at the start and the watch waits for one,
        // without a socket.
        std::function<void()> waiting;
        // The adapters' notice changed (one that is not empty is logged as
        // a warning first); an empty text once an adapter is usable again.
        std::function<void(const wxString& notice)> notice;
    };

    // Nothing is received once `shuttingDown` is set.
    DiscoverySocket(boost::asio::io_context& io, const std::atomic<bool>& shuttingDown, Options options,
                    Hooks hooks);
    ~DiscoverySocket();
    DiscoverySocket(const DiscoverySocket&) = delete;
    DiscoverySocket& operator=(const DiscoverySocket&) = delete;

    // Listener thread, before it runs the I/O service: looks at the
    // adapters and opens the socket, or waits for an adapter (with a
    // watch). False, Inert, when there is nothing to run.
    bool Start();
    // Once the listener thread has ended: leaves the group and closes the
    // socket.
    void Close();

    // Any thread: see Listener::WaitUntilStarted and the accessors there.
    State WaitUntilStarted(uint32_t timeoutMs);
    State GetState() const { return m_state.load(); }
    uint16_t BoundPort() const { return m_boundPort.load(); }
    std::vector<uint32_t> MulticastAdapters() const;
    std::vector<uint32_t> OwnAddresses() const;
    // Listener thread: refreshes `copy` of the own addresses when they have
    // changed since `version` (cheap when they have not).
    void CopyOwnAddresses(std::vector<uint32_t>& copy, uint64_t& version) const;

    // Listener thread: no datagram is waiting in the socket.
    bool Drained() const;
    // The receive buffer the system granted (kListenerReceiveBuffer when it
    // cannot tell).
    size_t ReceiveCapacity() const;

private:
    struct Io;
    void SetState(State state);
    // Opens and binds the socket, joins the group on the adapters to join,
    // tells the owner and starts the receive. False (nothing open) when the
    // socket cannot be opened or bound.
    bool StartSocket();
    bool OpenSocket();
    void JoinMulticastGroup();
    void LeaveMulticastGroup();
    void StartReceive();
    // One look at the adapters (the watch timer), and what follows from it.
    void ArmAdapterWatch();
    void ApplyAdapters(const AdapterSurvey& survey);
    void TellAdapterNotice(const wxString& notice);

    const std::atomic<bool>& m_shuttingDown;
    Options m_options;
    Hooks m_hooks;
    std::unique_ptr<Io> m_io;

    std::atomic<State> m_state{State::Starting};
    std::mutex m_stateMutex;
    std::condition_variable m_stateCond;
    std::atomic<uint16_t> m_boundPort{0};
    wxString m_adapterNotice;            // the last one told (listener thread)
    bool m_socketFailureLogged = false;  // listener thread

    mutable std::mutex m_addressMutex;
    std::vector<uint32_t> m_multicastAdapters;
    std::vector<uint32_t> m_ownAddresses;
    // Counts the changes of m_ownAddresses; the datagram handling keeps its
    // own copy and refreshes it only when this has moved on.
    std::atomic<uint64_t> m_ownAddressesVersion{0};
};

}  // namespace IComm
