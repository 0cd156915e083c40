/*
 * Turns status codes into text and implements the part of a device command's life that all
 * commands share. A command is attached to its device, builds requests with that device's magic,
 * and receives the end of each exchange through Finish, which may return a further packet.
 * Destruction also carries meaning: it runs the end callback, releases a stopper, and wakes a
 * synchronous waiter that got no result. The latch and waiter are shared between threads, so their
 * state changes only under their own mutex.
 */
#include "protocol/command.h"

#include "protocol/peer.h"

#include <chrono>

namespace IComm {

wxString CommStatusText(int status)
{
    switch (status) {
    case kCommSuccess: return "Success";
    case kCommIgnored: return "Command ignored";
    case kCommSendTimeout: return "Timeout on send";
    case kCommReplyTimeout: return "Timeout on reply";
    case kCommOffline: return "Device is offline";
    case kCommException: return "Exception";
    default: return "Unknown communication status!";
    }
}

wxString DeviceStatusText(uint32_t status)
{
    static const char* const kTexts[] = {
        "Ok",
        "Unknown command",
        "Bad number of arguments",
        "Bad argument value",
        "Timeout",
        "Handler error",
        "Setup error",
        "Access denied",
        "Bad header",
        "Wrong type",
        "Security error",
        "Busy",
    };
    // The table is indexed by the status itself, 0 to 11; the link errors from 0xFFFF0000 up fall
    // through to the switch.
    if (status < sizeof kTexts / sizeof kTexts[0])
        return kTexts[status];
    switch (status) {
    case 0xFFFF0000: return "Network layer error";
    case 0xFFFF0001: return "Send error";
    case 0xFFFF0002: return "Receive error";
    case 0xFFFF0003: return "Receive timeout";
    case 0xFFFF0004: return "Send wrong arg";
    default: return wxString::Format("Unknown status value (%d)", static_cast<int32_t>(status));
    }
}

DeviceCommand::~DeviceCommand()
{
    // Runs after the derived destructors, so the callback must not use the derived part of the
    // command.
    if (m_onEnd)
        m_onEnd();
}

void DeviceCommand::AttachDevice(Peer* device)
{
    m_device = device;
    m_firmware13 = device != nullptr && device->Firmware13();
}

void DeviceCommand::HandleReply(const Reply*, int, PacketPtr&) {}

PacketPtr DeviceCommand::Finish(const Reply* reply, int status)
{
    // Stays true when the device is absent or stopping, as no handler runs then. Otherwise the
    // packet decides: a handler that stores one keeps the command unfinished, whatever it passed
    // to SetFinished.
    m_finished = true;
    PacketPtr next;
    if (m_device != nullptr && m_device->IsAccepting() && !m_device->IsStopping()) {
        HandleReply(status == kCommSuccess ? reply : nullptr, status, next);
        m_finished = next == nullptr;
        if (m_lostNotice && status != kCommSuccess && status != kCommIgnored) {
            // Moved out and cleared before the call, so a later failing exchange cannot tell it
            // twice.
            const LostNotice notice = std::move(m_lostNotice);
            m_lostNotice = nullptr;
            notice(status);
        }
    }
    return next;
}

void DeviceCommand::FillHeader(uint8_t* buffer, uint8_t group, uint32_t id, uint8_t instance,
                               uint32_t argLength) const
{
    const uint32_t magic = m_device != nullptr ? m_device->Magic() : kMagicTolm;
    FillRequestHeader(buffer, magic, group, id, instance, argLength);
}

PacketPtr DeviceCommand::MakeRequest(uint8_t group, uint32_t id, uint8_t instance, uint32_t argLength) const
{
    auto p = std::make_unique<Packet>(kRequestHeaderSize + argLength, 0);
    FillHeader(p->data(), group, id, instance, argLength);
    return p;
}

void StopLatch::Add(int n)
{
    std::lock_guard<std::mutex> lock(mutex);
    count += n;
}

void StopLatch::CountDown()
{
    std::lock_guard<std::mutex> lock(mutex);
    // Extra count-downs stop at 0; a negative count would never satisfy WaitFor.
    if (count > 0)
        --count;
    cond.notify_all();
}

bool StopLatch::WaitFor(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    // The count is tested before sleeping, so a count-down that came earlier is not missed.
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return count == 0; });
}

shutdown::shutdown(std::shared_ptr<StopLatch> latch) : DeviceCommand(kKeyShutdown), m_latch(std::move(latch))
{
    m_finished = true;  // never delivers a result
}

shutdown::~shutdown()
{
    // A shutdown that is destroyed without being taken (its device had
    // already stopped) still releases its stopper.
    Signal();
}

void shutdown::Signal()
{
    // The destructor signals again after an explicit call; without this flag one device would be
    // counted twice.
    if (m_signalled)
        return;
    m_signalled = true;
    if (m_latch)
        m_latch->CountDown();
}

bool SyncWaiter::WaitFor(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return signalled; });
}

SynchronousCommand::~SynchronousCommand()
{
    // Cut off without a result (shutdown, refusal): the waiter must not
    // wait for a signal that would never come.
    if (!m_waiter || m_done)
        return;
    std::lock_guard<std::mutex> lock(m_waiter->mutex);
    m_waiter->completed = false;
    m_waiter->commStatus = kCommOffline;
    m_waiter->signalled = true;
    m_waiter->cond.notify_one();
}

}  // namespace IComm
