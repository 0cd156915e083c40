// The listener's services against simulated amplifiers over loopback:
// chunked preset transfers, recall with mute by firmware, access blocks sent
// when locks change, removing devices, and lookups by element name.
#include "links/listener.h"

#include "tests/links/loopbacktesting.h"

#include "preset/firmwarepackage.h"
#include "protocol/presetrequests.h"
#include "protocol/requests.h"
#include "model/names.h"
#include "model/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using namespace loopbacktest;

namespace {

// The codes by which the tests filter an amplifier's request log. An upload logs one kPut request
// for a chunk sent and a download one kGet for a chunk asked for, so counting them counts chunks,
// repeats included. kGetEnd closes a download with a checksum and an abort word.
constexpr uint32_t kPut = 0x07000005, kPutEnd = 0x07000006, kGet = 0x07000007, kGetEnd = 0x07000008;
constexpr uint32_t kSetProperty = 0x02000002;

// Test data that depends on position and seed. The i * 131 part repeats after 256 bytes, and i >>
// 8 shifts each such run by one, so swapped or repeated chunks change the result. With seed 1,
// bytes 0, 1, 256 and 1024 are 7, 138, 8 and 11.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return v;
}

// The checksum the transfers are expected to carry: the plain sum of the bytes, modulo 2^32. It
// doesn't depend on their order, so the tests that end in success compare the data itself as well.
uint32_t Sum(const std::vector<uint8_t>& v)
{
    uint32_t s = 0;
    for (uint8_t b : v)
        s += b;
    return s;
}

// Picks the requests with one code out of the log and keeps their order, so an index into the
// result is the place among requests of that kind. The entries are copies and stay usable after
// ClearRequests().
std::vector<ampsim::ReceivedRequest> Of(const ampsim::Amplifier& amp, uint32_t code)
{
    std::vector<ampsim::ReceivedRequest> out;
    for (const auto& r : amp.Requests())
        if (r.code == code)
            out.push_back(r);
    return out;
}

// Counts the ganging pane's refresh trigger.
class TriggerCounter : public gum::Proxy {
public:
    // Counts from its construction on, so a test creates it after its own preparations and sees
    // only what the call under test triggers.
    TriggerCounter() { Subscribe(gum::Path("/Local/GUI/Triggers", "Refresh ganging panel")); }
    void OnPropertyChanged(const gum::Path&) override { ++count; }
    int count = 0;
};

// Runs a listener and simulated amplifiers over loopback, with the test body as the GUI thread:
// results of the network side reach the tree only while the body pumps. Proxies and device
// pointers local to a test are gone before TearDown() shuts the tree down.
class ServicesTest : public ::testing::Test, protected LoopbackListener {
protected:
    ServicesTest() : LoopbackListener(15) {}

    void SetUp() override
    {
        // The tree and its templates must exist before the listener starts, because the listener
        // adds the elements of discovered amplifiers there.
        gum::Init();
        model::RegisterTemplates();
        StartListener(LoopbackOptions({{"127.0.0.1", true}}, false));
    }
    void TearDown() override
    {
        // Torn down in the reverse order of use: first the listener, which still talks to the
        // amplifiers and writes to the tree, then the simulation, and the tree last.
        m_listener.reset();
        m_sim.reset();
        gum::Shutdown();
    }

    // An amplifier discovered and answering (its firmware version known);
    // the requests of the bring-up are forgotten.
    std::shared_ptr<ampsim::Amplifier> Online(uint64_t id, int model = 1, uint32_t firmware = 0x02040100,
                                              std::map<uint32_t, std::vector<uint8_t>> presets = {})
    {
        ampsim::Config c;
        c.deviceId = id;
        c.model = model;
        c.firmware[0] = firmware;
        c.presets = std::move(presets);
        auto amp = m_sim->Add(c);
        // One beacon only. It is enough for discovery and leaves the registration pending; the
        // next beacon would start the registration and add its requests to the log. Tests that
        // need a registered amplifier send further beacons themselves.
        amp->SendBeacon();
        EXPECT_TRUE(PumpUntil([&] {
            auto d = m_listener->FindDevice(id);
            return d && d->IsRegistrationPending();
        }));
        // The rest of the firmware reads, then quiet.
        EXPECT_TRUE(amp->WaitForRequests(firmware >= 0x01050000 ? 5 : 1, 3000));
        // Keeps pumping for 100 ms so that late answers of the bring-up are handled before the log
        // is cleared. Without this a straggler could land in a test's log and upset its exact
        // request counts.
        const auto settle = Clock::now() + std::chrono::milliseconds(100);
        while (Clock::now() < settle) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        amp->ClearRequests();
        return amp;
    }

    static wxString Name(uint64_t id) { return Listener::DeviceName(id); }
};

// ------------------------------------------------------------------ upload

TEST_F(ServicesTest, UploadSendsChunksOf1024WithProgressAndAFinalSum)
{
    auto amp = Online(0x10);
    const std::vector<uint8_t> data = Pattern(2500, 1);
    std::vector<int> progress;
    ASSERT_TRUE(m_listener->PutPresetFile(Name(0x10), 2, 5, data.data(), data.size(),
                                          [&](int p) { progress.push_back(p); }));
    // Progress is in thousandths, rounded down, and is reported after a chunk is settled: 1024 of
    // 2500 bytes give 409.6, so 409, then 2048 give 819, and the last chunk gives 1000.
    EXPECT_EQ(progress, (std::vector<int>{409, 819, 1000}));

    const auto chunks = Of(*amp, kPut);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].args.size(), 12u + 1024);  // chunk number, slot, size, data
    // The slot word holds the category in its upper half and the preset in its lower half:
    // category 2, preset 5 is 0x00020005. Only chunk 0 carries it and the total size; later chunks
    // have just their number before the data.
    EXPECT_EQ(LoadU32(&chunks[0].args[4]), 0x00020005u);
    EXPECT_EQ(LoadU32(&chunks[0].args[8]), 2500u);
    EXPECT_EQ(chunks[1].args.size(), 4u + 1024);
    // What is left after two full chunks: 2500 - 2 * 1024 = 452 bytes.
    EXPECT_EQ(chunks[2].args.size(), 4u + 452);
    EXPECT_EQ(LoadU32(&chunks[2].args[0]), 2u);
    const auto ends = amp->Firmware().uploadEnds;
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].checksum, Sum(data));
    EXPECT_EQ(ends[0].abort, 0u);
    EXPECT_EQ(amp->StoredPresets().at(0x00020005), data);
}

// Runs one upload of three chunks per row against a different fault. Progress is called once for
// each chunk sent, also when the chunk failed and the value didn't move, so in each row the
// progress list is as long as chunksSent.
TEST_F(ServicesTest, UploadFailuresEndWithAnAbortAndNeverLoop)
{
    struct Case {
        const char* what;
        ampsim::Faults faults;
        bool ok;
        std::vector<int> progress;
        size_t chunksSent;
    };
    // Chunk 1 is accepted, which gives 409. The wrong running sum after the second chunk reports
    // 409 again and ends the transfer, without a repeat of that chunk.
    ampsim::Faults wrongSum;
    wrongSum.presetUploadWrongSumAtChunk = 2;
    // A status that isn't worth a retry: the upload ends after a single send, unlike the setup
    // error below, which starts it over.
    ampsim::Faults refused;
    refused.statusesByCode[kPut] = {kDeviceUnknownCommand};
    // The failed first send reports 0, then the whole upload runs again from chunk 0: 1 + 3 = 4
    // chunks sent.
    ampsim::Faults notReady;  // "Setup error" once: closed and begun again
    notReady.statusesByCode[kPut] = {kDeviceSetupError};
    // Two refused sends and the accepted one make three for chunk 0, and the other two chunks
    // follow: 5 sends, with 0 reported twice before 409.
    ampsim::Faults slow;  // a chunk not taken twice is sent a third time
    slow.presetUploadRefusals = 2;
    ampsim::Faults stubborn;  // never taken: three sends, then the end
    stubborn.presetUploadRefusals = 100;
    const Case cases[] = {
        {"running sum differs after chunk 2", wrongSum, false, {409, 409}, 2},
        {"first chunk refused", refused, false, {0}, 1},
        {"setup error on chunk 0", notReady, true, {0, 409, 819, 1000}, 4},
        {"chunk refused twice", slow, true, {0, 0, 409, 819, 1000}, 5},
        {"chunk never taken", stubborn, false, {0, 0, 0}, 3},
    };
    uint64_t id = 0x20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto amp = Online(id, 1);
        amp->SetFaults(c.faults);
        const std::vector<uint8_t> data = Pattern(2500, static_cast<uint32_t>(id));
        std::vector<int> progress;
        EXPECT_EQ(m_listener->PutPresetFile(Name(id), 1, 0, data.data(), data.size(),
                                            [&](int p) { progress.push_back(p); }),
                  c.ok);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(Of(*amp, kPut).size(), c.chunksSent);
        const auto ends = amp->Firmware().uploadEnds;
        ASSERT_FALSE(ends.empty());
        // A failed upload is also closed, with the abort word set, so the amplifier isn't left in
        // an open transfer. The checksum sent is that of the whole preset even when only some of
        // the chunks went out; the stored flag tells whether the amplifier kept the preset.
        EXPECT_EQ(ends.back().abort, c.ok ? 0u : 1u);
        EXPECT_EQ(ends.back().checksum, Sum(data));
        EXPECT_EQ(ends.back().stored, c.ok);
        if (c.faults.statusesByCode.count(kPut) && c.faults.statusesByCode.at(kPut)[0] == kDeviceSetupError) {
            // The restart's stop: checksum 0, abort.
            ASSERT_EQ(ends.size(), 2u);
            EXPECT_EQ(ends[0].checksum, 0u);
            EXPECT_EQ(ends[0].abort, 1u);
        }
        // Every row gets an amplifier of its own, so faults, logs and stored presets of one row
        // can't reach the next.
        ++id;
    }
}

TEST_F(ServicesTest, TransfersWithAnOfflineOrUnknownDeviceEndAtOnce)
{
    auto amp = Online(0x30);
    auto device = m_listener->FindDevice(0x30);
    // The device stays known to the listener but counts as offline, so the calls below must give
    // up before they queue anything; the request count of 0 shows that nothing went out.
    device->SetOnline(false);
    const std::vector<uint8_t> data = Pattern(100, 3);
    const auto start = Clock::now();
    EXPECT_FALSE(m_listener->PutPresetFile(Name(0x30), 1, 1, data.data(), data.size(), nullptr));
    EXPECT_TRUE(m_listener->GetPresetFile(Name(0x30), 1, 1).empty());
    // Nothing is waited for: a wait would last the transfer's safety bound
    // (over six seconds).
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(amp->RequestCount(), 0u);

    EXPECT_FALSE(m_listener->PutPresetFile("0x31", 1, 1, data.data(), data.size(), nullptr));
    EXPECT_FALSE(m_listener->PutPresetFile(Name(0x30), 1, 1, data.data(), 0, nullptr));
    EXPECT_TRUE(m_listener->GetPresetFile("0x31", 1, 1).empty());
}

// ---------------------------------------------------------------- download

TEST_F(ServicesTest, DownloadOfAStoredPresetTakesFortyRequests)
{
    const std::vector<uint8_t> preset = Pattern(39988, 9);
    auto amp = Online(0x40, 1, 0x02040100, {{0x00030007, preset}});
    EXPECT_EQ(m_listener->GetPresetFile(Name(0x40), 3, 7), preset);
    const auto gets = Of(*amp, kGet);
    ASSERT_EQ(gets.size(), 40u);
    EXPECT_EQ(LoadU32(&gets[0].args[4]), 0x00030007u);
    // Chunks are numbered from 0, so the fortieth request asks for chunk 39. The slot stands in
    // the second word, as in an upload.
    EXPECT_EQ(LoadU32(&gets[39].args[0]), 39u);
    const auto stop = Of(*amp, kGetEnd);
    ASSERT_EQ(stop.size(), 1u);
    // The receiving side sums what it got and hands that sum back in the closing request, followed
    // by the abort word, which is 0 after a complete download.
    EXPECT_EQ(LoadU32(&stop[0].args[0]), Sum(preset));
    EXPECT_EQ(LoadU32(&stop[0].args[4]), 0u);
}

// Unlike an upload, a download doesn't repeat a chunk: the first bad reply ends it. What was
// received up to then is dropped and the result is empty, so a caller never takes part of a preset
// for the whole. The transfer is still closed once, with the abort word set.
TEST_F(ServicesTest, ADownloadCutOffMidwayGivesNoPreset)
{
    struct Case {
        const char* what;
        ampsim::Faults faults;
        size_t requests;
    };
    ampsim::Faults busy;
    // Fault positions count replies from 1, so the error at 2 leaves two requests in the log and
    // the miscount at 3 leaves three.
    busy.presetErrorAtChunk = 2;
    ampsim::Faults miscounted;
    miscounted.presetWrongCountAtChunk = 3;
    const Case cases[] = {{"second reply is an error", busy, 2}, {"third reply miscounts", miscounted, 3}};
    uint64_t id = 0x41;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto amp = Online(id, 1, 0x02040100, {{0x00010002, Pattern(5000, 2)}});
        amp->SetFaults(c.faults);
        EXPECT_TRUE(m_listener->GetPresetFile(Name(id), 1, 2).empty());
        EXPECT_EQ(Of(*amp, kGet).size(), c.requests);
        const auto stop = Of(*amp, kGetEnd);
        ASSERT_EQ(stop.size(), 1u);
        EXPECT_EQ(LoadU32(&stop[0].args[4]), 1u);
        ++id;
    }
    // An empty slot: the first reply fails.
    auto amp = Online(0x48);
    EXPECT_TRUE(m_listener->GetPresetFile(Name(0x48), 4, 4).empty());
    EXPECT_EQ(Of(*amp, kGet).size(), 1u);
}

TEST_F(ServicesTest, AWaiterCutOffByTheDevicesShutdownIsWoken)
{
    auto amp = Online(0x50, 1, 0x02040100, {{0x00010001, Pattern(3000, 5)}});
    ampsim::Faults late;
    // The replies are held back for 700 ms, which leaves time to stop the device while the
    // transfer is still waiting for its first one.
    late.delayedReplies = -1;
    late.replyDelayMs = 700;
    amp->SetFaults(late);
    // Starts out non-empty, so that an empty result at the end must come from GetPresetFile(). It
    // is read only after join(), which makes the access from two threads sound.
    std::vector<uint8_t> result{1};
    std::atomic<bool> done{false};
    std::thread transfer([&] {
        result = m_listener->GetPresetFile(Name(0x50), 1, 1);
        done = true;
    });
    // Stops the device only once the request has arrived, so the transfer thread is inside its
    // wait and not still on its way there.
    ASSERT_TRUE(amp->WaitForRequests(1, 2000));
    const auto start = Clock::now();
    m_listener->FindDevice(0x50)->Stop();
    transfer.join();
    // Woken by the cut-off, not by the transfer's safety bound (over six
    // seconds).
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(done);
    EXPECT_TRUE(result.empty());
}

// -------------------------------------------------------------- settings

TEST_F(ServicesTest, SettingsAndPresetOperationsReachTheAmplifier)
{
    // Calls one service after another and then checks the amplifier's own records. The wait
    // further down is for the delete, the last request made to this amplifier; by then the earlier
    // ones have been handled too.
    auto amp = Online(0x58);
    const wxString name = Name(0x58);
    DateTime when;
    when.day = 17;
    when.month = 12;
    when.year = 2026;
    when.hour = 13;
    m_listener->SetDateTime(name, when);
    m_listener->SetSnmpHost(name, 0xC0A80102, true);
    NetworkConfig net;
    net.address = 0x0A000005;
    net.commandPort = 50001;
    net.subnetMask = 0xFFFF0000;
    m_listener->SetNetwork(name, net);
    m_listener->SetCategoryName(name, 3, wxString::FromUTF8("Bühne"));
    m_listener->SavePreset(name, 2, 1, "Hall", "Evening");
    m_listener->DeletePreset(name, 2, 0);
    m_listener->SetDateTime("0x59", when);  // no such device: nothing
    ASSERT_TRUE(PumpUntil([&] { return amp->Catalogue().deletes.size() == 1; }));

    const ampsim::CatalogueLog log = amp->Catalogue();
    ASSERT_EQ(log.dateTimes.size(), 1u);
    EXPECT_EQ(log.dateTimes[0], (std::array<uint16_t, 6>{17, 12, 2026, 13, 0, 0}));
    EXPECT_EQ(log.snmpHosts, std::vector<uint32_t>{0xC0A80102});
    ASSERT_EQ(log.networks.size(), 1u);
    EXPECT_EQ(log.networks[0].address, 0x0A000005u);
    EXPECT_EQ(log.networks[0].commandPort, 50001);
    ASSERT_EQ(log.saves.size(), 1u);
    // Category 2, preset 1 as one word; the delete of preset 0 in the same category is 0x00020000.
    EXPECT_EQ(log.saves[0].slot, 0x00020001u);
    EXPECT_EQ(log.saves[0].name, u"Hall");
    EXPECT_EQ(log.deletes, std::vector<uint32_t>{0x00020000});
    uint32_t snmp = 0;
    EXPECT_TRUE(amp->GetU32(27, snmp));
    EXPECT_EQ(snmp, 1u);
    // The SNMP switch goes before the host.
    const auto requests = amp->Requests();
    // Gives the position of the first match, or the size of the log when nothing matches. That is
    // why the host's position is also compared with the size: together the two checks show that
    // both requests are there and in order.
    const auto at = [&](auto match) {
        return std::find_if(requests.begin(), requests.end(), match) - requests.begin();
    };
    const auto enable =
        at([](const auto& r) { return r.code == kSetProperty && LoadU32(r.args.data()) == 27; });
    const auto host = at([](const auto& r) { return r.code == kCmdSetSnmpHost; });
    EXPECT_LT(enable, host);
    EXPECT_LT(host, static_cast<long>(requests.size()));
    std::vector<uint8_t> category;
    ASSERT_TRUE(amp->GetProperty(39 + 3, category));
    // The name of category n is property 39 + n. It travels as UTF-16 with the low byte first and
    // no terminator: five letters make ten bytes, and ü (U+00FC) is FC 00.
    EXPECT_EQ(category, (std::vector<uint8_t>{'B', 0, 0xFC, 0, 'h', 0, 'n', 0, 'e', 0}));
}

// ------------------------------------------------------------------ recall

TEST_F(ServicesTest, RecallWithMuteDependsOnTheFirmware)
{
    // The last firmware version on the old side of the boundary; 0x01030102 below is the first on
    // the new side. The old one has no single command for the job here, so the recall is followed
    // by eight separate mutes: 1 + 8 = 9 requests.
    auto old = Online(0x60, 4, 0x01030101);
    m_listener->RecallPreset(Name(0x60), 2, 3, true);
    ASSERT_TRUE(old->WaitForRequests(9, 3000));
    auto requests = old->Requests();
    ASSERT_EQ(requests.size(), 9u);
    EXPECT_EQ(requests[0].code, kCmdRecallPreset);
    EXPECT_EQ(LoadU32(requests[0].args.data()), 0x00020003u);
    for (uint32_t j = 0; j < 8; ++j) {
        EXPECT_EQ(requests[1 + j].code, kSetProperty);
        // The mute properties of the outputs are consecutive, 0x2068 to 0x206F, and the value
        // follows the eight bytes that start a set-property request.
        EXPECT_EQ(LoadU32(&requests[1 + j].args[0]), 0x2068 + j);
        EXPECT_EQ(LoadU32(&requests[1 + j].args[8]), 1u);
    }
    // The tree shows the outputs muted (the amplifier's reports of these
    // mutes come from this PC's address and are not applied), and writing
    // it sent nothing more.
    for (int o = 1; o <= 4; ++o)
        EXPECT_TRUE(Get<bool>(0x60, wxString::Format("Audio/Outputs/Out %d/Mute:Mute", o))) << o;
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    // The listener reacts to changes in the tree by sending them, so its own writes of the mutes
    // could come back as further requests. The pause gives such requests time to appear; the count
    // must still be 9.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(old->Requests().size(), 9u);

    auto newer = Online(0x61, 1, 0x01030102);
    m_listener->RecallPreset(Name(0x61), 2, 3, true);
    m_listener->RecallPreset(Name(0x61), 2, 4, false);
    ASSERT_TRUE(newer->WaitForRequests(2, 3000));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // One request per recall: the mute is part of the command for the first, and the second, asked
    // for without mute, uses the plain recall.
    requests = newer->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].code, kCmdRecallMutePreset);
    EXPECT_EQ(requests[1].code, kCmdRecallPreset);
    EXPECT_EQ(LoadU32(requests[1].args.data()), 0x00020004u);
}

TEST_F(ServicesTest, RecallClearsTheGangingOfTheWholeDeviceGang)
{
    Online(0x70);
    Online(0x71);
    Online(0x72);
    // All three get the same channel gang, but only 0x70 and 0x71 are in the device gang. The
    // recall on 0x71 must therefore clear its own and its partner's word and leave that of 0x72
    // alone.
    for (uint64_t id : {0x70, 0x71, 0x72})
        m_listener->FindDevice(id)->SetInputGangGroup(0, 0x3);
    ASSERT_TRUE(gum::GuardedSet<wxString>(gum::Tree::Get(), 6, nullptr, kPathLocalGangingInterDevice,
                                          &gum::Property::SetValue, wxString("/0x70,/0x71")));
    TriggerCounter refresh;
    m_listener->RecallPreset(Name(0x71), 1, 1, false);
    EXPECT_EQ(m_listener->FindDevice(0x70)->GangWord(Device::InputGroupWord(0)), 0u);
    EXPECT_EQ(m_listener->FindDevice(0x71)->GangWord(Device::InputGroupWord(0)), 0u);
    EXPECT_EQ(m_listener->FindDevice(0x72)->GangWord(Device::InputGroupWord(0)), 0x3u);
    // One refresh for the recall as a whole, not one per device cleared.
    EXPECT_EQ(refresh.count, 1);
}

// ------------------------------------------------------------ access flags

TEST_F(ServicesTest, LockChangesSendTheAccessBlocks)
{
    auto amp = Online(0x80);
    const gum::Path device = Listener::DevicePath(0x80);
    gum::Proxy gui;  // a pane changing levels
    // The blocks go at the end of the GUI thread's turn, then to the
    // amplifier's queue.
    auto sent = [&](size_t n) {
        // Waits for at least n property sets, then a little longer with another pump, so that a
        // block too many would show in the size the caller checks. The returned list holds
        // everything since the log was last cleared.
        EXPECT_TRUE(PumpUntil([&] { return Of(*amp, kSetProperty).size() >= n; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Pump();
        return Of(*amp, kSetProperty);
    };

    // The sample rate's levels: the preset block, then the device block.
    ASSERT_TRUE(gui.SetPropertyReadLevel(device + gum::Path("Settings/Audio Sync", "Sample rate"), 4));
    EXPECT_EQ(Of(*amp, kSetProperty).size(), 0u);  // not within the turn
    auto sets = sent(2);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(LoadU32(&sets[0].args[0]), 0x3002u);
    EXPECT_EQ(LoadU32(&sets[0].args[4]), 36865u);
    EXPECT_EQ(LoadU32(&sets[1].args[0]), 0x3000u);
    EXPECT_EQ(LoadU32(&sets[1].args[4]), 36864u);
    const std::vector<uint8_t> presetBlock = amp->PresetAccess();
    ASSERT_EQ(presetBlock.size(), 104u);
    // The preset block is 13 words of 64 bits; the sample rate has the last one, at byte 96.
    // Raising its read level alone sets both of its low bits.
    EXPECT_EQ(LoadU64(&presetBlock[96]), 3u);
    const std::vector<uint8_t> deviceBlock = amp->DeviceAccess();
    ASSERT_EQ(deviceBlock.size(), 72u);
    EXPECT_EQ(LoadU64(&deviceBlock[0]), 0x6u);  // recall and mute allowed
    // The device block starts with 8 bytes of flags, followed by ten 16-bit words each for recall
    // (from byte 8), modify (28) and erase (48), one word per category. Byte 28 is thus the modify
    // word of category 0.
    EXPECT_EQ(LoadU16(&deviceBlock[28]), 0xFFFF);

    // A lock in the audio part sends the preset block alone, once, though
    // the element and every element below it took the level.
    amp->ClearRequests();
    ASSERT_TRUE(gui.SetElementWriteLevel(device + gum::Path("Audio/Mix Mtx/Out 3"), 4));
    sets = sent(1);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(LoadU32(&sets[0].args[0]), 0x3002u);
    // Output n has word 3 + n, so Out 3 is word 6, at byte 48. A write level alone sets one bit
    // here, where the sample rate's read level set two.
    EXPECT_EQ(LoadU64(&amp->PresetAccess()[48]), uint64_t{1} << 61);

    // The network settings locked: the device block alone, with bit 9.
    amp->ClearRequests();
    ASSERT_TRUE(gui.SetElementWriteLevel(device + gum::Path("Settings/Network"), 3));
    sets = sent(1);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(LoadU32(&sets[0].args[0]), 0x3000u);
    // 0x200 is the new bit, and 0x6 the two permissions from before: a block carries the device's
    // full state, not just the change.
    EXPECT_EQ(LoadU64(&amp->DeviceAccess()[0]), 0x206u);
}

// Hundreds of locks changed in one turn of the GUI thread (a whole device
// made read-only, every preset's rights taken away) send one block of
// each kind, holding the final state; the amplifier's reports never bring
// an in-between state back into the tree.
TEST_F(ServicesTest, ManyLockChangesInOneTurnSendOneBlockWithTheFinalState)
{
    auto amp = Online(0x81);
    const gum::Path device = Listener::DevicePath(0x81);
    gum::Proxy gui;
    gui.SetLevel(7);
    // Counts the changes the tree accepted: 4 * (5 + 12) for the inputs, 8 * (6 + 12 + 1) for the
    // outputs and 9 * 10 * 3 for the preset rights, 490 in all. There is no Pump() between them,
    // which is what makes them one turn.
    size_t changes = 0;
    const char* inputParts[] = {"Gain", "Polarity", "Delay", "GEQ", "Compressor"};
    const char* outputParts[] = {"Gain", "Polarity", "Delay", "Drv Align", "FIR filter", "Limiter"};
    for (char c = 'A'; c <= 'D'; ++c) {
        const wxString in = wxString::Format("Audio/Inputs/In %c/", c);
        for (const char* part : inputParts)
            changes += gui.SetElementWriteLevel(device + gum::Path(in + part), 4);
        for (int b = 1; b <= 12; ++b)
            changes +=
                gui.SetElementWriteLevel(device + gum::Path(in + wxString::Format("PEQ/Band %d", b)), 4);
    }
    for (int o = 1; o <= 8; ++o) {
        const wxString out = wxString::Format("Audio/Outputs/Out %d/", o);
        for (const char* part : outputParts)
            changes += gui.SetElementWriteLevel(device + gum::Path(out + part), 4);
        for (int b = 1; b <= 12; ++b)
            changes +=
                gui.SetElementWriteLevel(device + gum::Path(out + wxString::Format("PEQ/Band %d", b)), 4);
        changes +=
            gui.SetElementWriteLevel(device + gum::Path(wxString::Format("Audio/Mix Mtx/Out %d", o)), 4);
    }
    for (int c = 1; c <= 9; ++c)
        for (int p = 0; p <= 9; ++p)
            for (const char* right : {"Recall", "Modify", "Erase"})
                changes +=
                    Set(device + gum::Path(wxString::Format("Presets/Category %d/Preset %d", c, p), right),
                        false, 7, &gui);
    EXPECT_GT(changes, 400u);

    ASSERT_TRUE(PumpUntil([&] { return Of(*amp, kSetProperty).size() >= 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Pump();
    const auto sets = Of(*amp, kSetProperty);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(LoadU32(&sets[0].args[0]), 0x3002u);
    EXPECT_EQ(LoadU32(&sets[1].args[0]), 0x3000u);
    const std::vector<uint8_t> preset = amp->PresetAccess();
    // The first 12 words belong to the channels: outputs 1 to 8 have words 4 to 11, which leaves 0
    // to 3 for the four inputs. The loops above locked something in all of them.
    for (int w = 0; w < 12; ++w)
        EXPECT_NE(LoadU64(&preset[8 * w]), 0u) << w;
    EXPECT_EQ(LoadU64(&preset[8 * 4]) & (uint64_t{1} << 61), uint64_t{1} << 61);  // the mix row of Out 1
    const std::vector<uint8_t> access = amp->DeviceAccess();
    for (int c = 1; c <= 9; ++c) {
        // Ten bits, one for each preset from 0 to 9, set where the right was taken away. Category
        // 0 wasn't touched by the loops and is left out here.
        EXPECT_EQ(LoadU16(&access[8 + 2 * c]), 0x3FF) << c;
        EXPECT_EQ(LoadU16(&access[28 + 2 * c]), 0x3FF) << c;
        EXPECT_EQ(LoadU16(&access[48 + 2 * c]), 0x3FF) << c;
    }
    // The amplifier's reports leave the locks as they are.
    amp->SendBeacon();
    amp->SendDataChanges();
    ASSERT_TRUE(PumpUntil([&] { return Drained(); }));
    uint32_t level = 0;
    EXPECT_TRUE(gui.GetElementWriteLevel(device + gum::Path("Audio/Outputs/Out 8/Limiter"), level));
    EXPECT_EQ(level, 4u);
    EXPECT_FALSE(Get<bool>(0x81, "Presets/Category 9/Preset 9:Erase"));
}

// ---------------------------------------------------------------- firmware

TEST_F(ServicesTest, AFirmwareUpdateStartedThroughTheListenerReportsInTheGuiThread)
{
    auto amp = Online(0xC0);
    auto package = std::make_shared<FirmwarePackage>();
    package->version = 0x02050000;
    package->modelSupported[1] = true;
    auto file = std::make_shared<FirmwareFile>();
    file->name = "SorvaniK48.exe";
    file->data = Pattern(1500, 4);
    package->jobs[1].AddFile(file);

    // Filled by the callback without a lock. That works because the callback runs from Pump() in
    // this thread, which the elsewhere flag checks.
    std::vector<std::pair<int, int>> reports;
    const std::thread::id gui = std::this_thread::get_id();
    bool elsewhere = false;
    auto progress = [&](ProgressCode code, int percent, const wxString&) {
        elsewhere |= std::this_thread::get_id() != gui;
        reports.emplace_back(code, percent);
    };
    m_listener->StartFirmwareUpdate("0xc1", {package, 1, package->jobs[1]}, progress,
                                    false);  // no such device
    m_listener->StartFirmwareUpdate(Name(0xC0), {package, 1, package->jobs[1]}, progress, false);
    const auto end = Clock::now() + std::chrono::seconds(20);
    // Codes from kProgressComplete upwards end the loop, so a final code other than success is
    // noticed at once instead of after 20 seconds.
    while (Clock::now() < end && (reports.empty() || reports.back().first < kProgressComplete)) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(int(kProgressComplete), 100));
    EXPECT_FALSE(elsewhere);
    const ampsim::FirmwareLog log = amp->Firmware();
    EXPECT_EQ(log.starts, std::vector<uint32_t>{0x02050000});
    ASSERT_EQ(log.files.size(), 1u);
    EXPECT_EQ(log.files[0].data, file->data);
    ASSERT_TRUE(PumpUntil([&] { return amp->Locate(); }));
}

TEST_F(ServicesTest, ReportedAccessBlocksSetTheLocksAndAreNotSentBack)
{
    // Model 3 registers every id, the access blocks among them.
    auto amp = Online(0x85, 3);
    auto d = m_listener->FindDevice(0x85);
    amp->SendBeacon();  // starts the registration
    ASSERT_TRUE(PumpUntil([&] { return !Of(*amp, ampsim::kCmdHeartbeatPeriod).empty(); }));
    amp->SendBeacon();  // its counter moved with the registration
    ASSERT_TRUE(PumpUntil([&] { return !d->IsSynchronising(); }));
    m_listener->Results().SetSelectedDevice(gum::Intern(Name(0x85)));
    amp->ClearRequests();

    PresetAccessWords words{};
    // Output 2 has word 3 + 2 = 5; the limiter's pair of bits shows up in the tree as read level
    // 4.
    words[5] = (uint64_t{1} << 58) | (uint64_t{1} << 59);  // limiter of output 2
    DeviceAccessFlags flags;
    // Allowing mute is left out on purpose: the tree's "Allow mute" must turn false.
    flags.flags = kAccessAllowRecall | kAccessNetworkWrite;
    // 0x0200 is bit 9, so this takes away the recall right of preset 9 in category 4 and of no
    // other preset.
    flags.recall[4] = 0x0200;
    amp->SetProperty(0x3002, EncodePresetAccess(words));
    amp->SetProperty(0x3000, EncodeDeviceAccess(flags));
    amp->SendDataChanges();
    const gum::Path device = Listener::DevicePath(0x85);
    gum::Proxy gui;
    auto level = [&](const char* element, bool write) {
        uint32_t v = 0;
        if (write)
            gui.GetElementWriteLevel(device + gum::Path(element), v);
        else
            gui.GetElementReadLevel(device + gum::Path(element), v);
        return v;
    };
    // One condition for each reported block: the limiter comes from the preset block and the
    // network settings from the device block. Once both hold, both reports have been applied.
    ASSERT_TRUE(PumpUntil([&] {
        return level("Audio/Outputs/Out 2/Limiter", false) == 4 && level("Settings/Network", true) == 3;
    }));
    EXPECT_EQ(level("Settings/Network", false), 0u);
    bool mute = true, recall = false;
    gum::GuardedGet<bool>(gum::Tree::Get(), 6, device + gum::Path("Security", "Allow mute"),
                          &gum::Property::GetValue, mute);
    gum::GuardedGet<bool>(gum::Tree::Get(), 6, device + gum::Path("Presets/Category 4/Preset 9", "Recall"),
                          &gum::Property::GetValue, recall);
    EXPECT_FALSE(mute);
    EXPECT_FALSE(recall);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    // Only ids from 0x3000 up count as an echo here, as the two access blocks are 0x3000 and
    // 0x3002; other property sets with lower ids may occur.
    for (const auto& r : Of(*amp, kSetProperty))
        EXPECT_LT(LoadU32(r.args.data()), 0x3000u) << std::hex << LoadU32(r.args.data());
}

// -------------------------------------------------------- removal, lookup

TEST_F(ServicesTest, RemovingADeviceStopsItsWorkerAndRemovesItsElement)
{
    auto amp = Online(0x90);
    const gum::Path path = Listener::DevicePath(0x90);
    gum::Proxy gui;
    ASSERT_TRUE(gui.ElementExists(path));
    // This reference keeps the device object alive after its removal, so that its state can still
    // be checked: it no longer takes requests, and Queue() returns false.
    const std::shared_ptr<Device> device = m_listener->FindDevice(0x90);

    m_listener->RemoveDevice(path);
    EXPECT_EQ(m_listener->FindDevice(0x90), nullptr);
    EXPECT_FALSE(device->IsAccepting() && !device->IsStopping());
    EXPECT_FALSE(device->Queue(std::make_unique<recall_preset>(1)));
    EXPECT_FALSE(gui.ElementExists(path));
    m_listener->RecallPreset(Name(0x90), 1, 1, false);  // finds nothing
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(amp->RequestCount(), 0u);

    // A virtual device: its element goes, nothing is sent anywhere.
    const gum::Path virt("/Global/Project/Devices/Virtual device #0");
    ASSERT_TRUE(gui.AddElement(virt, wxString::FromUTF8("Sorvani-K² 48")));
    // A second, real amplifier shows that removing the virtual device touches neither the
    // listener's other devices nor their connections.
    auto other = Online(0x91);
    m_listener->RemoveDevice(virt);
    EXPECT_FALSE(gui.ElementExists(virt));
    EXPECT_NE(m_listener->FindDevice(0x91), nullptr);
    EXPECT_EQ(other->RequestCount(), 0u);
}

TEST_F(ServicesTest, DeviceNamesReadAsHexadecimalIds)
{
    Online(0xA0);
    ASSERT_TRUE(gum::Tree::Get()->SetVariable(gum::Intern("$SELECTED_DEVICE"), gum::Intern("0xa0")));
    struct Case {
        const char* name;
        bool found;
    };
    // Ids are read as hexadecimal with or without the 0x prefix and in either case, and reading
    // stops at the first character that isn't a digit: "a0zz" is 0xa0. The variable is replaced by
    // its value first.
    for (const Case& c :
         {Case{"$SELECTED_DEVICE", true}, Case{"0xa0", true}, Case{"A0", true}, Case{"0XA0", true},
          Case{"a0zz", true}, Case{"0xa1", false}, Case{"Virtual device #0", false}, Case{"", false}})
        EXPECT_EQ(m_listener->FindDevice(wxString::FromUTF8(c.name)) != nullptr, c.found) << c.name;
}

TEST_F(ServicesTest, PresetInformationOfEveryCategoryAndSlot)
{
    for (const bool askedAgain : {false, true}) {
        SCOPED_TRACE(askedAgain ? "asked for again while the reads wait" : "asked for once");
        const uint64_t id = askedAgain ? 0xB1 : 0xB0;
        auto amp = Online(id);
        ampsim::Faults slow;
        // A reply takes 10 ms, which keeps most of the reads waiting in the queue when the second
        // call comes after 30 of them.
        slow.delayedReplies = -1;
        slow.replyDelayMs = 10;
        amp->SetFaults(slow);
        m_listener->RequestAllPresetInfo(Name(id));
        if (askedAgain) {
            // As the Presets page does every 5 s, while a slow link is still
            // busy with the reads: those waiting keep their place, so the
            // last categories are reached.
            ASSERT_TRUE(amp->WaitForRequests(30, 5000));
            m_listener->RequestAllPresetInfo(Name(id));
        }
        ASSERT_TRUE(amp->WaitForRequests(110, 5000));
        // Whatever the second call queued after the 110th read.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto requests = amp->Requests();
        ASSERT_GE(requests.size(), 110u);
        // Each category takes 11 requests: its name, then its ten presets. Preset 4 of category 3
        // is therefore request 11 * 3 + 1 + 4 = 38, with the slot word 0x00030004.
        for (uint32_t c = 0; c < 10; ++c) {
            const auto& category = requests[11 * c];
            EXPECT_EQ(category.code, kCmdGetProperty);
            EXPECT_EQ(LoadU32(category.args.data()), kIdCategoryName + c);
            for (uint32_t p = 0; p < 10; ++p) {
                const auto& info = requests[11 * c + 1 + p];
                EXPECT_EQ(info.code, kCmdPresetInfo);
                EXPECT_EQ(LoadU32(info.args.data()), c << 16 | p);
            }
        }
        // Only a single call has an exact total. A second call may queue reads that had already
        // left the queue once more, so there just the order of the first 110 is fixed.
        if (!askedAgain) {
            EXPECT_EQ(requests.size(), 110u);
        }
        m_sim->Remove(id);
    }
}

}  // namespace
