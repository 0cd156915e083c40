// The change handling of the listener: values that other tree clients
// change below a device element, and the inter-device gangs, become device
// commands (links/change_dispatch.h).
#include "links/listener.h"

#include "gum/pathgroups.h"

namespace IComm {

void Listener::InitDispatch()
{
    DispatchHooks hooks;
    hooks.proxy = this;
    hooks.deviceMapMutex = &m_registry->MapMutex();
    hooks.findActiveDevice = [this](uint64_t id) { return m_registry->FindActive(id); };
    hooks.executingOrigin = [this] { return m_results.ExecutingOrigin(); };
    hooks.executingDecodedAt = [this] { return m_results.ExecutingDecodedAt(); };
    hooks.recentChanges = &m_recentChanges;
    // A change is settled once its last request has ended and the reports
    // that reached the listener before its answer have been read.
    hooks.changeSent = [sent = m_sentChanges, answers = m_accessAnswers](
                           uint64_t device, std::vector<uint32_t> ids, DeviceCommand& last) {
        FollowSentChange(sent, answers, device, std::move(ids), last);
    };
    // Security flags changed together send one device block (the only
    // way access blocks leave: their answers are followed there).
    hooks.deferDeviceAccess = [this](const gum::Path& device) {
        m_access->QueueAccessBlocks(device, false, true);
    };
    // A change lost on the link is not sent again (the amplifier's next
    // report shows what it holds); the user is told.
    hooks.changeLost = [this](const gum::Path& target, int status) {
        m_access->PostChangeNotice(target, status);
    };
    m_dispatch = std::make_unique<ChangeDispatcher>(std::move(hooks));
}

void Listener::DispatchChange(const gum::Path& path)
{
    if (m_dispatch && !m_shuttingDown.load())
        m_dispatch->OnPropertyChanged(path);
}

void Listener::OnAccessChanged(const gum::Path& path)
{
    if (gum::ResolveName(path.GetProperty()).Text() == wxS("Sample rate"))
        OnElementChanged(path);
}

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
        // The devices of its gang, found under one hold of the map's mutex.
        std::vector<uint64_t> ids;
        for (const gum::Path& member : groups[static_cast<size_t>(g)]) {
            const auto& c = member.GetComponents();
            gum::Path first;
            if (!c.empty())
                first.Append(c.front());
            const gum::Path resolved = first.Resolved();
            ids.push_back(ParseDeviceId(resolved.GetLast().Text()));
        }
        m_registry->WithActiveDevices(ids, [](const std::shared_ptr<Device>& d) { d->ClearGanging(); });
    }
    RefreshGangingPanel(*this);
}

void Listener::RemoveFromInterDeviceGanging(const wxString& deviceName)
{
    m_dispatch->RemoveFromInterDeviceGanging(gum::Intern(deviceName));
}

}  // namespace IComm
