// Change latency: from a guarded write of an output gain in the tree (the
// GUI thread, as a pane writes it) until the device link has handed the
// set-property datagram to the system, next to the round trip of a 72-byte
// datagram over loopback between two threads, measured in the same run
// with the samples interleaved. Run with 1 and with 256 simulated
// amplifiers metering on loopback (the listener, its device links and the
// tree running as in the program).
//
//   latency_bench [--benchmark_...]   (SD_LATENCY_SAMPLES sets 2,000)
#include "bench/support/figures.h"
#include "links/listener.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/registry.h"
#include "tools/ampsim/sim.h"

#include <benchmark/benchmark.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

using namespace IComm;
using Clock = std::chrono::steady_clock;
namespace asio = boost::asio;
using asio::ip::udp;

using benchfigures::LoadAverage;
using benchfigures::Percentile;

namespace {

int64_t NowNanos()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The calling thread's processor time.
int64_t ThreadCpuNanos()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Two sockets on loopback; a thread echoes every datagram it receives.
class Loopback {
public:
    Loopback() : m_a(m_io), m_b(m_io)
    {
        m_a.open(udp::v4());
        m_a.bind(udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
        m_b.open(udp::v4());
        m_b.bind(udp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
        m_echo = std::thread([this] {
            std::array<uint8_t, 256> buf{};
            for (;;) {
                udp::endpoint from;
                boost::system::error_code ec;
                const size_t n = m_b.receive_from(asio::buffer(buf), from, 0, ec);
                if (ec || n == 1)
                    return;  // a one-byte datagram ends the echo
                m_b.send_to(asio::buffer(buf.data(), n), from, 0, ec);
            }
        });
    }
    ~Loopback()
    {
        const uint8_t stop = 0;
        m_a.send_to(asio::buffer(&stop, 1), m_b.local_endpoint());
        m_echo.join();
    }
    // One round trip of a 72-byte datagram, in microseconds.
    double RoundTrip()
    {
        std::array<uint8_t, 72> out{};
        std::array<uint8_t, 256> in{};
        const int64_t t = NowNanos();
        m_a.send_to(asio::buffer(out), m_b.local_endpoint());
        udp::endpoint from;
        m_a.receive_from(asio::buffer(in), from);
        return double(NowNanos() - t) / 1000.0;
    }

private:
    asio::io_context m_io;
    udp::socket m_a, m_b;
    std::thread m_echo;
};

struct Figures {
    int amps = 0;
    bool online = false;
    std::vector<double> change, roundTrip;  // microseconds
    // The GUI thread's processor time for the write and all the
    // notifications it causes. Not a part of the change-to-sent time: the
    // device link may send the datagram while the GUI thread is still
    // notifying other clients.
    std::vector<double> gui;
    size_t missed = 0;
};

Figures Run(int count, int samples)
{
    Figures fig;
    fig.amps = count;
    wxLogNull quiet;
    gum::Init();
    model::RegisterTemplates();

    std::mutex batchMutex;
    std::condition_variable batchCond;
    std::deque<std::unique_ptr<FunctorBatch>> batches;
    // The measured datagram: sent to this port while armed.
    std::atomic<uint16_t> watchedPort{0};
    std::atomic<bool> armed{false};
    std::atomic<int64_t> sentAt{0};

    ListenerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.adapters = [] { return std::vector<AdapterChoice>{{"127.0.0.2", true}}; };
    o.deviceOptions.localAddress = "127.0.0.1";
    o.deviceOptions.sent = [&](uint32_t, uint16_t port, const uint8_t*, size_t) {
        if (port == watchedPort.load() && armed.exchange(false))
            sentAt.store(NowNanos());
    };
    o.deliver = [&](std::unique_ptr<FunctorBatch> batch) {
        std::lock_guard<std::mutex> lock(batchMutex);
        batches.push_back(std::move(batch));
        batchCond.notify_all();
    };
    auto listener = std::make_unique<Listener>(std::move(o));
    gum::Proxy gui;
    if (listener->WaitUntilStarted(3000) != Listener::State::Running) {
        std::fprintf(stderr, "latency_bench: the listener did not start\n");
        std::exit(1);
    }
    auto sim = std::make_unique<ampsim::Simulator>("127.0.0.1", listener->BoundPort());
    std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
    for (int i = 0; i < count; ++i) {
        ampsim::Config c;
        c.deviceId = 0x20000 + static_cast<uint64_t>(i);
        c.model = 1;  // 4 x 8
        c.generation = 9;
        c.beaconPeriodMs = 1000;
        c.followHeartbeat = true;
        c.followDataChangePeriod = true;
        c.metering = true;
        amps.push_back(sim->Add(c));
    }
    listener->Results().SetSelectedDevice(gum::Intern(Listener::DeviceName(amps[0]->DeviceId())));

    // The GUI thread's work: the batches waiting, executed in order.
    auto executeWaiting = [&](int waitMs) {
        std::unique_ptr<FunctorBatch> batch;
        {
            std::unique_lock<std::mutex> lock(batchMutex);
            batchCond.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !batches.empty(); });
            if (!batches.empty()) {
                batch = std::move(batches.front());
                batches.pop_front();
            }
        }
        if (batch)
            listener->Results().Execute(*batch);
    };
    auto allOnline = [&] {
        for (auto& amp : amps) {
            auto d = listener->FindDevice(amp->DeviceId());
            if (!d || !d->IsOnline() || !d->IsResponding() || d->IsRegistrationPending() ||
                d->IsSynchronising())
                return false;
        }
        return true;
    };
    for (auto& amp : amps)
        amp->SendBeacon();
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && !(fig.online = allOnline()))
        executeWaiting(5);
    const auto settle = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < settle)
        executeWaiting(5);

    const std::shared_ptr<Device> device = listener->FindDevice(amps[0]->DeviceId());
    watchedPort.store(device ? device->CommandPort() : 0);
    const gum::Path gain =
        Listener::DevicePath(amps[0]->DeviceId()) + gum::Path("Audio/Outputs/Out 1/Gain", "Gain");
    Loopback loopback;
    for (int i = 0; i < samples; ++i) {
        fig.roundTrip.push_back(loopback.RoundTrip());
        // A change, once the link is idle (the previous change answered).
        const auto idle = Clock::now() + std::chrono::milliseconds(3);
        while (Clock::now() < idle)
            executeWaiting(1);
        sentAt.store(0);
        armed.store(true);
        const int64_t t = NowNanos();
        const int64_t cpu = ThreadCpuNanos();
        const float db = -float(i % 2 ? 10 : 20) - float(i % 7) * 0.5f;
        if (!gum::GuardedSet<float>(gum::Tree::Get(), gum::kLevelGui, &gui, gain, &gum::Property::SetValue,
                                    db)) {
            ++fig.missed;
            continue;
        }
        const int64_t guiCpu = ThreadCpuNanos() - cpu;
        const auto giveUp = Clock::now() + std::chrono::seconds(1);
        while (sentAt.load() == 0 && Clock::now() < giveUp)
            std::this_thread::yield();
        if (sentAt.load() == 0) {
            armed.store(false);
            ++fig.missed;
            continue;
        }
        fig.change.push_back(double(sentAt.load() - t) / 1000.0);
        fig.gui.push_back(double(guiCpu) / 1000.0);
    }

    listener.reset();
    amps.clear();
    sim.reset();
    gum::Shutdown();
    return fig;
}

void ChangeLatency(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    int samples = 2000;
    if (const char* env = std::getenv("SD_LATENCY_SAMPLES"))
        samples = std::max(10, std::atoi(env));
    Figures f;
    for (auto _ : state)
        f = Run(count, samples);
    const double c50 = Percentile(f.change, 50), c99 = Percentile(f.change, 99);
    const double r50 = Percentile(f.roundTrip, 50), r99 = Percentile(f.roundTrip, 99);
    state.counters["change_p99_us"] = c99;
    state.counters["loopback_p99_us"] = r99;
    state.counters["ratio_p99"] = r99 > 0 ? c99 / r99 : 0;
    std::printf("\n%d amplifiers%s, load average %.1f, %zu changes (%zu not seen sent)\n"
                "  tree change to datagram sent   p50 %7.1f us, p99 %7.1f us\n"
                "  GUI thread's write, CPU time   p50 %7.1f us, p99 %7.1f us (with every notification;\n"
                "                                 the datagram may leave before it ends)\n"
                "  loopback round trip (72 B)     p50 %7.1f us, p99 %7.1f us\n"
                "  ratio                          p50 %7.2f,    p99 %7.2f\n\n",
                f.amps, f.online ? "" : " (not all online)", LoadAverage(), f.change.size(), f.missed, c50,
                c99, Percentile(f.gui, 50), Percentile(f.gui, 99), r50, r99, r50 > 0 ? c50 / r50 : 0.0,
                r99 > 0 ? c99 / r99 : 0.0);
}

}  // namespace

BENCHMARK(ChangeLatency)->Arg(1)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
