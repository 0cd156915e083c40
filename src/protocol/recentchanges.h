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

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace IComm {

// Gang keys: which fan-out made a change.
namespace GangKey {
constexpr int32_t kNone = -1;         // sent to one device only; never recorded
constexpr int32_t kEnvironment = 0;   // the environment fan-out (shares device group 0)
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

}  // namespace IComm
