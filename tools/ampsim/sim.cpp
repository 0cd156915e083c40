/*
 * Runs simulated amplifiers on one I/O thread and lets tests drive and inspect them from their own
 * threads. Work on an amplifier's socket and timers goes to the I/O thread through RunOnIo, which
 * returns once it is done, while properties, faults and recorded requests are read and written in
 * place under the amplifier's mutex. A property change is stored, queued for the data-change
 * report if its id is registered, and makes the coming beacons raise the configuration counter.
 * The simulator has a mutex of its own for the map of amplifiers and the listener's address.
 */
#include "tools/ampsim/sim.h"

#include "tools/ampsim/model.h"


#include <boost/asio/post.hpp>

#include <algorithm>
#include <chrono>
#include <future>

namespace ampsim {

namespace asio = boost::asio;
using asio::ip::udp;
using namespace IComm;

// ---------------------------------------------------------------- Simulator

Simulator::Simulator(const std::string& listenerAddress, uint16_t listenerPort)
    : m_work(
          std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(m_io.get_executor())),
      m_listener(asio::ip::make_address_v4(listenerAddress), listenerPort)
{
    // Started in the body, when every member is constructed. The work guard keeps run() from
    // returning while no amplifier has anything pending.
    m_thread = std::thread([this] { m_io.run(); });
}

Simulator::~Simulator()
{
    // The map is emptied under the lock but the amplifiers are stopped outside it: Stop waits for
    // the I/O thread, and a handler there that calls Listener() needs this same mutex.
    std::map<uint64_t, std::shared_ptr<Amplifier>> amps;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        amps.swap(m_amps);
    }
    // Has to come before m_io.stop(), as Stop posts its work to the I/O thread and would wait
    // forever once run() had returned.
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
    // The constructor is private, so make_shared cannot reach it. The amplifier is started before
    // it enters the map, so Find and All never hand out one whose socket is not yet bound.
    std::shared_ptr<Amplifier> amp(new Amplifier(*this, config));
    amp->Start();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_amps[config.deviceId] = amp;
    return amp;
}

// Takes the amplifier out of the map under the lock and stops it after releasing it, for the same
// reason as the destructor. An unknown id is ignored; callers that still hold the pointer keep a
// stopped amplifier.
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
    // make_address_v4 throws on malformed text before the assignment, which leaves the old
    // listener in place.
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
    // The random generator above is seeded from the device id alone, cut to 32 bits (id 1 gives
    // 2654435778), so the same id draws the same sequence in every run.
    m_props = StartProperties(config);
    m_heartbeatPeriod = config.beaconPeriodMs;
    m_dataChangePeriod = config.dataChangePeriodMs;
}

Amplifier::~Amplifier() = default;

// Runs fn on the I/O thread and returns when it has finished. Callers must not hold a mutex that
// fn, or a handler queued before it, takes.
void Amplifier::RunOnIo(std::function<void()> fn)
{
    // Already on the I/O thread: posting and then waiting would block the one thread that could
    // run fn.
    if (m_sim.InIoThread()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto f = done.get_future();
    // Capturing by reference works because this frame stays alive in f.wait() until the handler
    // has set the promise.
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
        m_socket.bind(udp::endpoint(asio::ip::make_address_v4(m_config.bindAddress), m_config.commandPort));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Read back from the socket, since a configured port of 0 lets the system choose one.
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
        // Cleared first, because cancel() cannot recall a timer handler that is already queued.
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

void Amplifier::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.Settings() = faults;
}

// May differ from what SetFaults was given: the storage requests count presetUploadRefusals down
// and can switch `silent` on themselves.
Faults Amplifier::GetFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_faults.Settings();
}

void Amplifier::SetSilent(bool silent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.Settings().silent = silent;
}

std::vector<ReceivedRequest> Amplifier::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestLog.All();
}

size_t Amplifier::RequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestLog.Count();
}

void Amplifier::ClearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requestLog.Clear();
}

// n is the total since the last ClearRequests, not a number of further requests: after a
// RequestCount() of 3, waiting for one more takes n = 4.
bool Amplifier::WaitForRequests(size_t n, uint32_t timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_requestLog.WaitFor(lock, n, timeoutMs);
}

void Amplifier::SetProperty(uint32_t id, const std::vector<uint8_t>& value)
{
    SetPropertyFrom(id, value, 0);
}

void Amplifier::SetPropertyFrom(uint32_t id, const std::vector<uint8_t>& value, uint32_t source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Not compared with the old value, so setting an equal value counts as a change too.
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

void Amplifier::SetU32(uint32_t id, uint32_t v)
{
    SetProperty(id, U32Bytes(v));
}
void Amplifier::SetFloat(uint32_t id, float v)
{
    SetProperty(id, FloatBytes(v));
}
void Amplifier::SetText(uint32_t id, const std::u16string& t)
{
    SetProperty(id, TextBytes(t));
}

// False, with v untouched, when the property is missing or shorter than 4 bytes; bytes after the
// fourth are ignored.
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
    // Locate is kept outside the property store, so this raises the counter but queues no data
    // change.
    ConfigurationChanged();
}

void Amplifier::SendBeacon()
{
    RunOnIo([this] { DoSendBeacon(); });
}

IComm::Packet Amplifier::TakeBeacon()
{
    return NextBeacon();
}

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
            held = m_faults.Release();
        }
        // Sent within one handler of the single I/O thread, so no other handler can slip a
        // datagram in between.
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
        // Closed before the bind so that the same address and port can be taken again; this also
        // ends the pending receive, hence the new Receive() below.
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

// m_pending holds one entry per id, so several changes before the next report merge into one with
// the latest source. Unregistered ids are noted in m_sources only.
void Amplifier::MarkChanged(uint32_t id, uint32_t source)
{
    ConfigurationChanged();
    m_sources[id] = source;
    if (IsRegistered(id))
        m_pending[id] = source;
}

void Amplifier::ConfigurationChanged(uint32_t beacons)
{
    // The larger count wins instead of the sum: with 3 beacons still to go, a property change
    // asking for 1 leaves 3.
    m_counterSteps = std::max(m_counterSteps, beacons);
}

bool Amplifier::IsRegistered(uint32_t id) const
{
    return m_registered.count(kRegisterAll) > 0 || m_registered.count(id) > 0;
}

bool Amplifier::StoreSetting(uint32_t id, uint32_t type, const std::vector<uint8_t>& value, uint32_t source)
{
    return ampsim::StoreSetting(m_config.generation, id, type, value, m_props,
                                [&](uint32_t key, std::vector<uint8_t> bytes) {
                                    m_props[key] = std::move(bytes);
                                    MarkChanged(key, source);
                                });
}

const std::vector<uint8_t>& Amplifier::ReportBytes(uint32_t id, std::vector<uint8_t>& scratch)
{
    // m_props[id] creates an empty entry for an unknown id. The result may refer to that entry or
    // to scratch, so use it while the mutex is held and scratch lives.
    return ampsim::ReportBytes(m_config.generation, id, m_props[id], scratch);
}

}  // namespace ampsim
