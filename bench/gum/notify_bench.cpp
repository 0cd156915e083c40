// Cost of one tree write with its change notification, next to a write into
// a plain hash map, on a tree of 100 amplifiers of the real 4 x 8 model with
// 1,000 subscriptions.
//
// The subscriptions: one whole-device filter per device (as the device link
// keeps), 800 single-property filters spread over 50 panes and controls,
// and 100 filters written with $SELECTED_DEVICE.
//
// Two cases, each written three ways: through a resolved handle, by path
// with GuardedSet, and into an std::unordered_map<std::string, double>
// holding one key per writable number property of the 100 devices (the
// properties the cases write), each key the property's path text: the
// element's resolved path, "/" and the property's name. For comparison with
// earlier figures the map is also written keyed by the element's path alone
// (fewer keys than properties, as several properties share an element).
//   shuffled  every number property of every device, in shuffled order
//   hot       the same 100 properties (one per device) again and again
// Every write changes the value, so every write is notified. Heap
// allocations per write are counted by this program's operator new.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/support/alloccount.h"
#include "gum/guarded.h"
#include "gum/property_handle.h"
#include "model/registry.h"

namespace {

using namespace gum;

wxString DeviceId(int i)
{
    return wxString::Format(wxS("%llX"), 0x00A0B0C000000000ULL + i);
}

class Counter : public Proxy {
public:
    long calls = 0;
    void OnPropertyChanged(const Path&) override { ++calls; }
};

// One writable number property and the two values written in turn.
struct Target {
    Path path;
    std::string key;         // the property's path
    std::string elementKey;  // its element's path alone
    float values[2];
};

void CollectTargets(const Element& element, const Path& path, std::vector<Target>& numbers)
{
    for (const auto& entry : element.GetProperties()) {
        const Path p = path.WithProperty(entry.name);
        const Property& prop = *entry.ptr;
        double lo = 0, hi = 0;
        if (prop.GetTypeId() != kTypeFloat32 || prop.GetWriteLevel() > kLevelGui || !prop.GetMin(lo) ||
            !prop.GetMax(hi) || !(hi > lo))
            continue;
        const std::string element = p.ToResolvedString().ToStdString(wxConvUTF8);
        numbers.push_back({p,
                           element + "/" + entry.name.Text().ToStdString(wxConvUTF8),
                           element,
                           {static_cast<float>(lo), static_cast<float>(lo + (hi - lo) / 2)}});
    }
    for (const auto& child : element.GetElements()) {
        Path c = path;
        c.Append(child.name);
        CollectTargets(*child.ptr, c, numbers);
    }
}

struct World {
    std::vector<std::unique_ptr<Counter>> proxies;
    std::vector<Target> shuffled;
    std::vector<Target> hot;

    World()
    {
        Init();
        model::RegisterTemplates();
        Tree* tree = Tree::Get();
        const ElementPtr devices = tree->GetElement(DevicesPath);
        const wxString model = wxString::FromUTF8("Sorvani-K\u00b2 48");
        for (int i = 0; i < 100; ++i)
            Tree::InsertElement(*devices, Tree::CreateElement(DeviceId(i), model));
        tree->SetVariable(Intern("$SELECTED_DEVICE"), Intern(DeviceId(7)));

        auto link = std::make_unique<Counter>();  // the device link: one filter per device
        for (int i = 0; i < 100; ++i)
            link->Subscribe(DevicesPath + Path(DeviceId(i) + wxS("/*"), wxS("*"), true));
        proxies.push_back(std::move(link));
        for (int p = 0; p < 50; ++p) {  // panes and controls: 16 gains each
            auto pane = std::make_unique<Counter>();
            for (int k = 0; k < 16; ++k) {
                const int dev = (p * 2 + k / 8) % 100;
                const wxString ch = k % 8 < 4 ? wxString::Format(wxS("Inputs/In %c"), 'A' + k % 4)
                                              : wxString::Format(wxS("Outputs/Out %d"), 1 + k % 8);
                pane->Subscribe(DevicesPath +
                                Path(DeviceId(dev) + wxS("/Audio/") + ch + wxS("/Gain"), wxS("Gain")));
            }
            proxies.push_back(std::move(pane));
        }
        for (int p = 0; p < 10; ++p) {  // panes following the selected device
            auto pane = std::make_unique<Counter>();
            for (int o = 1; o <= 8; ++o)
                pane->Subscribe(
                    DevicesPath +
                    Path(wxString::Format(wxS("$SELECTED_DEVICE/Audio/Outputs/Out %d/PEQ/Band %d"), o, p + 1),
                         wxS("*")));
            pane->Subscribe(DevicesPath + Path(wxS("$SELECTED_DEVICE/Audio/Inputs/In A/Gain"), wxS("Gain")));
            pane->Subscribe(DevicesPath + Path(wxS("$SELECTED_DEVICE/Audio/Inputs/In B/Gain"), wxS("Gain")));
            proxies.push_back(std::move(pane));
        }

        CollectTargets(*tree->GetElement(DevicesPath), DevicesPath, shuffled);
        std::mt19937 rng(30);
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        for (int i = 0; i < 100; ++i) {
            const Path p = DevicesPath + Path(DeviceId(i) + wxS("/Audio/Outputs/Out 3/Gain"), wxS("Gain"));
            const auto it =
                std::find_if(shuffled.begin(), shuffled.end(), [&](const Target& t) { return t.path == p; });
            if (it == shuffled.end()) {
                std::fprintf(stderr, "gum_bench: %s is not a writable number\n",
                             p.ToString().ToStdString().c_str());
                std::exit(1);
            }
            hot.push_back(*it);
        }
    }
    ~World()
    {
        proxies.clear();
        Shutdown();
    }
};

World& TheWorld()
{
    static World* world = new World;  // lives until the process ends
    return *world;
}

long Deliveries()
{
    long calls = 0;
    for (const auto& p : TheWorld().proxies)
        calls += p->calls;
    return calls;
}

void Report(benchmark::State& state, uint64_t allocations, std::size_t targets, long deliveries)
{
    const double writes = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    state.counters["allocs_per_write"] = static_cast<double>(allocations) / writes;
    state.counters["deliveries_per_write"] = static_cast<double>(Deliveries() - deliveries) / writes;
    state.counters["targets"] = static_cast<double>(targets);
}

void HandleWrites(benchmark::State& state, const std::vector<Target>& targets)
{
    Tree* tree = Tree::Get();
    std::vector<PropertyHandle> handles;
    handles.reserve(targets.size());
    for (const Target& t : targets)
        handles.emplace_back(t.path);
    for (PropertyHandle& h : handles)
        h.Set<float>(kLevelGui, nullptr, &Property::SetValue, 0.0f);  // resolved once
    (void)tree;
    const std::size_t n = targets.size();
    std::size_t i = 0, round = 0;
    uint64_t allocations = 0;
    const long deliveries = Deliveries();
    for (auto _ : state) {
        const uint64_t before = alloccount::Total();
        const bool ok =
            handles[i].Set<float>(kLevelGui, nullptr, &Property::SetValue, targets[i].values[round & 1]);
        allocations += alloccount::Total() - before;
        benchmark::DoNotOptimize(ok);
        if (++i == n) {
            i = 0;
            ++round;
        }
    }
    Report(state, allocations, n, deliveries);
}

void PathWrites(benchmark::State& state, const std::vector<Target>& targets)
{
    Tree* tree = Tree::Get();
    const std::size_t n = targets.size();
    std::size_t i = 0, round = 0;
    uint64_t allocations = 0;
    const long deliveries = Deliveries();
    for (auto _ : state) {
        const uint64_t before = alloccount::Total();
        const bool ok = GuardedSet<float>(tree, kLevelGui, nullptr, targets[i].path, &Property::SetValue,
                                          targets[i].values[round & 1]);
        allocations += alloccount::Total() - before;
        benchmark::DoNotOptimize(ok);
        if (++i == n) {
            i = 0;
            ++round;
        }
    }
    Report(state, allocations, n, deliveries);
}

// `key` picks the key of a target: per property (the same writes as the
// tree's cases) or per element.
void MapWrites(benchmark::State& state, const std::vector<Target>& targets, std::string Target::*key)
{
    std::unordered_map<std::string, double> map;
    for (const Target& t : TheWorld().shuffled)
        map[t.*key] = 0;
    std::vector<const std::string*> keys;
    for (const Target& t : targets)
        keys.push_back(&(t.*key));
    const std::size_t n = keys.size();
    std::size_t i = 0, round = 0;
    for (auto _ : state) {
        map[*keys[i]] = targets[i].values[round & 1];
        benchmark::ClobberMemory();
        if (++i == n) {
            i = 0;
            ++round;
        }
    }
    state.counters["keys"] = static_cast<double>(map.size());
}

void BM_Shuffled_Handle(benchmark::State& s)
{
    HandleWrites(s, TheWorld().shuffled);
}
void BM_Shuffled_Path(benchmark::State& s)
{
    PathWrites(s, TheWorld().shuffled);
}
void BM_Shuffled_Map(benchmark::State& s)
{
    MapWrites(s, TheWorld().shuffled, &Target::key);
}
void BM_Shuffled_MapByElement(benchmark::State& s)
{
    MapWrites(s, TheWorld().shuffled, &Target::elementKey);
}
void BM_Hot_Handle(benchmark::State& s)
{
    HandleWrites(s, TheWorld().hot);
}
void BM_Hot_Path(benchmark::State& s)
{
    PathWrites(s, TheWorld().hot);
}
void BM_Hot_Map(benchmark::State& s)
{
    MapWrites(s, TheWorld().hot, &Target::key);
}
void BM_Hot_MapByElement(benchmark::State& s)
{
    MapWrites(s, TheWorld().hot, &Target::elementKey);
}
BENCHMARK(BM_Shuffled_Handle);
BENCHMARK(BM_Shuffled_Path);
BENCHMARK(BM_Shuffled_Map);
BENCHMARK(BM_Shuffled_MapByElement);
BENCHMARK(BM_Hot_Handle);
BENCHMARK(BM_Hot_Path);
BENCHMARK(BM_Hot_Map);
BENCHMARK(BM_Hot_MapByElement);

// Prints each write's time beside the map's, with the ratios to the map
// keyed per property (the one to compare with; goal: the by-path write
// under 5 times it) and to the map keyed per element, after the usual
// report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration)
                continue;
            std::string name = r.benchmark_name();
            m_ns[name.substr(0, name.find('/'))] = r.GetAdjustedRealTime();
            const auto it = r.counters.find("allocs_per_write");
            if (it != r.counters.end())
                m_allocs[name.substr(0, name.find('/'))] = it->second.value;
            const auto keys = r.counters.find("keys");
            if (keys != r.counters.end())
                m_keys[name.substr(0, name.find('/'))] = keys->second.value;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nMap keyed per property: %.0f keys; per element: %.0f keys\n",
                    m_keys["BM_Shuffled_Map"], m_keys["BM_Shuffled_MapByElement"]);
        for (const char* c : {"Shuffled", "Hot"}) {
            const std::string base = std::string("BM_") + c;
            const double map = m_ns[base + "_Map"];
            const double byElement = m_ns[base + "_MapByElement"];
            if (map <= 0)
                continue;
            for (const char* way : {"Handle", "Path"}) {
                const double ns = m_ns[base + "_" + way];
                if (ns <= 0)
                    continue;
                std::printf(
                    "%-8s %-6s write + notify: %7.1f ns, map write %6.1f ns per property (ratio %5.1f%s), "
                    "%6.1f ns per element (ratio %5.1f), %.2f allocations a write\n",
                    c, way, ns, map, ns / map, std::string(way) == "Path" ? ", goal under 5" : "", byElement,
                    byElement > 0 ? ns / byElement : 0.0, m_allocs[base + "_" + way]);
            }
        }
    }

private:
    std::map<std::string, double> m_ns, m_allocs, m_keys;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
