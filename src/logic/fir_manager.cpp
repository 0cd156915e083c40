#include "logic/fir_manager.h"

#include "protocol/functors.h"
#include "links/listener.h"
#include "protocol/requests.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/device_path.h"
#include "model/names.h"

#include <optional>

namespace {

const wxString kVirtualPrefix = "Virtual";


// A device node is virtual when its name starts with "Virtual".
bool IsVirtualNode(const gum::Path& deviceNode)
{
    return gum::ResolveName(deviceNode.GetLast()).Text().StartsWith(kVirtualPrefix);
}

// The property watched for a device node: the sample rate of a virtual
// device, the status counters of an amplifier.
gum::Path WatchedPath(const gum::Path& deviceNode)
{
    if (IsVirtualNode(deviceNode))
        return deviceNode + kPathSettingsAudioSyncSampleRate;
    gum::Path path = deviceNode;
    path.Append(kNamePresets);
    path.SetProperty(kNameStatusCounters);
    return path;
}

// The device id a node name stands for: its leading hexadecimal digits,
// after an optional "0x" (the listener names nodes "0x1f"); 0 when there
// are none, as the device links read names. None beyond 64 bits.
std::optional<uint64_t> DeviceIdOf(gum::PathName name)
{
    wxString text = gum::ResolveName(name).Text();
    if (text.StartsWith("0x") || text.StartsWith("0X"))
        text.erase(0, 2);
    uint64_t id = 0;
    for (const wxUniChar c : text) {
        const wxUint32 u = c.GetValue();
        uint64_t v = 0;
        if (u >= '0' && u <= '9')
            v = u - '0';
        else if (u >= 'a' && u <= 'f')
            v = u - 'a' + 10;
        else if (u >= 'A' && u <= 'F')
            v = u - 'A' + 10;
        else
            break;
        if (id >> 60 != 0)
            return std::nullopt;
        id = id << 4 | v;
    }
    return id;
}

// The active device link of a device node, or null (a virtual device, a
// device not yet added or already removed).
std::shared_ptr<IComm::Device> FindDevice(const IComm::Listener& listener, gum::PathName name)
{
    const std::optional<uint64_t> id = DeviceIdOf(name);
    return id ? listener.FindDevice(*id) : nullptr;
}

// Queues one FIR read per output of the device at `deviceNode`; each is
// kept in the queue beside any read still waiting (they carry the same
// queue key). The replies are written into the tree through the listener's
// result queue.
void RequestFirCoefficients(IComm::Listener& listener, IComm::Device& device, const gum::Path& deviceNode)
{
    auto sink = std::make_shared<IComm::FunctorSink>(listener.Results());
    for (int k = 0; k < device.Outputs(); ++k)
        device.Queue(std::make_unique<IComm::get_fir>(deviceNode, static_cast<uint32_t>(k), sink));
}

}  // namespace

FirManager::FirManager(IComm::Listener* listener) : m_listener(listener)
{
    Subscribe(model::DevicePath::MakeNode(gum::WildcardName()));
}

FirManager::~FirManager() = default;

IComm::Listener* FirManager::Listener() const
{
    return m_listener != nullptr ? m_listener : IComm::Listener::Instance();
}

void FirManager::OnElementAdded(const gum::Path& path)
{
    if (model::DevicePath(path).IsNode())
        Subscribe(WatchedPath(path));
}

void FirManager::OnElementRemoved(const gum::Path& path)
{
    if (model::DevicePath(path).IsNode())
        Unsubscribe(WatchedPath(path));
}

void FirManager::OnPropertyChanged(const gum::Path& path)
{
    const gum::Path device = model::DevicePath(path).NodePath();
    if (device.IsRoot())
        return;
    const gum::PathName property = path.GetProperty();
    if (property == kNameStatusCounters)
        RefreshCoefficients(device);
    else if (property == kPathSettingsAudioSyncSampleRate.GetProperty())
        DisableFirFilters(device);
}

void FirManager::RefreshCoefficients(const gum::Path& deviceNode)
{
    IComm::Listener* listener = Listener();
    if (listener == nullptr)
        return;
    const std::shared_ptr<IComm::Device> device = FindDevice(*listener, deviceNode.GetLast());
    // Both fields are atomics that the device's worker and the listener
    // thread write.
    if (!device || !device->IsResponding())
        return;
    if ((device->FirmwareVersion() & 0x7FFFFFFF) <= kLastFirmwareWithoutFirRead)
        return;
    RequestFirCoefficients(*listener, *device, deviceNode);
}

void FirManager::DisableFirFilters(const gum::Path& deviceNode)
{
    gum::Tree* tree = gum::Tree::Get();
    if (tree == nullptr)
        return;
    // Outputs the model does not have are skipped: their property is missing.
    for (const gum::Path& output : kPathOut) {
        gum::Path enable = deviceNode + output;
        enable.Append(kNameFirFilter);
        enable.SetProperty(kNameEnable);
        gum::GuardedSet<bool>(tree, GetLevel(), this, enable, &gum::Property::SetValue, false);
    }
}
