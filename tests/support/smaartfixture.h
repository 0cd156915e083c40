// What the Smaart bridge's tests share: the object tree with the GUI
// settings, the analyser manager, a simulated Smaart analyser on loopback and
// the bridge options aimed at it. A fixture takes it in as a base and calls
// StartSmaart in its SetUp and StopSmaart in its TearDown.
#pragma once

#include "analyser/analyser.h"
#include "analyser/smaartanalyser.h"
#include "model/gui_settings.h"
#include "tools/smaartsim/smaartsim.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"

#include <boost/asio/ip/address_v4.hpp>

#include <chrono>
#include <memory>

namespace testsupport {

class SmaartSetup {
protected:
    // The tree, the GUI settings and the manager; false when the manager
    // does not start.
    bool StartSmaart()
    {
        gum::Init();
        shell = std::make_unique<gum::Proxy>();
        model::BuildGuiSettings(*shell);
        return analyser::AnalyserManager::Init();
    }
    // The manager goes with its bridge, the Smaart bridge's registration is
    // taken back, then the tree.
    void StopSmaart()
    {
        analyser::AnalyserManager::Shutdown();
        analyser::AnalyserManager::RegisterBridge(analyser::kTypeSmaart, {});
        shell.reset();
        gum::Shutdown();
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

    template <typename T>
    T Get(const gum::Path& path)
    {
        T value{};
        gum::GuardedGet(gum::Tree::Get(), gum::kLevelGui, path, &gum::Property::GetValue, value);
        return value;
    }
    template <typename T>
    void Put(const gum::Path& path, const T& value)
    {
        gum::GuardedSet<T>(gum::Tree::Get(), gum::kLevelGui, shell.get(), path, &gum::Property::SetValue, value);
    }

    smaartsim::SmaartSim sim;
    std::unique_ptr<gum::Proxy> shell;
};

}  // namespace testsupport
