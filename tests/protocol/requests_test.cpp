// The request catalogue against the simulated amplifier over loopback:
// settings, presets, property reads and their texts, registration and the
// FIR filter conversations.
#include "links/device.h"
#include "protocol/requests.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace IComm;
namespace asio = boost::asio;

namespace {

// Must name the same host as the text the fixture gives the simulator, with the first octet in the
// highest byte.
const uint32_t kLoopback = 0x7F000001;

// Collects what the reading commands deliver.
class Collector : public ResultSink {
public:
    // What arrived for one path. Each setter writes just its own fields, so the others keep their
    // defaults or what an earlier delivery left there.
    struct Result {
        wxString text;
        bool flag = false;
        float number = 0;
        std::vector<float> numbers;
        std::vector<uint8_t> info;
        bool pre15 = false;
        bool cleared = false;
    };

    void SetText(const gum::Path& t, const wxString& v) override
    {
        Put(t, [&](Result& r) { r.text = v; });
    }
    void SetBool(const gum::Path& t, bool v) override
    {
        Put(t, [&](Result& r) { r.flag = v; });
    }
    void SetFloat(const gum::Path& t, float v) override
    {
        Put(t, [&](Result& r) { r.number = v; });
    }
    void SetFloats(const gum::Path& t, const std::vector<float>& v) override
    {
        Put(t, [&](Result& r) { r.numbers = v; });
    }
    // The category number is dropped and the name lands in text, so tests read it back the same
    // way as a plain text.
    void SetCategoryName(const gum::Path& t, uint32_t, const wxString& v) override
    {
        Put(t, [&](Result& r) { r.text = v; });
    }
    void SetPresetInfo(const gum::Path& t, uint32_t, const std::vector<uint8_t>& info, bool pre15) override
    {
        Put(t, [&](Result& r) {
            r.info = info;
            r.pre15 = pre15;
        });
    }
    // Only raises the flag: info delivered earlier stays in the result, and nothing lowers the
    // flag again.
    void ClearPresetInfo(const gum::Path& t, uint32_t) override
    {
        Put(t, [&](Result& r) { r.cleared = true; });
    }

    // Counts deliveries, not paths: two values for one path count as two. Comparing it before and
    // after a command shows whether the command delivered anything, even where the value would be
    // the same.
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }
    bool Has(const gum::Path& t)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results.count(t.ToString()) != 0;
    }
    // Looking up an unknown path adds an empty result for it, after which Has reports the path as
    // present. Ask Has first where it matters whether something was delivered. The copy stays
    // valid after the lock is released.
    Result Get(const gum::Path& t)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_results[t.ToString()];
    }

private:
    template <class F>
    void Put(const gum::Path& t, F f)
    {
        // The lock is held while f runs and is not recursive, so f must not call Count, Has or
        // Get.
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_results[t.ToString()]);
        ++m_count;
    }
    std::mutex m_mutex;
    std::map<wxString, Result> m_results;
    size_t m_count = 0;
};

// Destroyed with the command: tells the test that it has ended.
struct EndSignal {
    std::mutex mutex;
    std::condition_variable cond;
    int ended = 0;
    // The count is kept under the mutex, so an end that comes before the wait is not lost: the
    // predicate is already true and the call returns at once. After five seconds it gives false,
    // which turns a command that hangs into a failed test instead of a blocked one.
    bool Wait(int n)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::seconds(5), [&] { return ended >= n; });
    }
};

// Wraps a command so that its destruction raises the signal. That covers every way of ending
// alike, whether answered, refused, timed out or dropped from the queue, without the command
// having to report anything.
template <class Base>
class Watched : public Base {
public:
    template <class... A>
    Watched(std::shared_ptr<EndSignal> end, A&&... a) : Base(std::forward<A>(a)...),
                                                        m_end(std::move(end))
    {}
    // Runs before the destructor of Base, so a waiter may wake while the base part still exists.
    // What the command did in its handlers is done by then; work in a Base destructor would not be
    // covered by the signal. The shared pointer keeps the signal alive through the notification.
    ~Watched() override
    {
        std::lock_guard<std::mutex> lock(m_end->mutex);
        ++m_end->ended;
        m_end->cond.notify_all();
    }

private:
    std::shared_ptr<EndSignal> m_end;
};

class Catalogue : public ::testing::Test {
protected:
    // Port 0 lets the system pick a free port for the sink, and the simulator is then told that
    // number. The socket needs m_io, so m_io has to stay declared before it.
    Catalogue() : m_sink(m_io, asio::ip::udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_sink.local_endpoint().port());
    }
    // Tests that replace the device in a loop have already stopped it, so Stop can be called a
    // second time here. A test without Connect has no device at all.
    ~Catalogue() override
    {
        if (m_dev)
            m_dev->Stop();
    }
    // Adds a further amplifier and points m_amp and m_dev at it, so Requests then shows only what
    // the new one received. A test that connects again must stop the old device first; the
    // assignment merely lets go of it. The firmware number holds one byte per part: 0x01060000 is
    // 1.6.0.0.
    void Connect(ampsim::Config c = {}, uint32_t firmware = 0x01060000)
    {
        m_amp = m_sim->Add(c);
        m_dev = Device::Create(kLoopback, m_amp->CommandPort(), c.model, gum::Intern("0x1"), kMagicTolm);
        // Nothing in the fixture passes the amplifier's own reports on to the device, so its
        // online state and version are set by hand.
        m_dev->SetOnline(true);
        m_dev->SetFirmwareVersion(firmware);
    }
    // Queues a command and waits until it has ended.
    template <class C, class... A>
    void Run(A&&... a)
    {
        // The arguments after the signal go to the constructor of C. A failed ASSERT leaves only
        // this function: the calling test goes on and fails again at its own checks.
        auto end = std::make_shared<EndSignal>();
        ASSERT_TRUE(m_dev->Queue(std::make_unique<Watched<C>>(end, std::forward<A>(a)...)));
        ASSERT_TRUE(end->Wait(1));
    }
    std::vector<ampsim::ReceivedRequest> Requests(uint32_t code)
    {
        std::vector<ampsim::ReceivedRequest> out;
        for (auto& r : m_amp->Requests())
            if (r.code == code)
                out.push_back(r);
        return out;
    }

    asio::io_context m_io;
    asio::ip::udp::socket m_sink;
    std::unique_ptr<ampsim::Simulator> m_sim;
    std::shared_ptr<ampsim::Amplifier> m_amp;
    std::shared_ptr<Device> m_dev;
    std::shared_ptr<Collector> m_out = std::make_shared<Collector>();
};

TEST_F(Catalogue, SettingsArriveAsSent)
{
    Connect();
    // Address, command port, Auto-IP, subnet mask and gateway. All the numbers differ, so two
    // fields exchanged on the way would show in the log below.
    NetworkConfig net{0xC0A80A05, 5000, true, 0xFFFFFF00, 0xC0A80A01};
    Run<setnetwork>(net);
    Run<setdatetime>(DateTime{17, 12, 2026, 10, 30, 5});
    Run<setsnmphost>(0x0A000002u);
    const ampsim::CatalogueLog log = m_amp->Catalogue();
    ASSERT_EQ(log.networks.size(), 1u);
    EXPECT_EQ(log.networks[0].address, 0xC0A80A05u);
    EXPECT_EQ(log.networks[0].commandPort, 5000);
    EXPECT_TRUE(log.networks[0].autoIp);
    EXPECT_EQ(log.networks[0].subnetMask, 0xFFFFFF00u);
    EXPECT_EQ(log.networks[0].gateway, 0xC0A80A01u);
    ASSERT_EQ(log.dateTimes.size(), 1u);
    EXPECT_EQ(log.dateTimes[0], (std::array<uint16_t, 6>{17, 12, 2026, 10, 30, 5}));
    EXPECT_EQ(log.snmpHosts, std::vector<uint32_t>{0x0A000002u});
    // IPv4 addresses travel first octet first.
    const auto raw = Requests(kCmdSetNetwork).at(0).args;
    // 0xC0A80A05 begins with 0xC0, which is 192, and ends with 5. The log above gives back the
    // whole number, so the raw bytes are needed to pin the order on the wire.
    EXPECT_EQ(raw[0], 192);
    EXPECT_EQ(raw[3], 5);
    // Settings carry the number for no instance, whereas the property reads tested further down
    // carry instance 0.
    EXPECT_EQ(Requests(kCmdSetNetwork)[0].instance, kNoInstance);
}

TEST_F(Catalogue, SavePresetLayoutFollowsFirmware)
{
    struct Row {
        uint32_t firmware;
        size_t size;
    };
    for (Row row : {Row{0x01050000, 452}, Row{0x01040200, 1088}}) {
        SCOPED_TRACE(row.size);
        Connect({}, row.firmware);
        // The category is in the upper 16 bits and the preset in the lower: category 2, preset 3
        // gives 0x00020003.
        const uint32_t slot = 2 << 16 | 3;
        // A name longer than the smaller field is cut, never overruns.
        const wxString name(wxString('N', 40));
        Run<save_preset>(slot, name, wxString("Main hang"));
        const auto log = m_amp->Catalogue();
        ASSERT_EQ(log.saves.size(), 1u);
        EXPECT_EQ(log.saves[0].requestSize, row.size);
        EXPECT_EQ(log.saves[0].slot, slot);
        // The name of 40 characters is cut to 32 in the smaller request and fits whole in the
        // larger one.
        EXPECT_EQ(log.saves[0].name.size(), row.size == 452 ? 32u : 40u);
        EXPECT_EQ(log.saves[0].description, u"Main hang");
        // The order matters: the recall with mute needs the preset, and the plain recall has to
        // come after the erase to be refused. That is why the log ends with one recall, the muted
        // one.
        Run<recall_mute_preset>(slot);
        Run<delete_preset>(slot);
        Run<recall_preset>(slot);  // gone: the amplifier refuses it
        const auto after = m_amp->Catalogue();
        ASSERT_EQ(after.recalls.size(), 1u);
        EXPECT_TRUE(after.recalls[0].mute);
        EXPECT_EQ(after.deletes, std::vector<uint32_t>{slot});
        m_dev->Stop();
    }
}

// Records the status records logged while alive, from any thread (those
// logged before, still held for the main thread, go to the target before).
class StatusRecords : public wxLog {
public:
    StatusRecords()
    {
        wxLog::FlushActive();
        m_previous = wxLog::SetActiveTarget(this);
    }
    // wxWidgets hands the target back but does not own it, so the previous one must be restored
    // before this object is gone; later messages would otherwise go to a destroyed target.
    ~StatusRecords() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<wxString> Texts()
    {
        // wxLog holds messages from other threads until the main thread flushes them, so this has
        // to be called there. The flush comes before the lock because it runs DoLogRecord, which
        // takes the same mutex; the other way round the call would block itself.
        wxLog::FlushActive();
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_texts;
    }

protected:
    // Messages of other levels are dropped while this target is active; they are not passed on to
    // the previous one.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (level == wxLOG_Status)
            m_texts.push_back(msg);
    }

private:
    wxLog* m_previous = nullptr;
    std::mutex m_mutex;
    std::vector<wxString> m_texts;
};

// A setting or preset command the amplifier refuses, or that it never
// answers, is told with the reason; a network change left unanswered is
// not (the amplifier may answer from its new address, or not at all).
TEST_F(Catalogue, RefusedOrLostUserCommandsAreTold)
{
    Connect();
    struct Case {
        const char* what;
        // A function and not a finished command, since a command is handed over to the queue once
        // and needs the end signal of its own round.
        std::function<CommandPtr(std::shared_ptr<EndSignal>)> make;
        ampsim::Faults faults;
        // The complete list of status texts expected. Empty means that the command must end
        // silently.
        std::vector<wxString> told;
    };
    const NetworkConfig net{0xC0A80A05, 5000, false, 0xFFFFFF00, 0xC0A80A01};
    // Answers every request of this code with the given status, so the amplifier does reply and
    // the command ends on a refusal, not on a time-out.
    auto refused = [](uint32_t code, uint32_t status) {
        ampsim::Faults f;
        f.statusByCode[code] = status;
        return f;
    };
    ampsim::Faults unanswered;
    unanswered.dropReplies = 1000;
    const Case cases[] = {
        {"refused network",
         [&](auto end) { return std::make_unique<Watched<setnetwork>>(end, net); },
         refused(kCmdSetNetwork, kDeviceAccessDenied),
         {"Network settings not set: Access denied"}},
        {"unanswered network",
         [&](auto end) { return std::make_unique<Watched<setnetwork>>(end, net); },
         unanswered,
         {}},
        {"unanswered clock",
         [](auto end) { return std::make_unique<Watched<setdatetime>>(end, DateTime{}); },
         unanswered,
         {"Date and time not set: Timeout on reply"}},
        {"refused SNMP host",
         [](auto end) { return std::make_unique<Watched<setsnmphost>>(end, 0x0A000002u); },
         refused(0x03000001, kDeviceSecurityError),
         {"SNMP host not set: Security error"}},
        {"refused store",
         [](auto end) { return std::make_unique<Watched<save_preset>>(end, 0x00020003u, "A", "B"); },
         refused(0x07000003, kDeviceBusy),
         {"Preset not stored: Busy"}},
        {"refused erase",
         [](auto end) { return std::make_unique<Watched<delete_preset>>(end, 0x00020003u); },
         refused(0x07000004, kDeviceAccessDenied),
         {"Preset not erased: Access denied"}},
        {"refused recall",
         [](auto end) { return std::make_unique<Watched<recall_preset>>(end, 0x00020003u); },
         refused(0x07000001, kDeviceSetupError),
         {"Preset not recalled: Setup error"}},
        {"refused recall with mute",
         [](auto end) { return std::make_unique<Watched<recall_mute_preset>>(end, 0x00020003u); },
         refused(0x07000009, kDeviceAccessDenied),
         {"Preset not recalled: Access denied"}},
        {"taken clock",
         [](auto end) { return std::make_unique<Watched<setdatetime>>(end, DateTime{}); },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_amp->SetFaults(c.faults);
        m_dev->SetOnline(true);  // an unanswered case before takes it offline
        // In place before the command is queued, because the text may be logged from another
        // thread at any moment after that.
        StatusRecords records;
        auto end = std::make_shared<EndSignal>();
        // Built here and not through Run, since the reply time-out has to be changed before the
        // queue takes the command over.
        CommandPtr command = c.make(end);
        // Answered or not, within the end signal's bound.
        command->SetReplyTimeoutMs(100);
        ASSERT_TRUE(m_dev->Queue(std::move(command)));
        ASSERT_TRUE(end->Wait(1));
        // Read only after the command has ended, so its text has been logged by then. Comparing
        // whole lists also catches a message too many.
        EXPECT_EQ(records.Texts(), c.told);
    }
    m_amp->SetFaults({});
}

TEST_F(Catalogue, ReadsMakeTextsAndFallBackOnFailure)
{
    ampsim::Config c;
    c.mac = {1, 2, 3, 4, 5, 6};
    c.subnetMask = 0xFFFFFF00;
    c.autoIp = false;
    Connect(c);
    m_amp->SetText(kIdPresetName, u"!Show");
    // The name of a category is a property of its own, its id being the base plus the category
    // number; the command below is given the same 4.
    m_amp->SetText(kIdCategoryName + 4, u"Touring");
    m_amp->SetFloat(0x207C, 33.5f);
    const gum::Path mac("/Global/Project/Devices/0x1/Settings/Network", "MAC address");
    const gum::Path mask("/Global/Project/Devices/0x1/Settings/Network", "Subnet mask");
    const gum::Path autoIp("/Global/Project/Devices/0x1/Settings/Network", "Auto-IP");
    const gum::Path name("/Global/Project/Devices/0x1/Presets", "Current preset");
    const gum::Path category("/Global/Project/Devices/0x1/Presets/Category 4", "Label");
    const gum::Path temperature("/Global/Project/Devices/0x1/Settings/Environment", "Temperature");
    Run<get_mac_address>(mac, m_out);
    Run<get_ip_mask>(mask, m_out);
    Run<get_auto_ip>(autoIp, m_out);
    Run<get_preset_name>(name, m_out);
    Run<get_preset_category>(4u, category, m_out);
    Run<get_prop<float>>(0x207Cu, temperature, m_out);
    // The text runs from the last byte of the configured array to the first.
    EXPECT_EQ(m_out->Get(mac).text, "06-05-04-03-02-01");
    EXPECT_EQ(m_out->Get(mask).text, "255.255.255.0");
    EXPECT_FALSE(m_out->Get(autoIp).flag);
    // A leading exclamation mark in the stored name is not part of the text shown.
    EXPECT_EQ(m_out->Get(name).text, "Show");
    EXPECT_EQ(m_out->Get(category).text, "Touring");
    EXPECT_EQ(m_out->Get(temperature).number, 33.5f);
    EXPECT_EQ(Requests(kCmdGetProperty).at(0).instance, 0);

    // Failures: the mask becomes empty, Auto-IP true, MAC and float untouched.
    ampsim::Faults f;
    // The four commands below all read properties through this one code, so one entry refuses them
    // all.
    f.statusByCode[kCmdGetProperty] = kDeviceBusy;
    m_amp->SetFaults(f);
    const size_t before = m_out->Count();
    Run<get_ip_mask>(mask, m_out);
    Run<get_auto_ip>(autoIp, m_out);
    Run<get_mac_address>(mac, m_out);
    Run<get_prop<float>>(0x207Cu, temperature, m_out);
    // Only the mask and Auto-IP deliver a value on failure, hence two more. Both replace a
    // different value read above, so the fallback is visible; the MAC address and the temperature
    // keep theirs.
    EXPECT_EQ(m_out->Count(), before + 2);
    EXPECT_EQ(m_out->Get(mask).text, "");
    EXPECT_TRUE(m_out->Get(autoIp).flag);
    EXPECT_EQ(m_out->Get(mac).text, "06-05-04-03-02-01");
}

TEST_F(Catalogue, PresetNameNeverReadsPastTheDatagram)
{
    // A value length that claims far more than was sent.
    std::vector<uint8_t> d(64 + 6, 0);
    StoreU32(&d[48], 14);
    // The datagram ends six bytes after this field. Those hold three 16-bit characters, and the
    // text must stop there although 4000 bytes are claimed.
    StoreU32(&d[60], 4000);
    StoreU16(&d[64], 'A');
    StoreU16(&d[66], 'B');
    StoreU16(&d[68], 'C');
    Reply r(d.data(), d.size());
    EXPECT_EQ(PresetNameText(r), "ABC");
    // The reply is not rebuilt, yet the new first character has to be noticed: it reads from d
    // itself, which must therefore outlive it.
    StoreU16(&d[64], '!');
    EXPECT_EQ(PresetNameText(r), "BC");
}

TEST_F(Catalogue, PresetInfoIsDeliveredClearedOrIgnored)
{
    ampsim::Config c;
    // Category 1, preset 2, the slot named by slotPath below. Slot 3 is left out and serves as the
    // empty one.
    c.presets[1 << 16 | 2] = std::vector<uint8_t>(100, 7);
    Connect(c, 0x01050000);
    const gum::Path slotPath("/Global/Project/Devices/0x1/Presets/Category 1/Preset 2");
    const gum::Path empty("/Global/Project/Devices/0x1/Presets/Category 1/Preset 3");
    Run<get_preset_info>(1u << 16 | 2, slotPath, m_out);
    EXPECT_EQ(m_out->Get(slotPath).info.size(), kPresetInfoSize);
    EXPECT_FALSE(m_out->Get(slotPath).pre15);

    ampsim::Faults f;
    // A setup error is taken as an empty slot, so the info shown for it is cleared. The handler
    // error further down says nothing about the slot and leaves everything as it was.
    f.statusByCode[kCmdPresetInfo] = kDeviceSetupError;
    m_amp->SetFaults(f);
    Run<get_preset_info>(1u << 16 | 3, empty, m_out);
    EXPECT_TRUE(m_out->Get(empty).cleared);
    f.statusByCode[kCmdPresetInfo] = kDeviceHandlerError;
    m_amp->SetFaults(f);
    // The cleared flag is still up from the read before and could not show a second clearing, so
    // the deliveries are counted instead.
    const size_t before = m_out->Count();
    Run<get_preset_info>(1u << 16 | 3, empty, m_out);
    EXPECT_EQ(m_out->Count(), before);

    // Older firmware has a 1024-byte record: the simulator's 384 bytes are
    // too short and are not read past their end.
    m_amp->SetFaults({});
    // The size of record a reply must have follows the version held in the device, so changing it
    // here makes the same answer too short.
    m_dev->SetFirmwareVersion(0x01040200);
    const size_t before2 = m_out->Count();
    Run<get_preset_info>(1u << 16 | 2, slotPath, m_out);
    EXPECT_EQ(m_out->Count(), before2);
}

TEST_F(Catalogue, RegistrationSendsTableThenGroupsAndStopsOnFailure)
{
    Connect();
    // The command is given a pointer and a count; static storage keeps the ids in place however
    // long it lives.
    static const uint32_t kTable[] = {0x2060, kIdRegisterAll, 0x2064};
    // Three ids from the table, then two groups with ids counted up from 0x5000: five requests in
    // that order.
    Run<registerprops>(kTable, 3u, 2u);
    std::vector<uint32_t> ids;
    for (auto& r : Requests(kCmdRegister))
        ids.push_back(LoadU32(r.args.data()));
    EXPECT_EQ(ids, (std::vector<uint32_t>{0x2060, kIdRegisterAll, 0x2064, 0x5000, 0x5001}));

    // Registering everything at once gets the longer reply time-out.
    static const uint32_t kAll[] = {kIdRegisterAll};
    // Never queued, only built, because the time-outs are compared after BuildRequest. The count
    // of 1 keeps the second command to 0x2060; the entry for everything comes after it in the
    // table.
    registerprops all(kAll, 1, 0), one(kTable, 1, 0);
    all.BuildRequest();
    one.BuildRequest();
    EXPECT_EQ(all.ReplyTimeoutMs(), 1000u);
    EXPECT_EQ(one.ReplyTimeoutMs(), 300u);

    m_amp->ClearRequests();
    ampsim::Faults f;
    // Statuses used up in turn, unlike statusByCode: the first registration succeeds and the
    // second is refused. The remaining three of the five requests must then not be sent.
    f.statusesByCode[kCmdRegister] = {kDeviceOk, kDeviceAccessDenied};
    m_amp->SetFaults(f);
    Run<registerprops>(kTable, 3u, 2u);
    EXPECT_EQ(Requests(kCmdRegister).size(), 2u);
}

TEST_F(Catalogue, FirLoadGoesInBlocksAndReadsBackInTreeOrder)
{
    Connect();
    std::vector<float> tree(600);
    // The values rise from 0.001 to 0.6 with no two alike, so a block out of place or a wrong
    // direction shows in the comparison.
    for (size_t i = 0; i < tree.size(); ++i)
        tree[i] = 0.001f * float(i + 1);
    // The amplifier takes the coefficients in the reverse of the tree's order. set_fir sends them
    // as given, so the caller turns them round; get_fir turns them back, and the final comparison
    // is with tree.
    std::vector<float> wire(tree.rbegin(), tree.rend());
    Run<set_fir>(2u, true, wire);
    const auto log = m_amp->Catalogue();
    std::vector<std::array<uint32_t, 3>> seen;
    for (auto& r : log.firRequests)
        seen.push_back({r.code, r.a, r.b});
    // The start announces 600 coefficients, and each block gives its offset and its count: 256 +
    // 256 + 88 = 600.
    EXPECT_EQ(seen, (std::vector<std::array<uint32_t, 3>>{{kCmdFirStart, 600, 0},
                                                          {kCmdFirBlock, 0, 256},
                                                          {kCmdFirBlock, 256, 256},
                                                          {kCmdFirBlock, 512, 88},
                                                          {kCmdFirFinish, 0, 0}}));
    // Blocks have a fixed size on the wire, the last one with its 88 coefficients included.
    for (auto& r : Requests(kCmdFirBlock))
        EXPECT_EQ(r.raw.size(), kFirBlockPacketSize);
    EXPECT_EQ(log.fir.at(2).coefficients, wire);
    // The command speaks of enabled and the amplifier of bypass, so true arrives as false.
    EXPECT_FALSE(log.fir.at(2).bypass);

    const gum::Path device("/Global/Project/Devices/0x1");
    const gum::Path enable = device + gum::Path("Audio/Outputs/Out 3/FIR filter", "Enable");
    const gum::Path coefficients = device + gum::Path("Audio/Outputs/Out 3/FIR filter", "Coefficients");
    // Output numbers count from zero in the command and from one in the tree: 2 is Out 3.
    Run<get_fir>(device, 2u, m_out);
    EXPECT_TRUE(m_out->Get(enable).flag);
    EXPECT_EQ(m_out->Get(coefficients).numbers, tree);
}

// Switching a filter on or off sends only the finish: the set loaded
// before stays in place.
TEST_F(Catalogue, FirSwitchKeepsTheLoadedSet)
{
    Connect();
    const std::vector<float> set(300, 0.25f);
    Run<set_fir>(1u, false, set);
    // The type is spelled out because Run could not deduce it from bare braces.
    Run<set_fir>(1u, true, std::vector<float>{});
    auto log = m_amp->Catalogue();
    EXPECT_EQ(log.fir.at(1).coefficients, set);
    EXPECT_FALSE(log.fir.at(1).bypass);
    Run<set_fir>(1u, false, std::vector<float>{});
    log = m_amp->Catalogue();
    EXPECT_EQ(log.fir.at(1).coefficients, set);
    EXPECT_TRUE(log.fir.at(1).bypass);
}

TEST_F(Catalogue, FirReadAsksTheDeviceAddressing)
{
    struct Row {
        uint32_t taps;
        std::vector<std::array<uint32_t, 2>> reads;  // start, count
    };
    // The first read does not start at zero for every length. With 300 taps the reads cover 512 to
    // 811, that is 256 and 44 coefficients; with 1024 they start at 0 and take four full blocks.
    const std::vector<Row> rows{
        {300, {{512, 256}, {768, 44}}},
        {1024, {{0, 256}, {256, 256}, {512, 256}, {768, 256}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.taps);
        Connect();
        m_amp->SetFir(0, std::vector<float>(row.taps, 0.5f), false);
        const gum::Path device("/Global/Project/Devices/0x1");
        Run<get_fir>(device, 0u, m_out);
        std::vector<std::array<uint32_t, 2>> reads;
        // Within the arguments the start is at byte 4 and the count at byte 8.
        for (auto& r : Requests(kCmdFirRead))
            reads.push_back({LoadU32(r.args.data() + 4), LoadU32(r.args.data() + 8)});
        EXPECT_EQ(reads, row.reads);
        EXPECT_EQ(
            m_out->Get(device + gum::Path("Audio/Outputs/Out 1/FIR filter", "Coefficients")).numbers.size(),
            row.taps);
        m_dev->Stop();
    }
}

TEST_F(Catalogue, EmptyFirFilters)
{
    Connect();
    // Nothing to load: only the finish, with the bypass of a disabled filter.
    Run<set_fir>(1u, false, std::vector<float>{});
    const auto finishes = Requests(kCmdFirFinish);
    // One request in all from the two kinds; the at(0) below then makes sure that it is the finish
    // and no start was sent.
    ASSERT_EQ(Requests(IComm::kCmdFirStart).size() + finishes.size(), 1u);
    EXPECT_EQ(finishes.at(0).raw.size(), 68u);
    // The arguments begin at byte 60, so 68 bytes leave eight for them. Byte 4 carries the bypass,
    // 1 for the disabled filter.
    EXPECT_EQ(finishes[0].args[4], 1);
    // A filter without taps reads back as disabled and empty.
    const gum::Path device("/Global/Project/Devices/0x1");
    const gum::Path enable = device + gum::Path("Audio/Outputs/Out 2/FIR filter", "Enable");
    const gum::Path coefficients = device + gum::Path("Audio/Outputs/Out 2/FIR filter", "Coefficients");
    // Fills in the opposite first. A fresh result already reads as disabled and empty, so without
    // this a command that delivered nothing would pass.
    m_out->SetBool(enable, true);
    m_out->SetFloats(coefficients, {1.0f});
    Run<get_fir>(device, 1u, m_out);
    EXPECT_FALSE(m_out->Get(enable).flag);
    EXPECT_TRUE(m_out->Get(coefficients).numbers.empty());
    EXPECT_TRUE(Requests(kCmdFirRead).empty());
}

// A filter announcing more taps than any amplifier holds is not read: no
// buffer is made for it and nothing is delivered.
TEST_F(Catalogue, FirReadRefusesAnImplausibleTapCount)
{
    Connect();
    // One more than the limit, the smallest count that has to be refused.
    m_amp->SetFir(0, std::vector<float>(kMaxFirCoefficients + 1, 0.0f), false);
    const gum::Path device("/Global/Project/Devices/0x1");
    Run<get_fir>(device, 0u, m_out);
    EXPECT_EQ(m_out->Count(), 0u);
    EXPECT_TRUE(Requests(kCmdFirRead).empty());
}

// The requests of the bring-up and the unregistration, compared with the
// whole datagram written out by hand: header, code, instance, argument.
TEST(CatalogueBytes, BringUpAndUnregisterRequestsAreByteExact)
{
    struct Row {
        const char* name;
        std::function<CommandPtr()> make;
        uint32_t code;
        uint8_t instance;
        uint32_t argument;
        uint32_t key;
        const char* describe;
    };
    const gum::Path t("/x", "y");
    // The sinks and the waiter are null because the commands are only built and asked for their
    // properties, not queued.
    const Row rows[] = {
        {"unregister", [] { return std::make_unique<unregisterprop>(0x2060, nullptr); }, 0x08000002, 255,
         0x2060, 0x8B002060, "Unregister prop #8288"},
        {"firmware", [&] { return std::make_unique<get_firmware_version>(t, nullptr); }, 0x02000003, 255, 0,
         0x80000003, "Get firmware version(s)"},
        {"mac", [&] { return std::make_unique<get_mac_address>(t, nullptr); }, 0x02000003, 0, 6, 0x80000004,
         "Get mac address"},
        {"mask", [&] { return std::make_unique<get_ip_mask>(t, nullptr); }, 0x02000003, 0, 8, 0x80000005,
         "Get ip mask"},
        {"gateway", [&] { return std::make_unique<get_gateway>(t, nullptr); }, 0x02000003, 0, 10, 0x80000006,
         "Get gateway"},
        {"auto-ip", [&] { return std::make_unique<get_auto_ip>(t, nullptr); }, 0x02000003, 0, 9, 0x80000007,
         "Get Auto-IP setting"},
        {"temperature", [&] { return std::make_unique<get_prop<float>>(0x207C, t, nullptr); }, 0x02000003, 0,
         0x207C, 0x207C, "Get property #8316"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CommandPtr c = r.make();
        PacketPtr p = c->BuildRequest();
        std::vector<uint8_t> expected(64, 0);
        const uint8_t header[] = {'T', 'O', 'L', 'M', 0x4D, 0x43, 1, 10};
        std::copy(std::begin(header), std::end(header), expected.begin());
        expected[20] = 24;  // argument length + 20
        StoreU32(expected.data() + 40, r.code);
        expected[48] = r.instance;
        expected[52] = 4;
        StoreU32(expected.data() + 60, r.argument);
        // The whole vector is compared, so the bytes not set above must be zero and the length
        // must be 64.
        EXPECT_EQ(std::vector<uint8_t>(p->begin(), p->end()), expected);
        // The key for the unregistration contains the property id, and that of the temperature is
        // the id itself. The descriptions show ids in decimal: 0x2060 is 8288.
        EXPECT_EQ(c->QueueKey(), r.key);
        EXPECT_EQ(c->Describe(), r.describe);
        EXPECT_EQ(c->SendTimeoutMs(), 30u);
        EXPECT_EQ(c->ReplyTimeoutMs(), 300u);
    }
}

TEST_F(Catalogue, UnregisterTellsItsWaiterHowItEnded)
{
    Connect();
    static const uint32_t kTable[] = {0x2060, 0x2061};
    Run<registerprops>(kTable, 2u, 0u);
    ASSERT_EQ(m_amp->Registered().count(0x2060), 1u);

    auto ok = std::make_shared<SyncWaiter>();
    ASSERT_TRUE(m_dev->Queue(std::make_unique<unregisterprop>(0x2060, ok)));
    // The waiter itself reports the end, so the command needs neither Run nor the end signal.
    ASSERT_TRUE(ok->WaitFor(3000));
    EXPECT_TRUE(ok->completed);
    EXPECT_EQ(ok->commStatus, kCommSuccess);
    EXPECT_EQ(ok->deviceStatus, kDeviceOk);
    EXPECT_EQ(m_amp->Registered(), (std::set<uint32_t>{0x2061}));

    ampsim::Faults f;
    f.statusByCode[kCmdUnregister] = kDeviceAccessDenied;
    m_amp->SetFaults(f);
    auto refused = std::make_shared<SyncWaiter>();
    ASSERT_TRUE(m_dev->Queue(std::make_unique<unregisterprop>(0x2061, refused)));
    ASSERT_TRUE(refused->WaitFor(3000));
    // A refusal is still an answer: the communication succeeded, and only the device status tells
    // that the id stays registered.
    EXPECT_EQ(refused->commStatus, kCommSuccess);
    EXPECT_EQ(refused->deviceStatus, kDeviceAccessDenied);
    EXPECT_EQ(m_amp->Registered().count(0x2061), 1u);
}

// The firmware reading: texts per component, the stored version and the
// flags that depend on it, and what a failure clears.
TEST_F(Catalogue, FirmwareVersionsByGeneration)
{
    struct Row {
        const char* name;
        uint32_t arm;
        std::vector<uint32_t> statuses;  // of the get-property replies in turn
        size_t requests;
        uint32_t stored;  // in the device afterwards
        bool firmware13;
        const char* armText;
        const char* fpgaText;
        int advanced;  // -1: not written
    };
    // Versions hold one byte per part, so 0x01040203 reads 1.4.2.3. In the rows that ask only for
    // ARM, the FPGA text is all zeros. With bit 31 set the text shows 129, while the comparisons
    // take 0x81030101 as 1.3.1.1.
    const Row rows[] = {
        {"1.4 asks only ARM", 0x01040203, {}, 1, 0x01040203, true, "1.4.2.3", "0.0.0.0", 1},
        {"1.3.1.2 has no advanced ganging", 0x01030102, {}, 1, 0x01030102, true, "1.3.1.2", "0.0.0.0", 0},
        {"1.2.255.255 is before 1.3", 0x0102FFFF, {}, 1, 0x0102FFFF, false, "1.2.255.255", "0.0.0.0", 0},
        {"bit 31 is kept but not compared", 0x81030101, {}, 1, 0x81030101, true, "129.3.1.1", "0.0.0.0", 0},
        {"2.4.0.0 reads as 2.4.1.0", 0x02040000, {}, 5, 0x02040100, true, "2.4.1.0", "0.1.0.2", 1},
        {"1.5 asks all five", 0x01050000, {}, 5, 0x01050000, true, "1.5.0.0", "0.1.0.2", 1},
        {"a refused reading clears the version read before",
         0x01050000,
         {kDeviceHandlerError},
         1,
         0,
         false,
         "-",
         "",
         -1},
    };
    const gum::Path device("/Global/Project/Devices/0x1");
    const gum::Path arm = device + gum::Path("About/Version", "ARM");
    const gum::Path fpga = device + gum::Path("About/Version", "FPGA");
    const gum::Path advanced = device + gum::Path("About", "Advanced ganging");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ampsim::Config c;
        c.firmware[0] = r.arm;
        Connect(c, 0x01060000);  // as if read before
        ampsim::Faults f;
        f.statusesByCode[kCmdGetProperty] = r.statuses;
        m_amp->SetFaults(f);
        // A new collector for each row, or a text from the row before could stand in for one that
        // was not delivered.
        m_out = std::make_shared<Collector>();
        Run<get_firmware_version>(device, m_out);
        EXPECT_EQ(Requests(kCmdGetProperty).size(), r.requests);
        EXPECT_EQ(m_dev->FirmwareVersion(), r.stored);
        EXPECT_EQ(m_dev->Firmware13(), r.firmware13);
        EXPECT_EQ(m_out->Get(arm).text, r.armText);
        EXPECT_EQ(m_out->Get(fpga).text, r.fpgaText);
        if (r.advanced >= 0) {
            // Asked before Get, which would itself add the path.
            ASSERT_TRUE(m_out->Has(advanced));
            EXPECT_EQ(m_out->Get(advanced).flag, r.advanced == 1);
        }
        m_dev->Stop();
        // Without a device the fixture's destructor has nothing left to stop after the last row.
        m_dev.reset();
    }
}

}  // namespace
