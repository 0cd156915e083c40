// The record of values this program has just sent to amplifiers through a
// gang or the environment fan-out, so that the amplifiers' reports of the
// same values (their echo) are not written back into the tree while the
// user may still be moving the control.
//
// The change dispatch (GUI thread) records a key when it queues a change;
// the record decoding (listener thread) looks keys up and drops a report
// that arrives within the echo window of the key's latest change. An entry
// found older than the window is removed by that look-up. Both sides take
// the record's own mutex; it is taken after the functor-queue mutex or the
// device-map mutex, never before them, and never together with a device's
// queue mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace IComm {

// Gang keys: which fan-out made a change.
namespace GangKey {
constexpr int32_t kNone = -1;            // sent to one device only; never recorded
constexpr int32_t kEnvironment = 0;      // the environment fan-out (shares device group 0)
constexpr int32_t kChannelBase = 1000;   // + channel gang group index
constexpr int32_t kFunctionBase = 2000;  // + function gang group index
}  // namespace GangKey

// How long after a recorded change a report of it counts as its echo.
constexpr int64_t kEchoWindowMicros = 300'000;

class RecentChanges {
public:
    // A recorded time that is no valid time point: such an entry never
    // suppresses a report and is removed when looked up.
    static constexpr int64_t kInvalidTime = INT64_MIN;

    using Clock = std::function<int64_t()>;  // microseconds

    // Without a clock the steady clock (protocol/clock.h) is used.
    explicit RecentChanges(Clock clock = {});
    RecentChanges(const RecentChanges&) = delete;
    RecentChanges& operator=(const RecentChanges&) = delete;

    void SetClock(Clock clock);
    int64_t Now() const;

    // Records a change of `propertyId` made by the fan-out `gangKey` at
    // `now` (default: the clock): the key then holds the time of its latest
    // change only.
    void Record(uint32_t propertyId, int32_t gangKey);
    void Record(uint32_t propertyId, int32_t gangKey, int64_t now);

    // True when a report of `propertyId` for the fan-out `gangKey` is the
    // echo of a recorded change: the key is recorded and `now` minus its
    // time is below the echo window (a time in the future counts as within
    // it). An entry that is older, or whose time is invalid, is removed and
    // false returned.
    bool IsEcho(uint32_t propertyId, int32_t gangKey);
    bool IsEcho(uint32_t propertyId, int32_t gangKey, int64_t now);

    // Forgets every entry (the gangs changed).
    void Clear();

    // For diagnostics and tests.
    size_t Size() const;
    bool Lookup(uint32_t propertyId, int32_t gangKey, int64_t& time) const;

private:
    using Key = std::pair<uint32_t, int32_t>;  // property id first, then gang key
    mutable std::mutex m_mutex;
    std::map<Key, int64_t> m_entries;
    Clock m_clock;  // guarded by m_mutex
};

// The changes this program has sent to amplifiers that they may not have
// taken yet. A report an amplifier sent before it took such a change holds
// the value from before: applied after the change, it would undo it in the
// tree, and the amplifier's later reports of the change come from this PC
// and are not applied. A change is open from when its requests are queued
// until the amplifier's answer to the last of them is taken in (once the
// listener has read every datagram that had reached it before the answer);
// a report read before then is older than the change. Keyed by device id
// and the id under which the amplifier reports the value. Any thread.
class SentChanges {
public:
    // The change's requests are queued.
    void Opened(uint64_t device, const std::vector<uint32_t>& reportIds);
    // Their answer (or their end without one) is taken in at `now`
    // (steady clock, microseconds).
    void Settled(uint64_t device, const std::vector<uint32_t>& reportIds, int64_t now);
    // Whether a report of the id read at `readAt` (steady clock) is older
    // than a change of this program: one still open, or one taken in after.
    bool IsOlder(uint64_t device, uint32_t reportId, int64_t readAt) const;
    // Whether a change sent to the device is still open (for diagnostics
    // and tests: its reports read now are not applied).
    bool AnyOpen(uint64_t device) const;

private:
    struct State {
        int open = 0;
        int64_t settledAt = INT64_MIN;
    };
    mutable std::mutex m_mutex;
    std::map<std::pair<uint64_t, uint32_t>, State> m_states;
    std::atomic<bool> m_any{false};  // a change was ever sent
};

}  // namespace IComm
