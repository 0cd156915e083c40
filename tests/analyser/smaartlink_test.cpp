// The link against the simulated analyser on loopback: discovery, request
// bytes, sequence numbers, time-outs with late bytes, protocol errors and a
// peer that goes.
#include "analyser/smaartclient.h"

#include "tools/smaartsim/smaartsim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using analyser::SmaartClient;
using analyser::SmaartLinkOptions;
namespace wire = analyser::smaart;

// Waits for a condition another thread makes true (bounded, so a fault
// fails the test rather than hanging it).
bool WaitUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SmaartLinkTest : public ::testing::Test {
protected:
    SmaartLinkOptions Options(std::chrono::milliseconds answerTimeout = 2000ms)
    {
        SmaartLinkOptions o;
        o.announce = {boost::asio::ip::make_address_v4("127.0.0.1"), sim.AnnouncePort()};
        o.bind = boost::asio::ip::make_address_v4("127.0.0.1");
        o.answerTimeout = answerTimeout;
        return o;
    }
    void Connect(SmaartClient& client, const std::string& analyserAddress = "127.0.0.1")
    {
        std::mutex m;
        int result = -1;
        client.Connect([&](SmaartClient::Result r) {
            std::lock_guard<std::mutex> lock(m);
            result = r;
        });
        ASSERT_TRUE(WaitUntil([&] {
            std::lock_guard<std::mutex> lock(m);
            return result == wire::kSuccess;
        }));
        EXPECT_TRUE(client.IsConnected());
        EXPECT_EQ(client.RemoteAddress(), analyserAddress);
    }
    struct Outcome {
        int result = -1;
        std::vector<uint8_t> body;
    };
    // Sends one request and waits for its one outcome.
    Outcome Send(SmaartClient& client, uint32_t code, const wxString& text,
                 std::chrono::milliseconds timeout = 1000ms)
    {
        wire::Request request;
        EXPECT_TRUE(request.Set(code, text));
        std::mutex m;
        std::condition_variable cv;
        Outcome out;
        int calls = 0;
        client.Send(
            std::move(request),
            [&](SmaartClient::Result r, std::vector<uint8_t>&& body) {
                std::lock_guard<std::mutex> lock(m);
                out.result = r;
                out.body = std::move(body);
                ++calls;
                cv.notify_all();
            },
            timeout);
        std::unique_lock<std::mutex> lock(m);
        EXPECT_TRUE(cv.wait_for(lock, 10s, [&] { return calls > 0; }));
        lock.unlock();
        // A second call would show here.
        std::this_thread::yield();
        lock.lock();
        EXPECT_EQ(calls, 1);
        return out;
    }
    static wxString Key(Outcome& o, const char* key)
    {
        wire::SmaartReply reply(o.body.data(), o.body.size());
        return reply.Get(key);
    }

    smaartsim::SmaartSim sim;
};

TEST_F(SmaartLinkTest, RequestsOnTheWireWhateverTheOutcomes)
{
    sim.SetGroups(0, {{"A", {{"M1"}}}});
    SmaartClient client(Options());
    Connect(client);

    Outcome hello = Send(client, 2, wxString());
    EXPECT_EQ(hello.result, wire::kSuccess);
    EXPECT_EQ(Key(hello, "Version"), "8.5.1");

    // A late reply times out; its bytes are drained by the next request.
    sim.AddFault({smaartsim::Fault::Late, 100, 300ms, 0, {}});
    const int repliesBefore = sim.Replies();
    EXPECT_EQ(Send(client, 100, "Type:0", 50ms).result, wire::kTimeout);
    ASSERT_TRUE(WaitUntil([&] { return sim.Replies() > repliesBefore; }));
    Outcome after = Send(client, 2, wxString());
    EXPECT_EQ(after.result, wire::kSuccess);
    EXPECT_EQ(Key(after, "Version"), "8.5.1") << "the late group list was drained";
    EXPECT_EQ(Key(after, "Members"), "");

    // A nonzero status is still a success of the link.
    sim.AddFault({smaartsim::Fault::Status, 100, 0ms, 5, {}});
    Outcome refused = Send(client, 100, "Type:0");
    EXPECT_EQ(refused.result, wire::kSuccess);
    EXPECT_EQ(wire::SmaartReply(refused.body.data(), refused.body.size()).Status(), 5u);

    // The reply magic in the other byte order: a receive error, and the
    // connection (whose framing is lost) goes.
    sim.AddFault({smaartsim::Fault::ReverseMagic, 2, 0ms, 0, {}});
    EXPECT_EQ(Send(client, 2, wxString()).result, wire::kReceiveError);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(Send(client, 2, wxString()).result, wire::kClosed) << "not sent";

    const auto records = sim.Requests();
    ASSERT_EQ(records.size(), 5u);
    const uint32_t codes[] = {2, 100, 2, 100, 2};
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].sequence, i);
        EXPECT_EQ(records[i].code, codes[i]);
    }
    EXPECT_EQ(records[0].size, 32u);
    EXPECT_EQ(records[1].size, 39u);
    EXPECT_EQ(records[1].text, "Type:0");
}

// An analyser host on a loopback address of its own (as in hand runs beside
// the program on 127.0.0.N): it answers the announcement from the address it
// serves on, so the link connects back there.
TEST_F(SmaartLinkTest, AnalyserOnAnotherLoopbackAddressIsReached)
{
    smaartsim::SmaartSim::Options options;
    options.address = "127.0.0.2";
    smaartsim::SmaartSim other(options);
    SmaartLinkOptions o = Options();
    o.announce = {boost::asio::ip::make_address_v4("127.0.0.2"), other.AnnouncePort()};
    o.bind = boost::asio::ip::make_address_v4("127.0.0.2");
    SmaartClient client(o);
    ASSERT_NO_FATAL_FAILURE(Connect(client, "127.0.0.2"));
    EXPECT_EQ(other.Connections(), 1);
    Outcome hello = Send(client, 2, wxString());
    EXPECT_EQ(hello.result, wire::kSuccess);
    EXPECT_EQ(Key(hello, "Version"), "8.5.1");
}

TEST_F(SmaartLinkTest, BrokenRepliesEndTheConnection)
{
    struct Case {
        const char* name;
        smaartsim::Fault fault;
        int result;
        bool connected;
    };
    const Case cases[] = {
        {"the peer closes", {smaartsim::Fault::DropConnection, 2, 0ms, 0, {}}, wire::kClosed, false},
        {"a body above 4 MiB",
         {smaartsim::Fault::HugeLength, 2, 0ms, 5u * 1024 * 1024, {}},
         wire::kReceiveError,
         false},
        {"a body longer than sent", {smaartsim::Fault::LongerLength, 2, 0ms, 10, {}}, wire::kTimeout, true},
        {"no reply", {smaartsim::Fault::Missing, 2, 0ms, 0, {}}, wire::kTimeout, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmaartClient client(Options());
        Connect(client);
        sim.AddFault(c.fault);
        EXPECT_EQ(Send(client, 2, wxString(), 200ms).result, c.result);
        EXPECT_EQ(client.IsConnected(), c.connected);
    }
}

TEST_F(SmaartLinkTest, DiscoveryResumesAfterABadOrSilentPeer)
{
    // A wrong answer magic, then a peer that never answers: announcements
    // resume each time, and a later good answer connects.
    sim.SetAnswerMagic(0x676E6970);
    SmaartClient client(Options(100ms));
    std::atomic<int> connected{0};
    client.Connect([&](SmaartClient::Result r) {
        if (r == wire::kSuccess)
            ++connected;
    });
    ASSERT_TRUE(WaitUntil([&] { return sim.Announcements() >= 2; }));
    EXPECT_EQ(connected, 0);
    sim.SetSilentAnswers(1);
    sim.SetAnswerMagic(wire::kAnnounceMagic);
    ASSERT_TRUE(WaitUntil([&] { return connected > 0; }));
    EXPECT_GE(sim.Announcements(), 3);
    // The connection is complete for the client once the system has made
    // it; the simulator counts it when its own thread accepts it, which on
    // a loaded machine may come later.
    ASSERT_TRUE(WaitUntil([&] { return sim.Connections() > 0; }));
    EXPECT_EQ(sim.Connections(), 1);
    EXPECT_EQ(client.DiscoveryPort(), 0) << "the discovery is gone once connected";
}

TEST_F(SmaartLinkTest, NeverConnected)
{
    SmaartClient client(Options());
    wire::Request request;
    request.Set(2, wxString());
    int result = -1;
    client.Send(
        std::move(request), [&](SmaartClient::Result r, std::vector<uint8_t>&&) { result = r; }, 1000ms);
    EXPECT_EQ(result, wire::kClosed) << "called back before returning";
}

}  // namespace
