// The change handling of the listener: values that other tree clients
// change below a device element, and the inter-device gangs, become device
// commands (links/change_dispatch.h).
#include "links/listener.h"

namespace IComm {

void Listener::InitDispatch()
{
    DispatchHooks hooks;
    hooks.proxy = this;
    hooks.deviceMapMutex = &m_mapMutex;
    hooks.findActiveDevice = [this](uint64_t id) -> std::shared_ptr<Device> {
        const auto it = m_active.find(id);
        return it == m_active.end() ? nullptr : it->second;
    };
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

void Listener::RemoveFromInterDeviceGanging(const wxString& deviceName)
{
    m_dispatch->RemoveFromInterDeviceGanging(gum::Intern(deviceName));
}

}  // namespace IComm
