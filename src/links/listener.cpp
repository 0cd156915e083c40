// The listener's core: its construction and wiring, the process-wide
// instance, the listener thread and its result hand-over, the datagram
// handling, the devices' elements in the tree and the shut-down. Its parts:
//   discovery_socket.h     the socket, the multicast group and the adapters
//   device_registry.h      devices found, added and supervised; removal
//   element_builder.h      the threads that build the elements of devices found
//                          (the registry's)
//   access_blocks.h        access blocks sent, resent and refused; notices
//   dispatch.cpp           tree changes made into device commands
//   device_services.h      the operations and preset transfers of the panes
#include "links/listener.h"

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

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/log.h>

#include <chrono>

namespace IComm {

namespace asio = boost::asio;

// The listener thread's I/O service and the hand-over's timer: used only by
// the listener thread.
struct Listener::Io {
    asio::io_context io;
    asio::steady_timer flush{io};
};

namespace {

std::atomic<Listener*> g_instance{nullptr};

}  // namespace

std::vector<AdapterChoice> AdaptersFromTree(const gum::Proxy& reader)
{
    std::vector<AdapterChoice> out;
    gum::Tree* tree = gum::Tree::Get();
    wxArrayString names;
    const gum::Path& adapters = kPathLocalNetworkAdapters;
    if (!tree || !reader.GetElementNames(adapters + gum::Path("*"), names))
        return out;
    for (const wxString& name : names) {
        gum::Path element = adapters;
        element.Append(gum::Intern(name));
        bool comm = false;
        wxString address;
        if (!gum::GuardedGet<bool>(tree, reader.GetLevel(), element.WithProperty(gum::Intern("Comm")),
                                   &gum::Property::GetValue, comm) ||
            !comm)
            continue;
        if (gum::GuardedGet<wxString>(tree, reader.GetLevel(),
                                      element.WithProperty(gum::Intern("IP address")),
                                      &gum::Property::GetValue, address))
            out.push_back({address.ToStdString(), true});
    }
    return out;
}

wxString FormatIPv4Bytes(const uint8_t bytes[4])
{
    return wxString::Format("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

Listener::CommProxy::CommProxy()
{
    SetLevel(kLevel);
}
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
    DeviceRegistry::Options devices;
    devices.deviceOptions = m_options.deviceOptions;
    devices.clockMicros = m_options.clockMicros;
    devices.maxPendingDevices = m_options.maxPendingDevices;
    devices.synchronisingBoundMicros = m_options.synchronisingBoundMicros;
    devices.supervisionPeriodMs = m_options.supervisionPeriodMs;
    devices.supervisionTimer = m_options.supervisionTimer;
    // With an addElement hook the listener builds no elements.
    devices.buildElements = !m_options.addElement;
    devices.deviceMade = m_options.deviceMade;
    DeviceRegistry::Hooks deviceHooks;
    deviceHooks.addToTree = [this](uint64_t id, const gum::Path& path, const std::shared_ptr<Device>& device,
                                   const gum::ElementPtr& element) { AddToTree(id, path, device, element); };
    deviceHooks.wentOffline = [this](Device& device) { m_access->QueueLostAccessBlocks(device, false); };
    deviceHooks.deviceBack = [this](uint64_t id) {
        if (m_dispatch)
            m_dispatch->DeviceBack(id);
    };
    m_registry = std::make_unique<DeviceRegistry>(m_io->io, m_results, m_sink, m_shuttingDown,
                                                  std::move(devices), std::move(deviceHooks));
    m_decoder.SetMeteringThinning(kUnselectedMeteringPeriodMicros, m_options.clockMicros);
    AccessBlocks::Hooks access;
    access.reader = this;
    access.withActiveDevice = [this](uint64_t id,
                                     const std::function<void(const std::shared_ptr<Device>&)>& use) {
        m_registry->WithActiveDevice(id, use);
    };
    access.callAfter = m_options.callAfter;
    access.deviceAccessBlock = m_options.deviceAccessBlock;
    m_access = std::make_unique<AccessBlocks>(m_results, m_accessAnswers, std::move(access));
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
    DiscoverySocket::Options socket;
    socket.port = m_options.port;
    socket.bindAddress = m_options.bindAddress;
    socket.multicastGroup = m_options.multicastGroup;
    if (m_options.adapters)
        socket.adapters = m_options.adapters();
    socket.watchAdapters = m_options.watchAdapters;
    socket.adapterPollMs = m_options.adapterPollMs;
    DiscoverySocket::Hooks socketHooks;
    socketHooks.datagram = [this](const uint8_t* data, size_t size) {
        m_accessAnswers->Read(size);
        ParseDatagram(data, size);
        m_receivedDatagrams.fetch_add(1, std::memory_order_relaxed);
    };
    socketHooks.received = [this] {
        if (m_accessAnswers->Waiting())
            TakeInAccessAnswers();
    };
    socketHooks.opened = [this] { SocketOpened(); };
    socketHooks.waiting = [this] { ArmFlush(); };
    if (m_options.adapterNotice)
        socketHooks.notice = [this](const wxString& notice) {
            m_results.PostFunctor(std::make_unique<CallFunctor>(
                gum::Path(), kFunctorOrdinary, [tell = m_options.adapterNotice, notice] { tell(notice); }));
        };
    m_discovery = std::make_unique<DiscoverySocket>(m_io->io, m_shuttingDown, std::move(socket),
                                                    std::move(socketHooks));
    // The flush tick sleeps while the queue has nothing to do; a result
    // queued meanwhile (any thread) restarts it in the listener thread.
    m_results.SetWake([this] {
        asio::post(m_io->io, [this] {
            if (!m_shuttingDown.load())
                ArmFlush();
        });
    });
    DeviceServices::Hooks services;
    services.findDevice = [this](const wxString& name) { return FindDevice(name); };
    services.clearGanging = [this](const std::shared_ptr<Device>& device) { ClearGanging(device); };
    services.changeSent = [sent = m_sentChanges, answers = m_accessAnswers](
                              uint64_t device, std::vector<uint32_t> ids, DeviceCommand& last) {
        FollowSentChange(sent, answers, device, std::move(ids), last);
    };
    m_services = std::make_unique<DeviceServices>(m_results, *this, std::move(services));
    m_thread = std::thread([this] { Run(); });
}

Listener::~Listener()
{
    Shutdown();
    if (m_installedWriter && GetTreeWriter() == m_installedWriter.get())
        SetTreeWriter(nullptr);
}

void Listener::OnPropertyChanged(const gum::Path& path)
{
    DispatchChange(path);
}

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

Listener* Listener::Instance()
{
    return g_instance.load();
}

void Listener::OnNetworkEvent(NetworkEvent& event)
{
    if (g_instance.load() == this)
        m_results.HandleEvent(event);
}

int64_t Listener::NowMicros() const
{
    return m_options.clockMicros();
}

wxString Listener::DeviceName(uint64_t id)
{
    return DeviceElementName(id);
}

wxString Listener::DeviceIdText(uint64_t id)
{
    return wxString::Format("%llX", static_cast<unsigned long long>(id));
}

gum::Path Listener::DevicePath(uint64_t id)
{
    return DeviceElementPath(id);
}

// ----------------------------------------------------------------- devices

void Listener::AddReadyDevices()
{
    m_registry->AddReadyDevices();
}

void Listener::Supervise()
{
    m_registry->Supervise();
}

std::shared_ptr<Device> Listener::FindDevice(uint64_t id) const
{
    return m_registry->FindDevice(id);
}

std::shared_ptr<Device> Listener::FindDevice(const wxString& name) const
{
    gum::Path p;
    p.Append(gum::Intern(name));
    const gum::Path resolved = p.Resolved();
    return FindDevice(ParseDeviceId(resolved.GetLast().Text()));
}

bool Listener::IsPending(uint64_t id) const
{
    return m_registry->IsPending(id);
}

size_t Listener::ActiveCount() const
{
    return m_registry->ActiveCount();
}

size_t Listener::PendingCount() const
{
    return m_registry->PendingCount();
}

void Listener::ShutdownAllDevices(const std::shared_ptr<StopLatch>& latch)
{
    m_registry->ShutdownAllDevices(latch);
}

void Listener::AddToTree(uint64_t id, const gum::Path& path, const std::shared_ptr<Device>& device,
                         const gum::ElementPtr& element)
{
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
        w->Write(this, path + gum::Path("About", "Device ID"), DeviceIdText(id), TreeWriteMode::Set);
        w->Write(this, path + gum::Path("Settings/Network", "IP address"), FormatIPv4(device->Address()),
                 TreeWriteMode::Set);
        w->Write(this, path + gum::Path("Settings/Network", "P2P RX port"), int(device->CommandPort()),
                 TreeWriteMode::Set);
    }
    if (!m_options.addElement)
        Subscribe(path + gum::Path("*", "*", true));
}

bool Listener::AddDeviceElement(const gum::Path& path, ModelType model)
{
    if (model < 0 || model >= static_cast<int>(model::kDeviceModelCount))
        return false;
    // An element left under that name (a device seen before) is reused.
    return AddElement(path, wxString::FromUTF8(model::kDeviceModels[model].key)) || ElementExists(path);
}

void Listener::RemoveDevice(const gum::Path& devicePath)
{
    const gum::Path resolved = devicePath.Resolved();
    m_registry->Remove(ParseDeviceId(resolved.GetLast().Text()), resolved.GetLast());
    Unsubscribe(devicePath + gum::Path("*", "*", true));
    if (gum::Tree* tree = gum::Tree::Get())
        gum::GuardedSet<bool>(tree, GetLevel(), this, devicePath + gum::Path("About", "Online"),
                              &gum::Property::SetValue, false);
    RemoveElement(devicePath);
}

// ------------------------------------------------------------------ thread

void Listener::Run()
{
    platform::SetCurrentThreadName("sd-listener");
    if (!m_discovery->Start())
        return;  // inert
    // Handlers run here until the destructor stops the I/O service; an
    // exception from one of them is logged and the loop goes on.
    while (!m_shuttingDown.load()) {
        try {
            m_io->io.run();
            break;
        } catch (const std::exception& e) {
            wxLogWarning("Listener: %s", wxString::FromUTF8(e.what()));
        }
    }
}

void Listener::SocketOpened()
{
    m_accessAnswers->SetSocketCapacity(m_discovery->ReceiveCapacity());
    // An answer noted while the listener waits for datagrams is looked at
    // at once.
    m_accessAnswers->SetWake([this] {
        asio::post(m_io->io, [this] {
            if (!m_shuttingDown.load())
                TakeInAccessAnswers();
        });
    });
    // A listener that waited for an adapter has its hand-over going
    // already (re-arming it would cut the wait short).
    if (m_io->flush.expiry() == asio::steady_timer::time_point())
        ArmFlush();
    m_registry->StartSupervision();
}

Listener::State Listener::WaitUntilStarted(uint32_t timeoutMs)
{
    return m_discovery->WaitUntilStarted(timeoutMs);
}

void Listener::TakeInAccessAnswers()
{
    const auto socketEmpty = [this] { return m_discovery->Drained(); };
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

std::vector<uint32_t> Listener::MulticastAdapters() const
{
    return m_discovery->MulticastAdapters();
}

std::vector<uint32_t> Listener::OwnAddresses() const
{
    return m_discovery->OwnAddresses();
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
    // Shared: stays valid if removed meanwhile.
    const std::shared_ptr<Device> device = m_registry->FindDevice(header.deviceId);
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
    return m_registry->AddFound(header.deviceId, beacon.address, beacon.commandPort, model, header.magic);
}

void Listener::QueueAddressWrites(const gum::Path& path, uint32_t address, uint16_t port)
{
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("Settings/Network", "IP address"),
                                         FormatIPv4(address), TreeWriteMode::Force));
    m_results.QueueFunctor(
        MakeTreeWrite(path + gum::Path("Settings/Network", "P2P RX port"), int(port), TreeWriteMode::Force));
}

void Listener::HandleKnown(const std::shared_ptr<Device>& device, const Header& header, const uint8_t* data,
                           size_t size, const gum::Path& path, std::vector<Pending>& commands)
{
    device->SetMagic(header.magic);
    Beacon beacon;
    const bool isBeacon = header.kind == kKindBeacon && ParseBeacon(data, size, beacon) == ParseResult::Ok;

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
        m_access->QueueLostAccessBlocks(*device, true);  // heard again: sent again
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
        Decode(header.deviceId, device, path, change.records, change.recordsLength, protocol,
               GangGroupOf(path), false, commands);
    } else if (isBeacon) {
        if (header.sequence != device->ConfigCounter()) {
            if (device->IsSynchronising() && device->ConfigCounter() != device->CounterAtOnline() &&
                device->EndSynchronising())
                m_registry->QueueCameOnline(path);
            device->SetConfigCounter(header.sequence);
            if (device->SetIP(beacon.address, beacon.commandPort))
                QueueAddressWrites(path, beacon.address, beacon.commandPort);
            m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Locate"), beacon.locate));
        }
        if (beacon.header.length >= 32) {
            const bool initial =
                device->IsSynchronising() && device->ConfigCounter() != device->CounterAtOnline();
            Decode(header.deviceId, device, path, beacon.records, beacon.recordsLength, protocol,
                   initial ? -1 : GangGroupOf(path), initial, commands);
        }
    }
}

void Listener::QueueBundle(const std::shared_ptr<Device>& device, const gum::Path& path, uint8_t generation,
                           std::vector<Pending>& commands)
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
                      const uint8_t* records, size_t length, uint16_t protocolWord, int group, bool initial,
                      std::vector<Pending>& commands)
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
        m_discovery->CopyOwnAddresses(m_decodingAddresses, m_decodingAddressesVersion);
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

// ------------------------------------------------------------ access flags

std::vector<uint8_t> Listener::GetDeviceAccessFlags(const gum::Path& device)
{
    return m_access->GetDeviceAccessFlags(device);
}

std::vector<uint8_t> Listener::GetPresetAccessFlags(const gum::Path& device)
{
    return m_access->GetPresetAccessFlags(device);
}

void Listener::OnElementChanged(const gum::Path& path)
{
    m_access->OnElementChanged(path);
}

void Listener::SendPendingAccessBlocks()
{
    m_access->SendPendingAccessBlocks();
}

// ---------------------------------------------------- services of the panes

void Listener::SetDateTime(const wxString& device, const DateTime& when)
{
    m_services->SetDateTime(device, when);
}

void Listener::SetSnmpHost(const wxString& device, uint32_t host, bool enable)
{
    m_services->SetSnmpHost(device, host, enable);
}

void Listener::SetNetwork(const wxString& device, const NetworkConfig& config)
{
    m_services->SetNetwork(device, config);
}

void Listener::SetCategoryName(const wxString& device, uint32_t category, const wxString& text)
{
    m_services->SetCategoryName(device, category, text);
}

void Listener::DeletePreset(const wxString& device, uint32_t category, uint32_t preset)
{
    m_services->DeletePreset(device, category, preset);
}

void Listener::SavePreset(const wxString& device, uint32_t category, uint32_t preset, const wxString& name,
                          const wxString& description)
{
    m_services->SavePreset(device, category, preset, name, description);
}

void Listener::RequestFirCoefficients(const gum::Path& devicePath)
{
    m_services->RequestFirCoefficients(devicePath);
}

void Listener::RequestAllPresetInfo(const wxString& device)
{
    m_services->RequestAllPresetInfo(device);
}

void Listener::RequestPresetInfo(const wxString& device, uint32_t category, uint32_t preset)
{
    m_services->RequestPresetInfo(device, category, preset);
}

void Listener::RecallPreset(const wxString& device, uint32_t category, uint32_t preset, bool mute)
{
    m_services->RecallPreset(device, category, preset, mute);
}

bool Listener::StartFirmwareUpdate(const wxString& device, FirmwareJobDescription job,
                                   ProgressCallback progress, bool factoryMode)
{
    return m_services->StartFirmwareUpdate(device, std::move(job), std::move(progress), factoryMode);
}

std::vector<uint8_t> Listener::GetPresetFile(const wxString& device, uint32_t category, uint32_t preset)
{
    return m_services->GetPresetFile(device, category, preset);
}

bool Listener::PutPresetFile(const wxString& device, uint32_t category, uint32_t preset, const uint8_t* bytes,
                             size_t count, const std::function<void(int)>& progress)
{
    return m_services->PutPresetFile(device, category, preset, bytes, count, progress);
}

// ---------------------------------------------------------------- shutdown

void Listener::Shutdown()
{
    m_shuttingDown.store(true);
    m_accessAnswers->SetWake({});  // the I/O service goes with the listener
    m_registry->StopBuilding();
    m_results.SetShuttingDown();
    m_registry->StopAllDevices(m_options.shutdownTimeoutMs);
    // Stop the listener thread, then close the socket it used.
    asio::post(m_io->io, [io = &m_io->io] { io->stop(); });
    m_io->io.stop();
    if (m_thread.joinable())
        m_thread.join();
    m_discovery->Close();
}

}  // namespace IComm
