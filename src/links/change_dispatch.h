// Change dispatch: every value written into a device's part of the object
// tree by another client reaches the amplifier.
//
// The listener hands each changed property path to OnPropertyChanged (GUI
// thread). The dispatch maps the path to a device and a device property id,
// widens the change to everything ganged with it (the devices of a device
// gang; the channels of a channel or function gang across devices; for the
// environment, every device connected to the changed one), copies the value
// in the tree to each of them, records the change so that the amplifiers'
// echo of it can be recognised, and queues the requests on each device.
//
// It also keeps the parsed copies of the three inter-device gang lists of
// /Local/Ganging, and takes a device out of them.
#pragma once

#include "protocol/change_requests.h"
#include "protocol/recentchanges.h"
#include "gum/pathgroups.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <vector>

namespace gum {
class Proxy;
}

namespace IComm {

class Device;

// What the dispatch uses of its owner.
struct DispatchHooks {
    // The client through which every tree read and copy is made (the
    // listener, level 6); the tree does not tell it of its own copies.
    gum::Proxy* proxy = nullptr;
    // Guards the active devices; held from a device look-up until its
    // requests are queued.
    std::mutex* deviceMapMutex = nullptr;
    // Called with the mutex held: the active device of that id, or null.
    std::function<std::shared_ptr<Device>(uint64_t id)> findActiveDevice;
    // The device id of the report being applied in the tree now, 0 for none.
    std::function<uint64_t()> executingOrigin;
    // When the report being applied was decoded (steady clock, microseconds).
    std::function<int64_t()> executingDecodedAt;
    // The record of changes sent through gangs (device gang g: key g, the
    // environment 0, channel gang h: 1000 + h, function gang h: 2000 + h),
    // by which the decoding recognises the amplifiers' echoes. Emptied
    // whenever a gang list changes.
    RecentChanges* recentChanges = nullptr;
    // The requests of one change to a device are built, `last` the last of
    // them: what the amplifier reports of these ids until it has taken them
    // is older than the tree (see SentChanges).
    std::function<void(uint64_t device, std::vector<uint32_t> reportIds, DeviceCommand& last)> changeSent;
    // Makes a device's access block for its security flags.
    DeviceAccessBlockReader deviceAccessBlock;
    // When set, the access block of a security flag change is left to it
    // instead (sent once for all the flags changed together).
    DeviceAccessBlockDeferral deferDeviceAccess;
    // Told (any thread) when a request of a change, for the property
    // `target`, is lost on the link (the communication status): the
    // change has not reached the amplifier. None: nobody is told.
    std::function<void(const gum::Path& target, int commStatus)> changeLost;
};

// The device id of a device element name: its leading hexadecimal digits
// after an optional "0x"; 0 when there are none.
uint64_t ParseDeviceId(const wxString& name);

class ChangeDispatcher {
public:
    explicit ChangeDispatcher(DispatchHooks hooks);

    // GUI thread: one value change made by another client of the tree.
    void OnPropertyChanged(const gum::Path& path);

    // GUI thread: takes a device (element name, or a variable naming one)
    // out of all three inter-device gang lists, writes the lists that
    // changed back to the tree, clears the device's gang state and fires
    // the trigger that refreshes the ganging pane.
    void RemoveFromInterDeviceGanging(gum::PathName deviceName);

    // Erases from every group the members whose first component is the
    // device; a group left with fewer than two members goes. True when a
    // member was erased.
    static bool RemoveNameFromGroups(gum::PathGroups& groups, gum::PathName deviceName);

    // Any thread: the index of the device gang group holding the device
    // (by element name); -1 for none.
    int DeviceGangGroupOf(gum::PathName deviceName) const;

    // GUI thread: the parsed gang lists.
    const gum::PathGroups& DeviceGangs() const { return m_deviceGangs; }
    const gum::PathGroups& ChannelGangs() const { return m_channelGangs; }
    const gum::PathGroups& FunctionGangs() const { return m_functionGangs; }

    // GUI thread: a device that was offline is back and done synchronising.
    // The gang values that the user changed while it was away (their
    // fan-outs reached its tree, not its amplifier) are sent to it now, each
    // from the member that changed, as long as it is still ganged with that
    // member; nothing else is written to it.
    void DeviceBack(uint64_t deviceId);

    // Applies one change to one device: `origin` changed, `target` is the
    // property of `device` that takes its value. Called without the
    // device-map mutex (the device is held by its shared pointer), for an
    // active device that accepts commands: the tree copies made here notify
    // other clients, which may call any listener service.
    void SendChange(const gum::Path& origin, Device& device, gum::Path target, uint32_t id, bool record,
                    int32_t gangKey);

private:
    // A device a change goes to, found under the device-map mutex and sent
    // to after it is released.
    struct Target {
        std::shared_ptr<Device> device;
        gum::Path path;  // the target property, or the gang member
        uint32_t id;
    };
    void Dispatch(const gum::Path& changed);
    // Dispatch, an exception logged; and of every change waiting.
    void DispatchOne(const gum::Path& changed);
    void DispatchWaiting();
    // The property id of a resolved path below a device element, and
    // whether it lies below the device's Audio element; looked up once per
    // place in a device (the key leaves out the device).
    struct PropertyKey {
        uint32_t id = 0;
        bool audio = false;
    };
    const PropertyKey& KeyOf(const gum::Path& resolved);
    uint64_t ExecutingOrigin() const;
    // Whether the change is the report, being applied, of the device, decoded
    // before a gang holding that device was last made, changed or ended.
    bool IsReportOlderThanGangs(uint64_t deviceId) const;
    // Notes the time for every device of a group found in one list and not
    // in the other.
    void NoteMembershipChanges(const gum::PathGroups& before, const gum::PathGroups& after);
    void FanOutToDevices(int32_t group, const gum::Path& changed, uint32_t id, const gum::PathGroup& members);
    void FanOutToGang(int32_t group, const gum::Path& changed, bool function);
    void CollectGangClosure(std::set<gum::Path>& devices, gum::PathName device, int32_t excluded);
    void CollectChannelGangs(std::set<gum::Path>& devices, gum::PathName device, bool inputs);
    // The first group of `groups` holding the channel path `q` with its
    // channel component (3) set to one of the channels ganged with the
    // changed one; -1 for none.
    int32_t FindGangOfChannels(const gum::PathGroups& groups, gum::Path q, uint64_t deviceId, uint32_t id,
                               int ownChannel);
    bool DirectSend(const gum::Path& changed, uint64_t deviceId, uint32_t id);
    // Whether a fan-out goes to the device (all of them, except while a
    // device that came back catches up); notes a target whose amplifier is
    // offline, so that the value goes to it once it is back.
    bool TakesFanOut(const Device& device, const gum::Path& target, const gum::Path& changed);
    // Whether the change is the report, being applied, of a channel that
    // its amplifier groups under a lower channel.
    bool IsReportOfGroupedChannel(uint64_t deviceId, uint32_t id);
    std::shared_ptr<Device> UsableDevice(uint64_t id) const;
    bool ReadGangList(const gum::Path& property, gum::PathGroups& groups);
    void WriteGangList(const gum::Path& property, const gum::PathGroups& groups);
    void RebuildDeviceGangIndex();

    DispatchHooks m_hooks;
    static constexpr size_t kMaxKeys = 65536;
    std::unordered_map<gum::Path, PropertyKey, gum::PathHash> m_keys;
    bool m_busy = false;
    std::deque<gum::Path> m_waiting;
    gum::PathGroups m_deviceGangs;
    gum::PathGroups m_channelGangs;
    gum::PathGroups m_functionGangs;

    // The device gang group of each member device, for the listener
    // thread's look-ups while it decodes.
    mutable std::mutex m_indexMutex;
    std::unordered_map<gum::PathName, int32_t, gum::PathNameHash> m_deviceGangIndex;

    // GUI thread: per device that was offline when a gang fan-out reached
    // it, its target properties (resolved) and the changed property each
    // takes its value from. Emptied for a device by DeviceBack.
    std::unordered_map<uint64_t, std::map<gum::Path, gum::Path>> m_missed;
    // Per device that came back: when its missed values were sent to it
    // and which. For the echo window after that, its reports of them are
    // taken for the values it held before (reports built or decoded before
    // it took the new ones) or for its echo.
    struct CaughtUp {
        int64_t at = 0;  // steady clock, microseconds
        std::map<gum::Path, gum::Path> targets;
    };
    std::unordered_map<uint64_t, CaughtUp> m_caughtUp;
    bool IsReportOlderThanCatchUp(uint64_t deviceId, const gum::Path& changed);
    // While DeviceBack runs: the one device fan-outs go to; the change is
    // sent as a change made here, not as that device's report.
    uint64_t m_catchUpDevice = 0;

    // GUI thread: when each device's gangs last changed (steady clock,
    // microseconds), by device id.
    std::unordered_map<uint64_t, int64_t> m_membershipChangedAt;
};

}  // namespace IComm
