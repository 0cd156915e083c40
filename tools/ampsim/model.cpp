#include "tools/ampsim/sim.h"

#include "protocol/command.h"
#include "protocol/peer.h"
#include "protocol/propmap.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>

namespace ampsim {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace IComm;

namespace {

std::vector<uint8_t> U32Bytes(uint32_t v)
{
    std::vector<uint8_t> b(4);
    StoreU32(b.data(), v);
    return b;
}

std::vector<uint8_t> FloatBytes(float f)
{
    std::vector<uint8_t> b(4);
    StoreF32(b.data(), f);
    return b;
}

std::vector<uint8_t> TextBytes(const std::u16string& text)
{
    std::vector<uint8_t> b(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i)
        StoreU16(&b[2 * i], static_cast<uint16_t>(text[i]));
    return b;
}

constexpr size_t kMaxRecordBytes = 1400;  // per beacon or data-change packet

bool IsMeterId(uint32_t id)
{
    return (id >= 0x20D2 && id <= 0x20E5) || id == 0x1000 || id == 0x1001;
}

// Parameter blocks whose layout depends on the protocol generation (the
// program sends them by firmware version; the amplifier keeps what they
// set and reports it in its own generation's layout).
constexpr uint32_t kLimiterFirst = 0x20C2, kLimiterLast = 0x20C9;
constexpr uint32_t kInDelayFirst = 0x20A6, kInDelayLast = 0x20A9;
constexpr uint32_t kOutDelayFirst = 0x20AA, kOutDelayLast = 0x20B1;
constexpr uint32_t kDrvAlignFirst = 0x215B, kDrvAlignLast = 0x2162;
constexpr size_t kShortLimiter = 20, kLongLimiter = 24;
constexpr size_t kShortDelay = 24, kLongDelay = 52;
constexpr float kDefaultPeakRelease = 32.0f;

bool In(uint32_t id, uint32_t first, uint32_t last) { return id >= first && id <= last; }

// One delay line: its bypass word and its distance.
struct DelayLine {
    uint32_t bypass = 0;
    float distance = 0;
};

DelayLine ShortLine(const std::vector<uint8_t>& b)
{
    DelayLine l;
    if (b.size() >= kShortDelay) {
        l.bypass = LoadU32(&b[0]);
        l.distance = LoadF32(&b[8]);
    }
    return l;
}

std::vector<uint8_t> ShortBlock(const DelayLine& l)
{
    std::vector<uint8_t> b(kShortDelay, 0);
    StoreU32(&b[0], l.bypass);
    StoreU16(&b[4], 5);
    StoreF32(&b[8], l.distance);
    return b;
}

DelayLine LongLine(const std::vector<uint8_t>& b, int line)
{
    DelayLine l;
    if (b.size() >= kLongDelay) {
        l.bypass = LoadU32(&b[12 + 4 * line]);
        l.distance = LoadF32(&b[20 + 4 * line]);
    }
    return l;
}

// The long block: line 0 alone for an input, both lines for an output.
std::vector<uint8_t> LongBlock(const DelayLine& line0, const DelayLine* line1)
{
    std::vector<uint8_t> b(kLongDelay, 0);
    StoreU32(&b[0], 1);
    StoreU32(&b[4], line1 ? 1 : 0);
    StoreU16(&b[8], 5);
    StoreU16(&b[10], line1 ? 5 : 0);
    StoreU32(&b[12], line0.bypass);
    StoreF32(&b[20], line0.distance);
    if (line1) {
        StoreU32(&b[16], line1->bypass);
        StoreF32(&b[24], line1->distance);
    }
    return b;
}

}  // namespace

size_t MeterRecordBytes(uint32_t id, uint8_t generation)
{
    const bool newest = generation >= 7;
    const bool oldest = generation <= 3;
    if (id >= 0x20D2 && id <= 0x20D5)  // input: peak; newest also peak hold and mean square
        return newest ? 12 : 4;
    if (id >= 0x20D6 && id <= 0x20D9)  // compressor
        return newest || oldest ? 12 : 28;
    if (id >= 0x20DA && id <= 0x20DD)  // compressor output: folded into the compressor's later
        return newest ? 0 : 12;
    if (id >= 0x20DE && id <= 0x20E5)  // output
        return newest ? 32 : oldest ? 16 : 28;
    return 0;
}

// ---------------------------------------------------------------- Simulator

Simulator::Simulator(const std::string& listenerAddress, uint16_t listenerPort)
    : m_work(std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
          m_io.get_executor())),
      m_listener(asio::ip::make_address_v4(listenerAddress), listenerPort)
{
    m_thread = std::thread([this] { m_io.run(); });
}

Simulator::~Simulator()
{
    std::map<uint64_t, std::shared_ptr<Amplifier>> amps;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        amps.swap(m_amps);
    }
    for (auto& kv : amps)
        kv.second->Stop();
    amps.clear();
    m_work.reset();
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::shared_ptr<Amplifier> Simulator::Add(const Config& config)
{
    std::shared_ptr<Amplifier> amp(new Amplifier(*this, config));
    amp->Start();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_amps[config.deviceId] = amp;
    return amp;
}

void Simulator::Remove(uint64_t deviceId)
{
    std::shared_ptr<Amplifier> amp;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_amps.find(deviceId);
        if (it == m_amps.end())
            return;
        amp = it->second;
        m_amps.erase(it);
    }
    amp->Stop();
}

std::shared_ptr<Amplifier> Simulator::Find(uint64_t deviceId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_amps.find(deviceId);
    return it == m_amps.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<Amplifier>> Simulator::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<Amplifier>> v;
    for (const auto& kv : m_amps)
        v.push_back(kv.second);
    return v;
}

void Simulator::SetListener(const std::string& address, uint16_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listener = udp::endpoint(asio::ip::make_address_v4(address), port);
}

udp::endpoint Simulator::Listener() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_listener;
}

// ---------------------------------------------------------------- Amplifier

Amplifier::Amplifier(Simulator& sim, const Config& config)
    : m_sim(sim),
      m_config(config),
      m_socket(sim.Io()),
      m_beaconTimer(sim.Io()),
      m_dataTimer(sim.Io()),
      m_buffer(4096),
      m_rng(static_cast<uint32_t>(config.deviceId * 2654435761u + 17))
{
    const uint32_t firmwareIds[] = {kPropFirmwareArm, kPropFirmwareDsp0, kPropFirmwareDsp1,
                                    kPropFirmwareFpga, kPropFirmwareFront};
    for (int i = 0; i < 5; ++i)
        m_props[firmwareIds[i]] = U32Bytes(config.firmware[static_cast<size_t>(i)]);
    m_props[kPropMac] = std::vector<uint8_t>(config.mac.begin(), config.mac.end());
    m_props[kPropSubnetMask] = U32Bytes(config.subnetMask);
    m_props[kPropGateway] = U32Bytes(config.gateway);
    m_props[kPropAutoIp] = U32Bytes(config.autoIp ? 1 : 0);
    m_props[kPropTemperature] = FloatBytes(config.temperature);
    m_props[kPropHumidity] = FloatBytes(config.humidity);
    m_props[kPropCurrentPreset] = U32Bytes(0xFFFFFFFF);  // no stored preset
    m_props[kPropPresetName] = TextBytes(u"Default");
    for (uint32_t c = 0; c < 10; ++c)
        m_props[kPropCategoryName + c] = TextBytes(u"Category " + std::u16string(1, u'0' + c));
    m_props[kPropDataChangePeriod] = U32Bytes(0);
    if (config.deviceAccess.empty()) {
        std::vector<uint8_t> access(72, 0);
        access[0] = 0x06;  // mute and recall allowed
        StoreU16(&access[28], 0xFFFF);
        StoreU16(&access[48], 0xFFFF);
        m_props[kPropDeviceAccess] = access;
    } else {
        m_props[kPropDeviceAccess] = config.deviceAccess;
    }
    m_props[kPropPresetAccess] =
        config.presetAccess.empty() ? std::vector<uint8_t>(104, 0) : config.presetAccess;
    m_props[0x0002] = TextBytes(u"Simulated");
    for (uint32_t i = 0; i < 4; ++i) {
        m_props[0x2060 + i] = FloatBytes(1.0f);
        m_props[0x2064 + i] = U32Bytes(0);
    }
    for (uint32_t j = 0; j < 8; ++j) {
        m_props[0x2074 + j] = FloatBytes(1.0f);
        m_props[0x2068 + j] = U32Bytes(0);
    }
    m_heartbeatPeriod = config.beaconPeriodMs;
    m_dataChangePeriod = config.dataChangePeriodMs;
}

Amplifier::~Amplifier() = default;

void Amplifier::RunOnIo(std::function<void()> fn)
{
    if (m_sim.InIoThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto f = done.get_future();
    asio::post(m_sim.Io(), [&] {
        fn();
        done.set_value();
    });
    f.wait();
}

void Amplifier::Start()
{
    RunOnIo([this] {
        m_socket.open(udp::v4());
        m_socket.bind(udp::endpoint(asio::ip::make_address_v4(m_config.bindAddress),
                                    m_config.commandPort));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_port = m_socket.local_endpoint().port();
            m_address = m_socket.local_endpoint().address().to_v4().to_uint();
        }
        m_running = true;
        Receive();
        ScheduleBeacon();
        ScheduleDataChange();
    });
}

void Amplifier::Stop()
{
    RunOnIo([this] {
        m_running = false;
        boost::system::error_code ec;
        m_beaconTimer.cancel();
        m_dataTimer.cancel();
        m_socket.close(ec);
    });
}

uint32_t Amplifier::Address() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_address;
}

uint16_t Amplifier::CommandPort() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_port;
}

uint32_t Amplifier::Magic() const { return m_config.reversedMagic ? kMagicMlot : kMagicTolm; }

void Amplifier::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults = faults;
}

Faults Amplifier::GetFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults;
}

void Amplifier::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.silent = silent;
}

std::vector<ReceivedRequest> Amplifier::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t Amplifier::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void Amplifier::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
}

bool Amplifier::WaitForRequests(size_t n, uint32_t timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_requests.size() >= n; });
}

void Amplifier::SetProperty(uint32_t id, const std::vector<uint8_t>& value) { SetPropertyFrom(id, value, 0); }

void Amplifier::SetPropertyFrom(uint32_t id, const std::vector<uint8_t>& value, uint32_t source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_props[id] = value;
    MarkChanged(id, source);
}

bool Amplifier::GetProperty(uint32_t id, std::vector<uint8_t>& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_props.find(id);
    if (it == m_props.end())
        return false;
    value = it->second;
    return true;
}

void Amplifier::SetU32(uint32_t id, uint32_t v) { SetProperty(id, U32Bytes(v)); }
void Amplifier::SetFloat(uint32_t id, float v) { SetProperty(id, FloatBytes(v)); }
void Amplifier::SetText(uint32_t id, const std::u16string& t) { SetProperty(id, TextBytes(t)); }

bool Amplifier::GetU32(uint32_t id, uint32_t& v) const
{
    std::vector<uint8_t> b;
    if (!GetProperty(id, b) || b.size() < 4)
        return false;
    v = LoadU32(b.data());
    return true;
}

bool Amplifier::GetFloat(uint32_t id, float& v) const
{
    std::vector<uint8_t> b;
    if (!GetProperty(id, b) || b.size() < 4)
        return false;
    v = LoadF32(b.data());
    return true;
}

std::set<uint32_t> Amplifier::Registered() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_registered;
}

uint32_t Amplifier::ConfigCounter() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_configCounter;
}

uint32_t Amplifier::HeartbeatPeriod() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heartbeatPeriod;
}

uint32_t Amplifier::DataChangePeriod() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_dataChangePeriod;
}

bool Amplifier::Locate() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_locate;
}

void Amplifier::SetLocate(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_locate = on;
    ConfigurationChanged();
}

void Amplifier::SendBeacon()
{
    RunOnIo([this] { DoSendBeacon(); });
}

IComm::Packet Amplifier::TakeBeacon() { return NextBeacon(); }

void Amplifier::SendDataChanges()
{
    RunOnIo([this] { DoSendDataChanges(); });
}

void Amplifier::SendRaw(const Packet& datagram)
{
    RunOnIo([this, datagram] { SendToListener(datagram); });
}

size_t Amplifier::ReleaseReplies()
{
    size_t sent = 0;
    RunOnIo([this, &sent] {
        std::vector<std::pair<Packet, udp::endpoint>> held;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_faults.holdReplies = false;
            held.swap(m_heldReplies);
        }
        for (auto& r : held)
            SendTo(std::move(r.first), r.second, true);
        sent = held.size();
    });
    return sent;
}

void Amplifier::ChangeCommandPort(uint16_t port)
{
    ChangeAddress(std::string(), port);
}

void Amplifier::ChangeAddress(const std::string& bindAddress, uint16_t port)
{
    RunOnIo([this, bindAddress, port] {
        boost::system::error_code ec;
        m_socket.close(ec);
        asio::ip::address_v4 address;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            address = bindAddress.empty() ? asio::ip::address_v4(m_address)
                                          : asio::ip::make_address_v4(bindAddress);
        }
        m_socket.open(udp::v4());
        m_socket.bind(udp::endpoint(address, port));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_port = m_socket.local_endpoint().port();
            m_address = address.to_uint();
            ConfigurationChanged();
        }
        Receive();
    });
}

bool Amplifier::Lost(double share)
{
    if (share <= 0.0)
        return false;
    std::uniform_real_distribution<double> d(0.0, 1.0);
    return d(m_rng) < share;
}

void Amplifier::Receive()
{
    auto self = shared_from_this();
    m_socket.async_receive_from(asio::buffer(m_buffer), m_from,
                                [self](const boost::system::error_code& ec, size_t n) {
                                    if (ec || !self->m_running)
                                        return;
                                    self->OnRequest(self->m_buffer.data(), n, self->m_from);
                                    self->Receive();
                                });
}

void Amplifier::MarkChanged(uint32_t id, uint32_t source)
{
    ConfigurationChanged();
    if (IsRegistered(id))
        m_pending[id] = source;
}

void Amplifier::ConfigurationChanged(uint32_t beacons)
{
    m_counterSteps = std::max(m_counterSteps, beacons);
}

std::vector<uint32_t> Amplifier::GroupedIds(uint32_t id) const
{
    PropertyGroup block;
    // The mix (output function 0) is never widened by channel groups.
    if (!GetPropertyGroup(id, block) || (!block.input && block.function == 0))
        return {id};
    const int inputs = InputCount(m_config.model);
    const int outputs = OutputCount(m_config.model);
    const int channels = block.input ? inputs : outputs;
    if (block.channel >= channels)
        return {id};
    // The group properties: the input groups first, then the output groups.
    const uint32_t firstGroup = block.input ? 0x5000u : 0x5000u + static_cast<uint32_t>(inputs / 2);
    const int groups = block.input ? inputs / 2 : outputs / 2;
    for (int g = 0; g < groups; ++g) {
        const auto it = m_props.find(firstGroup + static_cast<uint32_t>(g));
        if (it == m_props.end() || it->second.size() < 4)
            continue;
        const uint32_t mask = LoadU32(it->second.data());
        if (!(mask & (1u << block.channel)))
            continue;
        std::vector<uint32_t> ids;
        for (int c = 0; c < channels; ++c)
            if (mask & (1u << c))
                ids.push_back(block.firstId + static_cast<uint32_t>(c));
        return ids;
    }
    return {id};
}

bool Amplifier::IsRegistered(uint32_t id) const
{
    return m_registered.count(kRegisterAll) > 0 || m_registered.count(id) > 0;
}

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

void Amplifier::OnRequest(const uint8_t* data, size_t size, const udp::endpoint& from)
{
    Request req;
    const ParseResult r = ParseRequest(data, size, req);
    ReceivedRequest rec;
    rec.raw.assign(data, data + size);
    rec.sender = from.address().to_v4().to_uint();
    rec.senderPort = from.port();
    if (r == ParseResult::Ok) {
        rec.code = req.code;
        rec.sequence = req.sequence;
        rec.instance = req.instance;
        rec.args.assign(req.args, req.args + req.argLength);
    }
    double loss;
    uint32_t forcedStatus = 0;
    bool forced = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(std::move(rec));
        m_cond.notify_all();
        loss = m_faults.requestLoss;
        auto it = m_faults.statusByCode.find(req.code);
        if (r == ParseResult::Ok && it != m_faults.statusByCode.end()) {
            forced = true;
            forcedStatus = it->second;
        }
        auto once = m_faults.statusesByCode.find(req.code);
        if (r == ParseResult::Ok && !forced && once != m_faults.statusesByCode.end() && !once->second.empty()) {
            forced = true;
            forcedStatus = once->second.front();
            once->second.erase(once->second.begin());
        }
    }
    if (Lost(loss))
        return;
    if (r != ParseResult::Ok) {
        // Unreadable requests get "Bad header" when their sequence can be read.
        Header h;
        if (ParseHeader(data, size, h) == ParseResult::Ok && size >= 48) {
            req.header = h;
            req.sequence = LoadU32(data + 44);
            Answer(req, kDeviceBadHeader, {}, from);
        }
        return;
    }
    if (forced) {
        Answer(req, forcedStatus, {}, from);
        return;
    }
    const uint8_t* a = req.args;
    const uint32_t n = req.argLength;
    std::vector<uint8_t> reply;
    uint32_t status = 0;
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
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_props.find(id);
        if (it == m_props.end()) {
            status = kDeviceBadArgValue;
            break;
        }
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
        std::vector<uint8_t> value(a + 8, a + n);
        if (type == 6) {
            // Text: the units before the terminating zero unit.
            size_t len = 0;
            while (len + 1 < value.size() && (value[len] | value[len + 1]) != 0)
                len += 2;
            value.resize(len);
        }
        bool reschedule = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A change of one channel of a channel group applies to every
            // channel of the group, and each of them reports it; blocks the
            // amplifier keeps in its own form are stored that way.
            const uint32_t source = from.address().to_v4().to_uint();
            for (const uint32_t target : GroupedIds(id)) {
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
        if (reschedule)
            ScheduleBeacon();
        break;
    }
    default:
        status = kDeviceUnknownCommand;
        break;
    }
    Answer(req, status, reply, from);
}

bool Amplifier::StoreSetting(uint32_t id, uint32_t type, const std::vector<uint8_t>& value, uint32_t source)
{
    const uint8_t g = m_config.generation;
    auto store = [&](uint32_t key, std::vector<uint8_t> bytes) {
        m_props[key] = std::move(bytes);
        MarkChanged(key, source);
    };
    auto stored = [&](uint32_t key) {
        auto it = m_props.find(key);
        return it == m_props.end() ? std::vector<uint8_t>() : it->second;
    };
    if (id == kPropHumidity && value.size() >= 4) {
        // Kept as a float whatever the firmware sent (an integer before 1.2.1).
        store(id, FloatBytes(type == 2 ? static_cast<float>(static_cast<int32_t>(LoadU32(value.data())))
                                       : LoadF32(value.data())));
        return true;
    }
    if (In(id, kLimiterFirst, kLimiterLast) && (value.size() == kShortLimiter || value.size() == kLongLimiter)) {
        // From generation 8 on the block carries the peak release too; a
        // short block leaves the one the amplifier has.
        std::vector<uint8_t> block(value.begin(), value.begin() + kShortLimiter);
        if (g >= 8) {
            const std::vector<uint8_t> old = stored(id);
            float release = kDefaultPeakRelease;
            if (value.size() == kLongLimiter)
                release = LoadF32(&value[20]);
            else if (old.size() >= kLongLimiter)
                release = LoadF32(&old[20]);
            block.resize(kLongLimiter);
            StoreF32(&block[20], release);
        }
        store(id, std::move(block));
        return true;
    }
    const bool shortBlock = value.size() == kShortDelay, longBlock = value.size() == kLongDelay;
    if (!shortBlock && !longBlock)
        return false;
    if (In(id, kInDelayFirst, kInDelayLast)) {
        const DelayLine line = shortBlock ? ShortLine(value) : LongLine(value, 0);
        store(id, g >= 7 ? ShortBlock(line) : LongBlock(line, nullptr));
        return true;
    }
    if (In(id, kOutDelayFirst, kOutDelayLast) || In(id, kDrvAlignFirst, kDrvAlignLast)) {
        // An output's delay and its driver alignment: two ids from
        // generation 7 on, one block of two lines before.
        const uint32_t k = In(id, kOutDelayFirst, kOutDelayLast) ? id - kOutDelayFirst : id - kDrvAlignFirst;
        const uint32_t delayId = kOutDelayFirst + k, alignId = kDrvAlignFirst + k;
        const std::vector<uint8_t> oldDelay = stored(delayId), oldAlign = stored(alignId);
        DelayLine delay = oldDelay.size() >= kLongDelay ? LongLine(oldDelay, 0) : ShortLine(oldDelay);
        DelayLine align = oldDelay.size() >= kLongDelay ? LongLine(oldDelay, 1) : ShortLine(oldAlign);
        bool delayChanged = false, alignChanged = false;
        if (longBlock) {
            delay = LongLine(value, 0);
            align = LongLine(value, 1);
            delayChanged = alignChanged = true;
        } else if (id == delayId) {
            delay = ShortLine(value);
            delayChanged = true;
        } else {
            align = ShortLine(value);
            alignChanged = true;
        }
        if (g >= 7) {
            if (delayChanged)
                store(delayId, ShortBlock(delay));
            if (alignChanged)
                store(alignId, ShortBlock(align));
        } else {
            store(delayId, LongBlock(delay, &align));
        }
        return true;
    }
    return false;
}

const std::vector<uint8_t>& Amplifier::ReportBytes(uint32_t id, std::vector<uint8_t>& scratch)
{
    const std::vector<uint8_t>& v = m_props[id];
    // The oldest generation reports the humidity as an integer.
    if (id == kPropHumidity && m_config.generation <= 3 && v.size() >= 4) {
        scratch = U32Bytes(static_cast<uint32_t>(static_cast<int32_t>(LoadF32(v.data()))));
        return scratch;
    }
    return v;
}

void Amplifier::Answer(const Request& req, uint32_t status, const std::vector<uint8_t>& data,
                       const udp::endpoint& to)
{
    uint32_t sequence = req.sequence;
    uint32_t delayMs = 0;
    bool oversize, lying;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_faults.silent)
            return;
        if (m_faults.dropReplies > 0) {
            --m_faults.dropReplies;
            return;
        }
        if (m_faults.wrongSequenceReplies > 0) {
            --m_faults.wrongSequenceReplies;
            sequence += 0x10000;
        }
        if (m_faults.delayedReplies != 0) {
            if (m_faults.delayedReplies > 0)
                --m_faults.delayedReplies;
            delayMs = m_faults.replyDelayMs;
        }
        oversize = m_faults.oversizeReplies;
        lying = m_faults.lyingReplyLength;
    }
    Header h;
    h.magic = Magic();
    h.format = m_config.format;
    h.generation = m_config.generation;
    h.deviceId = m_config.deviceId;
    Packet p = BuildReply(h, sequence, status, data.data(), static_cast<uint32_t>(data.size()));
    if (oversize)
        p.resize(kMaxDatagram + 500, 0);
    if (lying)
        StoreU32(&p[48], static_cast<uint32_t>(data.size() + 100));
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_faults.holdReplies) {
            m_heldReplies.emplace_back(std::move(p), to);
            return;
        }
    }
    if (delayMs == 0) {
        SendTo(std::move(p), to, true);
        return;
    }
    auto timer = std::make_shared<asio::steady_timer>(m_sim.Io());
    timer->expires_after(std::chrono::milliseconds(delayMs));
    auto self = shared_from_this();
    auto packet = std::make_shared<Packet>(std::move(p));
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
        loss = m_faults.replyLoss;
    }
    if (Lost(loss))
        return;
    auto buf = std::make_shared<Packet>(std::move(datagram));
    auto self = shared_from_this();
    m_socket.async_send_to(asio::buffer(*buf), to,
                           [self, buf](const boost::system::error_code&, size_t) {});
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
        period = m_config.followHeartbeat && m_heartbeatPeriod ? m_heartbeatPeriod
                                                                : m_config.beaconPeriodMs;
    }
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
        if (m_faults.silent)
            return packet;
        // The counter shows each change of the configuration in the
        // beacons after it, one step per beacon.
        if (m_counterSteps > 0) {
            --m_counterSteps;
            if (!m_faults.fixedCounter)
                ++m_configCounter;
        }
        BeaconFields f;
        f.magic = Magic();
        f.format = m_config.format;
        f.generation = m_config.generation;
        f.deviceId = m_config.deviceId;
        f.configCounter = m_configCounter;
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
                    m_beaconCursor = (m_beaconCursor + k) % ids.size();
                    break;
                }
                AppendRecord(records, id, 0, v.data(), static_cast<uint32_t>(v.size()));
            }
        }
        packet = BuildBeacon(f, records);
        if (m_faults.lyingBeaconLength)
            StoreU32(&packet[68], static_cast<uint32_t>(records.size() + 64));
    }
    return packet;
}

void Amplifier::MeterReading(uint32_t id, std::vector<uint8_t>& v)
{
    // Levels are linear with full scale 2^23; a mean square is the square
    // of a level.
    constexpr float kFullScale = 8388608.0f;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float peak = kFullScale * unit(m_rng);
    const float hold = peak + (kFullScale - peak) * unit(m_rng);
    const float rms = peak * (0.3f + 0.7f * unit(m_rng));
    const float rmsOut = rms * (0.5f + 0.5f * unit(m_rng));
    const bool newest = m_config.generation >= 7;
    auto put = [&v](size_t field, float f) {
        if (4 * field + 4 <= v.size())
            StoreF32(&v[4 * field], f);
    };
    if (id >= 0x20D2 && id <= 0x20D5) {  // input: peak; newest also peak hold and mean square
        put(0, peak);
        if (newest) {
            put(1, hold);
            put(2, rms * rms);
        }
    } else if (id >= 0x20D6 && id <= 0x20D9) {  // compressor: input (newest also output) mean square
        if (newest) {
            put(0, rms * rms);
            put(1, rmsOut * rmsOut);
        } else {
            put(2, rms * rms);
        }
    } else if (id >= 0x20DA && id <= 0x20DD) {  // compressor output: its mean square
        put(2, rmsOut * rmsOut);
    } else if (id >= 0x20DE && id <= 0x20E5) {  // output: peak; newest also peak hold and mean square
        if (newest) {
            put(5, peak);
            put(6, hold);
            put(7, rms * rms);
        } else {
            put(0, peak);
        }
    }
}

// Gain reductions are factors up to 1 (no reduction) and the peak limiter
// flag is 0 or 1, in the record layout of the amplifier's generation.
void Amplifier::PlausibleReductions(uint32_t id, std::vector<uint8_t>& v)
{
    std::uniform_real_distribution<float> factor(0.05f, 1.0f);
    const bool newest = m_config.generation >= 7;
    auto put = [&v](size_t at, float f) {
        if (at + 4 <= v.size())
            StoreF32(&v[at], f);
    };
    auto flag = [&v](size_t at, uint32_t on) {
        if (at + 4 <= v.size())
            StoreU32(&v[at], on);
    };
    if (id >= 0x20D6 && id <= 0x20D9) {  // compressor
        put(newest ? 8 : 20, factor(m_rng));
    } else if (id >= 0x20DE && id <= 0x20E5) {  // output: limiter reduction and peak flag
        const float f = factor(m_rng);
        put(newest ? 4 : 20, f);
        flag(newest ? 16 : 12, f < 0.5f ? 1u : 0u);
    }
}

void Amplifier::DoSendDataChanges()
{
    std::vector<Packet> packets;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_faults.silent)
            return;
        if (m_config.metering) {
            for (uint32_t id = 0x20D2; id <= 0x20E5; ++id) {
                if (!IsRegistered(id))
                    continue;
                const size_t bytes = MeterRecordBytes(id, m_config.generation);
                if (bytes == 0)
                    continue;
                std::vector<uint8_t> v(bytes, 0);
                MeterReading(id, v);
                PlausibleReductions(id, v);
                m_props[id] = v;
                m_pending[id] = 0;
            }
        }
        const Header h = ReportHeader();
        Packet records;
        std::vector<uint8_t> scratch;
        for (const auto& kv : m_pending) {
            const auto& v = ReportBytes(kv.first, scratch);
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
