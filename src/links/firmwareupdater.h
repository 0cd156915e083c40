// The firmware update of one amplifier, as one long-lived device command.
//
// A firmware update first backs up every preset stored in categories 1 to 9
// (download, conversion to preset format 9), then sends the backed-up
// presets and the job's package files in chunks of at most 1024 bytes with a
// running byte sum that the amplifier echoes, finishes the update and
// switches the amplifier's Locate indicator on, after a success as after a
// failure. The factory mode uploads only the package's factory presets of
// the model.
//
// A device whose presets cannot be backed up faithfully (its firmware has no
// known preset format, a preset-info request fails, a preset does not
// convert) is not updated: the update ends with a failure report before the
// start request, so nothing on the device is erased.
#pragma once

#include "protocol/command.h"
#include "preset/firmwarepackage.h"
#include "protocol/functor.h"

#include <functional>
#include <memory>
#include <vector>

namespace IComm {

enum ProgressCode : int {
    kProgressReadingPresets = 0,  // percent: the backup's progress over the slots
    kProgressUpdating = 1,        // percent: replies counted against the requests due
    kProgressComplete = 2,        // percent 100
    kProgressFailed = 3,          // percent 0 or 100, of no meaning
};

// Receives every progress report, in order. The updater calls it in the
// device's worker thread; the listener hands it one that carries each report
// to the GUI thread as a functor that is never replaced or dropped. `why` is
// empty except in a "failed" report, where it says what went wrong in words
// a user can follow (the same text the updater logs).
using ProgressCallback = std::function<void(ProgressCode code, int percent, const wxString& why)>;

namespace Command {
// One progress report of a firmware update on its way to the GUI thread,
// where it calls the callback. Exec-always: never replaced and never
// replacing, so every report arrives, in order.
class show_upgrade_progress : public ProxyFunctorExecAlways {
public:
    show_upgrade_progress(ProgressCallback callback, ProgressCode code, int percent,
                          wxString why = wxString());
    void operator()() override;
    ProgressCode Code() const { return m_code; }
    int Percent() const { return m_percent; }
    const wxString& Why() const { return m_why; }

private:
    ProgressCallback m_callback;
    ProgressCode m_code;
    int m_percent;
    wxString m_why;
};
}  // namespace Command

// The updater's progress callback for a caller in the GUI thread: each
// report is posted to the queue as a show_upgrade_progress functor that
// calls `callback` when the GUI thread executes it. The queue must outlive
// the updater (the listener stops its devices before it goes).
ProgressCallback ProgressThroughQueue(FunctorQueue& queue, ProgressCallback callback);

// What one update sends: the package (kept alive by the updater while it
// runs), the device's model index and a copy of that model's job.
struct FirmwareJobDescription {
    std::shared_ptr<const FirmwarePackage> package;
    int model = -1;
    FirmwareJob job;
};

// Wire codes of the update's own requests and of the preset requests it
// borrows.
enum : uint32_t {
    kCodeFirmwareStart = 0x05000001,
    kCodeFirmwareFile = 0x05000002,  // create (chunk number 0) and file chunks
    kCodeFirmwareFinish = 0x05000003,
    kCodePresetInfo = 0x07000002,
    kCodeFactoryPresetData = 0x07000005,
    kCodeFactoryPresetClose = 0x07000006,
    kCodePresetChunk = 0x07000007,
    kCodePresetChunkEnd = 0x07000008,
    kCodeSetProperty = 0x02000002,
};
inline constexpr uint32_t kLocatePropertyId = 246;
inline constexpr uint32_t kFirmwareNameUnits = 256;  // UTF-16 units of a file name in a create request
// Largest preset the backup accepts from a device; its formats need less
// than 64 KiB.
inline constexpr uint32_t kMaxBackupPresetBytes = 1u << 20;

class firmware_updater : public DeviceCommand {
public:
    enum State : int {
        kReadPresetInfo = 0,
        kDownloadPreset = 1,
        kEndPresetDownload = 2,
        kStartUpdate = 3,
        kCreateFile = 4,
        kSendChunk = 5,
        kFinish = 6,
        kAbortAndRetry = 7,
        kFailed = 8,
        kLocate = 9,
        kDone = 10,
        kSendFactoryPreset = 11,
        kCloseFactoryPreset = 12,
        kCloseAndRetry = 13,
        kAbortFactoryUpload = 14,
    };

    // Queue key 0xFD000000, send time-out 30 ms, reply time-out 1000 ms,
    // keep flag set. Starts in state 0, or 11 in factory mode.
    firmware_updater(FirmwareJobDescription description, ProgressCallback progress, bool factoryMode);
    ~firmware_updater() override;

    PacketPtr BuildRequest() override;
    wxString Describe() const override;

    // Percent of the "updating" code: replies counted against the requests
    // the job needs (two more in firmware mode for start and finish), held
    // below 100 until the update has completed.
    int GetProgress() const;

    int GetState() const { return m_state; }
    const FirmwareJob& Job() const { return m_job; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr& next) override;

private:
    void Report(ProgressCode code, int percent);
    // Checks, before the first request, that the update can be carried out
    // faithfully; false (after logging why) when it cannot.
    bool CanStart();
    bool TakeFactoryFile(int index);
    int BackupPercent() const;
    void Fail(const wxString& why);  // ends at once with a failure report, nothing more sent
    // Records (and logs) the first cause of a failure; the failure report,
    // which may come a request later, carries it.
    void NoteFailure(const wxString& why);
    // The cause of a request that got no answer, or of a refusal by the
    // device, for the state the request was sent in.
    wxString NoAnswerCause(int status) const;
    wxString RefusalCause(uint32_t deviceStatus) const;
    bool ReceivePresetChunk(const Reply& reply);
    bool ConvertBackup();
    void ClearChunks();
    uint32_t ChunkSum() const;

    PacketPtr PresetInfoRequest() const;
    PacketPtr PresetChunkRequest() const;
    PacketPtr PresetChunkEndRequest() const;
    PacketPtr StartRequest() const;
    PacketPtr CreateRequest() const;
    PacketPtr ChunkRequest() const;
    PacketPtr FinishRequest();
    PacketPtr LocateRequest() const;
    PacketPtr FactoryDataRequest() const;
    PacketPtr FactoryCloseRequest() const;
    PacketPtr Request(uint32_t code, uint32_t argLength) const;

    std::shared_ptr<const FirmwarePackage> m_package;
    int m_model;
    FirmwareJob m_job;
    bool m_factoryMode;
    int m_state;
    int m_fileIndex = 0;
    wxString m_fileName;
    uint32_t m_fileSize = 0;
    const uint8_t* m_chunkData = nullptr;
    int m_chunkLength = 0;
    int m_chunkNumber = 0;
    uint32_t m_fileOffset = 0;
    uint32_t m_checksum = 0;
    uint32_t m_abortFlag = 0;
    int m_replyCount = 0;
    int m_presetIndex = 0;
    int m_lastPercent = 0;
    bool m_retried = false;
    ProgressCallback m_progress;

    bool m_checked = false;
    bool m_flagSet = false;  // this command set the device's update-in-progress flag
    bool m_backupFailed = false;
    bool m_endReported = false;  // "complete" or "failed" has been reported
    wxString m_failure;          // the first cause of a failure, empty while none
    std::vector<uint8_t> m_download;
};

}  // namespace IComm
