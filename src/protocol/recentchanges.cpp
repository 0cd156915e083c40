/*
 * Keeps two time records that decide whether a report from an amplifier may be applied:
 * RecentChanges compares a report with the latest change under the same key, SentChanges with
 * changes still open or settled after the report was read. Each object has its own mutex, taken
 * once per call. That mutex is not recursive, so the overloads without a time read the clock
 * before they lock.
 */
#include "protocol/recentchanges.h"

#include "protocol/clock.h"

#include <algorithm>

namespace IComm {

// An empty clock is replaced by the steady one here and in SetClock, so Now can call m_clock
// without a test.
RecentChanges::RecentChanges(Clock clock) : m_clock(clock ? std::move(clock) : Clock(SteadyMicros)) {}

void RecentChanges::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = clock ? std::move(clock) : Clock(SteadyMicros);
}

int64_t RecentChanges::Now() const
{
    // The clock is copied under the lock and called after it, so a clock that uses this object
    // does not deadlock.
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_clock;
    }
    return clock();
}

void RecentChanges::Record(uint32_t propertyId, int32_t gangKey)
{
    Record(propertyId, gangKey, Now());
}

void RecentChanges::Record(uint32_t propertyId, int32_t gangKey, int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries[Key(propertyId, gangKey)] = now;
}

bool RecentChanges::IsEcho(uint32_t propertyId, int32_t gangKey)
{
    return IsEcho(propertyId, gangKey, Now());
}

bool RecentChanges::IsEcho(uint32_t propertyId, int32_t gangKey, int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(Key(propertyId, gangKey));
    if (it == m_entries.end())
        return false;
    // With then = 1,000,000 a report at 1,299,999 is an echo and one at 1,300,000 is not. A hit
    // leaves the entry in place, so further reports within the window are dropped too.
    const int64_t then = it->second;
    // Compare without overflow: within the window when now < then + window.
    if (then != kInvalidTime && now != kInvalidTime &&
        (now <= then ||
         static_cast<uint64_t>(now) - static_cast<uint64_t>(then) < static_cast<uint64_t>(kEchoWindowMicros)))
        return true;
    m_entries.erase(it);
    return false;
}

void RecentChanges::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.clear();
}

size_t RecentChanges::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

bool RecentChanges::Lookup(uint32_t propertyId, int32_t gangKey, int64_t& time) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_entries.find(Key(propertyId, gangKey));
    if (it == m_entries.end())
        return false;
    time = it->second;
    return true;
}

void SentChanges::Opened(uint64_t device, const std::vector<uint32_t>& reportIds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Changes are counted, so two overlapping changes of an id need two Settled calls. Both calls
    // of a change must name the same ids.
    for (uint32_t id : reportIds)
        ++m_states[{device, id}].open;
    m_any.store(true);
}

void SentChanges::Settled(uint64_t device, const std::vector<uint32_t>& reportIds, int64_t now)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (uint32_t id : reportIds) {
        State& s = m_states[{device, id}];
        // A Settled without its Opened cannot push the count below 0, and settledAt never moves
        // back when answers are taken in out of order.
        s.open = std::max(s.open - 1, 0);
        s.settledAt = std::max(s.settledAt, now);
    }
}

bool SentChanges::IsOlder(uint64_t device, uint32_t reportId, int64_t readAt) const
{
    // Skips the lock until a first change is sent; the flag is never reset.
    if (!m_any.load())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_states.find({device, reportId});
    return it != m_states.end() && (it->second.open > 0 || it->second.settledAt > readAt);
}

bool SentChanges::AnyOpen(uint64_t device) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Keys sort by device first and id second, so a device's entries are neighbours, starting at
    // id 0.
    for (auto it = m_states.lower_bound({device, 0}); it != m_states.end() && it->first.first == device; ++it)
        if (it->second.open > 0)
            return true;
    return false;
}

}  // namespace IComm
