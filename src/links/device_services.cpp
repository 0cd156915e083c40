// The services the panes and dialogs call on a device: the operations
// that queue commands on it and the blocking chunked preset transfers.
#include "links/device_services.h"

#include "links/change_dispatch.h"
#include "protocol/functors.h"
#include "protocol/presetrequests.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/utils.h"
#include "model/device_path.h"
#include "model/names.h"

#include <algorithm>
#include <array>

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

uint32_t Slot(uint32_t category, uint32_t preset)
{
    return category << 16 | (preset & 0xFFFF);
}

uint32_t ByteSum(const uint8_t* p, size_t n)
{
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s += p[i];
    return s;
}


// The longest a transfer waits for one of its commands: every attempt of
// the device link, and the further ones it makes while the amplifier is
// heard from (see Device), with room to spare. The link ends each command well
// within this; the bound only keeps a stuck worker from freezing the GUI.
uint32_t WaitBound(const DeviceCommand& c)
{
    return 4 * (c.SendTimeoutMs() + c.ReplyTimeoutMs()) + 2000 + kHeardRecentlyMicros / 1000;
}

// Queues a synchronous command and waits until it has completed. False when
// the device did not take it (refused, or offline: then it completed at
// once inside Queue) or no result came in time.
bool QueueAndWait(Device& device, CommandPtr command, SyncWaiter& waiter)
{
    const uint32_t bound = WaitBound(*command);
    // The bound holds from now: the command must not wait behind the
    // reads that refresh the preset lists.
    command->SetGoesAhead(true);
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
    {}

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

DeviceServices::DeviceServices(FunctorQueue& results, gum::Proxy& writer, Hooks hooks)
    : m_results(results),
      m_writer(writer),
      m_hooks(std::move(hooks))
{}

// ------------------------------------------------------ queueing operations

void DeviceServices::SetDateTime(const wxString& name, const DateTime& when)
{
    if (auto d = m_hooks.findDevice(name))
        d->Queue(std::make_unique<setdatetime>(when));
}

void DeviceServices::SetSnmpHost(const wxString& name, uint32_t host, bool enable)
{
    auto d = m_hooks.findDevice(name);
    if (!d)
        return;
    d->Queue(MakeSetU32(kIdSnmpEnable, enable ? 1 : 0));
    d->Queue(std::make_unique<setsnmphost>(host));
}

void DeviceServices::SetNetwork(const wxString& name, const NetworkConfig& config)
{
    if (auto d = m_hooks.findDevice(name))
        d->Queue(std::make_unique<setnetwork>(config));
}

void DeviceServices::SetCategoryName(const wxString& name, uint32_t category, const wxString& text)
{
    auto d = m_hooks.findDevice(name);
    if (!d)
        return;
    d->Queue(MakeSetText(kIdCategoryName + category, ::ToUtf16(text)));
}

void DeviceServices::DeletePreset(const wxString& name, uint32_t category, uint32_t preset)
{
    if (auto d = m_hooks.findDevice(name))
        d->Queue(std::make_unique<delete_preset>(Slot(category, preset)));
}

void DeviceServices::SavePreset(const wxString& name, uint32_t category, uint32_t preset,
                                const wxString& label, const wxString& description)
{
    if (auto d = m_hooks.findDevice(name))
        d->Queue(std::make_unique<save_preset>(Slot(category, preset), label, description));
}

void DeviceServices::RequestFirCoefficients(const gum::Path& devicePath)
{
    auto d = m_hooks.findDevice(devicePath.GetLast().Text());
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
    return model::DevicePath::MakeNode(d.NodeName());
}

}  // namespace

void DeviceServices::RequestAllPresetInfo(const wxString& name)
{
    auto d = m_hooks.findDevice(name);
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
            d->Queue(
                givingWay(std::make_unique<get_preset_info>(Slot(c, p), PresetLabel(device, c, p), sink)));
    }
}

void DeviceServices::RequestPresetInfo(const wxString& name, uint32_t category, uint32_t preset)
{
    auto d = m_hooks.findDevice(name);
    if (!d)
        return;
    const gum::Path device = ElementOf(*d);
    auto sink = std::make_shared<FunctorSink>(m_results);
    d->Queue(std::make_unique<get_preset_category>(category, CategoryLabel(device, category), sink));
    d->Queue(std::make_unique<get_preset_info>(Slot(category, preset), PresetLabel(device, category, preset),
                                               sink));
}

void DeviceServices::RecallPreset(const wxString& name, uint32_t category, uint32_t preset, bool mute)
{
    auto d = m_hooks.findDevice(name);
    if (!d)
        return;
    m_hooks.clearGanging(d);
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
    // open it on the amplifier. The recall's own reports of the mutes, sent
    // before the amplifier took them, are older than the tree then: each
    // mute is followed as a change until its answer is in.
    const gum::Path device = model::DevicePath::MakeNode(d->NodeName());
    const uint64_t deviceId = ParseDeviceId(d->NodeName().Text());
    TreeWriter* writer = GetTreeWriter();
    for (uint32_t j = 0; j < 8; ++j) {
        auto m = MakeSetU32(kIdFirstOutputMute + j, 1);
        m->SetReplyTimeoutMs(300);
        if (m_hooks.changeSent)
            m_hooks.changeSent(deviceId, {kIdFirstOutputMute + j}, *m);
        if (d->Queue(std::move(m)) && writer && j < static_cast<uint32_t>(d->Outputs()))
            writer->Write(&m_writer, device + kPathOut[j] + kPathMuteMute, true, TreeWriteMode::Set);
    }
}

bool DeviceServices::StartFirmwareUpdate(const wxString& name, FirmwareJobDescription job,
                                         ProgressCallback progress, bool factoryMode)
{
    auto d = m_hooks.findDevice(name);
    if (!d)
        return false;
    auto updater = std::make_unique<firmware_updater>(std::move(job),
                                                      ProgressThroughQueue(m_results, progress), factoryMode);
    updater->SetSendTimeoutMs(30);
    updater->SetReplyTimeoutMs(1000);
    return d->Queue(std::move(updater));
}

// ------------------------------------------------------- preset transfers

std::vector<uint8_t> DeviceServices::GetPresetFile(const wxString& name, uint32_t category, uint32_t preset)
{
    std::vector<uint8_t> result;
    const std::shared_ptr<Device> device = m_hooks.findDevice(name);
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
        QueueAndWait(
            *device,
            std::make_unique<stop_get_preset_file>(ByteSum(result.data(), result.size()), abort, waiter),
            *waiter);
        failed = abort;
    }
    // A preset that did not arrive whole is no preset.
    if (failed)
        result.clear();
    return result;
}

bool DeviceServices::PutPresetFile(const wxString& name, uint32_t category, uint32_t preset,
                                   const uint8_t* bytes, size_t count,
                                   const std::function<void(int)>& progress)
{
    if (count == 0 || bytes == nullptr || count > kMaxPresetTransferBytes)
        return false;
    const std::shared_ptr<Device> device = m_hooks.findDevice(name);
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
        QueueAndWait(*device, std::make_unique<put_preset_chunk>(slot, k, n, data, offset, m, waiter),
                     *waiter);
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
