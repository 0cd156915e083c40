// The listener against simulated amplifiers over loopback: discovery,
// bring-up and registration, supervision with an injected clock, and
// shutting down.
#include "links/listener.h"

#include "tests/links/loopbacktesting.h"

#include "protocol/requests.h"
#include "protocol/treewrite.h"
#include "model/device_model.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>

using namespace loopbacktest;

namespace {

// Stands for the tree in the tests without one: records every write the
// GUI thread makes.
class RecordingWriter : public TreeWriter {
public:
    void Write(gum::Proxy*, const gum::Path& target, const TreeValue& value, TreeWriteMode) override
    {
        last[target.ToString()] = value;
    }
    std::map<wxString, TreeValue> last;
};

// A tree client that counts the changes below the devices it hears.
class Observer : public gum::Proxy {
public:
    Observer() { Subscribe(gum::Path("/Global/Project/Devices/*", "*", true)); }
    void OnPropertyChanged(const gum::Path& path) override { changes.push_back(path.ToString()); }
    void OnNotify(const std::vector<gum::Path>& paths) override
    {
        for (const auto& p : paths)
            changes.push_back(p.ToString());
    }
    std::vector<wxString> changes;
};

std::vector<uint32_t> RegisteredIds(const ampsim::Amplifier& amp)
{
    return FirstArguments(amp, ampsim::kCmdRegister);
}

class ListenerTest : public ::testing::Test, protected LoopbackListener {
protected:
    // Building a device's tree stalls this thread; on a busy host the stall
    // can drive the queue's load up, and with few results waiting the queue
    // then hands nothing over until the load has fallen again (up to 3 s):
    // PumpUntil waits ten seconds.
    ListenerTest() : LoopbackListener(10) {}

    void SetUp() override
    {
        StartTree();
        m_observer = std::make_unique<Observer>();
    }
    void TearDown() override
    {
        StopListener();
        m_sim.reset();
        m_observer.reset();
        gum::Shutdown();
    }

    ListenerOptions Options() { return LoopbackOptions({{"127.0.0.1", false}, {"127.0.0.2", true}}, true); }
    void Start(ListenerOptions o) { StartListener(std::move(o)); }
    void Start() { Start(Options()); }

    std::shared_ptr<ampsim::Amplifier> Amp(uint64_t id, int model = 1, uint8_t generation = 9)
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        c.generation = generation;
        return m_sim->Add(c);
    }
    // `count` amplifiers with ids from `firstId` on, of the first six
    // models in turn (`mixed`) or all of model 1.
    std::vector<std::shared_ptr<ampsim::Amplifier>> Amps(int count, uint64_t firstId, bool mixed)
    {
        std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
        for (int i = 0; i < count; ++i)
            amps.push_back(Amp(firstId + i, mixed ? i % 6 : 1));
        return amps;
    }
    // Each amplifier sends a beacon; waits (without pumping, so the GUI
    // thread adds none of them) until they all wait to be added or five
    // seconds passed. The number waiting then.
    size_t BeaconUntilPending(const std::vector<std::shared_ptr<ampsim::Amplifier>>& amps)
    {
        for (auto& amp : amps)
            amp->SendBeacon();
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (m_listener->PendingCount() < amps.size() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return m_listener->PendingCount();
    }

    // Discovers the amplifier and waits until it answered its firmware
    // version (responding, registration due).
    std::shared_ptr<Device> Discover(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        amp->SendBeacon();
        EXPECT_TRUE(PumpUntil([&] { return m_listener->FindDevice(amp->DeviceId()) != nullptr; }));
        auto device = m_listener->FindDevice(amp->DeviceId());
        if (device) {
            EXPECT_TRUE(PumpUntil([&] { return device->IsRegistrationPending(); }));
        }
        return device;
    }

    // Brings the device through registration and synchronisation.
    void BringUp(const std::shared_ptr<ampsim::Amplifier>& amp, const std::shared_ptr<Device>& d,
                 size_t registrations)
    {
        amp->SendBeacon();  // starts the bundle
        ASSERT_TRUE(PumpUntil([&] {
            return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1 &&
                   CountCode(*amp, ampsim::kCmdRegister) == registrations;
        }));
        amp->SendBeacon();  // its counter moved with the registration
        ASSERT_TRUE(
            PumpUntil([&] { return !d->IsSynchronising() && Get<bool>(amp->DeviceId(), "About:Online"); }));
    }

    size_t Heard(uint64_t id, const wxString& relative) const
    {
        const wxString key = At(id, relative).ToString();
        return std::count(m_observer->changes.begin(), m_observer->changes.end(), key);
    }

    std::unique_ptr<Observer> m_observer;
};

TEST_F(ListenerTest, BeaconOfANewDeviceAddsItsElementOnce)
{
    Start();
    auto amp = Amp(0x1F, 2);
    // Two beacons and a data change before the GUI thread runs: the first
    // beacon makes the device pending, the rest are dropped.
    amp->SendBeacon();
    {
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!m_listener->IsPending(0x1F) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(m_listener->IsPending(0x1F));
    amp->SendBeacon();
    amp->SendRaw([&] {
        Packet p(kHeaderSize + 16);
        Header h;
        h.kind = kKindDataChange;
        h.deviceId = 0x1F;
        h.length = 16;
        WriteHeader(p.data(), h);
        return p;
    }());
    ASSERT_TRUE(PumpUntil([&] { return m_listener->FindDevice(0x1F) != nullptr; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Pump();

    // One element of the beacon's model, named and labelled by the id.
    const gum::Path device("/Global/Project/Devices/0x1f");
    EXPECT_EQ(Listener::DevicePath(0x1F), device);
    wxArrayString names;
    ASSERT_TRUE(m_observer->GetElementNames(gum::Path("/Global/Project/Devices/*"), names));
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "0x1f");
    wxString exType;
    ASSERT_TRUE(m_observer->GetElementExType(device, exType));
    EXPECT_EQ(exType, wxString::FromUTF8("Sorvani-M²"));
    EXPECT_EQ(Get<wxString>(0x1F, "About:Model"), wxString::FromUTF8("Tolm Sorvani-M²"));
    EXPECT_EQ(m_listener->PendingCount(), 0u);
    EXPECT_EQ(Get<wxString>(0x1F, "About:Device ID"), "1F");
    EXPECT_EQ(Get<wxString>(0x1F, "Settings/Network:IP address"), "127.0.0.1");
    EXPECT_EQ(Get<int32_t>(0x1F, "Settings/Network:P2P RX port"), int(amp->CommandPort()));
    // Other clients hear the listener's writes; the listener follows every
    // property below the device.
    EXPECT_EQ(Heard(0x1F, "About:Device ID"), 1u);
    EXPECT_TRUE(m_listener->IsSubscribed(device + gum::Path("*", "*", true)));

    // The added device is asked for its firmware: all five components of
    // a 2.4.1.0 amplifier, shown as text.
    auto d = m_listener->FindDevice(0x1F);
    ASSERT_TRUE(PumpUntil([&] { return Get<wxString>(0x1F, "About/Version:Front") == "1.2.0.0"; }));
    EXPECT_EQ(Get<wxString>(0x1F, "About/Version:ARM"), "2.4.1.0");
    EXPECT_EQ(Get<wxString>(0x1F, "About/Version:DSP 0"), "1.2.3.4");
    EXPECT_EQ(Get<wxString>(0x1F, "About/Version:FPGA"), "0.1.0.2");
    EXPECT_EQ(d->FirmwareVersion(), 0x02040100u);
    EXPECT_TRUE(d->Firmware13());
    EXPECT_TRUE(Get<bool>(0x1F, "About:Advanced ganging"));
    EXPECT_EQ(CountCode(*amp, ampsim::kCmdGetProperty), 5u);
}

TEST_F(ListenerTest, ManyAmplifiersFoundAtOnceAreAddedOverSeveralBatches)
{
    std::map<uint64_t, int> perBatch;  // devices added by each batch
    std::vector<uint64_t> added;
    ListenerOptions o = Options();
    o.addElement = [&](uint64_t id, const gum::Path&, ModelType) {
        ++perBatch[m_listener->Results().ExecutingBatch()];
        added.push_back(id);
        return true;
    };
    Start(std::move(o));
    constexpr int kAmps = 40;
    const auto amps = Amps(kAmps, 0x200, false);
    ASSERT_EQ(BeaconUntilPending(amps), size_t(kAmps));
    ASSERT_TRUE(PumpUntil([&] { return m_listener->ActiveCount() == size_t(kAmps); }));

    EXPECT_EQ(m_listener->PendingCount(), 0u);
    EXPECT_EQ(added.size(), size_t(kAmps));  // each once
    EXPECT_GE(perBatch.size(), size_t((kAmps + kMaxNewDevicesPerBatch - 1) / kMaxNewDevicesPerBatch));
    for (const auto& [batch, count] : perBatch) {
        EXPECT_NE(batch, 0u);
        EXPECT_LE(count, kMaxNewDevicesPerBatch);
    }
}

// The device of a newly found amplifier (its socket and worker thread) is
// made without the device map's lock, which the GUI thread takes for every
// device it adds: while one is being made, the map can be read.
TEST_F(ListenerTest, TheDeviceMapIsFreeWhileAFoundDeviceIsMade)
{
    std::promise<void> made;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> first{true};
    ListenerOptions o = Options();
    o.deviceMade = [&made, &first, released](uint64_t) {
        if (first.exchange(false)) {
            made.set_value();
            released.wait();
        }
    };
    Start(std::move(o));
    auto amp = Amp(0x2A, 1);
    amp->SendBeacon();
    ASSERT_EQ(made.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    auto reading = std::async(std::launch::async, [&] {
        return m_listener->PendingCount() + (m_listener->FindDevice(0x2A) ? 1 : 0);
    });
    const bool free = reading.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    release.set_value();
    EXPECT_TRUE(free) << "the device map stayed locked while the device was made";
    EXPECT_EQ(reading.get(), 0u);  // made, not yet waiting to be added
    ASSERT_TRUE(PumpUntil([&] { return m_listener->FindDevice(0x2A) != nullptr; }));
    EXPECT_EQ(m_listener->PendingCount(), 0u);
}

// A batch executed in parts adds devices found in each part, not once per
// batch: with a time budget so small that every part stops after the
// devices' adds, the parts that continue a batch (handed over by the GUI
// thread itself) add devices too, each once, in the order found and a
// bounded number per part.
TEST_F(ListenerTest, ABatchInPartsAddsDevicesInEachPart)
{
    struct Part {
        std::unique_ptr<FunctorBatch> batch;
        bool continues;  // the rest of a batch, handed over by the GUI thread
    };
    std::mutex mutex;
    std::deque<Part> parts;
    const std::thread::id gui = std::this_thread::get_id();
    bool inContinuingPart = false;
    std::vector<uint64_t> added;
    std::map<uint64_t, int> perPart;
    int addedInContinuingParts = 0;
    ListenerOptions o = Options();
    o.batchBudgetMicros = 1;
    o.deliver = [&](std::unique_ptr<FunctorBatch> batch) {
        std::lock_guard<std::mutex> lock(mutex);
        parts.push_back({std::move(batch), std::this_thread::get_id() == gui});
    };
    o.addElement = [&](uint64_t id, const gum::Path&, ModelType) {
        added.push_back(id);
        ++perPart[m_listener->Results().ExecutingBatch()];
        addedInContinuingParts += inContinuingPart;
        return true;
    };
    Start(std::move(o));
    constexpr int kAmps = 2 * kMaxNewDevicesPerBatch + 8;
    const auto amps = Amps(kAmps, 0x400, false);
    ASSERT_EQ(BeaconUntilPending(amps), size_t(kAmps));
    // Other results wait behind the adds: each expected to take longer
    // than a part's budget, so every part stops before them.
    struct Other : ProxyFunctorExecAlways {
        Other() : ProxyFunctorExecAlways(gum::Path("/Other"), kFunctorOrdinary) {}
        void operator()() override {}
        int64_t ExpectedMicros() const override { return 1'000; }
    };
    for (int i = 0; i < kAmps; ++i)
        m_listener->Results().PostFunctor(std::make_unique<Other>());
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (m_listener->ActiveCount() < size_t(kAmps) && Clock::now() < end) {
        Part part;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!parts.empty()) {
                part = std::move(parts.front());
                parts.pop_front();
            }
        }
        if (!part.batch) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        inContinuingPart = part.continues;
        m_listener->Results().Execute(*part.batch);
        inContinuingPart = false;
    }
    ASSERT_EQ(m_listener->ActiveCount(), size_t(kAmps));
    std::vector<uint64_t> expected;
    for (int i = 0; i < kAmps; ++i)
        expected.push_back(0x400 + i);
    EXPECT_EQ(added, expected);
    EXPECT_GT(addedInContinuingParts, 0);
    for (const auto& [part, count] : perPart) {
        EXPECT_NE(part, 0u);
        EXPECT_LE(count, kMaxNewDevicesPerBatch);
    }
}

// Without an addElement hook each device's element is built away from the
// GUI thread, which only inserts it: amplifiers found at once still appear
// in the order they were found, a few per batch, each with the whole
// element of its model, and an element left from before is reused.
TEST_F(ListenerTest, AmplifiersFoundAtOnceAppearInOrderWithTheirModelsElements)
{
    struct AddedRecorder : gum::Proxy {
        AddedRecorder() { Subscribe(gum::AnyDevicePath, nullptr); }
        void OnElementAdded(const gum::Path& path) override
        {
            added.push_back(path);
            ++perBatch[listener ? listener->Results().ExecutingBatch() : 0];
        }
        Listener* listener = nullptr;
        std::vector<gum::Path> added;
        std::map<uint64_t, int> perBatch;
    } recorder;
    Start();
    recorder.listener = m_listener.get();
    constexpr int kAmps = 36;
    // One of them was seen before: its element is still in the tree.
    const uint64_t seenBefore = 0x300 + 7;
    const int seenModel = 7 % 6;
    ASSERT_TRUE(m_observer->AddElement(Listener::DevicePath(seenBefore),
                                       wxString::FromUTF8(model::kDeviceModels[seenModel].key)));
    const gum::ElementPtr kept = gum::Tree::Get()->GetElement(Listener::DevicePath(seenBefore));
    ASSERT_TRUE(kept);
    recorder.added.clear();
    recorder.perBatch.clear();

    const auto amps = Amps(kAmps, 0x300, true);
    for (auto& amp : amps)
        amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->ActiveCount() == size_t(kAmps); }));
    Pump();

    std::vector<gum::Path> expected;
    for (int i = 0; i < kAmps; ++i)
        if (0x300 + i != int(seenBefore))
            expected.push_back(Listener::DevicePath(0x300 + i));
    EXPECT_EQ(recorder.added, expected);
    EXPECT_GE(recorder.perBatch.size(),
              size_t((kAmps - 1 + kMaxNewDevicesPerBatch - 1) / kMaxNewDevicesPerBatch));
    for (const auto& [batch, count] : recorder.perBatch) {
        EXPECT_NE(batch, 0u);
        EXPECT_LE(count, kMaxNewDevicesPerBatch);
    }
    EXPECT_EQ(gum::Tree::Get()->GetElement(Listener::DevicePath(seenBefore)), kept);
    for (int i = 0; i < kAmps; ++i) {
        const uint64_t id = 0x300 + i;
        const gum::ElementPtr element = gum::Tree::Get()->GetElement(Listener::DevicePath(id));
        ASSERT_TRUE(element) << i;
        const gum::ElementPtr fresh =
            gum::Tree::CreateElement("fresh", wxString::FromUTF8(model::kDeviceModels[i % 6].key));
        ASSERT_TRUE(fresh);
        EXPECT_EQ(element->GetExType(), fresh->GetExType()) << i;
        EXPECT_EQ(gum::CountPropertiesOf(*element, true), gum::CountPropertiesOf(*fresh, true)) << i;
        EXPECT_EQ(gum::CountElementsOf(*element, true), gum::CountElementsOf(*fresh, true)) << i;
        EXPECT_EQ(Get<wxString>(id, "About:Device ID"), Listener::DeviceIdText(id));
        EXPECT_TRUE(m_listener->IsSubscribed(Listener::DevicePath(id) + gum::Path("*", "*", true)));
    }
    // The devices work: each is asked for its firmware and answers.
    ASSERT_TRUE(PumpUntil([&] {
        for (int i = 0; i < kAmps; ++i)
            if (Get<wxString>(0x300 + i, "About/Version:ARM").empty())
                return false;
        return true;
    }));
}

// Stopping while found devices wait for their elements (or for the GUI
// thread to insert them) adds nothing and leaves nothing behind.
TEST_F(ListenerTest, StoppingWhileFoundDevicesWaitAddsNothing)
{
    Start();
    constexpr int kAmps = 24;
    const auto amps = Amps(kAmps, 0x400, true);
    ASSERT_EQ(BeaconUntilPending(amps), size_t(kAmps));
    StopListener();
    wxArrayString names;
    m_observer->GetElementNames(gum::Path("/Global/Project/Devices/*"), names);
    EXPECT_TRUE(names.empty());
}

TEST_F(ListenerTest, ForeignAndUnlistedDatagramsCreateNothing)
{
    Start();
    auto amp = Amp(0x20);
    Packet dataChange(kHeaderSize + 16);
    Header h;
    h.kind = kKindDataChange;
    h.deviceId = 0x21;
    h.length = 16;
    WriteHeader(dataChange.data(), h);
    amp->SendRaw(dataChange);        // never beaconed
    amp->SendRaw(Packet(30, 0x54));  // too short
    ampsim::Config c;
    c.deviceId = 0x23;
    c.typeCode = 0x7777;  // no model for this code
    m_sim->Add(c)->SendBeacon();
    amp->SendBeacon();  // a valid one last, as a marker
    ASSERT_TRUE(PumpUntil([&] { return m_listener->FindDevice(0x20) != nullptr; }));
    EXPECT_EQ(m_listener->ActiveCount(), 1u);
    EXPECT_EQ(m_listener->PendingCount(), 0u);
}

// A beacon's fields end with its locate byte: a beacon without records
// (its length field below 32) may end there, and a data-change packet
// without records (its length field below 16) after the common header.
// Both still tell that the amplifier is there.
TEST_F(ListenerTest, BeaconsAndDataChangesWithoutRecordsAreHeard)
{
    Start();
    auto amp = Amp(0x74, 1);
    auto shortBeacon = [&] {
        BeaconFields f;
        f.deviceId = 0x74;
        f.configCounter = amp->ConfigCounter();
        f.typeCode = TypeCodeFromModel(1);
        f.address = 0x7F000001;
        f.commandPort = amp->CommandPort();
        Packet p = BuildBeacon(f, Packet());
        p.resize(kBeaconFieldsEnd);
        StoreU32(p.data() + 20, static_cast<uint32_t>(kBeaconFieldsEnd - kHeaderSize));
        return p;
    };
    // A new amplifier.
    amp->SendRaw(shortBeacon());
    ASSERT_TRUE(PumpUntil([&] { return m_listener->FindDevice(0x74) != nullptr; }));
    auto device = m_listener->FindDevice(0x74);
    EXPECT_EQ(Get<int>(0x74, "Settings/Network:P2P RX port"), amp->CommandPort());
    ASSERT_TRUE(PumpUntil([&] { return device->IsRegistrationPending(); }));
    BringUp(amp, device, 7);

    // Heard from through a data-change packet without records.
    m_now += 2'000'000;
    Header h;
    h.kind = kKindDataChange;
    h.generation = 9;
    h.deviceId = 0x74;
    Packet change(kHeaderSize);
    WriteHeader(change.data(), h);
    amp->SendRaw(change);
    ASSERT_TRUE(PumpUntil([&] { return device->LastHeard() == m_now.load(); }));

    // Taken offline by the supervision, back with a beacon without records.
    m_now += kOfflineAfterMicros;
    m_listener->Supervise();
    ASSERT_FALSE(device->IsOnline());
    amp->SendRaw(shortBeacon());
    EXPECT_TRUE(PumpUntil([&] { return device->IsOnline(); }));
}

// Any sender may make up device ids. Datagrams that create no device leave
// nothing behind (no name, no link; they are counted), and a flood of
// beacons of new amplifiers starts at most the configured number of links
// until those have been added.
TEST_F(ListenerTest, MadeUpDeviceIdsGrowNothingAndNewDevicesAreBounded)
{
    WarningRecorder log;
    ListenerOptions o = Options();
    o.maxPendingDevices = 5;
    Start(std::move(o));
    auto amp = Amp(0x80);
    auto beacon = [&](uint64_t id, uint16_t typeCode, uint32_t address, uint16_t port) {
        BeaconFields f;
        f.deviceId = id;
        f.typeCode = typeCode;
        f.address = address;
        f.commandPort = port;
        return BuildBeacon(f, Packet());
    };
    const uint16_t code = TypeCodeFromModel(1);
    const uint16_t port = amp->CommandPort();
    const size_t names = gum::NameTable::Size();
    uint64_t dropped = m_listener->DroppedDatagrams();
    for (uint64_t burst = 0; burst < 20; ++burst) {
        for (uint64_t i = 0; i < 5; ++i) {
            const uint64_t id = 0x5000000 + burst * 16 + i;
            Header h;
            h.kind = kKindDataChange;
            h.generation = 9;
            h.deviceId = id;
            Packet change(kHeaderSize);
            WriteHeader(change.data(), h);
            amp->SendRaw(change);                                // never beaconed
            amp->SendRaw(beacon(id, 0x7777, 0x7F000001, port));  // no model for this code
            amp->SendRaw(beacon(id, code, 0, port));             // no address
            amp->SendRaw(beacon(id, code, 0x7F000001, 0));       // no port
        }
        dropped += 20;
        ASSERT_TRUE(PumpUntil([&] { return m_listener->DroppedDatagrams() == dropped; }));
    }
    EXPECT_EQ(gum::NameTable::Size(), names);
    EXPECT_EQ(m_listener->ActiveCount() + m_listener->PendingCount(), 0u);

    // Eight new amplifiers at once while the GUI thread adds nothing.
    for (uint64_t id = 0x90; id < 0x98; ++id)
        amp->SendRaw(beacon(id, code, 0x7F000001, port));
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (m_listener->RefusedNewDevices() < 3 && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(m_listener->PendingCount(), 5u);
    EXPECT_EQ(m_listener->RefusedNewDevices(), 3u);
    EXPECT_EQ(m_listener->DroppedDatagrams(), dropped + 3);
    // Once those are added, the others' next beacons are taken.
    ASSERT_TRUE(PumpUntil([&] { return m_listener->ActiveCount() == 5; }));
    for (uint64_t id = 0x90; id < 0x98; ++id)
        amp->SendRaw(beacon(id, code, 0x7F000001, port));
    EXPECT_TRUE(PumpUntil([&] { return m_listener->ActiveCount() == 8; }));
    EXPECT_EQ(m_listener->RefusedNewDevices(), 3u);
    // One line about the refusals, none about the other datagrams. (The
    // hand-over of results may warn of its own congestion on a loaded
    // machine, as the GUI thread stood still above: not this test's
    // business.)
    std::vector<wxString> warnings;
    for (const wxString& w : log.Warnings())
        if (!w.StartsWith("message queue overflow"))
            warnings.push_back(w);
    EXPECT_EQ(warnings,
              std::vector<wxString>{
                  "5 new amplifiers wait to be added; further ones are taken once those are added."});
}

TEST_F(ListenerTest, NoUsableAdapterLeavesTheListenerInert)
{
    WarningRecorder log;
    auto o = Options();
    o.adapters = [] { return std::vector<AdapterChoice>{{"127.0.0.1", false}, {"0.0.0.0", false}}; };
    m_listener = std::make_unique<Listener>(std::move(o));
    EXPECT_EQ(m_listener->WaitUntilStarted(loopbacktest::kListenerStartMs), Listener::State::Inert);
    EXPECT_EQ(m_listener->BoundPort(), 0);
    const auto warnings = log.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "No (usable) network interfaces found.");
    m_listener.reset();  // stops cleanly without a socket
}

TEST_F(ListenerTest, PortInUseIsLoggedAndTheListenerIsInert)
{
    Start();
    WarningRecorder log;
    auto o = Options();
    o.port = m_listener->BoundPort();
    // The first listener holds the port with address re-use, so a second
    // one on another address of the same port fails to bind only when the
    // address is foreign to the host.
    o.bindAddress = "192.0.2.1";
    Listener second(std::move(o));
    EXPECT_EQ(second.WaitUntilStarted(loopbacktest::kListenerStartMs), Listener::State::Inert);
    const auto warnings = log.Warnings();
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "Unable to connect to network.");
}

struct RegistrationCase {
    int model;
    uint8_t generation;
    size_t tableCount;
    size_t total;
};

class Registration : public ListenerTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(Registration, SendsTheTableThenTheGangGroupsAndComesOnlineAfterTheCounterMoves)
{
    const RegistrationCase rc = GetParam();
    Start();
    auto amp = Amp(0x40 + rc.model, rc.model, rc.generation);
    const uint64_t id = amp->DeviceId();
    auto device = Discover(amp);
    ASSERT_TRUE(device);

    amp->SendBeacon();  // the next datagram starts the bundle
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1; }));
    const auto ids = RegisteredIds(*amp);
    ASSERT_EQ(ids.size(), rc.total);
    const auto table = TableFor(rc.model, rc.generation);
    ASSERT_EQ(table.count, rc.tableCount);
    for (size_t k = 0; k < rc.total; ++k)
        EXPECT_EQ(ids[k], k < table.count ? (*table.ids)[k] : 0x5000 + uint32_t(k - table.count)) << k;
    EXPECT_EQ(amp->DataChangePeriod(), 50u);
    EXPECT_EQ(amp->HeartbeatPeriod(), 2000u);
    EXPECT_TRUE(device->IsSynchronising());
    EXPECT_FALSE(Get<bool>(id, "About:Online"));
    // Settings read by the bundle land in the device's tree.
    ASSERT_TRUE(PumpUntil([&] { return Get<float>(id, "Settings/Environment:Temperature") == 21.5f; }));
    ASSERT_TRUE(PumpUntil([&] { return !Get<wxString>(id, "Settings/Network:Gateway").empty(); }));
    EXPECT_EQ(Get<wxString>(id, "Settings/Network:MAC address"), "5F-4E-3D-2C-1B-00");
    EXPECT_EQ(Get<wxString>(id, "Settings/Network:Subnet mask"), "255.255.255.0");
    EXPECT_EQ(Get<wxString>(id, "Settings/Network:Gateway"), "127.0.0.1");
    EXPECT_FALSE(Get<bool>(id, "Settings/Network:Auto-IP"));

    // The counter moved with the registration: the next beacon ends the
    // synchronisation.
    amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return Get<bool>(id, "About:Online"); }));
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));  // a batch may hold only a share
    EXPECT_FALSE(Get<bool>(id, "About:First init"));
    EXPECT_FALSE(device->IsSynchronising());
}

INSTANTIATE_TEST_SUITE_P(ModelsAndGenerations, Registration,
                         ::testing::Values(RegistrationCase{0, 3, 90, 94}, RegistrationCase{2, 6, 128, 134},
                                           RegistrationCase{2, 7, 138, 144}, RegistrationCase{2, 9, 1, 7},
                                           RegistrationCase{5, 4, 1, 5}));

TEST(RegistrationTables, CountsPerModelAndGeneration)
{
    EXPECT_EQ(EarlyTable2x6().size(), 90u);
    EXPECT_EQ(LateTable2x6().size(), 101u);
    EXPECT_EQ(EarlyTable4x8().size(), 129u);
    EXPECT_EQ(LateTable4x8().size(), 140u);
    struct Row {
        int model;
        uint8_t generation;
        const std::vector<uint32_t>* table;
        size_t count;
        int g;
    } rows[] = {
        {0, 6, &EarlyTable2x6(), 90, 4}, {0, 8, &LateTable2x6(), 101, 4},  {1, 3, &EarlyTable4x8(), 129, 6},
        {1, 7, &LateTable4x8(), 140, 6}, {2, 6, &EarlyTable4x8(), 128, 6}, {2, 8, &LateTable4x8(), 138, 6},
        {1, 9, &WildcardTable(), 1, 6},  {3, 3, &WildcardTable(), 1, 6},   {4, 7, &WildcardTable(), 1, 4},
    };
    for (const Row& r : rows) {
        const RegistrationTable t = TableFor(r.model, r.generation);
        EXPECT_EQ(t.ids, r.table) << r.model << "/" << int(r.generation);
        EXPECT_EQ(t.count, r.count) << r.model << "/" << int(r.generation);
        EXPECT_EQ(GangGroupCount(r.model), r.g);
    }
    EXPECT_EQ(TableFor(6, 3).count, 0u);
    // The M² leaves out the display ids that close the 4×8 tables.
    EXPECT_EQ(EarlyTable4x8().back(), 0x207Eu);
    EXPECT_EQ(LateTable4x8()[138], 0x207Eu);
    EXPECT_EQ(LateTable4x8()[139], 0x2163u);
}

TEST_F(ListenerTest, RegistrationStopsAtTheFirstRefusedId)
{
    Start();
    auto amp = Amp(0x50, 0, 3);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    ampsim::Faults f;
    f.statusesByCode[ampsim::kCmdRegister] = {kDeviceOk, kDeviceOk, kDeviceUnknownCommand};
    amp->SetFaults(f);
    amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1; }));
    EXPECT_EQ(RegisteredIds(*amp).size(), 3u);
}

// An amplifier that returns comes online at the counter of the beacon that
// brought it back; its registration ends the synchronisation only when its
// beacons have shown two changes of the counter after that, and the first
// changed beacon's records are read as its first values (initial mode).
TEST_F(ListenerTest, ReturningAmplifierNeedsTwoCounterChangesTheFirstReadAsInitialValues)
{
    std::mutex mutex;
    std::vector<bool> initial;  // the initial flag of every record area decoded
    ListenerOptions o = Options();
    o.decodeRecords = [&](const std::shared_ptr<Device>&, const gum::Path&, const uint8_t*, size_t, uint16_t,
                          int, bool first) {
        std::lock_guard<std::mutex> lock(mutex);
        initial.push_back(first);
    };
    Start(std::move(o));
    auto amp = Amp(0x58, 1);
    const uint64_t id = amp->DeviceId();
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    BringUp(amp, device, 7);
    // The rest of the registration's changes shows in the next beacons.
    for (uint32_t i = 1; i < ampsim::kRegistrationBeacons; ++i)
        amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return device->ConfigCounter() == amp->ConfigCounter(); }));

    m_now += kOfflineAfterMicros;
    m_listener->Supervise();
    ASSERT_FALSE(device->IsOnline());
    ASSERT_TRUE(PumpUntil([&] { return !Get<bool>(id, "About:Online"); }));
    amp->SendBeacon();  // back, at the counter of this beacon
    ASSERT_TRUE(PumpUntil([&] { return device->IsOnline() && device->IsRegistrationPending(); }));
    const uint32_t atOnline = amp->ConfigCounter();
    EXPECT_EQ(device->CounterAtOnline(), atOnline);
    amp->SendBeacon();  // starts the bundle, the same counter
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 2; }));
    ASSERT_TRUE(device->IsSynchronising());

    auto lastInitial = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        return !initial.empty() && initial.back();
    };
    amp->SendBeacon();  // the registration's first change
    ASSERT_TRUE(PumpUntil([&] { return device->ConfigCounter() == atOnline + 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_TRUE(device->IsSynchronising());
    EXPECT_FALSE(Get<bool>(id, "About:Online"));
    EXPECT_TRUE(lastInitial());

    amp->SendBeacon();  // the second ends it, its records read as reports
    ASSERT_TRUE(PumpUntil([&] { return !device->IsSynchronising() && Get<bool>(id, "About:Online"); }));
    EXPECT_FALSE(Get<bool>(id, "About:First init"));
    EXPECT_FALSE(lastInitial());
}

// An amplifier whose beacons never show a change of its counter after its
// registration is taken online all the same, at the bound after it
// answered the registration, with one log line.
TEST_F(ListenerTest, AmplifierWhoseCounterNeverMovesIsTakenOnlineAtTheBound)
{
    WarningRecorder log;
    Start();
    auto amp = Amp(0x59, 5);
    const uint64_t id = amp->DeviceId();
    ampsim::Faults f;
    f.fixedCounter = true;
    amp->SetFaults(f);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    amp->SendBeacon();  // starts the bundle
    ASSERT_TRUE(PumpUntil([&] { return device->BundleAnsweredAt() != Device::kNotAnswered; }));
    EXPECT_EQ(device->BundleAnsweredAt(), m_now.load());
    for (int i = 0; i < 3; ++i)
        amp->SendBeacon();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_TRUE(device->IsSynchronising());

    // Heard all along: only the bound matters.
    const int64_t answered = device->BundleAnsweredAt();
    m_now = answered + kSynchronisingBoundMicros - 1;
    device->Touch();
    m_listener->Supervise();
    EXPECT_TRUE(device->IsSynchronising());
    m_now = answered + kSynchronisingBoundMicros;
    device->Touch();
    m_listener->Supervise();
    EXPECT_FALSE(device->IsSynchronising());
    EXPECT_TRUE(device->IsOnline());
    // Online and the end of the first initialisation are two tree writes,
    // which a loaded machine may carry out in two turns: wait for the latter.
    ASSERT_TRUE(PumpUntil([&] { return !Get<bool>(id, "About:First init"); }));
    EXPECT_TRUE(Get<bool>(id, "About:Online"));
    m_listener->Supervise();
    const auto warnings = log.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "Device 0x59 showed no configuration change within 8 s of its registration: taken online");

    // Its reports are read from now on.
    amp->SetFloat(0x2074, 0.5f);
    amp->SendDataChanges();
    EXPECT_TRUE(PumpUntil(
        [&] { return std::fabs(Get<float>(id, "Audio/Outputs/Out 1/Gain:Gain") + 6.02f) < 0.01f; }));
}

TEST_F(ListenerTest, SupervisionTakesASilentDeviceOfflineAtExactlyTheLimit)
{
    Start();
    auto amp = Amp(0x60, 1);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    BringUp(amp, device, 7);
    ASSERT_TRUE(Get<bool>(0x60, "About:Online"));
    // The rest of the bring-up's results (its Locate among them) are
    // applied before the test writes its own values.
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // Meters showing a signal and a located device.
    const char* meters[] = {"Audio/Inputs/In A/Meter:Peak", "Audio/Inputs/In D/Compressor:Meter GR",
                            "Audio/Outputs/Out 8/Limiter:Meter GR", "Audio/Outputs/Out 3/Meter:RMS"};
    double rest[4];
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(gum::GuardedGet<double>(gum::Tree::Get(), Listener::kLevel, At(0x60, meters[i]),
                                            &gum::Property::GetDefault, rest[i]));
        Put<double>(0x60, meters[i], -3.0);
    }
    Put<bool>(0x60, "Audio/Outputs/Out 8/Limiter:Peak GR", true);
    Put<bool>(0x60, "About:Locate", true);
    const int64_t heard = device->LastHeard();

    m_now = heard + kOfflineAfterMicros - 1;
    m_listener->Supervise();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    Pump();
    EXPECT_TRUE(device->IsOnline());
    EXPECT_TRUE(Get<bool>(0x60, "About:Online"));

    m_now = heard + kOfflineAfterMicros;
    m_listener->Supervise();
    EXPECT_FALSE(device->IsOnline());
    EXPECT_FALSE(device->IsResponding());
    // Locate is the last of the results.
    ASSERT_TRUE(PumpUntil([&] { return !Get<bool>(0x60, "About:Locate"); }));
    EXPECT_FALSE(Get<bool>(0x60, "About:Online"));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Get<double>(0x60, meters[i]), rest[i]) << meters[i];
    EXPECT_FALSE(Get<bool>(0x60, "Audio/Outputs/Out 8/Limiter:Peak GR"));

    // Silent and offline: the next scans repeat the results, which change
    // nothing and are not heard again.
    m_observer->changes.clear();
    m_now = heard + 3 * kOfflineAfterMicros;
    m_listener->Supervise();
    m_listener->Supervise();
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_TRUE(m_observer->changes.empty()) << m_observer->changes.front();

    // Its next beacon brings it back and asks for the firmware again. The
    // beacon counts as hearing it: a scan before its first answer keeps it
    // online instead of sending it away for the old silence.
    const size_t gets = CountCode(*amp, ampsim::kCmdGetProperty);
    amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return device->IsOnline(); }));
    m_listener->Supervise();
    EXPECT_TRUE(device->IsOnline());
    ASSERT_TRUE(PumpUntil([&] { return device->IsOnline() && device->IsResponding(); }));
    EXPECT_GT(CountCode(*amp, ampsim::kCmdGetProperty), gets);
}

TEST_F(ListenerTest, AnAnnouncedAddressChangeIsWrittenIntoTheTree)
{
    Start();
    auto amp = Amp(0x62, 0, 3);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    BringUp(amp, device, 94);
    const uint16_t before = amp->CommandPort();
    ASSERT_EQ(Get<int32_t>(0x62, "Settings/Network:P2P RX port"), before);
    amp->ChangeCommandPort();
    ASSERT_NE(amp->CommandPort(), before);
    amp->SendBeacon();
    ASSERT_TRUE(
        PumpUntil([&] { return Get<int32_t>(0x62, "Settings/Network:P2P RX port") == amp->CommandPort(); }));
    EXPECT_EQ(Get<wxString>(0x62, "Settings/Network:IP address"), "127.0.0.1");
    EXPECT_EQ(device->CommandPort(), amp->CommandPort());
}

TEST_F(ListenerTest, SupervisionSparesUpdatingDevicesAndFutureTimes)
{
    Start();
    auto amp = Amp(0x61, 4);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    device->SetUpdateInProgress(true);
    m_now = device->LastHeard() + 100 * kOfflineAfterMicros;
    m_listener->Supervise();
    EXPECT_TRUE(device->IsOnline());
    device->SetUpdateInProgress(false);
    m_now = device->LastHeard() - 1;  // the clock went back
    m_listener->Supervise();
    EXPECT_TRUE(device->IsOnline());
}

TEST_F(ListenerTest, ShutdownStopsActivePendingAndSilentDevicesPromptly)
{
    Start();
    auto a = Amp(0x70), b = Amp(0x71), c = Amp(0x72);
    auto da = Discover(a);
    auto db = Discover(b);
    ASSERT_TRUE(da && db);
    b->SetSilent(true);
    db->Queue(std::make_unique<get_mac_address>(gum::Path(), nullptr));
    c->SendBeacon();  // stays pending: the GUI thread never adds it
    {
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (!m_listener->IsPending(0x72) && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(m_listener->IsPending(0x72));
    std::weak_ptr<Device> wa = da, wb = db;
    da.reset();
    db.reset();

    const auto start = Clock::now();
    m_listener.reset();
    const auto took = Clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2000));
    // No worker holds its device any more: every one has ended.
    const auto end = Clock::now() + std::chrono::seconds(2);
    while ((!wa.expired() || !wb.expired()) && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(wa.expired());
    EXPECT_TRUE(wb.expired());
}

// An idle listener does not tick: with no result waiting and no device, the
// hand-over tick and the supervision stop after their first round. A result
// queued by any thread restarts the tick (and is handed over), which stops
// again once it has been executed; a device added restarts the supervision.
TEST_F(ListenerTest, TicksStopWhileIdleAndRestartForAResultOrADevice)
{
    auto o = Options();
    o.supervisionTimer = true;
    o.supervisionPeriodMs = 50;
    Start(std::move(o));
    // Waits (bounded) until neither tick has moved for 300 ms, pumping
    // meanwhile as the GUI thread would.
    auto quiet = [&] {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            const uint64_t flush = m_listener->FlushTicks(), supervision = m_listener->SupervisionTicks();
            const auto until = Clock::now() + std::chrono::milliseconds(300);
            while (Clock::now() < until) {
                Pump();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (m_listener->FlushTicks() == flush && m_listener->SupervisionTicks() == supervision)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(quiet());
    // Well under the 40 flush ticks and 20 supervision rounds a second of
    // running timers would have made by now.
    EXPECT_LE(m_listener->FlushTicks(), 3u);
    EXPECT_LE(m_listener->SupervisionTicks(), 1u);

    // A result from another thread is handed over and executed.
    WarningRecorder log;
    const uint64_t before = m_listener->FlushTicks();
    std::thread([&] {
        m_listener->Results().PostFunctor(std::make_unique<Command::log_special_warning>("woken"));
    }).join();
    ASSERT_TRUE(PumpUntil([&] {
        const auto w = log.Warnings();
        return std::find(w.begin(), w.end(), "woken") != w.end();
    }));
    EXPECT_GT(m_listener->FlushTicks(), before);
    ASSERT_TRUE(quiet());
    EXPECT_TRUE(Drained());
    // Asleep again: another result still gets through.
    m_listener->Results().PostFunctor(std::make_unique<Command::log_special_warning>("again"));
    ASSERT_TRUE(PumpUntil([&] {
        const auto w = log.Warnings();
        return std::find(w.begin(), w.end(), "again") != w.end();
    }));

    // A device: the supervision runs again, every period, while it is there.
    const uint64_t rounds = m_listener->SupervisionTicks();
    auto amp = Amp(0x1F);
    ASSERT_TRUE(Discover(amp));
    EXPECT_TRUE(PumpUntil([&] { return m_listener->SupervisionTicks() >= rounds + 3; }));
}

TEST_F(ListenerTest, TalksOnTheAdaptersMarkedInTheTree)
{
    gum::Proxy gui;
    const gum::Path adapters("/Local/Network/Adapters");
    ASSERT_TRUE(gui.AddElement(gum::Path("/Local/Network"), wxString()));
    ASSERT_TRUE(gui.AddElement(adapters, wxString()));
    auto adapter = [&](const char* name, const char* address, bool comm) {
        const gum::Path e = adapters + gum::Path(gum::Intern(name));
        ASSERT_TRUE(gui.AddElement(e, "Network adapter"));
        gum::GuardedSet<wxString>(gum::Tree::Get(), 5, &gui, e.WithProperty(gum::Intern("IP address")),
                                  &gum::Property::SetValue, wxString(address));
        gum::GuardedSet<bool>(gum::Tree::Get(), 5, &gui, e.WithProperty(gum::Intern("Comm")),
                              &gum::Property::SetValue, comm);
    };
    adapter("lo", "127.0.0.1", false);
    adapter("eth0", "127.0.0.2", true);
    adapter("eth1", "127.0.0.3", false);
    const auto chosen = AdaptersFromTree(gui);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].ipAddress, "127.0.0.2");

    auto o = Options();
    o.adapters = nullptr;  // read from the tree
    Start(std::move(o));
    ASSERT_EQ(m_listener->OwnAddresses().size(), 1u);
    EXPECT_EQ(m_listener->OwnAddresses()[0], 0x7F000002u);
}

// The hooks let the network side run with no tree at all: the element is
// the caller's business and the writes go to the installed writer.
TEST(ListenerWithoutTree, AddsDevicesThroughItsHooks)
{
    RecordingWriter writer;
    SetTreeWriter(&writer);
    std::mutex mutex;
    std::deque<std::unique_ptr<FunctorBatch>> batches;
    std::vector<std::pair<uint64_t, ModelType>> added;
    ListenerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.adapters = [] { return std::vector<AdapterChoice>{{"127.0.0.2", true}}; };
    o.deviceOptions.localAddress = "127.0.0.1";
    o.supervisionTimer = false;
    o.deliver = [&](std::unique_ptr<FunctorBatch> batch) {
        std::lock_guard<std::mutex> lock(mutex);
        batches.push_back(std::move(batch));
    };
    o.addElement = [&](uint64_t id, const gum::Path&, ModelType model) {
        added.push_back({id, model});
        return true;
    };
    {
        wxLogNull quiet;  // the tree client without a tree says so
        Listener listener(std::move(o));
        ASSERT_EQ(listener.WaitUntilStarted(loopbacktest::kListenerStartMs), Listener::State::Running);
        ampsim::Simulator sim("127.0.0.1", listener.BoundPort());
        ampsim::Config c;
        c.deviceId = 0xAB;
        c.model = 4;
        sim.Add(c)->SendBeacon();
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (added.empty() && Clock::now() < end) {
            std::deque<std::unique_ptr<FunctorBatch>> ready;
            {
                std::lock_guard<std::mutex> lock(mutex);
                ready.swap(batches);
            }
            for (auto& b : ready)
                listener.Results().Execute(*b);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    SetTreeWriter(nullptr);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].first, 0xABu);
    EXPECT_EQ(added[0].second, 4);
    const auto id =
        writer.last.find((Listener::DevicePath(0xAB) + gum::Path("About", "Device ID")).ToString());
    ASSERT_NE(id, writer.last.end());
    EXPECT_EQ(std::get<wxString>(id->second), "AB");
}

// A GUI thread busy with other events takes the results in small parts, a
// part only every 60 ms (longer than a flush tick), so the queue is
// congested and each batch holds a small share of it; the amplifier
// reports its meters every 5 ms, the output meters last. Every meter the
// report carries still reaches the tree in turn, the output meters and the
// limiters' reduction among them.
TEST_F(ListenerTest, ResultsLastInTheReportsOfAFastAmplifierReachABusyGui)
{
    Start();
    ampsim::Config c;
    c.deviceId = 0x26;
    c.model = 0;  // two inputs, six outputs
    c.metering = true;
    c.dataChangePeriodMs = 5;
    auto amp = m_sim->Add(c);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    amp->SendBeacon();  // starts the bundle
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1; }));
    amp->SendBeacon();  // its counter moved with the registration
    ASSERT_TRUE(PumpUntil([&] { return !device->IsSynchronising() && Get<bool>(0x26, "About:Online"); }));
    Select(0x26);  // its meters are neither thinned nor shed

    // Parts of about twenty results: each result takes 100 us of this clock.
    int64_t guiClock = 0;
    m_listener->Results().SetBatchBudget(2'000, [&] { return guiClock += 100; });
    auto load = [&] {
        std::lock_guard<std::mutex> lock(m_listener->Results().Mutex());
        return m_listener->Results().Load();
    };
    auto busyGui = [&](auto done, int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            Pump();
            if (done())
                return true;
        }
        return false;
    };
    ASSERT_TRUE(busyGui([&] { return load() >= 60; }, 20)) << "never congested";

    std::vector<wxString> meters;
    for (int out = 1; out <= 6; ++out) {
        meters.push_back(wxString::Format("Audio/Outputs/Out %d/Meter:Peak", out));
        meters.push_back(wxString::Format("Audio/Outputs/Out %d/Limiter:Meter GR", out));
    }
    meters.push_back("Audio/Inputs/In A/Meter:Peak");
    std::map<wxString, float> first;
    for (const wxString& m : meters)
        first[m] = Get<float>(0x26, m);
    std::set<wxString> moved;
    busyGui(
        [&] {
            for (const wxString& m : meters)
                if (Get<float>(0x26, m) != first[m])
                    moved.insert(m);
            return moved.size() == meters.size();
        },
        10);
    for (const wxString& m : meters)
        EXPECT_TRUE(moved.count(m)) << m << " stayed at " << first[m] << " for 10 s";
}

}  // namespace
