// The listener's devices: those found wait (pending) until the GUI thread
// adds them to the active map (and, through the hooks, their elements to
// the tree); the supervision takes silent ones offline; lookup and removal
// of the active ones.
#include "links/device_registry.h"

#include "links/change_dispatch.h"
#include "links/element_builder.h"

#include "protocol/clock.h"
#include "protocol/functors.h"
#include "protocol/requests.h"
#include "protocol/treewrite.h"
#include "gum/utils.h"
#include "model/device_path.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <wx/log.h>

#include <algorithm>
#include <chrono>

namespace IComm {

namespace asio = boost::asio;

namespace {
// Adds the devices ready: expected to take as long as the longest recent add.
class AddDeviceCall : public CallFunctor {
public:
    AddDeviceCall(const int64_t& cost, std::function<void()> call)
        : CallFunctor(gum::DevicesPath, kFunctorFirst, std::move(call)),
          m_cost(cost)
    {}
    int64_t ExpectedMicros() const override { return m_cost; }

private:
    const int64_t& m_cost;  // the registry's, read in the GUI thread
};
}  // namespace

wxString DeviceElementName(uint64_t id)
{
    return wxString::Format("0x%llx", static_cast<unsigned long long>(id));
}

gum::Path DeviceElementPath(uint64_t id)
{
    return model::DevicePath::MakeNode(gum::Intern(DeviceElementName(id)));
}

struct DeviceRegistry::Timer {
    explicit Timer(asio::io_context& io) : supervision(io) {}
    asio::steady_timer supervision;
};

DeviceRegistry::DeviceRegistry(asio::io_context& io, FunctorQueue& results, SinkPtr sink,
                               const std::atomic<bool>& shuttingDown, Options options, Hooks hooks)
    : m_io(io),
      m_results(results),
      m_sink(std::move(sink)),
      m_shuttingDown(shuttingDown),
      m_options(std::move(options)),
      m_hooks(std::move(hooks)),
      m_timer(std::make_unique<Timer>(io))
{
    if (m_options.buildElements)
        m_builder = std::make_unique<ElementBuilder>(
            [this](uint64_t id, const gum::Path& path, gum::ElementPtr element) {
                EnqueueReady(id, path, std::move(element));
            });
}

DeviceRegistry::~DeviceRegistry() = default;

// ------------------------------------------------------------ devices found

bool DeviceRegistry::AddFound(uint64_t id, uint32_t address, uint16_t commandPort, ModelType model,
                              uint32_t magic)
{
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        if (m_shuttingDown.load() || m_pending.count(id) || m_active.count(id))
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
    const gum::Path path = DeviceElementPath(id);
    std::shared_ptr<Device> device =
        Device::Create(address, commandPort, model, path.GetLast(), magic, m_options.deviceOptions);
    if (m_options.deviceMade)
        m_options.deviceMade(id);
    bool kept = false;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        // Shutting down may have begun meanwhile.
        if (!m_shuttingDown.load() && !m_pending.count(id) && !m_active.count(id)) {
            m_pending[id] = device;
            kept = true;
        }
    }
    if (!kept) {
        device->Stop();  // its worker holds a reference of its own
        return false;
    }
    if (m_builder)
        m_builder->Add(id, path, model);
    else
        EnqueueReady(id, path, nullptr);
    return true;
}

void DeviceRegistry::EnqueueReady(uint64_t id, const gum::Path& path, gum::ElementPtr element)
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

FunctorPtr DeviceRegistry::MakeAddReady()
{
    return std::make_unique<AddDeviceCall>(m_addCostMicros, [this] { AddReadyDevices(); });
}

void DeviceRegistry::PostAddReady()
{
    m_results.PostFunctor(MakeAddReady());
}

// ------------------------------------------------------------- GUI thread

void DeviceRegistry::AddReadyDevices()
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

void DeviceRegistry::AddPendingDevice(uint64_t id, const gum::Path& path, const gum::ElementPtr& element)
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
    if (m_hooks.addToTree)
        m_hooks.addToTree(id, path, device, element);
}

// ------------------------------------------------------------------ lookup

std::shared_ptr<Device> DeviceRegistry::FindDevice(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return FindActive(id);
}

std::shared_ptr<Device> DeviceRegistry::FindActive(uint64_t id) const
{
    const auto it = m_active.find(id);
    return it == m_active.end() ? nullptr : it->second;
}

void DeviceRegistry::WithActiveDevice(uint64_t id,
                                      const std::function<void(const std::shared_ptr<Device>&)>& use) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto it = m_active.find(id);
    if (it != m_active.end())
        use(it->second);
}

void DeviceRegistry::WithActiveDevices(const std::vector<uint64_t>& ids,
                                       const std::function<void(const std::shared_ptr<Device>&)>& use) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    for (const uint64_t id : ids) {
        const auto it = m_active.find(id);
        if (it != m_active.end())
            use(it->second);
    }
}

bool DeviceRegistry::IsPending(uint64_t id) const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_pending.count(id) != 0;
}

size_t DeviceRegistry::ActiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_active.size();
}

size_t DeviceRegistry::PendingCount() const
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    return m_pending.size();
}

// ------------------------------------------------------------- supervision

void DeviceRegistry::StartSupervision()
{
    if (m_options.supervisionTimer)
        ArmSupervision();
}

void DeviceRegistry::ArmSupervision()
{
    m_timer->supervision.expires_after(std::chrono::milliseconds(m_options.supervisionPeriodMs));
    m_timer->supervision.async_wait([this](const boost::system::error_code&) {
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

void DeviceRegistry::WakeSupervision()
{
    if (!m_supervisionAsleep || !m_options.supervisionTimer)
        return;
    m_supervisionAsleep = false;
    asio::post(m_io, [this] {
        if (!m_shuttingDown.load())
            ArmSupervision();
    });
}

void DeviceRegistry::Supervise()
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const int64_t now = m_options.clockMicros();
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

void DeviceRegistry::EndOverdueSynchronising(uint64_t id, Device& device, int64_t now)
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
    QueueCameOnline(DeviceElementPath(id));
    wxLogWarning("Device %s showed no configuration change within %d s of its registration: taken online",
                 DeviceElementName(id), static_cast<int>(m_options.synchronisingBoundMicros / 1'000'000));
}

void DeviceRegistry::QueueCameOnline(const gum::Path& path)
{
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Online"), true));
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "First init"), false));
    // After its reports of this synchronisation: the gang values changed
    // while it was away go to it.
    const uint64_t id = ParseDeviceId(path.GetLast().Text());
    m_results.QueueFunctor(std::make_unique<CallFunctor>(path.WithProperty(gum::Intern("Gang catch-up")),
                                                         kFunctorOrdinary, [this, id] {
                                                             if (m_hooks.deviceBack)
                                                                 m_hooks.deviceBack(id);
                                                         }));
}

void DeviceRegistry::PostOfflineResults(Device& device)
{
    const gum::Path path = model::DevicePath::MakeNode(device.NodeName());
    std::lock_guard<std::mutex> lock(m_results.Mutex());
    auto reset = [&](const gum::Path& element, const char* property, TreeValue type) {
        m_results.QueueFunctor(
            MakeTreeWrite(element + gum::Path("", property), std::move(type), TreeWriteMode::Reset));
    };
    m_results.QueueFunctor(MakeTreeWrite(path + gum::Path("About", "Online"), false));
    for (int i = 0; i < device.Inputs(); ++i) {
        const gum::Path channel = path + gum::Path(wxString::Format("Audio/Inputs/In %c", char('A' + i)));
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
    if (m_hooks.wentOffline)
        m_hooks.wentOffline(device);  // its lost access blocks: given up
}

// ------------------------------------------------------ removal, shutdown

void DeviceRegistry::Remove(uint64_t id, gum::PathName node)
{
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto it = m_active.find(id);
        // Only the device of this very element: a virtual device's name may
        // read as some id too.
        if (it != m_active.end() && it->second->NodeName() == node) {
            device = it->second;
            m_active.erase(it);
        }
    }
    // Stopped outside the map's mutex: the listener thread goes on meanwhile
    // and finds the device gone.
    if (device)
        device->Stop();
}

void DeviceRegistry::ShutdownAllDevices(const std::shared_ptr<StopLatch>& latch)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    for (auto& [id, device] : m_active) {
        latch->Add();
        device->QueueShutdown(latch);
    }
}

void DeviceRegistry::StopBuilding()
{
    if (m_builder)
        m_builder->Stop();
}

void DeviceRegistry::StopAllDevices(uint32_t timeoutMs)
{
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
    if (!latch->WaitFor(timeoutMs))
        wxLogWarning("Not every device stopped in time");
    for (auto& d : devices)
        d->Stop();
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        m_active.clear();
        m_pending.clear();
    }
    devices.clear();
}

}  // namespace IComm
