#include "support/loopback.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "protocol/clock.h"
#include "protocol/requests.h"
#include "links/device.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "logic/network.h"
#include "model/gui_settings.h"
#include "support/loopbackstart.h"

namespace guitest {

std::atomic<int64_t> LoopbackTest::s_clockOffset{0};

void LoopbackTest::SetUp()
{
    DeviceTreeTest::SetUp();
    gum::Proxy settings;
    settings.SetLevel(5);
    model::BuildGuiSettings(settings);

    // The offset is static and outlives a test, so a clock moved forward by one test would
    // otherwise carry over into the next.
    s_clockOffset = 0;
    NetworkStart start = LoopbackStart();
    // Each batch runs whole: a test reads the tree after a pump.
    start.listener.batchBudgetMicros = 0;
    start.listener.clockMicros = [] { return IComm::SteadyMicros() + s_clockOffset.load(); };
    listener = StartNetwork(frame, start);
    // A failed assertion leaves only this function, with `sim` still null; AddAmplifier checks for
    // that.
    ASSERT_NE(listener, nullptr);
    ASSERT_EQ(listener->WaitUntilStarted(guitest::kWaitMs), IComm::Listener::State::Running);
    sim = std::make_unique<ampsim::Simulator>("127.0.0.1", listener->BoundPort());
}

void LoopbackTest::TearDown()
{
    // The listener stops before the windows and the tree. The simulator
    // goes with the fixture, after the test's own copies of its amplifiers.
    StopNetwork();
    listener = nullptr;
    DeviceTreeTest::TearDown();
}

ampsim::Config LoopbackTest::Amp(uint64_t deviceId, int modelIndex, bool metering)
{
    ampsim::Config c;
    c.deviceId = deviceId;
    c.model = modelIndex;
    // Short periods keep the waits in the tests short.
    c.beaconPeriodMs = 20;
    c.dataChangePeriodMs = 20;
    c.metering = metering;
    return c;
}

std::shared_ptr<ampsim::Amplifier> LoopbackTest::AddAmplifier(const ampsim::Config& config)
{
    if (!sim) {
        ADD_FAILURE() << "no simulator";
        return nullptr;
    }
    std::shared_ptr<ampsim::Amplifier> amp = sim->Add(config);
    // Announces the amplifier at once instead of waiting for its first period.
    amp->SendBeacon();
    if (!WaitFor([&] { return IsOnline(config.deviceId); })) {
        ADD_FAILURE() << "amplifier " << config.deviceId << " did not come online";
        return nullptr;
    }
    return amp;
}

void LoopbackTest::Select(uint64_t deviceId)
{
    gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"),
                                  gum::Intern(IComm::Listener::DeviceName(deviceId)));
    Pump();
}

bool LoopbackTest::WaitFor(const std::function<bool()>& done)
{
    return guitest::WaitFor(done);
}

// Copies what arrived ahead of the first date request, without that request: A, B, date, C gives
// A, B. If none arrives, the failure is recorded and the whole list is returned.
std::vector<ampsim::ReceivedRequest> LoopbackTest::ReceivedBeforeDate(const ampsim::Amplifier& amp)
{
    const auto isDate = [](const ampsim::ReceivedRequest& r) { return r.code == IComm::kCmdSetDateTime; };
    EXPECT_TRUE(WaitFor([&] {
        const auto all = amp.Requests();
        return std::any_of(all.begin(), all.end(), isDate);
    })) << "no date request arrived";
    const auto all = amp.Requests();
    return {all.begin(), std::find_if(all.begin(), all.end(), isDate)};
}

template <class T>
bool LoopbackTest::Get(const gum::Path& path, T& value) const
{
    return gum::GuardedGet<T>(gum::Tree::Get(), IComm::Listener::kLevel, path, &gum::Property::GetValue,
                              value);
}
// The template's body is in this source file, so other files can link only against the types
// instantiated here.
template bool LoopbackTest::Get<bool>(const gum::Path&, bool&) const;
template bool LoopbackTest::Get<int32_t>(const gum::Path&, int32_t&) const;
template bool LoopbackTest::Get<double>(const gum::Path&, double&) const;
template bool LoopbackTest::Get<wxString>(const gum::Path&, wxString&) const;

bool LoopbackTest::IsOnline(uint64_t deviceId) const
{
    bool online = false;
    // A property that cannot be read counts as offline, so an unknown device is simply not online.
    return Get<bool>(DevicePath(deviceId) + gum::Path("About", "Online"), online) && online;
}

bool LoopbackTest::TakeOffline(const std::shared_ptr<ampsim::Amplifier>& amp)
{
    // Silenced before the clock moves, so that no later beacon renews it.
    amp->SetSilent(true);
    // One second beyond the limit.
    AdvanceClock(IComm::kOfflineAfterMicros + 1'000'000);
    // The others beacon all the time: they count as heard at the moved
    // clock, as they would be after real seconds.
    for (const auto& other : sim->All())
        if (other != amp)
            if (const auto device = listener->FindDevice(other->DeviceId()))
                device->Touch();
    listener->Supervise();
    return WaitFor([&] { return !IsOnline(amp->DeviceId()); });
}

}  // namespace guitest
