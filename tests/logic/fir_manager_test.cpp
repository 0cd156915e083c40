// The FIR manager on a real object tree: virtual devices lose their FIR
// filters when their sample rate changes, and amplifiers simulated over
// loopback are asked for their FIR filters when their status counters move.
#include "logic/fir_manager.h"

#include "tests/links/loopbacktesting.h"

#include "links/listener.h"
#include "protocol/requests.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/names.h"
#include "model/registry.h"

#include <gtest/gtest.h>

using namespace loopbacktest;

namespace {

constexpr uint32_t kIdStatusCounters = 0x1100;  // the amplifier's property id

const char* const kModelNames[] = {"Sorvani-K² 26", "Sorvani-K² 48", "Sorvani-M²",
                                   "Sorvani-K³ 48", "Sorvani-T³ 10", "Pellan W44"};

gum::Path Node(const wxString& name)
{
    gum::Path p = gum::DevicesPath;
    p.Append(gum::Intern(name));
    return p;
}

gum::Path FirEnable(const gum::Path& device, int output)
{
    gum::Path p = device + kPathOut[output];
    p.Append(kNameFirFilter);
    p.SetProperty(kNameEnable);
    return p;
}

gum::Path FirCoefficients(const gum::Path& device, int output)
{
    gum::Path p = device + kPathOut[output];
    p.Append(kNameFirFilter);
    p.SetProperty(kNameCoefficients);
    return p;
}

gum::Path StatusCounters(const gum::Path& device)
{
    gum::Path p = device;
    p.Append(kNamePresets);
    p.SetProperty(kNameStatusCounters);
    return p;
}

// Counts the value changes it hears.
class Recorder : public gum::Proxy {
public:
    int changes = 0;
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
};

class FirManagerTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        // Stands for the device links and the panes: the level they write at.
        m_writer = std::make_unique<gum::Proxy>();
        m_writer->SetLevel(6);
        m_manager = std::make_unique<FirManager>();
    }

    void TearDown() override
    {
        m_manager.reset();
        m_writer.reset();
        gum::Shutdown();
    }

    gum::Path AddDevice(const wxString& name, int model)
    {
        const gum::Path path = Node(name);
        EXPECT_TRUE(m_writer->AddElement(path, wxString::FromUTF8(kModelNames[model])));
        return path;
    }

    template <class T>
    bool Write(const gum::Path& path, const T& value)
    {
        return gum::GuardedSet<T>(gum::Tree::Get(), m_writer->GetLevel(), m_writer.get(), path,
                                  &gum::Property::SetValue, value);
    }

    template <class T>
    T Read(const gum::Path& path)
    {
        T value{};
        EXPECT_TRUE(gum::GuardedGet<T>(gum::Tree::Get(), 6, path, &gum::Property::GetValue, value))
            << path.ToString();
        return value;
    }

    void ChangeSampleRate(const gum::Path& device)
    {
        const gum::Path rate = device + kPathSettingsAudioSyncSampleRate;
        ASSERT_TRUE(Write<int32_t>(rate, Read<int32_t>(rate) == 1 ? 3 : 1));
    }

    std::unique_ptr<gum::Proxy> m_writer;
    std::unique_ptr<FirManager> m_manager;
};

TEST_F(FirManagerTreeTest, VirtualDeviceSampleRateSwitchesItsFirFiltersOff)
{
    // A 2x6 model: outputs 7 and 8 do not exist and are skipped.
    const gum::Path virt = AddDevice("Virtual device #0", 0);
    const gum::Path real = AddDevice("0x2a", 1);
    Recorder recorder;
    for (int o = 0; o < 6; ++o) {
        ASSERT_TRUE(Write(FirEnable(virt, o), true));
        recorder.Subscribe(FirEnable(virt, o));
    }
    for (int o = 0; o < 8; ++o)
        ASSERT_TRUE(Write(FirEnable(real, o), true));

    ChangeSampleRate(virt);
    for (int o = 0; o < 6; ++o)
        EXPECT_FALSE(Read<bool>(FirEnable(virt, o))) << o;
    EXPECT_EQ(recorder.changes, 6) << "the other proxies are told of each filter switched off";

    // An amplifier's own sample rate leaves its filters alone: it reports
    // them itself.
    ChangeSampleRate(real);
    for (int o = 0; o < 8; ++o)
        EXPECT_TRUE(Read<bool>(FirEnable(real, o))) << o;
}

TEST_F(FirManagerTreeTest, WatchesEachDeviceNodeWhileItExists)
{
    const struct {
        const char* name;
        bool isVirtual;
    } cases[] = {{"0x1f", false}, {"Virtual device #3", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const gum::Path device = AddDevice(c.name, 1);
        const gum::Path rate = device + kPathSettingsAudioSyncSampleRate;
        EXPECT_EQ(m_manager->IsSubscribed(rate), c.isVirtual);
        EXPECT_EQ(m_manager->IsSubscribed(StatusCounters(device)), !c.isVirtual);
        ASSERT_TRUE(m_writer->RemoveElement(device));
        EXPECT_EQ(m_manager->SubscriptionCount(), 1u) << "only the device list is still watched";
    }
    // A virtual device added again under a used name is watched again.
    const gum::Path again = AddDevice("Virtual device #3", 1);
    ASSERT_TRUE(Write(FirEnable(again, 7), true));
    ChangeSampleRate(again);
    EXPECT_FALSE(Read<bool>(FirEnable(again, 7)));
}

// The manager against a listener and simulated amplifiers on loopback. The
// listener adds the device elements and writes its results into the tree
// when they are executed in this thread, as the GUI thread does.
class FirManagerNetTest : public FirManagerTreeTest, protected LoopbackListener {
protected:
    FirManagerNetTest() : LoopbackListener(5) {}

    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        m_writer = std::make_unique<gum::Proxy>();
        m_writer->SetLevel(6);
        StartListener(LoopbackOptions({{"127.0.0.2", true}}, true));
        m_manager = std::make_unique<FirManager>(m_listener.get());
    }

    void TearDown() override
    {
        m_manager.reset();
        m_listener.reset();
        m_sim.reset();
        m_writer.reset();
        gum::Shutdown();
    }

    std::shared_ptr<ampsim::Amplifier> Amp(uint64_t id, uint32_t firmware = 0x02040100, int model = 1)
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        c.firmware[0] = firmware;
        return m_sim->Add(c);
    }

    // Discovers the amplifier and waits until its device link has answered
    // the firmware-version request.
    std::shared_ptr<Device> Discover(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        amp->SendBeacon();
        std::shared_ptr<Device> device;
        EXPECT_TRUE(PumpUntil([&] {
            device = m_listener->FindDevice(amp->DeviceId());
            return device && device->IsResponding() && device->FirmwareVersion() != 0;
        }));
        return device;
    }

    // Discovered, registered and synchronised: the amplifier's reports are
    // decoded into the tree from now on.
    std::shared_ptr<Device> BringUp(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        auto device = Discover(amp);
        if (!device)
            return nullptr;
        amp->SendBeacon();  // starts the registration
        EXPECT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1; }));
        amp->SendBeacon();  // its counter moved with the registration
        EXPECT_TRUE(PumpUntil([&] { return !device->IsSynchronising(); }));
        Select(amp->DeviceId());
        return device;
    }

    // What the decoding of a data change does when the amplifier's
    // configuration counters move.
    void ReportStatusChange(uint64_t id)
    {
        const gum::Path counters = StatusCounters(Listener::DevicePath(id));
        ASSERT_TRUE(Write<int64_t>(counters, Read<int64_t>(counters) + 1));
    }

    // The channels of the FIR-information requests the amplifier received
    // before a heartbeat-period request queued now behind them: the device
    // link handles its queue in order, so anything the manager queued has
    // reached the amplifier when that request has.
    std::vector<uint32_t> FirInfoChannelsSoFar(Device& device, ampsim::Amplifier& amp)
    {
        const size_t before = CountCode(amp, ampsim::kCmdHeartbeatPeriod);
        EXPECT_TRUE(device.Queue(std::make_unique<sethbperiod>(2000)));
        EXPECT_TRUE(PumpUntil([&] { return CountCode(amp, ampsim::kCmdHeartbeatPeriod) > before; }));
        std::vector<uint32_t> channels;
        for (const auto& r : amp.Catalogue().firRequests)
            if (r.code == kCmdFirInfo)
                channels.push_back(r.channel);
        return channels;
    }
};

TEST_F(FirManagerNetTest, StatusChangeReadsEveryOutputsFirIntoTheTree)
{
    auto amp = Amp(0x51, 0x02040100, 3);  // a model that registers every property
    // The amplifier keeps taps in the order they travel, the reverse of the tree's.
    amp->SetFir(2, {-0.125f, 0.25f, 0.5f}, false);
    amp->SetFir(5, {1.0f}, true);
    auto device = BringUp(amp);
    ASSERT_TRUE(device);
    const gum::Path node = Listener::DevicePath(0x51);
    ASSERT_TRUE(m_writer->ElementExists(node));

    // The amplifier reports new status counters (a preset recalled on its
    // front panel, say) in a data change.
    std::vector<uint8_t> counters(8, 0);
    counters[0] = 1;
    counters[2] = 1;
    amp->SetProperty(kIdStatusCounters, counters);
    amp->SendDataChanges();
    ASSERT_TRUE(PumpUntil([&] {
        return Read<gum::FloatVector>(FirCoefficients(node, 2)).size() == 3 &&
               Read<gum::FloatVector>(FirCoefficients(node, 5)).size() == 1;
    }));
    EXPECT_EQ(Read<gum::FloatVector>(FirCoefficients(node, 2)), (gum::FloatVector{0.5f, 0.25f, -0.125f}));
    EXPECT_TRUE(Read<bool>(FirEnable(node, 2)));
    EXPECT_FALSE(Read<bool>(FirEnable(node, 5))) << "a bypassed filter shows disabled";
    // One read per output, none merged away by the one before (they share a queue key).
    EXPECT_EQ(FirInfoChannelsSoFar(*device, *amp), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Each further change asks again.
    counters[4] = 1;
    amp->SetProperty(kIdStatusCounters, counters);
    amp->SendDataChanges();
    EXPECT_TRUE(PumpUntil([&] { return Read<int64_t>(StatusCounters(node)) == 0x0000000100010001; }));
    EXPECT_EQ(FirInfoChannelsSoFar(*device, *amp).size(), 16u);
}

TEST_F(FirManagerNetTest, OnlyFirmwareAbove2_0_255_255IsAsked)
{
    const struct {
        uint32_t firmware;
        bool asked;
    } cases[] = {
        {0x02010000, true},
        {0x0200FFFF, false},
        {0x8200FFFF, false},  // differs from the last old version only in the top bit
        {0x82010000, true},
    };
    uint64_t id = 0x100;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.firmware);
        auto amp = Amp(++id, c.firmware, 4);  // four outputs
        auto device = Discover(amp);
        ASSERT_TRUE(device);
        ReportStatusChange(id);
        EXPECT_EQ(FirInfoChannelsSoFar(*device, *amp).size(), c.asked ? 4u : 0u);
    }
}

// A heartbeat-period request whose end the test can wait for: once its reply
// has been handled, so has every command queued before it.
class QueueBarrier : public IComm::SynchronousCommand {
public:
    explicit QueueBarrier(std::shared_ptr<IComm::SyncWaiter> waiter)
        : SynchronousCommand(0x7E0000B1, std::move(waiter))
    {}
    IComm::PacketPtr BuildRequest() override { return m_request.BuildRequest(); }
    wxString Describe() const override { return "Queue barrier"; }
    void HandleReply(const IComm::Reply*, int status, IComm::PacketPtr&) override
    {
        Complete(status, 0, [] {});
    }

private:
    IComm::sethbperiod m_request{2000};
};

TEST_F(FirManagerNetTest, DevicesNotAnsweringOrUnknownAreNotAsked)
{
    auto amp = Amp(0x61);
    auto device = Discover(amp);
    ASSERT_TRUE(device);
    // Replies to the bring-up's requests still on their way would mark the
    // link as answering again: let them all arrive first.
    auto waiter = std::make_shared<IComm::SyncWaiter>();
    ASSERT_TRUE(device->Queue(std::make_unique<QueueBarrier>(waiter)));
    ASSERT_TRUE(waiter->WaitFor(20000));
    ASSERT_TRUE(waiter->completed);
    // As after an address change: still online, but not answering yet.
    device->SetResponding(false);
    ReportStatusChange(0x61);
    EXPECT_TRUE(FirInfoChannelsSoFar(*device, *amp).empty());

    // A node without a device link, and one whose name is no device id.
    for (const char* name : {"0xdead", "Stage left"}) {
        const gum::Path node = Node(name);
        ASSERT_TRUE(m_writer->AddElement(node, wxString::FromUTF8(kModelNames[1])));
        const gum::Path counters = StatusCounters(node);
        EXPECT_TRUE(Write<int64_t>(counters, 7));
    }
    EXPECT_TRUE(FirInfoChannelsSoFar(*device, *amp).empty());
}

}  // namespace
