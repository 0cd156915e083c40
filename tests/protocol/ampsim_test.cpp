// The simulated amplifier answers raw requests and announces itself with
// beacons of the documented layout, over real loopback sockets.
#include "protocol/command.h"
#include "protocol/packet.h"
#include "protocol/loopback_receive.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <array>
#include <chrono>
#include <functional>
#include <cstring>
#include <thread>

using namespace IComm;
namespace asio = boost::asio;
using asio::ip::udp;

namespace {

// A plain UDP socket on 127.0.0.1 with an ephemeral port and a receive
// with a time limit.
class RawSocket {
public:
    // Port 0 asks the system for a free port, so tests do not depend on a fixed number; Port()
    // tells which one it became.
    RawSocket() : m_socket(m_io, udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {}
    uint16_t Port() const { return m_socket.local_endpoint().port(); }
    void SendTo(const Packet& p, uint16_t port)
    {
        m_socket.send_to(asio::buffer(p), udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
    }
    // Empty when nothing arrives within the time.
    Packet Receive(int timeoutMs = 2000) { return testsupport::ReceiveWithin(m_io, m_socket, timeoutMs); }

private:
    // The socket is constructed from this context, so the order of these two members matters.
    asio::io_context m_io;
    udp::socket m_socket;
};

// Builds command 3 of group 2 with one 4-byte argument, the property id at byte 60. The amplifier
// echoes the sequence number at byte 40 of its reply, which is how tests match the two.
PacketPtr GetPropertyRequest(uint32_t magic, uint32_t sequence, uint32_t id)
{
    PacketPtr p = NewRequest(magic, 2, 3, 0, 4);
    StoreU32(p->data() + 60, id);
    WriteSequence(p->data(), sequence);
    return p;
}

TEST(AmpSim, AnswersARawGetPropertyRequest)
{
    // Receives what the amplifier sends unasked, while requests go through a second socket, so
    // beacons cannot mix with replies. It comes before the simulator, which needs its port.
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    ampsim::Config c;
    c.deviceId = 0x42;
    c.temperature = 23.25f;
    auto amp = sim.Add(c);

    RawSocket client;
    client.SendTo(*GetPropertyRequest(kMagicTolm, 0x1234567, 0x207C), amp->CommandPort());
    Packet r = client.Receive();
    // 68 bytes reach to the end of the value: its length is at byte 60 and the float itself at 64
    // to 67.
    ASSERT_GE(r.size(), 68u);
    EXPECT_EQ(LoadU32(&r[40]), 0x1234567u);  // the request's sequence number
    EXPECT_EQ(LoadU32(&r[44]), 0u);          // "Ok"
    EXPECT_EQ(LoadU32(&r[48]), 12u);
    EXPECT_EQ(LoadU32(&r[60]), 4u);
    EXPECT_FLOAT_EQ(LoadF32(&r[64]), 23.25f);

    // An unknown property, an unknown command and a short argument list.
    client.SendTo(*GetPropertyRequest(kMagicTolm, 7, 0x7777), amp->CommandPort());
    r = client.Receive();
    // A refusal need not carry a value. 56 bytes are enough to read the status at 44.
    ASSERT_GE(r.size(), 56u);
    EXPECT_EQ(LoadU32(&r[44]), kDeviceBadArgValue);
    // No sequence number is written because only the status of this reply is checked.
    PacketPtr p = NewRequest(kMagicTolm, 0x42, 9, 255, 0);
    client.SendTo(*p, amp->CommandPort());
    r = client.Receive();
    ASSERT_GE(r.size(), 56u);
    EXPECT_EQ(LoadU32(&r[44]), kDeviceUnknownCommand);
    // The same command as a property read but with no argument, so the amplifier knows it and
    // refuses the argument count instead.
    p = NewRequest(kMagicTolm, 2, 3, 0, 0);
    client.SendTo(*p, amp->CommandPort());
    r = client.Receive();
    ASSERT_GE(r.size(), 56u);
    EXPECT_EQ(LoadU32(&r[44]), kDeviceBadArgCount);
    // The one good read and the three refused requests all count.
    EXPECT_EQ(amp->RequestCount(), 4u);
}

TEST(AmpSim, BeaconLayoutAndMagicOrder)
{
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    ampsim::Config c;
    c.deviceId = 0x0123456789ABCDEFull;
    c.model = 0;
    c.generation = 7;
    c.reversedMagic = true;
    auto amp = sim.Add(c);
    // Read before the locate change, so that the beacon can be compared with exactly one step
    // more.
    const uint32_t counter = amp->ConfigCounter();
    amp->SetLocate(true);
    amp->SendBeacon();
    Packet b = listener.Receive();
    ASSERT_EQ(b.size(), 72u);
    EXPECT_EQ(std::memcmp(b.data(), "MLOT", 4), 0);
    EXPECT_EQ(b[4], 0x42);
    EXPECT_EQ(b[5], 0x48);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 7);
    EXPECT_EQ(LoadU64(&b[8]), 0x0123456789ABCDEFull);
    EXPECT_EQ(LoadU32(&b[16]), counter + 1);  // the locate change shows in it
    EXPECT_EQ(LoadU32(&b[20]), 32u);
    EXPECT_EQ(LoadU16(&b[40]), 2u);  // model 0 announces code 2
    // The address stands in the beacon with its first octet first, so it is compared byte by byte
    // and not loaded as a number.
    const uint8_t loopback[] = {127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(&b[56], loopback, 4), 0);
    EXPECT_EQ(LoadU16(&b[64]), amp->CommandPort());
    EXPECT_EQ(b[66], 1);
    EXPECT_EQ(LoadU32(&b[68]), 0u);

    // It answers requests with either magic and echoes its own.
    RawSocket client;
    client.SendTo(*GetPropertyRequest(kMagicMlot, 3, 0), amp->CommandPort());
    Packet r = client.Receive();
    ASSERT_GE(r.size(), 68u);
    EXPECT_EQ(std::memcmp(r.data(), "MLOT", 4), 0);
    // Property 0 reads back the first firmware word of the configuration.
    EXPECT_EQ(LoadU32(&r[64]), c.firmware[0]);
}

TEST(AmpSim, RegistrationPeriodsAndDataChanges)
{
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    ampsim::Config c;
    c.deviceId = 9;
    auto amp = sim.Add(c);
    RawSocket client;
    uint32_t seq = 100;
    // Sends one request with 32-bit arguments and expects the status 0 under the same sequence
    // number. It suits accepted requests only; a refused one would fail the test.
    auto send = [&](uint8_t group, uint32_t id, std::vector<uint32_t> args) {
        PacketPtr p = NewRequest(kMagicTolm, group, id, 255, static_cast<uint32_t>(4 * args.size()));
        for (size_t i = 0; i < args.size(); ++i)
            StoreU32(p->data() + 60 + 4 * i, args[i]);
        WriteSequence(p->data(), seq);
        client.SendTo(*p, amp->CommandPort());
        Packet r = client.Receive();
        EXPECT_GE(r.size(), 56u);
        // EXPECT_GE does not stop the function, so this test keeps a short or missing reply from
        // being read past its end.
        if (r.size() >= 56) {
            EXPECT_EQ(LoadU32(&r[40]), seq);
            EXPECT_EQ(LoadU32(&r[44]), 0u);
        }
        ++seq;
    };
    const uint32_t before = amp->ConfigCounter();
    send(8, 1, {0x2064});     // register input A mute
    send(1, 5, {2000});       // heartbeat period
    // The data-change period is set like any property: id 29, type 2, value 50.
    send(2, 2, {29, 2, 50});  // data-change period
    EXPECT_EQ(amp->Registered(), std::set<uint32_t>{0x2064});
    EXPECT_EQ(amp->HeartbeatPeriod(), 2000u);
    EXPECT_EQ(amp->DataChangePeriod(), 50u);
    // Three accepted changes and still the same counter, because no beacon has been sent since.
    // The counter moves as beacons go out.
    EXPECT_EQ(amp->ConfigCounter(), before);  // shown by the beacons that follow

    send(2, 2, {0x2064, 2, 1});  // mute input A: registered, reported with our address
    send(2, 2, {0x2065, 2, 1});  // input B: not registered, not reported
    amp->SendDataChanges();
    // The test has sent no beacon, so the first packet expected here is the data change.
    Packet d = listener.Receive();
    DataChange dc;
    ASSERT_EQ(ParseDataChange(d.data(), d.size(), dc), ParseResult::Ok);
    EXPECT_EQ(dc.header.deviceId, 9u);
    RecordReader reader(dc.records, dc.recordsLength);
    PropertyRecord rec;
    ASSERT_TRUE(reader.Next(rec));
    EXPECT_EQ(rec.id, 0x2064u);
    EXPECT_EQ(rec.source, 0x7F000001u);
    ASSERT_EQ(rec.length, 4u);
    EXPECT_EQ(LoadU32(rec.value), 1u);
    // Input B was changed too, but without a registration it must not add a second record.
    EXPECT_FALSE(reader.Next(rec));
}

// Sends requests to one amplifier and reads its beacons.
class Peer {
public:
    explicit Peer(const std::shared_ptr<ampsim::Amplifier>& amp) : m_amp(amp) {}
    // A request of group and id with u32 arguments; the device status of
    // its reply (0xFFFFFFFF without one).
    uint32_t Send(uint8_t group, uint32_t id, const std::vector<uint32_t>& args)
    {
        PacketPtr p = NewRequest(kMagicTolm, group, id, 255, static_cast<uint32_t>(4 * args.size()));
        for (size_t i = 0; i < args.size(); ++i)
            StoreU32(p->data() + 60 + 4 * i, args[i]);
        WriteSequence(p->data(), ++m_sequence);
        // Asks for the port on every request, so a peer keeps working after the amplifier changes
        // it.
        m_client.SendTo(*p, m_amp->CommandPort());
        const Packet r = m_client.Receive();
        // A timeout, a short packet and a reply to some other request all end in 0xFFFFFFFF, so a
        // comparison with an expected status fails on them.
        return r.size() >= 56 && LoadU32(&r[40]) == m_sequence ? LoadU32(&r[44]) : 0xFFFFFFFF;
    }
    uint32_t SetU32(uint32_t id, uint32_t v) { return Send(2, 2, {id, 2, v}); }
    uint32_t SetFloat(uint32_t id, float v)
    {
        // Sends the float's bit pattern, not its converted value: 0.5f goes out as 0x3F000000,
        // where a plain cast to an integer would give 0.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        return Send(2, 2, {id, 4, bits});
    }

private:
    std::shared_ptr<ampsim::Amplifier> m_amp;
    RawSocket m_client;
    uint32_t m_sequence = 0;
};

TEST(AmpSim, ConfigurationCounterShowsEachChangeInTheBeaconsAfterIt)
{
    // What the amplifier is sent, and by how much its next five beacons
    // each raise the counter.
    struct Case {
        const char* name;
        bool fixedCounter;
        std::function<void(Peer&)> change;
        // Accepted changes are not added up in one beacon. Three registrations give {1, 1, 1, 0,
        // 0}: one step in each of the next three beacons, then rest.
        std::array<uint32_t, 5> steps;
    };
    const Case cases[] = {
        {"registration",
         false,
         [](Peer& p) {
             for (uint32_t id : {0xFFFFFFFFu, 0x5000u, 0x5001u})
                 EXPECT_EQ(p.Send(8, 1, {id}), 0u);
         },
         {1, 1, 1, 0, 0}},
        {"heartbeat period", false, [](Peer& p) { EXPECT_EQ(p.Send(1, 5, {2000}), 0u); }, {1, 0, 0, 0, 0}},
        {"data-change period", false, [](Peer& p) { EXPECT_EQ(p.SetU32(29, 50), 0u); }, {1, 0, 0, 0, 0}},
        {"accepted property change",
         false,
         [](Peer& p) { EXPECT_EQ(p.SetU32(0x2064, 1), 0u); },
         {1, 0, 0, 0, 0}},
        {"refused request",
         false,
         [](Peer& p) { EXPECT_EQ(p.Send(2, 2, {0x2064}), kDeviceBadArgCount); },
         {0, 0, 0, 0, 0}},
        {"a read", false, [](Peer& p) { EXPECT_EQ(p.Send(2, 3, {0x207C}), 0u); }, {0, 0, 0, 0, 0}},
        {"registration, fixed counter",
         true,
         [](Peer& p) {
             // Both requests are accepted here as well; the fault alone keeps the counter still.
             EXPECT_EQ(p.Send(8, 1, {0xFFFFFFFFu}), 0u);
             EXPECT_EQ(p.Send(1, 5, {2000}), 0u);
         },
         {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawSocket listener;
        ampsim::Simulator sim("127.0.0.1", listener.Port());
        auto amp = sim.Add(ampsim::Config{});
        ampsim::Faults f;
        f.fixedCounter = c.fixedCounter;
        amp->SetFaults(f);
        // Every call sends a beacon and so can itself move the counter. To look without that
        // effect, the test uses ConfigCounter().
        auto counter = [&] {
            amp->SendBeacon();
            const Packet b = listener.Receive();
            EXPECT_GE(b.size(), 40u);
            return b.size() >= 40 ? LoadU32(&b[16]) : 0u;
        };
        // The baseline comes from a beacon sent before the change, and the second beacon shows
        // that beacons alone do not raise the counter.
        uint32_t last = counter();
        EXPECT_EQ(counter(), last);  // nothing changed: the same counter
        Peer peer(amp);
        c.change(peer);
        EXPECT_EQ(amp->ConfigCounter(), last);  // not before a beacon
        for (size_t k = 0; k < c.steps.size(); ++k) {
            const uint32_t now = counter();
            EXPECT_EQ(now - last, c.steps[k]) << "beacon " << k + 1;
            // Moves the baseline along, so each step is measured from the beacon before it and not
            // from the start.
            last = now;
        }
    }
}

TEST(AmpSim, AChangeOfAGroupedChannelAppliesToEveryChannelOfTheGroup)
{
    // Model, group property and mask, the id changed, and the ids that
    // must take the value (the others keep theirs).
    struct Case {
        int model;
        uint32_t groupId;
        // Bit n stands for channel n counted from 0: 0b0110 is the second and third channel, for
        // inputs 0x2061 and 0x2062.
        uint32_t mask;
        uint32_t changed;
        // Must list the ids in the order the amplifier reports them, because the test compares the
        // whole list at the end.
        std::vector<uint32_t> taking;
        std::vector<uint32_t> keeping;
    };
    const Case cases[] = {
        // K² 48: output group 0 is 0x5002; outputs 1 and 2.
        {1, 0x5002, 0b0011, 0x2074, {0x2074, 0x2075}, {0x2076}},
        // A change of the group's other member reaches the lowest too.
        {1, 0x5002, 0b0011, 0x2075, {0x2074, 0x2075}, {0x2076}},
        // Input group 0: inputs B and C; In A keeps its value.
        {1, 0x5000, 0b0110, 0x2062, {0x2061, 0x2062}, {0x2060, 0x2063}},
        // K² 26 (two inputs): its output group 0 is 0x5001.
        {0, 0x5001, 0b0110, 0x2075, {0x2075, 0x2076}, {0x2074, 0x2077}},
        // A channel in no group, and the mix, which groups never widen.
        {1, 0x5002, 0b0011, 0x2077, {0x2077}, {0x2074, 0x2075, 0x2076}},
        {1, 0x5002, 0b0011, 0x20A5, {0x20A5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "model " << c.model << ", id 0x" << std::hex << c.changed);
        RawSocket listener;
        ampsim::Simulator sim("127.0.0.1", listener.Port());
        ampsim::Config config;
        config.model = c.model;
        auto amp = sim.Add(config);
        // Gives the channels that must not follow a known value, different from the 0.5 sent
        // later. It is set directly on the amplifier, before anything is registered.
        for (uint32_t id : c.keeping)
            amp->SetFloat(id, 0.25f);
        Peer peer(amp);
        ASSERT_EQ(peer.Send(8, 1, {0xFFFFFFFFu}), 0u);  // every change reported
        // The group has to exist before the channel changes, since the change is spread when it is
        // made.
        ASSERT_EQ(peer.SetU32(c.groupId, c.mask), 0u);
        amp->SendDataChanges();
        // Takes the packet that reports the group property itself off the socket. Otherwise the
        // next receive would return it in place of the gain changes.
        listener.Receive();
        ASSERT_EQ(peer.SetFloat(c.changed, 0.5f), 0u);
        for (uint32_t id : c.taking) {
            float v = 0;
            EXPECT_TRUE(amp->GetFloat(id, v)) << std::hex << id;
            EXPECT_FLOAT_EQ(v, 0.5f) << std::hex << id;
        }
        for (uint32_t id : c.keeping) {
            float v = 0;
            EXPECT_TRUE(amp->GetFloat(id, v)) << std::hex << id;
            EXPECT_FLOAT_EQ(v, 0.25f) << std::hex << id;
        }
        // Every channel that took the change reports it, with the sender's
        // address.
        amp->SendDataChanges();
        const Packet d = listener.Receive();
        DataChange dc;
        ASSERT_EQ(ParseDataChange(d.data(), d.size(), dc), ParseResult::Ok);
        RecordReader reader(dc.records, dc.recordsLength);
        PropertyRecord rec;
        std::vector<uint32_t> reported;
        while (reader.Next(rec)) {
            reported.push_back(rec.id);
            EXPECT_EQ(rec.source, 0x7F000001u);
        }
        // Comparing whole lists also catches a missing channel, one reported twice and one outside
        // the group.
        EXPECT_EQ(reported, c.taking);
    }
}

TEST(AmpSim, ReplyFaults)
{
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    auto amp = sim.Add(ampsim::Config{});
    RawSocket client;
    ampsim::Faults f;
    // These two faults are counts and are used up in turn: the first request gets no reply, the
    // second gets one with a wrong sequence number.
    f.dropReplies = 1;
    f.wrongSequenceReplies = 1;
    // The key holds the group in its top byte and the command below it, so 0x02000003 is command 3
    // of group 2, the property read. It applies to the second reply together with the wrong
    // sequence number.
    f.statusByCode[0x02000003] = kDeviceBusy;
    amp->SetFaults(f);
    client.SendTo(*GetPropertyRequest(kMagicTolm, 1, 0), amp->CommandPort());
    // Silence is the expected result, so the wait is cut to 300 ms from the default 2 seconds.
    EXPECT_TRUE(client.Receive(300).empty());  // dropped
    client.SendTo(*GetPropertyRequest(kMagicTolm, 2, 0), amp->CommandPort());
    Packet r = client.Receive();
    ASSERT_GE(r.size(), 56u);
    EXPECT_NE(LoadU32(&r[40]), 2u);  // stale sequence
    EXPECT_EQ(LoadU32(&r[44]), kDeviceBusy);

    // Starts from fresh faults, or the busy status set above would stay in force for the following
    // requests.
    f = ampsim::Faults{};
    f.oversizeReplies = true;
    amp->SetFaults(f);
    client.SendTo(*GetPropertyRequest(kMagicTolm, 3, 0), amp->CommandPort());
    EXPECT_GT(client.Receive().size(), kMaxDatagram);

    f = ampsim::Faults{};
    f.lyingReplyLength = true;
    amp->SetFaults(f);
    client.SendTo(*GetPropertyRequest(kMagicTolm, 4, 0), amp->CommandPort());
    r = client.Receive();
    Reply reply;
    EXPECT_EQ(ParseReply(r.data(), r.size(), reply), ParseResult::BadLength);

    // Silence covers both directions checked here: no reply to the client and no beacon to the
    // listener.
    amp->SetSilent(true);
    client.SendTo(*GetPropertyRequest(kMagicTolm, 5, 0), amp->CommandPort());
    EXPECT_TRUE(client.Receive(300).empty());
    amp->SendBeacon();
    EXPECT_TRUE(listener.Receive(300).empty());
    // One for each of the sequence numbers 1 to 5, including the dropped request and the one sent
    // during the silence.
    EXPECT_EQ(amp->RequestCount(), 5u);  // every request is still recorded
}

TEST(AmpSim, PortChangeIsAnnounced)
{
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    auto amp = sim.Add(ampsim::Config{});
    const uint16_t old = amp->CommandPort();
    amp->ChangeCommandPort();
    EXPECT_NE(amp->CommandPort(), old);
    amp->SendBeacon();
    Packet b = listener.Receive();
    Beacon beacon;
    ASSERT_EQ(ParseBeacon(b.data(), b.size(), beacon), ParseResult::Ok);
    EXPECT_EQ(beacon.commandPort, amp->CommandPort());
    RawSocket client;
    // The port is not just announced: a request sent to it is answered.
    client.SendTo(*GetPropertyRequest(kMagicTolm, 8, 0), amp->CommandPort());
    EXPECT_FALSE(client.Receive().empty());

    amp->ChangeAddress("127.0.0.2");
    EXPECT_EQ(amp->Address(), 0x7F000002u);
    amp->SendBeacon();
    b = listener.Receive();
    ASSERT_EQ(ParseBeacon(b.data(), b.size(), beacon), ParseResult::Ok);
    EXPECT_EQ(beacon.address, 0x7F000002u);
    EXPECT_EQ(beacon.commandPort, amp->CommandPort());
}

}  // namespace

namespace {

TEST(AmpSim, PeriodicBeaconsAndDataChanges)
{
    RawSocket listener;
    ampsim::Simulator sim("127.0.0.1", listener.Port());
    ampsim::Config c;
    c.deviceId = 0x77;
    // With both periods at 30 ms the simulator sends by itself, so this test calls neither
    // SendBeacon nor SendDataChanges.
    c.beaconPeriodMs = 30;
    c.dataChangePeriodMs = 30;
    c.metering = true;
    auto amp = sim.Add(c);
    int beacons = 0, changes = 0;
    // Ends as soon as two beacons and one data change have come, and gives up after 20 packets if
    // they do not.
    for (int i = 0; i < 20 && (beacons < 2 || changes < 1); ++i) {
        // Two packets have been read by now, before any property was registered.
        if (i == 2) {
            // Register an input meter: live metering starts.
            RawSocket client;
            PacketPtr p = NewRequest(kMagicTolm, 8, 1, 255, 4);
            StoreU32(p->data() + 60, 0x20D2);
            client.SendTo(*p, amp->CommandPort());
            // Waiting for the reply makes sure the amplifier has handled the registration before
            // the loop goes on.
            ASSERT_FALSE(client.Receive().empty());
        }
        // 500 ms is far longer than either period. If nothing comes, the buffer is empty and the
        // header check below ends the test.
        Packet d = listener.Receive(500);
        Header h;
        ASSERT_EQ(ParseHeader(d.data(), d.size(), h), ParseResult::Ok);
        EXPECT_EQ(h.deviceId, 0x77u);
        // The comparison adds 1 for a beacon and 0 for any other kind.
        beacons += h.kind == kKindBeacon;
        if (h.kind == kKindDataChange) {
            DataChange dc;
            ASSERT_EQ(ParseDataChange(d.data(), d.size(), dc), ParseResult::Ok);
            RecordReader r(dc.records, dc.recordsLength);
            PropertyRecord rec;
            ASSERT_TRUE(r.Next(rec));
            // The meter is the one registered property, so the first record has to be its 12-byte
            // value.
            EXPECT_EQ(rec.id, 0x20D2u);
            EXPECT_EQ(rec.length, 12u);
            ++changes;
        }
    }
    EXPECT_GE(beacons, 2);
    EXPECT_GE(changes, 1);
}

}  // namespace
