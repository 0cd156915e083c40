// Device commands: one request, or one conversation of requests, to one
// amplifier. A command is queued on its device (links/device.h) and from
// then on driven by that device's worker thread, which asks it for request
// packets and hands every reply, or the reason there is none, back to it.
#pragma once

#include "protocol/packet.h"

#include <wx/string.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace IComm {

class Device;
class Peer;

// What happened on the link during one exchange.
enum CommStatus : int {
    kCommSuccess = 0,       // a matching reply arrived
    kCommIgnored = 1,       // replaced or superseded by a newer command with the same key
    kCommSendTimeout = 2,   // the datagram was not sent in time
    kCommReplyTimeout = 3,  // no matching reply after the last attempt
    kCommOffline = 4,       // the device was offline; nothing was sent
    kCommException = 5,     // the worker caught an exception
};

// Device status values of a reply (what the amplifier answered).
enum : uint32_t {
    kDeviceOk = 0,
    kDeviceUnknownCommand = 1,
    kDeviceBadArgCount = 2,
    kDeviceBadArgValue = 3,
    kDeviceTimeout = 4,
    kDeviceHandlerError = 5,
    kDeviceSetupError = 6,
    kDeviceAccessDenied = 7,
    kDeviceBadHeader = 8,
    kDeviceWrongType = 9,
    kDeviceSecurityError = 10,
    kDeviceBusy = 11,
};

wxString CommStatusText(int status);
wxString DeviceStatusText(uint32_t status);

// Queue keys reserved per command kind (keys below 0x80000000 are property ids).
enum : uint32_t {
    kKeyShutdown = 0x80000000,
    kKeyHeartbeatPeriod = 0x80000001,
    kKeyRegisterProps = 0x80000002,
    kKeyFirmwareVersion = 0x80000003,
    kKeyMacAddress = 0x80000004,
    kKeyIpMask = 0x80000005,
    kKeyGateway = 0x80000006,
    kKeyAutoIp = 0x80000007,
    kKeyPresetName = 0x80000008,
    kKeyFir = 0x80000009,
    kKeyRecallPreset = 0x81000000,      // | slot
    kKeyRecallMutePreset = 0x82000000,  // | slot
    kKeySavePreset = 0x83000000,        // | slot
    kKeyDeletePreset = 0x84000000,      // | slot
    kKeyPresetInfo = 0x85000000,        // | slot
    kKeyPresetCategory = 0x86000000,    // | category
    kKeyGetPresetFile = 0x87000000,     // | slot
    kKeyStopGetPresetFile = 0x88000000,
    kKeyPutPresetFile = 0x89000000,  // | slot
    kKeyStopPutPresetFile = 0x8A000000,
    kKeyFirmwareUpdate = 0xFD000000,
    kKeyDateTime = 0xFFFFFFFF,
    kKeySnmpHost = 1,
    kKeyNetwork = 7,
};

class DeviceCommand {
public:
    explicit DeviceCommand(uint32_t queueKey) : m_queueKey(queueKey) {}
    virtual ~DeviceCommand();
    DeviceCommand(const DeviceCommand&) = delete;
    DeviceCommand& operator=(const DeviceCommand&) = delete;

    // The next request packet (the complete datagram, sequence fields left
    // 0), or null when there is nothing to send. May advance the command's
    // own step; delivers no result.
    virtual PacketPtr BuildRequest() = 0;
    // One line about the command in its current step, for diagnostics.
    virtual wxString Describe() const = 0;

    // Records the device and copies its firmware-1.3 flag. Called by
    // Device::Queue before anything else.
    void AttachDevice(Peer* device);

    // The only way a status reaches a command. Runs the reply handler unless
    // the device is shutting down (then the result is lost) and returns the
    // next packet of the conversation, if any. `reply` is null for every
    // status but success and is valid only during the call.
    PacketPtr Finish(const Reply* reply, int status);

    // Writes the request header for this command's device (its learnt
    // magic) into a zero-filled buffer of 60 + argLength bytes.
    void FillHeader(uint8_t* buffer, uint8_t group, uint32_t id, uint8_t instance, uint32_t argLength) const;
    // A zero-filled request of 60 + argLength bytes with its header.
    PacketPtr MakeRequest(uint8_t group, uint32_t id, uint8_t instance, uint32_t argLength) const;

    uint32_t QueueKey() const { return m_queueKey; }
    bool IsFinished() const { return m_finished; }
    uint32_t SendTimeoutMs() const { return m_sendTimeoutMs; }
    uint32_t ReplyTimeoutMs() const { return m_replyTimeoutMs; }
    void SetSendTimeoutMs(uint32_t ms) { m_sendTimeoutMs = ms; }
    void SetReplyTimeoutMs(uint32_t ms) { m_replyTimeoutMs = ms; }
    bool Repeat() const { return m_repeat; }
    void SetRepeat(bool repeat) { m_repeat = repeat; }
    bool Keep() const { return m_keep; }
    void SetKeep(bool keep) { m_keep = keep; }
    // A parameter change (a set-property request): while its amplifier is
    // still heard from, the link transmits it more often before it gives
    // up, so a lossy network does not drop the change (see Device).
    bool IsParameterChange() const { return m_parameterChange; }
    void SetParameterChange(bool on) { m_parameterChange = on; }
    // A read that only refreshes what a list shows (the preset library's
    // information, asked for all slots at once): a parameter change queued
    // after it goes ahead of it (see Device::Queue), so that what the user
    // sets is not held up behind a hundred reads. Asked for again while it
    // still waits, it keeps its place.
    bool GivesWay() const { return m_givesWay; }
    void SetGivesWay(bool on) { m_givesWay = on; }
    // A command a caller blocks for (a step of a preset transfer): it goes
    // ahead of the reads that give way as a parameter change does, so that
    // the wait is not spent behind a hundred reads on a slow network.
    bool GoesAhead() const { return m_goesAhead; }
    void SetGoesAhead(bool on) { m_goesAhead = on; }
    // Told once, with the communication status, when the command ends with
    // its request lost on the link: not sent in time, unanswered, refused
    // by an offline device, or ended by an exception. Not told when it is
    // replaced by a newer command or cut off by a shutdown. Called in the
    // worker's thread or in the thread that queued the command.
    using LostNotice = std::function<void(int commStatus)>;
    void SetLostNotice(LostNotice notice) { m_lostNotice = std::move(notice); }
    Peer* GetDevice() const { return m_device; }
    bool Firmware13() const { return m_firmware13; }
    // Called once the command has ended, answered or not (sent or not),
    // when it is destroyed.
    void SetOnEnd(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }

protected:
    // The command's reaction to the end of one exchange; called only
    // through Finish. Reads the reply when the status is success, posts
    // results, and stores the next request in `next` (null on entry) when
    // the conversation goes on. The base does nothing.
    virtual void HandleReply(const Reply* reply, int status, PacketPtr& next);

    // True for communication status 0 with device status 0.
    static bool Succeeded(const Reply* reply, int status)
    {
        return status == kCommSuccess && reply != nullptr && reply->DeviceStatus() == kDeviceOk;
    }

    void SetFinished(bool finished) { m_finished = finished; }

    uint32_t m_queueKey;
    bool m_finished = false;
    uint32_t m_sendTimeoutMs = 30;
    uint32_t m_replyTimeoutMs = 300;
    bool m_repeat = false;
    Peer* m_device = nullptr;
    bool m_firmware13 = false;
    bool m_keep = false;
    bool m_parameterChange = false;
    bool m_givesWay = false;
    bool m_goesAhead = false;
    LostNotice m_lostNotice;

private:
    // The first request, built (and perhaps sent, with its sequence number)
    // by the thread that queued the command while the device's worker
    // waited; the worker goes on from there (see Device).
    friend class Device;
    PacketPtr m_aheadPacket;
    bool m_aheadSent = false;
    uint32_t m_aheadSequence = 0;
    std::function<void()> m_onEnd;
};

using CommandPtr = std::unique_ptr<DeviceCommand>;

// Shared by a stopper and the devices it stops: each device's worker
// decrements the count and signals once it has taken its shutdown and
// closed its socket. Held by shared pointer so that a stopper that gave up
// waiting leaves nothing dangling.
struct StopLatch {
    std::mutex mutex;
    std::condition_variable cond;
    int count = 0;

    void Add(int n = 1);
    void CountDown();
    // Waits until the count is 0 or the time is up; true when it reached 0.
    bool WaitFor(uint32_t timeoutMs);
};

// Stops a device's worker: taken from the queue, it ends the worker, which
// then counts the latch down. Never delivers a result.
class shutdown : public DeviceCommand {
public:
    explicit shutdown(std::shared_ptr<StopLatch> latch);
    ~shutdown() override;
    PacketPtr BuildRequest() override { return nullptr; }
    wxString Describe() const override { return "Shutdown device thread"; }

    // Counts the latch down once (later calls do nothing).
    void Signal();

private:
    std::shared_ptr<StopLatch> m_latch;
    bool m_signalled = false;
};

// The waiter's side of a synchronous command: the thread that queued the
// command waits here until the worker has written the result. A command
// that is destroyed without a result (cut off by a shutdown, refused by the
// device) still wakes its waiter, with `completed` false.
struct SyncWaiter {
    std::mutex mutex;
    std::condition_variable cond;
    bool signalled = false;
    bool completed = false;  // the handler ran and wrote the result
    int commStatus = kCommOffline;
    uint32_t deviceStatus = 0;

    // Waits until signalled or the time is up; true when signalled.
    bool WaitFor(uint32_t timeoutMs);
};

class SynchronousCommand : public DeviceCommand {
public:
    SynchronousCommand(uint32_t queueKey, std::shared_ptr<SyncWaiter> waiter)
        : DeviceCommand(queueKey),
          m_waiter(std::move(waiter))
    {}
    ~SynchronousCommand() override;

protected:
    // Under the waiter's mutex: runs `write` (which fills the caller's result
    // record), records the statuses and wakes the waiter. Once only.
    template <class F>
    void Complete(int commStatus, uint32_t deviceStatus, F&& write)
    {
        if (!m_waiter || m_done)
            return;
        m_done = true;
        std::lock_guard<std::mutex> lock(m_waiter->mutex);
        write();
        m_waiter->commStatus = commStatus;
        m_waiter->deviceStatus = deviceStatus;
        m_waiter->completed = true;
        m_waiter->signalled = true;
        m_waiter->cond.notify_one();
    }

    std::shared_ptr<SyncWaiter> m_waiter;
    bool m_done = false;
};

}  // namespace IComm
