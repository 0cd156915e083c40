// The listener's services for the panes and dialogs: access blocks sent
// when locks change, device lookup by element name, the operations that
// queue commands on a device, clearing ganging, removing a device, and the
// blocking chunked preset transfers.
#include "links/listener.h"

#include "protocol/clock.h"
#include "protocol/functors.h"
#include "protocol/presetrequests.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/pathgroups.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/names.h"

#include <wx/app.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>

namespace IComm {

namespace {

constexpr uint32_t kPresetChunkBytes = 1024;
// Largest preset a download accepts; the device formats need far less.
constexpr uint32_t kMaxPresetTransferBytes = 1u << 20;
// Sends of one upload chunk before the upload gives up.
constexpr int kMaxChunkSends = 3;
constexpr uint32_t kIdSnmpEnable = 27;
constexpr uint32_t kIdFirstOutputMute = 0x2068;
constexpr uint32_t kRecallMuteAbove = 0x01030101;  // 1.3.1.1

uint32_t Slot(uint32_t category, uint32_t preset) { return category << 16 | (preset & 0xFFFF); }

uint32_t ByteSum(const uint8_t* p, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return s;
}


// The longest a transfer waits for one of its commands: every attempt of
// the device link with room to spare. The link ends each command well
// within this; the bound only keeps a stuck worker from freezing the GUI.
uint32_t WaitBound(const DeviceCommand& c)
{
    return 4 * (c.SendTimeoutMs() + c.ReplyTimeoutMs()) + 2000;
}

// Queues a synchronous command and waits until it has completed. False when
// the device did not take it (refused, or offline: then it completed at
// once inside Queue) or no result came in time.
bool QueueAndWait(Device& device, CommandPtr command, SyncWaiter& waiter)
{
    const uint32_t bound = WaitBound(*command);
    if (!device.Queue(std::move(command)))
        return false;
    return waiter.WaitFor(bound);
}

// An upload chunk that keeps the bytes it sends alive and tells whether the
// reply carried the device's chunk number and running sum.
struct UploadWaiter : PresetTransferWaiter {
    bool hasData = false;
};

class put_preset_chunk : public put_preset_file {
public:
    put_preset_chunk(uint32_t slot, uint32_t sequence, uint32_t total,
                     std::shared_ptr<const std::vector<uint8_t>> data, uint32_t offset, uint32_t length,
                     std::shared_ptr<UploadWaiter> waiter)
        : put_preset_file(slot, sequence, total, data->data() + offset, length, waiter),
          m_data(std::move(data)),
          m_upload(std::move(waiter))
    {
    }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr&) override
    {
        std::array<uint32_t, 4> record{};
        record[0] = static_cast<uint32_t>(status);
        record[1] = status == kCommSuccess && reply != nullptr ? reply->DeviceStatus() : 0;
        const bool hasData = Succeeded(reply, status) && reply->DataLength() >= 8 &&
                             reply->U32At(kReplyDataOffset, record[2]) &&
                             reply->U32At(kReplyDataOffset + 4, record[3]);
        Complete(status, record[1], [&] {
            m_upload->record = record;
            m_upload->hasData = hasData;
        });
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> m_data;
    std::shared_ptr<UploadWaiter> m_upload;
};

}  // namespace

// ------------------------------------------------------------ access flags

std::vector<uint8_t> Listener::GetDeviceAccessFlags(const gum::Path& device)
{
    return EncodeDeviceAccess(ReadDeviceAccessFlags(*this, device));
}

std::vector<uint8_t> Listener::GetPresetAccessFlags(const gum::Path& device)
{
    return EncodePresetAccess(ReadPresetAccessFlags(*this, device));
}

void Listener::OnElementChanged(const gum::Path& changed)
{
    const gum::Path path = changed.Resolved();
    const auto& c = path.GetComponents();
    if (c.size() < 5)
        return;
    gum::Path device;
    for (size_t i = 0; i < 4; ++i)
        device.Append(c[i]);
    if (device.WithoutLast() != gum::DevicesPath)
        return;
    const wxString area = c[4].Text();
    if (area == "Audio")
        QueueAccessBlocks(device, true, false);
    else if (area == "Security")
        QueueAccessBlocks(device, false, true);
    else if (area == "Settings")
        QueueAccessBlocks(device, path.GetProperty() == gum::Intern("Sample rate"), true);
}

void Listener::QueueAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock)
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
    if (m_options.callAfter)
        m_options.callAfter(std::move(send));
    else if (wxAppConsole* app = wxAppConsole::GetInstance())
        app->CallAfter(std::move(send));
    else
        send();
}

void Listener::SendPendingAccessBlocks()
{
    std::vector<PendingAccess> pending;
    pending.swap(m_pendingAccess);
    m_accessSendScheduled = false;
    for (const PendingAccess& p : pending)
        SendAccessBlocks(p.device, p.presetBlock, p.deviceBlock);
}

void Listener::SendAccessBlocks(const gum::Path& device, bool presetBlock, bool deviceBlock)
{
    // The blocks are computed whether or not they can be sent.
    std::vector<uint8_t> preset, access;
    if (presetBlock)
        preset = GetPresetAccessFlags(device);
    if (deviceBlock) {
        if (m_options.deviceAccessBlock) {
            if (!m_options.deviceAccessBlock(device, access)) {
                wxLogError("The security settings of %s were not sent: the access block could not be made",
                           device.ToResolvedString());
                deviceBlock = false;
            }
        } else {
            access = GetDeviceAccessFlags(device);
        }
    }
    const uint64_t id = ParseDeviceId(device.GetLast().Text());
    std::lock_guard<std::mutex> lock(m_mapMutex);
    const auto it = m_active.find(id);
    if (it == m_active.end() || !it->second->IsAccepting() || it->second->IsStopping())
        return;
    // Until the amplifier's answer is taken in, the blocks it reports
    // are older than the tree's; after it, the next one is written
    // even when unchanged, which undoes a lock the amplifier did not
    // take (RecordDecoder). A block lost on the way keeps that wait
    // until it has been sent again (AccessBlockEnded).
    const std::shared_ptr<Device>& d = it->second;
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

void Listener::AccessBlockEnded(const std::shared_ptr<Device>& d, bool deviceBlock, const AccessOutcome& outcome)
{
    if (outcome.Lost()) {
        // Sent again once the amplifier is heard from (its next beacon);
        // until then the tree keeps the locks set here. Given up at once
        // when the amplifier is shown offline already (the supervision
        // gives up those lost later).
        d->MarkAccessLost(deviceBlock, outcome.commStatus);
        gum::Path path = gum::DevicesPath;
        path.Append(d->NodeName());
        m_results.PostFunctor(std::make_unique<CallFunctor>(
            path, kFunctorOrdinary, [this, path, device = std::weak_ptr<Device>(d)] {
                bool online = false;
                const std::shared_ptr<Device> link = device.lock();
                if (!link || (gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), path + gum::Path("About", "Online"),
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

void Listener::PostAccessNotice(gum::PathName node, bool deviceBlock, const wxString& reason)
{
    gum::Path path = gum::DevicesPath;
    path.Append(node);
    m_results.PostFunctor(std::make_unique<CallFunctor>(path, kFunctorOrdinary, [this, path, deviceBlock, reason] {
        // A line in the log and the same in the status bar.
        wxLogStatus("%s of %s not set: %s", deviceBlock ? "Security settings" : "Preset locks",
                    LabelOf(*this, path), reason);
    }));
}

void Listener::PostChangeNotice(const gum::Path& target, int commStatus)
{
    m_results.PostFunctor(std::make_unique<CallFunctor>(target, kFunctorOrdinary, [this, target, commStatus] {
        const gum::Path resolved = target.Resolved();
        const auto& c = resolved.GetComponents();
        if (c.size() < 4)
            return;
        gum::Path device;
        wxString what;
        for (size_t i = 0; i < c.size(); ++i) {
            if (i < 4)
                device.Append(c[i]);
            else
                what += (what.empty() ? "" : "/") + c[i].Text();
        }
        if (!resolved.GetProperty().Text().empty())
            what += " \"" + resolved.GetProperty().Text() + "\"";
        const wxString text =
            wxString::Format("%s: %s not sent: %s", LabelOf(*this, device), what, CommStatusText(commStatus));
        const int64_t now = SteadyMicros();
        if (text == m_lastChangeNotice && now - m_lastChangeNoticeAt < 1'000'000)
            return;
        m_lastChangeNotice = text;
        m_lastChangeNoticeAt = now;
        // A line in the log and the same in the status bar.
        wxLogStatus("%s", text);
    }));
}

void Listener::QueueLostAccessBlocks(Device& device, bool heard)
{
    const unsigned lost = device.TakeAccessLost();
    if (lost == 0)
        return;
    gum::Path path = gum::DevicesPath;
    path.Append(device.NodeName());
    m_results.QueueFunctor(std::make_unique<CallFunctor>(path, kFunctorOrdinary, [this, path, lost, heard] {
        ResendLostAccessBlocks(path, lost, heard);
    }));
}

void Listener::ResendLostAccessBlocks(const gum::Path& path, unsigned lost, bool heard)
{
    std::shared_ptr<Device> d;
    {
        std::lock_guard<std::mutex> lock(m_mapMutex);
        const auto it = m_active.find(ParseDeviceId(path.GetLast().Text()));
        if (it != m_active.end())
            d = it->second;
    }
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

// ------------------------------------------------------------------ lookup

std::shared_ptr<Device> Listener::FindDevice(const wxString& name) const
{
    gum::Path p;
    p.Append(gum::Intern(name));
    const gum::Path resolved = p.Resolved();
    return FindDevice(ParseDeviceId(resolved.GetLast().Text()));
}

// ------------------------------------------------------ queueing operations

void Listener::SetDateTime(const wxString& name, const DateTime& when)
{
    if (auto d = FindDevice(name))
        d->Queue(std::make_unique<setdatetime>(when));
}

void Listener::SetSnmpHost(const wxString& name, uint32_t host, bool enable)
{
    auto d = FindDevice(name);
    if (!d)
        return;
    d->Queue(MakeSetU32(kIdSnmpEnable, enable ? 1 : 0));
    d->Queue(std::make_unique<setsnmphost>(host));
}

void Listener::SetNetwork(const wxString& name, const NetworkConfig& config)
{
    if (auto d = FindDevice(name))
        d->Queue(std::make_unique<setnetwork>(config));
}

void Listener::SetCategoryName(const wxString& name, uint32_t category, const wxString& text)
{
    auto d = FindDevice(name);
    if (!d)
        return;
    d->Queue(MakeSetText(kIdCategoryName + category, ::ToUtf16(text)));
}

void Listener::DeletePreset(const wxString& name, uint32_t category, uint32_t preset)
{
    if (auto d = FindDevice(name))
        d->Queue(std::make_unique<delete_preset>(Slot(category, preset)));
}

void Listener::SavePreset(const wxString& name, uint32_t category, uint32_t preset, const wxString& label,
                          const wxString& description)
{
    if (auto d = FindDevice(name))
        d->Queue(std::make_unique<save_preset>(Slot(category, preset), label, description));
}

void Listener::RequestFirCoefficients(const gum::Path& devicePath)
{
    auto d = FindDevice(devicePath.GetLast().Text());
    if (!d)
        return;
    auto sink = std::make_shared<FunctorSink>(m_results);
    for (int k = 0; k < d->Outputs(); ++k)
        d->Queue(std::make_unique<get_fir>(devicePath, static_cast<uint32_t>(k), sink));
}

namespace {

gum::Path CategoryLabel(const gum::Path& device, uint32_t c)
{
    return device + gum::Path(wxString::Format("Presets/Category %u", c), "Label");
}

gum::Path PresetLabel(const gum::Path& device, uint32_t c, uint32_t p)
{
    return device + gum::Path(wxString::Format("Presets/Category %u/Preset %u", c, p), "Label");
}

// The device's element in the tree.
gum::Path ElementOf(const Device& d)
{
    gum::Path device = gum::DevicesPath;
    device.Append(d.NodeName());
    return device;
}

}  // namespace

void Listener::RequestAllPresetInfo(const wxString& name)
{
    auto d = FindDevice(name);
    if (!d)
        return;
    const gum::Path device = ElementOf(*d);
    auto sink = std::make_shared<FunctorSink>(m_results);
    // They only refresh the preset lists: a change queued after them (a
    // lock set in the security editor that asked for them) goes first.
    auto givingWay = [](CommandPtr read) {
        read->SetGivesWay(true);
        return read;
    };
    for (uint32_t c = 0; c < 10; ++c) {
        d->Queue(givingWay(std::make_unique<get_preset_category>(c, CategoryLabel(device, c), sink)));
        for (uint32_t p = 0; p < 10; ++p)
            d->Queue(givingWay(std::make_unique<get_preset_info>(Slot(c, p), PresetLabel(device, c, p), sink)));
    }
}

void Listener::RequestPresetInfo(const wxString& name, uint32_t category, uint32_t preset)
{
    auto d = FindDevice(name);
    if (!d)
        return;
    const gum::Path device = ElementOf(*d);
    auto sink = std::make_shared<FunctorSink>(m_results);
    d->Queue(std::make_unique<get_preset_category>(category, CategoryLabel(device, category), sink));
    d->Queue(std::make_unique<get_preset_info>(Slot(category, preset), PresetLabel(device, category, preset),
                                               sink));
}

void Listener::RecallPreset(const wxString& name, uint32_t category, uint32_t preset, bool mute)
{
    auto d = FindDevice(name);
    if (!d)
        return;
    ClearGanging(d);
    const uint32_t slot = Slot(category, preset);
    if (mute && (d->FirmwareVersion() & 0x7FFFFFFF) > kRecallMuteAbove) {
        d->Queue(std::make_unique<recall_mute_preset>(slot));
        return;
    }
    d->Queue(std::make_unique<recall_preset>(slot));
    if (!mute)
        return;
    // Older firmware: the recall, then every output mute (all eight, as the
    // amplifier ignores those it lacks). The amplifier's reports of these
    // mutes name this PC as their source and are taken for changes the tree
    // holds already, so the tree is told here, as each is sent: through the
    // listener itself, whose own change handling does not send them again.
    // Otherwise the tree would show the outputs open, and the next change
    // that restores an output's mute state (a FIR load ends with one) would
    // open it on the amplifier.
    gum::Path device = gum::DevicesPath;
    device.Append(d->NodeName());
    TreeWriter* writer = GetTreeWriter();
    for (uint32_t j = 0; j < 8; ++j) {
        auto m = MakeSetU32(kIdFirstOutputMute + j, 1);
        m->SetReplyTimeoutMs(300);
        if (d->Queue(std::move(m)) && writer && j < static_cast<uint32_t>(d->Outputs()))
            writer->Write(this, device + kPathOut[j] + kPathMuteMute, true, TreeWriteMode::Set);
    }
}

bool Listener::StartFirmwareUpdate(const wxString& name, FirmwareJobDescription job, ProgressCallback progress,
                                   bool factoryMode)
{
    auto d = FindDevice(name);
    if (!d)
        return false;
    auto updater = std::make_unique<firmware_updater>(std::move(job), ProgressThroughQueue(m_results, progress),
                                                      factoryMode);
    updater->SetSendTimeoutMs(30);
    updater->SetReplyTimeoutMs(1000);
    return d->Queue(std::move(updater));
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

// ------------------------------------------------------- preset transfers

std::vector<uint8_t> Listener::GetPresetFile(const wxString& name, uint32_t category, uint32_t preset)
{
    std::vector<uint8_t> result;
    const std::shared_ptr<Device> device = FindDevice(name);
    if (!device)
        return result;
    std::lock_guard<std::mutex> transfer(m_transferMutex);
    const uint32_t slot = Slot(category, preset);
    uint32_t total = 0, received = 0, chunks = 0;
    bool failed = false;
    for (;;) {
        auto waiter = std::make_shared<PresetTransferWaiter>();
        if (!QueueAndWait(*device, std::make_unique<get_preset_file>(slot, chunks, waiter), *waiter)) {
            failed = true;
            break;
        }
        ++chunks;
        std::vector<uint8_t> record;
        bool completed;
        {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            completed = waiter->completed && waiter->commStatus == kCommSuccess;
            record.swap(waiter->chunk);
        }
        if (!completed || record.size() < kPresetChunkHeaderSize) {
            failed = true;
            break;
        }
        const uint32_t announced = LoadU32(&record[0]);
        const uint32_t next = LoadU32(&record[4]);
        const uint32_t n = LoadU32(&record[12]);
        if (chunks == 1) {
            if (announced == 0 || announced > kMaxPresetTransferBytes) {
                failed = true;
                break;
            }
            total = announced;
            result.assign(total, 0);
        }
        // A chunk must carry data, fit the announced size and agree with
        // the first chunk's total; the preset is never written past its end.
        if (announced != total || n == 0 || n > kPresetChunkBytes || n > total - received ||
            record.size() < kPresetChunkHeaderSize + size_t{n}) {
            failed = true;
            break;
        }
        std::copy_n(record.begin() + kPresetChunkHeaderSize, n, result.begin() + received);
        received += n;
        if (next != chunks) {
            failed = true;
            break;
        }
        if (received == total)
            break;
    }
    if (chunks > 0) {
        const bool abort = failed || total == 0 || received != total;
        auto waiter = std::make_shared<SyncWaiter>();
        QueueAndWait(*device,
                     std::make_unique<stop_get_preset_file>(ByteSum(result.data(), result.size()), abort, waiter),
                     *waiter);
        failed = abort;
    }
    // A preset that did not arrive whole is no preset.
    if (failed)
        result.clear();
    return result;
}

bool Listener::PutPresetFile(const wxString& name, uint32_t category, uint32_t preset, const uint8_t* bytes,
                             size_t count, const std::function<void(int)>& progress)
{
    if (count == 0 || bytes == nullptr || count > kMaxPresetTransferBytes)
        return false;
    const std::shared_ptr<Device> device = FindDevice(name);
    if (!device)
        return false;
    std::lock_guard<std::mutex> transfer(m_transferMutex);
    // The chunks point into this copy, which they keep alive.
    auto data = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + count);
    const uint32_t n = static_cast<uint32_t>(count);
    const uint32_t slot = Slot(category, preset);
    const uint32_t totalSum = ByteSum(data->data(), n);
    uint32_t offset = 0, k = 0;
    uint32_t sum = 0;  // the byte sum of the chunks the device took
    bool acceptedOnSetupError = false, restarted = false;
    int sends = 0;
    uint32_t lastComm = kCommSuccess, lastDevice = kDeviceOk;

    while (offset < n) {
        const uint32_t m = std::min(n - offset, kPresetChunkBytes);
        const uint32_t c = ByteSum(data->data() + offset, m);
        bool haveNext = false;
        uint32_t next = 0;
        ++sends;
        auto waiter = std::make_shared<UploadWaiter>();
        QueueAndWait(*device, std::make_unique<put_preset_chunk>(slot, k, n, data, offset, m, waiter), *waiter);
        std::array<uint32_t, 4> record{};
        bool completed, hasData;
        {
            std::lock_guard<std::mutex> lock(waiter->mutex);
            completed = waiter->completed;
            hasData = waiter->hasData;
            record = waiter->record;
        }
        lastComm = completed ? record[0] : static_cast<uint32_t>(kCommOffline);
        lastDevice = completed ? record[1] : kDeviceOk;
        if (completed && record[0] == kCommSuccess) {
            const uint32_t status = record[1];
            if (status == kDeviceSetupError && k == 0 && !restarted) {
                // The device was not ready for an upload: close it and begin
                // again, once.
                restarted = true;
                auto stop = std::make_shared<PresetTransferWaiter>();
                QueueAndWait(*device, std::make_unique<stop_put_preset_file>(0, true, stop), *stop);
                std::lock_guard<std::mutex> lock(stop->mutex);
                if (stop->completed && stop->record[0] == kCommSuccess && stop->record[1] == kDeviceOk) {
                    sum = 0;
                    sends = 0;
                    haveNext = true;
                    next = 0;
                }
            } else if (status == kDeviceSetupError) {
                if (!acceptedOnSetupError) {
                    offset += m;
                    sum += c;
                    ++k;
                    sends = 0;
                    acceptedOnSetupError = true;
                    haveNext = true;
                    next = k;
                }
            } else if (status == kDeviceOk && hasData) {
                // The device names the chunk it wants next; it took this one
                // when its running sum includes it.
                haveNext = true;
                next = record[2];
                if (record[3] == sum + c) {
                    offset += m;
                    sum += c;
                    ++k;
                    sends = 0;
                    acceptedOnSetupError = false;
                }
            }
        }
        if (progress)
            progress(static_cast<int>(uint64_t{offset} * 1000 / n));
        // Go on while the device asks for the chunk due, sending one chunk
        // a bounded number of times.
        if (!haveNext || next != k || sends >= kMaxChunkSends)
            break;
    }

    const bool abort = lastComm != kCommSuccess || lastDevice != kDeviceOk || offset != n;
    auto stop = std::make_shared<PresetTransferWaiter>();
    const bool queued =
        QueueAndWait(*device, std::make_unique<stop_put_preset_file>(totalSum, abort, stop), *stop);
    std::lock_guard<std::mutex> lock(stop->mutex);
    return !abort && queued && stop->completed && stop->record[0] == kCommSuccess &&
           stop->record[1] == kDeviceOk;
}

}  // namespace IComm
