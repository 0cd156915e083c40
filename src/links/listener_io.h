// The listener thread's I/O service with its socket and timers, shared by
// the listener's source files. All of it is used only by the listener
// thread, except that the destructor closes the socket once that thread
// has ended.
#pragma once

#include "links/listener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>

namespace IComm {

struct Listener::Io {
    boost::asio::io_context io;
    boost::asio::ip::udp::socket socket{io};
    boost::asio::steady_timer flush{io};
    boost::asio::steady_timer adapterWatch{io};
    std::array<uint8_t, kMaxDatagram> buffer{};
    boost::asio::ip::udp::endpoint sender;
};

}  // namespace IComm
