// When the amplifiers' answers to the access blocks this PC sent may be
// taken in.
//
// Once an amplifier has answered a block, the next block it reports is
// written into the tree even when unchanged (a lock it did not take is
// undone), and from then on its reports count again. A report that left the
// amplifier before its answer must not count as such: it holds the locks
// from before the block. Beacons and reports reach the listener's socket,
// answers the device link's own socket; when the listener lags behind its
// socket, a report that arrived before the answer may still wait there
// when the answer is handled. An answer is therefore taken in only once the
// listener has read everything that had reached its socket by then: when,
// after the answer, it finds its socket empty, or once it has read more
// bytes than the socket could hold since.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace IComm {

class Peer;
class SentChanges;
class DeviceCommand;

class AccessAnswers {
public:
    struct Answer {
        std::weak_ptr<Peer> device;
        bool deviceBlock = true;
        // For any other answer: what taking it in does (in place of the
        // access block's).
        std::function<void()> takeIn;
    };

    // Listener thread, before datagrams are read: the most bytes the
    // listener's socket can hold waiting (its receive buffer).
    void SetSocketCapacity(size_t bytes);
    // Called (under this object's lock, so briefly) after an answer is
    // noted: the listener looks at once whether it can take it in. Cleared
    // (empty function) before the listener goes.
    void SetWake(std::function<void()> wake);

    // Any thread: a block of that kind sent to `device` has ended (answered,
    // timed out, or never sent).
    void Ended(const std::weak_ptr<Peer>& device, bool deviceBlock);
    // Any thread: any other request has ended; `takeIn` runs in the
    // listener thread when its answer is taken in.
    void Ended(std::function<void()> takeIn);

    // Listener thread: a datagram of `bytes` bytes was read from the socket.
    void Read(size_t bytes) { m_bytesRead.fetch_add(bytes, std::memory_order_relaxed); }
    // Whether answers wait to be taken in (any thread; cheap).
    bool Waiting() const { return m_waiting.load(std::memory_order_acquire); }
    // Listener thread, between datagrams: the answers that can be taken in
    // now, oldest first. `socketEmpty` is asked after the answers noted so
    // far have been looked at: when the socket is empty, every one of them
    // is taken in.
    std::vector<Answer> TakeIn(const std::function<bool()>& socketEmpty);

private:
    struct Noted {
        Answer answer;
        uint64_t bytesRead;  // the listener's count when the answer was noted
    };
    mutable std::mutex m_mutex;
    std::vector<Noted> m_noted;
    std::function<void()> m_wake;
    std::atomic<bool> m_waiting{false};
    std::atomic<uint64_t> m_bytesRead{0};
    std::atomic<uint64_t> m_capacity{UINT64_MAX};  // until set: only an empty socket
};

// The requests of a change to `device` are about to be queued, `last` the
// last of them: what the amplifier reports of `reportIds` is older than the
// change (SentChanges) until the answer to `last` is taken in.
void FollowSentChange(const std::shared_ptr<SentChanges>& sent, const std::shared_ptr<AccessAnswers>& answers,
                      uint64_t device, std::vector<uint32_t> reportIds, DeviceCommand& last);

}  // namespace IComm
