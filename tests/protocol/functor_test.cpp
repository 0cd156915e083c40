// The hand-over of results to the GUI thread: replacement in the queue,
// exec-always functors, the adaptive flush with its load and shedding.
#include "protocol/functor.h"
#include "protocol/functors.h"

#include "gum/name.h"
#include "gum/path.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <climits>
#include <deque>
#include <functional>
#include <future>
#include <thread>
#include <set>
#include <string>
#include <vector>

using namespace IComm;

namespace {

struct Log {
    std::vector<std::string> executed;
    int destroyed = 0;
};

class Note : public ProxyFunctor {
public:
    Note(Log& log, std::string name, const gum::Path& target, int kind = kFunctorOrdinary)
        : ProxyFunctor(target, kind),
          m_log(log),
          m_name(std::move(name))
    {}
    ~Note() override { ++m_log.destroyed; }
    void operator()() override { m_log.executed.push_back(m_name); }

private:
    Log& m_log;
    std::string m_name;
};

class AlwaysNote : public ProxyFunctorExecAlways {
public:
    AlwaysNote(Log& log, std::string name, const gum::Path& target)
        : ProxyFunctorExecAlways(target, kFunctorOrdinary),
          m_log(log),
          m_name(std::move(name))
    {}
    ~AlwaysNote() override { ++m_log.destroyed; }
    void operator()() override { m_log.executed.push_back(m_name); }

private:
    Log& m_log;
    std::string m_name;
};

gum::Path Dev(const char* device, const char* element, const char* property)
{
    gum::Path p = gum::DevicesPath;
    p.Append(gum::Intern(device));
    p += gum::Path(element, property);
    return p;
}

// The queue's clock, moved by the test: a flush through it comes one tick
// (25 ms) after the one before.
struct Ticks {
    int64_t now = 0;
    void Attach(FunctorQueue& q)
    {
        q.SetClock([this] { return now; });
    }
    void Flush(FunctorQueue& q)
    {
        now += 25'000;
        q.Flush();
    }
};

// Collects the batches a flush hands over, standing for the GUI thread.
struct Gui {
    std::vector<std::unique_ptr<FunctorBatch>> batches;
    FunctorQueue::Deliver Deliver()
    {
        return [this](std::unique_ptr<FunctorBatch> b) { batches.push_back(std::move(b)); };
    }
    // Executes the newest batch.
    void Handle(FunctorQueue& q)
    {
        ASSERT_FALSE(batches.empty());
        q.Execute(*batches.back());
    }
};

TEST(FunctorQueue, NewerReplacesOldestWithTheSameTarget)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    const gum::Path gain = Dev("0x1", "Audio/Inputs/In A/Gain", "Gain");
    q.PostFunctor(std::make_unique<Note>(log, "gain 1", gain));
    q.PostFunctor(std::make_unique<Note>(log, "mute", Dev("0x1", "Audio/Inputs/In A/Mute", "Mute")));
    q.PostFunctor(std::make_unique<Note>(log, "gain 2", gain));
    q.PostFunctor(std::make_unique<Note>(log, "other device", Dev("0x2", "Audio/Inputs/In A/Gain", "Gain")));
    EXPECT_EQ(log.destroyed, 1);
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);
    gui.Handle(q);
    // The newer one waits in the place of the one it replaced.
    EXPECT_EQ(log.executed, (std::vector<std::string>{"gain 2", "mute", "other device"}));

    // Only the oldest match goes: a wildcard target queued first is replaced,
    // the exact one behind it stays.
    log.executed.clear();
    gum::Path any = Dev("0x1", "Audio/Inputs/In A/Gain", "*");
    q.PostFunctor(std::make_unique<Note>(log, "any", any));
    q.PostFunctor(std::make_unique<Note>(log, "exact", gain));  // replaces "any"
    q.PostFunctor(std::make_unique<Note>(log, "exact again", gain));
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"exact again"}));
}

// An exec-always result for the target queued after the replaced one keeps
// the newer one behind it: the newest value is written last.
TEST(FunctorQueue, ExecAlwaysNeitherReplacesNorIsReplaced)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    const gum::Path version = Dev("0x1", "About/Version", "ARM");
    q.PostFunctor(std::make_unique<Note>(log, "plain", version));
    q.PostFunctor(std::make_unique<AlwaysNote>(log, "always 1", version));
    q.PostFunctor(std::make_unique<AlwaysNote>(log, "always 2", version));
    q.PostFunctor(std::make_unique<Note>(log, "plain 2", version));
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"always 1", "always 2", "plain 2"}));
}

TEST(FunctorQueue, StampsWriterAndOrigin)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    auto* writer = reinterpret_cast<gum::Proxy*>(0x1000);
    uint64_t seen = 0;
    class OriginProbe : public ProxyFunctor {
    public:
        OriginProbe(FunctorQueue& q, uint64_t& seen) : ProxyFunctor(gum::Path("/X"), 1), m_q(q), m_seen(seen)
        {}
        void operator()() override { m_seen = m_q.ExecutingOrigin(); }
        FunctorQueue& m_q;
        uint64_t& m_seen;
    };
    {
        std::lock_guard<std::mutex> lock(q.Mutex());
        q.SetWriter(writer);
        q.SetOrigin(0x1F);
        q.QueueFunctor(std::make_unique<OriginProbe>(q, seen));
        q.SetOrigin(0);
    }
    q.PostFunctor(std::make_unique<Note>(log, "later", gum::Path("/Y")));
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);
    EXPECT_EQ((*gui.batches[0])[0]->Writer(), writer);
    EXPECT_EQ((*gui.batches[0])[0]->Origin(), 0x1Fu);
    EXPECT_EQ((*gui.batches[0])[1]->Origin(), 0u);
    gui.Handle(q);
    EXPECT_EQ(seen, 0x1Fu);
    EXPECT_EQ(q.ExecutingOrigin(), 0u);
}

TEST(FunctorQueue, WholeQueueAtLoadZeroInPriorityOrder)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    q.SetSelectedDevice(gum::Intern("0x2"));
    q.PostFunctor(std::make_unique<Note>(log, "a", Dev("0x1", "Audio", "A")));
    q.PostFunctor(std::make_unique<Note>(log, "selected 1", Dev("0x2", "Audio", "A")));
    q.PostFunctor(std::make_unique<Note>(log, "first", Dev("0x3", "About", "Online"), kFunctorFirst));
    q.PostFunctor(std::make_unique<Note>(log, "b", Dev("0x1", "Audio", "B"), kFunctorMetering));
    q.PostFunctor(std::make_unique<Note>(log, "selected 2", Dev("0x2", "Audio", "B"), kFunctorMetering));
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"first", "selected 1", "selected 2", "a", "b"}));
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(q.Load(), 0u);
}

// A functor that takes `spend` microseconds of the test's clock and says
// it expects to take `expected`.
class Timed : public Note {
public:
    Timed(Log& log, std::string name, int64_t& clock, int64_t spend, int64_t expected = 0)
        : Note(log, std::move(name), gum::Path("/" + name)),
          m_clock(clock),
          m_spend(spend),
          m_expected(expected)
    {}
    void operator()() override
    {
        Note::operator()();
        m_clock += m_spend;
    }
    int64_t ExpectedMicros() const override { return m_expected; }

private:
    int64_t& m_clock;
    int64_t m_spend, m_expected;
};

TEST(FunctorQueue, StalledGuiRaisesTheLoadShedsMeteringAndWarnsOncePerEpisode)
{
    Log log;
    Gui gui;
    Ticks ticks;
    FunctorQueue q(gui.Deliver());
    ticks.Attach(q);
    q.SetSelectedDevice(gum::Intern("0x2"));
    q.PostFunctor(std::make_unique<Note>(log, "posted", Dev("0x1", "Audio", "A")));
    ticks.Flush(q);  // tick 0: an event goes out at load 0
    ASSERT_EQ(gui.batches.size(), 1u);

    for (int tick = 1; tick <= 40; ++tick) {
        // Every tick brings metering of both devices and one parameter.
        q.PostFunctor(
            std::make_unique<Note>(log, "meter other", Dev("0x1", "Meter", "Peak"), kFunctorMetering));
        q.PostFunctor(
            std::make_unique<Note>(log, "meter selected", Dev("0x2", "Meter", "Peak"), kFunctorMetering));
        q.PostFunctor(std::make_unique<Note>(log, "param " + std::to_string(tick),
                                             Dev("0x1", "Param", std::to_string(tick).c_str())));
        ticks.Flush(q);
        EXPECT_EQ(q.Load(), std::min(3u * tick, 120u)) << tick;
        const bool shed = tick >= 36;  // load 108 and above: share 10 % or less
        // Meters replace their predecessors; parameters accumulate.
        EXPECT_EQ(q.Size(), shed ? 1u + tick : 2u + tick) << tick;
    }
    EXPECT_EQ(gui.batches.size(), 1u);  // nothing more while one is outstanding
    EXPECT_EQ(q.ShedCount(), 5u);       // the other device's reading of ticks 36 to 40
    EXPECT_FALSE(q.OverflowLogged());   // no batch to carry the warning yet

    gui.Handle(q);
    ticks.Flush(q);  // load 119, share 0: only the warning, with the count
    EXPECT_EQ(q.Load(), 119u);
    ASSERT_EQ(gui.batches.size(), 2u);
    ASSERT_EQ(gui.batches[1]->size(), 1u);
    auto* warning = dynamic_cast<Command::log_special_warning*>((*gui.batches[1])[0].get());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->Text(), "message queue overflow: 5 meter readings dropped");
    EXPECT_TRUE(q.OverflowLogged());
    {
        wxLogNull quiet;
        gui.Handle(q);
    }
    ticks.Flush(q);  // load 118, share 1 %: 1 % of 41 is no functor yet
    EXPECT_EQ(q.Load(), 118u);
    EXPECT_EQ(q.Size(), 41u);

    // As the load falls the queue drains; no parameter was lost. Meters of
    // the other device dropped at every tick of the same episode bring no
    // second warning.
    for (int tick = 0; tick < 200 && q.Size() > 0; ++tick) {
        q.PostFunctor(
            std::make_unique<Note>(log, "meter other", Dev("0x1", "Meter", "Peak"), kFunctorMetering));
        const size_t before = gui.batches.size();
        ticks.Flush(q);
        if (gui.batches.size() > before)
            gui.Handle(q);
    }
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_GT(q.ShedCount(), 5u);
    auto warnings = [&] {
        int n = 0;
        for (const auto& b : gui.batches)
            for (const auto& f : *b)
                n += dynamic_cast<Command::log_special_warning*>(f.get()) != nullptr;
        return n;
    };
    int params = 0, selectedMeters = 0;
    for (const std::string& e : log.executed) {
        params += e.rfind("param ", 0) == 0;
        selectedMeters += e == "meter selected";
    }
    EXPECT_EQ(params, 40);
    EXPECT_EQ(selectedMeters, 1);
    EXPECT_EQ(warnings(), 1);
    EXPECT_EQ(q.OverflowEpisodes(), 1u);

    // Back at load 0 the episode is over: a stall that drops nothing warns
    // of nothing; the next one that drops readings warns again.
    for (int tick = 0; tick < 200 && q.Load() > 0; ++tick)
        ticks.Flush(q);
    ASSERT_EQ(q.Load(), 0u);
    auto stall = [&](bool metering) {
        q.PostFunctor(std::make_unique<Note>(log, "posted", Dev("0x1", "Audio", "A")));
        ticks.Flush(q);
        for (int tick = 0; tick < 40; ++tick) {
            if (metering)
                q.PostFunctor(std::make_unique<Note>(log, "meter other", Dev("0x1", "Meter", "Peak"),
                                                     kFunctorMetering));
            ticks.Flush(q);
        }
        wxLogNull quiet;
        for (int tick = 0; tick < 400 && (q.Load() > 0 || !q.Consumed()); ++tick) {
            if (!q.Consumed())
                gui.Handle(q);
            ticks.Flush(q);
        }
    };
    stall(false);
    EXPECT_EQ(warnings(), 1);
    stall(true);
    EXPECT_EQ(warnings(), 2);
    EXPECT_EQ(q.OverflowEpisodes(), 2u);
}

// With a wake hook the queue asks for no tick while a tick would do nothing
// (nothing waiting, the last batch executed, load 0); the first functor
// queued then calls the hook, once. Without the hook every flush asks for
// the next tick, as before.
TEST(FunctorQueue, SleepsWhileIdleAndTheFirstResultWakesItOnce)
{
    Log log;
    Gui gui;
    Ticks t;
    FunctorQueue q(gui.Deliver());
    t.Attach(q);
    int wakes = 0;
    q.SetWake([&] { ++wakes; });
    auto flush = [&] {
        t.now += 25'000;
        return q.Flush();
    };
    EXPECT_FALSE(flush());
    EXPECT_TRUE(q.Asleep());
    EXPECT_EQ(wakes, 0);

    q.PostFunctor(std::make_unique<Note>(log, "a", Dev("0x1", "Gain", "Gain")));
    q.PostFunctor(std::make_unique<Note>(log, "b", Dev("0x1", "Mute", "Mute")));
    EXPECT_EQ(wakes, 1);
    EXPECT_FALSE(q.Asleep());
    EXPECT_TRUE(flush());  // hands over a and b
    ASSERT_EQ(gui.batches.size(), 1u);
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(flush());

    // A stalled GUI thread leaves load: the ticks go on until it has worn
    // off, one per tick.
    q.PostFunctor(std::make_unique<Note>(log, "c", Dev("0x1", "Gain", "Gain")));
    EXPECT_EQ(wakes, 2);
    EXPECT_TRUE(flush());  // handed over
    EXPECT_TRUE(flush());  // outstanding a whole tick: load 3
    EXPECT_TRUE(flush());  // and another: 6
    EXPECT_EQ(q.Load(), 6u);
    gui.Handle(q);
    int ticks = 0;
    while (flush())
        ++ticks;
    EXPECT_EQ(ticks, 5);  // 6 -> 1; the sixth tick reaches 0 and sleeps
    EXPECT_EQ(q.Load(), 0u);
    EXPECT_EQ(wakes, 2);

    // No hook: the caller keeps ticking.
    FunctorQueue plain(gui.Deliver());
    EXPECT_TRUE(plain.Flush());
    EXPECT_FALSE(plain.Asleep());
}

// A batch executed in parts, each taken up within a tick of the one
// before, is work in progress: the load stays at 0 and nothing is shed,
// however many ticks the parts of one batch span. A part left for longer
// than a tick is congestion.
TEST(FunctorQueue, ABatchInPartsIsNoCongestion)
{
    struct Case {
        const char* name;
        int64_t pickupDelay;  // after a part's hand-over, the GUI thread takes it up
        int rounds;
        int64_t roundMicros;  // a round: eleven results queued, then this long
        bool congested;
    };
    const Case cases[] = {
        // Eleven results of 2 ms each, one of them a meter of another
        // device: a batch of about six parts spanning four ticks or more,
        // each part taken up 15 ms after its hand-over.
        {"parts taken up within a tick", 15'000, 40, 150'000, false},
        // Parts taken up only 80 ms after their hand-over (other events
        // keep the GUI thread busy): the load climbs until meters are shed.
        {"parts left for longer than a tick", 80'000, 80, 25'000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        int64_t now = 0;
        // The parts handed over, with the time of their hand-over.
        std::deque<std::pair<int64_t, std::unique_ptr<FunctorBatch>>> parts;
        FunctorQueue q([&](std::unique_ptr<FunctorBatch> b) { parts.emplace_back(now, std::move(b)); });
        q.SetClock([&] { return now; });
        q.SetBatchBudget(4'000, [&] { return now; });
        q.SetSelectedDevice(gum::Intern("0x2"));
        // The listener flushes every 25 ms.
        int64_t nextTick = 25'000;
        unsigned highest = 0;
        for (int round = 0; round < c.rounds; ++round) {
            for (int i = 0; i < 10; ++i)
                q.PostFunctor(std::make_unique<Timed>(log, "r" + std::to_string(i), now, 2'000));
            q.PostFunctor(
                std::make_unique<Note>(log, "meter other", Dev("0x1", "Meter", "Peak"), kFunctorMetering));
            const int64_t until = now + c.roundMicros;
            while (now < until) {
                const int64_t pickup = parts.empty() ? INT64_MAX : parts.front().first + c.pickupDelay;
                if (nextTick <= pickup) {
                    now = nextTick;
                    nextTick += 25'000;
                    q.Flush();
                    highest = std::max(highest, q.Load());
                } else {
                    now = pickup;
                    auto part = std::move(parts.front().second);
                    parts.pop_front();
                    q.Execute(*part);
                }
            }
        }
        if (c.congested) {
            EXPECT_GE(highest, 108u);
            EXPECT_GT(q.ShedCount(), 0u);
        } else {
            EXPECT_EQ(highest, 0u);
            EXPECT_EQ(q.ShedCount(), 0u);
            EXPECT_EQ(std::count(log.executed.begin(), log.executed.end(), "meter other"), c.rounds);
        }
    }
}

// Congested, with the selected device's meters alone more than a batch can
// take: another device's result still gets through within two batches.
TEST(FunctorQueue, SelectedStreamDoesNotStarveOtherDevices)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    q.SetSelectedDevice(gum::Intern("0x2"));
    auto meters = [&] {
        for (int m = 0; m < 20; ++m)
            q.PostFunctor(std::make_unique<Note>(log, "meter", Dev("0x2", "Meter", std::to_string(m).c_str()),
                                                 kFunctorMetering));
    };
    Ticks ticks;
    ticks.Attach(q);
    meters();
    ticks.Flush(q);
    for (int i = 0; i < 34; ++i)
        ticks.Flush(q);  // unconsumed: load 102, share 15 %
    gui.Handle(q);
    q.PostFunctor(std::make_unique<Note>(log, "online 0x1", Dev("0x1", "About", "Online")));
    log.executed.clear();
    for (int tick = 0; tick < 4; ++tick) {
        meters();
        const size_t before = gui.batches.size();
        q.Flush();
        ASSERT_EQ(gui.batches.size(), before + 1) << tick;
        EXPECT_LT(gui.batches.back()->size(), 20u) << tick;  // still congested
        gui.Handle(q);
    }
    EXPECT_NE(std::find(log.executed.begin(), log.executed.end(), "online 0x1"), log.executed.end());
}

// A GUI that left one event unhandled for eleven ticks (load 33), then
// handled it; two empty ticks later the load is 31.
void StallToLoadThirtyOne(FunctorQueue& q, Gui& gui, Log& log, Ticks& ticks)
{
    ticks.Attach(q);
    q.PostFunctor(std::make_unique<Note>(log, "x", Dev("0x1", "A", "x")));
    ticks.Flush(q);
    for (int i = 0; i < 11; ++i)
        ticks.Flush(q);  // unconsumed
    EXPECT_EQ(q.Load(), 33u);
    gui.Handle(q);
    q.Flush();
    q.Flush();  // empty queue: 32, 31
    EXPECT_EQ(q.Load(), 31u);
    log.executed.clear();
}

TEST(FunctorQueue, QuotaAtLoadThirty)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    Ticks ticks;
    StallToLoadThirtyOne(q, gui, log, ticks);
    for (int i = 0; i < 200; ++i)
        q.PostFunctor(std::make_unique<Note>(log, "n", Dev("0x1", "A", std::to_string(i).c_str())));
    q.Flush();
    EXPECT_EQ(q.Load(), 30u);
    EXPECT_EQ(FunctorQueue::ShareForLoad(30), 75u);
    ASSERT_EQ(gui.batches.size(), 2u);
    EXPECT_EQ(gui.batches[1]->size(), 150u);
    EXPECT_EQ(q.Size(), 50u);
}

// A result carrying a value: an equal value for the same target is the
// same result.
class Reading : public ProxyFunctor {
public:
    Reading(Log& log, std::string name, int value)
        : ProxyFunctor(Dev("0x1", "A", name.c_str()), kFunctorOrdinary),
          m_log(log),
          m_name(std::move(name)),
          m_value(value)
    {}
    void operator()() override { m_log.executed.push_back(m_name + "=" + std::to_string(m_value)); }
    bool SameResult(const ProxyFunctor& newer) const override
    {
        const auto* o = dynamic_cast<const Reading*>(&newer);
        return o != nullptr && o->Target() == Target() && o->m_value == m_value;
    }

private:
    Log& m_log;
    std::string m_name;
    int m_value;
};

TEST(FunctorQueue, AnIdenticalResultKeepsTheWaitingOnesPlace)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 1));
    q.PostFunctor(std::make_unique<Reading>(log, "gain", 5));
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 1));  // the same: stays in front
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"mute=1", "gain=5"}));

    // Another value replaces it in its place.
    log.executed.clear();
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 1));
    q.PostFunctor(std::make_unique<Reading>(log, "gain", 5));
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 0));
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"mute=0", "gain=5"}));
}

TEST(FunctorQueue, EveryReportedValueReachesACongestedGui)
{
    // The GUI takes three quarters of the queue per tick (load 30) while
    // every tick the amplifiers report the same 200 targets again, with the
    // same values or with new ones (meters): each target is executed within
    // two ticks, and in turn from then on.
    for (const bool newValues : {false, true}) {
        SCOPED_TRACE(newValues ? "new values" : "the same values");
        Log log;
        Gui gui;
        FunctorQueue q(gui.Deliver());
        Ticks ticks;
        StallToLoadThirtyOne(q, gui, log, ticks);
        std::set<std::string> seen, seenLater;
        for (int tick = 0; tick < 6; ++tick) {
            for (int i = 0; i < 200; ++i)
                q.PostFunctor(
                    std::make_unique<Reading>(log, std::to_string(i), newValues ? i + 1000 * tick : i));
            q.Flush();
            gui.Handle(q);
            for (const std::string& e : log.executed)
                (tick < 2 ? seen : seenLater).insert(e.substr(0, e.find('=')));
            log.executed.clear();
        }
        EXPECT_EQ(seen.size(), 200u);
        EXPECT_EQ(seenLater.size(), 200u);
    }
}

TEST(FunctorQueue, ResultsOfEqualValuesAreTheSameResult)
{
    using namespace Command;
    const gum::Path mute = Dev("0x1", "Audio/Inputs/In A/Mute", "Mute");
    const gum::Path gain = Dev("0x1", "Audio/Inputs/In A/Gain", "Gain");
    EXPECT_TRUE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, true)));
    EXPECT_FALSE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, false)));
    EXPECT_FALSE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop_force<bool>(mute, true)));
    EXPECT_FALSE(
        setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, true, kFunctorMetering)));
    EXPECT_TRUE(setgainprops(gain, 0.5f).SameResult(setgainprops(gain, 0.5f)));
    EXPECT_FALSE(setgainprops(gain, 0.5f).SameResult(setgainprops(gain, -0.5f)));
    const Block a(kGeqBlockSize, 1), b(kGeqBlockSize, 2);
    EXPECT_TRUE(setgeqprops(gain, a).SameResult(setgeqprops(gain, a)));
    EXPECT_FALSE(setgeqprops(gain, a).SameResult(setgeqprops(gain, b)));
    EXPECT_FALSE(setgeqprops(gain, a).SameResult(setpeqprops(gain, a)));
}

TEST(FunctorQueue, ShareTable)
{
    const unsigned cases[][2] = {{0, 100},  {30, 75}, {100, 16}, {107, 10},
                                 {108, 10}, {118, 1}, {119, 0},  {121, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(FunctorQueue::ShareForLoad(c[0]), c[1]) << c[0];
}

TEST(FunctorQueue, LeftoversAreDestroyedUnexecuted)
{
    Log log;
    {
        Gui gui;
        FunctorQueue q(gui.Deliver());
        q.PostFunctor(std::make_unique<Note>(log, "a", gum::Path("/A")));
        q.Flush();
        q.PostFunctor(std::make_unique<Note>(log, "b", gum::Path("/B")));
        q.SetShuttingDown();
        q.PostFunctor(std::make_unique<Note>(log, "c", gum::Path("/C")));
        EXPECT_EQ(log.destroyed, 1);  // "c" never entered
    }
    EXPECT_EQ(log.destroyed, 3);
    EXPECT_TRUE(log.executed.empty());
}

TEST(FunctorQueue, ABatchStopsAtItsTimeBudgetAndTheRestGoesFirstAsTheNextBatch)
{
    Log log;
    Gui gui;
    int64_t now = 0;
    FunctorQueue q(gui.Deliver());
    q.SetBatchBudget(10, [&] { return now; });
    for (const char* name : {"a", "b", "c", "d", "e"})
        q.PostFunctor(std::make_unique<Timed>(log, name, now, 4));
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);
    gui.Handle(q);
    // After "c" the batch has spent 12: "d" and "e" are handed over again.
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b", "c"}));
    ASSERT_EQ(gui.batches.size(), 2u);
    EXPECT_EQ(gui.batches.back()->size(), 2u);
    EXPECT_FALSE(q.Consumed());
    // Nothing newer is handed over before them.
    q.PostFunctor(std::make_unique<Timed>(log, "f", now, 1));
    q.Flush();
    EXPECT_EQ(gui.batches.size(), 2u);
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_TRUE(q.Consumed());

    // A functor whose expected time does not fit waits for the next batch,
    // where it runs first, however long it is expected to take.
    Gui gui2;
    FunctorQueue q2(gui2.Deliver());
    q2.SetBatchBudget(10, [&] { return now; });
    q2.PostFunctor(std::make_unique<Timed>(log, "f2", now, 1));
    q2.PostFunctor(std::make_unique<Timed>(log, "g", now, 1, 20));
    q2.PostFunctor(std::make_unique<Timed>(log, "h", now, 1, 9));
    q2.Flush();
    ASSERT_EQ(gui2.batches.size(), 1u);
    gui2.Handle(q2);  // "f2"; then 1 + 20 >= 10
    EXPECT_EQ(log.executed.back(), "f2");
    ASSERT_EQ(gui2.batches.size(), 2u);
    gui2.Handle(q2);  // "g" first; then 1 + 9 >= 10
    EXPECT_EQ(log.executed.back(), "g");
    ASSERT_EQ(gui2.batches.size(), 3u);
    gui2.Handle(q2);
    EXPECT_EQ(log.executed.back(), "h");
    EXPECT_TRUE(q2.Consumed());

    log.executed.clear();

    // Without a budget a batch runs whole; once shutting down, the rest of
    // a batch is destroyed unexecuted.
    q2.SetBatchBudget(0);
    for (const char* name : {"i", "j", "k"})
        q2.PostFunctor(std::make_unique<Timed>(log, name, now, 50));
    q2.Flush();
    gui2.Handle(q2);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"i", "j", "k"}));
    q2.SetBatchBudget(10, [&] { return now; });
    for (const char* name : {"l", "m"})
        q2.PostFunctor(std::make_unique<Timed>(log, name, now, 50));
    q2.Flush();
    q2.SetShuttingDown();
    const size_t batches = gui2.batches.size();
    const int destroyed = log.destroyed;
    gui2.Handle(q2);
    EXPECT_EQ(log.executed.back(), "l");
    EXPECT_EQ(gui2.batches.size(), batches);
    EXPECT_EQ(log.destroyed, destroyed + 1);  // "m"
    EXPECT_TRUE(q2.Consumed());
}

// Work that needs no place among the waiting results (adding devices found)
// is taken up in each part of a batch executed in parts: posted to the
// next part, it leads that part; posted in a batch's last part it waits in
// the queue for the next batch, and outside a batch it is queued at once.
TEST(FunctorQueue, AResultPostedToTheNextPartLeadsIt)
{
    struct Posting : Timed {
        Posting(Log& log, std::string name, int64_t& clock, int64_t spend, std::function<void()> then)
            : Timed(log, std::move(name), clock, spend),
              m_then(std::move(then))
        {}
        void operator()() override
        {
            Timed::operator()();
            m_then();
        }
        std::function<void()> m_then;
    };
    Log log;
    Gui gui;
    int64_t now = 0;
    FunctorQueue q(gui.Deliver());
    q.SetBatchBudget(10, [&] { return now; });
    q.PostFunctor(std::make_unique<Posting>(
        log, "a", now, 6, [&] { q.PostToNextPart(std::make_unique<Timed>(log, "add", now, 1)); }));
    q.PostFunctor(std::make_unique<Timed>(log, "b", now, 6));
    q.PostFunctor(std::make_unique<Timed>(log, "c", now, 6));
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);
    gui.Handle(q);  // "a", "b"; then 12 >= 10
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(gui.batches.size(), 2u);
    EXPECT_EQ(gui.batches.back()->size(), 2u);
    EXPECT_EQ(q.Size(), 0u);
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b", "add", "c"}));
    EXPECT_TRUE(q.Consumed());

    log.executed.clear();
    q.PostFunctor(std::make_unique<Posting>(
        log, "d", now, 1, [&] { q.PostToNextPart(std::make_unique<Timed>(log, "add again", now, 1)); }));
    q.PostFunctor(std::make_unique<Timed>(log, "e", now, 1));
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"d", "e"}));
    EXPECT_TRUE(q.Consumed());
    EXPECT_EQ(q.Size(), 1u);
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"d", "e", "add again"}));

    q.PostToNextPart(std::make_unique<Timed>(log, "outside", now, 1));
    EXPECT_EQ(q.Size(), 1u);
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed.back(), "outside");
}

// The listener thread holds the queue's lock while it decodes and forms
// batches; the GUI thread hands the rest of a batch over without waiting
// for it, and that rest is still work in progress for the load.
TEST(FunctorQueue, TheRestOfABatchIsHandedOverWhileTheListenerHoldsTheLock)
{
    Log log;
    Gui gui;
    int64_t now = 0;
    FunctorQueue q(gui.Deliver());
    q.SetClock([&] { return now; });
    q.SetBatchBudget(10, [&] { return now; });
    for (const char* name : {"a", "b", "c"})
        q.PostFunctor(std::make_unique<Timed>(log, name, now, 6));
    q.Flush();
    ASSERT_EQ(gui.batches.size(), 1u);

    std::promise<void> release;
    std::promise<void> locked;
    std::thread listener([&] {
        std::lock_guard<std::mutex> lock(q.Mutex());
        locked.set_value();
        release.get_future().wait();
    });
    locked.get_future().wait();
    now = 30'000;  // the part is taken up a tick after it was handed over
    auto part = std::async(std::launch::async, [&] { q.Execute(*gui.batches.back()); });
    const bool finished = part.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    release.set_value();
    listener.join();
    part.wait();
    ASSERT_TRUE(finished) << "the GUI thread waited for the listener's lock";
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(gui.batches.size(), 2u);
    EXPECT_FALSE(q.Consumed());

    // The rest was handed over at 30,012 µs: a flush within a tick of that
    // is no congestion, one a whole tick later is.
    now += 24'000;
    q.Flush();
    EXPECT_EQ(q.Load(), 0u);
    now += 1'000;
    q.Flush();
    EXPECT_EQ(q.Load(), 3u);
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(q.Consumed());
}

TEST(FunctorQueue, EventsReachTheHandler)
{
    wxInitializer init;
    ASSERT_TRUE(init.IsOk());
    Log log;
    wxEvtHandler handler;
    FunctorQueue q(FunctorQueue::ToHandler(&handler));
    handler.Bind(EVT_NETWORK, [&](NetworkEvent& e) { q.HandleEvent(e); });
    q.PostFunctor(std::make_unique<Note>(log, "a", gum::Path("/A")));
    q.Flush();
    EXPECT_FALSE(q.Consumed());
    EXPECT_TRUE(log.executed.empty());
    handler.ProcessPendingEvents();
    EXPECT_EQ(log.executed, std::vector<std::string>{"a"});
    EXPECT_TRUE(q.Consumed());
    EXPECT_EQ(log.destroyed, 1);

    // The rest of a batch that ran out of time comes back as an event.
    int64_t now = 0;
    q.SetBatchBudget(10, [&] { return now; });
    q.PostFunctor(std::make_unique<Timed>(log, "c", now, 20));
    q.PostFunctor(std::make_unique<Timed>(log, "d", now, 20));
    q.Flush();
    handler.ProcessPendingEvents();
    EXPECT_EQ(log.executed.back(), "c");
    EXPECT_FALSE(q.Consumed());
    handler.ProcessPendingEvents();
    EXPECT_EQ(log.executed, (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_TRUE(q.Consumed());
    q.SetBatchBudget(0);

    // An event that is never handled destroys its functors.
    q.PostFunctor(std::make_unique<Note>(log, "b", gum::Path("/B")));
    q.Flush();
    handler.DeletePendingEvents();
    EXPECT_EQ(log.destroyed, 4);
    EXPECT_EQ(log.executed.size(), 3u);
}

}  // namespace
