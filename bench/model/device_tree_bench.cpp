// Building many 4 x 8 devices in the object tree: time and resident memory
// per device (goal: well under 1 MB per device), and the part of it that is
// heap in use.
#include "model/device_model.h"
#include "model/names.h"
#include "model/registry.h"

#include "gum/tree.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <wx/string.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

constexpr int kDevices = 100;

// Resident set size in bytes, or 0 where the system does not tell.
double ResidentBytes()
{
#if defined(__linux__)
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * 4096.0;
#else
    return 0.0;
#endif
}

// Bytes handed out by the allocator and still in use (0 where unknown): the
// heap part of the resident memory, without the allocator's free pages.
double HeapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    return static_cast<double>(mallinfo2().uordblks);
#else
    return 0.0;
#endif
}

void ReleaseFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

gum::ElementPtr Devices()
{
    return gum::Tree::Get()->GetElement(gum::DevicesPath);
}

void RemoveDevices()
{
    const gum::ElementPtr devices = Devices();
    for (const gum::ElementPtr& device : devices->ChildList())
        gum::Tree::RemoveElement(*devices, device);
}

// Creates 100 "Sorvani-K² 48" devices through the template registry and
// inserts them under /Global/Project/Devices, as the listener does.
void BM_Build100Devices4x8(benchmark::State& state)
{
    gum::Init();
    model::RegisterTemplates();
    const wxString model = wxString::FromUTF8("Sorvani-K² 48");
    double seconds = 0.0;
    double bytes = 0.0;
    double heap = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        RemoveDevices();
        ReleaseFreedMemory();
        const double before = ResidentBytes();
        const double heapBefore = HeapInUse();
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const gum::ElementPtr devices = Devices();
        for (int i = 0; i < kDevices; ++i) {
            gum::Tree::InsertElement(
                *devices, gum::Tree::CreateElement(wxString::Format("%08X", 0x10000000 + i), model));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        bytes += ResidentBytes() - before;
        heap += HeapInUse() - heapBefore;
        state.ResumeTiming();
    }
    const double built = static_cast<double>(state.iterations()) * kDevices;
    state.counters["us_per_device"] = seconds * 1e6 / built;
    state.counters["kB_per_device"] = bytes / 1024.0 / built;
    state.counters["heap_kB_per_device"] = heap / 1024.0 / built;
    state.counters["elements_per_device"] = gum::CountElementsOf(*Devices()->ChildList().front(), true);
    state.counters["properties_per_device"] = gum::CountPropertiesOf(*Devices()->ChildList().front(), true);
    RemoveDevices();
    gum::Shutdown();
}
BENCHMARK(BM_Build100Devices4x8)->Unit(benchmark::kMillisecond)->Iterations(10);

// One device subtree on its own, outside the tree.
void BM_BuildOneDevice4x8(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildK2_48Template("00000001"));
}
BENCHMARK(BM_BuildOneDevice4x8)->Unit(benchmark::kMicrosecond);

// A copy of a device subtree built before.
void BM_CloneOneDevice4x8(benchmark::State& state)
{
    const gum::ElementPtr prototype = BuildK2_48Template("00000001");
    for (auto _ : state)
        benchmark::DoNotOptimize(prototype->Clone());
}
BENCHMARK(BM_CloneOneDevice4x8)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
