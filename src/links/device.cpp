#include "links/device.h"

#include "platform/threads.h"

#include "protocol/clock.h"
#include "gum/utils.h"

#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/post.hpp>

#include <wx/log.h>

#include <chrono>
#include <iterator>
#include <exception>

namespace IComm {

namespace asio = boost::asio;
using asio::ip::udp;

namespace {

uint64_t PackEndpoint(uint32_t address, uint16_t port)
{
    return uint64_t(address) << 16 | port;
}

// Receive buffers are one byte larger than the largest datagram handled,
// so that a longer datagram shows itself instead of arriving truncated.
constexpr size_t kReceiveBufferSize = kMaxDatagram + 1;

}  // namespace

Device::Device(uint32_t address, uint16_t commandPort, ModelType model, gum::PathName nodeName,
               uint32_t magic, DeviceOptions options)
    : Peer(model, nodeName, magic, options.clockMicros),
      m_endpoint(PackEndpoint(address, commandPort)),
      m_options(std::move(options)),
      m_socket(m_io),
      m_timer(m_io)
{
    m_lastHeard.store(NowMicros());
}

std::shared_ptr<Device> Device::Create(uint32_t address, uint16_t commandPort, ModelType model,
                                       gum::PathName nodeName, uint32_t magic, DeviceOptions options)
{
    std::shared_ptr<Device> device(
        new Device(address, commandPort, model, nodeName, magic, std::move(options)));
    wxLogMessage("Detected device at %s:%hu", FormatIPv4(address), commandPort);
    if (!device->OpenSocket()) {
        device->m_workerDone.store(true);  // accepts nothing; stopping returns at once
        return device;
    }
    device->m_accepting.store(true);
    device->m_thread = std::thread([self = device] { self->Run(); });
    return device;
}

Device::~Device()
{
    if (m_thread.joinable()) {
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();  // the worker let go of the last reference
        else
            Stop();
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
}

bool Device::OpenSocket()
{
    boost::system::error_code ec;
    m_socket.open(udp::v4(), ec);
    // No address reuse: with it, links binding port 0 can be given one and
    // the same port, and one of them then receives the other's replies.
    if (!ec) {
        asio::ip::address_v4 local = asio::ip::address_v4::any();
        if (!m_options.localAddress.empty())
            local = asio::ip::make_address_v4(m_options.localAddress, ec);
        if (!ec)
            m_socket.bind(udp::endpoint(local, 0), ec);
        if (!ec)
            m_localPort.store(m_socket.local_endpoint(ec).port());
        // A datagram is handed to the system straight away (see
        // HandleCommand): a full send buffer must not block the worker.
        if (!ec)
            m_socket.non_blocking(true, ec);
    }
    if (ec) {
        wxLogError("Unable to open the socket for the device at %s: %s", FormatIPv4(Address()),
                   wxString::FromUTF8(ec.message()));
        boost::system::error_code ignored;
        m_socket.close(ignored);
        return false;
    }
    return true;
}

bool Device::Queue(CommandPtr command)
{
    if (!command)
        return false;
    command->AttachDevice(this);
    if (command->QueueKey() == kKeyShutdown) {
        std::deque<CommandPtr> dropped;
        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            // Waiting commands end without a result; they are destroyed
            // outside the lock (a synchronous one wakes its waiter).
            dropped.swap(m_queue);
            if (m_workerDone.load()) {
                // The worker has already ended: nothing will take this one.
                dropped.push_back(std::move(command));
            } else {
                m_queue.push_back(std::move(command));
                m_stopping.store(true);
                asio::post(m_io, [] {});  // wakes an exchange in progress
            }
        }
        m_queueCond.notify_all();
        return true;
    }
    return QueueCommands(&command, 1) == 1;
}

size_t Device::QueueAll(std::vector<CommandPtr>& commands)
{
    return commands.empty() ? 0 : QueueCommands(commands.data(), commands.size());
}

size_t Device::QueueCommands(CommandPtr* commands, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (commands[i])
            commands[i]->AttachDevice(this);
    // Whether the worker will take the commands is decided under the
    // queue's lock, where the worker takes its shutdown and drains the
    // queue: a command let in just after that would wait in a queue nobody
    // reads until the device is destroyed.
    bool refused = !m_online.load();
    bool wake = false;
    size_t queued = 0;
    if (!refused) {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        refused = !m_accepting.load() || m_stopping.load() || m_workerDone.load();
        if (!refused) {
            // A parameter change for an idle worker leaves from here: the
            // datagram is not held up by waking the worker, which takes
            // the exchange over at its reply.
            const bool idle = m_workerWaiting && m_queue.empty();
            for (size_t i = 0; i < count; ++i) {
                CommandPtr& command = commands[i];
                if (!command)
                    continue;
                if (idle && m_queue.empty() && command->IsParameterChange())
                    SendAhead(*command);
                bool waiting = false;
                for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
                    if ((*it)->QueueKey() == command->QueueKey() && !(*it)->Keep() && !(*it)->m_aheadPacket) {
                        // The same list read asked for again keeps the
                        // place of the one waiting: a list refreshed more
                        // often than a slow link gets through it would
                        // otherwise start over each time and never reach
                        // its last entries.
                        waiting = command->GivesWay() && (*it)->GivesWay();
                        if (!waiting) {
                            (*it)->Finish(nullptr, kCommIgnored);
                            m_queue.erase(it);
                        }
                        break;
                    }
                }
                if (waiting) {
                    command->Finish(nullptr, kCommIgnored);
                    command.reset();
                    ++queued;
                    continue;
                }
                // A parameter change, or a command a caller blocks for,
                // goes ahead of the reads that give way at the end of the
                // queue (they only refresh a list); it never passes any
                // other command, so the order of what was asked for is kept.
                auto place = m_queue.end();
                if (command->IsParameterChange() || command->GoesAhead())
                    while (place != m_queue.begin() && (*std::prev(place))->GivesWay())
                        --place;
                m_queue.insert(place, std::move(command));
                ++queued;
            }
            // A worker busy with an exchange takes the next command when
            // it is done: only a waiting one is woken, once for all.
            wake = m_workerWaiting && queued > 0;
        }
    }
    if (refused) {
        // Each ends at once, outside the lock (its handler may queue
        // again). A device that is stopping delivers no result; a
        // synchronous command's waiter is woken with the offline status
        // either way.
        for (size_t i = 0; i < count; ++i) {
            if (!commands[i])
                continue;
            commands[i]->Finish(nullptr, kCommOffline);
            commands[i].reset();
        }
        return 0;
    }
    if (wake)
        m_queueCond.notify_one();
    return queued;
}

bool Device::WorkerWaits()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_workerWaiting && m_queue.empty();
}

void Device::SendAhead(DeviceCommand& command)
{
    if (!m_online.load() || !m_socket.is_open())
        return;
    PacketPtr packet = command.BuildRequest();
    if (!packet || packet->size() < kRequestHeaderSize) {
        // The worker deals with it as with any request it builds.
        command.m_aheadPacket = std::move(packet);
        return;
    }
    const uint32_t sequence = m_sequence.fetch_add(1);
    WriteSequence(packet->data(), sequence);
    const uint64_t endpoint = m_endpoint.load();
    const udp::endpoint target(asio::ip::address_v4(static_cast<uint32_t>(endpoint >> 16)),
                               static_cast<uint16_t>(endpoint & 0xFFFF));
    boost::system::error_code ec;
    m_socket.send_to(asio::buffer(*packet), target, 0, ec);
    command.m_aheadSent = !ec;
    command.m_aheadSequence = sequence;
    if (!ec && m_options.sent)
        m_options.sent(static_cast<uint32_t>(endpoint >> 16), static_cast<uint16_t>(endpoint & 0xFFFF),
                       packet->data(), packet->size());
    command.m_aheadPacket = std::move(packet);
}

void Device::QueueShutdown(std::shared_ptr<StopLatch> latch)
{
    Queue(std::make_unique<shutdown>(std::move(latch)));
}

bool Device::Stop()
{
    if (!m_thread.joinable())
        return true;
    auto latch = std::make_shared<StopLatch>();
    latch->Add();
    QueueShutdown(latch);
    const bool stopped = latch->WaitFor(m_options.stopTimeoutMs);
    if (m_thread.get_id() == std::this_thread::get_id()) {
        m_thread.detach();
        return stopped;
    }
    if (stopped || m_workerDone.load()) {
        m_thread.join();
        return true;
    }
    wxLogWarning("The thread of the device at %s did not stop in time", FormatIPv4(Address()));
    m_thread.detach();  // it holds its own reference to the device
    return false;
}

bool Device::SetIP(uint32_t address, uint16_t commandPort)
{
    const uint64_t packed = PackEndpoint(address, commandPort);
    const uint64_t old = m_endpoint.exchange(packed);
    if (old == packed)
        return false;
    m_responding.store(false);
    m_registrationPending.store(false);
    wxLogMessage("Change IP address from %s:%hu to %s:%hu", FormatIPv4(static_cast<uint32_t>(old >> 16)),
                 static_cast<unsigned short>(old & 0xFFFF), FormatIPv4(address), commandPort);
    return true;
}

CommandPtr Device::Pop()
{
    std::unique_lock<std::mutex> lock(m_queueMutex);
    while (m_queue.empty()) {
        m_workerWaiting = true;
        m_queueCond.wait(lock);
        m_workerWaiting = false;
    }
    CommandPtr c = std::move(m_queue.front());
    m_queue.pop_front();
    m_accepting.store(c->QueueKey() != kKeyShutdown);
    return c;
}

bool Device::GivesUp(const DeviceCommand& command, int64_t unansweredMicros) const
{
    // A parameter change, a preset-list read and a transfer step are
    // transmitted more often: on a lossy network four losses in a row are
    // common among the hundred reads of a list or the chunks of a preset,
    // and would take an amplifier that still beacons offline.
    const bool persistent = command.IsParameterChange() || command.GivesWay() || command.GoesAhead();
    if (!persistent || unansweredMicros >= m_options.parameterRetryMicros)
        return true;
    // A device never heard from, or silent for the supervision time, is not
    // waited for.
    const int64_t heard = m_lastHeard.load();
    const int64_t silence = NowMicros() - heard;
    return heard <= 0 || silence < 0 || silence >= kHeardRecentlyMicros;
}

bool Device::SameKeyWaiting(uint32_t key)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    for (const auto& c : m_queue)
        if (c->QueueKey() == key)
            return true;
    return false;
}

void Device::Run()
{
    platform::SetCurrentThreadName("sd-device");
    for (;;) {
        CommandPtr command = Pop();
        if (command->QueueKey() == kKeyShutdown) {
            m_io.stop();
            boost::system::error_code ec;
            m_timer.cancel();
            m_socket.shutdown(udp::socket::shutdown_both, ec);
            m_socket.cancel(ec);
            m_socket.close(ec);
            DrainQueue();
            static_cast<shutdown&>(*command).Signal();
            return;  // `command` and the worker's reference go here
        }
        try {
            HandleCommand(*command);
        } catch (const std::exception& e) {
            wxLogMessage("P2P Exception: %s", wxString::FromUTF8(e.what()));
            try {
                command->Finish(nullptr, kCommException);
            } catch (const std::exception& again) {
                wxLogMessage("P2P Exception: %s", wxString::FromUTF8(again.what()));
            }
        }
    }
}

void Device::DrainQueue()
{
    std::deque<CommandPtr> rest;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        rest.swap(m_queue);
        m_workerDone.store(true);
    }
    // Destroyed without a result; a shutdown among them releases its stopper.
}

void Device::HandleCommand(DeviceCommand& command)
{
    if (!m_online.load() || m_stopping.load()) {
        command.Finish(nullptr, kCommOffline);
        return;
    }
    // A first request built, and perhaps sent, by the thread that queued
    // the command (SendAhead).
    PacketPtr packet = command.m_aheadPacket ? std::move(command.m_aheadPacket) : command.BuildRequest();
    bool sentAhead = command.m_aheadSent;
    command.m_aheadSent = false;
    if (!packet)
        return;
    std::vector<uint8_t>& buffer = m_receiveBuffer;
    buffer.resize(kReceiveBufferSize);
    int attempts = 0;
    auto firstSent = std::chrono::steady_clock::now();
    for (;;) {
        if (packet->size() < kRequestHeaderSize)
            throw std::runtime_error("request shorter than its header");
        if (attempts == 0)
            firstSent = std::chrono::steady_clock::now();
        const uint32_t sequence = sentAhead ? command.m_aheadSequence : m_sequence.fetch_add(1);
        if (!sentAhead)
            WriteSequence(packet->data(), sequence);
        const uint64_t endpoint = m_endpoint.load();
        const udp::endpoint target(asio::ip::address_v4(static_cast<uint32_t>(endpoint >> 16)),
                                   static_cast<uint16_t>(endpoint & 0xFFFF));

        PacketPtr next;
        bool haveNext = false;
        bool resend = false;
        bool answered = false;

        // Send phase. The datagram goes to the system at once, with no
        // timer set first: a change leaves as soon as the worker has it.
        // Only when the socket cannot take it now (its buffer is full) or
        // the system refuses it is the send waited for, retried until the
        // send time-out.
        boost::system::error_code sendError;
        if (!sentAhead)
            m_socket.send_to(asio::buffer(*packet), target, 0, sendError);
        bool sent = !sendError;
        bool sendTimedOut = false;
        if (!sent) {
            m_io.restart();
            m_timer.expires_after(std::chrono::milliseconds(command.SendTimeoutMs()));
            m_timer.async_wait([&](const boost::system::error_code& ec) {
                if (!ec && !sent)
                    sendTimedOut = true;
            });
            m_socket.async_send_to(asio::buffer(*packet), target,
                                   [&](const boost::system::error_code& ec, size_t) {
                                       if (!ec) {
                                           sent = true;
                                           m_timer.cancel();
                                       }
                                   });
            while (!m_stopping.load() && m_io.run_one() > 0) {
                if (sendTimedOut && !sent) {
                    boost::system::error_code ignored;
                    m_socket.cancel(ignored);
                    next = command.Finish(nullptr, kCommSendTimeout);
                    haveNext = true;
                    break;
                }
            }
        }
        if (sent && !sentAhead && m_options.sent)
            m_options.sent(static_cast<uint32_t>(endpoint >> 16), static_cast<uint16_t>(endpoint & 0xFFFF),
                           packet->data(), packet->size());
        sentAhead = false;  // any further datagram of the command is the worker's

        // Reply phase.
        if (sent && !haveNext && !m_stopping.load()) {
            bool replyTimedOut = false;
            bool receiving = false;
            udp::endpoint sender;
            size_t received = 0;
            bool receivedOk = false;
            m_io.restart();
            m_timer.expires_after(std::chrono::milliseconds(command.ReplyTimeoutMs()));
            m_timer.async_wait([&](const boost::system::error_code& ec) {
                if (!ec)
                    replyTimedOut = true;
            });
            auto startReceive = [&] {
                receiving = true;
                m_socket.async_receive_from(asio::buffer(buffer), sender,
                                            [&](const boost::system::error_code& ec, size_t n) {
                                                receiving = false;
                                                receivedOk = !ec;
                                                received = ec ? 0 : n;
                                            });
            };
            startReceive();
            while (!m_stopping.load() && m_io.run_one() > 0) {
                if (receivedOk) {
                    receivedOk = false;
                    uint32_t replySequence = 0;
                    Reply reply;
                    const uint32_t from = sender.address().is_v4() ? sender.address().to_v4().to_uint() : 0;
                    if (received > kMaxDatagram) {
                        wxLogDebug("Dropped an oversize reply from %s", FormatIPv4(from));
                    } else if (from != static_cast<uint32_t>(m_endpoint.load() >> 16)) {
                        wxLogDebug("Dropped a datagram from %s: not the device's address", FormatIPv4(from));
                    } else if (!ReplySequence(buffer.data(), received, replySequence) ||
                               replySequence != sequence) {
                        wxLogDebug("Dropped a reply with sequence %u (expected %u)", replySequence, sequence);
                    } else if (ParseReply(buffer.data(), received, reply) != ParseResult::Ok) {
                        wxLogDebug("Dropped a malformed reply from %s", FormatIPv4(from));
                    } else {
                        answered = true;
                        m_timer.cancel();
                        // The first answer since the device came online is
                        // handled before the device counts as responding: what
                        // it tells (the firmware version, which the encoding of
                        // changes and the decoding of reports depend on) is
                        // known before another thread sees the device so.
                        const bool first = !m_responding.load();
                        next = command.Finish(&reply, kCommSuccess);
                        if (first && !m_responding.load()) {
                            m_responding.store(true);
                            m_registrationPending.store(true);
                        }
                        haveNext = true;
                        break;
                    }
                    if (!replyTimedOut)
                        startReceive();
                }
                if (replyTimedOut) {
                    boost::system::error_code ignored;
                    m_socket.cancel(ignored);
                    const int64_t unanswered = std::chrono::duration_cast<std::chrono::microseconds>(
                                                   std::chrono::steady_clock::now() - firstSent)
                                                   .count();
                    if (attempts >= kAttempts - 1 && GivesUp(command, unanswered)) {
                        // The device is offline before the command hears of it.
                        m_online.store(false);
                        m_responding.store(false);
                        m_registrationPending.store(false);
                        next = command.Finish(nullptr, kCommReplyTimeout);
                        haveNext = true;
                    } else {
                        resend = true;
                    }
                    break;
                }
            }
            // Let the cancelled operations complete before the next exchange
            // reuses the buffer and the timer.
            {
                boost::system::error_code ignored;
                m_timer.cancel();
                if (receiving)
                    m_socket.cancel(ignored);
                m_io.restart();
                while (!m_stopping.load() && receiving && m_io.run_one() > 0) {
                }
                m_io.poll();
            }
        } else {
            m_timer.cancel();
            m_io.restart();
            m_io.poll();
        }

        if (m_stopping.load())
            return;
        // Decide. A command with the repeat flag is transmitted again after
        // an answered exchange too, while its attempt count is 2 or less.
        if (answered && !next && command.Repeat() && attempts <= 2)
            resend = true;
        if (resend && m_online.load()) {
            if (SameKeyWaiting(command.QueueKey())) {
                next = command.Finish(nullptr, kCommIgnored);
                haveNext = true;
            } else {
                if (!answered)
                    m_retransmissions.fetch_add(1);
                ++attempts;
                continue;
            }
        }
        if (!m_online.load()) {
            // Taken offline (by the supervision) while a request waited to
            // be sent again: the command ends as one that found the device
            // offline, so that its result, and the notice of a change that
            // did not arrive, are not lost with it.
            if (resend && !answered)
                command.Finish(nullptr, kCommOffline);
            return;
        }
        if (haveNext && next) {
            packet = std::move(next);
            attempts = 0;
            continue;
        }
        return;
    }
}

}  // namespace IComm
