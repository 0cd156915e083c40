// The listener's access blocks: a lock changed in the tree sends the
// device's preset or device block at the end of the turn; a block lost on
// the link is sent again when the amplifier is next heard from, and one the
// amplifier refused, or a change lost on the link, is told to the user.
// It knows the devices only through the lookup the listener gives it.
#pragma once

#include "links/accessanswers.h"
#include "links/device.h"
#include "protocol/change_requests.h"
#include "protocol/functor.h"
#include "gum/path.h"
#include "gum/proxy.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace IComm {

struct AccessOutcome;

// An access block lost on the link is sent again when the amplifier is next
// heard from, at most this many times in a row; then the user is told.
constexpr int kMaxAccessResends = 3;

class AccessBlocks {
public:
    struct Hooks {
        // Reads the tree at its level (the listener).
        gum::Proxy* reader = nullptr;
        // Calls `use` with the active device of the id, holding the device
        // map's lock; nothing when there is none.
        std::function<void(uint64_t id, const std::function<void(const std::shared_ptr<Device>&)>& use)>
            withActiveDevice;
        // ListenerOptions::callAfter and ::deviceAccessBlock.
        std::function<void(std::function<void()>)> callAfter;
        DeviceAccessBlockReader deviceAccessBlock;
    };

    // `results` takes the notices; `answers` follows the amplifiers'
    // answers to the blocks sent.
    AccessBlocks(FunctorQueue& results, std::shared_ptr<AccessAnswers> answers, Hooks hooks);
    AccessBlocks(const AccessBlocks&) = delete;
    AccessBlocks& operator=(const AccessBlocks&) = delete;

    // As Listener::GetDeviceAccessFlags and ::GetPresetAccessFlags.
    std::vector<uint8_t> GetDeviceAccessFlags(const gum::Path& device);
    std::vector<uint8_t> GetPresetAccessFlags(const gum::Path& device);
    // As Listener::OnElementChanged: the blocks a lock change below a device
    // sends.
    void OnElementChanged(const gum::Path& path);
    // Marks the blocks of the device element to be sent at the end of the
    // turn (preset block before device block).
    void QueueAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock);
    // GUI thread: sends the blocks waiting for the end of the turn now.
    void SendPendingAccessBlocks();
    // Listener thread, holding the functor queue's mutex: the device's lost
    // blocks are sent again from the GUI thread when `heard` (a beacon
    // came), or given up and told (the supervision took it offline).
    void QueueLostAccessBlocks(Device& device, bool heard);
    // Any thread: a change of the property was lost on the link; one line
    // in the log and the status bar (GUI thread), the same line not again
    // within a second (a control dragged while the link is down).
    void PostChangeNotice(const gum::Path& target, int commStatus);

private:
    struct PendingAccess {
        gum::Path device;
        bool presetBlock = false;
        bool deviceBlock = false;
    };
    // GUI thread: computes the blocks from the tree and queues them.
    void SendAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock);
    // Any thread: a block sent to the device has ended. One lost on the
    // link is marked to be sent again (Peer::MarkAccessLost); one the
    // amplifier refused is told to the user.
    void AccessBlockEnded(const std::shared_ptr<Device>& device, bool deviceBlock,
                          const AccessOutcome& outcome);
    // Any thread: one line in the log and the status bar (GUI thread).
    void PostAccessNotice(gum::PathName node, bool deviceBlock, const wxString& reason);
    void ResendLostAccessBlocks(const gum::Path& device, unsigned lost, bool heard);

    FunctorQueue& m_results;
    std::shared_ptr<AccessAnswers> m_accessAnswers;
    Hooks m_hooks;
    std::vector<PendingAccess> m_pendingAccess;  // in the order first changed
    bool m_accessSendScheduled = false;
    wxString m_lastChangeNotice;       // GUI thread
    int64_t m_lastChangeNoticeAt = 0;  // steady clock, microseconds
    // Lives as long as the access blocks (the listener's): a call scheduled
    // for the end of the turn does nothing once they have gone.
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
};

}  // namespace IComm
