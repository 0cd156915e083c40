// Request recording of the simulated amplifier: every request it received,
// as it came and as far as it parsed, for the tests to read and to wait
// for. It keeps no lock of its own: the amplifier's mutex guards it, and
// WaitFor waits on that mutex.
#pragma once

#include "protocol/packet.h"

#include <boost/asio/ip/udp.hpp>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace ampsim {

// A request as the amplifier received it: its bytes, the fields read from
// it (zero when it did not parse) and where it came from.
struct ReceivedRequest {
    IComm::Packet raw;
    uint32_t code = 0;
    uint32_t sequence = 0;
    uint8_t instance = 0;
    std::vector<uint8_t> args;
    uint32_t sender = 0;  // source address
    uint16_t senderPort = 0;
};

class RequestLog {
public:
    // Records the request of `size` bytes from `from`, with its fields
    // when it parsed (`parsed` null when not), and wakes the waiters.
    void Record(const uint8_t* data, size_t size, const IComm::Request* parsed,
                const boost::asio::ip::udp::endpoint& from);
    const std::vector<ReceivedRequest>& All() const { return m_requests; }
    size_t Count() const { return m_requests.size(); }
    void Clear() { m_requests.clear(); }
    // Waits, `lock` (on the amplifier's mutex) released meanwhile, until at
    // least n requests are recorded; false after timeoutMs.
    bool WaitFor(std::unique_lock<std::mutex>& lock, size_t n, uint32_t timeoutMs) const;

private:
    std::vector<ReceivedRequest> m_requests;
    mutable std::condition_variable m_cond;
};

}  // namespace ampsim
