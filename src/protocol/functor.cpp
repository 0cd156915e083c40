#include "protocol/functor.h"

#include "protocol/clock.h"
#include "gum/tree.h"
#include "model/device_path.h"

#include <wx/log.h>

#include <algorithm>

namespace IComm {

namespace {
// Targets whose results have all left the queue and whose key is kept for
// the next one: a few hundred amplifiers report a few thousand targets
// again and again; far more than that are swept (about 150 bytes each).
constexpr size_t kMaxEmptyKeys = 65536;
}  // namespace

wxDEFINE_EVENT(EVT_NETWORK, NetworkEvent);

ProxyFunctor::~ProxyFunctor() = default;

bool ProxyFunctor::IsSameTarget(const ProxyFunctor& other) const
{
    if (m_execAlways || other.m_execAlways)
        return false;
    if (this == &other)
        return true;
    return TargetsMatch(m_target, other.m_target);
}

void Command::log_special_warning::operator()()
{
    wxLogWarning("%s", m_text);
}

bool TargetsMatch(const gum::Path& a, const gum::Path& b)
{
    const gum::Path* shorter = &a;
    const gum::Path* longer = &b;
    if (shorter->Size() > longer->Size())
        std::swap(shorter, longer);
    const size_t n = shorter->Size();
    if (n != longer->Size()) {
        if (n == 0 || !shorter->IsRecursive() || !shorter->GetComponent(n - 1).IsWildcardText())
            return false;
    }
    for (size_t i = 0; i < n; ++i) {
        const gum::PathName x = shorter->GetComponent(i);
        const gum::PathName y = longer->GetComponent(i);
        if (x != y && !x.IsWildcardText() && !y.IsWildcardText())
            return false;
    }
    const gum::PathName p = a.GetProperty();
    const gum::PathName q = b.GetProperty();
    return p == q || p.IsWildcardText() || q.IsWildcardText();
}

NetworkEvent::NetworkEvent(std::unique_ptr<FunctorBatch> batch)
    : wxEvent(0, EVT_NETWORK),
      m_batch(std::move(batch))
{}

NetworkEvent::NetworkEvent(const NetworkEvent& other) : wxEvent(other) {}

FunctorQueue::FunctorQueue(Deliver deliver) : m_deliver(std::move(deliver)) {}

FunctorQueue::~FunctorQueue()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_index.clear();
    m_irregular.clear();
    m_alwaysWaiting.clear();
    m_entries.clear();  // destroyed unexecuted
    m_spare.clear();
}

FunctorQueue::Deliver FunctorQueue::ToHandler(wxEvtHandler* handler)
{
    return [handler](std::unique_ptr<FunctorBatch> batch) {
        wxQueueEvent(handler, new NetworkEvent(std::move(batch)));
    };
}

bool FunctorQueue::IsIrregular(const gum::Path& target)
{
    for (gum::PathName c : target.GetComponents())
        if (c.IsWildcardText() || c.IsVariable())
            return true;
    const gum::PathName p = target.GetProperty();
    return p.IsWildcardText() || p.IsVariable();
}

void FunctorQueue::SetSelectedDevice(gum::PathName name)
{
    std::lock_guard<std::mutex> lock(m_selectedMutex);
    m_selected = name;
}

bool FunctorQueue::IsSelectedDeviceName(gum::PathName device) const
{
    std::lock_guard<std::mutex> lock(m_selectedMutex);
    return !gum::IsEmptyName(m_selected) && device == m_selected;
}

bool FunctorQueue::IsSelectedDevice(const gum::Path& target) const
{
    // /Global/Project/Devices/<selected>/... with at least one more component.
    const model::DevicePath path(target);
    if (!path.InDevice() || gum::IsEmptyName(path.Section()))
        return false;
    std::lock_guard<std::mutex> lock(m_selectedMutex);
    return !gum::IsEmptyName(m_selected) && path.Device() == m_selected;
}

void FunctorQueue::SetShuttingDown()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shuttingDown = true;
}

void FunctorQueue::Unlink(List::iterator it)
{
    if (it->functor->ExecAlways()) {
        if (it->irregular) {
            --m_irregularAlways;
        } else {
            auto found = m_alwaysWaiting.find(it->functor->Target());
            if (found != m_alwaysWaiting.end() && --found->second == 0)
                m_alwaysWaiting.erase(found);
        }
        return;
    }
    auto drop = [&](std::vector<List::iterator>& v) {
        auto pos = std::find(v.begin(), v.end(), it);
        if (pos != v.end())
            v.erase(pos);
    };
    if (it->irregular) {
        drop(m_irregular);
        return;
    }
    auto found = m_index.find(it->functor->Target());
    if (found == m_index.end())
        return;
    drop(found->second);
    if (found->second.empty())
        ++m_emptyKeys;
}

FunctorPtr FunctorQueue::Take(List::iterator it)
{
    Unlink(it);
    FunctorPtr f = std::move(it->functor);
    m_spare.splice(m_spare.end(), m_entries, it);
    return f;
}

void FunctorQueue::SweepEmptyKeys()
{
    for (auto it = m_index.begin(); it != m_index.end();)
        it = it->second.empty() ? m_index.erase(it) : std::next(it);
    m_emptyKeys = 0;
}

bool FunctorQueue::AlwaysWaitsBehind(List::iterator victim, const gum::Path& target) const
{
    if (m_irregularAlways == 0 &&
        (m_alwaysWaiting.empty() ||
         (!IsIrregular(target) && m_alwaysWaiting.find(target) == m_alwaysWaiting.end())))
        return false;
    for (auto it = std::next(victim); it != m_entries.end(); ++it)
        if (it->functor->ExecAlways() && TargetsMatch(it->functor->Target(), target))
            return true;
    return false;
}

void FunctorQueue::QueueFunctor(FunctorPtr functor)
{
    if (!functor || m_shuttingDown)
        return;
    const bool irregular = IsIrregular(functor->Target());
    const bool execAlways = functor->ExecAlways();
    // Where the functor goes and its age: at the back as the youngest,
    // unless it replaces a waiting one.
    List::iterator place = m_entries.end();
    uint64_t serial = 0;
    bool replacing = false;
    if (!execAlways) {
        // The oldest waiting functor with the same target is replaced.
        List::iterator victim = m_entries.end();
        if (!irregular) {
            auto found = m_index.find(functor->Target());
            if (found != m_index.end() && !found->second.empty())
                victim = found->second.front();
            for (List::iterator it : m_irregular)
                if ((victim == m_entries.end() || it->serial < victim->serial) &&
                    functor->IsSameTarget(*it->functor))
                    victim = it;
        } else {
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (functor->IsSameTarget(*it->functor)) {
                    victim = it;
                    break;
                }
        }
        if (victim != m_entries.end()) {
            ++m_replacedCount;
            ProxyFunctor& waiting = *victim->functor;
            if (waiting.Writer() == m_writer && waiting.Origin() == m_origin &&
                waiting.SameResult(*functor)) {
                // The waiting one keeps its place, with the newer one's
                // decoding time: it is now that report.
                waiting.Stamp(m_writer, m_origin);
                return;
            }
            // The newer result takes the place (and the age) of the one it
            // replaces. Moved to the back instead, the results that come
            // last in an amplifier's reports would be replaced again and
            // again before they reached the front of a queue that is taken
            // in batches smaller than the queue, and would never be
            // executed. Only an exec-always result for the same target
            // queued after the replaced one keeps the newer one behind
            // it, so that the newest value is still written last.
            if (!AlwaysWaitsBehind(victim, functor->Target())) {
                place = std::next(victim);
                serial = victim->serial;
                replacing = true;
            }
            Take(victim);
        }
    }
    functor->Stamp(m_writer, m_origin);
    if (!replacing)
        serial = m_serial++;
    List::iterator it;
    if (!m_spare.empty()) {
        m_entries.splice(place, m_spare, m_spare.begin());
        it = std::prev(place);
        *it = Entry{std::move(functor), serial, irregular};
    } else {
        it = m_entries.insert(place, Entry{std::move(functor), serial, irregular});
    }
    if (m_asleep) {
        m_asleep = false;
        if (m_wake)
            m_wake();
    }
    if (execAlways) {
        if (irregular)
            ++m_irregularAlways;
        else
            ++m_alwaysWaiting[it->functor->Target()];
        return;
    }
    if (irregular) {
        m_irregular.push_back(it);
        return;
    }
    auto [slot, added] = m_index.try_emplace(it->functor->Target());
    std::vector<List::iterator>& waiting = slot->second;
    if (!added && waiting.empty() && m_emptyKeys > 0)
        --m_emptyKeys;
    // Oldest first: a result that took an older one's place goes before
    // the younger ones of its target.
    auto at = waiting.end();
    while (at != waiting.begin() && (*std::prev(at))->serial > serial)
        --at;
    waiting.insert(at, it);
    if (m_emptyKeys > kMaxEmptyKeys)
        SweepEmptyKeys();
}

void FunctorQueue::PostFunctor(FunctorPtr functor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QueueFunctor(std::move(functor));
}

unsigned FunctorQueue::ShareForLoad(unsigned load)
{
    return load > 120 ? 0 : (12000 - 100 * load) / 120;
}

void FunctorQueue::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

void FunctorQueue::SetWake(std::function<void()> wake)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake = std::move(wake);
}

bool FunctorQueue::Flush(const std::function<bool()>& targetGone)
{
    if (targetGone && targetGone())
        return true;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = m_clock ? m_clock() : SteadyMicros();
    const bool consumed = m_consumed.load();
    // Congested: the GUI thread has left the part it was last handed
    // unfinished for a whole tick.
    if (!consumed && now - m_handedOverAt.load() >= m_tickMicros) {
        if (m_load <= 119)
            m_load += 3;
    } else if (m_load > 0) {
        --m_load;
    }
    if (m_load == 0) {
        // The episode is over: the next drop starts another.
        m_episodeDropped = 0;
        m_episodeLogged = false;
    }
    const unsigned share = ShareForLoad(m_load);
    if (share <= 10) {
        // Shed the metering of every device but the selected one.
        uint64_t dropped = 0;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            auto next = std::next(it);
            if (it->functor->Kind() == kFunctorMetering && !IsSelectedDevice(it->functor->Target())) {
                Take(it);
                ++dropped;
            }
            it = next;
        }
        if (dropped > 0 && m_episodeDropped == 0)
            ++m_episodes;
        m_episodeDropped += dropped;
        m_shedCount += dropped;
    }
    auto batch = std::make_unique<FunctorBatch>();
    if (consumed) {
        if (share > 0) {
            const size_t quota = share * m_entries.size() / 100;
            auto pass = [&](const std::function<bool(const ProxyFunctor&)>& wanted) {
                for (auto it = m_entries.begin(); it != m_entries.end() && batch->size() < quota;) {
                    auto next = std::next(it);
                    if (wanted(*it->functor))
                        batch->push_back(Take(it));
                    it = next;
                }
            };
            auto any = [](const ProxyFunctor&) { return true; };
            pass([](const ProxyFunctor& f) { return f.Kind() == kFunctorFirst; });
            // Every other batch takes the longest-waiting results first: a
            // selected device whose stream alone fills a small batch must not
            // keep every other device's results (their coming online among
            // them) waiting for as long as the congestion lasts.
            if (m_batchesFormed++ % 2 == 1)
                pass(any);
            pass([this](const ProxyFunctor& f) { return IsSelectedDevice(f.Target()); });
            pass(any);
        }
        if (m_episodeDropped > 0 && !m_episodeLogged) {
            batch->insert(batch->begin(), std::make_unique<Command::log_special_warning>(wxString::Format(
                                              "message queue overflow: %llu meter readings dropped",
                                              static_cast<unsigned long long>(m_episodeDropped))));
            m_episodeLogged = true;
        }
    }
    if (batch->empty()) {
        // Nothing waits, nothing is outstanding, no load to wear off: the
        // next tick would do nothing either. Sleep until a functor comes
        // (only with a wake hook, which restarts the ticks).
        if (consumed && m_load == 0 && m_entries.empty() && m_wake) {
            m_asleep = true;
            return false;
        }
        return true;
    }
    m_consumed.store(false);
    m_handedOverAt.store(now);
    if (m_deliver)
        m_deliver(std::move(batch));
    return true;
}

void FunctorQueue::SetBatchBudget(int64_t micros, std::function<int64_t()> clock)
{
    m_batchBudget = std::max<int64_t>(micros, 0);
    m_batchClock = std::move(clock);
}

void FunctorQueue::Execute(FunctorBatch& batch)
{
    // No kept handle is in use between batches.
    if (gum::Tree* tree = gum::Tree::Get())
        tree->TrimResolved();
    const auto now = [this] { return m_batchClock ? m_batchClock() : SteadyMicros(); };
    m_executingBatch = ++m_batchSerial;
    m_executingSince = SteadyMicros();
    const int64_t start = m_batchBudget > 0 ? now() : 0;
    bool started = false;
    size_t i = 0;
    for (; i < batch.size(); ++i) {
        FunctorPtr& f = batch[i];
        if (!f || (f->ReportId() != 0 && m_staleReport &&
                   m_staleReport(f->Origin(), f->ReportId(), f->DecodedAt())))
            continue;
        if (started && m_batchBudget > 0 && m_deliver && now() - start + f->ExpectedMicros() >= m_batchBudget)
            break;
        started = true;
        m_executingOrigin = f->Origin();
        m_executingWriter = f->Writer();
        m_executingDecodedAt = f->DecodedAt();
        (*f)();
    }
    m_executingOrigin = 0;
    m_executingWriter = nullptr;
    m_executingDecodedAt = 0;
    m_executingBatch = 0;
    FunctorBatch ahead;
    ahead.swap(m_nextPart);
    if (i < batch.size()) {
        // The rest goes first when the GUI thread comes back to results;
        // nothing newer is handed over before it, as the batch is not yet
        // consumed. What was posted to the next part leads it.
        auto rest = std::make_unique<FunctorBatch>();
        rest->reserve(ahead.size() + batch.size() - i);
        for (FunctorPtr& f : ahead)
            rest->push_back(std::move(f));
        ahead.clear();
        for (size_t k = i; k < batch.size(); ++k)
            if (batch[k])
                rest->push_back(std::move(batch[k]));
        batch.resize(i);
        // The rest waits from now: a part taken up within a tick is work
        // in progress, not congestion. (No lock: see m_handedOverAt.)
        m_handedOverAt.store(m_clock ? m_clock() : SteadyMicros());
        if (!m_shuttingDown.load() && !rest->empty()) {
            m_deliver(std::move(rest));
            return;
        }
    }
    for (FunctorPtr& f : ahead)
        PostFunctor(std::move(f));
    m_consumed.store(true);
}

void FunctorQueue::PostToNextPart(FunctorPtr functor)
{
    if (!functor)
        return;
    if (m_executingBatch == 0) {
        PostFunctor(std::move(functor));
        return;
    }
    functor->Stamp(m_executingWriter, 0);
    m_nextPart.push_back(std::move(functor));
}

int64_t RecentCost::Start()
{
    return SteadyMicros();
}

void RecentCost::Finish(int64_t start)
{
    const int64_t cost = std::max<int64_t>(Start() - start, 0);
    m_micros = std::max(cost, m_micros - m_micros / 8);
}

void FunctorQueue::HandleEvent(NetworkEvent& event)
{
    if (FunctorBatch* batch = event.Batch())
        Execute(*batch);
}

}  // namespace IComm
