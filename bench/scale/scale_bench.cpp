// Load run of the communication layer: the real listener, its device links
// and the object tree against 1,024 simulated amplifiers of all models on
// loopback, every one metering at the data-change period the listener sets.
// The GUI thread is this program's main loop, which executes the batches
// the listener hands over, as the main frame does.
//
// Phases: bring-up (all amplifiers announce themselves at once), a steady
// run with output gains of random amplifiers changed in the tree, one GUI stall of
// 1.5 s (a slow pane) and a recovery. Printed: time until all are online,
// listener-thread CPU, what shows the GUI thread's load: the time from a
// result's decoding to the end of the batch part that executed it (median
// and 99th percentile), the results deferred to a later part of their
// batch, replaced by newer ones and shed, and the wall time of each part
// (median, 99th percentile, longest, parts over 5 ms), separately for the
// bring-up, the steady run and the recovery after the stall; also the GUI
// thread's processor time per part (a part is cut at the 4 ms budget, so
// this stays near 4 ms whatever the load and shows no load), metering
// results dropped, parameter changes lost, the memory each amplifier costs
// this side and the allocations of the listener thread and of the GUI
// thread's batches per result.
//
// The GUI thread also handles other events: every 100 ms it is busy for a
// share of that time (30 % by default, SD_SCALE_GUI_BUSY sets another
// percentage), and the parts of a batch wait behind that work, as behind
// the panes' drawing in the program. Printed as well: meter readings shed
// in the steady run, and the share of amplifiers whose meters changed in
// the tree within each second of it.
//
//   scale_bench [--benchmark_...]        (SD_SCALE_AMPS overrides 1,024)
//   SD_SCALE_DEBUG=1 logs to stderr (debug messages included) and lists each
//   amplifier that did not answer in time.
#include "bench/support/alloccount.h"
#include "bench/support/figures.h"
#include "links/listener.h"
#include "protocol/setproperty.h"
#include "protocol/treewrite.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "model/registry.h"
#include "platform/resources.h"
#include "protocol/clock.h"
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

using benchfigures::LoadAverage;
using benchfigures::Percentile;

namespace {

// Allocations made by the listener thread, and by the GUI thread while it
// executes a batch.
std::atomic<uint64_t> g_listenerAllocations{0};
std::atomic<uint64_t> g_batchAllocations{0};
thread_local bool t_inBatch = false;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

struct Figures {
    int amps = 0;
    double onlineSeconds = -1;
    double listenerCpu = 0;  // share of one core in the steady run
    double listenerCpuBringUp = 0;
    struct Batches {
        size_t count = 0;
        double p50 = 0, p99 = 0, max = 0;
        size_t over5ms = 0;
    };
    Batches bringUp, steady, recovery;  // wall time per part
    Batches bringUpCpu, steadyCpu;      // the GUI thread's processor time per part
    // From a result's decoding to the end of the part that executed it.
    Batches bringUpWait, steadyWait, recoveryWait;
    // Results a part left to a later part of its batch (a result left by
    // several parts counts at each).
    uint64_t deferredBringUp = 0, deferredSteady = 0, deferredRecovery = 0;
    uint64_t replacedSteady = 0;
    double batchMaxMs = 0;
    size_t batches = 0;
    uint64_t meteringShed = 0;
    uint64_t meteringShedSteady = 0;
    uint64_t overflowEpisodes = 0;
    int guiBusyPercent = 0;
    double metersMovingMean = 0;  // share of amplifiers whose meters changed within a second
    double metersMovingLowest = 0;
    uint64_t replaced = 0;
    size_t changesSent = 0;
    size_t parametersLost = 0;
    double kibPerDevice = 0;
    double simKibPerAmp = 0;
    uint64_t results = 0;           // results made in the steady run (executed, shed or replaced)
    uint64_t allocations = 0;       // by the listener thread in the steady run
    uint64_t executedSteady = 0;    // results executed by the GUI thread in the steady run
    uint64_t batchAllocations = 0;  // by the GUI thread's batches in the steady run
    double steadySeconds = 0;
};

Figures::Batches Summary(const std::vector<double>& times)
{
    Figures::Batches b;
    b.count = times.size();
    b.p50 = Percentile(times, 50);
    b.p99 = Percentile(times, 99);
    b.max = times.empty() ? 0 : *std::max_element(times.begin(), times.end());
    b.over5ms =
        static_cast<size_t>(std::count_if(times.begin(), times.end(), [](double t) { return t > 5.0; }));
    return b;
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
        // Listener thread: its processor time so far, read by itself. (The
        // GUI thread hands over the rest of a batch that ran out of time.)
        if (!t_inBatch) {
            alloccount::CountThreadInto(&g_listenerAllocations);
            listenerCpu.store(platform::ThreadCpuMicros());
        }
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

    // The GUI thread's other events: busy for a share of every 100 ms.
    int busyPercent = 30;
    if (const char* env = std::getenv("SD_SCALE_GUI_BUSY"))
        busyPercent = std::clamp(std::atoi(env), 0, 90);
    fig.guiBusyPercent = busyPercent;
    // One long piece of other work every 100 ms (a repaint of many
    // thumbnails): at 30 % it outlasts a 25 ms tick.
    const auto paintPeriod = std::chrono::milliseconds(100);
    const auto paintTime = std::chrono::microseconds(100'000 * busyPercent / 100);
    Clock::time_point nextPaint = Clock::now();
    auto otherEvents = [&] {
        if (busyPercent == 0 || Clock::now() < nextPaint)
            return;
        const auto until = Clock::now() + paintTime;
        while (Clock::now() < until) {
        }
        nextPaint += paintPeriod;
        if (nextPaint < Clock::now())
            nextPaint = Clock::now() + paintPeriod;
    };

    // The GUI thread's loop: executes each batch and times it.
    std::vector<double> bringUpTimes, steadyTimes, bringUpCpu, steadyCpu, recoveryCpu;
    std::vector<double>* times = &bringUpTimes;
    std::vector<double>* cpuTimes = &bringUpCpu;  // the GUI thread's processor time per batch
    std::vector<double> bringUpWaits, steadyWaits, recoveryWaits;
    std::vector<double>* waits = &bringUpWaits;
    uint64_t* deferred = &fig.deferredBringUp;
    auto loop = [&](double seconds, const std::function<bool()>& done) {
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            otherEvents();
            std::unique_ptr<FunctorBatch> batch;
            {
                std::unique_lock<std::mutex> lock(batchMutex);
                batchCond.wait_for(lock, std::chrono::milliseconds(5), [&] { return !batches.empty(); });
                if (!batches.empty()) {
                    batch = std::move(batches.front());
                    batches.pop_front();
                }
            }
            if (batch) {
                const auto t = Clock::now();
                const int64_t cpu = platform::ThreadCpuMicros();
                const size_t handed = batch->size();
                t_inBatch = true;
                alloccount::CountThreadInto(&g_batchAllocations);
                listener->Results().Execute(*batch);
                alloccount::CountThreadInto(nullptr);
                t_inBatch = false;
                const int64_t end = SteadyMicros();
                // A batch that ran out of time keeps only what it executed;
                // the rest was handed over again as the next part.
                executed += batch->size();
                *deferred += handed > batch->size() ? handed - batch->size() : 0;
                for (const FunctorPtr& f : *batch)
                    if (f && f->DecodedAt() > 0)
                        waits->push_back(double(end - f->DecodedAt()) / 1000.0);
                times->push_back(Seconds(Clock::now() - t) * 1000.0);
                cpuTimes->push_back(double(platform::ThreadCpuMicros() - cpu) / 1000.0);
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
                std::printf(
                    "  %llx: online %d, heard %.1f s ago, port %u/%u, %zu requests received, last code %u\n",
                    (unsigned long long)amp->DeviceId(), int(d->IsOnline()),
                    double(listener->NowMicros() - d->LastHeard()) / 1e6, unsigned(d->CommandPort()),
                    unsigned(amp->CommandPort()), reqs.size(),
                    reqs.empty() ? 0u : unsigned(reqs.back().code));
            }
        }
        std::printf("not online: %d not added, %d offline, %d not responding, %d awaiting "
                    "registration, %d synchronising\n",
                    missing, offline, silent, pending, syncing);
    }
    fig.listenerCpuBringUp = double(listenerCpu.load() - cpu0) / 1e6 / Seconds(Clock::now() - t0);
    loop(1.0, {});  // let the last registrations and their results settle
    const uint64_t rssOnline = platform::ResidentBytes();
    fig.kibPerDevice = double(rssOnline - rssAmps) / 1024.0 / count;

    // Steady run: metering from all, four parameter changes per 25 ms.
    times = &steadyTimes;
    cpuTimes = &steadyCpu;
    waits = &steadyWaits;
    deferred = &fig.deferredSteady;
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
            if (gum::GuardedSet<float>(gum::Tree::Get(), gum::kLevelGui, &gui, path, &gum::Property::SetValue,
                                       db)) {
                expected[{a, out}] = db;
                ++fig.changesSent;
            }
        }
    };
    // Each second: the share of amplifiers one of whose meters (In A's
    // peak) holds another value than a second before.
    std::vector<double> moving;
    std::vector<float> lastPeak(amps.size(), 1.0f);
    auto sampleMeters = [&] {
        size_t changed = 0;
        for (size_t a = 0; a < amps.size(); ++a) {
            float peak = 1.0f;
            gum::GuardedGet<float>(gum::Tree::Get(), gum::kLevelGui,
                                   Listener::DevicePath(amps[a]->DeviceId()) +
                                       gum::Path("Audio/Inputs/In A/Meter", "Peak"),
                                   &gum::Property::GetValue, peak);
            changed += peak != lastPeak[a];
            lastPeak[a] = peak;
        }
        return double(changed) / double(amps.size());
    };
    auto steady = [&](double seconds, std::vector<double>* shares) {
        const auto end = Clock::now() +
                         std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        auto nextSample = Clock::now();
        bool first = true;
        while (Clock::now() < end) {
            if (shares && Clock::now() >= nextSample) {
                const double share = sampleMeters();
                if (!first)
                    shares->push_back(share);
                first = false;
                nextSample += std::chrono::seconds(1);
            }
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
    const uint64_t executedA = executed;
    const uint64_t batchAllocA = g_batchAllocations.load();
    uint64_t shedA = 0, replacedA = 0;
    {
        std::lock_guard<std::mutex> lock(listener->Results().Mutex());
        shedA = listener->Results().ShedCount();
        replacedA = listener->Results().ReplacedCount();
    }
    steady(10.0, &moving);
    {
        std::lock_guard<std::mutex> lock(listener->Results().Mutex());
        fig.meteringShedSteady = listener->Results().ShedCount() - shedA;
        fig.replacedSteady = listener->Results().ReplacedCount() - replacedA;
    }
    if (!moving.empty()) {
        double sum = 0;
        for (double m : moving)
            sum += m;
        fig.metersMovingMean = sum / double(moving.size());
        fig.metersMovingLowest = *std::min_element(moving.begin(), moving.end());
    }
    fig.executedSteady = executed - executedA;
    fig.batchAllocations = g_batchAllocations.load() - batchAllocA;
    fig.listenerCpu = double(listenerCpu.load() - cpuA) / 1e6 / Seconds(Clock::now() - tA);
    fig.results = produced() - resultsA;
    fig.steadySeconds = Seconds(Clock::now() - tA);
    fig.allocations = g_listenerAllocations.load() - allocA;

    fig.steady = Summary(steadyTimes);
    // A GUI stall of 1.5 s, then recovery: metering of the other devices is
    // shed, nothing else.
    std::vector<double> recoveryTimes;
    times = &recoveryTimes;
    cpuTimes = &recoveryCpu;
    waits = &recoveryWaits;
    deferred = &fig.deferredRecovery;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    steady(3.0, nullptr);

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
        fig.overflowEpisodes = listener->Results().OverflowEpisodes();
        fig.replaced = listener->Results().ReplacedCount();
    }
    fig.bringUp = Summary(bringUpTimes);
    fig.recovery = Summary(recoveryTimes);
    fig.bringUpWait = Summary(bringUpWaits);
    fig.steadyWait = Summary(steadyWaits);
    fig.recoveryWait = Summary(recoveryWaits);
    fig.bringUpCpu = Summary(bringUpCpu);
    fig.steadyCpu = Summary(steadyCpu);
    std::vector<double> all = bringUpTimes;
    all.insert(all.end(), steadyTimes.begin(), steadyTimes.end());
    all.insert(all.end(), recoveryTimes.begin(), recoveryTimes.end());
    fig.batches = all.size();
    fig.batchMaxMs = all.empty() ? 0 : *std::max_element(all.begin(), all.end());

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
    state.counters["bringup_p99_ms"] = f.bringUp.p99;
    state.counters["steady_p99_ms"] = f.steady.p99;
    state.counters["metering_shed"] = double(f.meteringShed);
    state.counters["metering_shed_steady"] = double(f.meteringShedSteady);
    state.counters["meters_moving"] = f.metersMovingMean;
    state.counters["params_lost"] = double(f.parametersLost);
    state.counters["KiB_per_device"] = f.kibPerDevice;
    state.counters["steady_wait_p99_ms"] = f.steadyWait.p99;
    state.counters["deferred_steady"] = double(f.deferredSteady);
    std::printf("\n%d amplifiers, %u cores, load average %.1f at the end\n"
                "  all online after          %.2f s%s (target: under 10 s)\n"
                "  listener thread CPU       %.1f %% of a core steady (%.1f %% during bring-up)\n",
                f.amps, std::thread::hardware_concurrency(), LoadAverage(), f.onlineSeconds,
                f.onlineSeconds < 0 ? " (not all online within 30 s)" : "", f.listenerCpu * 100,
                f.listenerCpuBringUp * 100);
    // The GUI thread's load: how long results wait, how many wait for a
    // later part, and how long each part holds the thread.
    auto phase = [](const char* name, const Figures::Batches& wait, uint64_t deferred,
                    const Figures::Batches& part) {
        std::printf(
            "    %-9s decoded to executed p50 %6.1f ms, p99 %6.1f ms (%zu results); %llu left to a "
            "later part\n"
            "              part wall time p50 %.2f ms, p99 %.2f ms, longest %.2f ms, %zu of %zu over 5 ms\n",
            name, wait.p50, wait.p99, wait.count, (unsigned long long)deferred, part.p50, part.p99, part.max,
            part.over5ms, part.count);
    };
    std::printf(
        "  GUI thread load           (targets, steady run: decoded to executed p50 under 50 ms and p99\n"
        "                            under 250 ms, part wall time p99 under 5 ms, no metering shed)\n");
    phase("bring-up", f.bringUpWait, f.deferredBringUp, f.bringUp);
    phase("steady", f.steadyWait, f.deferredSteady, f.steady);
    phase("recovery", f.recoveryWait, f.deferredRecovery, f.recovery);
    std::printf(
        "                            (longest part of all %.2f ms, the 1.5 s stall's recovery included)\n"
        "  GUI thread CPU per part   bring-up: p50 %.2f ms, p99 %.2f ms; steady: p50 %.2f ms, p99 %.2f ms\n"
        "                            (a part ends at the 4 ms budget: this shows no load)\n"
        "  GUI thread's other events %d %% of its time\n"
        "  meters moving             %.1f %% of the amplifiers within each second of the steady run on\n"
        "                            average, %.1f %% in the worst second\n"
        "  results dropped           %llu metering results shed and %llu replaced by newer ones in the\n"
        "                            steady run; %llu shed in all (the 1.5 s stall included; only metering\n"
        "                            is shed, in %llu episodes), %llu replaced in all\n"
        "  parameters lost           %zu of %zu changes sent\n"
        "  memory per device         %.0f KiB this side (the simulator: %.0f KiB per amplifier)\n"
        "  listener allocations      %.0f a second in the steady run, %.2f per result\n"
        "                            (%llu results handed over, a device's waiting meters counting as one)\n"
        "  GUI batch allocations     %.2f per result executed in the steady run (%llu executed)\n\n",
        f.batchMaxMs, f.bringUpCpu.p50, f.bringUpCpu.p99, f.steadyCpu.p50, f.steadyCpu.p99, f.guiBusyPercent,
        f.metersMovingMean * 100, f.metersMovingLowest * 100, (unsigned long long)f.meteringShedSteady,
        (unsigned long long)f.replacedSteady, (unsigned long long)f.meteringShed,
        (unsigned long long)f.overflowEpisodes, (unsigned long long)f.replaced, f.parametersLost,
        f.changesSent, f.kibPerDevice, f.simKibPerAmp,
        f.steadySeconds > 0 ? double(f.allocations) / f.steadySeconds : 0.0,
        f.results ? double(f.allocations) / double(f.results) : 0.0, (unsigned long long)f.results,
        f.executedSteady ? double(f.batchAllocations) / double(f.executedSteady) : 0.0,
        (unsigned long long)f.executedSteady);
}

}  // namespace

BENCHMARK(LoadRun)->Arg(1024)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_MAIN();
