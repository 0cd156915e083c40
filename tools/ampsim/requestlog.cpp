/*
 * Keeps a copy of each received request in order of arrival and lets a thread wait until a given
 * number is there. Nothing is locked here: callers hold the mutex that guards the log.
 */
#include "tools/ampsim/requestlog.h"

#include <chrono>

namespace ampsim {

void RequestLog::Record(const uint8_t* data, size_t size, const IComm::Request* parsed,
                        const boost::asio::ip::udp::endpoint& from)
{
    ReceivedRequest rec;
    rec.raw.assign(data, data + size);
    rec.sender = from.address().to_v4().to_uint();
    rec.senderPort = from.port();
    // Without a parsed request, only the raw bytes and the sender are filled in.
    if (parsed) {
        rec.code = parsed->code;
        rec.sequence = parsed->sequence;
        rec.instance = parsed->instance;
        rec.args.assign(parsed->args, parsed->args + parsed->argLength);
    }
    m_requests.push_back(std::move(rec));
    m_cond.notify_all();
}

// The wait releases the lock so that Record can run, and holds it again on return. False means the
// time ran out with fewer than n requests.
bool RequestLog::WaitFor(std::unique_lock<std::mutex>& lock, size_t n, uint32_t timeoutMs) const
{
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_requests.size() >= n; });
}

}  // namespace ampsim
