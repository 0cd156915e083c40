// The whole program beside a simulated amplifier whose link goes down for
// a moment: a change that could not be sent is told in the status bar and
// the log, and the window then shows what the amplifier holds.
#include "gui/logpanel.h"
#include "gui/mainframe.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "support/guitest.h"
#include "support/program.h"
#include "tools/ampsim/sim.h"
#include "widgets/statusbar.h"

#include <wx/textctrl.h>

namespace {

constexpr uint64_t kId = 0x4A1;
constexpr uint32_t kIdOut1Mute = 0x2068;

class LinkNoticeTest : public guitest::ProgramTest {
protected:
    template <class T>
    static bool Read(const gum::Path& path, T& value)
    {
        return gum::GuardedGet<T>(gum::Tree::Get(), 7, path, &gum::Property::GetValue, value);
    }
    static bool Online()
    {
        bool on = false;
        return Read(IComm::Listener::DevicePath(kId) + gum::Path("About", "Online"), on) && on;
    }
    static bool LinkOnline()
    {
        const auto device = IComm::Listener::Instance()->FindDevice(IComm::Listener::DeviceName(kId));
        return device && device->IsOnline();
    }
};

// Under the five seconds that take an amplifier offline, a read that went
// unanswered has taken the link offline until the amplifier's next beacon:
// the change made meanwhile does not reach the amplifier. It is not sent
// again (the amplifier's reports, once it is back, show what it holds).
TEST_F(LinkNoticeTest, AChangeLostInAShortOutageIsToldInTheStatusBarAndTheLog)
{
    MainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    IComm::Listener* listener = IComm::Listener::Instance();
    ampsim::Simulator sim("127.0.0.1", listener->BoundPort());
    ampsim::Config config;
    config.deviceId = kId;
    config.model = 1;
    config.beaconPeriodMs = 100;
    config.dataChangePeriodMs = 50;
    auto amp = sim.Add(config);
    amp->SendBeacon();
    ASSERT_TRUE(guitest::WaitFor(Online));
    const gum::Path device = IComm::Listener::DevicePath(kId);
    amp->SetText(0x0002, u"Stage left");
    amp->SendDataChanges();
    wxString label;
    ASSERT_TRUE(guitest::WaitFor(
        [&] { return Read(device + gum::Path("About", "Label"), label) && label == "Stage left"; }));

    // The link goes down both ways; the Presets page asks for a slot.
    ampsim::Faults down;
    down.silent = true;
    down.requestLoss = 1.0;
    amp->SetFaults(down);
    listener->RequestPresetInfo(IComm::Listener::DeviceName(kId), 1, 0);
    ASSERT_TRUE(guitest::WaitFor([] { return !LinkOnline(); }));
    EXPECT_TRUE(Online()) << "shown offline: the outage was to be shorter";

    // Output 1 muted as its button does it.
    gum::Proxy pane;
    pane.SetLevel(5);
    const gum::Path mute = device + gum::Path("Audio/Outputs/Out 1/Mute", "Mute");
    ASSERT_TRUE(gum::GuardedSet<bool>(gum::Tree::Get(), 5, &pane, mute, &gum::Property::SetValue, true));
    const wxString told = "Stage left: Audio/Outputs/Out 1/Mute \"Mute\" not sent: Device is offline";
    StatusBar* bar = frame->GetStatusBarCtrl();
    EXPECT_TRUE(guitest::WaitFor([&] { return bar->GetStatusText(0) == told; })) << bar->GetStatusText(0);
    auto* log = dynamic_cast<LogPanel*>(frame->GetDockManager().GetPane("Log").window);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->GetTextCtrl()->GetValue().Contains(told));

    // The link is back: the amplifier never got the change, and the button
    // shows again what the amplifier holds.
    amp->SetFaults(ampsim::Faults());
    EXPECT_TRUE(guitest::WaitFor([] { return LinkOnline(); }));
    bool muted = true;
    EXPECT_TRUE(guitest::WaitFor([&] { return Read(mute, muted) && !muted; }));
    uint32_t held = 1;
    EXPECT_TRUE(amp->GetU32(kIdOut1Mute, held));
    EXPECT_EQ(held, 0u);
    Close();
}

}  // namespace
