// The simulated amplifier's protocol handling: the requests it receives
// (the property, registration and heartbeat commands are carried out here,
// the others by the storage, preset and catalogue handlers), the replies it
// answers them with, and the beacons and data changes it sends to the
// listener, on its own timers or when asked.
#include "tools/ampsim/sim.h"

#include "tools/ampsim/model.h"

#include "protocol/command.h"

#include <chrono>
#include <cstring>

namespace ampsim {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace IComm;

namespace {

// The limit counts the record headers and values, not the packet header that BuildBeacon or
// BuildDataChange puts around them.
constexpr size_t kMaxRecordBytes = 1400;  // per beacon or data-change packet

}  // namespace

// ---------------------------------------------------------------- Amplifier


uint32_t Amplifier::Magic() const
{
    // ReportHeader, Answer and NextBeacon all take the magic from here, so the one setting turns
    // replies, beacons and data changes alike.
    return m_config.reversedMagic ? kMagicMlot : kMagicTolm;
}

// Draws from [0, 1) and compares with the share: 0.25 loses about one packet in four, 1.0 loses
// them all. A share of zero or less returns before the draw and leaves m_rng untouched.
bool Amplifier::Lost(double share)
{
    if (share <= 0.0)
        return false;
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(m_rng) < share;
}

// Keeps one receive outstanding: the handler deals with a datagram and then calls Receive again.
// The captured self keeps the amplifier alive while the receive is pending.
void Amplifier::Receive()
{
    auto self = shared_from_this();
    m_socket.async_receive_from(asio::buffer(m_buffer), m_from,
                                [self](const boost::system::error_code& ec, size_t n) {
                                    if (ec || !self->m_running)
                                        return;
                                    // The request has to be finished before the next receive
                                    // starts, because that one writes into the same m_buffer and
                                    // m_from, which OnRequest gets by pointer and reference.
                                    self->OnRequest(self->m_buffer.data(), n, self->m_from);
                                    self->Receive();
                                });
}

// Reads m_configCounter without locking, so the caller must hold m_mutex, as DoSendDataChanges
// does. The sequence is the configuration counter here, while a reply carries the sequence of its
// request.
IComm::Header Amplifier::ReportHeader() const
{
    Header h;
    h.magic = Magic();
    h.format = m_config.format;
    h.generation = m_config.generation;
    h.deviceId = m_config.deviceId;
    h.sequence = m_configCounter;
    return h;
}

// Takes a request through fixed stages: record it, perhaps lose it, reject it if unreadable,
// answer with a forced status, offer it to the three handlers, and last try the commands below. A
// lost request is in the log but has no other effect. Answer locks m_mutex itself, so it must be
// called with the mutex free.
void Amplifier::OnRequest(const uint8_t* data, size_t size, const udp::endpoint& from)
{
    Request req;
    const ParseResult r = ParseRequest(data, size, req);
    double loss;
    uint32_t forcedStatus = 0;
    bool forced = false;
    {
        // Recorded and judged under one lock: faults set once a test has
        // seen the request do not change what happens to it.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requestLog.Record(data, size, r == ParseResult::Ok ? &req : nullptr, from);
        loss = m_faults.Settings().requestLoss;
        // The parse result is tested first, so the fault settings are only asked about a request
        // whose code is known.
        forced = r == ParseResult::Ok && m_faults.ForcedStatus(req.code, forcedStatus);
    }
    if (Lost(loss))
        return;
    if (r != ParseResult::Ok) {
        // Unreadable requests get "Bad header" when their sequence can be read.
        Header h;
        // The size check keeps the four sequence bytes inside the datagram. A datagram that fails
        // either test gets no answer at all.
        if (ParseHeader(data, size, h) == ParseResult::Ok && size >= kRequestSequenceOffset + 4) {
            req.header = h;
            req.sequence = LoadU32(data + kRequestSequenceOffset);
            Answer(req, kDeviceBadHeader, {}, from);
        }
        return;
    }
    // The forced status goes out before any handler sees the request, so the request changes
    // nothing in the amplifier.
    if (forced) {
        Answer(req, forcedStatus, {}, from);
        return;
    }
    const uint8_t* a = req.args;
    const uint32_t n = req.argLength;
    std::vector<uint8_t> reply;
    uint32_t status = 0;
    // Each handler returns true when the request was its own, with status and reply filled in;
    // false passes the request on to the next.
    if (OnStorageRequest(req, status, reply)) {
        Answer(req, status, reply, from);
        return;
    }
    if (OnPresetRequest(req, status, reply)) {
        Answer(req, status, reply, from);
        return;
    }
    if (OnCatalogueRequest(req, status, reply)) {
        Answer(req, status, reply, from);
        return;
    }
    switch (req.code) {
    case kCmdGetProperty: {
        if (n < 4) {
            status = kDeviceBadArgCount;
            break;
        }
        const uint32_t id = LoadU32(a);
        // The lock ends with this case block, also on break, so it is released before Answer takes
        // the same mutex.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_props.find(id);
        if (it == m_props.end()) {
            status = kDeviceBadArgValue;
            break;
        }
        // The reply is the id, the value's length and the value: a 4-byte value gives 12 bytes. An
        // empty value gives just the 8 bytes, and the copy is skipped because reply[8] would not
        // exist.
        reply.resize(8 + it->second.size());
        StoreU32(&reply[0], id);
        StoreU32(&reply[4], static_cast<uint32_t>(it->second.size()));
        if (!it->second.empty())
            std::memcpy(&reply[8], it->second.data(), it->second.size());
        break;
    }
    case kCmdSetProperty: {
        if (n < 8) {
            status = kDeviceBadArgCount;
            break;
        }
        const uint32_t id = LoadU32(a);
        const uint32_t type = LoadU32(a + 4);
        // A request of exactly 8 argument bytes passes the check above and gives an empty value.
        std::vector<uint8_t> value(a + 8, a + n);
        if (type == 6) {
            // Text: the units before the terminating zero unit.
            size_t len = 0;
            // Steps over two-byte units until one is zero or fewer than two bytes remain. The
            // bytes 41 00 42 00 00 00 stop at len 4, so the terminator is not stored.
            while (len + 1 < value.size() && (value[len] | value[len + 1]) != 0)
                len += 2;
            value.resize(len);
        }
        // Carries the decision out of the locked block, since ScheduleDataChange locks m_mutex
        // itself and would deadlock if called inside it.
        bool reschedule = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A change of one channel of a channel group applies to every
            // channel of the group, and each of them reports it; blocks the
            // amplifier keeps in its own form are stored that way.
            const uint32_t source = from.address().to_v4().to_uint();
            for (const uint32_t target : GroupedIds(m_props, m_config.model, id)) {
                // True means StoreSetting has dealt with this target itself, so the plain store
                // and the change mark below are skipped.
                if (StoreSetting(target, type, value, source))
                    continue;
                m_props[target] = value;
                MarkChanged(target, source);
            }
            if (id == kPropDataChangePeriod && value.size() >= 4) {
                m_dataChangePeriod = LoadU32(value.data());
                reschedule = m_config.followDataChangePeriod;
            }
            if (id == kPropLocate && value.size() >= 4)
                m_locate = LoadU32(value.data()) != 0;
        }
        if (reschedule)
            ScheduleDataChange();
        break;
    }
    case kCmdRegister:
    case kCmdUnregister: {
        if (n < 4) {
            status = kDeviceBadArgCount;
            break;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (req.code == kCmdRegister)
            m_registered.insert(LoadU32(a));
        else
            m_registered.erase(LoadU32(a));
        // Runs for both commands, and also when the id was already registered or was not
        // registered at all.
        ConfigurationChanged(kRegistrationBeacons);
        break;
    }
    case kCmdHeartbeatPeriod: {
        if (n < 4) {
            status = kDeviceBadArgCount;
            break;
        }
        bool reschedule;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_heartbeatPeriod = LoadU32(a);
            ConfigurationChanged();
            reschedule = m_config.followHeartbeat;
        }
        // Restarts the beacon timer so that the new period counts from now instead of after the
        // wait already running. It is done outside the lock because ScheduleBeacon locks m_mutex.
        if (reschedule)
            ScheduleBeacon();
        break;
    }
    default: status = kDeviceUnknownCommand; break;
    }
    Answer(req, status, reply, from);
}

// Applies the reply faults in order: drop, shifted sequence, damage, hold, delay. A reply that
// Hold takes is not sent from here, whatever its delay. The caller must not hold m_mutex.
void Amplifier::Answer(const Request& req, uint32_t status, const std::vector<uint8_t>& data,
                       const udp::endpoint& to)
{
    FaultInjector::ReplyFate fate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fate = m_faults.NextReply();
    }
    if (fate.dropped)
        return;
    // A shift of 1 answers request 7 with sequence 8; the unsigned sum wraps at the top of the
    // range.
    const uint32_t sequence = req.sequence + fate.sequenceShift;
    const uint32_t delayMs = fate.delayMs;
    Header h;
    h.magic = Magic();
    h.format = m_config.format;
    h.generation = m_config.generation;
    h.deviceId = m_config.deviceId;
    Packet p = BuildReply(h, sequence, status, data.data(), static_cast<uint32_t>(data.size()));
    FaultInjector::Damage(p, fate, data.size());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_faults.Hold(p, to))
            return;
    }
    if (delayMs == 0) {
        SendTo(std::move(p), to, true);
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(m_sim.Io());
    timer->expires_after(std::chrono::milliseconds(delayMs));
    auto self = shared_from_this();
    auto packet = std::make_shared<Packet>(std::move(p));
    // The handler owns the timer, since destroying it would cancel the wait. It also has its own
    // copy of the endpoint, because the original may be m_from, which the next receive overwrites.
    timer->async_wait([self, timer, packet, to](const boost::system::error_code& ec) {
        if (!ec && self->m_running)
            self->SendTo(std::move(*packet), to, true);
    });
}

void Amplifier::SendTo(Packet datagram, const udp::endpoint& to, bool isReply)
{
    double loss;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        loss = m_faults.Settings().replyLoss;
    }
    if (Lost(loss))
        return;
    // The send finishes after this function has returned, so the handler holds the buffer until
    // then.
    auto buf = std::make_shared<Packet>(std::move(datagram));
    auto self = shared_from_this();
    m_socket.async_send_to(asio::buffer(*buf), to, [self, buf](const boost::system::error_code&, size_t) {});
}

void Amplifier::SendToListener(Packet datagram)
{
    SendTo(std::move(datagram), m_sim.Listener(), false);
}

void Amplifier::ScheduleBeacon()
{
    uint32_t period;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A heartbeat period of zero falls back to the configured beacon period; it does not stop
        // the beacons.
        period = m_config.followHeartbeat && m_heartbeatPeriod ? m_heartbeatPeriod : m_config.beaconPeriodMs;
    }
    // Cancelling comes before the test for zero, so a period of zero also ends a wait already
    // running. A cancelled wait reports an error and its handler returns without sending.
    m_beaconTimer.cancel();
    if (period == 0 || !m_running)
        return;
    auto self = shared_from_this();
    m_beaconTimer.expires_after(std::chrono::milliseconds(period));
    m_beaconTimer.async_wait([self](const boost::system::error_code& ec) {
        if (ec || !self->m_running)
            return;
        self->DoSendBeacon();
        self->ScheduleBeacon();
    });
}

void Amplifier::ScheduleDataChange()
{
    uint32_t period;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The period is read afresh for each wait, and zero stops the timed data changes until
        // this is called again.
        period = m_dataChangePeriod;
    }
    m_dataTimer.cancel();
    if (period == 0 || !m_running)
        return;
    auto self = shared_from_this();
    m_dataTimer.expires_after(std::chrono::milliseconds(period));
    m_dataTimer.async_wait([self](const boost::system::error_code& ec) {
        if (ec || !self->m_running)
            return;
        self->DoSendDataChanges();
        self->ScheduleDataChange();
    });
}

void Amplifier::DoSendBeacon()
{
    Packet packet = NextBeacon();
    if (!packet.empty())
        SendToListener(std::move(packet));
}

Packet Amplifier::NextBeacon()
{
    Packet packet;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Returning here leaves m_counterSteps as it is, so the steps still due show in the
        // beacons after the silence.
        if (m_faults.Silent())
            return packet;
        // The counter shows each change of the configuration in the
        // beacons after it, one step per beacon.
        if (m_counterSteps > 0) {
            // Done before the fields are filled, so this beacon already carries the new counter.
            // With a fixed counter the step is used up but the number stays.
            --m_counterSteps;
            if (!m_faults.FixedCounter())
                ++m_configCounter;
        }
        BeaconFields f;
        f.magic = Magic();
        f.format = m_config.format;
        f.generation = m_config.generation;
        f.deviceId = m_config.deviceId;
        f.configCounter = m_configCounter;
        // A negative typeCode in the configuration means none is set, and the code follows from
        // the model.
        f.typeCode = m_config.typeCode >= 0 ? static_cast<uint16_t>(m_config.typeCode)
                                            : TypeCodeFromModel(m_config.model);
        f.address = m_config.announcedAddress != 0 ? m_config.announcedAddress : m_address;
        f.commandPort = m_port;
        f.locate = m_locate;
        // The registered properties travel round-robin in the beacons.
        Packet records;
        std::vector<uint8_t> scratch;
        if (!m_registered.empty() && !m_props.empty()) {
            std::vector<uint32_t> ids;
            for (const auto& kv : m_props)
                if (IsRegistered(kv.first) && !IsMeterId(kv.first))
                    ids.push_back(kv.first);
            for (size_t k = 0; k < ids.size(); ++k) {
                const uint32_t id = ids[(m_beaconCursor + k) % ids.size()];
                const auto& v = ReportBytes(id, scratch);
                if (records.size() + kRecordHeaderSize + v.size() > kMaxRecordBytes) {
                    // The next beacon starts with the first record that did not fit. With 10 ids,
                    // the cursor at 8 and room for three, ids 8, 9 and 0 go out and the cursor
                    // becomes 1. When everything fits it stays put.
                    m_beaconCursor = (m_beaconCursor + k) % ids.size();
                    break;
                }
                const auto source = m_sources.find(id);
                AppendRecord(records, id, source == m_sources.end() ? 0 : source->second, v.data(),
                             static_cast<uint32_t>(v.size()));
            }
        }
        packet = BuildBeacon(f, records);
        m_faults.DamageBeacon(packet, records.size());
    }
    return packet;
}

// Packets are built under the lock and sent after it, because SendTo locks m_mutex. While silent,
// m_pending is kept, so the changes go out later.
void Amplifier::DoSendDataChanges()
{
    std::vector<Packet> packets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_faults.Silent())
            return;
        if (m_config.metering) {
            for (uint32_t id = 0x20D2; id <= 0x20E5; ++id) {
                if (!IsRegistered(id))
                    continue;
                const size_t bytes = MeterRecordBytes(id, m_config.generation);
                if (bytes == 0)
                    continue;
                std::vector<uint8_t> v(bytes, 0);
                MeterReading(id, m_config.generation, m_rng, v);
                PlausibleReductions(id, m_config.generation, m_rng, v);
                // Storing the reading lets a property request return it too; the pending entry,
                // with source 0, puts it into the packets built below.
                m_props[id] = v;
                m_pending[id] = 0;
            }
        }
        const Header h = ReportHeader();
        Packet records;
        std::vector<uint8_t> scratch;
        // m_pending has one entry per id and the value is fetched only now, so several changes
        // since the last send give one record with the latest value.
        for (const auto& kv : m_pending) {
            const auto& v = ReportBytes(kv.first, scratch);
            // The test for empty records keeps an empty packet from being sent when the first
            // record alone exceeds the limit; that record then travels in a packet of its own.
            if (!records.empty() && records.size() + kRecordHeaderSize + v.size() > kMaxRecordBytes) {
                packets.push_back(BuildDataChange(h, records));
                records.clear();
            }
            AppendRecord(records, kv.first, kv.second, v.data(), static_cast<uint32_t>(v.size()));
        }
        if (!records.empty())
            packets.push_back(BuildDataChange(h, records));
        m_pending.clear();
    }
    for (auto& p : packets)
        SendToListener(std::move(p));
}

}  // namespace ampsim
