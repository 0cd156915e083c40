// The hand-over of results to the GUI thread: replacement in the queue,
// exec-always functors, the adaptive flush with its load and shedding.
#include "comm/functor.h"
#include "comm/functors.h"

#include "gum/name.h"
#include "gum/path.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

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
        : ProxyFunctor(target, kind), m_log(log), m_name(std::move(name)) {}
    ~Note() override { ++m_log.destroyed; }
    void operator()() override { m_log.executed.push_back(m_name); }

private:
    Log& m_log;
    std::string m_name;
};

class AlwaysNote : public ProxyFunctorExecAlways {
public:
    AlwaysNote(Log& log, std::string name, const gum::Path& target)
        : ProxyFunctorExecAlways(target, kFunctorOrdinary), m_log(log), m_name(std::move(name)) {}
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
    EXPECT_EQ(log.executed, (std::vector<std::string>{"mute", "gain 2", "other device"}));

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
        OriginProbe(FunctorQueue& q, uint64_t& seen) : ProxyFunctor(gum::Path("/X"), 1), m_q(q), m_seen(seen) {}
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
    EXPECT_EQ(log.executed,
              (std::vector<std::string>{"first", "selected 1", "selected 2", "a", "b"}));
    EXPECT_EQ(q.Size(), 0u);
    EXPECT_EQ(q.Load(), 0u);
}

TEST(FunctorQueue, StalledGuiRaisesTheLoadShedsMeteringAndWarnsOnce)
{
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    q.SetSelectedDevice(gum::Intern("0x2"));
    q.PostFunctor(std::make_unique<Note>(log, "posted", Dev("0x1", "Audio", "A")));
    q.Flush();  // tick 0: an event goes out at load 0
    ASSERT_EQ(gui.batches.size(), 1u);

    for (int tick = 1; tick <= 40; ++tick) {
        // Every tick brings metering of both devices and one parameter.
        q.PostFunctor(std::make_unique<Note>(log, "meter other", Dev("0x1", "Meter", "Peak"), kFunctorMetering));
        q.PostFunctor(std::make_unique<Note>(log, "meter selected", Dev("0x2", "Meter", "Peak"), kFunctorMetering));
        q.PostFunctor(std::make_unique<Note>(log, "param " + std::to_string(tick),
                                             Dev("0x1", "Param", std::to_string(tick).c_str())));
        q.Flush();
        EXPECT_EQ(q.Load(), std::min(3u * tick, 120u)) << tick;
        const bool shed = tick >= 36;  // load 108 and above: share 10 % or less
        // Meters replace their predecessors; parameters accumulate.
        EXPECT_EQ(q.Size(), shed ? 1u + tick : 2u + tick) << tick;
    }
    EXPECT_EQ(gui.batches.size(), 1u);  // nothing more while one is outstanding

    gui.Handle(q);
    q.Flush();  // load 119, share 0: only the overflow warning
    EXPECT_EQ(q.Load(), 119u);
    ASSERT_EQ(gui.batches.size(), 2u);
    ASSERT_EQ(gui.batches[1]->size(), 1u);
    auto* warning = dynamic_cast<Command::log_special_warning*>((*gui.batches[1])[0].get());
    ASSERT_NE(warning, nullptr);
    EXPECT_EQ(warning->Text(), "message queue overflow");
    EXPECT_TRUE(q.OverflowLogged());
    {
        wxLogNull quiet;
        gui.Handle(q);
    }
    q.Flush();  // load 118, share 1 %: 1 % of 41 is no functor yet
    EXPECT_EQ(q.Load(), 118u);
    EXPECT_EQ(q.Size(), 41u);

    // As the load falls the queue drains; no parameter was lost and the
    // warning never comes again.
    for (int tick = 0; tick < 200 && q.Size() > 0; ++tick) {
        const size_t before = gui.batches.size();
        q.Flush();
        if (gui.batches.size() > before)
            gui.Handle(q);
    }
    EXPECT_EQ(q.Size(), 0u);
    int params = 0, selectedMeters = 0, otherMeters = 0, warnings = 0;
    for (const std::string& e : log.executed) {
        params += e.rfind("param ", 0) == 0;
        selectedMeters += e == "meter selected";
        otherMeters += e == "meter other";
    }
    for (const auto& b : gui.batches)
        for (const auto& f : *b)
            warnings += dynamic_cast<Command::log_special_warning*>(f.get()) != nullptr;
    EXPECT_EQ(params, 40);
    EXPECT_EQ(selectedMeters, 1);
    EXPECT_EQ(otherMeters, 0);
    EXPECT_EQ(warnings, 1);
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
    meters();
    q.Flush();
    for (int i = 0; i < 34; ++i)
        q.Flush();  // unconsumed: load 102, share 15 %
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
void StallToLoadThirtyOne(FunctorQueue& q, Gui& gui, Log& log)
{
    q.PostFunctor(std::make_unique<Note>(log, "x", Dev("0x1", "A", "x")));
    q.Flush();
    for (int i = 0; i < 11; ++i)
        q.Flush();  // unconsumed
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
    StallToLoadThirtyOne(q, gui, log);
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
        : ProxyFunctor(Dev("0x1", "A", name.c_str()), kFunctorOrdinary), m_log(log), m_name(std::move(name)),
          m_value(value) {}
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

    // Another value still replaces it at the back.
    log.executed.clear();
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 1));
    q.PostFunctor(std::make_unique<Reading>(log, "gain", 5));
    q.PostFunctor(std::make_unique<Reading>(log, "mute", 0));
    q.Flush();
    gui.Handle(q);
    EXPECT_EQ(log.executed, (std::vector<std::string>{"gain=5", "mute=0"}));
}

TEST(FunctorQueue, RepeatedValuesReachACongestedGui)
{
    // The GUI takes three quarters of the queue per tick (load 30) while
    // every tick the amplifiers report the same 200 values again: each of
    // them is executed within two ticks.
    Log log;
    Gui gui;
    FunctorQueue q(gui.Deliver());
    StallToLoadThirtyOne(q, gui, log);
    for (int tick = 0; tick < 2; ++tick) {
        for (int i = 0; i < 200; ++i)
            q.PostFunctor(std::make_unique<Reading>(log, std::to_string(i), i));
        q.Flush();
        gui.Handle(q);
    }
    std::set<std::string> seen(log.executed.begin(), log.executed.end());
    EXPECT_EQ(seen.size(), 200u);
}

TEST(FunctorQueue, ResultsOfEqualValuesAreTheSameResult)
{
    using namespace Command;
    const gum::Path mute = Dev("0x1", "Audio/Inputs/In A/Mute", "Mute");
    const gum::Path gain = Dev("0x1", "Audio/Inputs/In A/Gain", "Gain");
    EXPECT_TRUE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, true)));
    EXPECT_FALSE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, false)));
    EXPECT_FALSE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop_force<bool>(mute, true)));
    EXPECT_FALSE(setsimpleprop<bool>(mute, true).SameResult(setsimpleprop<bool>(mute, true, kFunctorMetering)));
    EXPECT_TRUE(setgainprops(gain, 0.5f).SameResult(setgainprops(gain, 0.5f)));
    EXPECT_FALSE(setgainprops(gain, 0.5f).SameResult(setgainprops(gain, -0.5f)));
    const Block a(kGeqBlockSize, 1), b(kGeqBlockSize, 2);
    EXPECT_TRUE(setgeqprops(gain, a).SameResult(setgeqprops(gain, a)));
    EXPECT_FALSE(setgeqprops(gain, a).SameResult(setgeqprops(gain, b)));
    EXPECT_FALSE(setgeqprops(gain, a).SameResult(setpeqprops(gain, a)));
}

TEST(FunctorQueue, ShareTable)
{
    const unsigned cases[][2] = {{0, 100}, {30, 75}, {100, 16}, {107, 10}, {108, 10}, {118, 1}, {119, 0}, {121, 0}};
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

// A functor that takes `spend` microseconds of the test's clock and says
// it expects to take `expected`.
class Timed : public Note {
public:
    Timed(Log& log, std::string name, int64_t& clock, int64_t spend, int64_t expected = 0)
        : Note(log, std::move(name), gum::Path("/" + name)), m_clock(clock), m_spend(spend), m_expected(expected) {}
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
