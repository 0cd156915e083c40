// The adapters the listener talks on, looked at again while it runs: what a
// look finds and says, and a listener that starts without a usable adapter
// and takes one that comes later (over loopback; the test with a real
// adapter that appears is the program's, in its own network namespace).
#include "links/adapterwatch.h"

#include "tests/links/loopbacktesting.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

using namespace loopbacktest;

namespace {

platform::NetAdapter Adapter(const char* name, platform::AdapterType type, const char* address)
{
    platform::NetAdapter a;
    a.name = name;
    a.type = type;
    a.ipAddress = address;
    return a;
}

TEST(AdapterSurvey, UsesCardsWithAnAddressAndOtherwiseSaysWhatWasFoundAndWhy)
{
    using T = platform::AdapterType;
    platform::NetAdapter lo = Adapter("lo", T::Other, "127.0.0.1");
    lo.loopback = true;
    struct Case {
        const char* what;
        std::vector<platform::NetAdapter> list;
        platform::AdapterListResult result;
        std::vector<uint32_t> usable;
        // Parts of the notice, in this order; none: no notice.
        std::vector<const char*> notice;
    } cases[] = {
        {"a wired and a wireless card, the same address twice",
         {lo, Adapter("eth0", T::Ethernet, "192.168.1.5"), Adapter("wlan0", T::Wireless, "10.0.0.7"),
          Adapter("eth1", T::Ethernet, "192.168.1.5"), Adapter("virbr0", T::Other, "192.168.122.1")},
         platform::AdapterListResult::Ok,
         {0xC0A80105, 0x0A000007},
         {}},
        {"a card without its lease yet beside a machine's bridge",
         {lo, Adapter("eth0", T::Ethernet, "0.0.0.0"), Adapter("virbr0", T::Other, "192.168.122.1")},
         platform::AdapterListResult::Ok,
         {},
         {"No network adapter for amplifiers: ", "eth0 has no IPv4 address; ",
          "virbr0 is a virtual link (of virtual machines, containers or tunnels), not a network card."}},
        {"only virtual links, more than are named",
         {lo, Adapter("docker0", T::Other, "172.17.0.1"), Adapter("veth1", T::Other, "0.0.0.0"),
          Adapter("veth2", T::Other, "0.0.0.0"), Adapter("tun0", T::Other, "10.8.0.2"),
          Adapter("br-1", T::Other, "172.18.0.1")},
         platform::AdapterListResult::Ok,
         {},
         {"docker0, veth1, veth2, tun0 and 1 more are virtual links (of virtual machines, containers or "
          "tunnels), "
          "not network cards."}},
        {"a card on the loopback address",
         {Adapter("eth0", T::Ethernet, "127.0.0.1")},
         platform::AdapterListResult::Ok,
         {},
         {"eth0 has only the address 127.0.0.1."}},
        {"the loopback alone",
         {lo},
         platform::AdapterListResult::Ok,
         {},
         {"No network adapter for amplifiers: the system lists no network card."}},
        {"no list",
         {},
         platform::AdapterListResult::NotSupported,
         {},
         {"the system's adapter list cannot be read."}},
    };
    for (const Case& c : cases) {
        const AdapterSurvey s = SurveyAdapters(c.result, c.list);
        EXPECT_EQ(s.usable, c.usable) << c.what;
        if (c.notice.empty()) {
            EXPECT_TRUE(s.notice.empty()) << c.what << ": " << s.notice;
            continue;
        }
        size_t from = 0;
        for (const char* part : c.notice) {
            const size_t at = s.notice.find(part, from);
            ASSERT_NE(at, wxString::npos) << c.what << ": [" << part << "] in " << s.notice;
            from = at + std::strlen(part);
        }
        EXPECT_FALSE(s.notice.Contains("lo ")) << c.what << ": the loopback is never named";
    }
}

class AdapterWatchTest : public ::testing::Test, protected LoopbackListener {
protected:
    AdapterWatchTest() : LoopbackListener(10) {}
    void SetUp() override { StartTree(); }
    void TearDown() override
    {
        StopListener();
        m_sim.reset();
        gum::Shutdown();
    }

    // The adapters the watch finds, as the test sets them.
    void Find(std::vector<uint32_t> usable, const wxString& notice = wxString())
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_found = {std::move(usable), notice};
    }
    AdapterSurvey Found()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_found;
    }

    std::mutex m_mutex;
    AdapterSurvey m_found;
    std::vector<wxString> m_notices;  // as the GUI thread was told them
};

TEST_F(AdapterWatchTest, AWaitingListenerStopsCleanly)
{
    ListenerOptions o = LoopbackOptions({}, false);
    o.watchAdapters = [] {
        return AdapterSurvey{{}, "No network adapter for amplifiers: the system lists no network card."};
    };
    o.adapterPollMs = 5;
    m_listener = std::make_unique<Listener>(std::move(o));
    ASSERT_EQ(m_listener->WaitUntilStarted(kListenerStartMs), Listener::State::Waiting);
    m_listener.reset();
}

TEST_F(AdapterWatchTest, AListenerWithoutAdapterWaitsAndTakesOneThatComesLater)
{
    WarningRecorder log;
    Find({}, "No network adapter for amplifiers: eth0 has no IPv4 address.");
    ListenerOptions o = LoopbackOptions({}, false);
    o.adapters = nullptr;
    o.watchAdapters = [this] { return Found(); };
    o.adapterPollMs = 20;
    o.adapterNotice = [this](const wxString& notice) { m_notices.push_back(notice); };
    m_listener = std::make_unique<Listener>(std::move(o));

    // No socket yet; the user is told why.
    ASSERT_EQ(m_listener->WaitUntilStarted(kListenerStartMs), Listener::State::Waiting);
    EXPECT_EQ(m_listener->BoundPort(), 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_notices.empty(); }));
    EXPECT_EQ(m_notices,
              std::vector<wxString>{"No network adapter for amplifiers: eth0 has no IPv4 address."});
    EXPECT_EQ(log.Count("eth0 has no IPv4 address"), 1u);

    // The address arrives: the listener binds, talks on it and finds an
    // amplifier; the notice is taken back.
    Find({0x7F000002});
    ASSERT_TRUE(PumpUntil([&] { return m_listener->GetState() == Listener::State::Running; }));
    ASSERT_NE(m_listener->BoundPort(), 0);
    EXPECT_EQ(m_listener->OwnAddresses(), std::vector<uint32_t>{0x7F000002});
    ASSERT_TRUE(PumpUntil([&] { return m_notices.size() == 2; }));
    EXPECT_EQ(m_notices.back(), "");
    m_sim = std::make_unique<ampsim::Simulator>("127.0.0.1", m_listener->BoundPort());
    ampsim::Config c;
    c.deviceId = 0x2A;
    c.model = 1;
    auto amp = m_sim->Add(c);
    amp->SendBeacon();
    ASSERT_TRUE(PumpUntil([&] { return m_listener->FindDevice(0x2A) != nullptr; }));

    // The adapter goes: the listener stops talking on it, keeps its
    // devices and says so again; a second adapter is taken beside none.
    Find({}, "No network adapter for amplifiers: eth0 has no IPv4 address.");
    ASSERT_TRUE(PumpUntil([&] { return m_notices.size() == 3; }));
    EXPECT_TRUE(m_listener->OwnAddresses().empty());
    EXPECT_TRUE(m_listener->MulticastAdapters().empty());
    EXPECT_NE(m_listener->FindDevice(0x2A), nullptr);
    Find({0x7F000003});
    ASSERT_TRUE(PumpUntil([&] { return m_listener->OwnAddresses() == std::vector<uint32_t>{0x7F000003}; }));
    ASSERT_TRUE(PumpUntil([&] { return m_notices.size() == 4; }));
    EXPECT_EQ(m_notices.back(), "");
    // The notice is told once each time it changes, and logged each time it
    // appears.
    EXPECT_EQ(log.Count("eth0 has no IPv4 address"), 2u);
}

}  // namespace
