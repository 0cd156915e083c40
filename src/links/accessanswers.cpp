/*
 * Holds ended requests until the listener has read past whatever its socket held when they ended.
 * Both Ended overloads append an entry stamped with the current byte count, and TakeIn later hands
 * back those that an empty socket or enough further bytes release. The mutex guards the list and
 * the wake function, while the counters are atomic. FollowSentChange uses the same path to settle
 * a sent change.
 */
#include "links/accessanswers.h"

#include "protocol/clock.h"
#include "protocol/command.h"
#include "protocol/recentchanges.h"

namespace IComm {

namespace {
// Beyond its receive buffer a socket takes one more datagram, and the
// listener may have read one datagram it has not counted yet.
constexpr uint64_t kDatagramSlack = 2 * 65536;
}  // namespace

void AccessAnswers::SetSocketCapacity(size_t bytes)
{
    // A 65536-byte buffer gives 65536 + 131072 = 196608.
    m_capacity.store(bytes + kDatagramSlack);
}

void AccessAnswers::SetWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

void AccessAnswers::Ended(const std::weak_ptr<Peer>& device, bool deviceBlock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_noted.push_back({{device, deviceBlock, {}}, m_bytesRead.load()});
    m_waiting.store(true, std::memory_order_release);
    // Runs with the mutex held, so a wake function that called back into Ended, TakeIn or SetWake
    // would deadlock. In return, no earlier wake function is still running once SetWake returns.
    if (m_wake)
        m_wake();
}

void AccessAnswers::Ended(std::function<void()> takeIn)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Answer answer;
    answer.takeIn = std::move(takeIn);
    m_noted.push_back({std::move(answer), m_bytesRead.load()});
    m_waiting.store(true, std::memory_order_release);
    if (m_wake)
        m_wake();
}

std::vector<AccessAnswers::Answer> AccessAnswers::TakeIn(const std::function<bool()>& socketEmpty)
{
    // The lock is dropped while the socket is asked. Entries noted meanwhile go to the end, so the
    // first `seen` indexes still name the same answers.
    size_t seen;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        seen = m_noted.size();
    }
    if (seen == 0)
        return {};
    // Asked only now: an answer noted after this look is not taken in by
    // an empty socket found before it.
    const bool empty = socketEmpty && socketEmpty();
    const uint64_t read = m_bytesRead.load();
    const uint64_t capacity = m_capacity.load();
    std::vector<Answer> out;
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t kept = 0;
    for (size_t i = 0; i < m_noted.size(); ++i) {
        Noted& n = m_noted[i];
        // With a capacity of 196608, an answer noted at count 1000 goes out at 197608 even if the
        // socket is never found empty.
        if ((i < seen && empty) || read - n.bytesRead >= capacity)
            out.push_back(std::move(n.answer));
        else if (kept++ != i)
            m_noted[kept - 1] = std::move(n);
    }
    m_noted.erase(m_noted.begin() + static_cast<std::ptrdiff_t>(kept), m_noted.end());
    m_waiting.store(kept > 0, std::memory_order_release);
    return out;
}

void FollowSentChange(const std::shared_ptr<SentChanges>& sent, const std::shared_ptr<AccessAnswers>& answers,
                      uint64_t device, std::vector<uint32_t> reportIds, DeviceCommand& last)
{
    sent->Opened(device, reportIds);
    // The ids are moved only after Opened has used them. The settling time is read when the answer
    // is taken in, not when the request ends.
    last.SetOnEnd([sent, answers, device, ids = std::move(reportIds)] {
        answers->Ended([sent, device, ids] { sent->Settled(device, ids, SteadyMicros()); });
    });
}

}  // namespace IComm
