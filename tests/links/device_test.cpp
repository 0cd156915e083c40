// The device link against the simulated amplifier over loopback: sequence
// numbers, re-sends, time-outs, coalescing, address changes and stopping.
#include "protocol/command.h"
#include "links/device.h"
#include "protocol/packet.h"
#include "protocol/requests.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <set>
#include <vector>

using namespace IComm;
namespace asio = boost::asio;
using asio::ip::udp;
using Clock = std::chrono::steady_clock;

namespace {

const uint32_t kLoopback = 0x7F000001;

// Polls `done` until it holds or ten seconds (far beyond what a loaded
// machine needs for one loopback exchange) have passed.
template <class F>
bool WaitUntil(F done)
{
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (Clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// What the commands of a test saw, in order.
struct Outcome {
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<int> statuses;
    std::vector<uint32_t> deviceStatuses;
    std::vector<uint32_t> values;
    int destroyed = 0;

    bool WaitStatuses(size_t n, int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return statuses.size() >= n; });
    }
    bool WaitDestroyed(int n, int ms = 3000)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return cond.wait_for(lock, std::chrono::milliseconds(ms), [&] { return destroyed >= n; });
    }
    std::vector<int> Statuses()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }
};

// Reads one or more properties, one request each, as one conversation that
// stops at the first failure.
class ReadProps : public DeviceCommand {
public:
    ReadProps(uint32_t key, std::vector<uint32_t> ids, std::shared_ptr<Outcome> out,
              uint32_t replyTimeoutMs = 100)
        : DeviceCommand(key),
          m_ids(std::move(ids)),
          m_out(std::move(out))
    {
        m_replyTimeoutMs = replyTimeoutMs;
    }
    ~ReadProps() override
    {
        std::lock_guard<std::mutex> lock(m_out->mutex);
        ++m_out->destroyed;
        m_out->cond.notify_all();
    }
    PacketPtr BuildRequest() override
    {
        PacketPtr p = MakeRequest(2, 3, 0, 4);
        StoreU32(p->data() + 60, m_ids[m_step]);
        return p;
    }
    wxString Describe() const override { return "Read properties"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override
    {
        {
            std::lock_guard<std::mutex> lock(m_out->mutex);
            m_out->statuses.push_back(status);
            m_out->deviceStatuses.push_back(reply ? reply->DeviceStatus() : 0xFFFFFFFF);
            const uint8_t* v = nullptr;
            uint32_t len = 0;
            if (Succeeded(reply, status) && reply->PropertyValue(v, len) && len >= 4)
                m_out->values.push_back(LoadU32(v));
            m_out->cond.notify_all();
        }
        if (Succeeded(reply, status) && m_step + 1 < m_ids.size()) {
            ++m_step;
            next = BuildRequest();
        }
    }

private:
    std::vector<uint32_t> m_ids;
    size_t m_step = 0;
    std::shared_ptr<Outcome> m_out;
};

class DeviceLink : public ::testing::Test {
protected:
    DeviceLink() : m_sink(m_io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0))
    {
        m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_sink.local_endpoint().port());
    }
    ~DeviceLink() override
    {
        for (auto& d : m_devices)
            d->Stop();
    }

    std::shared_ptr<Device> Connect(const std::shared_ptr<ampsim::Amplifier>& amp, int model = 1)
    {
        auto d = Device::Create(kLoopback, amp->CommandPort(), model, gum::Intern("0x1"), kMagicTolm);
        d->SetOnline(true);
        m_devices.push_back(d);
        return d;
    }
    std::shared_ptr<ampsim::Amplifier> Amp(uint64_t id = 1)
    {
        ampsim::Config c;
        c.deviceId = id;
        return m_sim->Add(c);
    }
    static std::vector<uint32_t> Sequences(const ampsim::Amplifier& amp)
    {
        std::vector<uint32_t> s;
        for (const auto& r : amp.Requests())
            s.push_back(r.sequence);
        return s;
    }

    asio::io_context m_io;
    udp::socket m_sink;  // stands for the listener: beacons land here
    std::unique_ptr<ampsim::Simulator> m_sim;
    std::vector<std::shared_ptr<Device>> m_devices;
};

TEST_F(DeviceLink, SequenceNumbersStartAtZeroAndConversationsContinue)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    auto out = std::make_shared<Outcome>();
    // Firmware ARM, then DSP 0, then an unknown id that ends the conversation.
    ASSERT_TRUE(dev->Queue(
        std::make_unique<ReadProps>(0x80000003, std::vector<uint32_t>{0, 0x1003, 0x7777, 0x1004}, out)));
    ASSERT_TRUE(out->WaitStatuses(3));
    ASSERT_TRUE(out->WaitDestroyed(1));
    EXPECT_EQ(Sequences(*amp), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(out->values,
              (std::vector<uint32_t>{amp->GetConfig().firmware[0], amp->GetConfig().firmware[1]}));
    EXPECT_EQ(out->deviceStatuses.back(), kDeviceBadArgValue);
    EXPECT_TRUE(dev->IsOnline());
    // The first answer since it came online is handed to its command before
    // the device counts as responding (and due for registration).
    EXPECT_TRUE(WaitUntil([&] { return dev->IsResponding() && dev->IsRegistrationPending(); }));
    EXPECT_EQ(dev->NextSequence(), 3u);
    // Every request echoes the learnt magic and has format 1, generation 10.
    for (const auto& r : amp->Requests()) {
        EXPECT_EQ(LoadU32(r.raw.data()), kMagicTolm);
        EXPECT_EQ(r.raw[7], 10);
    }
}

TEST_F(DeviceLink, DroppedAndStaleRepliesAreRetransmitted)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    ampsim::Faults f;
    f.dropReplies = 2;
    amp->SetFaults(f);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 80)));
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(Sequences(*amp), (std::vector<uint32_t>{0, 1, 2}));  // three sends, three numbers
    EXPECT_TRUE(dev->IsOnline());

    // A reply carrying another sequence number is dropped; the re-send is answered.
    amp->ClearRequests();
    f = ampsim::Faults{};
    f.wrongSequenceReplies = 1;
    amp->SetFaults(f);
    out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 80)));
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(Sequences(*amp), (std::vector<uint32_t>{3, 4}));

    // Late replies to earlier sends arrive during later waits and are dropped.
    amp->ClearRequests();
    f = ampsim::Faults{};
    f.delayedReplies = 2;
    f.replyDelayMs = 150;
    amp->SetFaults(f);
    out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 100)));
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(Sequences(*amp), (std::vector<uint32_t>{5, 6, 7}));
}

TEST_F(DeviceLink, SilenceTakesTheDeviceOffline)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    amp->SetSilent(true);
    auto out = std::make_shared<Outcome>();
    const auto start = Clock::now();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 60)));
    auto waiting = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(11, std::vector<uint32_t>{0}, waiting, 60)));
    ASSERT_TRUE(out->WaitStatuses(1));
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommReplyTimeout});
    EXPECT_EQ(amp->RequestCount(), 4u);  // sent once and re-sent three times
    EXPECT_GE(elapsed, std::chrono::milliseconds(4 * 60));
    EXPECT_FALSE(dev->IsOnline());
    EXPECT_FALSE(dev->IsResponding());
    // The command that waited behind it is not sent.
    ASSERT_TRUE(waiting->WaitStatuses(1));
    EXPECT_EQ(waiting->Statuses(), std::vector<int>{kCommOffline});
    EXPECT_EQ(amp->RequestCount(), 4u);

    // The next command finds the device offline at once.
    auto next = std::make_shared<Outcome>();
    EXPECT_FALSE(dev->Queue(std::make_unique<ReadProps>(12, std::vector<uint32_t>{0}, next)));
    EXPECT_EQ(next->Statuses(), std::vector<int>{kCommOffline});
    EXPECT_EQ(CommStatusText(next->Statuses()[0]), "Device is offline");
    EXPECT_EQ(next->destroyed, 1);
}

// The supervision takes a silent device offline while a request of it waits
// to be sent again: the command ends with the offline status (its result and
// notices are not dropped with it), and so does the one waiting behind it.
TEST_F(DeviceLink, ACommandBetweenRetriesEndsOfflineWhenTheDeviceIsTakenOffline)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    amp->SetSilent(true);
    auto out = std::make_shared<Outcome>();
    auto waiting = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 300)));
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(11, std::vector<uint32_t>{0}, waiting, 300)));
    ASSERT_TRUE(amp->WaitForRequests(1, 3000));
    dev->SetOnline(false);
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommOffline});
    ASSERT_TRUE(waiting->WaitStatuses(1));
    EXPECT_EQ(waiting->Statuses(), std::vector<int>{kCommOffline});
    EXPECT_LT(amp->RequestCount(), 4u);  // not every re-send was made
}

TEST_F(DeviceLink, NewerCommandsReplaceWaitingOnesWithTheSameKey)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    // Keep the worker busy with a slow exchange.
    ampsim::Faults f;
    f.delayedReplies = 1;
    f.replyDelayMs = 150;
    amp->SetFaults(f);
    auto busy = std::make_shared<Outcome>();
    // Reply time-outs far above the simulated delay: a retransmission on a
    // slow (sanitizer, busy) host would add requests the test does not expect.
    constexpr uint32_t kPatient = 5000;
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(1000, std::vector<uint32_t>{0}, busy, kPatient)));
    ASSERT_TRUE(amp->WaitForRequests(1, 2000));

    auto a = std::make_shared<Outcome>(), b = std::make_shared<Outcome>(), c = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2060}, a, kPatient)));
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2061}, b, kPatient)));
    EXPECT_EQ(a->Statuses(), std::vector<int>{kCommIgnored});  // replaced at once
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2062}, c, kPatient)));
    EXPECT_EQ(b->Statuses(), std::vector<int>{kCommIgnored});

    // Commands with the keep flag are never replaced: both are sent.
    auto k1 = std::make_shared<Outcome>(), k2 = std::make_shared<Outcome>();
    auto keep1 = std::make_unique<ReadProps>(0x80000009, std::vector<uint32_t>{0x1003}, k1, kPatient);
    keep1->SetKeep(true);
    auto keep2 = std::make_unique<ReadProps>(0x80000009, std::vector<uint32_t>{0x1004}, k2, kPatient);
    keep2->SetKeep(true);
    ASSERT_TRUE(dev->Queue(std::move(keep1)));
    ASSERT_TRUE(dev->Queue(std::move(keep2)));
    EXPECT_TRUE(k1->Statuses().empty());

    ASSERT_TRUE(c->WaitStatuses(1));
    ASSERT_TRUE(k1->WaitStatuses(1));
    ASSERT_TRUE(k2->WaitStatuses(1));
    EXPECT_EQ(c->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(k1->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(k2->Statuses(), std::vector<int>{kCommSuccess});
    std::vector<uint32_t> sent;
    for (const auto& r : amp->Requests())
        sent.push_back(LoadU32(r.args.data()));
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 0x2062, 0x1003, 0x1004}));
}

// Reads that give way (the preset library's) let a parameter change queued
// after them go first; it passes nothing else, so what was asked for keeps
// its order.
TEST_F(DeviceLink, AParameterChangeGoesAheadOfReadsThatGiveWayAndPassesNothingElse)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    ampsim::Faults f;
    f.delayedReplies = 1;
    f.replyDelayMs = 150;
    amp->SetFaults(f);
    constexpr uint32_t kPatient = 5000;
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(1000, std::vector<uint32_t>{0}, out, kPatient)));
    ASSERT_TRUE(amp->WaitForRequests(1, 2000));  // the worker waits for its slow reply

    const struct {
        uint32_t id;
        bool givesWay, change;
    } queued[] = {
        {0x101, true, false},  {0x102, true, false},   // library reads
        {0x2060, false, true},                         // goes ahead of both
        {0x6, false, false},                           // another read: behind them
        {0x2070, false, true},                         // behind that read
        {0x103, true, false},  {0x2080, false, true},  // ahead of the last read only
    };
    for (const auto& q : queued) {
        auto command = std::make_unique<ReadProps>(q.id, std::vector<uint32_t>{q.id}, out, kPatient);
        command->SetGivesWay(q.givesWay);
        command->SetParameterChange(q.change);
        ASSERT_TRUE(dev->Queue(std::move(command)));
    }
    ASSERT_TRUE(out->WaitStatuses(1 + std::size(queued)));
    std::vector<uint32_t> sent;
    for (const auto& r : amp->Requests())
        sent.push_back(LoadU32(r.args.data()));
    EXPECT_EQ(sent, (std::vector<uint32_t>{0, 0x2060, 0x101, 0x102, 0x6, 0x2070, 0x2080, 0x103}));
}

TEST_F(DeviceLink, AParameterChangeForAnIdleLinkLeavesBeforeTheWorkerWakes)
{
    auto amp = Amp();
    std::mutex sentMutex;
    std::vector<std::thread::id> senders;
    DeviceOptions options;
    options.sent = [&](uint32_t, uint16_t, const uint8_t*, size_t) {
        std::lock_guard<std::mutex> lock(sentMutex);
        senders.push_back(std::this_thread::get_id());
    };
    auto dev = Device::Create(kLoopback, amp->CommandPort(), 1, gum::Intern("0x1"), kMagicTolm, options);
    m_devices.push_back(dev);
    dev->SetOnline(true);
    auto sentBy = [&] {
        std::lock_guard<std::mutex> lock(sentMutex);
        return senders;
    };

    // The change is on the wire when QueueAll returns, sent by the queuing
    // thread; the worker takes the exchange over and accepts the reply to
    // that datagram, which is sent once.
    for (int round = 0; round < 2; ++round) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!dev->WorkerWaits() && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        ASSERT_TRUE(dev->WorkerWaits());
        auto change = std::make_shared<Outcome>(), read = std::make_shared<Outcome>();
        std::vector<CommandPtr> burst;
        burst.push_back(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2060 + uint32_t(round)},
                                                    change, 5000));
        burst.back()->SetParameterChange(true);
        burst.push_back(std::make_unique<ReadProps>(0x2070, std::vector<uint32_t>{0x2070}, read, 5000));
        EXPECT_EQ(dev->QueueAll(burst), 2u);
        // (The worker may already have sent the rest of the burst: the reply
        // comes back quickly on loopback.)
        const std::vector<std::thread::id> early = sentBy();
        ASSERT_GE(early.size(), size_t(2 * round + 1));
        EXPECT_EQ(early[2 * round], std::this_thread::get_id());
        ASSERT_TRUE(change->WaitStatuses(1));
        ASSERT_TRUE(read->WaitStatuses(1));
        EXPECT_EQ(change->Statuses(), std::vector<int>{kCommSuccess});
        EXPECT_EQ(read->Statuses(), std::vector<int>{kCommSuccess});
        // The rest of the burst is the worker's.
        ASSERT_EQ(sentBy().size(), size_t(2 * round + 2));
        EXPECT_NE(sentBy()[2 * round + 1], std::this_thread::get_id());
    }
    std::vector<uint32_t> asked;
    for (const auto& r : amp->Requests())
        asked.push_back(LoadU32(r.args.data()));
    EXPECT_EQ(asked, (std::vector<uint32_t>{0x2060, 0x2070, 0x2061, 0x2070}));
}

TEST_F(DeviceLink, ABurstIsHandedOverInOrderAndEachRequestIsReportedSent)
{
    auto amp = Amp();
    std::mutex sentMutex;
    std::vector<std::pair<uint16_t, uint32_t>> sent;  // command port, property id asked for
    DeviceOptions options;
    options.sent = [&](uint32_t address, uint16_t port, const uint8_t* data, size_t size) {
        EXPECT_EQ(address, kLoopback);
        ASSERT_GE(size, kRequestHeaderSize + 4);
        std::lock_guard<std::mutex> lock(sentMutex);
        sent.emplace_back(port, LoadU32(data + kRequestHeaderSize));
    };
    auto dev = Device::Create(kLoopback, amp->CommandPort(), 1, gum::Intern("0x1"), kMagicTolm, options);
    m_devices.push_back(dev);
    dev->SetOnline(true);

    // Within one burst too, a later command replaces a waiting one of the
    // same key; the rest keep their order.
    auto a = std::make_shared<Outcome>(), b = std::make_shared<Outcome>(), c = std::make_shared<Outcome>();
    std::vector<CommandPtr> burst;
    burst.push_back(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2060}, a, 5000));
    burst.push_back(std::make_unique<ReadProps>(0x2070, std::vector<uint32_t>{0x2070}, b, 5000));
    burst.push_back(std::make_unique<ReadProps>(0x2060, std::vector<uint32_t>{0x2061}, c, 5000));
    // The first may already be on its way when the third comes: then it is
    // not replaced. Either way the last word for key 0x2060 is sent.
    EXPECT_EQ(dev->QueueAll(burst), 3u);
    ASSERT_TRUE(b->WaitStatuses(1));
    ASSERT_TRUE(c->WaitStatuses(1));
    EXPECT_EQ(b->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(c->Statuses(), std::vector<int>{kCommSuccess});
    std::vector<uint32_t> asked;
    for (const auto& r : amp->Requests())
        asked.push_back(LoadU32(r.args.data()));
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), 0x2061u);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 0x2070u), 1);
    {
        std::lock_guard<std::mutex> lock(sentMutex);
        ASSERT_EQ(sent.size(), asked.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].first, amp->CommandPort());
            EXPECT_EQ(sent[i].second, asked[i]);
        }
    }

    // An offline device refuses the whole burst: each command ends at once.
    dev->SetOnline(false);
    auto d = std::make_shared<Outcome>(), e = std::make_shared<Outcome>();
    burst.clear();
    burst.push_back(std::make_unique<ReadProps>(1, std::vector<uint32_t>{1}, d));
    burst.push_back(std::make_unique<ReadProps>(2, std::vector<uint32_t>{2}, e));
    EXPECT_EQ(dev->QueueAll(burst), 0u);
    EXPECT_EQ(d->Statuses(), std::vector<int>{kCommOffline});
    EXPECT_EQ(e->Statuses(), std::vector<int>{kCommOffline});
    EXPECT_EQ(burst[0], nullptr);
    EXPECT_EQ(burst[1], nullptr);
    EXPECT_TRUE(d->WaitDestroyed(1));
    EXPECT_TRUE(e->WaitDestroyed(1));
}

TEST_F(DeviceLink, RepeatFlagTransmitsAnsweredRequestsAgain)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    auto out = std::make_shared<Outcome>();
    auto cmd = std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out);
    cmd->SetRepeat(true);
    ASSERT_TRUE(dev->Queue(std::move(cmd)));
    ASSERT_TRUE(out->WaitDestroyed(1));
    // Sent once and again while the attempt count was 0, 1 and 2.
    EXPECT_EQ(Sequences(*amp), (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(out->Statuses(), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(DeviceLink, ResendIsSupersededByAWaitingCommandWithTheSameKey)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    ampsim::Faults f;
    f.dropReplies = 1;
    amp->SetFaults(f);
    auto first = std::make_shared<Outcome>(), second = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(0x2074, std::vector<uint32_t>{0}, first, 200)));
    ASSERT_TRUE(amp->WaitForRequests(1, 2000));
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(0x2074, std::vector<uint32_t>{0x1003}, second)));
    ASSERT_TRUE(second->WaitStatuses(1));
    EXPECT_EQ(first->Statuses(), std::vector<int>{kCommIgnored});
    EXPECT_EQ(second->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(amp->RequestCount(), 2u);  // no re-send of the first
}

TEST_F(DeviceLink, StopIsPromptAndDeliversNothing)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    amp->SetSilent(true);
    auto inFlight = std::make_shared<Outcome>(), waiting = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, inFlight, 5000)));
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(11, std::vector<uint32_t>{0}, waiting, 5000)));
    ASSERT_TRUE(amp->WaitForRequests(1, 2000));

    // A synchronous command cut off by the stop still wakes its waiter.
    auto waiter = std::make_shared<SyncWaiter>();
    class SyncRead : public SynchronousCommand {
    public:
        using SynchronousCommand::SynchronousCommand;
        PacketPtr BuildRequest() override { return MakeRequest(2, 3, 0, 4); }
        wxString Describe() const override { return "sync"; }
    };
    ASSERT_TRUE(dev->Queue(std::make_unique<SyncRead>(12, waiter)));

    const auto start = Clock::now();
    EXPECT_TRUE(dev->Stop());
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_TRUE(inFlight->WaitDestroyed(1));
    EXPECT_TRUE(inFlight->Statuses().empty());
    EXPECT_TRUE(waiting->Statuses().empty());
    EXPECT_EQ(waiting->destroyed, 1);
    ASSERT_TRUE(waiter->WaitFor(100));
    EXPECT_FALSE(waiter->completed);

    // After the stop nothing is accepted.
    auto late = std::make_shared<Outcome>();
    EXPECT_FALSE(dev->Queue(std::make_unique<ReadProps>(13, std::vector<uint32_t>{0}, late)));
    EXPECT_TRUE(late->Statuses().empty());
    EXPECT_TRUE(dev->Stop());  // a second stop returns at once
}

// A command handed over while the link is stopping (its shutdown queued,
// the worker still busy) would wait in a queue the worker never reads
// again: it ends at once instead, and its waiter hears "Device is offline"
// without waiting out its time.
TEST_F(DeviceLink, ACommandQueuedWhileTheLinkStopsEndsAtOnce)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    // Holds the worker inside a command until released.
    struct Gate {
        std::mutex mutex;
        std::condition_variable cond;
        bool entered = false, released = false;
    };
    auto gate = std::make_shared<Gate>();
    class Held : public DeviceCommand {
    public:
        explicit Held(std::shared_ptr<Gate> gate) : DeviceCommand(20), m_gate(std::move(gate)) {}
        PacketPtr BuildRequest() override
        {
            std::unique_lock<std::mutex> lock(m_gate->mutex);
            m_gate->entered = true;
            m_gate->cond.notify_all();
            m_gate->cond.wait(lock, [&] { return m_gate->released; });
            return nullptr;
        }
        wxString Describe() const override { return "held"; }

    private:
        std::shared_ptr<Gate> m_gate;
    };
    class SyncRead : public SynchronousCommand {
    public:
        using SynchronousCommand::SynchronousCommand;
        PacketPtr BuildRequest() override { return MakeRequest(2, 3, 0, 4); }
        wxString Describe() const override { return "sync"; }
    };
    auto release = [&] {
        std::lock_guard<std::mutex> lock(gate->mutex);
        gate->released = true;
        gate->cond.notify_all();
    };
    ASSERT_TRUE(dev->Queue(std::make_unique<Held>(gate)));
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ASSERT_TRUE(gate->cond.wait_for(lock, std::chrono::seconds(3), [&] { return gate->entered; }));
    }
    auto latch = std::make_shared<StopLatch>();
    latch->Add();
    dev->QueueShutdown(latch);

    auto waiter = std::make_shared<SyncWaiter>();
    EXPECT_FALSE(dev->Queue(std::make_unique<SyncRead>(21, waiter)));
    const bool woken = waiter->WaitFor(1000);
    release();
    EXPECT_TRUE(woken);
    EXPECT_FALSE(waiter->completed);
    EXPECT_EQ(waiter->commStatus, kCommOffline);
    EXPECT_TRUE(latch->WaitFor(3000));
    EXPECT_EQ(amp->RequestCount(), 0u);
}

TEST_F(DeviceLink, EveryLinkHearsOnAPortOfItsOwn)
{
    // Links that shared a port would take each other's replies.
    std::vector<std::shared_ptr<Device>> links;
    std::set<uint16_t> ports;
    for (int i = 0; i < 600; ++i) {
        links.push_back(Device::Create(kLoopback, 9, 1, gum::Intern("0x3"), kMagicTolm));
        ASSERT_NE(links.back()->LocalPort(), 0);
        ports.insert(links.back()->LocalPort());
    }
    EXPECT_EQ(ports.size(), links.size());
    auto latch = std::make_shared<StopLatch>();
    for (auto& link : links) {
        latch->Add();
        link->QueueShutdown(latch);
    }
    EXPECT_TRUE(latch->WaitFor(10000));
}

TEST_F(DeviceLink, StopOfADeviceWhoseSocketNeverOpened)
{
    DeviceOptions o;
    o.localAddress = "192.0.2.1";  // not an address of this host: the bind fails
    auto dev = Device::Create(kLoopback, 9, 1, gum::Intern("0x2"), kMagicTolm, o);
    dev->SetOnline(true);
    EXPECT_EQ(dev->LocalPort(), 0);
    auto out = std::make_shared<Outcome>();
    EXPECT_FALSE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out)));
    const auto start = Clock::now();
    EXPECT_TRUE(dev->Stop());
    auto latch = std::make_shared<StopLatch>();
    latch->Add();
    dev->QueueShutdown(latch);
    EXPECT_TRUE(latch->WaitFor(100));
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));
}

TEST_F(DeviceLink, SharedStopLatchForSeveralDevices)
{
    auto a1 = Amp(1), a2 = Amp(2);
    auto d1 = Connect(a1), d2 = Connect(a2);
    a2->SetSilent(true);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(d2->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 5000)));
    ASSERT_TRUE(a2->WaitForRequests(1, 2000));
    auto latch = std::make_shared<StopLatch>();
    latch->Add(2);
    d1->QueueShutdown(latch);
    d2->QueueShutdown(latch);
    EXPECT_TRUE(latch->WaitFor(1000));
}

TEST_F(DeviceLink, AddressChange)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out)));
    ASSERT_TRUE(out->WaitStatuses(1));
    ASSERT_TRUE(WaitUntil([&] { return dev->IsResponding(); }));

    EXPECT_FALSE(dev->SetIP(kLoopback, amp->CommandPort()));
    EXPECT_TRUE(dev->IsResponding());
    amp->ChangeCommandPort();
    EXPECT_TRUE(dev->SetIP(kLoopback, amp->CommandPort()));
    EXPECT_FALSE(dev->IsResponding());
    EXPECT_FALSE(dev->IsRegistrationPending());
    EXPECT_EQ(dev->CommandPort(), amp->CommandPort());
    amp->ClearRequests();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out)));
    ASSERT_TRUE(out->WaitStatuses(2));
    EXPECT_EQ(out->Statuses()[1], kCommSuccess);
    EXPECT_EQ(amp->RequestCount(), 1u);
    EXPECT_TRUE(WaitUntil([&] { return dev->IsResponding(); }));

    // A new address: replies now come from there, and only from there.
    amp->ChangeAddress("127.0.0.2");
    EXPECT_TRUE(dev->SetIP(0x7F000002, amp->CommandPort()));
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out)));
    ASSERT_TRUE(out->WaitStatuses(3));
    EXPECT_EQ(out->Statuses()[2], kCommSuccess);
    EXPECT_EQ(dev->Address(), 0x7F000002u);
}

// A hand-made peer: the request arrives at one socket and answers come from
// others, to show that only the device's own address is accepted.
TEST_F(DeviceLink, RepliesAreAcceptedOnlyFromTheDeviceAddress)
{
    asio::io_context io;
    udp::socket commandSocket(io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    udp::socket otherHost(io, udp::endpoint(asio::ip::make_address_v4("127.0.0.2"), 0));
    udp::socket otherPort(io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    auto dev =
        Device::Create(kLoopback, commandSocket.local_endpoint().port(), 1, gum::Intern("0x3"), kMagicMlot);
    dev->SetOnline(true);
    m_devices.push_back(dev);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 400)));

    Packet buf(2048);
    udp::endpoint from;
    const size_t n = commandSocket.receive_from(asio::buffer(buf), from);
    ASSERT_GE(n, 64u);
    EXPECT_EQ(std::memcmp(buf.data(), "MLOT", 4), 0);  // the learnt magic
    const uint32_t seq = LoadU32(&buf[44]);
    Header h;
    const uint8_t value[] = {0, 0, 0, 0, 4, 0, 0, 0, 0x78, 0x56, 0x34, 0x12};
    Packet reply = BuildReply(h, seq, 0, value, sizeof value);
    otherHost.send_to(asio::buffer(reply), from);  // another address: dropped
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(out->Statuses().empty());
    StoreU32(&reply[64], 0xCAFE);
    otherPort.send_to(asio::buffer(reply), from);  // same address, other port: accepted
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommSuccess});
    EXPECT_EQ(out->values, std::vector<uint32_t>{0xCAFE});
}

TEST_F(DeviceLink, MalformedAndOversizeRepliesRunIntoTheTimeout)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    ampsim::Faults f;
    f.oversizeReplies = true;
    amp->SetFaults(f);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 40)));
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommReplyTimeout});
    EXPECT_EQ(amp->RequestCount(), 4u);

    dev->SetOnline(true);
    f = ampsim::Faults{};
    f.lyingReplyLength = true;
    amp->SetFaults(f);
    out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, out, 40)));
    ASSERT_TRUE(out->WaitStatuses(1));
    EXPECT_EQ(out->Statuses(), std::vector<int>{kCommReplyTimeout});
}

class Throwing : public DeviceCommand {
public:
    explicit Throwing(std::shared_ptr<Outcome> out) : DeviceCommand(20), m_out(std::move(out)) {}
    PacketPtr BuildRequest() override
    {
        PacketPtr p = MakeRequest(2, 3, 0, 4);
        return p;
    }
    wxString Describe() const override { return "throws"; }

protected:
    void HandleReply(const Reply*, int status, PacketPtr&) override
    {
        {
            std::lock_guard<std::mutex> lock(m_out->mutex);
            m_out->statuses.push_back(status);
            m_out->cond.notify_all();
        }
        if (status == kCommSuccess)
            throw std::runtime_error("handler failed");
    }

private:
    std::shared_ptr<Outcome> m_out;
};

TEST_F(DeviceLink, ExceptionInAHandlerEndsTheCommandWithStatusFive)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    auto out = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<Throwing>(out)));
    ASSERT_TRUE(out->WaitStatuses(2));
    EXPECT_EQ(out->Statuses(), (std::vector<int>{kCommSuccess, kCommException}));
    // The worker goes on with the next command.
    auto next = std::make_shared<Outcome>();
    ASSERT_TRUE(dev->Queue(std::make_unique<ReadProps>(10, std::vector<uint32_t>{0}, next)));
    ASSERT_TRUE(next->WaitStatuses(1));
    EXPECT_EQ(next->Statuses(), std::vector<int>{kCommSuccess});
}


// What the link's state says about the device, seen from the reply handler.
class StateProbe : public ResultSink {
public:
    explicit StateProbe(const Device& device) : m_device(device) {}
    void SetText(const gum::Path&, const wxString&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        respondingWhileHandled.push_back(m_device.IsResponding() || m_device.IsRegistrationPending());
        cond.notify_all();
    }
    void SetBool(const gum::Path&, bool) override {}
    void SetFloat(const gum::Path&, float) override {}
    void SetFloats(const gum::Path&, const std::vector<float>&) override {}
    void SetCategoryName(const gum::Path&, uint32_t, const wxString&) override {}
    void SetPresetInfo(const gum::Path&, uint32_t, const std::vector<uint8_t>&, bool) override {}
    void ClearPresetInfo(const gum::Path&, uint32_t) override {}

    std::mutex mutex;
    std::condition_variable cond;
    std::vector<bool> respondingWhileHandled;

private:
    const Device& m_device;
};

// The first answer after coming online makes the device responding and
// due for its registration; what that answer tells (the firmware version
// the changes are encoded for) is known before any other thread can see
// the device so. Before, the flags were raised before the reply was
// handled: a change made in that moment was encoded for firmware 0 (a
// humidity of 65 left as the integer 65 for a device that reads a float).
TEST_F(DeviceLink, ADeviceCountsAsRespondingOnlyOnceItsFirstReplyIsHandled)
{
    auto amp = Amp();
    auto dev = Connect(amp);
    auto probe = std::make_shared<StateProbe>(*dev);
    ASSERT_TRUE(dev->Queue(std::make_unique<get_firmware_version>(gum::Path("Devices/0x1", "*"), probe)));
    ASSERT_TRUE(WaitUntil([&] { return dev->IsRegistrationPending(); }));
    EXPECT_NE(dev->FirmwareVersion(), 0u);
    std::unique_lock<std::mutex> lock(probe->mutex);
    ASSERT_TRUE(probe->cond.wait_for(lock, std::chrono::seconds(10),
                                     [&] { return !probe->respondingWhileHandled.empty(); }));
    EXPECT_FALSE(probe->respondingWhileHandled[0]);  // the first reply's own handling
}

TEST(DeviceModel, ChannelCounts)
{
    const int expected[][3] = {{0, 2, 6}, {1, 4, 8}, {2, 4, 8}, {3, 4, 8},
                               {4, 4, 4}, {5, 4, 4}, {6, 0, 0}, {-1, 0, 0}};
    for (const auto& e : expected) {
        EXPECT_EQ(InputCount(e[0]), e[1]) << e[0];
        EXPECT_EQ(OutputCount(e[0]), e[2]) << e[0];
    }
}

}  // namespace
