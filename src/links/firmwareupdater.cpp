/*
 * Runs a firmware update, or an upload of factory presets, as one command that steps through
 * states. BuildRequest makes the request of the current state; HandleReply judges the answer,
 * picks the next state and has its request built. A normal update first reads the device's
 * presets, converts them into files of the job, then sends the job's files in chunks and finishes;
 * the factory mode starts with the preset files at once. Both share the chunk fields, the byte sum
 * and the reply count, so these must be reset where a file or a phase begins. The end is reported
 * once, whatever follows it.
 */
#include "links/firmwareupdater.h"

#include "links/device.h"
#include "preset/presetconvert.h"
#include "preset/presetformat.h"
#include "preset/presetimage.h"
#include "gum/utils.h"

#include <wx/log.h>

#include <algorithm>
#include <cstring>

namespace IComm {

namespace {

constexpr uint32_t kFirstBackupSlot = 10;  // category 1, preset 0: category 0 is not backed up
// A slot is category * 10 + preset, so 99 is category 9, preset 9, and the backup looks at 90
// slots.
constexpr int kLastBackupSlot = 99;
constexpr uint32_t kAbortReplyTimeoutMs = 15000;

// The sum wraps at 32 bits. Because it is a plain addition, the sums of the chunks added up equal
// the sum over the whole file.
uint32_t ByteSum(const uint8_t* data, size_t n)
{
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i)
        sum += data[i];
    return sum;
}

}  // namespace

namespace Command {

show_upgrade_progress::show_upgrade_progress(ProgressCallback callback, ProgressCode code, int percent,
                                             wxString why)
    : ProxyFunctorExecAlways(gum::Path(), kFunctorOrdinary),
      m_callback(std::move(callback)),
      m_code(code),
      m_percent(percent),
      m_why(std::move(why))
{}

void show_upgrade_progress::operator()()
{
    if (m_callback)
        m_callback(m_code, m_percent, m_why);
}

}  // namespace Command

// The returned callback holds the queue by reference, so the queue must outlive it. Each report
// posts its own copy of `callback`, which runs when the queue executes the functor and not in the
// thread that reports.
ProgressCallback ProgressThroughQueue(FunctorQueue& queue, ProgressCallback callback)
{
    return [&queue, callback = std::move(callback)](ProgressCode code, int percent, const wxString& why) {
        queue.PostFunctor(std::make_unique<Command::show_upgrade_progress>(callback, code, percent, why));
    };
}

firmware_updater::firmware_updater(FirmwareJobDescription description, ProgressCallback progress,
                                   bool factoryMode)
    : DeviceCommand(kKeyFirmwareUpdate),
      m_package(std::move(description.package)),
      m_model(description.model),
      m_job(std::move(description.job)),
      m_factoryMode(factoryMode),
      m_state(factoryMode ? kSendFactoryPreset : kReadPresetInfo),
      m_progress(std::move(progress))
{
    m_sendTimeoutMs = 30;
    m_replyTimeoutMs = 1000;
    m_keep = true;
}

firmware_updater::~firmware_updater()
{
    // Dropped by its device link (the link stopped) before the update
    // ended: the one waiting for the end hears of a failure, not nothing.
    if (!m_endReported)
        Fail("the link to the device stopped before the update ended.");
    ClearChunks();
}

void firmware_updater::ClearChunks()
{
    m_job.generatedFiles.clear();
    m_job.files.clear();
    m_download.clear();
}

void firmware_updater::Report(ProgressCode code, int percent)
{
    // The dialog counts an update as ended at its first "complete" or
    // "failed": a second one would count another update as ended too, and
    // let the dialog close while that one still runs. So the end is reported
    // once, and nothing after it.
    if (m_endReported)
        return;
    if (code == kProgressComplete || code == kProgressFailed)
        m_endReported = true;
    wxString why;
    // The text is the first cause noted, so NoteFailure has to come before the report of the
    // failure.
    if (code == kProgressFailed)
        why = m_failure.empty() ? wxString("the update ended without a known cause.") : m_failure;
    if (m_progress)
        m_progress(code, percent, why);
}

// Keeps the first cause only, since later ones mostly follow from it: if a chunk is refused and
// the abort after it goes unanswered, the user reads of the chunk. Once the end is reported,
// nothing is noted or logged any more.
void firmware_updater::NoteFailure(const wxString& why)
{
    if (!m_failure.empty() || m_endReported)
        return;
    m_failure = why;
    // A copy: the shared name's text is read by other threads too.
    const wxString node = m_device ? wxString(m_device->NodeName().Text()) : wxString("a device");
    wxLogWarning("Firmware update of %s: %s", node, why);
}

// Ends the command on the spot: in kDone BuildRequest gives no request, so no abort is sent to the
// device. The cause is noted before the report because Report reads it, and NoteFailure takes none
// afterwards.
void firmware_updater::Fail(const wxString& why)
{
    NoteFailure(why);
    if (m_flagSet && m_device)
        m_device->SetUpdateInProgress(false);
    m_state = kDone;
    Report(kProgressFailed, 0);
}

// Describes the request by the current state, so it must be called before the state is changed.
// The trimming takes off the indent that Describe gives the chunk lines.
wxString firmware_updater::NoAnswerCause(int status) const
{
    wxString what = Describe();
    what.Trim(false).Trim(true);
    return wxString::Format("the device did not answer (%s) at \"%s\".", CommStatusText(status), what);
}

// Picks the text by the state whose request was refused, so callers must ask for it before they
// set the next state.
wxString firmware_updater::RefusalCause(uint32_t d) const
{
    const wxString status = DeviceStatusText(d);
    switch (m_state) {
    case kStartUpdate: return wxString::Format("the device refused to start the update (%s).", status);
    case kCreateFile:
        return wxString::Format(
            "the device refused the file \"%s\" of %u bytes (%s): it may be larger than the "
            "device accepts.",
            m_fileName, static_cast<unsigned>(m_fileSize), status);
    case kSendChunk:
        return wxString::Format("the device refused chunk #%d of the file \"%s\" (%s).", m_chunkNumber,
                                m_fileName, status);
    case kFinish: return wxString::Format("the device refused to finish the update (%s).", status);
    case kAbortAndRetry: return wxString::Format("the device refused to restart the update (%s).", status);
    default: return wxString::Format("the device refused a request (%s).", status);
    }
}

int firmware_updater::BackupPercent() const
{
    // Slot 10 gives 100 / 90 = 1 percent, slot 55 gives 4600 / 90 = 51 and slot 99 gives 100.
    return (m_presetIndex * 100 - 900) / 90;
}

int firmware_updater::GetProgress() const
{
    int due;
    if (m_factoryMode)
        due = m_package && m_model >= 0 && m_model < kFirmwareModelCount ? m_package->presetPackets[m_model]
                                                                         : 0;
    else
        due = m_job.packetCount + 2;
    if (due <= 0)
        return 0;
    // With 200 answers due, 50 make 25 percent. Answers beyond the number due are held at 99 by
    // the clamp. The product is formed in 64 bits so that it cannot overflow.
    const long long percent = static_cast<long long>(m_replyCount) * 100 / due;
    // 100 means "finished" to the dialog; only the completion report says so.
    return static_cast<int>(std::clamp<long long>(percent, 0, 99));
}

// Each refusal goes through Fail, so when this returns false the caller has already been told why
// and BuildRequest only has to give no request.
bool firmware_updater::CanStart()
{
    if (!m_package || m_model < 0 || m_model >= kFirmwareModelCount) {
        Fail("no firmware package for the device's model");
        return false;
    }
    if (m_factoryMode) {
        if (m_package->presetFiles[m_model].empty()) {
            Fail("the package holds no factory presets for the model");
            return false;
        }
        return true;
    }
    if (m_job.files.empty()) {
        Fail("the package holds no firmware for the model");
        return false;
    }
    for (const FirmwareFilePtr& f : m_job.files) {
        // Counted in UTF-16 units, as CreateRequest writes them: a character outside the basic
        // plane takes two. A longer name would be cut there.
        const size_t units = ToUtf16(f->name).size();
        if (units == 0 || units > kFirmwareNameUnits) {
            Fail(wxString::Format("the file name \"%s\" does not fit the update protocol", f->name));
            return false;
        }
    }
    // The presets are backed up in the device's own format: without a known
    // format they would come back as defaults, so the update is not started.
    const uint32_t firmware = m_device ? m_device->FirmwareVersion() : 0;
    if (PresetFormatForFirmware(firmware) == 0) {
        Fail(wxString::Format("the presets of firmware %s cannot be backed up; the update is not started",
                              FormatIPv4(firmware)));
        return false;
    }
    return true;
}

// Sets all fields for sending one factory preset from its first chunk. An index outside the list
// returns false without a report, while a bad name or an empty file ends the command through Fail.
bool firmware_updater::TakeFactoryFile(int index)
{
    const auto& files = m_package->presetFiles[m_model];
    if (index < 0 || static_cast<size_t>(index) >= files.size())
        return false;
    const FirmwareFile& f = *files[static_cast<size_t>(index)];
    uint32_t slot = 0;
    if (!FactoryPresetSlot(f.name, slot) || f.size() == 0) {
        Fail(wxString::Format("the factory preset \"%s\" names no valid preset slot", f.name));
        return false;
    }
    m_fileName = f.name;
    // Points into the file's own data, which is not copied, so the package must stay alive while
    // the chunks are sent.
    m_chunkData = f.data.data();
    m_fileSize = f.size();
    m_chunkLength = static_cast<int>(std::min(m_fileSize, kFirmwareChunkBytes));
    m_checksum = 0;
    m_fileOffset = 0;
    m_chunkNumber = 0;
    // Clears what kCloseAndRetry set; otherwise the regular close of this preset would go out as
    // an abort.
    m_abortFlag = 0;
    m_presetIndex = static_cast<int>(slot);
    return true;
}

// ------------------------------------------------------------------ requests

PacketPtr firmware_updater::Request(uint32_t code, uint32_t argLength) const
{
    // The top byte of the code and its low 24 bits are passed separately: 0x0A000012 would give
    // 0x0A and 0x12. The arguments start at byte 60 of the packet, and `argLength` counts from
    // there.
    return MakeRequest(static_cast<uint8_t>(code >> 24), code & 0xFFFFFF, kNoInstance, argLength);
}

PacketPtr firmware_updater::PresetInfoRequest() const
{
    PacketPtr p = Request(kCodePresetInfo, 4);
    // The category goes into the upper 16 bits and the preset into the lower: slot 37 becomes
    // 0x00030007.
    StoreU32(p->data() + 60, static_cast<uint32_t>((m_presetIndex / 10) << 16 | (m_presetIndex % 10)));
    return p;
}

PacketPtr firmware_updater::PresetChunkRequest() const
{
    // Only the request for chunk 0 names the slot; the later ones carry just the chunk number, so
    // they rely on the download that chunk 0 began.
    if (m_chunkNumber == 0) {
        PacketPtr p = Request(kCodePresetChunk, 8);
        StoreU32(p->data() + 60, 0);
        StoreU32(p->data() + 64, static_cast<uint32_t>((m_presetIndex / 10) << 16 | (m_presetIndex % 10)));
        return p;
    }
    PacketPtr p = Request(kCodePresetChunk, 4);
    StoreU32(p->data() + 60, static_cast<uint32_t>(m_chunkNumber));
    return p;
}

PacketPtr firmware_updater::PresetChunkEndRequest() const
{
    PacketPtr p = Request(kCodePresetChunkEnd, 8);
    StoreU32(p->data() + 60, 0);
    StoreU32(p->data() + 64, 1);
    return p;
}

PacketPtr firmware_updater::StartRequest() const
{
    PacketPtr p = Request(kCodeFirmwareStart, 8);
    StoreU32(p->data() + 60, m_package->version);
    StoreU32(p->data() + 64, 0);
    return p;
}

PacketPtr firmware_updater::CreateRequest() const
{
    // The 524 bytes are three 32-bit words and 512 bytes for the name, which is room for 256
    // UTF-16 units. The first word is 0 where ChunkRequest, with the same code, puts a chunk
    // number, so data chunks count from 1.
    PacketPtr p = Request(kCodeFirmwareFile, 524);
    StoreU32(p->data() + 60, 0);
    StoreU32(p->data() + 64, m_package->version);
    StoreU32(p->data() + 68, m_fileSize);
    const std::u16string units = ToUtf16(m_fileName);
    for (size_t i = 0; i < units.size() && i < kFirmwareNameUnits; ++i)
        StoreU16(p->data() + 72 + 2 * i, static_cast<uint16_t>(units[i]));
    return p;
}

PacketPtr firmware_updater::ChunkRequest() const
{
    const auto n = static_cast<uint32_t>(m_chunkLength);
    PacketPtr p = Request(kCodeFirmwareFile, 8 + n);
    StoreU32(p->data() + 60, static_cast<uint32_t>(m_chunkNumber));
    StoreU32(p->data() + 64, m_package->version);
    if (n > 0)
        std::memcpy(p->data() + 68, m_chunkData, n);
    return p;
}

// One request serves both ends: with the abort flag set it gives the update up, and then the
// device gets 15 seconds to answer.
PacketPtr firmware_updater::FinishRequest()
{
    PacketPtr p = Request(kCodeFirmwareFinish, 12);
    StoreU32(p->data() + 60, m_package->version);
    StoreU32(p->data() + 64, m_checksum);
    StoreU32(p->data() + 68, m_abortFlag);
    if (m_abortFlag != 0)
        m_replyTimeoutMs = kAbortReplyTimeoutMs;
    return p;
}

PacketPtr firmware_updater::LocateRequest() const
{
    PacketPtr p = Request(kCodeSetProperty, 12);
    StoreU32(p->data() + 60, kLocatePropertyId);
    StoreU32(p->data() + 64, 2);  // 32-bit integer
    StoreU32(p->data() + 68, 1);
    return p;
}

PacketPtr firmware_updater::FactoryDataRequest() const
{
    const auto n = static_cast<uint32_t>(m_chunkLength);
    // Unlike a firmware file, a factory preset has no separate create request: chunk 0 carries the
    // slot, the size and the first data, so the numbers start at 0. The slot is sent as it stands,
    // not split into category and preset.
    if (m_chunkNumber == 0) {
        PacketPtr p = Request(kCodeFactoryPresetData, 12 + n);
        StoreU32(p->data() + 60, 0);
        StoreU32(p->data() + 64, static_cast<uint32_t>(m_presetIndex));
        StoreU32(p->data() + 68, m_fileSize);
        if (n > 0)
            std::memcpy(p->data() + 72, m_chunkData, n);
        return p;
    }
    PacketPtr p = Request(kCodeFactoryPresetData, 4 + n);
    StoreU32(p->data() + 60, static_cast<uint32_t>(m_chunkNumber));
    if (n > 0)
        std::memcpy(p->data() + 64, m_chunkData, n);
    return p;
}

PacketPtr firmware_updater::FactoryCloseRequest() const
{
    PacketPtr p = Request(kCodeFactoryPresetClose, 8);
    StoreU32(p->data() + 60, m_checksum);
    StoreU32(p->data() + 64, m_abortFlag);
    return p;
}

PacketPtr firmware_updater::BuildRequest()
{
    // Set anew for each request, because FinishRequest may have lengthened it for an abort.
    m_replyTimeoutMs = 1000;
    // Checked at the first request and not in the constructor, which has no device to ask for its
    // firmware version.
    if (!m_checked) {
        m_checked = true;
        if (!CanStart())
            return nullptr;
    }
    switch (m_state) {
    case kReadPresetInfo:
        // The index is 0 only before the first slot, so the backup runs 10, 11 and on to 99. Each
        // request built in this state moves on by one slot, so the state must not be built twice
        // for the same slot.
        m_presetIndex = m_presetIndex == 0 ? static_cast<int>(kFirstBackupSlot) : m_presetIndex + 1;
        return PresetInfoRequest();
    case kDownloadPreset: return PresetChunkRequest();
    case kEndPresetDownload: return PresetChunkEndRequest();
    case kStartUpdate:
        // The answers of the backup are not counted in, as GetProgress measures the sending alone.
        m_replyCount = 0;
        if (m_device)
            m_device->SetUpdateInProgress(true);
        // Tells the failure paths that the device's flag was set by this command and has to be
        // cleared.
        m_flagSet = true;
        return StartRequest();
    case kCreateFile: {
        const FirmwareFile* file = m_job.FileInSendOrder(m_fileIndex);
        if (!file)
            return nullptr;  // cannot happen: the index stays below fileCount
        m_fileName = file->name;
        m_fileSize = file->size();
        m_chunkData = file->data.data();
        return CreateRequest();
    }
    case kSendChunk: return ChunkRequest();
    case kFinish:
        // Cleared when the request is built and not when it is answered, so the flag does not stay
        // set if no answer comes.
        if (m_device)
            m_device->SetUpdateInProgress(false);
        return FinishRequest();
    case kAbortAndRetry:
    case kFailed:
        m_abortFlag = 1;
        if (m_device)
            m_device->SetUpdateInProgress(false);
        return FinishRequest();
    case kLocate: return LocateRequest();
    case kSendFactoryPreset:
        // Only the first file is taken here; HandleReply takes the following ones when a preset is
        // closed. After kCloseAndRetry both numbers are 0 again, so the first file is set up
        // afresh.
        if (m_fileIndex == 0 && m_chunkNumber == 0) {
            m_replyCount = 0;
            if (!TakeFactoryFile(0))
                return nullptr;
        }
        return FactoryDataRequest();
    case kCloseFactoryPreset: return FactoryCloseRequest();
    case kCloseAndRetry: m_abortFlag = 1; return FactoryCloseRequest();
    default: return nullptr;
    }
}

// ------------------------------------------------------------------- replies

uint32_t firmware_updater::ChunkSum() const
{
    return m_chunkLength > 0 ? ByteSum(m_chunkData, static_cast<size_t>(m_chunkLength)) : 0;
}

// Adds one chunk to m_download; only the first answer tells the total size. False means that the
// preset cannot be used, and the caller ends the update.
bool firmware_updater::ReceivePresetChunk(const Reply& reply)
{
    if (m_chunkNumber == 0) {
        uint32_t total = 0;
        // The size comes from the device, so it is bounded before that much memory is taken.
        if (!reply.U32At(56, total) || total == 0 || total > kMaxBackupPresetBytes)
            return false;
        m_fileSize = total;
        m_download.assign(total, 0);
    }
    uint32_t length = 0, count = 0;
    // Compared by subtraction, because offset plus length could wrap around. With 1000 bytes in
    // all and 900 received, a length of 101 is refused and 100 completes the preset.
    if (!reply.U32At(68, length) || !reply.Has(72, length) || length > m_fileSize - m_fileOffset)
        return false;
    // A chunk without data that does not end the preset would never end.
    if (length == 0)
        return false;
    std::memcpy(m_download.data() + m_fileOffset, reply.Bytes() + 72, length);
    m_fileOffset += length;
    m_chunkNumber += 1;
    // The device's count must equal the chunks received including this one, so it is 1 after chunk
    // 0.
    return reply.U32At(60, count) && count == static_cast<uint32_t>(m_chunkNumber);
}

// Turns the downloaded preset into a file of the job, so that it is sent to the device along with
// the firmware. The format is chosen by the device's firmware version, which CanStart has found to
// be known.
bool firmware_updater::ConvertBackup()
{
    const uint32_t format = PresetFormatForFirmware(m_device ? m_device->FirmwareVersion() : 0);
    int inputs = 0, outputs = 0;
    PresetModelChannels(m_model, inputs, outputs);
    auto image = std::make_unique<PresetImage>();
    ResetPresetImage(*image, inputs);
    const bool converted = ConvertDevicePreset(*image, m_download, m_model, format);
    // Given back whether or not the conversion worked; ReceivePresetChunk sizes the buffer again
    // for the next preset.
    m_download.clear();
    m_download.shrink_to_fit();
    if (!converted)
        return false;
    PresetFileData packed = BuildPresetFileData(*image, m_model);
    if (packed.empty())
        return false;
    auto file = std::make_shared<FirmwareFile>();
    // Slot 37 gives "Preset_00030007.dat", so each slot has its own name.
    file->name = wxString::Format("Preset_%04d%04d.dat", m_presetIndex / 10, m_presetIndex % 10);
    file->data = std::move(packed.bytes);
    m_job.AddGeneratedFile(std::move(file));
    return true;
}

// Deals first with a device that is offline, then with a missing answer, then with the device's
// status by state. Where it returns without setting `next`, the update has nothing more to send.
void firmware_updater::HandleReply(const Reply* reply, int status, PacketPtr& next)
{
    if (status == kCommOffline) {
        // Nothing more can be sent. The supervision must see the device again.
        NoteFailure("the device went offline: it stopped answering.");
        if (m_flagSet && m_device)
            m_device->SetUpdateInProgress(false);
        m_state = kDone;
        Report(kProgressFailed, 0);
        return;
    }
    if (status != kCommSuccess || reply == nullptr) {
        NoteFailure(NoAnswerCause(status));
        // A step of the update that got no answer is followed by an abort, built in kFailed. An
        // unanswered finish or abort goes on to the locate request, and an unanswered factory
        // chunk or locate ends the command.
        switch (m_state) {
        case kReadPresetInfo:
        case kDownloadPreset:
        case kStartUpdate:
        case kCreateFile:
        case kSendChunk: m_state = kFailed; break;
        case kFinish:
        case kAbortAndRetry:
        case kFailed: m_state = kLocate; break;
        case kSendFactoryPreset: m_state = kAbortFactoryUpload; break;
        default: m_state = kDone; break;
        }
        next = BuildRequest();
        // The abort may still be under way, but the caller hears of the failure now. If the
        // completion was already reported, as with an unanswered locate, Report drops this one.
        Report(kProgressFailed, 0);
        m_retried = false;
        return;
    }

    const uint32_t d = reply->DeviceStatus();
    bool repeat = false;
    if (d == kDeviceOk) {
        m_retried = false;
        m_replyCount += 1;
    } else if (!m_retried) {
        m_replyCount += 1;
    } else {
        // True only for a second refusal with no accepted request in between. The states below let
        // a first refusal of a certain kind pass and give up on a repeated one.
        repeat = true;
    }

    switch (m_state) {
    case kReadPresetInfo:
        // An accepted answer without data falls through to the last two branches, just as an empty
        // slot does, and the backup goes on with the next slot.
        if (d == kDeviceOk && reply->DataLength() != 0) {
            m_state = kDownloadPreset;
            m_chunkNumber = 0;
            m_fileOffset = 0;
            Report(kProgressReadingPresets, BackupPercent());
        } else if (d != kDeviceOk && d != kDeviceSetupError) {
            // "Setup error" is how a device tells an empty slot; anything else
            // leaves the slot unknown, and a preset could be lost.
            Fail(wxString::Format("the information of preset %d/%d could not be read (%s)",
                                  m_presetIndex / 10, m_presetIndex % 10, DeviceStatusText(d)));
            return;
        } else if (m_presetIndex >= kLastBackupSlot) {
            m_state = kStartUpdate;
            Report(kProgressUpdating, 0);
        } else {
            // The state stays the same; building its request again is what moves on to the next
            // slot.
            Report(kProgressReadingPresets, BackupPercent());
        }
        break;
    case kDownloadPreset:
        if (d != kDeviceOk) {
            Fail(wxString::Format("preset %d/%d could not be read (%s)", m_presetIndex / 10,
                                  m_presetIndex % 10, DeviceStatusText(d)));
            return;
        }
        if (!ReceivePresetChunk(*reply)) {
            Fail(wxString::Format("preset %d/%d arrived damaged", m_presetIndex / 10, m_presetIndex % 10));
            return;
        }
        if (m_fileOffset == m_fileSize) {
            // Only noted here: the download is first ended on the device, and the answer to that
            // request then ends the update.
            if (!ConvertBackup())
                m_backupFailed = true;
            m_state = kEndPresetDownload;
        }
        break;
    case kEndPresetDownload:
        if (m_backupFailed) {
            Fail(wxString::Format("preset %d/%d could not be converted", m_presetIndex / 10,
                                  m_presetIndex % 10));
            return;
        }
        if (m_presetIndex >= kLastBackupSlot) {
            m_state = kStartUpdate;
            Report(kProgressUpdating, 0);
        } else {
            m_state = kReadPresetInfo;
        }
        break;
    case kStartUpdate:
        if (d == kDeviceOk) {
            m_fileIndex = 0;
            m_state = kCreateFile;
        } else if (d == kDeviceHandlerError && !repeat) {
            // A first handler error leads to an abort and a new start, instead of giving up.
            m_state = kAbortAndRetry;
            m_retried = true;
        } else {
            NoteFailure(RefusalCause(d));
            m_state = kFailed;
            m_retried = false;
        }
        Report(kProgressUpdating, GetProgress());
        break;
    case kCreateFile:
        // One handler error is let pass here and the file's data is sent all the same. It is
        // remembered, so another one on the first chunk counts as a repeat and ends the update.
        if (d == kDeviceOk || (d == kDeviceHandlerError && !repeat)) {
            m_chunkNumber = 1;
            m_fileOffset = 0;
            // The sum starts again with each file, so at the finish request it holds the sum of
            // the last file sent.
            m_checksum = 0;
            // An empty file gets the length 0: it is sent as one chunk without data, and the
            // answer to that moves on to the next file.
            m_chunkLength = static_cast<int>(std::min(m_fileSize, kFirmwareChunkBytes));
            m_state = kSendChunk;
            m_retried = d == kDeviceHandlerError;
        } else {
            NoteFailure(RefusalCause(d));
            m_state = kFailed;
            m_retried = false;
        }
        Report(kProgressUpdating, GetProgress());
        break;
    case kSendChunk: {
        if (d == kDeviceOk || (d == kDeviceHandlerError && !repeat)) {
            // Offset and sum take in the chunk just answered before anything is compared, because
            // the sum the device echoes includes it.
            m_fileOffset += static_cast<uint32_t>(m_chunkLength);
            m_checksum += ChunkSum();
            m_retried = d == kDeviceHandlerError;
            // After a file's last chunk the status alone decides; the echo is compared only while
            // more chunks follow.
            if (m_fileOffset >= m_fileSize) {
                if (m_fileIndex < m_job.fileCount - 1) {
                    m_fileIndex += 1;
                    m_state = kCreateFile;
                } else {
                    m_state = kFinish;
                }
            } else {
                uint32_t echoedNumber = 0, echoedSum = 0;
                if (reply->U32At(60, echoedSum) && echoedSum == m_checksum &&
                    reply->U32At(56, echoedNumber) && echoedNumber == static_cast<uint32_t>(m_chunkNumber)) {
                    m_chunkNumber += 1;
                    m_chunkData += m_chunkLength;
                    // The last chunk takes what is left: if a chunk held 1000 bytes, a file of
                    // 2500 would go out as 1000, 1000 and 500.
                    m_chunkLength =
                        static_cast<int>(std::min(m_fileSize - m_fileOffset, kFirmwareChunkBytes));
                } else {
                    NoteFailure(
                        wxString::Format("the device did not confirm chunk #%d of the file \"%s\" (its "
                                         "chunk number or byte sum differ).",
                                         m_chunkNumber, m_fileName));
                    m_state = kFailed;
                }
            }
        } else {
            NoteFailure(RefusalCause(d));
            m_state = kFailed;
            m_retried = false;
        }
        const int percent = GetProgress();
        // Many chunks share one percent value, so only a change is reported.
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            Report(kProgressUpdating, percent);
        }
        break;
    }
    case kFinish:
        if (d == kDeviceOk) {
            // Reported before the locate request goes out, so nothing that happens to that request
            // can turn the completion into a failure.
            Report(kProgressComplete, 100);
            m_state = kLocate;
        } else {
            NoteFailure(RefusalCause(d));
            m_state = kFailed;
        }
        break;
    case kAbortAndRetry:
        if (d == kDeviceOk) {
            // The accepted abort has just cleared this mark. It is set again so that a second
            // handler error at the start counts as a repeat and ends the update.
            m_retried = true;
            // Otherwise the finish request of the new attempt would be sent as an abort.
            m_abortFlag = 0;
            m_state = kStartUpdate;
        } else {
            NoteFailure(RefusalCause(d));
            m_state = kFailed;
            m_retried = false;
        }
        break;
    case kFailed:
        // Whatever the device says to the abort, the update is over and only the locate request
        // follows. The report counts only if the failure has not been told yet.
        m_state = kLocate;
        Report(kProgressFailed, 100);
        break;
    case kLocate: m_state = kDone; return;
    case kSendFactoryPreset: {
        bool skipSumTest = false;
        if (d == kDeviceSetupError && !repeat) {
            m_retried = true;
            if (m_fileIndex == 0 && m_chunkNumber == 0) {
                // At the very first chunk nothing has been stored yet, so the upload is closed
                // with the abort flag and begun again from the first file.
                m_state = kCloseAndRetry;
                Report(kProgressUpdating, GetProgress());
                break;
            }
            // At a later chunk the data is counted as received, and the sum in this answer is not
            // compared.
            skipSumTest = true;
        } else if (d != kDeviceOk) {
            // BuildRequest has no request for this state, so the command ends here without a close
            // being sent.
            m_state = kAbortFactoryUpload;
            Report(kProgressUpdating, GetProgress());
            Report(kProgressFailed, 0);  // the caller waits for an end
            break;
        }
        m_fileOffset += static_cast<uint32_t>(m_chunkLength);
        m_checksum += ChunkSum();
        if (m_fileOffset >= m_fileSize) {
            m_state = kCloseFactoryPreset;
        } else {
            uint32_t echoedSum = 0;
            if (!skipSumTest && !(reply->U32At(60, echoedSum) && echoedSum == m_checksum)) {
                m_state = kAbortFactoryUpload;
                Report(kProgressUpdating, GetProgress());
                Report(kProgressFailed, 0);
                break;
            } else {
                m_chunkNumber += 1;
                m_chunkData += m_chunkLength;
                m_chunkLength = static_cast<int>(std::min(m_fileSize - m_fileOffset, kFirmwareChunkBytes));
            }
        }
        Report(kProgressUpdating, GetProgress());
        break;
    }
    case kCloseFactoryPreset:
        if (m_abortFlag != 0 || d != kDeviceOk) {
            Report(kProgressFailed, 0);
            m_state = kDone;
            break;
        }
        m_fileIndex += 1;
        if (static_cast<size_t>(m_fileIndex) < m_package->presetFiles[m_model].size()) {
            // TakeFactoryFile has already reported the failure, so there is nothing to add and no
            // request to build.
            if (!TakeFactoryFile(m_fileIndex))
                return;
            m_state = kSendFactoryPreset;
            Report(kProgressUpdating, GetProgress());
        } else {
            Report(kProgressComplete, 100);
            m_state = kDone;
        }
        break;
    case kCloseAndRetry:
        if (d != kDeviceOk) {
            m_state = kDone;
            Report(kProgressFailed, 0);
        } else {
            m_replyCount = 0;
            m_fileIndex = 0;
            m_chunkNumber = 0;
            m_state = kSendFactoryPreset;
            Report(kProgressUpdating, 0);
        }
        break;
    default: return;
    }
    // Built from the state just chosen, so the cases must have set it and the chunk fields before
    // they break. For kDone and kAbortFactoryUpload this gives null.
    next = BuildRequest();
}

// NoAnswerCause puts these texts into the failure message, so the user may read them too.
wxString firmware_updater::Describe() const
{
    const int category = m_presetIndex / 10, preset = m_presetIndex % 10;
    switch (m_state) {
    case kReadPresetInfo: return wxString::Format("Get preset info category %d, preset %d", category, preset);
    case kDownloadPreset:
        return wxString::Format("Download preset %d/%d, chunk #%d", category, preset, m_chunkNumber);
    case kEndPresetDownload: return wxString::Format("Finish downloading preset %d/%d", category, preset);
    case kStartUpdate:
        return wxString::Format("Start firmware update to %s",
                                FormatIPv4(m_package ? m_package->version : kNoFirmwareVersion));
    case kCreateFile:
        return wxString::Format("Create file '%s', %d bytes", m_fileName, static_cast<int>(m_fileSize));
    case kSendChunk: return wxString::Format("  Send data chunk #%d, %d bytes", m_chunkNumber, m_chunkLength);
    case kFinish:
        // The flag, not the state, tells an abort from a regular finish here, as it does in the
        // request itself.
        if (m_abortFlag != 0)
            return "Abort firmware update";
        return wxString::Format("Finish firmware update, chksum = 0x%lx",
                                static_cast<unsigned long>(m_checksum));
    case kAbortAndRetry: return "Abort firmware update and retry";
    case kFailed: return "Abort firmware update";
    case kLocate: return "Activating locate";
    case kDone: return "Firmware update done";
    case kSendFactoryPreset:
        return wxString::Format("Send factory preset %d, seqnr %d", m_presetIndex, m_chunkNumber);
    case kCloseFactoryPreset:
        return wxString::Format("Close factory preset %d, checksum %x", m_presetIndex, m_checksum);
    case kCloseAndRetry: return "Close preset upload and retry";
    case kAbortFactoryUpload: return "Abort factory preset upload";
    default: return wxString::Format("Warning: invalid state %d", m_state);
    }
}

}  // namespace IComm
