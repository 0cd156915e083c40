// Response of one amplifier output's chain on the Bode canvas's 500-point
// grid: 12 parametric bands, a high-pass and a low-pass crossover and a
// 1,024-tap FIR. chain_bench.py runs this next to the same work in scipy.
#include "dsp/cascade.h"
#include "dsp/fir_filter.h"
#include "dsp/filter_system.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

std::vector<double> BodeFrequencies()
{
    std::vector<double> f(500);
    for (int i = 0; i < 500; ++i)
        f[i] = 10.0 * std::pow(2400.0, i / 499.0);
    return f;
}

// Hann-windowed sinc low-pass at 15 kHz.
std::vector<double> FirTaps()
{
    const int n = 1024;
    std::vector<double> taps(n);
    const double fc = 15000.0 / kRate;
    for (int i = 0; i < n; ++i) {
        const double m = i - (n - 1) / 2.0;
        const double sinc = 2.0 * fc * (m == 0.0 ? 1.0 : std::sin(kTwoPi * fc * m) / (kTwoPi * fc * m));
        taps[i] = sinc * (0.5 - 0.5 * std::cos(kTwoPi * i / (n - 1)));
    }
    return taps;
}

std::unique_ptr<FilterSystem> OutputChain()
{
    struct Band {
        int type;
        double f, gain, q;
    };
    const Band bands[12] = {{0, 63, 4, 2},     {1, 125, -3, 1},  {2, 180, 0, 8},     {3, 250, 3, 0},
                            {4, 400, -4, 0},   {5, 6300, 2, 0},  {6, 10000, -5, 0},  {7, 800, 0, 0},
                            {8, 1600, 0, 0.8}, {0, 2500, -8, 5}, {15, 3150, 0, 0.5}, {1, 5000, 6, 3}};
    auto system = std::make_unique<FilterSystem>();
    for (const Band& b : bands) {
        const FilterBellSymm proto(FilterParams{true, b.f / kRate, b.gain, b.q});
        system->AddFilter(CreateIIRFilter(&proto, b.type));
    }
    const FilterBellSymm hp(FilterParams{true, 60.0 / kRate, 0.0, 0.0});
    const FilterBellSymm lp(FilterParams{true, 12000.0 / kRate, 0.0, 0.0});
    system->AddFilter(CreateXoverFilter(&hp, 3, true));
    system->AddFilter(CreateXoverFilter(&lp, 9, false));
    system->AddFilter(std::make_unique<FilterFIR>(FilterParams{true}, FirTaps()));
    return system;
}

// Everything recomputed: a new grid redesigns every filter.
void BM_OutputChainResponse(benchmark::State& state)
{
    auto system = OutputChain();
    const std::vector<double> frequencies = BodeFrequencies();
    for (auto _ : state) {
        system->SetGrid(frequencies, kRate);
        benchmark::DoNotOptimize(system->Update().data());
    }
}
BENCHMARK(BM_OutputChainResponse)->Unit(benchmark::kMicrosecond);

// One band dragged: only that band and the product are recomputed.
void BM_OutputChainOneBandChanged(benchmark::State& state)
{
    auto system = OutputChain();
    system->SetGrid(BodeFrequencies(), kRate);
    system->Update();
    double gain = 0.0;
    for (auto _ : state) {
        gain = gain > 5.0 ? -5.0 : gain + 0.5;
        system->SetGain(0, gain);
        benchmark::DoNotOptimize(system->Update().data());
    }
}
BENCHMARK(BM_OutputChainOneBandChanged)->Unit(benchmark::kMicrosecond);

// All the curves the graph draws after a change of sample rate: magnitude,
// unwrapped phase and group delay.
void BM_OutputChainAllCurves(benchmark::State& state)
{
    auto system = OutputChain();
    const std::vector<double> frequencies = BodeFrequencies();
    std::vector<double> db;
    for (auto _ : state) {
        system->SetGrid(frequencies, kRate);
        ToMagnitudeDb(system->Update(), db);
        benchmark::DoNotOptimize(system->TotalPhase().data());
        benchmark::DoNotOptimize(system->TotalGroupDelay().data());
    }
}
BENCHMARK(BM_OutputChainAllCurves)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
