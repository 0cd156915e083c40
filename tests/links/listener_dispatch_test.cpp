// The listener's change handling end to end: amplifiers simulated over
// loopback are discovered into the tree, and what the GUI changes there,
// or what one amplifier reports, reaches the amplifiers.
#include "tests/links/loopbacktesting.h"

#include "protocol/treewrite.h"
#include "model/names.h"
#include "model/device_model.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace loopbacktest;

namespace {

struct Sent {
    uint32_t id;
    uint32_t value;  // the first four value bytes
};

std::vector<Sent> SetRequests(const ampsim::Amplifier& amp)
{
    std::vector<Sent> out;
    for (const auto& r : amp.Requests())
        if (r.code == ampsim::kCmdSetProperty && r.args.size() >= 12)
            out.push_back({LoadU32(r.args.data()), LoadU32(r.args.data() + 8)});
    return out;
}

class ListenerDispatch : public ::testing::Test, protected LoopbackListener {
protected:
    ListenerDispatch() : LoopbackListener(15) {}

    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        m_gui = std::make_unique<gum::Proxy>();
        StartListener(LoopbackOptions({{"127.0.0.1", true}}, false));
    }
    void TearDown() override
    {
        m_listener.reset();
        m_sim.reset();
        m_gui.reset();
        gum::Shutdown();
    }

    // An amplifier found by its beacon, its element in the tree and its
    // firmware version known.
    std::shared_ptr<ampsim::Amplifier> Discover(uint64_t id)
    {
        ampsim::Config c;
        c.deviceId = id;
        auto amp = m_sim->Add(c);
        amp->SendBeacon();
        EXPECT_TRUE(PumpUntil([&] {
            auto d = m_listener->FindDevice(id);
            return d && d->IsRegistrationPending();
        }));
        amp->ClearRequests();
        return amp;
    }

    // Registers the discovered amplifier for reports and waits until it is
    // online and synchronised; forgets the requests of the bring-up.
    void BringUp(ampsim::Amplifier& amp)
    {
        auto device = m_listener->FindDevice(amp.DeviceId());
        ASSERT_TRUE(device);
        amp.SendBeacon();  // the registration bundle
        ASSERT_TRUE(PumpUntil([&] { return CountCode(amp, ampsim::kCmdHeartbeatPeriod) > 0; }));
        amp.SendBeacon();  // its counter moved with the registration
        ASSERT_TRUE(PumpUntil([&] { return !device->IsSynchronising(); }));
        // The values read while synchronising are in the tree: a report of
        // the bring-up still waiting in the queue, applied after the gang
        // below is made, would be a report of that member and copied over
        // the gang's newer value.
        ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
        amp.ClearRequests();
    }

    // A change made in a pane: a guarded write at the GUI's level.
    template <class T>
    bool Set(const gum::Path& path, const T& value)
    {
        return loopbacktest::Set(path, value, gum::kLevelGui, m_gui.get());
    }
    // The set-property requests an amplifier has received once `n` arrived
    // (or three seconds passed).
    static std::vector<Sent> Await(const ampsim::Amplifier& amp, size_t n)
    {
        const auto end = Clock::now() + std::chrono::seconds(3);
        while (SetRequests(amp).size() < n && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return SetRequests(amp);
    }

    std::unique_ptr<gum::Proxy> m_gui;
};

TEST_F(ListenerDispatch, AGainChangeLeavesAsItsLinearFactor)
{
    auto amp = Discover(0x51);
    ASSERT_TRUE(Set(At(0x51, "Audio/Inputs/In A/Gain", "Gain"), -6.0f));
    const auto sent = Await(*amp, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 0x2060u);
    float factor = 0;
    std::memcpy(&factor, &sent[0].value, 4);
    EXPECT_NEAR(factor, 0.501187f, 1e-5);
}

TEST_F(ListenerDispatch, GangedAmplifiersShareMutesAndReports)
{
    auto a = Discover(0x61), b = Discover(0x62), c = Discover(0x63);
    ASSERT_TRUE(Set(kPathLocalGangingInterDevice, wxString("/0x61,/0x62,/0x63")));
    EXPECT_EQ(m_listener->Dispatcher().DeviceGangGroupOf(gum::Intern("0x63")), 0);

    // A mute made here is copied to every member and sent to each.
    ASSERT_TRUE(Set(At(0x62, "Audio/Outputs/Out 3/Mute", "Mute"), true));
    for (auto* amp : {&a, &b, &c}) {
        const auto sent = Await(**amp, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, 0x206Au);
        EXPECT_EQ(sent[0].value, 1u);
        EXPECT_TRUE(Get<bool>(At((*amp)->DeviceId(), "Audio/Outputs/Out 3/Mute", "Mute")));
    }
    EXPECT_EQ(m_listener->RecentLocalChanges().Size(), 1u);

    // A report of amplifier A, written into the tree as the decoding does
    // (through the second client, A as origin), goes to B and C only.
    {
        std::lock_guard<std::mutex> lock(m_listener->Results().Mutex());
        m_listener->WriteThroughCommProxy(true);
        m_listener->Results().SetOrigin(0x61);
        m_listener->Results().QueueFunctor(MakeTreeWrite(At(0x61, "Audio/Outputs/Out 4/Mute", "Mute"), true));
        m_listener->Results().SetOrigin(0);
        m_listener->WriteThroughCommProxy(false);
    }
    ASSERT_TRUE(PumpUntil([&] { return Get<bool>(At(0x63, "Audio/Outputs/Out 4/Mute", "Mute")); }));
    EXPECT_TRUE(Get<bool>(At(0x62, "Audio/Outputs/Out 4/Mute", "Mute")));
    for (auto* amp : {&b, &c}) {
        const auto sent = Await(**amp, 2);
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].id, 0x206Bu);
    }
    // A gets nothing back: the next request it sees is a later change.
    ASSERT_TRUE(Set(At(0x61, "About", "Locate"), true));
    const auto toA = Await(*a, 2);
    ASSERT_EQ(toA.size(), 2u);
    EXPECT_EQ(toA[1].id, 0xF6u);

    // A device that takes a lock leaves the gang.
    m_listener->RemoveFromInterDeviceGanging("0x61");
    EXPECT_EQ(Get<wxString>(kPathLocalGangingInterDevice).Freq(','), 1);
    EXPECT_EQ(m_listener->Dispatcher().DeviceGangGroupOf(gum::Intern("0x61")), -1);
}

// The whole road of a report: amplifier A of a device gang reports a mute
// of its own in a data-change packet; the decoding writes it into A's tree,
// the change handling copies it to B and sends it to B, not back to A.
TEST_F(ListenerDispatch, AnAmplifiersReportReachesTheOtherMemberOnly)
{
    auto a = Discover(0x91), b = Discover(0x92);
    for (auto* amp : {&a, &b})
        BringUp(**amp);
    ASSERT_TRUE(Set(kPathLocalGangingInterDevice, wxString("/0x91,/0x92")));
    a->SetProperty(0x206C, {1, 0, 0, 0});  // Out 5 muted at A's front panel
    a->SendDataChanges();
    ASSERT_TRUE(PumpUntil([&] { return Get<bool>(At(0x92, "Audio/Outputs/Out 5/Mute", "Mute")); }));
    EXPECT_TRUE(Get<bool>(At(0x91, "Audio/Outputs/Out 5/Mute", "Mute")));
    const auto toB = Await(*b, 1);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0].id, 0x206Cu);
    EXPECT_EQ(toB[0].value, 1u);
    // Nothing went back to A: its next request is a later change.
    ASSERT_TRUE(Set(At(0x91, "About", "Locate"), true));
    const auto toA = Await(*a, 1);
    ASSERT_EQ(toA.size(), 1u);
    EXPECT_EQ(toA[0].id, 0xF6u);
    EXPECT_EQ(m_listener->RecentLocalChanges().Size(), 0u);  // a report is not recorded
}

// A report decoded before a gang was made, still waiting in the result
// queue when it is made, is applied to its own amplifier only: copied over
// the gang it would undo a newer report of another member. The GUI thread
// takes no batch while the reports arrive: the first waits handed over, the
// others in the queue, where A's newer mute takes the place of A's older
// report, ahead of B's.
TEST_F(ListenerDispatch, AReportDecodedBeforeTheGangWasMadeStaysWithItsAmplifier)
{
    auto a = Discover(0x95), b = Discover(0x96);
    for (auto* amp : {&a, &b})
        BringUp(**amp);
    auto& results = m_listener->Results();
    // Waits (five seconds at most) without executing a batch until the
    // condition holds.
    const auto held = [&](auto done) {
        const auto end = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < end) {
            {
                std::lock_guard<std::mutex> lock(results.Mutex());
                std::lock_guard<std::mutex> batches(m_batchMutex);
                if (done())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    };
    const auto report = [](ampsim::Amplifier& amp, uint32_t id, uint8_t value) {
        amp.SetProperty(id, {value, 0, 0, 0});
        amp.SendDataChanges();
    };
    report(*a, 0x206F, 0);  // Out 8 as it is: the batch handed over
    ASSERT_TRUE(held([&] { return !m_batches.empty(); }));
    report(*a, 0x206C, 0);  // A's Out 5 as the tree has it
    ASSERT_TRUE(held([&] { return results.Size() >= 1; }));
    report(*b, 0x206C, 0);  // B's Out 5 unmuted, decoded before the gang
    ASSERT_TRUE(held([&] { return results.Size() >= 2; }));
    const uint64_t replaced = [&] {
        std::lock_guard<std::mutex> lock(results.Mutex());
        return results.ReplacedCount();
    }();

    ASSERT_TRUE(Set(kPathLocalGangingInterDevice, wxString("/0x95,/0x96")));
    report(*a, 0x206C, 1);  // Out 5 muted at A's front panel
    ASSERT_TRUE(held([&] { return results.ReplacedCount() > replaced; }));

    // A's mute reached B; B's older report was applied to B's tree only
    // (where it stays until B reports again, as any report that crossed a
    // change does), and both amplifiers hold A's mute.
    ASSERT_TRUE(
        PumpUntil([&] { return Drained() && Get<bool>(At(0x95, "Audio/Outputs/Out 5/Mute", "Mute")); }));
    const auto toB = Await(*b, 1);
    ASSERT_EQ(toB.size(), 1u);
    EXPECT_EQ(toB[0].id, 0x206Cu);
    EXPECT_EQ(toB[0].value, 1u);
    for (auto* amp : {&a, &b}) {
        std::vector<uint8_t> mute;
        ASSERT_TRUE((*amp)->GetProperty(0x206C, mute));
        ASSERT_GE(mute.size(), 4u);
        EXPECT_EQ(LoadU32(mute.data()), 1u);
    }
    // A was never sent B's older value: its next request is a later change.
    ASSERT_TRUE(Set(At(0x95, "About", "Locate"), true));
    const auto toA = Await(*a, 1);
    ASSERT_EQ(toA.size(), 1u);
    EXPECT_EQ(toA[0].id, 0xF6u);
}

// The security switches travel in the device access block.
TEST_F(ListenerDispatch, ASecuritySwitchSendsTheAccessBlock)
{
    auto amp = Discover(0xA1);
    ASSERT_TRUE(Set(At(0xA1, "Security", "Front locked"), true));
    // Only property sets count: the bring-up's own requests may still arrive.
    const auto sets = [&] {
        std::vector<ampsim::ReceivedRequest> found;
        for (const auto& r : amp->Requests())
            if (r.code == ampsim::kCmdSetProperty)
                found.push_back(r);
        return found;
    };
    // The block goes once the GUI thread's turn is over.
    const auto requests = [&] {
        PumpUntil([&] { return !sets().empty(); }, 3);
        return sets();
    }();
    ASSERT_EQ(requests.size(), 1u);
    const auto& args = requests[0].args;
    ASSERT_EQ(args.size(), 8u + 72u);
    EXPECT_EQ(LoadU32(args.data()), 0x3000u);
    EXPECT_EQ(LoadU32(args.data() + 4), 36864u);
    EXPECT_EQ(LoadU32(args.data() + 8) & 1u, 1u);  // front locked
}

// Locks are sent in a block made from the tree, so the tree must never
// show a lock undone that the amplifier holds. A beacon the amplifier sent
// before it took a block, still on its way, arrives after the block left
// here and before the amplifier's answer: it shows no lock taken since, and
// is not written over the tree's newer locks. A second lock set then goes
// with the first, and both stay on the amplifier and in the tree.
TEST_F(ListenerDispatch, ABeaconOlderThanALockNeitherUndoesItNorLosesIt)
{
    auto amp = Discover(0xA2);
    BringUp(*amp);
    const gum::Path recall = At(0xA2, "Presets/Category 1/Preset 1", "Recall");
    const gum::Path erase = At(0xA2, "Presets/Category 1/Preset 2", "Erase");
    ASSERT_TRUE(Get<bool>(recall));
    ASSERT_TRUE(Get<bool>(erase));
    const auto locks = [&] {
        const std::vector<uint8_t> block = amp->DeviceAccess();
        return std::pair<uint16_t, uint16_t>(LoadU16(&block[8 + 2]), LoadU16(&block[48 + 2]));
    };
    ASSERT_EQ(locks(), (std::pair<uint16_t, uint16_t>(0, 0)));

    // Every value the tree shows for the first lock from now on.
    class Watcher : public gum::Proxy {
    public:
        explicit Watcher(const gum::Path& path) : m_path(path) { Subscribe(path); }
        void OnPropertyChanged(const gum::Path&) override { seen.push_back(Get<bool>(m_path)); }
        std::vector<bool> seen;

    private:
        gum::Path m_path;
    } watcher(recall);

    // A beacon holding the device access block from before the locks.
    IComm::Packet stale;
    for (int i = 0; i < 20 && stale.empty(); ++i) {
        IComm::Packet beacon = amp->TakeBeacon();
        IComm::Beacon b;
        ASSERT_EQ(IComm::ParseBeacon(beacon.data(), beacon.size(), b), IComm::ParseResult::Ok);
        IComm::RecordReader reader(b.records, b.recordsLength);
        IComm::PropertyRecord r;
        while (reader.Next(r))
            if (r.id == IComm::kIdDeviceAccess)
                stale = beacon;
    }
    ASSERT_FALSE(stale.empty()) << "no beacon reported the device access block";

    // The first lock: the amplifier takes the block; its answer is still
    // on its way when the old beacon arrives.
    ampsim::Faults hold;
    hold.holdReplies = true;
    amp->SetFaults(hold);
    ASSERT_TRUE(Set(recall, false));
    ASSERT_TRUE(PumpUntil([&] { return locks().first == 0x2; }, 5));
    const uint64_t received = m_listener->ReceivedDatagrams();
    amp->SendRaw(stale);
    ASSERT_TRUE(PumpUntil([&] { return m_listener->ReceivedDatagrams() > received && Drained(); }, 5));
    EXPECT_FALSE(Get<bool>(recall)) << "the old beacon undid the lock the amplifier holds";

    // The second lock, while that answer is still on its way.
    ASSERT_TRUE(Set(erase, false));
    Pump();  // the block leaves at the end of the turn
    EXPECT_GE(amp->ReleaseReplies(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return locks().second != 0; }, 5));
    EXPECT_EQ(locks(), (std::pair<uint16_t, uint16_t>(0x2, 0x4))) << "both locks on the amplifier";

    // The amplifier's reports since then leave both in the tree.
    for (int i = 0; i < 8; ++i)
        amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    EXPECT_FALSE(Get<bool>(recall));
    EXPECT_FALSE(Get<bool>(erase));
    EXPECT_EQ(locks(), (std::pair<uint16_t, uint16_t>(0x2, 0x4)));
    EXPECT_EQ(std::count(watcher.seen.begin(), watcher.seen.end(), true), 0)
        << "the tree showed the first lock undone";
}

// A lock the amplifier does not take is undone in the tree by its next
// report, though that report holds the same block as the ones before.
TEST_F(ListenerDispatch, ALockTheAmplifierRefusesIsUndoneByItsNextReport)
{
    auto amp = Discover(0xA3);
    BringUp(*amp);
    const gum::Path recall = At(0xA3, "Presets/Category 2/Preset 3", "Recall");
    ASSERT_TRUE(Get<bool>(recall));
    // The block's reports before the lock are in the tree.
    for (int i = 0; i < 8; ++i)
        amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));

    ampsim::Faults refuse;
    refuse.statusesByCode[ampsim::kCmdSetProperty] = {IComm::kDeviceSecurityError};
    amp->SetFaults(refuse);
    ASSERT_TRUE(Set(recall, false));
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdSetProperty) > 0; }, 5));
    EXPECT_FALSE(Get<bool>(recall));
    EXPECT_EQ(LoadU16(&amp->DeviceAccess()[8 + 2 * 2]), 0u) << "the amplifier did not take it";
    // Its next beacons report the block unchanged: once its answer is
    // taken in, the lock goes.
    const auto device = m_listener->FindDevice(0xA3);
    ASSERT_TRUE(device);
    ASSERT_TRUE(PumpUntil([&] { return !device->AccessBlockOpen(true); }, 5));
    bool undone = false;
    for (int i = 0; i < 20 && !undone; ++i) {
        amp->SendBeacon();
        undone = PumpUntil([&] { return Get<bool>(recall); }, 1);
    }
    EXPECT_TRUE(undone) << "the refused lock stayed in the tree";
}

// A beacon the amplifier sent while it took its registration on, before a
// change made in a pane reached it, comes in after the change. The change is
// newer than that beacon: it stays in the tree, as the amplifier holds it,
// whether the beacon arrives before the amplifier's answer or was read
// before the change and applied after it (the amplifier's own reports of
// the change are its echo and go nowhere). The beacon's other values are
// taken as always.
TEST_F(ListenerDispatch, ABeaconOlderThanAChangeDoesNotUndoIt)
{
    struct Case {
        const char* name;
        bool readBeforeTheChange;
    };
    const Case cases[] = {{"the beacon arrives after the change", false},
                          {"the beacon is read before the change and applied after it", true}};
    uint64_t id = 0xB1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ampsim::Config config;
        config.deviceId = ++id;
        auto amp = m_sim->Add(config);
        amp->SetFloat(0x2060, 0.25f);   // In A at about -12 dB
        amp->SetFloat(0x2061, 0.125f);  // In B at about -18 dB
        amp->SendBeacon();
        std::shared_ptr<IComm::Device> device;
        ASSERT_TRUE(PumpUntil([&] {
            device = m_listener->FindDevice(id);
            return device && device->IsRegistrationPending();
        }));
        amp->ClearRequests();
        // The registration bundle; the amplifier's counter then moves.
        amp->SendBeacon();
        ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) > 0 && Drained(); }));
        ASSERT_TRUE(device->IsSynchronising());
        // Its first beacon with the new counter, still on its way.
        const IComm::Packet stale = amp->TakeBeacon();
        bool holdsInA = false;
        {
            IComm::Beacon b;
            ASSERT_EQ(IComm::ParseBeacon(stale.data(), stale.size(), b), IComm::ParseResult::Ok);
            ASSERT_NE(b.header.sequence, device->ConfigCounter());
            IComm::RecordReader reader(b.records, b.recordsLength);
            IComm::PropertyRecord r;
            while (reader.Next(r))
                holdsInA = holdsInA || r.id == 0x2060;
        }
        ASSERT_TRUE(holdsInA);

        const gum::Path gainA = At(id, "Audio/Inputs/In A/Gain", "Gain");
        const gum::Path gainB = At(id, "Audio/Inputs/In B/Gain", "Gain");
        const auto arrive = [&] {
            const uint64_t received = m_listener->ReceivedDatagrams();
            amp->SendRaw(stale);
            const auto end = Clock::now() + std::chrono::seconds(5);
            while (m_listener->ReceivedDatagrams() == received && Clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ASSERT_GT(m_listener->ReceivedDatagrams(), received);
        };
        if (c.readBeforeTheChange) {
            // Read and handed over, not yet applied.
            arrive();
            const auto end = Clock::now() + std::chrono::seconds(5);
            for (;;) {
                {
                    std::lock_guard<std::mutex> lock(m_listener->Results().Mutex());
                    std::lock_guard<std::mutex> batches(m_batchMutex);
                    if (m_listener->Results().Size() == 0 && !m_batches.empty())
                        break;
                }
                ASSERT_LT(Clock::now(), end) << "the beacon's results were not handed over";
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!c.readBeforeTheChange) {
            // The amplifier takes the change; its answer is still on its way
            // when the older beacon arrives.
            ampsim::Faults hold;
            hold.holdReplies = true;
            amp->SetFaults(hold);
        }
        ASSERT_TRUE(Set(gainA, -6.0f));
        float held = 0;
        ASSERT_TRUE(
            PumpUntil([&] { return amp->GetFloat(0x2060, held) && std::fabs(held - 0.501187f) < 1e-4f; }));
        if (!c.readBeforeTheChange) {
            arrive();
            EXPECT_GE(amp->ReleaseReplies(), 1u);
        }
        ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
        EXPECT_NEAR(Get<float>(gainA), -6.0f, 1e-3) << "the older beacon undid the change";
        EXPECT_NEAR(Get<float>(gainB), -18.06f, 0.01) << "the beacon's other values resynchronise";

        // The amplifier's report of the change, and its next beacon, which
        // ends the synchronisation.
        amp->SendDataChanges();
        amp->SendBeacon();
        ASSERT_TRUE(PumpUntil([&] { return !device->IsSynchronising() && Drained(); }));
        EXPECT_NEAR(Get<float>(gainA), -6.0f, 1e-3);
        ASSERT_TRUE(amp->GetFloat(0x2060, held));
        EXPECT_NEAR(held, 0.501187f, 1e-4) << "the amplifier keeps the change";
        const auto sent = SetRequests(*amp);
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const Sent& s) { return s.id == 0x2060; }), 1)
            << "the change went once, nothing was sent back";
    }
}

TEST_F(ListenerDispatch, EnvironmentValuesReachEveryConnectedAmplifier)
{
    auto a = Discover(0x71), b = Discover(0x72), c = Discover(0x73);
    ASSERT_TRUE(Set(kPathLocalGangingInterDevice, wxString("/0x71,/0x72")));
    ASSERT_TRUE(Set(kPathLocalGangingInterDeviceChannel,
                    wxString("/0x72/Audio/Inputs/In A,/0x73/Audio/Inputs/In B")));
    ASSERT_TRUE(Set(At(0x73, "Settings/Environment", "Humidity"), 65.0f));
    for (auto* amp : {&a, &b, &c}) {
        const auto sent = Await(**amp, 1);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, 0x207Du);
        float h = 0;
        std::memcpy(&h, &sent[0].value, 4);
        EXPECT_FLOAT_EQ(h, 65.0f);
        EXPECT_FLOAT_EQ(Get<float>(At((*amp)->DeviceId(), "Settings/Environment", "Humidity")), 65.0f);
    }
}

}  // namespace

namespace {

// Access changes: only those of "Sample rate" go on as element changes.
class RoutingListener : public Listener {
public:
    using Listener::Listener;
    void OnElementChanged(const gum::Path& path) override { elements.push_back(path.GetProperty().Text()); }
    std::vector<wxString> elements;
};

TEST(ListenerAccessChanges, OnlyTheSampleRateIsTakenAsAnElementChange)
{
    gum::Init();
    model::RegisterTemplates();
    {
        ListenerOptions o;
        o.port = 0;
        o.bindAddress = "127.0.0.1";
        o.adapters = [] { return std::vector<AdapterChoice>{{"127.0.0.1", true}}; };
        RoutingListener listener(std::move(o));
        ASSERT_EQ(listener.WaitUntilStarted(loopbacktest::kListenerStartMs), Listener::State::Running);
        gum::Proxy admin;
        admin.SetLevel(gum::kLevelInternal);
        const gum::Path device = Listener::DevicePath(0x81);
        ASSERT_TRUE(admin.AddElement(device, wxString::FromUTF8(model::kDeviceModels[1].key)));
        listener.Subscribe(device + gum::Path("*", "*", true));
        ASSERT_TRUE(admin.SetPropertyWriteLevel(device + gum::Path("Settings/Audio Sync", "Sample rate"), 4));
        ASSERT_TRUE(admin.SetPropertyWriteLevel(device + gum::Path("Audio/Inputs/In A/Mute", "Mute"), 4));
        EXPECT_EQ(listener.elements, std::vector<wxString>{"Sample rate"});
    }
    gum::Shutdown();
}

}  // namespace
