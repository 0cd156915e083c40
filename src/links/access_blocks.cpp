// The listener's access blocks: a lock changed in the tree sends the
// device's preset or device block at the end of the turn; a block lost on
// the link is sent again when the amplifier is next heard from, and one the
// amplifier refused, or a change lost on the link, is told to the user.
#include "links/access_blocks.h"

#include "links/change_dispatch.h"
#include "preset/accesslocks.h"
#include "protocol/accessflags.h"
#include "protocol/decode.h"
#include "protocol/functors.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/names.h"
#include "protocol/clock.h"

#include <wx/app.h>
#include <wx/log.h>

#include <algorithm>

namespace IComm {

AccessBlocks::AccessBlocks(FunctorQueue& results, std::shared_ptr<AccessAnswers> answers, Hooks hooks)
    : m_results(results),
      m_accessAnswers(std::move(answers)),
      m_hooks(std::move(hooks))
{}

// ------------------------------------------------------------ access flags

std::vector<uint8_t> AccessBlocks::GetDeviceAccessFlags(const gum::Path& device)
{
    return EncodeDeviceAccess(ReadDeviceAccessFlags(*m_hooks.reader, device));
}

std::vector<uint8_t> AccessBlocks::GetPresetAccessFlags(const gum::Path& device)
{
    return EncodePresetAccess(ReadPresetAccessFlags(*m_hooks.reader, device));
}

void AccessBlocks::OnElementChanged(const gum::Path& changed)
{
    const gum::Path path = changed.Resolved();
    const model::DevicePath at(path);
    if (!at.InDevice() || !at.HasSection())
        return;
    const gum::Path device = at.NodePath();
    const wxString area = at.Section().Text();
    if (area == "Audio")
        QueueAccessBlocks(device, true, false);
    else if (area == "Security")
        QueueAccessBlocks(device, false, true);
    else if (area == "Settings")
        QueueAccessBlocks(device, path.GetProperty() == gum::Intern("Sample rate"), true);
}

void AccessBlocks::QueueAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock)
{
    auto it = std::find_if(m_pendingAccess.begin(), m_pendingAccess.end(),
                           [&](const PendingAccess& p) { return p.device == device; });
    if (it == m_pendingAccess.end())
        it = m_pendingAccess.insert(m_pendingAccess.end(), PendingAccess{device, false, false});
    it->presetBlock |= presetBlock;
    it->deviceBlock |= deviceBlock;
    if (m_accessSendScheduled)
        return;
    m_accessSendScheduled = true;
    std::function<void()> send = [this, alive = std::weak_ptr<char>(m_alive)] {
        if (!alive.expired())
            SendPendingAccessBlocks();
    };
    if (m_hooks.callAfter)
        m_hooks.callAfter(std::move(send));
    else if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(send));
    else
        send();
}

void AccessBlocks::SendPendingAccessBlocks()
{
    std::vector<PendingAccess> pending;
    pending.swap(m_pendingAccess);
    m_accessSendScheduled = false;
    for (const PendingAccess& p : pending)
        SendAccessBlocks(p.device, p.presetBlock, p.deviceBlock);
}

void AccessBlocks::SendAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock)
{
    // The blocks are computed whether or not they can be sent.
    std::vector<uint8_t> preset, access;
    if (presetBlock)
        preset = GetPresetAccessFlags(device);
    if (deviceBlock) {
        if (m_hooks.deviceAccessBlock) {
            if (!m_hooks.deviceAccessBlock(device, access)) {
                wxLogError("The security settings of %s were not sent: the access block could not be made",
                           device.ToResolvedString());
                deviceBlock = false;
            }
        } else {
            access = GetDeviceAccessFlags(device);
        }
    }
    const uint64_t id = ParseDeviceId(device.GetLast().Text());
    m_hooks.withActiveDevice(id, [&](const std::shared_ptr<Device>& d) {
        if (!d->IsAccepting() || d->IsStopping())
            return;
        // Until the amplifier's answer is taken in, the blocks it reports
        // are older than the tree's; after it, the next one is written
        // even when unchanged, which undoes a lock the amplifier did not
        // take (RecordDecoder). A block lost on the way keeps that wait
        // until it has been sent again (AccessBlockEnded).
        auto ended = [this, answers = m_accessAnswers, device = std::weak_ptr<Device>(d)](bool kind) {
            return [this, answers, device, kind](const AccessOutcome& outcome) {
                const std::shared_ptr<Device> link = device.lock();
                if (!link)
                    return;
                // A device that is stopping may outlive the listener: only
                // the shared answers are touched then.
                if (link->IsStopping())
                    answers->Ended(device, kind);
                else
                    AccessBlockEnded(link, kind, outcome);
            };
        };
        if (presetBlock) {
            d->AccessBlockSent(false);
            d->Queue(std::make_unique<setpresetaccess>(kIdPresetAccess, preset, ended(false)));
        }
        if (deviceBlock) {
            d->AccessBlockSent(true);
            d->Queue(std::make_unique<setdeviceaccess>(kIdDeviceAccess, access, ended(true)));
        }
    });
}

namespace {
// The device's label, or its element name when it has none.
wxString LabelOf(const gum::Proxy& reader, const gum::Path& device)
{
    wxString label;
    if (!gum::GuardedGet<wxString>(gum::Tree::Get(), reader.GetLevel(), device + gum::Path("About", "Label"),
                                   &gum::Property::GetValue, label) ||
        label.empty())
        label = device.GetLast().Text();
    return label;
}
}  // namespace

void AccessBlocks::AccessBlockEnded(const std::shared_ptr<Device>& d, bool deviceBlock,
                                    const AccessOutcome& outcome)
{
    if (outcome.Lost()) {
        // Sent again once the amplifier is heard from (its next beacon);
        // until then the tree keeps the locks set here. Given up at once
        // when the amplifier is shown offline already (the supervision
        // gives up those lost later).
        d->MarkAccessLost(deviceBlock, outcome.commStatus);
        const gum::Path path = model::DevicePath::MakeNode(d->NodeName());
        m_results.PostFunctor(std::make_unique<CallFunctor>(
            path, kFunctorOrdinary, [this, path, device = std::weak_ptr<Device>(d)] {
                bool online = false;
                const std::shared_ptr<Device> link = device.lock();
                if (!link || (gum::GuardedGet<bool>(gum::Tree::Get(), m_hooks.reader->GetLevel(),
                                                    path + gum::Path("About", "Online"),
                                                    &gum::Property::GetValue, online) &&
                              online))
                    return;
                if (const unsigned lost = link->TakeAccessLost())
                    ResendLostAccessBlocks(path, lost, false);
            }));
        return;
    }
    m_accessAnswers->Ended(d, deviceBlock);
    if (outcome.Answered())
        d->SetAccessResends(deviceBlock, 0);
    if (outcome.Answered() && !outcome.Taken())
        PostAccessNotice(d->NodeName(), deviceBlock, DeviceStatusText(outcome.deviceStatus));
}

void AccessBlocks::PostAccessNotice(gum::PathName node, bool deviceBlock, const wxString& reason)
{
    const gum::Path path = model::DevicePath::MakeNode(node);
    m_results.PostFunctor(
        std::make_unique<CallFunctor>(path, kFunctorOrdinary, [this, path, deviceBlock, reason] {
            // A line in the log and the same in the status bar.
            wxLogStatus("%s of %s not set: %s", deviceBlock ? "Security settings" : "Preset locks",
                        LabelOf(*m_hooks.reader, path), reason);
        }));
}

void AccessBlocks::PostChangeNotice(const gum::Path& target, int commStatus)
{
    m_results.PostFunctor(std::make_unique<CallFunctor>(target, kFunctorOrdinary, [this, target, commStatus] {
        const gum::Path resolved = target.Resolved();
        const model::DevicePath at(resolved);
        if (!at.InDevice())
            return;
        const gum::Path device = at.NodePath();
        wxString what;
        const gum::Path below = at.BelowNode();
        for (gum::PathName c : below.GetComponents())
            what += (what.empty() ? "" : "/") + c.Text();
        if (!resolved.GetProperty().Text().empty())
            what += " \"" + resolved.GetProperty().Text() + "\"";
        const wxString text = wxString::Format("%s: %s not sent: %s", LabelOf(*m_hooks.reader, device), what,
                                               CommStatusText(commStatus));
        const int64_t now = SteadyMicros();
        if (text == m_lastChangeNotice && now - m_lastChangeNoticeAt < 1'000'000)
            return;
        m_lastChangeNotice = text;
        m_lastChangeNoticeAt = now;
        // A line in the log and the same in the status bar.
        wxLogStatus("%s", text);
    }));
}

void AccessBlocks::QueueLostAccessBlocks(Device& device, bool heard)
{
    const unsigned lost = device.TakeAccessLost();
    if (lost == 0)
        return;
    const gum::Path path = model::DevicePath::MakeNode(device.NodeName());
    m_results.QueueFunctor(std::make_unique<CallFunctor>(
        path, kFunctorOrdinary, [this, path, lost, heard] { ResendLostAccessBlocks(path, lost, heard); }));
}

void AccessBlocks::ResendLostAccessBlocks(const gum::Path& path, unsigned lost, bool heard)
{
    std::shared_ptr<Device> d;
    m_hooks.withActiveDevice(ParseDeviceId(path.GetLast().Text()),
                             [&d](const std::shared_ptr<Device>& active) { d = active; });
    if (!d)
        return;
    for (const bool deviceBlock : {false, true}) {
        if (!(lost & (deviceBlock ? Peer::kLostDeviceBlock : Peer::kLostPresetBlock)))
            continue;
        const int resends = d->AccessResends(deviceBlock);
        if (d->IsStopping()) {
            // The link goes (the device is removed, the program ends).
        } else if (heard && resends < kMaxAccessResends) {
            // A new block from the tree, which still holds the locks set
            // here; the lost one's wait ends only after it is on its way.
            d->SetAccessResends(deviceBlock, resends + 1);
            SendAccessBlocks(path, !deviceBlock, deviceBlock);
        } else {
            // Given up (the amplifier was taken offline, or the block was
            // lost again and again): its next report shows what it holds.
            d->SetAccessResends(deviceBlock, 0);
            PostAccessNotice(d->NodeName(), deviceBlock, CommStatusText(d->AccessLostStatus(deviceBlock)));
        }
        m_accessAnswers->Ended(d, deviceBlock);
    }
}

}  // namespace IComm
