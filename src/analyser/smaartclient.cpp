/*
 * Finds a Smaart analyser on the network, connects to it over TCP and carries one request at a
 * time together with its reply. The discovery announces a listening port by UDP, takes the peer
 * that connects there and passes on the port from its answer; the client then drops the discovery
 * and connects to that endpoint. Connect, Send and Wait post their work to the client's own io
 * thread, where callbacks also run, except when Send finds no connection and answers directly.
 * m_operation numbers the current operation, so that handlers left from an earlier one do nothing.
 */
#include "analyser/smaartclient.h"

#include <algorithm>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/asio/error.hpp>

#include <wx/log.h>

namespace analyser {

namespace asio = boost::asio;
using asio::ip::tcp;
using asio::ip::udp;
using boost::system::error_code;

namespace {

// Errors that mean the peer is gone rather than a fault of this request.
bool IsConnectionGone(const error_code& ec)
{
    // Decides only which result is reported, kClosed or a send or receive error; the connection is
    // closed in both cases.
    return ec == asio::error::eof || ec == asio::error::connection_reset ||
           ec == asio::error::connection_aborted || ec == asio::error::broken_pipe ||
           ec == asio::error::not_connected || ec == asio::error::bad_descriptor ||
           ec == asio::error::shut_down;
}

}  // namespace

// --- SmaartDiscovery -------------------------------------------------------------

SmaartDiscovery::SmaartDiscovery(asio::io_context& io, const SmaartLinkOptions& options, Handler handler)
    : m_options(options),
      m_listener(io),
      m_peer(io),
      m_broadcaster(io),
      m_timer(io),
      m_answerTimer(io),
      m_handler(std::move(handler))
{
    // These calls have no error_code argument and throw on failure; SmaartClient::Connect catches
    // that and tries again later.
    m_listener.open(tcp::v4());
    m_listener.set_option(asio::socket_base::reuse_address(true));
    m_listener.bind(tcp::endpoint(m_options.bind, 0));
    m_listener.listen(asio::socket_base::max_listen_connections);
    // Binding to port 0 lets the system choose a free port, so the number is known only now.
    // SendPing needs it for the announcement.
    m_port = m_listener.local_endpoint().port();
    m_broadcaster.open(udp::v4());
    m_broadcaster.bind(udp::endpoint(m_options.bind, 0));
    m_broadcaster.set_option(asio::socket_base::broadcast(true));
    StartAccept();
    SendPing();
}

SmaartDiscovery::~SmaartDiscovery()
{
    *m_alive = false;
    error_code ec;
    // Cancelled handlers still run later, when this object is gone. They hold only a weak pointer
    // to m_alive, find it expired and return before touching a member.
    m_timer.cancel();
    m_answerTimer.cancel();
    m_broadcaster.close(ec);
    m_listener.close(ec);
    m_peer.shutdown(tcp::socket::shutdown_both, ec);
    m_peer.close(ec);
}

void SmaartDiscovery::StartAccept()
{
    std::weak_ptr<bool> alive = m_alive;
    m_listener.async_accept(m_peer, [this, alive](const error_code& ec) {
        if (alive.expired())
            return;
        OnAccept(ec);
    });
}

// Repeats itself every pingInterval until a peer is accepted. Setting the timer's expiry cancels a
// wait still pending, so a call from Rearm does not leave two series of pings running.
void SmaartDiscovery::SendPing()
{
    smaart::MakeAnnouncement(m_ping, m_port);
    std::weak_ptr<bool> alive = m_alive;
    m_timer.expires_after(m_options.pingInterval);
    m_timer.async_wait([this, alive](const error_code& ec) {
        if (alive.expired() || ec)
            return;
        SendPing();
    });
    // A failed send needs no handling, since the timer brings the next ping anyway.
    m_broadcaster.async_send_to(asio::buffer(m_ping), m_options.announce,
                                [alive](const error_code&, std::size_t) {});
}

void SmaartDiscovery::OnAccept(const error_code& ec)
{
    if (ec == asio::error::operation_aborted)
        return;
    std::weak_ptr<bool> alive = m_alive;
    if (ec) {
        // Try again a little later rather than spinning on a lasting error.
        error_code ignored;
        // The pings are not stopped on this path, so the announcements continue until accepting is
        // tried again.
        m_peer.close(ignored);
        m_answerTimer.expires_after(m_options.pingInterval);
        m_answerTimer.async_wait([this, alive](const error_code& e) {
            if (alive.expired() || e)
                return;
            StartAccept();
        });
        return;
    }
    // One peer is handled at a time: no announcements go out until it has answered or Rearm starts
    // them again.
    m_timer.cancel();
    m_answerTimer.expires_after(m_options.answerTimeout);
    m_answerTimer.async_wait([this, alive](const error_code& e) {
        if (alive.expired() || e)
            return;
        Rearm();  // a peer that never answers
    });
    asio::async_read(m_peer, asio::buffer(m_answer), [this, alive](const error_code& e, std::size_t) {
        if (alive.expired())
            return;
        OnAnswer(e);
    });
}

void SmaartDiscovery::OnAnswer(const error_code& ec)
{
    // Rearm and the destructor close the socket under a pending read; whoever did so has already
    // dealt with what follows.
    if (ec == asio::error::operation_aborted)
        return;
    m_answerTimer.cancel();
    uint16_t port = 0;
    if (ec || !smaart::ParseAnswer(m_answer, port)) {
        Rearm();
        return;
    }
    error_code e;
    // The address is that of the accepted connection, while the port comes from the answer, as the
    // peer's own port here is only that of its outgoing connection.
    const tcp::endpoint peer = m_peer.remote_endpoint(e);
    if (e) {
        Rearm();
        return;
    }
    // The client deletes this discovery inside the handler: nothing of it is
    // touched afterwards.
    Handler handler = std::move(m_handler);
    handler(tcp::endpoint(peer.address(), port));
}

void SmaartDiscovery::Rearm()
{
    error_code ec;
    m_answerTimer.cancel();
    m_peer.shutdown(tcp::socket::shutdown_both, ec);
    m_peer.close(ec);
    StartAccept();
    SendPing();
}

// --- SmaartClient ----------------------------------------------------------------

SmaartClient::SmaartClient(SmaartLinkOptions options)
    : m_options(std::move(options)),
      m_work(asio::make_work_guard(m_io)),
      m_timer(m_io),
      m_connectTimer(m_io),
      m_socket(m_io)
{
    // Started last, when the members the thread uses exist. The work guard keeps run() from
    // returning while there is nothing to do.
    m_thread = std::thread([this] { m_io.run(); });
}

SmaartClient::~SmaartClient()
{
    // The thread is joined before the discovery and socket are touched, so no handler runs beside
    // this clean-up. The client must not be destroyed from one of its own callbacks, because a
    // thread cannot join itself.
    m_work.reset();
    m_io.stop();
    if (m_thread.joinable())
        m_thread.join();
    m_discovery.reset();
    error_code ec;
    m_socket.shutdown(tcp::socket::shutdown_both, ec);
    m_socket.close(ec);
}

std::string SmaartClient::RemoteAddress() const
{
    // The io thread writes the address while other threads may read it. It is not cleared when the
    // connection closes.
    std::lock_guard<std::mutex> lock(m_remoteMutex);
    return m_remote;
}

// Keeps trying until a connection stands, so the callback only ever receives kSuccess. A request
// or wait under way is abandoned without its callback being called.
void SmaartClient::Connect(Callback callback)
{
    asio::post(m_io, [this, callback = std::move(callback)]() mutable {
        CloseConnection();
        ++m_operation;
        m_timer.cancel();
        m_discovery.reset();
        try {
            m_discovery = std::make_unique<SmaartDiscovery>(
                m_io, m_options,
                [this, callback](const tcp::endpoint& endpoint) { OnDiscovered(callback, endpoint); });
            m_discoveryPort = m_discovery->ListenerPort();
        } catch (const boost::system::system_error& e) {
            // No socket to announce with now: try again after a while.
            wxLogDebug("Smaart discovery cannot start: %s", e.what());
            m_discoveryPort = 0;
            m_connectTimer.expires_after(m_options.pingInterval);
            m_connectTimer.async_wait([this, callback](const error_code& ec) {
                if (!ec)
                    Connect(callback);
            });
        }
    });
}

// Called from inside the discovery's handler, so the reset below destroys the caller's object.
// Both arguments live outside it: callback is a copy and endpoint a temporary of the call.
void SmaartClient::OnDiscovered(Callback callback, const tcp::endpoint& endpoint)
{
    m_discovery.reset();
    m_discoveryPort = 0;
    error_code ec;
    m_socket.close(ec);
    m_connectTimer.expires_after(m_options.connectTimeout);
    m_connectTimer.async_wait([this](const error_code& e) {
        if (!e) {
            error_code ignored;
            // Closing the socket makes the pending connect fail, and its handler then starts a new
            // discovery.
            m_socket.close(ignored);
        }
    });
    m_socket.async_connect(endpoint, [this, callback, endpoint](const error_code& e) {
        m_connectTimer.cancel();
        if (e) {
            Connect(callback);
            return;
        }
        error_code ignored;
        m_socket.set_option(tcp::no_delay(true), ignored);
        {
            std::lock_guard<std::mutex> lock(m_remoteMutex);
            m_remote = endpoint.address().to_string();
        }
        // Set before the callback, which can therefore send its first request right away.
        m_connected = true;
        callback(smaart::kSuccess);
    });
}

void SmaartClient::CloseConnection()
{
    m_connected = false;
    error_code ec;
    m_socket.shutdown(tcp::socket::shutdown_both, ec);
    m_socket.close(ec);
}

// Without a connection the callback runs on the calling thread before Send returns; otherwise it
// runs later on the io thread.
void SmaartClient::Send(smaart::Request request, ReplyCallback callback, std::chrono::milliseconds timeout)
{
    if (!m_connected) {
        callback(smaart::kClosed, {});
        return;
    }
    auto shared = std::make_shared<smaart::Request>(std::move(request));
    asio::post(m_io, [this, shared, callback = std::move(callback), timeout]() mutable {
        DoSend(shared, std::move(callback), timeout);
    });
}

// Shares m_operation and m_timer with the requests: a Send or Connect during the wait cancels it,
// and a Wait abandons a request in progress. Without a connection the callback is not called at
// all.
void SmaartClient::Wait(std::chrono::milliseconds delay, std::function<void()> callback)
{
    asio::post(m_io, [this, delay, callback = std::move(callback)]() {
        const uint64_t op = ++m_operation;
        if (!m_connected)
            return;
        m_timer.expires_after(delay);
        m_timer.async_wait([this, op, callback](const error_code& ec) {
            // The number is compared as well, because a handler that was already queued when the
            // timer was cancelled still arrives without an error.
            if (ec || op != m_operation)
                return;
            callback();
        });
    });
}

// Discards bytes left from an earlier exchange, such as a reply that came after its timeout, which
// would otherwise be read as the next reply's header. It reads only what is already there, so it
// does not block, and the size limit ends the loop even if the peer keeps sending.
bool SmaartClient::DrainStaleInput()
{
    std::size_t drained = 0;
    for (;;) {
        error_code ec;
        const std::size_t available = m_socket.available(ec);
        if (ec)
            return false;
        if (available == 0 || drained >= smaart::kMaxBodySize)
            return true;
        const std::size_t chunk = std::min<std::size_t>(available, smaart::kMaxBodySize - drained);
        if (m_buffer.size() < chunk)
            m_buffer.resize(chunk);
        const std::size_t got = m_socket.read_some(asio::buffer(m_buffer.data(), chunk), ec);
        if (ec)
            return false;
        drained += got;
    }
}

void SmaartClient::DoSend(std::shared_ptr<smaart::Request> request, ReplyCallback callback,
                          std::chrono::milliseconds timeout)
{
    const uint64_t op = ++m_operation;
    m_timer.cancel();
    if (!m_connected) {
        callback(smaart::kClosed, {});
        return;
    }
    if (!DrainStaleInput()) {
        CloseConnection();
        callback(smaart::kClosed, {});
        return;
    }
    request->Stamp(m_sequence++);
    // The asynchronous write refers to the request's bytes without copying them, so they must
    // outlive this method.
    m_request = request;
    m_replyCallback = std::move(callback);

    // One timeout covers the write, the header and the body together.
    m_timer.expires_after(timeout);
    m_timer.async_wait([this, op](const error_code& ec) {
        if (ec || op != m_operation)
            return;
        error_code ignored;
        // The connection stays open after a timeout; a late reply is left to DrainStaleInput at
        // the next request.
        m_socket.cancel(ignored);
        Finish(smaart::kTimeout);
    });

    asio::async_write(
        m_socket, asio::buffer(request->Data(), request->Size()),
        [this, op](const error_code& ec, std::size_t) {
            if (op != m_operation || ec == asio::error::operation_aborted)
                return;
            if (ec) {
                const bool gone = IsConnectionGone(ec);
                CloseConnection();
                Finish(gone ? smaart::kClosed : smaart::kSendError);
                return;
            }
            asio::async_read(m_socket, asio::buffer(m_header), [this, op](const error_code& ec, std::size_t) {
                if (op != m_operation || ec == asio::error::operation_aborted)
                    return;
                uint32_t length = 0;
                if (ec || smaart::ParseReplyHeader(m_header, length) != smaart::kSuccess) {
                    // A malformed header arrives without an error code, so it counts as
                    // kReceiveError rather than kClosed.
                    const bool gone = ec && IsConnectionGone(ec);
                    // Framing is lost after a bad header: the connection goes.
                    CloseConnection();
                    Finish(gone ? smaart::kClosed : smaart::kReceiveError);
                    return;
                }
                // The buffer only grows and can hold older bytes past length, which is why
                // m_received records how much belongs to this reply.
                if (m_buffer.size() < length)
                    m_buffer.resize(length);
                asio::async_read(m_socket, asio::buffer(m_buffer.data(), length),
                                 [this, op, length](const error_code& ec, std::size_t got) {
                                     if (op != m_operation || ec == asio::error::operation_aborted)
                                         return;
                                     if (ec) {
                                         const bool gone = IsConnectionGone(ec);
                                         CloseConnection();
                                         Finish(gone ? smaart::kClosed : smaart::kReceiveError);
                                         return;
                                     }
                                     m_received = got < length ? got : length;
                                     Finish(smaart::kSuccess);
                                 });
            });
        });
}

void SmaartClient::Finish(Result result)
{
    // Outdates the handlers still pending for this request, so it cannot be finished twice.
    ++m_operation;
    m_timer.cancel();
    // The callback is moved out and the state cleared before it is called, so nothing here touches
    // the state after the callback has run. The body is copied because the next request reuses
    // m_buffer.
    ReplyCallback callback = std::move(m_replyCallback);
    m_replyCallback = nullptr;
    m_request.reset();
    std::vector<uint8_t> body;
    if (result == smaart::kSuccess)
        body.assign(m_buffer.begin(), m_buffer.begin() + m_received);
    m_received = 0;
    if (callback)
        callback(result, std::move(body));
}

}  // namespace analyser
