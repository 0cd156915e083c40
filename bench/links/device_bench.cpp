// Request round trips of device links against simulated amplifiers over
// loopback: one link, and many links working at once.
#include "protocol/command.h"
#include "links/device.h"
#include "gum/name.h"
#include "tools/ampsim/sim.h"

#include <benchmark/benchmark.h>

#include <wx/log.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

using namespace IComm;

namespace {

// Tally shared by the commands of one RoundTrips run and the thread waiting on them. The mutex
// guards both counts: done restarts with each iteration, failed keeps adding up.
struct Counter {
    std::mutex mutex;
    std::condition_variable cond;
    int done = 0;
    int failed = 0;
};

class Read : public DeviceCommand {
public:
    Read(uint32_t key, Counter& c) : DeviceCommand(key), m_counter(c) {}
    PacketPtr BuildRequest() override
    {
        PacketPtr p = MakeRequest(2, 3, 0, 4);
        StoreU32(p->data() + 60, 0x207C);
        return p;
    }
    wxString Describe() const override { return "read"; }

protected:
    void HandleReply(const Reply* reply, int status, PacketPtr&) override
    {
        // A failed request counts as done too, so failures cannot leave the wait in RoundTrips
        // short of its total. Notifying under the lock keeps the waiter from moving on before
        // notify_all has returned.
        std::lock_guard<std::mutex> lock(m_counter.mutex);
        ++m_counter.done;
        m_counter.failed += !Succeeded(reply, status);
        m_counter.cond.notify_all();
    }

private:
    Counter& m_counter;
};

void RoundTrips(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    const int perDevice = 64;
    wxLogNull quiet;  // no "Detected device" lines between the figures
    boost::asio::io_context io;
    // Port 0 has the system pick a free port, which is read back for the simulator.
    boost::asio::ip::udp::socket sink(
        io, boost::asio::ip::udp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0));
    ampsim::Simulator sim("127.0.0.1", sink.local_endpoint().port());
    std::vector<std::shared_ptr<Device>> links;
    for (int d = 0; d < devices; ++d) {
        ampsim::Config c;
        c.deviceId = static_cast<uint64_t>(d + 1);
        auto amp = sim.Add(c);
        auto link = Device::Create(0x7F000001, amp->CommandPort(), 1,
                                   gum::Intern("0x" + std::to_string(d + 1)), kMagicTolm);
        link->SetOnline(true);
        links.push_back(link);
    }
    Counter counter;
    int failed = 0;
    for (auto _ : state) {
        {
            std::lock_guard<std::mutex> lock(counter.mutex);
            counter.done = 0;
        }
        // Requests go round the links, so each link has its first before any gets a second. Keys
        // run 1 to 64 on each link; 16 links make 1024 requests.
        for (int k = 0; k < perDevice; ++k)
            for (auto& link : links)
                link->Queue(std::make_unique<Read>(static_cast<uint32_t>(k + 1), counter));
        std::unique_lock<std::mutex> lock(counter.mutex);
        // The predicate is tested before sleeping, so replies that came in while queueing still
        // count.
        counter.cond.wait(lock, [&] { return counter.done >= perDevice * devices; });
        failed = counter.failed;
    }
    // Stopped while counter still exists: it is declared after links and so destroyed before them,
    // yet commands hold a reference to it.
    for (auto& link : links)
        link->Stop();
    state.SetItemsProcessed(state.iterations() * perDevice * devices);
    state.counters["failed"] = failed;
}

}  // namespace

// Wall time, since this thread mostly sleeps in the wait and its processor time would miss the
// round trips.
BENCHMARK(RoundTrips)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
