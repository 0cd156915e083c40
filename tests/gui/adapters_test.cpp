// The program on a PC whose network adapter gets its address only after the
// start (a DHCP lease or a cable that comes later), on a small LAN of network
// namespaces: the program's own start-up in one, a simulated amplifier in the
// other, joined by a virtual Ethernet pair that stands for the PC's network
// card. The window says why no amplifier can be found while the card has no
// address; once it has one the amplifier is found without a restart; when
// the card goes, the window says so again.
#include "gui/mainframe.h"
#include "gui/startup.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "platform/netadapters.h"
#include "support/guitest.h"
#include "support/netns.h"
#include "support/program.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <wx/statusbr.h>

#include <memory>

namespace {

// The card's name on the program's side; the other end is the amplifier's.
constexpr const char* kCard = "sdcard0";

class AdapterArrivalTest : public guitest::ProgramTest {
protected:
    wxString StatusText() const
    {
        wxStatusBar* bar = startup.Frame() ? startup.Frame()->GetStatusBar() : nullptr;
        return bar ? bar->GetStatusText(0) : wxString();
    }
    bool DeviceShown(uint64_t id) const
    {
        wxString text;
        return gum::GuardedGet<wxString>(gum::Tree::Get(), IComm::Listener::kLevel,
                                         IComm::Listener::DevicePath(id) + gum::Path("About", "Device ID"),
                                         &gum::Property::GetValue, text) &&
               text == IComm::Listener::DeviceIdText(id);
    }
};

TEST_F(AdapterArrivalTest, AnAdapterThatGetsItsAddressLateIsUsedAndTheWindowSaysWhileItHasNone)
{
    if (const std::string why = guitest::NamespacesUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    guitest::NetNamespace pc("sdtest-pc"), amps("sdtest-amp");
    ASSERT_TRUE(pc.Ok() && amps.Ok());
    ASSERT_TRUE(pc.Ip(std::string("link add ") + kCard + " type veth peer name sdamp0 netns " + amps.Name()));
    ASSERT_TRUE(amps.Ip("addr add 10.77.0.2/24 dev sdamp0"));
    ASSERT_TRUE(amps.Ip("link set sdamp0 up"));
    ASSERT_TRUE(pc.Ip(std::string("link set ") + kCard + " up"));  // no address yet

    // The amplifier beacons to the group through its adapter, as on a LAN.
    std::unique_ptr<ampsim::Simulator> sim;
    std::shared_ptr<ampsim::Amplifier> amp;
    {
        guitest::InNamespace there(amps);
        ASSERT_TRUE(there.Ok());
        sim = std::make_unique<ampsim::Simulator>("239.128.0.0", 50000);
        ampsim::Config c;
        c.deviceId = 0x4711;
        c.model = 1;
        c.bindAddress = "10.77.0.2";
        c.beaconPeriodMs = 200;
        amp = sim->Add(c);
    }

    // The program as it starts on that PC: the listener's own defaults
    // (every adapter, port 50000) and the system's adapter list, in which
    // the virtual pair's end counts as the wired card it stands for.
    guitest::InNamespace here(pc);
    ASSERT_TRUE(here.Ok());
    hooks.listenerSetting = [] { return wxString(); };
    hooks.adapterPollMs = 100;
    hooks.listAdapters = [](std::vector<platform::NetAdapter>& out) {
        const platform::AdapterListResult result = platform::ListNetAdapters(out);
        for (platform::NetAdapter& a : out)
            if (a.name == kCard)
                a.type = platform::AdapterType::Ethernet;
        return result;
    };
    ASSERT_TRUE(startup.Run({}, hooks));
    IComm::Listener* listener = IComm::Listener::Instance();
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(listener->WaitUntilStarted(guitest::kWaitMs), IComm::Listener::State::Waiting);
    const wxString noAddress =
        wxString::Format("No network adapter for amplifiers: %s has no IPv4 address.", kCard);
    EXPECT_TRUE(guitest::WaitFor([&] { return StatusText() == noAddress; })) << StatusText();

    // The lease arrives.
    ASSERT_TRUE(pc.Ip(std::string("addr add 10.77.0.1/24 dev ") + kCard));
    EXPECT_TRUE(guitest::WaitFor([&] { return DeviceShown(0x4711); }));
    EXPECT_EQ(listener->GetState(), IComm::Listener::State::Running);
    EXPECT_EQ(listener->MulticastAdapters(), std::vector<uint32_t>{0x0A4D0001});
    EXPECT_TRUE(guitest::WaitFor([&] { return StatusText().empty(); })) << StatusText();

    // A new lease with another address: the listener talks on that one.
    ASSERT_TRUE(pc.Ip(std::string("addr del 10.77.0.1/24 dev ") + kCard));
    ASSERT_TRUE(pc.Ip(std::string("addr add 10.77.0.3/24 dev ") + kCard));
    EXPECT_TRUE(guitest::WaitFor([&] {
        return listener->MulticastAdapters() == std::vector<uint32_t>{0x0A4D0003} &&
               listener->OwnAddresses() == std::vector<uint32_t>{0x0A4D0003};
    }));

    // The card goes: the group is left and the window says so.
    ASSERT_TRUE(pc.Ip(std::string("link del ") + kCard));
    EXPECT_TRUE(
        guitest::WaitFor([&] { return StatusText().StartsWith("No network adapter for amplifiers"); }));
    EXPECT_TRUE(listener->MulticastAdapters().empty());
    EXPECT_TRUE(listener->OwnAddresses().empty());

    Close();
    amp.reset();
    sim.reset();
}

}  // namespace
