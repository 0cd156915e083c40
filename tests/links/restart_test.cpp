// Starting and stopping against amplifiers that keep running, through the
// path the program takes: the listener and its device links on a fixed
// loopback port, real time and the real supervision, and simulated
// amplifiers that behave as amplifiers do (a registration shows in the
// beacons after it, they keep reporting to a listener that has gone, a
// change of a grouped channel applies to its whole group).
#include "links/listener.h"

#include "tests/links/loopbacktesting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

using namespace loopbacktest;

namespace {

constexpr uint32_t kOutGroup0 = 0x5002;  // output group 0 of a four-input model
constexpr uint32_t kOut1Gain = 0x2074;
constexpr uint32_t kOut2Gain = 0x2075;
const float kMinus10dB = static_cast<float>(std::pow(10.0, -10.0 / 20.0));
const float kMinus6dB = static_cast<float>(std::pow(10.0, -6.0 / 20.0));

const char* const kBoundLine = "showed no configuration change";

enum class Scenario {
    ProgramAfterAmplifiers,  // (a)
    ProgramRestarted,        // (b), twice
    AmplifierRestarted,      // (c)
    CounterNeverMoves,       // (d)
};

struct RestartCase {
    const char* name;
    Scenario scenario;
    int withinSeconds;  // every amplifier online, its meters moving
};

class RestartTest : public ::testing::TestWithParam<RestartCase>, protected LoopbackListener {
protected:
    RestartTest() : LoopbackListener(30) {}

    void SetUp() override
    {
        m_port = FreeLoopbackPort();
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_port);
    }
    void TearDown() override
    {
        StopProgram();
        m_amps.clear();
        m_sim.reset();
    }

    // The amplifiers as `ampsim` starts them: beaconing every second until
    // the listener sets their heartbeat, reporting at the period it sets,
    // metering. The K² 48 has outputs 1 and 2 in a channel group that holds
    // different gains (as after a group made by another client), which no
    // start of the program may change.
    void StartAmplifiers(bool fixedCounterOnLast)
    {
        const int models[] = {0, 1, 5};
        for (size_t i = 0; i < 3; ++i) {
            ampsim::Config c = AmpConfig(i, models[i]);
            auto amp = m_sim->Add(c);
            if (c.model == 1) {
                amp->SetU32(kOutGroup0, 0b11);
                amp->SetFloat(kOut1Gain, kMinus10dB);
                amp->SetFloat(kOut2Gain, kMinus6dB);
            }
            if (fixedCounterOnLast && i == 2) {
                ampsim::Faults f;
                f.fixedCounter = true;
                amp->SetFaults(f);
            }
            m_amps.push_back(amp);
        }
    }
    static ampsim::Config AmpConfig(size_t index, int model)
    {
        ampsim::Config c;
        c.deviceId = 0x7100 + index;
        c.model = model;
        c.beaconPeriodMs = 1000;
        c.followHeartbeat = true;
        c.followDataChangePeriod = true;
        c.metering = true;
        return c;
    }

    // The program's start: a new tree and a listener on the fixed port
    // with its supervision running on the real clock.
    void StartProgram()
    {
        StartTree();
        ListenerOptions o = LoopbackOptions({{"127.0.0.1", true}}, false);
        o.port = m_port;
        o.supervisionTimer = true;
        m_listener = std::make_unique<Listener>(std::move(o));
        ASSERT_EQ(m_listener->WaitUntilStarted(loopbacktest::kListenerStartMs), Listener::State::Running);
        m_running = true;
    }
    // The program quits: the listener, the results it handed over and the
    // tree go; the amplifiers are not told.
    void StopProgram()
    {
        if (!m_running)
            return;
        StopListener();
        gum::Shutdown();
        m_running = false;
    }

    bool Online(const ampsim::Amplifier& amp)
    {
        auto d = m_listener->FindDevice(amp.DeviceId());
        return d && !d->IsSynchronising() && Get<bool>(amp.DeviceId(), "About:Online") &&
               !Get<bool>(amp.DeviceId(), "About:First init");
    }
    float Meter(const ampsim::Amplifier& amp)
    {
        return Get<float>(amp.DeviceId(), "Audio/Outputs/Out 1/Meter:Peak");
    }

    // Waits until every amplifier is online and the output meter of each
    // has moved since it came online; the seconds it took, or -1 when the
    // time ran out.
    double BringUpSeconds(int limitSeconds)
    {
        const auto start = Clock::now();
        std::map<uint64_t, float> first;  // meter reading when seen online
        std::map<uint64_t, bool> moving;
        const bool done = PumpUntil(
            [&] {
                for (const auto& amp : m_amps) {
                    const uint64_t id = amp->DeviceId();
                    if (moving[id])
                        continue;
                    if (!Online(*amp))
                        return false;
                    const float now = Meter(*amp);
                    if (!first.count(id))
                        first[id] = now;
                    else if (now != first[id])
                        moving[id] = true;
                    if (!moving[id])
                        return false;
                }
                return true;
            },
            limitSeconds, 20);
        return done ? std::chrono::duration<double>(Clock::now() - start).count() : -1.0;
    }

    // Set-property requests other than the data-change period the
    // registration sets: none may reach an amplifier without a user.
    std::vector<uint32_t> UnaskedChanges()
    {
        std::vector<uint32_t> ids;
        for (const auto& amp : m_amps)
            for (uint32_t id : FirstArguments(*amp, ampsim::kCmdSetProperty))
                if (id != ampsim::kPropDataChangePeriod)
                    ids.push_back(id);
        return ids;
    }

    void ExpectGangedPairKept()
    {
        for (const auto& amp : m_amps) {
            if (amp->GetConfig().model != 1)
                continue;
            float out1 = 0, out2 = 0;
            ASSERT_TRUE(amp->GetFloat(kOut1Gain, out1));
            ASSERT_TRUE(amp->GetFloat(kOut2Gain, out2));
            EXPECT_FLOAT_EQ(out1, kMinus10dB);
            EXPECT_FLOAT_EQ(out2, kMinus6dB);
            // The tree shows the group's value, its lowest channel's, on
            // both members.
            const uint64_t id = amp->DeviceId();
            EXPECT_TRUE(PumpUntil(
                [&] {
                    return std::fabs(Get<float>(id, "Audio/Outputs/Out 1/Gain:Gain") + 10.0f) < 0.01f &&
                           std::fabs(Get<float>(id, "Audio/Outputs/Out 2/Gain:Gain") + 10.0f) < 0.01f;
                },
                10));
        }
    }

    void Report(const char* what, double seconds)
    {
        std::printf("[ restart  ] %s: %s %.1f s\n", GetParam().name, what, seconds);
        std::fflush(stdout);
    }

    uint16_t m_port = 0;
    bool m_running = false;
    std::vector<std::shared_ptr<ampsim::Amplifier>> m_amps;
};

TEST_P(RestartTest, EveryAmplifierComesOnlineWithMovingMetersAndNoValueIsChanged)
{
    const RestartCase rc = GetParam();
    WarningRecorder log;
    const bool fixedCounter = rc.scenario == Scenario::CounterNeverMoves;
    StartAmplifiers(fixedCounter);
    // The amplifiers run for a while before the program starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    StartProgram();
    double seconds = BringUpSeconds(rc.withinSeconds);
    Report("first start", seconds);
    ASSERT_GE(seconds, 0.0) << "not every amplifier online with moving meters within " << rc.withinSeconds
                            << " s";

    switch (rc.scenario) {
    case Scenario::ProgramAfterAmplifiers:
    case Scenario::CounterNeverMoves: break;
    case Scenario::ProgramRestarted:
        for (int run = 0; run < 2; ++run) {
            StopProgram();
            // The amplifiers go on reporting to the registration of the
            // program that quit.
            const size_t before = m_amps[0]->RequestCount();
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            EXPECT_EQ(m_amps[0]->RequestCount(), before);
            EXPECT_EQ(m_amps[0]->HeartbeatPeriod(), 2000u);
            StartProgram();
            seconds = BringUpSeconds(rc.withinSeconds);
            Report(run == 0 ? "second start" : "third start", seconds);
            ASSERT_GE(seconds, 0.0) << "after restart " << run + 1 << ": not every amplifier online "
                                    << "with moving meters within " << rc.withinSeconds << " s";
        }
        break;
    case Scenario::AmplifierRestarted: {
        // The W44 restarts (a new command port, its configuration counter
        // from the start, no registration): the program sees it fall
        // silent, go offline and return.
        const auto& old = m_amps[2];
        const uint64_t id = old->DeviceId();
        const ampsim::Config config = old->GetConfig();
        m_sim->Remove(id);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        m_amps[2] = m_sim->Add(config);
        const auto start = Clock::now();
        ASSERT_TRUE(PumpUntil([&] { return !Get<bool>(id, "About:Online"); }, 10)) << "never shown offline";
        const double offline = std::chrono::duration<double>(Clock::now() - start).count();
        const double back = BringUpSeconds(rc.withinSeconds - static_cast<int>(offline));
        Report("offline after the amplifier's restart", offline);
        Report("all back with moving meters after the amplifier's restart", back < 0 ? back : offline + back);
        ASSERT_GE(back, 0.0) << "the restarted amplifier not back with moving meters within "
                             << rc.withinSeconds << " s of its restart";
        EXPECT_EQ(m_listener->FindDevice(id)->CommandPort(), m_amps[2]->CommandPort());
        break;
    }
    }

    // The counter rule brought every amplifier online, except the one whose
    // counter never moves: the bound did, once, and said so.
    EXPECT_EQ(log.Count(kBoundLine), fixedCounter ? 1u : 0u);
    if (fixedCounter) {
        EXPECT_EQ(log.Count(Listener::DeviceName(m_amps[2]->DeviceId())), 1u);
    }
    // Nothing the user did not change was changed on an amplifier.
    const std::vector<uint32_t> unasked = UnaskedChanges();
    EXPECT_TRUE(unasked.empty()) << unasked.size() << " unasked changes, the first of id 0x" << std::hex
                                 << (unasked.empty() ? 0u : unasked[0]);
    ExpectGangedPairKept();
}

INSTANTIATE_TEST_SUITE_P(
    StartsAndRestarts, RestartTest,
    ::testing::Values(RestartCase{"ProgramStartedAfterTheAmplifiers", Scenario::ProgramAfterAmplifiers, 10},
                      RestartCase{"ProgramStoppedAndStartedTwice", Scenario::ProgramRestarted, 12},
                      RestartCase{"AmplifierRestartsWhileTheProgramRuns", Scenario::AmplifierRestarted, 20},
                      RestartCase{"CounterNeverMovesAfterRegistration", Scenario::CounterNeverMoves, 15}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

}  // namespace
