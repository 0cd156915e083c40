// Starting and stopping the network side for an event handler that stands
// for the main window: adapters listed into the tree, discovery over
// loopback with results executed from the handler's event queue.
#include "logic/network.h"

#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/registry.h"
#include "support/loopbackstart.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/event.h>
#include <wx/init.h>

#include <chrono>
#include <thread>

namespace {

// How long a test waits for the listener to leave its start: it returns as
// soon as it runs, so only a heavily loaded machine waits long.
constexpr uint32_t kListenerStartMs = 30000;

using Clock = std::chrono::steady_clock;

class NetworkSide : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_wx.IsOk());
        gum::Init();
        model::RegisterTemplates();
    }
    void TearDown() override
    {
        StopNetwork();
        gum::Shutdown();
    }

    // Lets the queued events run, as the main loop would, until `done`.
    template <class F>
    bool RunUntil(F done)
    {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            wxAppConsole::GetInstance()->ProcessPendingEvents();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    wxInitializer m_wx;
    wxEvtHandler m_handler;
};

TEST_F(NetworkSide, StartsOnTheMarkedAdaptersAndDeliversToTheHandler)
{
    IComm::Listener* listener = StartNetwork(&m_handler, guitest::LoopbackStart());
    ASSERT_NE(listener, nullptr);
    EXPECT_EQ(IComm::Listener::Instance(), listener);
    EXPECT_EQ(StartNetwork(&m_handler, guitest::LoopbackStart()), listener);  // once only

    // The adapters are in the tree and the listener talks on the one
    // marked for communication.
    gum::Proxy reader;
    wxArrayString names;
    ASSERT_TRUE(reader.GetElementNames(gum::Path("/Local/Network/Adapters/*"), names));
    EXPECT_EQ(names.size(), 2u);
    ASSERT_EQ(listener->WaitUntilStarted(kListenerStartMs), IComm::Listener::State::Running);
    EXPECT_EQ(listener->OwnAddresses(), std::vector<uint32_t>{0x7F000002});

    ampsim::Simulator sim("127.0.0.1", listener->BoundPort());
    ampsim::Config c;
    c.deviceId = 0x2A;
    c.model = 0;
    sim.Add(c)->SendBeacon();
    const gum::Path id = IComm::Listener::DevicePath(0x2A) + gum::Path("About", "Device ID");
    wxString text;
    ASSERT_TRUE(RunUntil([&] {
        return gum::GuardedGet<wxString>(gum::Tree::Get(), 6, id, &gum::Property::GetValue, text) &&
               text == "2A";
    }));

    StopNetwork();
    EXPECT_EQ(IComm::Listener::Instance(), nullptr);
    wxAppConsole::GetInstance()->ProcessPendingEvents();  // whatever was still queued does nothing
    StopNetwork();                                        // a second stop is harmless
}

TEST_F(NetworkSide, RestartsAfterAStop)
{
    ASSERT_NE(StartNetwork(&m_handler, guitest::LoopbackStart()), nullptr);
    StopNetwork();
    IComm::Listener* again = StartNetwork(&m_handler, guitest::LoopbackStart());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->WaitUntilStarted(kListenerStartMs), IComm::Listener::State::Running);
}

}  // namespace
