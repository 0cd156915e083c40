// The listener's devices: those found wait (pending) until the GUI thread
// adds them, with their elements, to the active map and the tree; the
// supervision takes silent ones offline; lookup, clearing ganging and
// removal of the active ones.
#include "links/listener.h"

#include "protocol/clock.h"
#include "protocol/functors.h"
#include "protocol/requests.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/pathgroups.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_model.h"
#include "model/device_path.h"
#include "model/names.h"

#include <wx/log.h>

#include <algorithm>

namespace IComm {

namespace {
// Adds a device found: expected to take as long as the longest recent add.
// Adds the devices ready: expected to take as long as the longest recent add.
class AddDeviceCall : public CallFunctor {
public:
    AddDeviceCall(const int64_t& cost, std::function<void()> call)
        : CallFunctor(gum::DevicesPath, kFunctorFirst, std::move(call)),
          m_cost(cost)
    {}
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

void Listener::PostAddReady()
{
    m_results.PostFunctor(MakeAddReady());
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
    m_access->QueueLostAccessBlocks(device, false);  // offline: given up
}

// ------------------------------------------------------------------ lookup

std::shared_ptr<Device> Listener::FindDevice(const wxString& name) const
{
    gum::Path p;
    p.Append(gum::Intern(name));
    const gum::Path resolved = p.Resolved();
    return FindDevice(ParseDeviceId(resolved.GetLast().Text()));
}

// ------------------------------------------------------- ganging, removal

void Listener::ClearGanging(const std::shared_ptr<Device>& device)
{
    if (!device)
        return;
    const gum::PathGroups& groups = m_dispatch->DeviceGangs();
    gum::Path own;
    own.Append(device->NodeName());
    const int32_t g = gum::FindPathGroup(groups, own);
    if (g < 0) {
        device->ClearGanging();
    } else {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        for (const gum::Path& member : groups[static_cast<size_t>(g)]) {
            const auto& c = member.GetComponents();
            gum::Path first;
            if (!c.empty())
                first.Append(c.front());
            const gum::Path resolved = first.Resolved();
            const uint64_t id = ParseDeviceId(resolved.GetLast().Text());
            const auto it = m_active.find(id);
            if (it != m_active.end())
                it->second->ClearGanging();
        }
    }
    RefreshGangingPanel(*this);
}

void Listener::RemoveDevice(const gum::Path& devicePath)
{
    const uint64_t id = ParseDeviceId(devicePath.Resolved().GetLast().Text());
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto it = m_active.find(id);
        // Only the device of this very element: a virtual device's name may
        // read as some id too.
        if (it != m_active.end() && it->second->NodeName() == devicePath.Resolved().GetLast()) {
            device = it->second;
            m_active.erase(it);
        }
    }
    // Stopped outside the map's mutex: the listener thread goes on meanwhile
    // and finds the device gone.
    if (device)
        device->Stop();
    Unsubscribe(devicePath + gum::Path("*", "*", true));
    if (gum::Tree* tree = gum::Tree::Get())
        gum::GuardedSet<bool>(tree, GetLevel(), this, devicePath + gum::Path("About", "Online"),
                              &gum::Property::SetValue, false);
    RemoveElement(devicePath);
}

void Listener::ShutdownAllDevices(const std::shared_ptr<StopLatch>& latch)
{
    std::lock_guard<std::mutex> lock(m_mapMutex);
    for (auto& [id, device] : m_active) {
        latch->Add();
        device->QueueShutdown(latch);
    }
}

}  // namespace IComm
