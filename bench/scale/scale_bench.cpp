// Load run of the communication layer: the real listener, its device links
// and the object tree against 256 simulated amplifiers of all models on
// loopback, every one metering at the data-change period the listener sets.
// The GUI thread is this program's main loop, which executes the batches
// the listener hands over, as the main frame does.
//
// Phases: bring-up (all amplifiers announce themselves at once), a steady
// run with output gains of random amplifiers changed in the tree, one GUI stall of
// 1.5 s (a slow pane) and a recovery. Printed: time until all are online,
// listener-thread CPU, the longest and the median batch time in the GUI
// thread, metering results dropped, parameter changes lost, the memory each
// amplifier costs this side and the listener thread's allocations.
//
//   scale_bench [--benchmark_...]        (SD_SCALE_AMPS overrides 256)
//   SD_SCALE_DEBUG=1 logs to stderr (debug messages included) and lists each
//   amplifier that did not answer in time.
#include "comm/listener.h"
#include "comm/setproperty.h"
#include "comm/treewrite.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/registry.h"
#include "platform/resources.h"
#include "tools/ampsim/sim.h"

#include <benchmark/benchmark.h>

#include <wx/log.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

using namespace IComm;
using Clock = std::chrono::steady_clock;

// Allocations made by the listener thread, counted by this program's own
// operator new once that thread has made itself known.
namespace {
std::atomic<uint64_t> g_listenerAllocations{0};
thread_local bool t_isListenerThread = false;
}  // namespace

void* operator new(std::size_t n)
{
    if (t_isListenerThread)
        g_listenerAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Figures {
    int amps = 0;
    double onlineSeconds = -1;
    double listenerCpu = 0;      // share of one core in the steady run
    double listenerCpuBringUp = 0;
    double batchMaxMs = 0;
    double batchMedianMs = 0;
    double batchMaxSteadyMs = 0;
    double batchMedianSteadyMs = 0;
    size_t batches = 0;
    uint64_t meteringShed = 0;
    uint64_t replaced = 0;
    size_t changesSent = 0;
    size_t parametersLost = 0;
    double kibPerDevice = 0;
    double simKibPerAmp = 0;
    uint64_t results = 0;      // results made in the steady run (executed, shed or replaced)
    uint64_t allocations = 0;  // by the listener thread in the steady run
    double steadySeconds = 0;
};

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

Figures Run(int count)
{
    Figures fig;
    fig.amps = count;
    std::unique_ptr<wxLogNull> quiet;
    if (!std::getenv("SD_SCALE_DEBUG")) {
        quiet = std::make_unique<wxLogNull>();
    } else {
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxLog::SetLogLevel(wxLOG_Max);
        wxLog::SetVerbose(true);
    }
    gum::Init();
    model::RegisterTemplates();

    std::mutex batchMutex;
    std::condition_variable batchCond;
    std::deque<std::unique_ptr<FunctorBatch>> batches;
    std::atomic<int64_t> listenerCpu{-1};
    uint64_t executed = 0;  // results executed by the GUI thread

    ListenerOptions o;
    o.port = 0;
    o.bindAddress = "127.0.0.1";
    o.adapters = [] { return std::vector<AdapterChoice>{{"127.0.0.2", true}}; };
    o.deviceOptions.localAddress = "127.0.0.1";
    o.deliver = [&](std::unique_ptr<FunctorBatch> batch) {
        // Listener thread: its processor time so far, read by itself.
        t_isListenerThread = true;
        listenerCpu.store(platform::ThreadCpuMicros());
        std::lock_guard<std::mutex> lock(batchMutex);
        batches.push_back(std::move(batch));
        batchCond.notify_all();
    };
    auto listener = std::make_unique<Listener>(std::move(o));
    gum::Proxy gui;  // the panes' client of the tree
    if (listener->WaitUntilStarted(3000) != Listener::State::Running) {
        std::fprintf(stderr, "scale_bench: the listener did not start\n");
        std::exit(1);
    }
    const uint64_t rssStart = platform::ResidentBytes();
    auto sim = std::make_unique<ampsim::Simulator>("127.0.0.1", listener->BoundPort());
    std::vector<std::shared_ptr<ampsim::Amplifier>> amps;
    for (int i = 0; i < count; ++i) {
        ampsim::Config c;
        c.deviceId = 0x10000 + static_cast<uint64_t>(i);
        c.model = i % 6;
        c.generation = 9;
        c.beaconPeriodMs = 1000;
        c.followHeartbeat = true;
        c.followDataChangePeriod = true;
        c.metering = true;
        auto amp = sim->Add(c);
        amp->SetSilent(true);  // until every one exists
        amps.push_back(amp);
    }
    const uint64_t rssAmps = platform::ResidentBytes();
    fig.simKibPerAmp = double(rssAmps - rssStart) / 1024.0 / count;
    listener->Results().SetSelectedDevice(gum::Intern(Listener::DeviceName(amps[0]->DeviceId())));

    // The GUI thread's loop: executes each batch and times it.
    std::vector<double> bringUpTimes, steadyTimes;
    std::vector<double>* times = &bringUpTimes;
    auto loop = [&](double seconds, const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            std::unique_ptr<FunctorBatch> batch;
            {
                std::unique_lock<std::mutex> lock(batchMutex);
                batchCond.wait_for(lock, std::chrono::milliseconds(5),
                                   [&] { return !batches.empty(); });
                if (!batches.empty()) {
                    batch = std::move(batches.front());
                    batches.pop_front();
                }
            }
            if (batch) {
                const auto t = Clock::now();
                executed += batch->size();
                listener->Results().Execute(*batch);
                times->push_back(Seconds(Clock::now() - t) * 1000.0);
            }
            if (done && done())
                return true;
        }
        return false;
    };

    // Bring-up: all announce themselves at once.
    const auto t0 = Clock::now();
    const int64_t cpu0 = std::max<int64_t>(listenerCpu.load(), 0);
    for (auto& amp : amps) {
        amp->SetSilent(false);
        amp->SendBeacon();
    }
    auto allOnline = [&] {
        for (auto& amp : amps) {
            auto d = listener->FindDevice(amp->DeviceId());
            if (!d || !d->IsOnline() || !d->IsResponding() || d->IsRegistrationPending() ||
                d->IsSynchronising())
                return false;
        }
        return true;
    };
    Clock::time_point lastCheck;
    const bool online = loop(30.0, [&] {
        if (Clock::now() - lastCheck < std::chrono::milliseconds(20))
            return false;
        lastCheck = Clock::now();
        return allOnline();
    });
    if (online) {
        fig.onlineSeconds = Seconds(Clock::now() - t0);
    } else {
        int missing = 0, offline = 0, silent = 0, pending = 0, syncing = 0;
        for (auto& amp : amps) {
            auto d = listener->FindDevice(amp->DeviceId());
            missing += !d;
            if (!d)
                continue;
            offline += !d->IsOnline();
            silent += !d->IsResponding();
            pending += d->IsRegistrationPending();
            syncing += d->IsSynchronising();
            if (std::getenv("SD_SCALE_DEBUG") && !d->IsResponding()) {
                const auto reqs = amp->Requests();
                std::printf("  %llx: online %d, heard %.1f s ago, port %u/%u, %zu requests received, last code %u\n",
                            (unsigned long long)amp->DeviceId(), int(d->IsOnline()),
                            double(listener->NowMicros() - d->LastHeard()) / 1e6, unsigned(d->CommandPort()),
                            unsigned(amp->CommandPort()), reqs.size(), reqs.empty() ? 0u : unsigned(reqs.back().code));
            }
        }
        std::printf("not online: %d not added, %d offline, %d not responding, %d awaiting "
                    "registration, %d synchronising\n",
                    missing, offline, silent, pending, syncing);
    }
    fig.listenerCpuBringUp =
        double(listenerCpu.load() - cpu0) / 1e6 / Seconds(Clock::now() - t0);
    loop(1.0, {});  // let the last registrations and their results settle
    const uint64_t rssOnline = platform::ResidentBytes();
    fig.kibPerDevice = double(rssOnline - rssAmps) / 1024.0 / count;

    // Steady run: metering from all, four parameter changes per 25 ms.
    times = &steadyTimes;
    // Output gains changed in the tree as a pane changes them; the change
    // dispatch sends them.
    std::map<std::pair<size_t, int>, float> expected;  // (amplifier, output) -> dB
    std::mt19937 rng(256);
    auto sendChanges = [&](int n) {
        for (int k = 0; k < n; ++k) {
            const size_t a = rng() % amps.size();
            const int out = static_cast<int>(rng() % OutputCount(amps[a]->GetConfig().model));
            const float db = -float(rng() % 600) / 10.0f;
            const gum::Path path = Listener::DevicePath(amps[a]->DeviceId()) +
                                   gum::Path(wxString::Format("Audio/Outputs/Out %d/Gain", out + 1), "Gain");
            if (gum::GuardedSet<float>(gum::Tree::Get(), gum::kLevelGui, &gui, path,
                                       &gum::Property::SetValue, db)) {
                expected[{a, out}] = db;
                ++fig.changesSent;
            }
        }
    };
    auto steady = [&](double seconds) {
        const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            sendChanges(4);
            loop(0.025, {});
        }
    };
    const int64_t cpuA = listenerCpu.load();
    const auto tA = Clock::now();
    const uint64_t allocA = g_listenerAllocations.load();
    auto produced = [&] {
        std::lock_guard<std::mutex> lock(listener->Results().Mutex());
        return executed + listener->Results().ShedCount() + listener->Results().ReplacedCount() +
               listener->Results().Size();
    };
    const uint64_t resultsA = produced();
    steady(10.0);
    fig.listenerCpu = double(listenerCpu.load() - cpuA) / 1e6 / Seconds(Clock::now() - tA);
    fig.results = produced() - resultsA;
    fig.steadySeconds = Seconds(Clock::now() - tA);
    fig.allocations = g_listenerAllocations.load() - allocA;

    // A GUI stall of 1.5 s, then recovery: metering of the other devices is
    // shed, nothing else.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    steady(3.0);

    // Every change made must have arrived.
    auto lost = [&] {
        size_t wrong = 0;
        for (const auto& [key, db] : expected) {
            float factor = 0;
            const float want = GainFactor(db, false);
            if (!amps[key.first]->GetFloat(kIdGainOut1 + uint32_t(key.second), factor) ||
                std::fabs(factor - want) > 1e-6f * std::fabs(want))
                ++wrong;
        }
        return wrong;
    };
    loop(10.0, [&] { return lost() == 0; });
    fig.parametersLost = lost();
    {
        std::lock_guard<std::mutex> lock(listener->Results().Mutex());
        fig.meteringShed = listener->Results().ShedCount();
        fig.replaced = listener->Results().ReplacedCount();
    }
    std::vector<double> all = bringUpTimes;
    all.insert(all.end(), steadyTimes.begin(), steadyTimes.end());
    fig.batches = all.size();
    fig.batchMaxMs = all.empty() ? 0 : *std::max_element(all.begin(), all.end());
    fig.batchMedianMs = Median(all);
    fig.batchMaxSteadyMs =
        steadyTimes.empty() ? 0 : *std::max_element(steadyTimes.begin(), steadyTimes.end());
    fig.batchMedianSteadyMs = Median(steadyTimes);

    listener.reset();
    amps.clear();
    sim.reset();
    gum::Shutdown();
    return fig;
}

void LoadRun(benchmark::State& state)
{
    int count = static_cast<int>(state.range(0));
    if (const char* env = std::getenv("SD_SCALE_AMPS"))
        count = std::max(1, std::atoi(env));
    Figures f;
    for (auto _ : state)
        f = Run(count);
    state.counters["amps"] = f.amps;
    state.counters["online_s"] = f.onlineSeconds;
    state.counters["listener_cpu"] = f.listenerCpu;
    state.counters["batch_max_ms"] = f.batchMaxMs;
    state.counters["batch_median_ms"] = f.batchMedianMs;
    state.counters["metering_shed"] = double(f.meteringShed);
    state.counters["params_lost"] = double(f.parametersLost);
    state.counters["KiB_per_device"] = f.kibPerDevice;
    std::printf(
        "\n%d amplifiers, %u cores\n"
        "  all online after          %.2f s%s\n"
        "  listener thread CPU       %.1f %% of a core steady (%.1f %% during bring-up)\n"
        "  GUI batch per 25 ms tick  longest %.2f ms, median %.3f ms (%zu batches);\n"
        "                            steady run: longest %.2f ms, median %.3f ms\n"
        "  functors dropped          %llu metering results shed (only metering is shed),\n"
        "                            %llu results replaced by newer ones\n"
        "  parameters lost           %zu of %zu changes sent\n"
        "  memory per device         %.0f KiB this side (the simulator: %.0f KiB per amplifier)\n"
        "  listener allocations      %.0f a second in the steady run (each result is one;\n"
        "                            %llu results handed over, a device's waiting meters counting as one)\n\n",
        f.amps, std::thread::hardware_concurrency(), f.onlineSeconds,
        f.onlineSeconds < 0 ? " (not all online within 30 s)" : "", f.listenerCpu * 100,
        f.listenerCpuBringUp * 100, f.batchMaxMs, f.batchMedianMs, f.batches,
        f.batchMaxSteadyMs, f.batchMedianSteadyMs, (unsigned long long)f.meteringShed,
        (unsigned long long)f.replaced, f.parametersLost, f.changesSent, f.kibPerDevice,
        f.simKibPerAmp, f.steadySeconds > 0 ? double(f.allocations) / f.steadySeconds : 0.0,
        (unsigned long long)f.results);
}

}  // namespace

BENCHMARK(LoadRun)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
