// Decoding of the amplifiers' property records: against simulated
// amplifiers over loopback (layouts by protocol generation, this PC's own
// changes, channel groups, the echo window, the current preset) and, for
// the choice of writer and the value encodings, on the decoder alone over a
// real device tree.
#include "tests/protocol/decodertesting.h"
#include "tests/links/loopbacktesting.h"

#include "protocol/accessflags.h"
#include "protocol/decode.h"
#include "protocol/functors.h"
#include "links/listener.h"
#include "protocol/requests.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/levels.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

using namespace loopbacktest;

namespace {

constexpr uint32_t kOwnAddress = 0x7F000002;   // 127.0.0.2, the adapter marked for communication
constexpr uint32_t kOtherClient = 0x0A000005;  // 10.0.0.5, another PC

// Value bytes built field by field.
struct Bytes {
    explicit Bytes(size_t n) : b(n, 0) {}
    Bytes& F(size_t at, float v)
    {
        StoreF32(&b[at], v);
        return *this;
    }
    Bytes& U(size_t at, uint32_t v)
    {
        StoreU32(&b[at], v);
        return *this;
    }
    Bytes& B(size_t at, uint8_t v)
    {
        b[at] = v;
        return *this;
    }
    operator std::vector<uint8_t>() const { return b; }
    std::vector<uint8_t> b;
};

std::vector<uint8_t> U32(uint32_t v)
{
    return Bytes(4).U(0, v);
}
std::vector<uint8_t> F32(float v)
{
    return Bytes(4).F(0, v);
}
std::vector<uint8_t> Utf16(const wxString& text, size_t units)
{
    std::vector<uint8_t> b(2 * units, 0);
    for (size_t i = 0; i < text.length() && i < units; ++i)
        StoreU16(&b[2 * i], static_cast<uint16_t>(text[i].GetValue()));
    return b;
}

// Levels on the 24-bit full scale.
constexpr float kFullScale = 8388608.0f;
constexpr float kHalf = kFullScale / 2;     // -6.02 dBFS
constexpr float kQuarter = kFullScale / 4;  // -12.04 dBFS
constexpr double kMinus6 = -6.0206;
constexpr double kMinus12 = -12.0412;

std::vector<uint32_t> PropertyReads(const ampsim::Amplifier& amp)
{
    return FirstArguments(amp, ampsim::kCmdGetProperty);
}

// ---------------------------------------------------------------- listener

class DecodeTest : public ::testing::Test, protected LoopbackListener {
protected:
    DecodeTest() : LoopbackListener(20) { m_now = 1'700'000'000'000'000; }

    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
    }
    void TearDown() override
    {
        m_listener.reset();
        m_sim.reset();
        gum::Shutdown();
    }

    // `deviceAddress`: where the device links send from. With the gangs of
    // the tree, the listener's change handling keeps the gang lists.
    void Start(const char* deviceAddress = "127.0.0.1", bool gangsOfTheTree = false)
    {
        ListenerOptions o = LoopbackOptions({{"127.0.0.2", true}}, true);
        o.deviceOptions.localAddress = deviceAddress;
        if (!gangsOfTheTree)
            o.deviceGangGroup = [this](const gum::Path& name) {
                std::lock_guard<std::mutex> lock(m_groupMutex);
                const auto it = m_groups.find(name.GetLast().Text());
                return it == m_groups.end() ? -1 : it->second;
            };
        StartListener(std::move(o));
    }

    // An amplifier discovered, registered and synchronised. Model 3
    // registers every id, whatever its generation.
    std::shared_ptr<ampsim::Amplifier> Ready(uint64_t id, uint8_t generation = 9, int model = 3,
                                             uint32_t firmware = 0x02040100, bool metering = false)
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        c.generation = generation;
        c.firmware[0] = firmware;
        c.metering = metering;
        auto amp = m_sim->Add(c);
        amp->SendBeacon();
        EXPECT_TRUE(PumpUntil([&] { return m_listener->FindDevice(id) != nullptr; }));
        auto d = m_listener->FindDevice(id);
        if (!d)
            return amp;
        EXPECT_TRUE(PumpUntil([&] { return d->IsRegistrationPending(); }));
        amp->SendBeacon();  // starts the registration
        EXPECT_TRUE(PumpUntil([&] { return CountCode(*amp, ampsim::kCmdHeartbeatPeriod) == 1; }));
        amp->SendBeacon();  // its counter moved with the registration
        EXPECT_TRUE(PumpUntil([&] { return !d->IsSynchronising() && Get<bool>(id, "About:Online"); }));
        // The results of the synchronisation are all applied.
        EXPECT_TRUE(PumpUntil([&] { return Drained(); }));
        amp->ClearRequests();
        Select(id);
        return amp;
    }

    // Reports the changes set so far, then a marker label, and waits for
    // the marker: whatever came before it has been decoded and applied.
    // Reports read while a change of this PC is open are older than it and
    // not applied: the changes sent before are taken in first.
    void Report(const std::shared_ptr<ampsim::Amplifier>& amp)
    {
        ASSERT_TRUE(PumpUntil([&] { return !m_listener->ChangesOpen(amp->DeviceId()); }));
        amp->SendDataChanges();
        const wxString mark = wxString::Format("m%d", ++m_marks);
        amp->SetProperty(0x0002, Utf16(mark, 16));
        amp->SendDataChanges();
        ASSERT_TRUE(PumpUntil([&] { return Get<wxString>(amp->DeviceId(), "About:Label") == mark; }));
    }

    // A device's property at the listener's level; it must be readable.
    template <class T>
    static T Get(uint64_t id, const wxString& relative)
    {
        T v{};
        EXPECT_TRUE(TreeGet(At(id, relative), v, Listener::kLevel)) << relative;
        return v;
    }
    void SetGroup(uint64_t id, int group)
    {
        std::lock_guard<std::mutex> lock(m_groupMutex);
        m_groups[Listener::DeviceName(id)] = group;
    }

    std::mutex m_groupMutex;
    std::map<wxString, int> m_groups;
    int m_marks = 0;
};

TEST_F(DecodeTest, RecordsReachTheTreeInTheLayoutOfEachProtocolGeneration)
{
    Start();
    // Generation 3: oldest layouts; 5: the 28-byte metering; 7: newest
    // metering and short delays; 8: also the long limiter.
    for (uint8_t gen : {3, 5, 7, 8}) {
        SCOPED_TRACE(int(gen));
        const uint64_t id = 0x100 + gen;
        auto amp = Ready(id, gen);
        const bool newest = gen >= 7, oldest = gen <= 3;

        // Input meter of In A.
        Bytes in(ampsim::MeterRecordBytes(0x20D2, gen));
        in.F(0, kHalf);
        if (newest)
            in.F(4, kFullScale).F(8, kQuarter * kQuarter);
        amp->SetProperty(0x20D2, in);
        // Compressor meter of In B (gain reduction factor 0.5 where it is carried).
        Bytes comp(ampsim::MeterRecordBytes(0x20D7, gen));
        if (newest)
            comp.F(0, kHalf * kHalf).F(4, kQuarter * kQuarter).F(8, 0.5f);
        else if (oldest)
            comp.F(8, kHalf * kHalf);
        else
            comp.F(8, kHalf * kHalf).F(20, 0.5f);
        amp->SetProperty(0x20D7, comp);
        if (!newest)
            amp->SetProperty(0x20DB, Bytes(12).F(8, kQuarter * kQuarter));
        // Output meter of Out 3 (limiter factor 0.25 where it is carried).
        Bytes out(ampsim::MeterRecordBytes(0x20E0, gen));
        if (newest)
            out.F(4, 0.25f).U(16, 1).F(20, kHalf).F(24, kFullScale).F(28, kQuarter * kQuarter);
        else
            out.F(0, kHalf).U(12, 1);
        if (!newest && !oldest)
            out.F(20, 0.25f);
        amp->SetProperty(0x20E0, out);
        // Delay of Out 3: both lines in one block for older generations.
        if (newest)
            amp->SetProperty(0x20AC, Bytes(24).F(8, 3.5f));
        else
            amp->SetProperty(0x20AC, Bytes(52).U(16, 1).F(20, 3.5f).F(24, 0.25f));
        // Limiter of Out 2, with the peak release from generation 8.
        Bytes lim(gen >= 8 ? 24 : 20);
        lim.F(4, -6.0f).F(8, -3.0f).F(12, 5.0f).F(16, 50.0f);
        if (gen >= 8)
            lim.F(20, 120.0f);
        amp->SetProperty(0x20C3, lim);
        // Kept as a float; the oldest generation reports it as an integer.
        amp->SetFloat(0x207D, oldest ? 45.0f : 45.5f);
        Report(amp);

        EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In A/Meter:Peak"), kMinus6, 0.01);
        EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In B/Compressor:Meter In"), kMinus6, 0.01);
        EXPECT_NEAR(Get<float>(id, "Audio/Outputs/Out 3/Meter:Peak"), kMinus6, 0.01);
        EXPECT_TRUE(Get<bool>(id, "Audio/Outputs/Out 3/Limiter:Peak GR"));
        if (newest) {
            EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In A/Meter:Peak hold"), 0.0, 0.01);
            EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In A/Meter:RMS"), kMinus12, 0.01);
            EXPECT_NEAR(Get<float>(id, "Audio/Outputs/Out 3/Meter:Peak hold"), 0.0, 0.01);
            EXPECT_NEAR(Get<float>(id, "Audio/Outputs/Out 3/Meter:RMS"), kMinus12, 0.01);
        } else {
            EXPECT_EQ(Get<float>(id, "Audio/Inputs/In A/Meter:Peak hold"), model::kSilentLevel);
        }
        EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In B/Compressor:Meter Out"), kMinus12, 0.01);
        EXPECT_NEAR(Get<float>(id, "Audio/Inputs/In B/Compressor:Meter GR"), oldest ? 0.0 : kMinus6, 0.01);
        EXPECT_NEAR(Get<float>(id, "Audio/Outputs/Out 3/Limiter:Meter GR"), oldest ? 0.0 : kMinus12, 0.01);

        EXPECT_TRUE(Get<bool>(id, "Audio/Outputs/Out 3/Delay:Enable"));
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 3/Delay:Distance"), 3.5f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 3/Drv Align:Distance"), newest ? 0.0f : 0.25f);

        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Limiter:RMS Threshold"), -6.0f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Limiter:Release"), 50.0f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Limiter:Peak release"),
                        gen >= 8 ? 120.0f : 32.0f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Settings/Environment:Humidity"), oldest ? 45.0f : 45.5f);
    }
}

// The program sends limiter and delay blocks and the humidity in the form
// the amplifier's firmware takes; the amplifier keeps the values and
// reports them in its protocol generation's layout, so whatever the pair of
// firmware and generation, its reports bring back what the program wrote.
// (Reports of this PC's changes are applied here: the links send from an
// address that is not the listener's adapter.)
// The simulator's live meters, as the program shows them: in every
// generation's layout the levels are on the full scale and the mean squares
// are squares of levels, so an RMS reading lies within about 10 dB below
// its peak, and a peak hold at or above it.
TEST_F(DecodeTest, LiveMetersOfTheSimulatorAreLevelsAndSquaresOfLevels)
{
    Start();
    for (uint8_t gen : {3, 5, 9}) {
        SCOPED_TRACE(int(gen));
        const uint64_t id = 0x300 + gen;
        auto amp = Ready(id, gen, 3, 0x02040100, true);
        const bool newest = gen >= 7;
        float loudestCompressorIn = -1000.0f;
        for (int report = 0; report < 20; ++report) {
            Report(amp);
            loudestCompressorIn =
                std::max(loudestCompressorIn, Get<float>(id, "Audio/Inputs/In A/Compressor:Meter In"));
            if (!newest)
                continue;
            for (const char* meter : {"Audio/Inputs/In A/Meter", "Audio/Outputs/Out 1/Meter"}) {
                SCOPED_TRACE(meter);
                const float peak = Get<float>(id, wxString(meter) + ":Peak");
                const float rms = Get<float>(id, wxString(meter) + ":RMS");
                EXPECT_LE(rms, peak + 0.01f);
                EXPECT_GE(rms, peak - 10.5f);
                EXPECT_GE(Get<float>(id, wxString(meter) + ":Peak hold"), peak - 0.01f);
            }
        }
        // Twenty readings of a mean square: some are loud.
        EXPECT_GT(loudestCompressorIn, -20.0f);
        m_sim->Remove(id);
    }
}

TEST_F(DecodeTest, ValuesSentByFirmwareComeBackInTheLayoutOfTheGeneration)
{
    Start();
    struct Case {
        uint8_t generation;
        uint32_t firmware;
        size_t limiterBytes;  // as the amplifier keeps and reports it
    };
    const Case cases[] = {
        {9, 0x01030004, 24},  // short limiter block and long delay block sent
        {9, 0x01020000, 24},  // humidity sent as an integer
        {6, 0x02040100, 20},  // long limiter block, delay and alignment apart
        {7, 0x01040200, 20},
    };
    gum::Proxy gui;
    uint64_t id = 0x300;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.generation) << " " << std::hex << c.firmware);
        auto amp = Ready(++id, c.generation, 3, c.firmware);
        const gum::Path limiter = At(id, "Audio/Outputs/Out 2/Limiter", "Peak Threshold");
        const gum::Path delay = At(id, "Audio/Outputs/Out 2/Delay", "Distance");
        const gum::Path align = At(id, "Audio/Outputs/Out 2/Drv Align", "Distance");
        const gum::Path humidity = At(id, "Settings/Environment", "Humidity");
        ASSERT_TRUE(Set(limiter, -6.0f, gum::kLevelGui, &gui));
        ASSERT_TRUE(Set(delay, 3.5f, gum::kLevelGui, &gui));
        ASSERT_TRUE(Set(align, 1.25f, gum::kLevelGui, &gui));
        ASSERT_TRUE(Set(humidity, 45.0f, gum::kLevelGui, &gui));
        // Everything queued before a clock setting has reached the amplifier
        // once that has.
        m_listener->SetDateTime(Listener::DeviceName(id), DateTime{});
        ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, 0x01000006) == 1; }));
        std::vector<uint8_t> block;
        ASSERT_TRUE(amp->GetProperty(0x20C3, block));
        EXPECT_EQ(block.size(), c.limiterBytes);
        // The tree forgets the values (written by the listener itself, so
        // nothing is sent); the amplifier's reports bring them back.
        for (const gum::Path& p : {limiter, delay, align, humidity})
            ASSERT_TRUE(gum::GuardedSet<float>(gum::Tree::Get(), Listener::kLevel, m_listener.get(), p,
                                               &gum::Property::SetValue, 0.0f));
        Report(amp);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Limiter:Peak Threshold"), -6.0f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Delay:Distance"), 3.5f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Audio/Outputs/Out 2/Drv Align:Distance"), 1.25f);
        EXPECT_FLOAT_EQ(Get<float>(id, "Settings/Environment:Humidity"), 45.0f);
    }
}

TEST_F(DecodeTest, OwnChangesComeBackOnlyFromOlderAmplifiers)
{
    Start();
    struct Row {
        uint8_t generation;
        uint32_t firmware;
        uint32_t source;
        bool applied;
    };
    const Row rows[] = {
        {7, 0x02040100, kOwnAddress, false},  // newer amplifiers: this PC's change is dropped
        {4, 0x02040100, kOwnAddress, true},   // generation 4 reports it as the value to show
        {7, 0x01020100, kOwnAddress, true},   // firmware 1.2.1.0 uses generation 4's rules
        {7, 0x02040100, kOtherClient, true},  // another PC's change is applied
        {7, 0x02040100, 0, true},             // the amplifier's own (front panel)
    };
    uint64_t id = 0x200;
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << int(r.generation) << " " << std::hex << r.firmware << " " << r.source);
        auto amp = Ready(++id, r.generation, 3, r.firmware);
        amp->SetPropertyFrom(0x2064, U32(1), r.source);  // In A mute
        Report(amp);
        EXPECT_EQ(Get<bool>(id, "Audio/Inputs/In A/Mute:Mute"), r.applied);
    }
}

// A beacon's record names the client whose change set the value it holds,
// as a data change's does: a value this PC set comes back in the beacons as
// this PC's own, and is not applied once the amplifier is synchronised.
TEST_F(DecodeTest, BeaconRecordsNameTheSourceOfTheirLastChange)
{
    Start();
    const struct {
        uint32_t source;
        bool applied;
    } rows[] = {{kOwnAddress, false}, {kOtherClient, true}, {0, true}};
    uint64_t id = 0x280;
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.source);
        auto amp = Ready(++id);
        amp->SetPropertyFrom(0x2064, U32(1), r.source);  // In A mute
        // The beacons carry the registered values in turn.
        IComm::Packet beacon;
        uint32_t source = 0xFFFFFFFF;
        for (int n = 0; n < 100 && source == 0xFFFFFFFF; ++n) {
            beacon = amp->TakeBeacon();
            IComm::Beacon b;
            ASSERT_EQ(IComm::ParseBeacon(beacon.data(), beacon.size(), b), IComm::ParseResult::Ok);
            IComm::RecordReader reader(b.records, b.recordsLength);
            for (IComm::PropertyRecord rec; reader.Next(rec);)
                if (rec.id == 0x2064)
                    source = rec.source;
        }
        EXPECT_EQ(source, r.source);
        amp->SendRaw(beacon);
        Report(amp);
        EXPECT_EQ(Get<bool>(id, "Audio/Inputs/In A/Mute:Mute"), r.applied);
    }
}

TEST_F(DecodeTest, ChannelGroupsAreAppliedAndFollowersReportsDropped)
{
    Start();
    auto amp = Ready(0x300);
    auto device = m_listener->FindDevice(0x300);
    // The amplifier groups In A and In B: its state changes at once, the
    // tree takes the mask and copies In A onto In B.
    Put<float>(0x300, "Audio/Inputs/In A/Gain:Gain", -3.0f);
    amp->SetProperty(0x5000, U32(0b0011));
    Report(amp);
    EXPECT_EQ(device->GangWord(Device::InputGroupWord(0)), 0b0011u);
    EXPECT_EQ(Get<int32_t>(0x300, "Audio/Ganging:In group 0"), 0b0011);
    EXPECT_FLOAT_EQ(Get<float>(0x300, "Audio/Inputs/In B/Gain:Gain"), -3.0f);

    // The follower's gain (-6 dB) is dropped, the leader's (0 dB) applied
    // and, through the change handling, copied to the follower; the
    // follower's meter still shows.
    amp->SetProperty(0x2061, F32(0.5f));
    amp->SetProperty(0x2060, F32(-1.0f));
    amp->SetProperty(0x20D3, Bytes(12).F(0, kHalf));
    Report(amp);
    EXPECT_NEAR(Get<float>(0x300, "Audio/Inputs/In A/Gain:Gain"), 0.0, 1e-4);
    EXPECT_NEAR(Get<float>(0x300, "Audio/Inputs/In B/Gain:Gain"), 0.0, 1e-4);
    EXPECT_TRUE(Get<bool>(0x300, "Audio/Inputs/In A/Polarity:Reverse"));
    EXPECT_NEAR(Get<float>(0x300, "Audio/Inputs/In B/Meter:Peak"), kMinus6, 0.01);

    // Output group 1 of a 4-input amplifier is id 0x5003.
    amp->SetProperty(0x5003, U32(0b0101));
    Report(amp);
    EXPECT_EQ(device->GangWord(Device::OutputGroupWord(1)), 0b0101u);
    EXPECT_EQ(Get<int32_t>(0x300, "Audio/Ganging:Out group 1"), 0b0101);

    // Masks naming channels past the channel table are ignored whole.
    amp->SetProperty(0x5001, U32(0b10001));
    amp->SetProperty(0x5004, U32(0x101));
    Report(amp);
    EXPECT_EQ(device->GangWord(Device::InputGroupWord(1)), 0u);
    EXPECT_EQ(device->GangWord(Device::OutputGroupWord(2)), 0u);
    EXPECT_EQ(Get<int32_t>(0x300, "Audio/Ganging:In group 1"), 0);
    EXPECT_EQ(Get<int32_t>(0x300, "Audio/Ganging:Out group 2"), 0);
}

TEST_F(DecodeTest, TwoInputAmplifierMapsGangIdsToItsOneInputGroup)
{
    Start();
    auto amp = Ready(0x310, 9, 0);  // "Sorvani-K² 26": 2 inputs, one input group
    auto device = m_listener->FindDevice(0x310);
    amp->SetProperty(0x5001, U32(0b11));      // output group 0
    amp->SetProperty(0x5004, U32(0b110000));  // output group 3
    amp->SetProperty(0x5005, U32(0b11));      // would be output group 4: there is none
    Report(amp);
    EXPECT_EQ(device->GangWord(Device::OutputGroupWord(0)), 0b11u);
    EXPECT_EQ(device->GangWord(Device::OutputGroupWord(3)), 0b110000u);
    EXPECT_EQ(Get<int32_t>(0x310, "Audio/Ganging:Out group 0"), 0b11);
    EXPECT_EQ(Get<int32_t>(0x310, "Audio/Ganging:Out group 3"), 0b110000);
    for (int w = 0; w < Device::kGangWords; ++w) {
        if (w != Device::OutputGroupWord(0) && w != Device::OutputGroupWord(3)) {
            EXPECT_EQ(device->GangWord(w), 0u) << w;
        }
    }
}

TEST_F(DecodeTest, EchoOfAGangedChangeIsDroppedForThreeHundredMilliseconds)
{
    Start();
    auto ganged = Ready(0x400);
    auto alone = Ready(0x401);
    SetGroup(0x400, 0);
    const int64_t t = m_now.load();
    m_listener->RecentLocalChanges().Record(0x2060, 0, t);

    auto gain = [&](const std::shared_ptr<ampsim::Amplifier>& amp, float factor) {
        amp->SetProperty(0x2060, F32(factor));
        Report(amp);
        return Get<float>(amp->DeviceId(), "Audio/Inputs/In A/Gain:Gain");
    };
    m_now = t + 299'999;
    EXPECT_FLOAT_EQ(gain(ganged, 0.5f), 0.0f);      // the echo: dropped
    EXPECT_NEAR(gain(alone, 0.5f), kMinus6, 0.01);  // no device gang: applied
    EXPECT_EQ(m_listener->RecentLocalChanges().Size(), 1u);
    m_now = t + 300'000;
    EXPECT_NEAR(gain(ganged, 0.5f), kMinus6, 0.01);  // window over: applied, entry gone
    EXPECT_EQ(m_listener->RecentLocalChanges().Size(), 0u);
    m_now = t + 300'001;
    EXPECT_NEAR(gain(ganged, 0.25f), kMinus12, 0.01);

    // Metering never waits for the window.
    Select(0x400);
    m_listener->RecentLocalChanges().Record(0x20D2, 0, m_now.load());
    ganged->SetProperty(0x20D2, Bytes(12).F(0, kHalf));
    Report(ganged);
    EXPECT_NEAR(Get<float>(0x400, "Audio/Inputs/In A/Meter:Peak"), kMinus6, 0.01);
}

// The device the GUI selects through $SELECTED_DEVICE has every meter
// reading of its amplifier applied, at the rate the amplifier reports; the
// meters of the other devices wait merged and reach the tree at most once
// per thinning period (the listener's clock stands still here).
TEST_F(DecodeTest, TheSelectedDeviceFollowsTheTreeAndItsMetersAreNotThinned)
{
    Start();
    auto a = Ready(0x500);
    auto b = Ready(0x501);
    struct PeakCounter : gum::Proxy {
        PeakCounter() { Subscribe(gum::Path("/Global/Project/Devices/*/Audio/Inputs/In A/Meter", "Peak")); }
        void OnPropertyChanged(const gum::Path& path) override { ++heard[path.GetComponent(3).Text()]; }
        std::map<wxString, int> heard;
    } peaks;
    auto meter = [&](const std::shared_ptr<ampsim::Amplifier>& amp, int step) {
        amp->SetProperty(0x20D2,
                         Bytes(ampsim::MeterRecordBytes(0x20D2, 9)).F(0, kFullScale / float(2 << step)));
        Report(amp);
    };
    // As the GUI selects a device.
    auto select = [](uint64_t id) {
        gum::Tree::Get()->SetVariable(kNameSelectedDevice, gum::Intern(Listener::DeviceName(id)));
    };
    const wxString aName = Listener::DeviceName(0x500), bName = Listener::DeviceName(0x501);

    select(0x500);
    for (int step = 0; step < 5; ++step) {
        meter(a, step);
        meter(b, step);
    }
    EXPECT_EQ(peaks.heard[aName], 5);
    EXPECT_LE(peaks.heard[bName], 1);
    EXPECT_NEAR(Get<float>(0x500, "Audio/Inputs/In A/Meter:Peak"), -6.0206 * 5, 0.01);

    // Once the period has passed, the other device's newest reading comes
    // with its next report.
    m_now += kUnselectedMeteringPeriodMicros;
    meter(b, 5);
    EXPECT_NEAR(Get<float>(0x501, "Audio/Inputs/In A/Meter:Peak"), -6.0206 * 6, 0.01);

    // The selection moves: now the other device's every reading comes, and
    // the first one's are merged.
    select(0x501);
    peaks.heard.clear();
    for (int step = 0; step < 4; ++step) {
        meter(b, step);
        meter(a, step);
    }
    EXPECT_EQ(peaks.heard[bName], 4);
    EXPECT_LE(peaks.heard[aName], 1);
}

TEST_F(DecodeTest, StaleReportOfADeviceGangChangeIsDroppedUntilTheWindowEnds)
{
    // Generation 4 amplifiers report this PC's own changes back; the links
    // send from this PC's communication address.
    Start("127.0.0.2", true);
    auto a = Ready(0x600, 4);
    auto b = Ready(0x601, 4);
    ASSERT_TRUE(gum::GuardedSet<wxString>(gum::Tree::Get(), Listener::kLevel, nullptr,
                                          gum::Path("/Local/Ganging", "InterDevice"),
                                          &gum::Property::SetValue, wxString("/0x600,/0x601")));
    auto sets = [](const ampsim::Amplifier& amp) {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const auto& r : amp.Requests())
            if (r.code == ampsim::kCmdSetProperty && r.args.size() >= 12)
                out.emplace_back(LoadU32(r.args.data()), LoadU32(r.args.data() + 8));
        return out;
    };
    using Sets = std::vector<std::pair<uint32_t, uint32_t>>;

    // Out 3 muted on the first: both amplifiers are sent the mute.
    Put<bool>(0x600, "Audio/Outputs/Out 3/Mute:Mute", true);
    ASSERT_TRUE(PumpUntil([&] { return sets(*a).size() == 1 && sets(*b).size() == 1; }));
    EXPECT_EQ(sets(*b), (Sets{{0x206A, 1}}));
    a->ClearRequests();
    b->ClearRequests();

    // The second reports an older state inside the window: not applied.
    m_now += 299'999;
    b->SetPropertyFrom(0x206A, U32(0), kOwnAddress);
    Report(b);
    EXPECT_TRUE(Get<bool>(0x601, "Audio/Outputs/Out 3/Mute:Mute"));
    // After it, the amplifier's word counts again. A report of this PC's
    // own change is written by the listener itself, so it goes no further.
    m_now += 1;
    b->SetPropertyFrom(0x206A, U32(0), kOwnAddress);
    Report(b);
    EXPECT_FALSE(Get<bool>(0x601, "Audio/Outputs/Out 3/Mute:Mute"));
    EXPECT_EQ(m_listener->RecentLocalChanges().Size(), 0u);
    // A change made on the amplifier itself is heard by the change handling:
    // the gang follows it, and only the other member is sent the value.
    b->SetPropertyFrom(0x206B, U32(1), 0);
    Report(b);
    EXPECT_TRUE(Get<bool>(0x601, "Audio/Outputs/Out 4/Mute:Mute"));
    ASSERT_TRUE(PumpUntil([&] { return sets(*a).size() == 1; }));
    EXPECT_EQ(sets(*a), (Sets{{0x206B, 1}}));
    EXPECT_TRUE(Get<bool>(0x600, "Audio/Outputs/Out 4/Mute:Mute"));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(sets(*b).empty());
}

TEST_F(DecodeTest, CurrentPresetAsksForItsInformationOnlyWhenItChanges)
{
    Start();
    auto amp = Ready(0x500);
    amp->SetProperty(kIdCategoryName + 3, Utf16("Touring", 16));

    amp->SetProperty(kIdCurrentPreset, U32(0x30002));
    Report(amp);
    EXPECT_EQ(Get<int32_t>(0x500, "Presets:Current preset"), 0x30002);
    ASSERT_TRUE(PumpUntil([&] { return CountCode(*amp, kCmdPresetInfo) == 1; }));
    std::vector<uint32_t> info;
    for (const auto& r : amp.get()->Requests())
        if (r.code == kCmdPresetInfo)
            info.push_back(LoadU32(r.args.data()));
    EXPECT_EQ(info, std::vector<uint32_t>{0x30002});
    EXPECT_EQ(PropertyReads(*amp), std::vector<uint32_t>{kIdCategoryName + 3});
    EXPECT_TRUE(PumpUntil([&] { return Get<wxString>(0x500, "Presets/Category 3:Label") == "Touring"; }));

    // The same preset again: nothing is asked.
    amp->ClearRequests();
    amp->SetProperty(kIdCurrentPreset, U32(0x30002));
    Report(amp);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(amp->RequestCount(), 0u);

    // No stored preset: the name of the settings is asked for.
    amp->SetProperty(kIdPresetName, Utf16("Soundcheck", 10));
    amp->SetProperty(kIdCurrentPreset, U32(0xFFFFFFFF));
    Report(amp);
    EXPECT_EQ(Get<int32_t>(0x500, "Presets:Current preset"), -1);
    ASSERT_TRUE(PumpUntil([&] { return PropertyReads(*amp) == std::vector<uint32_t>{kIdPresetName}; }));
    EXPECT_TRUE(
        PumpUntil([&] { return Get<wxString>(0x500, "Presets:Current preset backupname") == "Soundcheck"; }));
    EXPECT_EQ(CountCode(*amp, kCmdPresetInfo), 0u);
}

// ----------------------------------------------------------- decoder alone

// The decoder over a real device tree, with the two writer proxies and a
// functor queue whose batches the test executes.
class DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gum::Init();
        model::RegisterTemplates();
        m_rig = std::make_unique<decodertest::DecoderRig>();
        m_rig->decoder->SetMeteringThinning(0);  // every reading queued; one test thins
        m_path = gum::Path("/Global/Project/Devices/0x9");
        ASSERT_TRUE(m_rig->listener->AddElement(m_path, wxString::FromUTF8("Sorvani-K³ 48")));
        DeviceOptions o;
        o.localAddress = "127.0.0.1";
        m_device = Device::Create(0x7F000001, 9, 3, m_path.GetLast(), kMagicTolm, o);
    }
    void TearDown() override
    {
        m_device->Stop();
        m_device.reset();
        m_rig.reset();
        gum::Shutdown();
    }

    // Decodes one record area and returns the functors it queued, in order,
    // unexecuted; Apply() executes them.
    void Decode(const Packet& records, uint16_t word = 0x109, bool initial = false, int group = -1)
    {
        DecodeFor(m_device, m_path, records, word, initial, group);
    }
    void DecodeFor(const std::shared_ptr<Device>& device, const gum::Path& path, const Packet& records,
                   uint16_t word = 0x109, bool initial = false, int group = -1)
    {
        RecordArea area;
        area.device = device;
        area.devicePath = path;
        area.records = records.data();
        area.length = records.size();
        area.protocolWord = word;
        area.group = group;
        area.initial = initial;
        std::lock_guard<std::mutex> lock(m_rig->queue->Mutex());
        m_rig->decoder->HandleRecords(area, {kOwnAddress}, m_commands);
    }
    FunctorBatch Take()
    {
        FunctorBatch all;
        for (int i = 0; i < 100 && m_rig->queue->Size() > 0; ++i) {
            m_rig->queue->Flush();
            if (m_rig->batch) {
                for (auto& f : *m_rig->batch)
                    all.push_back(std::move(f));
                m_rig->batch->clear();
                m_rig->queue->Execute(*m_rig->batch);  // marks it consumed
                m_rig->batch.reset();
            }
        }
        return all;
    }
    void Apply()
    {
        for (auto& f : Take())
            (*f)();
    }
    template <class T>
    T Get(const wxString& relative)
    {
        T v{};
        EXPECT_TRUE(gum::GuardedGet<T>(
            gum::Tree::Get(), 6, m_path + gum::Path(relative.BeforeFirst(':'), relative.AfterFirst(':')),
            &gum::Property::GetValue, v))
            << relative;
        return v;
    }
    static Packet Record(uint32_t id, const std::vector<uint8_t>& value, uint32_t source = 0)
    {
        Packet p;
        AppendRecord(p, id, source, value.data(), static_cast<uint32_t>(value.size()));
        return p;
    }
    // Every meter record of the newest layout, all peaks at half scale.
    static Packet EveryMeter()
    {
        Packet report;
        for (uint32_t id = 0x20D2; id <= 0x20E5; ++id) {
            if (id >= 0x20DA && id <= 0x20DD)
                continue;  // compressor output meters: not sent in this layout
            const Packet r = Record(id, Bytes(32).F(0, kHalf).F(20, kHalf));
            report.insert(report.end(), r.begin(), r.end());
        }
        return report;
    }

    std::unique_ptr<decodertest::DecoderRig> m_rig;
    std::vector<CommandPtr> m_commands;
    gum::Path m_path;
    std::shared_ptr<Device> m_device;
};

TEST_F(DecoderTest, WriterProxyFollowsTheRecordsOrigin)
{
    gum::Proxy* const listener = m_rig->listener.get();
    gum::Proxy* const comm = m_rig->comm.get();
    struct Row {
        const char* what;
        uint32_t id;
        size_t bytes;
        uint32_t source;
        uint16_t word;
        bool initial;
        gum::Proxy* writer;  // null: dropped
    };
    const Row rows[] = {
        {"amplifier's report", 0x2064, 4, 0, 0x109, false, comm},
        {"another PC's change", 0x2064, 4, kOtherClient, 0x109, false, comm},
        {"own change, newer protocol", 0x2064, 4, kOwnAddress, 0x105, false, nullptr},
        {"own change, generation 4", 0x2064, 4, kOwnAddress, 0x104, false, listener},
        {"own change in a resynchronising beacon", 0x2064, 4, kOwnAddress, 0x109, true, comm},
        {"metering", 0x20DA, 12, kOtherClient, 0x106, false, listener},
        {"gang group", 0x5002, 4, kOtherClient, 0x109, false, listener},
        {"gang group, resynchronising", 0x5002, 4, 0, 0x109, true, listener},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Decode(Record(r.id, Bytes(r.bytes).U(0, 1), r.source), r.word, r.initial);
        const FunctorBatch f = Take();
        if (r.writer == nullptr) {
            EXPECT_TRUE(f.empty());
            continue;
        }
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0]->Writer(), r.writer);
        // The writer at rest is back for whatever is queued next.
        EXPECT_EQ(m_rig->queue->Writer(), listener);
    }
}

TEST_F(DecoderTest, ValueEncodings)
{
    Packet all;
    auto add = [&all](uint32_t id, const std::vector<uint8_t>& v) {
        AppendRecord(all, id, 0, v.data(), static_cast<uint32_t>(v.size()));
    };
    add(0x2055, {3, 0, 0, 0});                      // "Max level": amplifier 3 is the tree's 0
    add(0x2056, {0xFF, 0, 0, 0});                   // -1 also 0
    add(0x2054, {2});                               // "Gnd Lift": any value but 0 lifts
    add(0x208B, U32(0x80000002));                   // sync source 2, in sync
    add(0x207E, U32(0xFFFFFF5A));                   // backlight: the low byte, signed
    add(0x4242, U32(7));                            // no case: skipped, the next goes on
    add(0x0003, Utf16("ABCDEFGHIJKLMNOPQRS", 20));  // no terminator within 16 units
    add(0x3020, Utf16("Horn", 32));                 // FIR label: 32 units
    add(0x2074, F32(0.0f));                         // a closed gain: the lowest gain the tree keeps
    add(0x2075, F32(-0.5f));                        // -6 dB, polarity reversed
    add(0x205A, {1});                               // byte flag
    add(0x1000, F32(423.0f));                       // About temperature in tenths
    add(0x1001, F32(12500.0f));                     // battery in millivolts
    add(0x1100, {1, 0, 2, 0, 3, 0, 4, 0});          // status counters, 64 bits
    Decode(all);
    Apply();
    EXPECT_EQ(Get<int32_t>("Audio/Local IO/Inputs:Max level"), 0);
    EXPECT_EQ(Get<int32_t>("Audio/Local IO/Outputs:Max level"), 0);
    EXPECT_TRUE(Get<bool>("Audio/Local IO/Inputs:Gnd Lift"));
    EXPECT_EQ(Get<int32_t>("Settings/Audio Sync:Current src"), 2);
    EXPECT_TRUE(Get<bool>("Settings/Audio Sync:Sync OK"));
    EXPECT_EQ(Get<int32_t>("Settings/LCD:Backlight"), 90);
    EXPECT_EQ(Get<wxString>("Security:Owner"), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(Get<wxString>("Audio/Outputs/Out 1/FIR filter:Label"), "Horn");
    EXPECT_FLOAT_EQ(Get<float>("Audio/Outputs/Out 1/Gain:Gain"), -80.0f);
    EXPECT_FALSE(Get<bool>("Audio/Outputs/Out 1/Polarity:Reverse"));
    EXPECT_NEAR(Get<float>("Audio/Outputs/Out 2/Gain:Gain"), kMinus6, 0.01);
    EXPECT_TRUE(Get<bool>("Audio/Outputs/Out 2/Polarity:Reverse"));
    EXPECT_TRUE(Get<bool>("Audio/Local IO/Inputs:AES AB SRC"));
    EXPECT_FLOAT_EQ(Get<float>("About:Temperature"), 42.3f);
    EXPECT_FLOAT_EQ(Get<float>("About:Battery"), 12.5f);
    EXPECT_EQ(Get<int64_t>("Presets:Status counters"), 0x0004000300020001);

    // Silence after a reading: the meters fall to the silent level instead
    // of keeping the last reading (minus infinity is no tree value).
    Decode(Record(0x20D2, Bytes(12).F(0, kHalf).F(4, kHalf).F(8, kHalf * kHalf)));
    Apply();
    EXPECT_NEAR(Get<float>("Audio/Inputs/In A/Meter:Peak"), kMinus6, 0.01);
    Decode(Record(0x20D2, Bytes(12)));
    Apply();
    for (const char* p :
         {"Audio/Inputs/In A/Meter:Peak", "Audio/Inputs/In A/Meter:Peak hold", "Audio/Inputs/In A/Meter:RMS"})
        EXPECT_EQ(Get<float>(p), model::kSilentLevel) << p;

    // Max level 0, 1, 2 become 1, 2, 3 (this model's tree has two levels
    // only, so the values are read from the results).
    for (uint8_t v : {0, 1, 2}) {
        Decode(Record(0x2055, {v}));
        const FunctorBatch f = Take();
        ASSERT_EQ(f.size(), 1u);
        const auto* level = dynamic_cast<const Command::setsimpleprop<int32_t>*>(f[0].get());
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->Value(), v + 1);
    }
}

TEST_F(DecoderTest, RecordsThatDoNotFitTheirTablesOrLengthsAreIgnored)
{
    // A PEQ band type code past the type table: the whole block is ignored.
    Bytes peq(kPeqBlockSize);
    peq.F(8 + 8, 1000.0f);
    peq.B(8 + 24 * 11 + 4, 16);
    Decode(Record(0x2091, peq));
    EXPECT_TRUE(Take().empty());
    // A block shorter than its layout, a float without its four bytes.
    Decode(Record(0x208D, std::vector<uint8_t>(100, 0)));
    Decode(Record(0x207C, {1, 2}));
    Decode(Record(0x20E0, std::vector<uint8_t>(28, 0)), 0x109);  // the newest output meter needs 32
    EXPECT_TRUE(Take().empty());
    // The same PEQ block with valid codes goes through.
    peq.B(8 + 24 * 11 + 4, 15);
    Decode(Record(0x2091, peq));
    Apply();
    EXPECT_FLOAT_EQ(Get<float>("Audio/Inputs/In A/PEQ/Band 1:Frequency"), 1000.0f);
}

TEST_F(DecoderTest, CurrentPresetOfADeviceThatCameBackIsAskedForAgain)
{
    Decode(Record(kIdCurrentPreset, U32(0x10004)));
    Apply();
    EXPECT_EQ(m_commands.size(), 2u);
    Decode(Record(kIdCurrentPreset, U32(0x10004)));
    Apply();
    EXPECT_EQ(m_commands.size(), 2u);
    // The device went and came back under the same name: its element was
    // built anew, so the preset is written and asked for again.
    m_device->Stop();
    DeviceOptions o;
    o.localAddress = "127.0.0.1";
    m_device = Device::Create(0x7F000001, 9, 3, m_path.GetLast(), kMagicTolm, o);
    Decode(Record(kIdCurrentPreset, U32(0x10004)));
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_EQ(m_commands.size(), 4u);
}

TEST_F(DecoderTest, AccessBlocksReachTheTreeOnlyWhenTheyChangeOrMustBeRewritten)
{
    DeviceAccessFlags open, locked;
    locked.flags = kAccessFrontLocked;
    PresetAccessWords words{};
    const auto block = [](const DeviceAccessFlags& f) {
        return Record(kIdDeviceAccess, EncodeDeviceAccess(f));
    };
    struct Step {
        const char* what;
        std::function<void()> before;
        Packet records;
        bool initial;
        size_t written;  // access results queued
    };
    const Step steps[] = {
        {"first report", {}, block(open), false, 1},
        {"the same again", {}, block(open), false, 0},
        {"a lock taken on the amplifier", {}, block(locked), false, 1},
        {"unchanged", {}, block(locked), false, 0},
        {"resynchronising beacon", {}, block(locked), true, 1},
        {"device came online again", [&] { m_rig->decoder->DeviceCameOnline(*m_device); }, block(locked),
         false, 1},
        {"this PC sent a device block: reports wait, changed or not",
         [&] { m_device->AccessBlockSent(true); }, block(open), false, 0},
        {"a resynchronising one waits too", {}, block(open), true, 0},
        {"the preset block does not wait for it",
         {},
         Record(kIdPresetAccess, EncodePresetAccess(words)),
         false,
         1},
        {"the answer taken in: written though unchanged",
         [&] { m_rig->decoder->AccessBlockAnswered(*m_device, true); }, block(locked), false, 1},
        {"unchanged after that", {}, block(locked), false, 0},
        {"preset block, unchanged", {}, Record(kIdPresetAccess, EncodePresetAccess(words)), false, 0},
        {"a preset block answered: written though unchanged",
         [&] {
             m_device->AccessBlockSent(false);
             m_rig->decoder->AccessBlockAnswered(*m_device, false);
         },
         Record(kIdPresetAccess, EncodePresetAccess(words)), false, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.before)
            step.before();
        Decode(step.records, 0x109, step.initial);
        const FunctorBatch f = Take();
        EXPECT_EQ(f.size(), step.written);
        for (const auto& functor : f) {
            EXPECT_EQ(functor->Writer(), m_rig->listener.get());
            (*functor)();
        }
    }
    EXPECT_TRUE(Get<bool>("Security:Front locked"));
    // Another link under the same name starts afresh.
    m_device->Stop();
    DeviceOptions o;
    o.localAddress = "127.0.0.1";
    m_device = Device::Create(0x7F000001, 9, 3, m_path.GetLast(), kMagicTolm, o);
    Decode(block(locked));
    EXPECT_EQ(Take().size(), 1u);
}

// Amplifiers report the meters of four inputs and eight outputs whatever
// their model: a two-by-six model's readings of In C, In D, Out 7 and Out 8
// are not queued (they would find nothing in the tree), its own are written.
TEST_F(DecoderTest, MetersOfChannelsTheModelLacksAreNotQueued)
{
    const gum::Path small("/Global/Project/Devices/0xb");
    ASSERT_TRUE(m_rig->listener->AddElement(small, wxString::FromUTF8("Sorvani-K² 26")));
    DeviceOptions o;
    o.localAddress = "127.0.0.1";
    auto device = Device::Create(0x7F000003, 9, 0, small.GetLast(), kMagicTolm, o);
    const Packet report = EveryMeter();
    struct Row {
        std::shared_ptr<Device> device;
        gum::Path path;
        size_t results;  // one per reading
    };
    const Row rows[] = {
        {device, small, 2 * 3 + 2 * 3 + 6 * 5},     // In A-B: meter, compressor; Out 1-6
        {m_device, m_path, 4 * 3 + 4 * 3 + 8 * 5},  // the four-by-eight model: all
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path.ToString().utf8_string());
        DecodeFor(row.device, row.path, report);
        FunctorBatch f = Take();
        EXPECT_EQ(f.size(), row.results);
        for (auto& functor : f)
            (*functor)();
    }
    device->Stop();
    // The last channels the small model has are written.
    const auto dbfs = [&](const char* relative) {
        float v = 0;
        EXPECT_TRUE(gum::GuardedGet<float>(gum::Tree::Get(), 6, small + gum::Path(relative, "Peak"),
                                           &gum::Property::GetValue, v));
        return v;
    };
    EXPECT_NEAR(dbfs("Audio/Inputs/In B/Meter"), kMinus6, 0.01);
    EXPECT_NEAR(dbfs("Audio/Outputs/Out 6/Meter"), kMinus6, 0.01);
}

// The first readings of a device find every meter's property in the tree
// (and the tree keeps a handle for each): several times the cost of later
// ones. They are expected to take as long as the last first time, so a
// batch with less time left hands them on to its next part.
TEST_F(DecoderTest, ADevicesFirstMeteringWaitsForTheNextPartWhenItWouldNotFit)
{
    int64_t now = 1'000'000;
    m_rig->decoder->SetMeteringThinning(200'000, [&] { return now; });
    const Packet report = EveryMeter();
    // Another amplifier's first readings set the expected cost.
    const gum::Path other("/Global/Project/Devices/0xa");
    ASSERT_TRUE(m_rig->listener->AddElement(other, wxString::FromUTF8("Sorvani-K² 26")));
    DeviceOptions o;
    o.localAddress = "127.0.0.1";
    auto otherDevice = Device::Create(0x7F000002, 9, 0, other.GetLast(), kMagicTolm, o);
    DecodeFor(otherDevice, other, report);
    Apply();
    otherDevice->Stop();

    Decode(report);
    FunctorBatch first = Take();
    ASSERT_EQ(first.size(), 1u);  // the device's waiting readings
    const int64_t expected = first[0]->ExpectedMicros();
    ASSERT_GT(expected, 0);

    constexpr int64_t kBudget = 4'000;
    int64_t clock = 0;
    std::vector<std::unique_ptr<FunctorBatch>> parts;
    FunctorQueue q([&](std::unique_ptr<FunctorBatch> b) { parts.push_back(std::move(b)); });
    q.SetBatchBudget(kBudget, [&] { return clock; });
    FunctorBatch batch;
    // The first result leaves exactly the readings' expected time.
    batch.push_back(std::make_unique<CallFunctor>(gum::DevicesPath, kFunctorOrdinary,
                                                  [&] { clock = kBudget - expected; }));
    batch.push_back(std::move(first[0]));
    q.Execute(batch);
    EXPECT_EQ(Get<float>("Audio/Inputs/In A/Meter:Peak"), model::kSilentLevel);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_EQ(parts[0]->size(), 1u);
    clock = 0;
    q.Execute(*parts[0]);
    EXPECT_NEAR(Get<float>("Audio/Inputs/In A/Meter:Peak"), kMinus6, 0.01);
    EXPECT_EQ(parts.size(), 1u);  // nothing left over

    // Later readings of the same device cost little and are expected to.
    now += 300'000;
    Decode(report);
    FunctorBatch later = Take();
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0]->ExpectedMicros(), 0);
}

TEST_F(DecoderTest, MetersOfUnselectedDevicesWaitMergedWhileParametersGoAtOnce)
{
    int64_t now = 1'000'000;
    m_rig->decoder->SetMeteringThinning(200'000, [&] { return now; });
    const auto meter = [](uint32_t id, float peak) { return Record(id, Bytes(12).F(0, peak)); };
    const auto both = [](Packet a, const Packet& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const auto peak = [&](const char* input) {
        return Get<float>(wxString::Format("Audio/Inputs/%s/Meter:Peak", input));
    };
    struct Step {
        const char* what;
        int64_t advanceMs;
        Packet records;
        size_t results;  // queued by the datagram
        bool execute;    // false: destroyed unexecuted, as when shed
        float inA, inB;  // dBFS afterwards
    };
    const float silent = model::kSilentLevel;
    const Step steps[] = {
        {"a parameter and a reading", 0, both(Record(0x2060, F32(0.5f)), meter(0x20D2, kHalf)), 2, true,
         float(kMinus6), silent},
        {"within the period: the parameter alone", 50,
         both(Record(0x2064, U32(1)), both(meter(0x20D2, kQuarter), meter(0x20D3, kHalf))), 1, true,
         float(kMinus6), silent},
        {"still within", 50, meter(0x20D2, kFullScale), 0, true, float(kMinus6), silent},
        {"after the period: the newest of each", 150, meter(0x20D3, kQuarter), 1, true, 0.0f,
         float(kMinus12)},
        {"shed: the readings stay", 200, meter(0x20D2, kQuarter), 1, false, 0.0f, float(kMinus12)},
        {"and go with the next datagram", 200, Record(0x2064, U32(0)), 2, true, float(kMinus12),
         float(kMinus12)},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        now += step.advanceMs * 1000;
        Decode(step.records);
        FunctorBatch f = Take();
        EXPECT_EQ(f.size(), step.results);
        if (step.execute)
            for (auto& functor : f)
                (*functor)();
        f.clear();
        EXPECT_NEAR(peak("In A"), step.inA, 0.01);
        EXPECT_NEAR(peak("In B"), step.inB, 0.01);
    }
    EXPECT_FALSE(Get<bool>("Audio/Inputs/In A/Mute:Mute"));
    EXPECT_NEAR(Get<float>("Audio/Inputs/In A/Gain:Gain"), kMinus6, 0.01);

    // The selected device's readings go one by one, every time.
    m_rig->queue->SetSelectedDevice(m_path.GetLast());
    for (int i = 0; i < 2; ++i) {
        now += 10'000;
        Decode(meter(0x20D2, kHalf));
        EXPECT_EQ(Take().size(), 3u);  // peak, peak hold, mean square
    }
    // Readings from before a device came online again are not written.
    m_rig->queue->SetSelectedDevice(gum::PathName());
    now += 300'000;
    Decode(meter(0x20D2, kHalf));
    Apply();
    now += 50'000;
    Decode(meter(0x20D2, kQuarter));
    m_rig->decoder->DeviceCameOnline(*m_device);
    now += 300'000;
    Decode(Record(0x2064, U32(1)));
    EXPECT_EQ(Take().size(), 1u);
    EXPECT_NEAR(peak("In A"), kMinus6, 0.01);
}

TEST_F(DecoderTest, CurrentPresetOutsideTheLibraryAsksNothing)
{
    Decode(Record(kIdCurrentPreset, U32(0x000C0001)));  // category 12
    Apply();
    EXPECT_TRUE(m_commands.empty());
    EXPECT_EQ(Get<int32_t>("Presets:Current preset"), 0xC0001);
    Decode(Record(kIdCurrentPreset, U32(0x00090009)));
    Apply();
    ASSERT_EQ(m_commands.size(), 2u);
    EXPECT_EQ(m_commands[0]->QueueKey(), kKeyPresetCategory | 9u);
    EXPECT_EQ(m_commands[1]->QueueKey(), kKeyPresetInfo | 0x90009u);
}

TEST(DecodingProtocolWord, FirmwareOneTwoOneUsesGenerationFourLayouts)
{
    EXPECT_EQ(DecodingProtocolWord(0x109, 0x01020100), 0x104);
    EXPECT_EQ(DecodingProtocolWord(0x109, 0x81020100), 0x104);  // top bit ignored
    EXPECT_EQ(DecodingProtocolWord(0x109, 0x01020101), 0x109);
    EXPECT_TRUE(IsMeteringId(0x20D2) && IsMeteringId(0x20E5) && IsMeteringId(0x1000) && IsMeteringId(0x1001));
    EXPECT_FALSE(IsMeteringId(0x20E6) || IsMeteringId(0x20D1) || IsMeteringId(0x1002));
}

}  // namespace
