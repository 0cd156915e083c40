// The network link to the Smaart analyser.
//
// SmaartDiscovery announces the program by UDP every 2 s and listens on a
// TCP port of its own until the analyser connects back and answers with the
// magic and its own TCP port. SmaartClient owns an I/O thread, runs the
// discovery, connects to the announced port and carries one request and its
// reply at a time, with a time-out.
//
// All socket work happens on the I/O thread. Connect, Send and Wait may be
// called from any thread (they post to the I/O thread); their callbacks run
// on the I/O thread, exactly once per Send (none for a superseded Wait or
// after destruction). The single user keeps one request or wait outstanding.
//
// A request that ends with the connection gone (end of stream, reset, or a
// connection the link closed after a protocol error) yields kClosed and
// leaves the client unconnected; its owner starts a new discovery.
#pragma once

#include "analyser/smaartwire.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/executor_work_guard.hpp>

namespace analyser {

struct SmaartLinkOptions {
    // Where the announcement goes (the program's default: the limited
    // broadcast address, port 25000).
    boost::asio::ip::udp::endpoint announce{boost::asio::ip::address_v4::broadcast(), 25000};
    // The address the listener and the announcing socket bind to.
    boost::asio::ip::address_v4 bind = boost::asio::ip::address_v4::any();
    std::chrono::milliseconds pingInterval{2000};
    // An accepted peer that sends no answer within this is dropped.
    std::chrono::milliseconds answerTimeout{2000};
    std::chrono::milliseconds connectTimeout{3000};
};

class SmaartDiscovery {
public:
    using Handler = std::function<void(const boost::asio::ip::tcp::endpoint&)>;
    SmaartDiscovery(boost::asio::io_context& io, const SmaartLinkOptions& options, Handler handler);
    ~SmaartDiscovery();

    uint16_t ListenerPort() const { return m_port; }

private:
    void StartAccept();
    void SendPing();
    void OnAccept(const boost::system::error_code& ec);
    void OnAnswer(const boost::system::error_code& ec);
    // Drops the accepted peer and announces again.
    void Rearm();

    SmaartLinkOptions m_options;
    boost::asio::ip::tcp::acceptor m_listener;
    boost::asio::ip::tcp::socket m_peer;
    boost::asio::ip::udp::socket m_broadcaster;
    boost::asio::steady_timer m_timer;
    boost::asio::steady_timer m_answerTimer;
    Handler m_handler;
    uint8_t m_ping[8] = {};
    uint8_t m_answer[8] = {};
    uint16_t m_port = 0;
    // Completions hold a weak reference: once the discovery is deleted they
    // do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

class SmaartClient {
public:
    using Result = smaart::Result;
    using Callback = std::function<void(Result)>;
    using ReplyCallback = std::function<void(Result, std::vector<uint8_t>&& body)>;

    explicit SmaartClient(SmaartLinkOptions options = {});
    ~SmaartClient();
    SmaartClient(const SmaartClient&) = delete;
    SmaartClient& operator=(const SmaartClient&) = delete;

    // Starts a new discovery; the callback gets kSuccess once connected to
    // an analyser that answered.
    void Connect(Callback callback);
    // Sends one request (stamped here with the magic and the next sequence
    // number) and calls back once with the outcome and the reply body. Not
    // connected: calls back kClosed at once, on the calling thread.
    void Send(smaart::Request request, ReplyCallback callback, std::chrono::milliseconds timeout);
    // Calls back after the delay when connected; never when not. A later
    // Send or Wait cancels a pending wait.
    void Wait(std::chrono::milliseconds delay, std::function<void()> callback);

    bool IsConnected() const { return m_connected; }
    // The analyser's address as text, empty when not connected.
    std::string RemoteAddress() const;
    // The port the current discovery listens on (0 when none runs).
    uint16_t DiscoveryPort() const { return m_discoveryPort; }

private:
    void OnDiscovered(Callback callback, const boost::asio::ip::tcp::endpoint& endpoint);
    void DoSend(std::shared_ptr<smaart::Request> request, ReplyCallback callback,
                std::chrono::milliseconds timeout);
    bool DrainStaleInput();
    void CloseConnection();
    void Finish(Result result);

    SmaartLinkOptions m_options;
    boost::asio::io_context m_io;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> m_work;
    boost::asio::steady_timer m_timer;
    boost::asio::steady_timer m_connectTimer;
    boost::asio::ip::tcp::socket m_socket;
    uint32_t m_sequence = 0;  // I/O thread
    std::atomic<bool> m_connected{false};
    std::atomic<uint16_t> m_discoveryPort{0};
    std::vector<uint8_t> m_buffer;
    std::size_t m_received = 0;
    uint8_t m_header[8] = {};
    std::unique_ptr<SmaartDiscovery> m_discovery;
    // The request in flight and its callback (I/O thread).
    std::shared_ptr<smaart::Request> m_request;
    ReplyCallback m_replyCallback;
    uint64_t m_operation = 0;  // bumps with each send and wait
    mutable std::mutex m_remoteMutex;
    std::string m_remote;
    std::thread m_thread;
};

}  // namespace analyser
