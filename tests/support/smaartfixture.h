// What the Smaart bridge's tests share: the object tree with the GUI
// settings, the analyser manager, a simulated Smaart analyser on loopback and
// the bridge options aimed at it. A fixture takes it in as a base and calls
// StartSmaart in its SetUp and StopSmaart in its TearDown; it reads and
// writes the tree through GuiTreeSetup's Get and Put.
#pragma once

#include "analyser/analyser.h"
#include "analyser/smaartanalyser.h"
#include "support/guitree.h"
#include "tools/smaartsim/smaartsim.h"

#include <boost/asio/ip/address_v4.hpp>

#include <chrono>

namespace testsupport {

class SmaartSetup : public GuiTreeSetup {
protected:
    // The tree, the GUI settings and the manager; false when the manager
    // does not start.
    bool StartSmaart()
    {
        StartGuiTree();
        return analyser::AnalyserManager::Init();
    }
    // The manager goes with its bridge, the Smaart bridge's registration is
    // taken back, then the tree.
    void StopSmaart()
    {
        analyser::AnalyserManager::Shutdown();
        analyser::AnalyserManager::RegisterBridge(analyser::kTypeSmaart, {});
        StopGuiTree();
    }
    // Options of a bridge that announces itself to the simulator and talks
    // on loopback only, pinging and polling at the given intervals.
    analyser::SmaartAnalyser::Options SmaartOptions(std::chrono::milliseconds ping,
                                                    std::chrono::milliseconds poll) const
    {
        analyser::SmaartAnalyser::Options o;
        o.link.announce = {boost::asio::ip::make_address_v4("127.0.0.1"), sim.AnnouncePort()};
        o.link.bind = boost::asio::ip::make_address_v4("127.0.0.1");
        o.link.pingInterval = ping;
        o.pollInterval = poll;
        return o;
    }

    smaartsim::SmaartSim sim;
};

}  // namespace testsupport
