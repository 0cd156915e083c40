// A datagram received on a test's own loopback socket, for the tests that
// play the program's side against simulated amplifiers.
#pragma once

#include "protocol/packet.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <chrono>

namespace testsupport {

// The next datagram on `socket`, or empty when none arrives within
// `timeoutMs`; the pending receive is cancelled and completed before it
// returns, so the buffer is never written later.
inline IComm::Packet ReceiveWithin(boost::asio::io_context& io, boost::asio::ip::udp::socket& socket,
                                   int timeoutMs)
{
    IComm::Packet buf(4096);
    size_t got = 0;
    bool done = false;
    boost::asio::ip::udp::endpoint from;
    socket.async_receive_from(boost::asio::buffer(buf), from,
                              [&](const boost::system::error_code& ec, size_t n) {
                                  done = true;
                                  got = ec ? 0 : n;
                              });
    io.restart();
    io.run_for(std::chrono::milliseconds(timeoutMs));
    if (!done) {
        socket.cancel();
        io.restart();
        io.run();
        return {};
    }
    buf.resize(got);
    return buf;
}

}  // namespace testsupport
