#include "links/change_dispatch.h"

#include "links/device.h"
#include "protocol/clock.h"
#include "protocol/decode.h"
#include "protocol/propmap.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/device_path.h"
#include "model/names.h"

#include <wx/log.h>

#include <algorithm>
#include <deque>

namespace IComm {

namespace {

const gum::Path& RefreshGangingTrigger()
{
    static const gum::Path path("/Local/GUI/Triggers", "Refresh ganging panel");
    return path;
}

using model::DevicePath;

// The device a gang member ("<device>/Audio/...") names, resolved.
gum::PathName MemberDevice(const gum::Path& member)
{
    return gum::ResolveName(DevicePath::BelowDevices(member).Device());
}

// The key of the property id map: the components below the device element
// and the property name, joined by "/".
wxString RestOfDevicePath(const gum::Path& resolved)
{
    wxString rest;
    const gum::Path below = DevicePath(resolved).BelowNode();
    for (gum::PathName c : below.GetComponents()) {
        rest += c.Text();
        rest += '/';
    }
    rest += resolved.GetProperty().Text();
    return rest;
}

// Index of a channel name in the input or output table; -1 for none.
int ChannelIndex(gum::PathName name, bool input)
{
    if (input) {
        for (int i = 0; i < 4; ++i)
            if (kNameIn[i] == name)
                return i;
    } else {
        for (int i = 0; i < 8; ++i)
            if (kNameOut[i] == name)
                return i;
    }
    return -1;
}

// Runs the nested dispatches queued while one is in progress, after it.
struct BusyFlag {
    explicit BusyFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~BusyFlag() { m_flag = false; }
    bool& m_flag;
};

}  // namespace

uint64_t ParseDeviceId(const wxString& name)
{
    size_t i = 0;
    if (name.length() >= 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
        i = 2;
    uint64_t id = 0;
    for (; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<int>(c.GetValue() - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<int>(c.GetValue() - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<int>(c.GetValue() - 'A' + 10);
        else
            break;
        id = (id << 4) | static_cast<uint64_t>(digit);
    }
    return id;
}

ChangeDispatcher::ChangeDispatcher(DispatchHooks hooks) : m_hooks(std::move(hooks)) {}

// ------------------------------------------------------------- the entry

void ChangeDispatcher::OnPropertyChanged(const gum::Path& path)
{
    // A tree client that answers one of our copies with a write of its own
    // re-enters here while the device map is locked: such changes wait
    // until the one in progress is done.
    m_waiting.push_back(path);
    if (m_busy)
        return;
    BusyFlag busy(m_busy);
    DispatchWaiting();
}

void ChangeDispatcher::DispatchOne(const gum::Path& changed)
{
    try {
        Dispatch(changed);
    } catch (const std::exception& e) {
        wxLogError("Change of %s:%s not dispatched: %s", changed.ToResolvedString(),
                   gum::ResolveName(changed.GetProperty()).Text(), wxString::FromUTF8(e.what()));
    }
}

void ChangeDispatcher::DispatchWaiting()
{
    while (!m_waiting.empty()) {
        const gum::Path next = m_waiting.front();
        m_waiting.pop_front();
        DispatchOne(next);
    }
}

void ChangeDispatcher::DeviceBack(uint64_t deviceId)
{
    const auto it = m_missed.find(deviceId);
    if (it == m_missed.end() || m_busy)
        return;
    const std::map<gum::Path, gum::Path> missed = std::move(it->second);
    m_missed.erase(it);
    std::set<gum::Path> origins;
    for (const auto& entry : missed)
        origins.insert(entry.second);
    BusyFlag busy(m_busy);
    // Each change again, as made here, to this device alone: the gangs as
    // they are now decide where it goes, and the member's current value is
    // the one copied.
    m_catchUpDevice = deviceId;
    for (const gum::Path& origin : origins)
        DispatchOne(origin);
    m_catchUpDevice = 0;
    CaughtUp& caught = m_caughtUp[deviceId];
    caught.at = SteadyMicros();
    caught.targets = missed;
    const gum::Path& target = missed.begin()->first;
    wxLogMessage("Device %s is back: %u ganged setting(s) changed while it was offline sent to it",
                 DevicePath(target).Device().Text(), unsigned(missed.size()));
    DispatchWaiting();
}

void ChangeDispatcher::Dispatch(const gum::Path& changed)
{
    const gum::Path P = changed.Resolved();
    // Network settings are sent by the network-settings service only.
    if (gum::AnyDeviceNetworkPath.Matches(P))
        return;

    const struct {
        const gum::Path& property;
        gum::PathGroups& groups;
    } lists[] = {
        {kPathLocalGangingInterDevice, m_deviceGangs},
        {kPathLocalGangingInterDeviceChannel, m_channelGangs},
        {kPathLocalGangingInterDeviceFunction, m_functionGangs},
    };
    for (const auto& list : lists) {
        if (!list.property.Matches(P))
            continue;
        const gum::PathGroups before = list.groups;
        ReadGangList(list.property, list.groups);
        NoteMembershipChanges(before, list.groups);
        if (&list.groups == &m_deviceGangs)
            RebuildDeviceGangIndex();
        // Echoes recorded under the old group numbers mean nothing now.
        if (m_hooks.recentChanges)
            m_hooks.recentChanges->Clear();
        return;
    }

    const DevicePath at(P);
    if (!at.InDevice())
        return;
    const gum::PathName deviceName = at.Device();
    const uint64_t deviceId = ParseDeviceId(deviceName.Text());
    const PropertyKey key = KeyOf(P);
    const uint32_t id = key.id;
    if (id == 0)
        return;

    // An amplifier that comes back reports the values it kept while it was
    // away. Where its gang was changed meanwhile, the report stays in its
    // own tree until the gang's value is sent to it (DeviceBack); copied
    // over the gang, it would undo the newer value on every other member.
    if (deviceId != 0 && ExecutingOrigin() == deviceId) {
        const auto missed = m_missed.find(deviceId);
        if (missed != m_missed.end() && missed->second.count(P))
            return;
        if (IsReportOlderThanCatchUp(deviceId, P))
            return;
    }

    // An amplifier applies a change of a grouped channel to its whole group
    // and the group's lowest channel carries the group's value: a report of
    // another member is no value of the group. Such a report is dropped as
    // it is decoded, but one decoded before the amplifier's group was known
    // may be applied after it: it must not be copied over the group and
    // sent to the group's lowest channel, which would change on the
    // amplifier a value that nobody changed (the group's value reaches the
    // other members with the group or the lowest channel's report).
    if (IsReportOfGroupedChannel(deviceId, id))
        return;

    // A report decoded before the amplifier's gangs last changed here says
    // nothing about the gangs as they are now: copied over them, a report
    // that waited in the result queue while the gang was made would undo
    // the newer value of another member, on that member's amplifier too.
    // It is applied to its own amplifier's values only, as the report of a
    // device in no gang is.
    if (IsReportOlderThanGangs(deviceId)) {
        DirectSend(P, deviceId, id);
        return;
    }

    // Environment values reach every device connected to this one.
    if (id == kIdTemperature || id == kIdHumidity) {
        std::set<gum::Path> devices;
        CollectGangClosure(devices, deviceName, -1);
        FanOutToDevices(0, P, id, devices);
        return;
    }
    if (!key.audio) {
        DirectSend(P, deviceId, id);
        return;
    }
    // A device gang takes precedence over every channel or function gang.
    const int32_t g = gum::FindPathGroup(m_deviceGangs, gum::Path(deviceName));
    if (g >= 0) {
        FanOutToDevices(g, P, id, m_deviceGangs.at(static_cast<size_t>(g)));
        return;
    }
    if (at.HasElement()) {
        const bool mix = at.IsMix();
        const bool input = at.IsInput();
        const int own = ChannelIndex(at.Channel(), input);
        if (at.Element() != kNameMute) {
            const int32_t h = FindGangOfChannels(m_channelGangs, at.ChannelMember(), deviceId, id, own);
            if (h >= 0) {
                FanOutToGang(h, P, false);
                return;
            }
        }
        // The mix matrix is ganged by channel, the rest by function.
        gum::Path q = mix ? at.ChannelMember() : at.ElementMember();
        // Polarity is ganged with gain.
        if (!mix && at.Element() == kNamePolarity)
            q = DevicePath::BelowDevices(q).WithElement(kNameGain);
        const int32_t h = FindGangOfChannels(m_functionGangs, q, deviceId, id, own);
        if (h >= 0) {
            FanOutToGang(h, P, true);
            return;
        }
    }
    DirectSend(P, deviceId, id);
}

const ChangeDispatcher::PropertyKey& ChangeDispatcher::KeyOf(const gum::Path& resolved)
{
    // The key without the device: every device of a model shares it.
    const gum::Path below = DevicePath(resolved).BelowNode();
    const auto it = m_keys.find(below);
    if (it != m_keys.end())
        return it->second;
    const wxString rest = RestOfDevicePath(resolved);
    if (m_keys.size() >= kMaxKeys)
        m_keys.clear();  // only names that are no device property grow it this far
    return m_keys.emplace(below, PropertyKey{FindPropertyId(rest), rest.StartsWith("Audio/")}).first->second;
}

// ------------------------------------------------------------ fan-outs

std::shared_ptr<Device> ChangeDispatcher::UsableDevice(uint64_t id) const
{
    if (!m_hooks.findActiveDevice)
        return nullptr;
    std::shared_ptr<Device> device = m_hooks.findActiveDevice(id);
    if (!device || !device->IsAccepting() || device->IsStopping())
        return nullptr;
    return device;
}

bool ChangeDispatcher::DirectSend(const gum::Path& changed, uint64_t deviceId, uint32_t id)
{
    if (m_catchUpDevice != 0 && deviceId != m_catchUpDevice)
        return false;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
        device = UsableDevice(deviceId);
    }
    if (!device)
        return false;  // a virtual device, or one that went meanwhile
    SendChange(changed, *device, changed, id, false, GangKey::kNone);
    return true;
}

bool ChangeDispatcher::IsReportOfGroupedChannel(uint64_t deviceId, uint32_t id)
{
    const uint64_t executing = ExecutingOrigin();
    if (executing == 0 || executing != deviceId)
        return false;
    std::shared_ptr<Device> device;
    {
        std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
        device = UsableDevice(deviceId);
    }
    return device && !device->IsGroupLeader(FirmwareId(id, device->FirmwareVersion()));
}

int32_t ChangeDispatcher::FindGangOfChannels(const gum::PathGroups& groups, gum::Path q, uint64_t deviceId,
                                             uint32_t id, int ownChannel)
{
    if (groups.empty() || !DevicePath::BelowDevices(q).HasChannel())
        return -1;
    const bool input = DevicePath::BelowDevices(q).IsInput();
    std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
    const std::shared_ptr<Device> device = UsableDevice(deviceId);
    if (!device)
        return -1;
    uint32_t ganged = 0;
    PropertyGroup block;
    if (GetPropertyGroup(id, block)) {
        uint32_t first = 0, own = 0, targets = 0;
        device->GetGangTargets(id, first, own, ganged, targets);
    } else if (ownChannel >= 0) {
        // A property outside the per-channel blocks (a mute, a FIR
        // filter) is ganged with nothing on its device: its own channel.
        ganged = 1u << ownChannel;
    }
    const int count = input ? std::min(device->Inputs(), 4) : std::min(device->Outputs(), 8);
    for (int c = 0; c < count; ++c) {
        if (!(ganged & (1u << c)))
            continue;
        q = DevicePath::BelowDevices(q).WithChannel(input ? kNameIn[c] : kNameOut[c]);
        const int32_t h = gum::FindPathGroup(groups, q);
        if (h >= 0)
            return h;
    }
    return -1;
}

void ChangeDispatcher::FanOutToDevices(int32_t group, const gum::Path& changed, uint32_t id,
                                       const std::set<gum::Path>& members)
{
    const bool record = ExecutingOrigin() == 0;
    std::vector<Target> targets;
    {
        std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
        for (const gum::Path& member : members) {
            std::shared_ptr<Device> device = UsableDevice(ParseDeviceId(MemberDevice(member).Text()));
            if (!device)
                continue;
            gum::Path target = DevicePath(changed).WithDevice(device->NodeName());
            if (TakesFanOut(*device, target, changed))
                targets.push_back({std::move(device), std::move(target), id});
        }
    }
    for (Target& t : targets)
        SendChange(changed, *t.device, std::move(t.path), t.id, record, group);
}

void ChangeDispatcher::FanOutToGang(int32_t group, const gum::Path& changed, bool function)
{
    const int32_t key = (function ? GangKey::kFunctionBase : GangKey::kChannelBase) + group;
    const bool record = ExecutingOrigin() == 0;
    const DevicePath at(changed);
    const bool polarity = at.HasElement() && !at.IsMix() && at.Element() == kNamePolarity;
    const gum::PathGroups& groups = function ? m_functionGangs : m_channelGangs;
    std::vector<Target> targets;
    {
        std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
        for (const gum::Path& member : groups.at(static_cast<size_t>(group))) {
            std::shared_ptr<Device> device = UsableDevice(ParseDeviceId(MemberDevice(member).Text()));
            if (device)
                targets.push_back({std::move(device), member, 0});
        }
    }
    for (Target& t : targets) {
        const gum::Path& member = t.path;
        Device* device = t.device.get();
        gum::Path target = at.WithMember(member.Resolved());
        // The member names the gain; the polarity follows it.
        if (polarity)
            target = DevicePath(target).WithElement(kNamePolarity);
        if (!DevicePath(target).InDevice() || !TakesFanOut(*device, target, changed))
            continue;
        // A member whose property has no id gets the tree copy only.
        SendChange(changed, *device, target, FindPropertyId(RestOfDevicePath(target)), record, key);
    }
}

bool ChangeDispatcher::IsReportOlderThanCatchUp(uint64_t deviceId, const gum::Path& changed)
{
    const auto it = m_caughtUp.find(deviceId);
    if (it == m_caughtUp.end())
        return false;
    if (SteadyMicros() - it->second.at > kEchoWindowMicros) {
        m_caughtUp.erase(it);
        return false;
    }
    const auto target = it->second.targets.find(changed);
    if (target == it->second.targets.end())
        return false;
    // A report of the value the amplifier held before the gang's was sent
    // to it (decoded before, or in flight then), or its echo of the gang's:
    // its tree takes the gang's value, and nothing goes further.
    m_hooks.proxy->Copy(target->second, changed);
    return true;
}

bool ChangeDispatcher::TakesFanOut(const Device& device, const gum::Path& target, const gum::Path& changed)
{
    const uint64_t id = ParseDeviceId(device.NodeName().Text());
    if (m_catchUpDevice != 0)
        return id == m_catchUpDevice;
    if (target.Matches(changed))
        return true;  // the changed device itself
    if (!device.IsOnline()) {
        // Its tree takes the copy; its amplifier gets the value when it is
        // back.
        m_missed[id][target] = changed;
    } else if (const auto it = m_missed.find(id); it != m_missed.end()) {
        it->second.erase(target);  // a newer value reaches it now
        if (it->second.empty())
            m_missed.erase(it);
    }
    return true;
}

void ChangeDispatcher::CollectGangClosure(std::set<gum::Path>& devices, gum::PathName device,
                                          int32_t excluded)
{
    if (!devices.insert(gum::Path(device)).second)
        return;
    const int32_t g = gum::FindPathGroup(m_deviceGangs, gum::Path(device));
    if (g >= 0 && g != excluded)
        for (const gum::Path& member : m_deviceGangs.at(static_cast<size_t>(g)))
            CollectGangClosure(devices, MemberDevice(member), g);
    CollectChannelGangs(devices, device, true);
    CollectChannelGangs(devices, device, false);
}

void ChangeDispatcher::CollectChannelGangs(std::set<gum::Path>& devices, gum::PathName device, bool inputs)
{
    const int count = inputs ? 4 : 8;
    for (int c = 0; c < count; ++c) {
        gum::Path q = gum::Path(device) + (inputs ? kPathIn[c] : kPathOut[c]);
        q.SetProperty(gum::PathName());
        q.SetRecursive(false);
        const gum::PathGroups* groups = &m_channelGangs;
        int32_t h = gum::FindPathGroup(m_channelGangs, q);
        if (h < 0) {
            // Delays ganged across devices share the environment too.
            q.Append(kNameDelay);
            groups = &m_functionGangs;
            h = gum::FindPathGroup(m_functionGangs, q);
        }
        if (h < 0)
            continue;
        for (const gum::Path& member : groups->at(static_cast<size_t>(h)))
            CollectGangClosure(devices, MemberDevice(member), -1);
    }
}

bool ChangeDispatcher::IsReportOlderThanGangs(uint64_t deviceId) const
{
    const uint64_t executing = ExecutingOrigin();
    if (executing == 0 || executing != deviceId || !m_hooks.executingDecodedAt)
        return false;
    const auto it = m_membershipChangedAt.find(deviceId);
    return it != m_membershipChangedAt.end() && m_hooks.executingDecodedAt() <= it->second;
}

void ChangeDispatcher::NoteMembershipChanges(const gum::PathGroups& before, const gum::PathGroups& after)
{
    // Every member of a group that is not in the other list as it was (a
    // group made, ended, joined or left) had its gangs changed now.
    const int64_t now = SteadyMicros();
    const auto note = [&](const gum::PathGroups& from, const gum::PathGroups& other) {
        for (const gum::PathGroup& group : from) {
            if (std::find(other.begin(), other.end(), group) != other.end())
                continue;
            for (const gum::Path& member : group)
                m_membershipChangedAt[ParseDeviceId(gum::ResolveName(MemberDevice(member)).Text())] = now;
        }
    };
    note(before, after);
    note(after, before);
}

uint64_t ChangeDispatcher::ExecutingOrigin() const
{
    if (m_catchUpDevice != 0)
        return 0;  // a change sent again as made here
    return m_hooks.executingOrigin ? m_hooks.executingOrigin() : 0;
}

// ---------------------------------------------------------- one device

void ChangeDispatcher::SendChange(const gum::Path& origin, Device& device, gum::Path target, uint32_t id,
                                  bool record, int32_t gangKey)
{
    const uint32_t firmwareId = FirmwareId(id, device.FirmwareVersion());
    uint32_t first = 0, targets = 0, peers = 0;
    const uint32_t leader = id == 0 ? 0 : device.GetGangPeers(firmwareId, first, targets, peers);
    // An amplifier whose report is being applied is not sent its own value
    // back; the channels ganged with it still are.
    const uint64_t executing = ExecutingOrigin();
    if (id != 0 && executing != 0 && executing == ParseDeviceId(device.NodeName().Text()) &&
        firmwareId - first < 32)
        targets &= ~(1u << (firmwareId - first));

    if (record && id != 0 && m_hooks.recentChanges) {
        uint32_t key = leader;
        if (IsMixId(firmwareId))
            key = kIdMix;
        else if (firmwareId >= kIdOutputDelayBase && firmwareId <= kIdOutputDelayBase + 7)
            key = kIdDelayOut1 + (leader - kIdOutputDelayBase);
        else if (firmwareId >= kIdDrvAlignBase && firmwareId <= kIdDrvAlignBase + 7)
            key = kIdDelayOut1 + (leader - kIdDrvAlignBase);
        m_hooks.recentChanges->Record(key, gangKey);
    }

    gum::Proxy& proxy = *m_hooks.proxy;
    if (!target.Matches(origin))
        proxy.Copy(origin, target);
    // The values of the block are read where the device's own tree holds
    // them, the changed property freshly copied.
    const gum::Path readAt = target;
    // Keep the channels ganged on this device equal in the tree.
    if (DevicePath(target).HasChannel()) {
        const bool outputs = IsMixId(firmwareId) || DevicePath(target).IsOutput();
        for (int c = 0; c < 8; ++c) {
            if (!(peers & (1u << c)) || (!outputs && c >= 4))
                continue;
            target = DevicePath(target).WithChannel(outputs ? kNameOut[c] : kNameIn[c]);
            proxy.Copy(origin, target);
        }
    }
    if (targets == 0 || id == 0)
        return;

    ChangeRequestInput input;
    input.leader = leader;
    input.first = first;
    input.targetMask = targets;
    input.changed = readAt;
    input.level = proxy.GetLevel();
    input.deviceAccessBlock = &m_hooks.deviceAccessBlock;
    input.deferDeviceAccess = &m_hooks.deferDeviceAccess;
    std::vector<CommandPtr> requests;
    if (BuildChangeRequests(device, input, requests) != ChangeRequestResult::Built)
        return;
    if (m_hooks.changeLost)
        for (CommandPtr& request : requests)
            request->SetLostNotice([lost = m_hooks.changeLost, readAt](int status) { lost(readAt, status); });
    if (m_hooks.changeSent && !requests.empty() && firmwareId != kIdDeviceAccess) {
        // The ids under which the amplifier reports what these requests set.
        std::vector<uint32_t> reportIds;
        for (uint32_t c = 0; c < 32; ++c) {
            if (!(targets & (1u << c)))
                continue;
            if (IsMixId(firmwareId))
                reportIds.push_back(kIdMix);
            else if (first == kIdOutputDelayBase || first == kIdDrvAlignBase)
                reportIds.push_back(kIdDelayOut1 + c);
            else
                reportIds.push_back(first + c);
        }
        m_hooks.changeSent(ParseDeviceId(device.NodeName().Text()), std::move(reportIds), *requests.back());
    }
    device.QueueAll(requests);
}

// ------------------------------------------------------------ gang lists

bool ChangeDispatcher::ReadGangList(const gum::Path& property, gum::PathGroups& groups)
{
    wxString text;
    if (!gum::GuardedGet<wxString>(gum::Tree::Get(), m_hooks.proxy->GetLevel(), property,
                                   &gum::Property::GetValue, text))
        return false;  // the old list stays
    gum::ParsePathGroups(groups, text);
    return true;
}

void ChangeDispatcher::WriteGangList(const gum::Path& property, const gum::PathGroups& groups)
{
    gum::GuardedSet<wxString>(gum::Tree::Get(), m_hooks.proxy->GetLevel(), m_hooks.proxy, property,
                              &gum::Property::SetValue, gum::PathGroupsToString(groups));
}

void ChangeDispatcher::RebuildDeviceGangIndex()
{
    std::unordered_map<gum::PathName, int32_t, gum::PathNameHash> index;
    for (size_t g = 0; g < m_deviceGangs.size(); ++g)
        for (const gum::Path& member : m_deviceGangs[g])
            if (DevicePath::BelowDevices(member).IsNode())
                index.emplace(MemberDevice(member), static_cast<int32_t>(g));
    std::lock_guard<std::mutex> lock(m_indexMutex);
    m_deviceGangIndex.swap(index);
}

int ChangeDispatcher::DeviceGangGroupOf(gum::PathName deviceName) const
{
    std::lock_guard<std::mutex> lock(m_indexMutex);
    const auto it = m_deviceGangIndex.find(deviceName);
    return it == m_deviceGangIndex.end() ? -1 : it->second;
}

bool ChangeDispatcher::RemoveNameFromGroups(gum::PathGroups& groups, gum::PathName deviceName)
{
    bool erased = false;
    for (size_t g = 0; g < groups.size();) {
        gum::PathGroup& group = groups[g];
        for (auto it = group.begin(); it != group.end();) {
            if (gum::NamesEqual(DevicePath::BelowDevices(*it).Device(), deviceName)) {
                it = group.erase(it);
                erased = true;
            } else {
                ++it;
            }
        }
        if (group.size() < 2)
            groups.erase(groups.begin() + static_cast<std::ptrdiff_t>(g));
        else
            ++g;
    }
    return erased;
}

void ChangeDispatcher::RemoveFromInterDeviceGanging(gum::PathName deviceName)
{
    const gum::PathName d = gum::ResolveName(deviceName);
    const gum::Path alone(d);
    const gum::PathGroups deviceGangs = m_deviceGangs, channelGangs = m_channelGangs,
                          functionGangs = m_functionGangs;
    const int32_t g = gum::FindPathGroup(m_deviceGangs, alone);
    if (g >= 0) {
        gum::PathGroup& group = m_deviceGangs.at(static_cast<size_t>(g));
        for (auto it = group.begin(); it != group.end();) {
            const DevicePath member = DevicePath::BelowDevices(*it);
            if (member.IsNode() && gum::NamesEqual(member.Device(), d))
                it = group.erase(it);
            else
                ++it;
        }
        if (group.size() <= 1)
            m_deviceGangs.erase(m_deviceGangs.begin() + g);
        RebuildDeviceGangIndex();
        WriteGangList(kPathLocalGangingInterDevice, m_deviceGangs);
    }
    if (RemoveNameFromGroups(m_channelGangs, d))
        WriteGangList(kPathLocalGangingInterDeviceChannel, m_channelGangs);
    if (RemoveNameFromGroups(m_functionGangs, d))
        WriteGangList(kPathLocalGangingInterDeviceFunction, m_functionGangs);
    NoteMembershipChanges(deviceGangs, m_deviceGangs);
    NoteMembershipChanges(channelGangs, m_channelGangs);
    NoteMembershipChanges(functionGangs, m_functionGangs);
    {
        std::lock_guard<std::mutex> lock(*m_hooks.deviceMapMutex);
        if (m_hooks.findActiveDevice)
            if (const std::shared_ptr<Device> device = m_hooks.findActiveDevice(ParseDeviceId(d.Text())))
                device->ClearGanging();
    }
    m_hooks.proxy->TriggerProperty(RefreshGangingTrigger());
}

}  // namespace IComm
