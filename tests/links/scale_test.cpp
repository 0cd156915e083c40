// The listener and the device links with many simulated amplifiers over
// loopback, under faults: parameter changes through a lossy network, and an
// amplifier that is killed among live ones and comes back.
#include "tests/links/loopbacktesting.h"

#include "protocol/requests.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <cmath>
#include <set>
#include <tuple>
#include <chrono>
#include <map>
#include <random>
#include <thread>

using namespace loopbacktest;

namespace {

// The listener over the object tree with many amplifiers; this thread is
// the GUI thread, which executes the results and makes the panes' changes.
class ScaleTest : public ::testing::Test, protected LoopbackListener {
protected:
    ScaleTest() : LoopbackListener(10) {}

    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        m_gui = std::make_unique<gum::Proxy>();
    }
    void TearDown() override
    {
        m_listener.reset();
        m_amps.clear();  // amplifiers live on the simulator's I/O service
        m_sim.reset();
        m_gui.reset();
        gum::Shutdown();
    }

    // `manualClock`: last-heard times and the supervision read m_now, which
    // only the test moves, and the supervision runs only when the test
    // calls it. Otherwise both are real.
    void Start(bool manualClock)
    {
        ListenerOptions o = LoopbackOptions({{"127.0.0.1", true}}, manualClock);
        o.supervisionTimer = !manualClock;
        StartListener(std::move(o));
    }

    ampsim::Config AmpConfig(size_t index, bool metering) const
    {
        ampsim::Config c;
        c.deviceId = 0x5000 + index;
        c.model = static_cast<int>(index % 6);
        c.generation = 9;
        c.beaconPeriodMs = 100;
        c.followHeartbeat = false;  // keeps beaconing fast after registration
        c.followDataChangePeriod = true;
        c.metering = metering;
        return c;
    }

    // Starts `count` amplifiers of all models and waits until every one is
    // online, answering, synchronised and has taken its whole registration.
    void BringUp(size_t count, bool metering)
    {
        for (size_t i = 0; i < count; ++i)
            m_amps.push_back(m_sim->Add(AmpConfig(i, metering)));
        ASSERT_TRUE(PumpUntil(
            [&] {
                for (const auto& amp : m_amps) {
                    auto d = m_listener->FindDevice(amp->DeviceId());
                    if (!d || !d->IsOnline() || !d->IsResponding() || d->IsRegistrationPending() ||
                        d->IsSynchronising() || amp->HeartbeatPeriod() != 2000 ||
                        amp->DataChangePeriod() != 50)
                        return false;
                }
                return true;
            },
            30));
    }

    // A change made in a pane: a guarded write at the GUI's level.
    template <class T>
    bool Set(const gum::Path& path, const T& value)
    {
        return loopbacktest::Set(path, value, gum::kLevelGui, m_gui.get());
    }

    std::unique_ptr<gum::Proxy> m_gui;
    std::vector<std::shared_ptr<ampsim::Amplifier>> m_amps;
};

const char* const kInputs[] = {"In A", "In B", "In C", "In D"};

// A channel touched by the changes: its gain (with polarity) and its mute.
struct Channel {
    size_t amp;
    bool input;
    int index;
    bool operator<(const Channel& o) const
    {
        return std::tie(amp, input, index) < std::tie(o.amp, o.input, o.index);
    }
    wxString Element() const
    {
        return input ? wxString("Audio/Inputs/") + kInputs[index]
                     : wxString::Format("Audio/Outputs/Out %d", index + 1);
    }
};

TEST_F(ScaleTest, ThousandChangesOverSixteenAmplifiersAllArriveThroughTwentyPercentLoss)
{
    wxLogNull quiet;
    Start(false);
    BringUp(16, false);
    for (auto& amp : m_amps) {
        ampsim::Faults f;
        f.requestLoss = 0.2;
        f.replyLoss = 0.2;  // replies, beacons and reports
        amp->SetFaults(f);
    }

    // Gains, polarities and mutes of random channels, changed in the tree
    // as a pane changes them; the change dispatch sends them.
    std::set<Channel> touched;
    std::mt19937 rng(18);
    for (int n = 0; n < 1000; ++n) {
        const size_t a = rng() % m_amps.size();
        const int model = m_amps[a]->GetConfig().model;
        Channel ch{a, rng() % 2 == 0, 0};
        ch.index = static_cast<int>(rng() % (ch.input ? InputCount(model) : OutputCount(model)));
        touched.insert(ch);
        const uint64_t id = m_amps[a]->DeviceId();
        const wxString element = ch.Element();
        // An equal value is no change and sends nothing; the tree holds the
        // value either way.
        switch (rng() % 3) {
        case 0: {
            const float db = -float(rng() % 400) / 10.0f;
            Set(At(id, element + "/Gain", "Gain"), db);
            EXPECT_EQ(Get<float>(At(id, element + "/Gain", "Gain")), db) << n;
            break;
        }
        case 1: {
            const bool reverse = rng() % 2 == 0;
            Set(At(id, element + "/Polarity", "Reverse"), reverse);
            EXPECT_EQ(Get<bool>(At(id, element + "/Polarity", "Reverse")), reverse) << n;
            break;
        }
        default: {
            const bool mute = rng() % 2 == 0;
            Set(At(id, element + "/Mute", "Mute"), mute);
            EXPECT_EQ(Get<bool>(At(id, element + "/Mute", "Mute")), mute) << n;
            break;
        }
        }
        if (n % 4 == 3)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Pump();
    }

    // The simulator's final state equals the tree's.
    std::string report;  // the first few wrong values, for the failure message
    auto differences = [&] {
        size_t wrong = 0;
        report.clear();
        auto note = [&](const Channel& ch, const char* what, double tree, double amp) {
            if (++wrong <= 8)
                report += wxString::Format("\n  amp %zu %s %s: tree %g, amplifier %g", ch.amp, ch.Element(),
                                           what, tree, amp)
                              .ToStdString();
        };
        for (const Channel& ch : touched) {
            auto& amp = *m_amps[ch.amp];
            const uint64_t id = amp.DeviceId();
            const wxString element = ch.Element();
            const float db = Get<float>(At(id, element + "/Gain", "Gain"));
            const bool reverse = Get<bool>(At(id, element + "/Polarity", "Reverse"));
            const bool mute = Get<bool>(At(id, element + "/Mute", "Mute"));
            const uint32_t gainId = (ch.input ? kIdGainInA : kIdGainOut1) + uint32_t(ch.index);
            const uint32_t muteId = kIdMuteFirst + uint32_t(ch.input ? ch.index : 4 + ch.index);
            float factor = 0;
            uint32_t muted = 0;
            const float expected = GainFactor(db, reverse);
            if (!amp.GetFloat(gainId, factor) || std::fabs(factor - expected) > 1e-6f * std::fabs(expected))
                note(ch, "gain factor", expected, factor);
            if (!amp.GetU32(muteId, muted) || (muted != 0) != mute)
                note(ch, "mute", mute, muted);
        }
        return wrong;
    };
    EXPECT_TRUE(PumpUntil([&] { return differences() == 0; }, 30, 250))
        << differences() << " of " << 2 * touched.size() << " values differ:" << report;
    for (const auto& amp : m_amps)
        EXPECT_TRUE(m_listener->FindDevice(amp->DeviceId())->IsOnline()) << std::hex << amp->DeviceId();
}

TEST_F(ScaleTest, KilledAmplifierGoesOfflineAfterFiveSecondsPlusOneTickAndComesBack)
{
    wxLogNull quiet;
    Start(true);
    BringUp(6, true);  // one of each model, all metering
    const size_t victim = 3;
    const uint64_t victimId = m_amps[victim]->DeviceId();
    auto device = m_listener->FindDevice(victimId);
    ASSERT_TRUE(device);

    m_sim->Remove(victimId);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what was on its way
    const int64_t heard = device->LastHeard();

    // Moves the clock and waits until every live amplifier has been heard
    // at the new time (they meter every 50 ms), then runs one supervision.
    auto tickAt = [&](int64_t now) {
        m_now = now;
        EXPECT_TRUE(PumpUntil([&] {
            for (size_t i = 0; i < m_amps.size(); ++i)
                if (i != victim && m_listener->FindDevice(m_amps[i]->DeviceId())->LastHeard() != now)
                    return false;
            return true;
        }));
        m_listener->Supervise();
    };

    // The last tick before the limit leaves everyone online; the next one,
    // a second later, takes only the silent amplifier offline.
    tickAt(heard + kOfflineAfterMicros - 1);
    EXPECT_TRUE(device->IsOnline());
    tickAt(heard + kOfflineAfterMicros - 1 + 1'000'000);
    EXPECT_FALSE(device->IsOnline());
    EXPECT_FALSE(device->IsResponding());
    for (size_t i = 0; i < m_amps.size(); ++i) {
        if (i == victim)
            continue;
        EXPECT_TRUE(m_listener->FindDevice(m_amps[i]->DeviceId())->IsOnline()) << i;
    }

    // It returns on another port: its beacon brings it back, it is
    // registered again and shown online at its new port. The tree's copy of
    // the port arrives with the results, which trail the link's own state on
    // a loaded host, so the wait includes it.
    auto back = m_sim->Add(AmpConfig(victim, true));
    ASSERT_TRUE(PumpUntil(
        [&] {
            return device->IsOnline() && device->IsResponding() && !device->IsRegistrationPending() &&
                   !device->IsSynchronising() && back->HeartbeatPeriod() == 2000 &&
                   Get<int32_t>(At(victimId, "Settings/Network", "P2P RX port")) == int(back->CommandPort());
        },
        60));
    EXPECT_TRUE(device->IsOnline());
    EXPECT_EQ(device->CommandPort(), back->CommandPort());
    EXPECT_EQ(Get<int32_t>(At(victimId, "Settings/Network", "P2P RX port")), int(back->CommandPort()));
    EXPECT_EQ(m_listener->ActiveCount(), m_amps.size());
}

// The queue counts what it drops, and keeps replacing results for a target
// after every earlier result for it has left the queue.
TEST(FunctorQueueCounts, ReplacedAndShedResultsAreCountedAndOnlyMeteringIsShed)
{
    std::vector<std::unique_ptr<FunctorBatch>> delivered;
    FunctorQueue queue([&](std::unique_ptr<FunctorBatch> b) { delivered.push_back(std::move(b)); });
    int64_t now = 0;  // one tick of 25 ms per flush
    queue.SetClock([&] { return now += 25'000; });
    queue.SetSelectedDevice(gum::Intern("0xa"));
    const gum::Path selected = Listener::DevicePath(0xA) + gum::Path("Audio/Inputs/In A/Meter", "Peak");
    const gum::Path other = Listener::DevicePath(0xB) + gum::Path("Audio/Inputs/In A/Meter", "Peak");
    const gum::Path gain = Listener::DevicePath(0xB) + gum::Path("Audio/Inputs/In A/Gain", "Gain");
    auto post = [&](const gum::Path& target, int kind) {
        queue.PostFunctor(MakeTreeWrite(target, 1.0, TreeWriteMode::Set, kind));
    };
    for (int round = 0; round < 2; ++round) {
        // Three results for one target: two are replaced. The target's key
        // outlives the batch that took the first round's results.
        post(other, kFunctorMetering);
        post(other, kFunctorMetering);
        post(other, kFunctorMetering);
        EXPECT_EQ(queue.Size(), 1u);
        EXPECT_EQ(queue.ReplacedCount(), 2u * (round + 1));
        queue.Flush();
        ASSERT_EQ(delivered.size(), size_t(round + 1));
        EXPECT_EQ(delivered.back()->size(), 1u);
        queue.Execute(*delivered.back());
    }
    // A GUI thread that stops consuming: once the share has fallen to 10 %,
    // metering of unselected devices is shed, everything else stays.
    post(gain, kFunctorOrdinary);
    queue.Flush();  // hands the gain over; not executed from now on
    post(other, kFunctorMetering);
    post(selected, kFunctorMetering);
    post(gain, kFunctorOrdinary);
    for (int tick = 0; tick < 40; ++tick)
        queue.Flush();
    EXPECT_EQ(queue.ShedCount(), 1u);
    EXPECT_EQ(queue.Size(), 2u);  // the selected device's meter and the gain
}

// How long the link goes on transmitting a request that is not answered, by
// the kind of request and how long ago the amplifier was last heard from.
TEST(ParameterChangeRetries, LossesWhileTheAmplifierIsHeardDoNotDropAChange)
{
    wxLogNull quiet;
    boost::asio::io_context io;
    boost::asio::ip::udp::socket sink(
        io, boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0));
    ampsim::Simulator sim("127.0.0.1", sink.local_endpoint().port());
    constexpr int64_t kWindow = 400'000;  // parameter changes retried for 0.4 s here
    enum Kind { Change, ListRead, Transfer, Other };
    struct Case {
        const char* what;
        Kind kind;           // a gain change, else a heartbeat-period request marked as a kind
        int64_t heardAgo;    // microseconds before the request
        int droppedReplies;  // -1: none ever
        size_t minSends, maxSends;
        bool online;
    };
    // Replies time out after 20 ms: 0.4 s allow about 16 transmissions.
    const Case cases[] = {
        {"change, amplifier heard, never answers", Change, 0, -1, 8, 25, false},
        {"change, amplifier heard, answers the seventh", Change, 0, 6, 7, 7, true},
        {"change, silent for the supervision time", Change, kHeardRecentlyMicros, -1, 4, 4, false},
        // A preset-list read or a transfer step lost four times in a row on
        // a lossy network would otherwise take a beaconing amplifier offline.
        {"list read, amplifier heard, answers the seventh", ListRead, 0, 6, 7, 7, true},
        {"transfer step, amplifier heard, answers the seventh", Transfer, 0, 6, 7, 7, true},
        {"list read, silent for the supervision time", ListRead, kHeardRecentlyMicros, -1, 4, 4, false},
        {"other request, amplifier heard", Other, 0, -1, 4, 4, false},
    };
    uint64_t id = 0x100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ampsim::Config config;
        config.deviceId = ++id;
        auto amp = sim.Add(config);
        ampsim::Faults f;
        f.dropReplies = c.droppedReplies < 0 ? 1 << 30 : c.droppedReplies;
        amp->SetFaults(f);
        DeviceOptions options;
        options.parameterRetryMicros = kWindow;
        auto device =
            Device::Create(0x7F000001, amp->CommandPort(), 1, gum::Intern("0x100"), kMagicTolm, options);
        device->SetOnline(true);
        device->SetLastHeard(device->NowMicros() - c.heardAgo);
        CommandPtr command;
        if (c.kind == Change)
            command = MakeSetGain(kIdGainOut1, -6.0, false);
        else
            command = std::make_unique<sethbperiod>(2000);
        command->SetGivesWay(c.kind == ListRead);
        command->SetGoesAhead(c.kind == Transfer);
        command->SetReplyTimeoutMs(20);
        ASSERT_TRUE(device->Queue(std::move(command)));
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end && device->IsOnline() && amp->RequestCount() < c.maxSends)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no further sends
        EXPECT_GE(amp->RequestCount(), c.minSends);
        EXPECT_LE(amp->RequestCount(), c.maxSends);
        EXPECT_EQ(device->IsOnline(), c.online);
        if (c.kind == Change && c.online) {
            float held = 0;
            ASSERT_TRUE(amp->GetFloat(kIdGainOut1, held));
            EXPECT_NEAR(held, 0.501f, 0.001f);
        }
        device->Stop();
        sim.Remove(config.deviceId);
    }
}

}  // namespace
