#include "links/listener.h"
#include "links/listener_io.h"

#include "platform/threads.h"

#include "protocol/clock.h"
#include "protocol/functors.h"
#include "protocol/requests.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_model.h"
#include "model/device_path.h"
#include "model/names.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/multicast.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/log.h>

#include <array>
#include <chrono>
#include <deque>

namespace IComm {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

std::atomic<Listener*> g_instance{nullptr};

}  // namespace

wxString FormatIPv4Bytes(const uint8_t bytes[4])
{
    return wxString::Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

// The element builder: a queue of devices found, worked off by a few
// threads; the elements built are handed on in the order the devices came.
struct Listener::Builder {
    static constexpr int kThreads = 3;
    struct Job {
        uint64_t serial;
        uint64_t id;
        gum::Path path;
        ModelType model;
    };
    std::mutex mutex;
    std::condition_variable cond;
    std::deque<Job> jobs;
    uint64_t nextSerial = 0;
    // Built out of turn, waiting for the ones found before them.
    std::map<uint64_t, Ready> built;
    uint64_t nextHandedOn = 0;
    bool stopping = false;
    std::vector<std::thread> threads;
};

Listener::CommProxy::CommProxy() { SetLevel(kLevel); }
Listener::CommProxy::~CommProxy() = default;

Listener::Listener(ListenerOptions options)
    : m_options(std::move(options)),
      m_results(m_options.deliver ? m_options.deliver : FunctorQueue::Deliver{}),
      m_sink(std::make_shared<FunctorSink>(m_results)),
      m_io(std::make_unique<Io>())
{
    SetLevel(kLevel);
    m_results.SetWriter(this);
    m_results.SetBatchBudget(m_options.batchBudgetMicros);
    m_results.SetTickMicros(int64_t(m_options.flushPeriodMs) * 1000);
    if (gum::Tree::Get() && !GetTreeWriter()) {
        m_installedWriter = std::make_unique<GuardedTreeWriter>();
        SetTreeWriter(m_installedWriter.get());
    }
    // The inter-device gangs: the change handling keeps its copy of them.
    if (IsRegistered()) {
        Subscribe(kPathLocalGangingInterDevice);
        Subscribe(kPathLocalGangingInterDeviceChannel);
        Subscribe(kPathLocalGangingInterDeviceFunction);
    }
    if (!m_options.adapters)
        m_options.adapters = [this] { return AdaptersFromTree(*this); };
    if (!m_options.clockMicros)
        m_options.clockMicros = SteadyMicros;
    if (!m_options.deviceOptions.clockMicros)
        m_options.deviceOptions.clockMicros = m_options.clockMicros;
    m_recentChanges.SetClock(m_options.clockMicros);
    m_decoder.SetMeteringThinning(kUnselectedMeteringPeriodMicros, m_options.clockMicros);
    InitDispatch();
    m_decoder.SetCommProxy(&m_commProxy);
    m_decoder.SetSentChanges(m_sentChanges.get());
    m_results.SetStaleReportCheck([sent = m_sentChanges](uint64_t device, uint32_t id, int64_t decodedAt) {
        return sent->IsOlder(device, id, decodedAt);
    });
    // A device selected before the listener exists (called by name: during
    // construction no override can be reached anyway).
    if (gum::Tree::Get())
        Listener::OnVariableChanged(kNameSelectedDevice);
    // The adapter list lives in the tree, which only the GUI thread reads:
    // take the copy the listener thread works on now.
    if (m_options.adapters)
        m_adapterCopy = m_options.adapters();
    // The flush tick sleeps while the queue has nothing to do; a result
    // queued meanwhile (any thread) restarts it in the listener thread.
    m_results.SetWake([this] {
        asio::post(m_io->io, [this] {
            if (!m_shuttingDown.load())
                ArmFlush();
        });
    });
    if (!m_options.addElement) {
        m_builder = std::make_unique<Builder>();
        for (int i = 0; i < Builder::kThreads; ++i)
            m_builder->threads.emplace_back([this] { BuildElements(); });
    }
    m_thread = std::thread([this] { Run(); });
}

Listener::~Listener()
{
    Shutdown();
    if (m_installedWriter && GetTreeWriter() == m_installedWriter.get())
        SetTreeWriter(nullptr);
}

void Listener::OnPropertyChanged(const gum::Path& path) { DispatchChange(path); }

void Listener::OnVariableChanged(gum::PathName variable)
{
    if (variable == kNameSelectedDevice)
        m_results.SetSelectedDevice(gum::ResolveName(kNameSelectedDevice));
}

void Listener::Create(wxEvtHandler* target, ListenerOptions options)
{
    if (g_instance.load())
        return;
    if (!options.deliver && target)
        options.deliver = FunctorQueue::ToHandler(target);
    auto* listener = new Listener(std::move(options));
    listener->m_target = target;
    g_instance.store(listener);
    if (target)
        target->Bind(EVT_NETWORK, &Listener::OnNetworkEvent, listener);
}

void Listener::Destroy()
{
    Listener* listener = g_instance.load();
    if (!listener)
        return;
    if (listener->m_target)
        listener->m_target->Unbind(EVT_NETWORK, &Listener::OnNetworkEvent, listener);
    delete listener;
    g_instance.store(nullptr);
}

Listener* Listener::Instance() { return g_instance.load(); }

void Listener::OnNetworkEvent(NetworkEvent& event)
{
    if (g_instance.load() == this)
        m_results.HandleEvent(event);
}

int64_t Listener::NowMicros() const { return m_options.clockMicros(); }

wxString Listener::DeviceName(uint64_t id)
{
    return wxString::Format("0x%llx", static_cast<unsigned long long>(id));
}

wxString Listener::DeviceIdText(uint64_t id)
{
    return wxString::Format("%llX", static_cast<unsigned long long>(id));
}

gum::Path Listener::DevicePath(uint64_t id)
{
    return model::DevicePath::MakeNode(gum::Intern(DeviceName(id)));
}

// ------------------------------------------------------------------ thread

Listener::State Listener::WaitUntilStarted(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_stateMutex);
    m_stateCond.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                         [this] { return m_state.load() != State::Starting; });
    return m_state.load();
}

void Listener::StartReceive()
{
    m_io->socket.async_receive_from(
        asio::buffer(m_io->buffer), m_io->sender,
        [this](const boost::system::error_code& ec, size_t bytes) {
            if (m_shuttingDown.load() || ec == asio::error::operation_aborted)
                return;
            if (!ec) {
                m_accessAnswers->Read(bytes);
                ParseDatagram(m_io->buffer.data(), bytes);
                m_receivedDatagrams.fetch_add(1, std::memory_order_relaxed);
            }
            if (m_accessAnswers->Waiting())
                TakeInAccessAnswers();
            StartReceive();  // failed receives are retried at once, unlogged
        });
}

void Listener::TakeInAccessAnswers()
{
    const auto socketEmpty = [this] {
        boost::system::error_code ec;
        const size_t waiting = m_io->socket.available(ec);
        return !ec && waiting == 0;
    };
    for (const AccessAnswers::Answer& a : m_accessAnswers->TakeIn(socketEmpty))
        if (a.takeIn)
            a.takeIn();
        else if (const std::shared_ptr<Peer> device = a.device.lock())
            m_decoder.AccessBlockAnswered(*device, a.deviceBlock);
}

void Listener::ArmFlush()
{
    m_io->flush.expires_after(std::chrono::milliseconds(m_options.flushPeriodMs));
    m_io->flush.async_wait([this](const boost::system::error_code&) {
        if (m_shuttingDown.load())
            return;
        m_flushTicks.fetch_add(1, std::memory_order_relaxed);
        // Not re-armed when the queue has gone to sleep: its wake hook
        // arms the tick again with the next result.
        if (m_results.Flush(m_options.targetGone))
            ArmFlush();
    });
}

void Listener::ArmSupervision()
{
    m_io->supervision.expires_after(std::chrono::milliseconds(m_options.supervisionPeriodMs));
    m_io->supervision.async_wait([this](const boost::system::error_code&) {
        if (m_shuttingDown.load())
            return;
        m_supervisionTicks.fetch_add(1, std::memory_order_relaxed);
        Supervise();
        // Without devices there is nothing to watch: the next device added
        // arms the supervision again (WakeSupervision).
        {
            std::lock_guard<std::mutex> lock(m_mapMutex);
            if (m_active.empty()) {
                m_supervisionAsleep = true;
                return;
            }
        }
        ArmSupervision();
    });
}

void Listener::WakeSupervision()
{
    if (!m_supervisionAsleep || !m_options.supervisionTimer)
        return;
    m_supervisionAsleep = false;
    asio::post(m_io->io, [this] {
        if (!m_shuttingDown.load())
            ArmSupervision();
    });
}

std::vector<uint32_t> Listener::MulticastAdapters() const
{
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_multicastAdapters;
}

std::vector<uint32_t> Listener::OwnAddresses() const
{
    std::lock_guard<std::mutex> lock(m_addressMutex);
    return m_ownAddresses;
}

// --------------------------------------------------------------- datagrams

void Listener::ParseDatagram(const uint8_t* data, size_t size)
{
    auto drop = [this] { m_droppedDatagrams.fetch_add(1, std::memory_order_relaxed); };
    Header header;
    if (ParseHeader(data, size, header) != ParseResult::Ok)
        return drop();
    // A beacon or data change whose fields or records do not fit the bytes
    // received is dropped whole.
    if (header.kind == kKindBeacon) {
        Beacon b;
        if (ParseBeacon(data, size, b) != ParseResult::Ok)
            return drop();
    } else if (header.kind == kKindDataChange) {
        DataChange c;
        if (ParseDataChange(data, size, c) != ParseResult::Ok)
            return drop();
    }
    if (m_shuttingDown.load())
        return;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto it = m_active.find(header.deviceId);
        if (it != m_active.end())
            device = it->second;  // shared: stays valid if removed meanwhile
    }
    if (!device) {
        if (!HandleNew(header, data, size))
            drop();
        return;
    }
    // A known device's path is made once, not for each of its datagrams.
    auto cached = m_knownPaths.find(header.deviceId);
    if (cached == m_knownPaths.end())
        cached = m_knownPaths.emplace(header.deviceId, DevicePath(header.deviceId)).first;
    const gum::Path& path = cached->second;
    // Every functor of one datagram enters the queue together. Commands are
    // queued on the device only after the queue's mutex is released: a
    // command that ends at once (device offline) posts its result, which
    // takes that mutex again.
    std::vector<Pending> commands;
    {
        std::lock_guard<std::mutex> lock(m_results.Mutex());
        HandleKnown(device, header, data, size, path, commands);
    }
    for (Pending& p : commands)
        p.device->Queue(std::move(p.command));
}

bool Listener::HandleNew(const Header& header, const uint8_t* data, size_t size)
{
    // Only a beacon of a listed model with an address and a command port
    // creates a device. The device's name is interned (for the life of the
    // process) only once all of that is known: datagrams with made-up ids
    // must not grow the name table.
    if (header.kind != kKindBeacon)
        return false;
    Beacon beacon;
    if (ParseBeacon(data, size, beacon) != ParseResult::Ok)
        return false;
    const int model = ModelFromTypeCode(beacon.typeCode);
    if (model < 0 || beacon.address == 0 || beacon.commandPort == 0)
        return false;
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        if (m_shuttingDown.load() || m_pending.count(header.deviceId) ||
            m_active.count(header.deviceId))
            return false;  // one waiting to be added: all its datagrams are dropped
        // Each pending device has a worker and a socket: a flood of beacons
        // with new ids must not start them without bound.
        if (m_pending.size() >= m_options.maxPendingDevices) {
            m_refusedDevices.fetch_add(1, std::memory_order_relaxed);
            refused = true;
        }
    }
    if (refused) {
        if (!m_refusalLogged) {
            m_refusalLogged = true;
            wxLogWarning("%zu new amplifiers wait to be added; further ones are taken once those are added.",
                         m_options.maxPendingDevices);
        }
        return false;
    }
    // The device, its socket and its worker thread are made without the
    // map's lock: the GUI thread takes that lock for every device it adds,
    // and while 1,024 amplifiers found at once were made under it (about a
    // millisecond each) it was held for most of a second, in which hardly
    // any device could be added.
    const gum::Path path = DevicePath(header.deviceId);
    std::shared_ptr<Device> device = Device::Create(beacon.address, beacon.commandPort, model, path.GetLast(),
                                                    header.magic, m_options.deviceOptions);
    if (m_options.deviceMade)
        m_options.deviceMade(header.deviceId);
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        // Shutting down may have begun meanwhile.
        if (!m_shuttingDown.load() && !m_pending.count(header.deviceId) && !m_active.count(header.deviceId)) {
            m_pending[header.deviceId] = device;
            kept = true;
        }
    }
    if (!kept) {
        device->Stop();  // its worker holds a reference of its own
        return false;
    }
    if (m_builder) {
        {
            std::lock_guard<std::mutex> lock(m_builder->mutex);
            m_builder->jobs.push_back({m_builder->nextSerial++, header.deviceId, path, model});
        }
        m_builder->cond.notify_one();
    } else {
        EnqueueReady(header.deviceId, path, nullptr);
    }
    return true;
}

void Listener::BuildElements()
{
    platform::SetCurrentThreadName("sd-elements");
    std::unique_lock<std::mutex> lock(m_builder->mutex);
    for (;;) {
        m_builder->cond.wait(lock, [this] { return m_builder->stopping || !m_builder->jobs.empty(); });
        if (m_builder->stopping)
            return;
        Builder::Job job = std::move(m_builder->jobs.front());
        m_builder->jobs.pop_front();
        lock.unlock();
        // The templates are only read, so a copy may be made on any thread;
        // the element is the tree's once the GUI thread has inserted it.
        gum::ElementPtr element;
        if (job.model >= 0 && job.model < static_cast<int>(model::kDeviceModelCount))
            element = gum::Tree::CreateElement(job.path.GetLast().Text(),
                                               wxString::FromUTF8(model::kDeviceModels[job.model].key));
        lock.lock();
        if (m_builder->stopping)
            return;
        m_builder->built.emplace(job.serial, Ready{job.id, job.path, std::move(element)});
        for (auto it = m_builder->built.begin();
             it != m_builder->built.end() && it->first == m_builder->nextHandedOn;
             it = m_builder->built.erase(it), ++m_builder->nextHandedOn)
            EnqueueReady(it->second.id, it->second.path, std::move(it->second.element));
    }
}

void Listener::StopBuilder()
{
    if (!m_builder)
        return;
    {
        std::lock_guard<std::mutex> lock(m_builder->mutex);
        m_builder->stopping = true;
        m_builder->jobs.clear();
    }
    m_builder->cond.notify_all();
    for (std::thread& t : m_builder->threads)
        if (t.joinable())
            t.join();
    m_builder->built.clear();
}

namespace {
// Adds a device found: expected to take as long as the longest recent add.
// Adds the devices ready: expected to take as long as the longest recent add.
class AddDeviceCall : public CallFunctor {
public:
    AddDeviceCall(const int64_t& cost, std::function<void()> call)
        : CallFunctor(gum::DevicesPath, kFunctorFirst, std::move(call)), m_cost(cost) {}
    int64_t ExpectedMicros() const override { return m_cost; }

private:
    const int64_t& m_cost;  // the listener's, read in the GUI thread
};
}  // namespace

void Listener::EnqueueReady(uint64_t id, const gum::Path& path, gum::ElementPtr element)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_readyMutex);
        m_ready.push_back({id, path, std::move(element)});
        post = !m_addQueued;
        m_addQueued = true;
    }
    if (post)
        PostAddReady();
}

FunctorPtr Listener::MakeAddReady()
{
    return std::make_unique<AddDeviceCall>(m_addCostMicros, [this] { AddReadyDevices(); });
}

void Listener::PostAddReady() { m_results.PostFunctor(MakeAddReady()); }

void Listener::QueueAddressWrites(const gum::Path& path, uint32_t address, uint16_t port)
{
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("Settings/Network", "IP address"),
                                         FormatIPv4(address), TreeWriteMode::Force));
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("Settings/Network", "P2P RX port"),
                                         int(port), TreeWriteMode::Force));
}

void Listener::HandleKnown(const std::shared_ptr<Device>& device, const Header& header,
                           const uint8_t* data, size_t size, const gum::Path& path,
                           std::vector<Pending>& commands)
{
    device->SetMagic(header.magic);
    Beacon beacon;
    const bool isBeacon =
        header.kind == kKindBeacon && ParseBeacon(data, size, beacon) == ParseResult::Ok;

    if (!device->IsOnline() && isBeacon && beacon.address != 0 && beacon.commandPort != 0) {
        device->SetOnline(true);
        // Heard just now. Without this the supervision, still seeing the old
        // silence, took the device offline again before its first request
        // could be answered, and a returning device could stay away for as
        // long as that race kept being lost.
        device->Touch();
        device->SetConfigCounter(header.sequence);
        device->SetCounterAtOnline(header.sequence);
        m_decoder.DeviceCameOnline(*device);
        if (device->SetIP(beacon.address, beacon.commandPort))
            QueueAddressWrites(path, beacon.address, beacon.commandPort);
        commands.push_back({device, std::make_unique<get_firmware_version>(path, m_sink)});
    }
    if (isBeacon && device->IsOnline() && device->AccessLost())
        QueueLostAccessBlocks(*device, true);  // heard again: sent again
    if (device->IsOnline() && device->IsRegistrationPending())
        QueueBundle(device, path, header.generation, commands);
    if (!device->IsResponding() || device->IsRegistrationPending())
        return;

    device->Touch();
    const uint16_t protocol = header.ProtocolWord();
    if (header.kind == kKindDataChange) {
        if (device->IsSynchronising())
            return;
        DataChange change;
        if (ParseDataChange(data, size, change) != ParseResult::Ok || !change.Decodable())
            return;
        Decode(header.deviceId, device, path, change.records, change.recordsLength, protocol, GangGroupOf(path),
               false, commands);
    } else if (isBeacon) {
        if (header.sequence != device->ConfigCounter()) {
            if (device->IsSynchronising() && device->ConfigCounter() != device->CounterAtOnline() &&
                device->EndSynchronising())
                QueueCameOnline(path);
            device->SetConfigCounter(header.sequence);
            if (device->SetIP(beacon.address, beacon.commandPort))
                QueueAddressWrites(path, beacon.address, beacon.commandPort);
            m_results.QueueFunctor(
                MakeTreeWrite(path + gum::Path("About", "Locate"), beacon.locate));
        }
        if (beacon.header.length >= 32) {
            const bool initial =
                device->IsSynchronising() && device->ConfigCounter() != device->CounterAtOnline();
            Decode(header.deviceId, device, path, beacon.records, beacon.recordsLength, protocol,
                   initial ? -1 : GangGroupOf(path), initial, commands);
        }
    }
}

void Listener::QueueBundle(const std::shared_ptr<Device>& device, const gum::Path& path,
                           uint8_t generation, std::vector<Pending>& commands)
{
    device->Touch();
    device->SetRegistrationPending(false);
    device->SetSynchronising(true);
    // The supervision takes the device online all the same some time after
    // the heartbeat period, the bundle's last request, was answered.
    device->SetBundleAnsweredAt(Device::kNotAnswered);
    // The tree gets the amplifier's locks again, changed or not.
    m_decoder.DeviceCameOnline(*device);
    auto add = [&](CommandPtr c) { commands.push_back({device, std::move(c)}); };
    const gum::Path network = path + gum::Path("Settings/Network");
    const gum::Path environment = path + gum::Path("Settings/Environment");
    auto at = [](const gum::Path& element, const char* property) {
        return element.WithProperty(gum::Intern(property));
    };
    add(std::make_unique<get_mac_address>(at(network, "MAC address"), m_sink));
    add(std::make_unique<get_auto_ip>(at(network, "Auto-IP"), m_sink));
    add(std::make_unique<get_ip_mask>(at(network, "Subnet mask"), m_sink));
    add(std::make_unique<get_gateway>(at(network, "Gateway"), m_sink));
    add(std::make_unique<get_prop<float>>(0x207C, at(environment, "Temperature"), m_sink));
    add(std::make_unique<get_prop<float>>(0x207D, at(environment, "Humidity"), m_sink));
    const RegistrationTable table = TableFor(device->Model(), generation);
    if (!table.ids || table.count == 0)
        return;
    const int groups = GangGroupCount(device->Model());
    add(std::make_unique<IComm::registerprops>(table.ids->data(), static_cast<uint32_t>(table.count),
                                               static_cast<uint32_t>(groups > 0 ? groups : 0)));
    add(std::make_unique<IComm::setdcperiod>(50));
    add(std::make_unique<IComm::sethbperiod>(2000, /*endsBundle=*/true));
}

void Listener::Decode(uint64_t id, const std::shared_ptr<Device>& device, const gum::Path& path,
                      const uint8_t* records, size_t length, uint16_t protocolWord, int group,
                      bool initial, std::vector<Pending>& commands)
{
    if (length == 0)
        return;
    const uint16_t word = DecodingProtocolWord(protocolWord, device->FirmwareVersion());
    m_results.SetOrigin(id);
    if (m_options.decodeRecords) {
        m_options.decodeRecords(device, path, records, length, word, group, initial);
    } else {
        RecordArea area;
        area.device = device;
        area.devicePath = path;
        area.records = records;
        area.length = length;
        area.protocolWord = word;
        area.group = group;
        area.initial = initial;
        std::vector<CommandPtr> made;
        if (m_decodingAddressesVersion != m_ownAddressesVersion.load()) {
            std::lock_guard<std::mutex> lock(m_addressMutex);
            m_decodingAddresses = m_ownAddresses;
            m_decodingAddressesVersion = m_ownAddressesVersion.load();
        }
        m_decoder.HandleRecords(area, m_decodingAddresses, made);
        for (CommandPtr& c : made)
            commands.push_back({device, std::move(c)});
    }
    m_results.SetOrigin(0);
}

int Listener::GangGroupOf(const gum::Path& path) const
{
    if (!m_options.deviceGangGroup)
        return m_dispatch ? m_dispatch->DeviceGangGroupOf(path.GetLast()) : -1;
    gum::Path name;
    name.Append(path.GetLast());
    return m_options.deviceGangGroup(name);
}

// ------------------------------------------------------------- GUI thread

void Listener::AddReadyDevices()
{
    // Within a part of a batch, a bounded number of devices is added; the
    // rest wait for the next parts and batches, in the order they came. The
    // part's time is checked before each device with room for one more:
    // the first device of a part is added unless the part has spent its
    // time already, each further one only when the longest recent add still
    // fits.
    const bool bounded = m_results.ExecutingBatch() != 0;
    for (int added = 0;; ++added) {
        Ready next;
        {
            std::lock_guard<std::mutex> lock(m_readyMutex);
            if (m_ready.empty()) {
                m_addQueued = false;
                return;
            }
            const int64_t spent = SteadyMicros() - m_results.ExecutingSinceMicros();
            const int64_t cost = added == 0 ? 0 : m_addCostMicros;
            if (bounded && (added >= kMaxNewDevicesPerBatch || spent + cost >= kNewDevicesMicrosPerBatch))
                break;
            next = std::move(m_ready.front());
            m_ready.pop_front();
        }
        const int64_t start = SteadyMicros();
        AddPendingDevice(next.id, next.path, next.element);
        // The longest recent add, forgotten slowly (an eighth a device).
        const int64_t cost = SteadyMicros() - start;
        m_addCostMicros = std::max(cost, m_addCostMicros - m_addCostMicros / 8);
    }
    // More are ready: the next part of this batch goes on, or the next
    // batch when this one is done (the result stays queued). The devices
    // waiting have no results yet, so adding them ahead of the rest of the
    // batch reorders nothing.
    m_results.PostToNextPart(MakeAddReady());
}

void Listener::AddPendingDevice(uint64_t id, const gum::Path& path, const gum::ElementPtr& element)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto it = m_pending.find(id);
        if (it == m_pending.end())
            return;
        device = it->second;
        m_active[id] = device;
        m_pending.erase(it);
        WakeSupervision();
        device->SetOnline(true);
        device->Touch();
        device->Queue(std::make_unique<get_firmware_version>(path, m_sink));
    }
    bool added = false;
    if (m_options.addElement) {
        added = m_options.addElement(id, path, device->Model());
    } else if (element) {
        // An element left under that name (a device seen before) is reused.
        gum::Tree* tree = gum::Tree::Get();
        added = tree && (tree->InsertElement(GetLevel(), this, path.WithoutLast().ElementPath(), element) ||
                         ElementExists(path));
    } else {
        added = AddDeviceElement(path, device->Model());
    }
    if (!added)
        return;
    // Written through the listener itself: its own change handling does
    // not hear them.
    if (TreeWriter* w = GetTreeWriter()) {
        w->Write(this, path + gum::Path("About", "Device ID"), DeviceIdText(id),
                 TreeWriteMode::Set);
        w->Write(this, path + gum::Path("Settings/Network", "IP address"),
                 FormatIPv4(device->Address()), TreeWriteMode::Set);
        w->Write(this, path + gum::Path("Settings/Network", "P2P RX port"),
                 int(device->CommandPort()), TreeWriteMode::Set);
    }
    if (!m_options.addElement)
        Subscribe(path + gum::Path("*", "*", true));
}

bool Listener::AddDeviceElement(const gum::Path& path, ModelType model)
{
    if (model < 0 || model >= static_cast<int>(model::kDeviceModelCount))
        return false;
    // An element left under that name (a device seen before) is reused.
    return AddElement(path, wxString::FromUTF8(model::kDeviceModels[model].key)) ||
           ElementExists(path);
}

std::shared_ptr<Device> Listener::FindDevice(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto it = m_active.find(id);
    return it == m_active.end() ? nullptr : it->second;
}

bool Listener::IsPending(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_pending.count(id) != 0;
}

size_t Listener::ActiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_active.size();
}

size_t Listener::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_pending.size();
}

// ------------------------------------------------------------- supervision

void Listener::Supervise()
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const int64_t now = NowMicros();
    for (const auto& [id, device] : m_active) {
        EndOverdueSynchronising(id, *device, now);
        if (device->IsUpdateInProgress())
            continue;
        if (!device->IsOnline() && device->IsResponding())
            continue;
        const int64_t silence = now - device->LastHeard();
        if (silence < kOfflineAfterMicros)
            continue;  // also a last-heard time in the future
        PostOfflineResults(*device);
        device->SetOnline(false);
        device->SetResponding(false);
    }
}

void Listener::EndOverdueSynchronising(uint64_t id, Device& device, int64_t now)
{
    // An amplifier whose beacons never show the configuration change that
    // ends its synchronisation would stay in its first initialisation, its
    // reports unread, for as long as it runs: some time after it answered
    // its registration it is taken online as if they had.
    const int64_t answered = device.BundleAnsweredAt();
    if (!device.IsOnline() || !device.IsSynchronising() || answered == Device::kNotAnswered ||
        now - answered < m_options.synchronisingBoundMicros)
        return;
    std::lock_guard<std::mutex> lock(m_results.Mutex());
    if (!device.EndSynchronising())
        return;
    QueueCameOnline(DevicePath(id));
    wxLogWarning("Device %s showed no configuration change within %d s of its registration: taken online",
                 DeviceName(id), static_cast<int>(m_options.synchronisingBoundMicros / 1'000'000));
}

void Listener::QueueCameOnline(const gum::Path& path)
{
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Online"), true));
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "First init"), false));
    // After its reports of this synchronisation: the gang values changed
    // while it was away go to it.
    const uint64_t id = ParseDeviceId(path.GetLast().Text());
    m_results.QueueFunctor(std::make_unique<CallFunctor>(path.WithProperty(gum::Intern("Gang catch-up")),
                                                         kFunctorOrdinary, [this, id] {
                                                             if (m_dispatch)
                                                                 m_dispatch->DeviceBack(id);
                                                         }));
}

void Listener::PostOfflineResults(Device& device)
{
    const gum::Path path = model::DevicePath::MakeNode(device.NodeName());
    std::lock_guard<std::mutex> lock(m_results.Mutex());
    auto reset = [&](const gum::Path& element, const char* property, TreeValue type) {
        m_results.QueueFunctor(MakeTreeWrite(element + gum::Path("", property), std::move(type),
                                             TreeWriteMode::Reset));
    };
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Online"), false));
    for (int i = 0; i < device.Inputs(); ++i) {
        const gum::Path channel =
            path + gum::Path(wxString::Format("Audio/Inputs/In %c", char('A' + i)));
        for (const char* p : {"RMS", "Peak hold", "Peak"})
            reset(channel + gum::Path("Meter"), p, 0.0);
        for (const char* p : {"Meter In", "Meter Out", "Meter GR"})
            reset(channel + gum::Path("Compressor"), p, 0.0);
    }
    for (int o = 0; o < device.Outputs(); ++o) {
        const gum::Path channel = path + gum::Path(wxString::Format("Audio/Outputs/Out %d", o + 1));
        for (const char* p : {"RMS", "Peak hold", "Peak"})
            reset(channel + gum::Path("Meter"), p, 0.0);
        reset(channel + gum::Path("Limiter"), "Meter GR", 0.0);
        reset(channel + gum::Path("Limiter"), "Peak GR", false);
    }
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Locate"), false));
    QueueLostAccessBlocks(device, false);  // offline: given up
}

// ---------------------------------------------------------------- shutdown

void Listener::Shutdown()
{
    m_shuttingDown.store(true);
    m_accessAnswers->SetWake({});  // the I/O service goes with the listener
    StopBuilder();
    m_results.SetShuttingDown();
    // Every device, pending ones included, takes its shutdown; one latch
    // counts them down, and the wait is bounded.
    auto latch = std::make_shared<StopLatch>();
    ShutdownAllDevices(latch);
    std::vector<std::shared_ptr<Device>> devices;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        for (auto& kv : m_active)
            devices.push_back(kv.second);
        for (auto& kv : m_pending) {
            devices.push_back(kv.second);
            latch->Add();
            kv.second->QueueShutdown(latch);
        }
    }
    if (!latch->WaitFor(m_options.shutdownTimeoutMs))
        wxLogWarning("Not every device stopped in time");
    for (auto& d : devices)
        d->Stop();
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        m_active.clear();
        m_pending.clear();
    }
    devices.clear();
    // Stop the listener thread, then close the socket it used.
    asio::post(m_io->io, [io = &m_io->io] { io->stop(); });
    m_io->io.stop();
    if (m_thread.joinable())
        m_thread.join();
    if (m_io->socket.is_open()) {
        LeaveMulticastGroup();
        boost::system::error_code ignored;
        m_io->socket.shutdown(asio::socket_base::shutdown_both, ignored);
        m_io->socket.close(ignored);
    }
}

}  // namespace IComm
