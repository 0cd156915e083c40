// The network side's start for tests on loopback, shared by the loopback
// fixture and the tests of the network side without windows.
#pragma once

#include <vector>

#include "logic/network.h"

namespace guitest {

// Two adapters: "lo" at 127.0.0.1 and a wired "eth0" at 127.0.0.2, which
// the listener talks on, so that the amplifiers at 127.0.0.1 are not taken
// for the program itself. The listener binds 127.0.0.1 at a port the
// system picks, its device links talk from 127.0.0.1, and no supervision
// timer runs (a test drives it).
inline NetworkStart LoopbackStart()
{
    NetworkStart start;
    start.listAdapters = [](std::vector<platform::NetAdapter>& out) {
        platform::NetAdapter a;
        a.name = "lo";
        a.type = platform::AdapterType::Ethernet;
        a.ipAddress = "127.0.0.1";
        out.push_back(a);
        a.name = "eth0";
        a.ipAddress = "127.0.0.2";
        out.push_back(a);
        return platform::AdapterListResult::Ok;
    };
    start.listener.port = 0;
    start.listener.bindAddress = "127.0.0.1";
    start.listener.deviceOptions.localAddress = "127.0.0.1";
    start.listener.supervisionTimer = false;
    return start;
}

}  // namespace guitest
