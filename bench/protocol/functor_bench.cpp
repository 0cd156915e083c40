// Cost of the result queue: queueing with replacement and one flush, for
// growing numbers of distinct targets (should grow linearly).
#include "protocol/functor.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace IComm;

namespace {

class Nop : public ProxyFunctor {
public:
    explicit Nop(const gum::Path& p) : ProxyFunctor(p, kFunctorOrdinary) {}
    void operator()() override {}
};

void QueueAndFlush(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<gum::Path> targets;
    for (int i = 0; i < n; ++i) {
        gum::Path p = gum::DevicesPath;
        p.Append(gum::Intern("0x" + std::to_string(i / 64)));
        p += gum::Path("Audio/Inputs/In A", std::to_string(i % 64).c_str());
        targets.push_back(p);
    }
    size_t delivered = 0;
    for (auto _ : state) {
        FunctorQueue q([&](std::unique_ptr<FunctorBatch> b) { delivered += b->size(); });
        // Every target twice: the second replaces the first.
        for (int round = 0; round < 2; ++round)
            for (const auto& t : targets)
                q.PostFunctor(std::make_unique<Nop>(t));
        q.Flush();
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
    benchmark::DoNotOptimize(delivered);
}

}  // namespace

BENCHMARK(QueueAndFlush)->RangeMultiplier(4)->Range(256, 65536)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
