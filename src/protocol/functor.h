// Results of the network threads on their way to the GUI thread.
//
// Every result that must change the object tree is wrapped in a
// ProxyFunctor, queued in the FunctorQueue by the listener thread or a
// device worker, and handed every 25 ms in one batch (a NetworkEvent) to the
// GUI thread, which executes the functors in order. A newer functor for the
// same target replaces the oldest waiting one and takes its place in the
// queue, except exec-always functors, which never replace and are never
// replaced. Under congestion the batch
// shrinks and metering results of unselected devices are shed.
#pragma once

#include "gum/name.h"
#include "gum/path.h"
#include "protocol/clock.h"

#include <wx/event.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace gum {
class Proxy;
}

namespace IComm {

// Functor kinds.
enum : int {
    kFunctorFirst = 0,  // goes first in a batch (adding a device)
    kFunctorOrdinary = 1,
    kFunctorMetering = 2,  // may be dropped under load
};

class ProxyFunctor {
public:
    ProxyFunctor(const gum::Path& target, int kind) : m_target(target), m_kind(kind) {}
    virtual ~ProxyFunctor();
    ProxyFunctor(const ProxyFunctor&) = delete;
    ProxyFunctor& operator=(const ProxyFunctor&) = delete;

    // Applies the result in the GUI thread.
    virtual void operator()() = 0;
    // Whether `other` is a result for the same target: never for an
    // exec-always functor; otherwise the targets match (wildcards count,
    // names are compared as written). The queue's index relies on exactly
    // this rule, so it is not meant to be changed by subclasses.
    bool IsSameTarget(const ProxyFunctor& other) const;
    // Whether `newer`, queued for this functor's target, would write exactly
    // what this one writes. The queue then keeps this one where it waits
    // instead of replacing it at the back: amplifiers repeat their values
    // in every beacon, and a result moved to the back at every repetition
    // would never reach the front of a congested queue.
    virtual bool SameResult(const ProxyFunctor& newer) const
    {
        (void)newer;
        return false;
    }
    // How long executing it is expected to take (microseconds): a batch
    // with a time budget starts it only when that still fits.
    virtual int64_t ExpectedMicros() const { return 0; }

    const gum::Path& Target() const { return m_target; }
    int Kind() const { return m_kind; }
    gum::Proxy* Writer() const { return m_writer; }
    uint64_t Origin() const { return m_origin; }
    bool ExecAlways() const { return m_execAlways; }
    // When the result was decoded (steady clock, microseconds): set with
    // the writer and origin as it is queued, which the decoding does at
    // once.
    int64_t DecodedAt() const { return m_decodedAt; }
    // The id of the amplifier's report the result was decoded from (0: none
    // or a meter reading); set by the decoding before it is queued.
    uint32_t ReportId() const { return m_reportId; }
    void SetReportId(uint32_t id) { m_reportId = id; }
    // Set when the functor is queued.
    void Stamp(gum::Proxy* writer, uint64_t origin)
    {
        m_writer = writer;
        m_origin = origin;
        m_decodedAt = SteadyMicros();
    }

protected:
    gum::Path m_target;
    int m_kind;
    gum::Proxy* m_writer = nullptr;
    uint64_t m_origin = 0;
    int64_t m_decodedAt = 0;
    uint32_t m_reportId = 0;
    bool m_execAlways = false;
};

class ProxyFunctorExecAlways : public ProxyFunctor {
public:
    ProxyFunctorExecAlways(const gum::Path& target, int kind) : ProxyFunctor(target, kind)
    {
        m_execAlways = true;
    }
};

// The expected cost of one kind of result whose work is large and varies
// with the tree (an access block walks every lock of its amplifier): the
// longest recent time it took, forgotten slowly (an eighth at each run),
// on the steady clock the batch budget is measured with (the thread's own
// processor time costs a system call on some machines). Such a result
// reports it as its ExpectedMicros, so that a batch with a time budget does
// not start it where it would overrun the budget. GUI thread only.
class RecentCost {
public:
    int64_t Expected() const { return m_micros; }
    // The steady clock now; hand it to Finish after the work.
    static int64_t Start();
    void Finish(int64_t start);

private:
    int64_t m_micros = 0;
};

using FunctorPtr = std::unique_ptr<ProxyFunctor>;
using FunctorBatch = std::vector<FunctorPtr>;

namespace Command {
// Logs a warning in the GUI thread when executed.
class log_special_warning : public ProxyFunctorExecAlways {
public:
    explicit log_special_warning(const wxString& text)
        : ProxyFunctorExecAlways(gum::Path(), kFunctorOrdinary),
          m_text(text)
    {}
    void operator()() override;
    const wxString& Text() const { return m_text; }

private:
    wxString m_text;
};
}  // namespace Command

// Whether two targets match: equal component counts unless the shorter
// ends in a recursive "*"; components equal or either "*"; properties equal
// or either "*". Variables are compared as written (no resolution), so any
// thread may call this.
bool TargetsMatch(const gum::Path& a, const gum::Path& b);

// One batch of functors for the GUI thread. Owns the batch; functors left
// in it when it is destroyed are destroyed unexecuted.
class NetworkEvent : public wxEvent {
public:
    explicit NetworkEvent(std::unique_ptr<FunctorBatch> batch = nullptr);
    NetworkEvent(const NetworkEvent& other);  // copies carry no batch
    wxEvent* Clone() const override { return new NetworkEvent(*this); }
    FunctorBatch* Batch() const { return m_batch.get(); }

private:
    std::shared_ptr<FunctorBatch> m_batch;
};

wxDECLARE_EVENT(EVT_NETWORK, NetworkEvent);

// The listener's functor queue and its adaptive flush.
class FunctorQueue {
public:
    // Receives each batch formed by a flush (in the flushing thread).
    using Deliver = std::function<void(std::unique_ptr<FunctorBatch>)>;

    explicit FunctorQueue(Deliver deliver);
    ~FunctorQueue();
    FunctorQueue(const FunctorQueue&) = delete;
    FunctorQueue& operator=(const FunctorQueue&) = delete;

    // A deliverer that queues a NetworkEvent to `handler` (thread-safe).
    static Deliver ToHandler(wxEvtHandler* handler);

    // Guards the queue and the flush state.
    std::mutex& Mutex() { return m_mutex; }

    // Caller holds Mutex(): stamps the functor with the writer proxy and
    // origin in force; it replaces the oldest waiting functor with the same
    // target in that one's place, or else goes to the back. Destroys it
    // unqueued once shutting down.
    void QueueFunctor(FunctorPtr functor);
    // Takes Mutex() and queues.
    void PostFunctor(FunctorPtr functor);

    // Caller holds Mutex(): the writer proxy and decoding origin stamped
    // into functors queued from now on.
    void SetWriter(gum::Proxy* writer) { m_writer = writer; }
    gum::Proxy* Writer() const { return m_writer; }
    void SetOrigin(uint64_t origin) { m_origin = origin; }
    uint64_t Origin() const { return m_origin; }

    // The selected device's element name (GUI thread, any time): its
    // results go first and its metering is never shed.
    void SetSelectedDevice(gum::PathName name);
    // Whether `device` (an element name below /Global/Project/Devices) is
    // the selected device; any thread.
    bool IsSelectedDeviceName(gum::PathName device) const;

    // Functors queued from now on are destroyed unexecuted.
    void SetShuttingDown();

    // One 25 ms tick (listener thread): updates the load, sheds metering
    // of unselected devices when the share is 10 % or less, and hands at
    // most one batch to the GUI thread at a time. `targetGone` tells
    // whether the GUI target is going away (then nothing happens).
    //
    // The load measures work the GUI thread leaves waiting: it rises by 3
    // at a tick that finds the part of a batch last handed over still
    // unfinished a whole tick after it was handed over, and falls by 1 at
    // every other tick. A batch executed in several parts, each taken up
    // within a tick of the one before it, is work in progress, not
    // congestion. Meter readings dropped are counted; the first drop of a
    // congestion episode (which ends when the load is back at 0) puts the
    // warning "message queue overflow" with the count dropped so far at
    // the front of the next batch.
    //
    // Returns whether the queue needs the next tick: false once nothing is
    // waiting, the GUI thread has finished the last batch and the load is
    // 0, when a tick would change nothing. The queue then sleeps until a
    // functor is queued, which calls the wake hook (SetWake) so that the
    // ticks start again; an idle program thus does not wake every 25 ms.
    bool Flush(const std::function<bool()>& targetGone = {});
    // The call that restarts the ticks when a functor is queued into the
    // sleeping queue. It runs in the queueing thread with Mutex() held, once
    // per sleep, so it must only hand the restart to the flushing thread
    // (without the hook the caller of Flush keeps ticking). Set before the
    // flushes begin.
    void SetWake(std::function<void()> wake);
    // Whether the queue sleeps (take Mutex() for a consistent view).
    bool Asleep() const { return m_asleep; }
    // The clock of hand-over times (microseconds; steady clock by default)
    // and the length of one tick. Set before the flushes begin.
    void SetClock(std::function<int64_t()> clock);
    void SetTickMicros(int64_t micros) { m_tickMicros = std::max<int64_t>(micros, 1); }

    // GUI thread: executes a batch in order, then marks it consumed. With a
    // time budget, it stops before a functor once the batch has spent the
    // budget, or would spend it with that functor's expected time (the
    // first functor always runs): the functors left are handed over again
    // (Deliver) as the next batch, ahead of anything queued since, and the
    // batch counts as consumed once they have run. The GUI thread thus
    // handles its other events between the parts of a large batch.
    void Execute(FunctorBatch& batch);
    // GUI thread: a result that needs no place among the results already
    // waiting (one that adds devices found, which have no results yet).
    // Posted while a batch executes, it runs first in the batch's next part
    // when the batch runs out of time, and is queued (PostFunctor) when the
    // batch ends; posted outside a batch it is queued at once. A batch
    // executed in several parts thus takes such work up in each part, not
    // only once per batch handed over.
    void PostToNextPart(FunctorPtr functor);
    // GUI thread: the time budget of one batch in microseconds (0: a batch
    // is executed whole) and the clock it is measured with (steady clock
    // by default).
    void SetBatchBudget(int64_t micros, std::function<int64_t()> clock = {});
    // GUI thread: a result decoded from a report is skipped when `older`
    // says that report (origin, report id, decoding time) is older than a
    // change this program has sent since. Set before the first batch.
    void SetStaleReportCheck(std::function<bool(uint64_t, uint32_t, int64_t)> older)
    {
        m_staleReport = std::move(older);
    }
    void HandleEvent(NetworkEvent& event);

    // The origin of the functor being executed (GUI thread).
    uint64_t ExecutingOrigin() const { return m_executingOrigin; }
    // When the functor being executed was decoded (GUI thread; steady
    // clock, microseconds).
    int64_t ExecutingDecodedAt() const { return m_executingDecodedAt; }
    // GUI thread: a number of the batch being executed, new for each
    // batch; 0 outside Execute.
    uint64_t ExecutingBatch() const { return m_executingBatch; }
    // GUI thread: when the batch being executed began (steady clock, in
    // microseconds).
    int64_t ExecutingSinceMicros() const { return m_executingSince; }

    // State for diagnostics and tests (take Mutex() for a consistent view).
    unsigned Load() const { return m_load; }
    bool Consumed() const { return m_consumed.load(); }
    size_t Size() const { return m_entries.size(); }
    // Whether the warning of the current congestion episode has been put
    // into a batch.
    bool OverflowLogged() const { return m_episodeLogged; }
    // Functors dropped so far: metering results shed under load, and
    // results replaced by a newer one for the same target.
    uint64_t ShedCount() const { return m_shedCount; }
    // Congestion episodes in which meter readings were dropped.
    uint64_t OverflowEpisodes() const { return m_episodes; }
    uint64_t ReplacedCount() const { return m_replacedCount; }
    // The share in percent that a flush at load `load` sends.
    static unsigned ShareForLoad(unsigned load);

private:
    struct Entry {
        FunctorPtr functor;
        uint64_t serial;
        bool irregular;  // target with a wildcard or a variable: found by scanning
    };
    using List = std::list<Entry>;
    // Targets compare without their recursive flag.
    struct PathKeyEqual {
        bool operator()(const gum::Path& a, const gum::Path& b) const
        {
            return a.GetProperty() == b.GetProperty() && a.GetComponents() == b.GetComponents();
        }
    };
    // Name hashes are addresses; mixing them spreads keys that differ in
    // one component over the buckets.
    struct PathKeyHash {
        size_t operator()(const gum::Path& p) const
        {
            uint64_t h = Mix(p.GetProperty().Hash());
            for (gum::PathName c : p.GetComponents())
                h = Mix(h ^ c.Hash());
            return static_cast<size_t>(h);
        }
        static uint64_t Mix(uint64_t x)
        {
            x += 0x9E3779B97F4A7C15ull;
            x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
            x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
            return x ^ (x >> 31);
        }
    };

    static bool IsIrregular(const gum::Path& target);
    bool IsSelectedDevice(const gum::Path& target) const;
    void Unlink(List::iterator it);
    // Whether an exec-always functor whose target matches `target` waits
    // behind `victim`.
    bool AlwaysWaitsBehind(List::iterator victim, const gum::Path& target) const;
    FunctorPtr Take(List::iterator it);
    void SweepEmptyKeys();

    Deliver m_deliver;
    std::mutex m_mutex;
    List m_entries;
    // Regular targets (no wildcard, no variable) of replaceable functors,
    // oldest first per key; irregular ones are scanned.
    // A key whose list has emptied stays (with its capacity) for the next
    // result of that target, so the steady flow of results allocates
    // nothing here; empty keys are swept when there are very many.
    std::unordered_map<gum::Path, std::vector<List::iterator>, PathKeyHash, PathKeyEqual> m_index;
    size_t m_emptyKeys = 0;
    // Nodes of taken entries, reused by the next functors queued.
    List m_spare;
    std::vector<List::iterator> m_irregular;
    // Exec-always functors waiting, by regular target, and how many with
    // irregular targets wait.
    std::unordered_map<gum::Path, size_t, PathKeyHash, PathKeyEqual> m_alwaysWaiting;
    size_t m_irregularAlways = 0;
    uint64_t m_serial = 0;
    std::atomic<bool> m_consumed{true};
    unsigned m_load = 0;
    // When the part of the outstanding batch now waiting (or running) was
    // handed to the GUI thread (m_clock). The GUI thread sets it for the
    // rest of a batch without taking Mutex(): the listener thread holds
    // that while it decodes and forms batches, and a GUI thread queued
    // behind it lost processor time to each wake-up that found it taken
    // again (up to 1.4 ms a part in the 1,024-amplifier run).
    std::atomic<int64_t> m_handedOverAt{0};
    int64_t m_tickMicros = 25'000;
    std::function<int64_t()> m_clock;
    // The congestion episode: readings dropped in it, whether its warning
    // has gone out; the count of episodes with drops.
    uint64_t m_episodeDropped = 0;
    bool m_episodeLogged = false;
    uint64_t m_episodes = 0;
    uint64_t m_batchesFormed = 0;
    uint64_t m_shedCount = 0;
    uint64_t m_replacedCount = 0;
    std::atomic<bool> m_shuttingDown{false};  // set under Mutex(), read by Execute without it
    // The last flush found nothing to do and asked for no further tick.
    bool m_asleep = false;
    std::function<void()> m_wake;
    gum::Proxy* m_writer = nullptr;
    uint64_t m_origin = 0;
    uint64_t m_executingOrigin = 0;
    gum::Proxy* m_executingWriter = nullptr;
    FunctorBatch m_nextPart;  // PostToNextPart during the batch executing (GUI thread)
    int64_t m_executingDecodedAt = 0;
    uint64_t m_executingBatch = 0;
    int64_t m_executingSince = 0;
    uint64_t m_batchSerial = 0;
    int64_t m_batchBudget = 0;
    std::function<int64_t()> m_batchClock;
    std::function<bool(uint64_t, uint32_t, int64_t)> m_staleReport;
    mutable std::mutex m_selectedMutex;
    gum::PathName m_selected;
};

}  // namespace IComm
