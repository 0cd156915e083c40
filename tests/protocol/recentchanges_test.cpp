// The record of recent local changes: the echo window, its boundary, the
// removal of stale entries and the separation of keys.
#include "links/listener.h"
#include "protocol/recentchanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace IComm;

TEST(RecentChanges, EchoWindowEndsAtThreeHundredMillisecondsAndStaleEntriesGo)
{
    RecentChanges r([] { return int64_t(0); });
    const int64_t t = 1'700'000'000'000'000;
    r.Record(0x2060, 0, t);
    EXPECT_TRUE(r.IsEcho(0x2060, 0, t + 299'999));
    EXPECT_TRUE(r.IsEcho(0x2060, 0, t - 5));  // a clock step back stays within the window
    EXPECT_EQ(r.Size(), 1u);
    EXPECT_FALSE(r.IsEcho(0x2060, 0, t + 300'000));
    EXPECT_EQ(r.Size(), 0u);  // the look-up removed the stale entry
    EXPECT_FALSE(r.IsEcho(0x2060, 0, t + 300'001));
}

TEST(RecentChanges, KeysAreSeparateByIdAndGangKeyAndTheLatestTimeCounts)
{
    RecentChanges r;
    const int64_t t = 5'000'000;
    r.Record(0x206A, 0, t);
    r.Record(0x206A, GangKey::kChannelBase + 1, t);
    EXPECT_FALSE(r.IsEcho(0x206A, GangKey::kNone, t + 1));  // a device in no gang
    EXPECT_FALSE(r.IsEcho(0x206A, 1, t + 1));
    EXPECT_FALSE(r.IsEcho(0x206B, 0, t + 1));
    EXPECT_EQ(r.Size(), 2u);

    r.Record(0x206A, 0, t + 250'000);  // refreshed by a later change
    int64_t time = 0;
    ASSERT_TRUE(r.Lookup(0x206A, 0, time));
    EXPECT_EQ(time, t + 250'000);
    EXPECT_TRUE(r.IsEcho(0x206A, 0, t + 400'000));
    EXPECT_EQ(r.Size(), 2u);

    r.Clear();
    EXPECT_EQ(r.Size(), 0u);
    EXPECT_FALSE(r.IsEcho(0x206A, 0, t + 400'000));
}

TEST(RecentChanges, InvalidAndExtremeTimesNeverSuppressAndDoNotOverflow)
{
    RecentChanges r;
    r.Record(0x2060, 0, RecentChanges::kInvalidTime);
    EXPECT_FALSE(r.IsEcho(0x2060, 0, 1'000));
    EXPECT_EQ(r.Size(), 0u);

    // A difference that does not fit in 64 bits is plainly outside the window.
    r.Record(0x2060, 0, INT64_MIN + 1);
    EXPECT_FALSE(r.IsEcho(0x2060, 0, INT64_MAX));
    r.Record(0x2060, 0, INT64_MAX);
    EXPECT_TRUE(r.IsEcho(0x2060, 0, INT64_MIN + 1));  // far in the future: within
}

TEST(RecentChanges, DefaultCallsUseTheInjectedClock)
{
    std::atomic<int64_t> now{1'000'000};
    RecentChanges r([&] { return now.load(); });
    r.Record(0x207C, GangKey::kEnvironment);
    now += 299'999;
    EXPECT_TRUE(r.IsEcho(0x207C, GangKey::kEnvironment));
    now += 1;
    EXPECT_FALSE(r.IsEcho(0x207C, GangKey::kEnvironment));
}

TEST(RecentChanges, ListenerRecordRunsOnTheListenersClock)
{
    std::atomic<int64_t> now{42'000'000};
    ListenerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.clockMicros = [&] { return now.load(); };
    Listener listener(o);  // no adapters: inert, but the record works
    listener.RecentLocalChanges().Record(0x2061, 0);
    int64_t time = 0;
    ASSERT_TRUE(listener.RecentLocalChanges().Lookup(0x2061, 0, time));
    EXPECT_EQ(time, 42'000'000);
}

// The echo window, the last-heard times and the supervision measure time
// on the steady clock: when the system's date and time are set (by hand or
// by a time service), reports must not all look like echoes and amplifiers
// must not all go offline at once.
TEST(RecentChanges, WithoutAnInjectedClockTheCommunicationRunsOnTheSteadyClock)
{
    ListenerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    Listener listener(o);  // no adapters: inert
    RecentChanges record;
    DeviceOptions d;
    d.localAddress = "127.0.0.1";
    const struct {
        const char* what;
        std::function<int64_t()> now;
    } clocks[] = {
        {"echo record", [&] { return record.Now(); }},
        {"listener's record", [&] { return listener.RecentLocalChanges().Now(); }},
        {"listener (supervision)", [&] { return listener.NowMicros(); }},
        {"device (last heard)",
         [&] { return Device::Create(0x7F000001, 9, 1, gum::Intern("0x9"), kMagicTolm, d)->LastHeard(); }},
    };
    auto steady = [] {
        using namespace std::chrono;
        return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    };
    for (const auto& c : clocks) {
        const int64_t before = steady();
        const int64_t now = c.now();
        const int64_t after = steady();
        EXPECT_GE(now, before) << c.what;
        EXPECT_LE(now, after) << c.what;
    }
}

TEST(RecentChanges, ConcurrentRecordAndLookUpStayConsistent)
{
    RecentChanges r;
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        int64_t t = 0;
        while (!stop.load())
            for (uint32_t id = 0; id < 16; ++id)
                r.IsEcho(0x2060 + id, 0, t += 1000);
    });
    for (int i = 0; i < 20000; ++i)
        r.Record(0x2060 + uint32_t(i % 16), 0, i);
    stop.store(true);
    reader.join();
    EXPECT_LE(r.Size(), 16u);
}

// A report is older than a change while any request of it is open, and when
// it was read before the change was taken in; by device and id.
TEST(SentChanges, AReportIsOlderWhileAChangeIsOpenAndWhenReadBeforeItSettled)
{
    SentChanges s;
    EXPECT_FALSE(s.IsOlder(7, 0x2060, 100));
    s.Opened(7, {0x2060, 0x2061});
    s.Opened(7, {0x2060});  // a second change before the first is taken in
    EXPECT_TRUE(s.IsOlder(7, 0x2060, 100));
    EXPECT_TRUE(s.IsOlder(7, 0x2061, 100));
    EXPECT_FALSE(s.IsOlder(7, 0x2062, 100));
    EXPECT_FALSE(s.IsOlder(8, 0x2060, 100)) << "another device";
    s.Settled(7, {0x2060, 0x2061}, 1000);
    EXPECT_TRUE(s.IsOlder(7, 0x2060, 2000)) << "the second change is still open";
    EXPECT_TRUE(s.IsOlder(7, 0x2061, 999)) << "read before the change was taken in";
    EXPECT_FALSE(s.IsOlder(7, 0x2061, 1000));
    s.Settled(7, {0x2060}, 3000);
    EXPECT_TRUE(s.IsOlder(7, 0x2060, 2999));
    EXPECT_FALSE(s.IsOlder(7, 0x2060, 3000));
    s.Settled(7, {0x2060}, 2000);  // an end taken in twice leaves nothing open
    EXPECT_FALSE(s.IsOlder(7, 0x2060, 3000));
}
