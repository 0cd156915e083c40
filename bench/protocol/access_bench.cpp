// Cost of writing an amplifier's access blocks into the tree, in the GUI
// thread's processor time, on a 4 x 8 device built from its model template:
// the block every amplifier reports as it comes online (nothing locked, so
// nothing changes), and blocks that lock and unlock in turn (every level
// changes, with a proxy subscribed to the device, as an open pane is).
// A block write is one result in a batch of at most 4 ms: the figure should
// stay well below that (target: under 0.2 ms for an unchanged block).
#include "protocol/accessflags.h"

#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/registry.h"
#include "preset/presettree.h"

#include <benchmark/benchmark.h>

using namespace IComm;

namespace {

// The tree exists before the proxies and goes after them.
struct TreeUp {
    TreeUp()
    {
        gum::Init();
        model::RegisterTemplates();
    }
    ~TreeUp() { gum::Shutdown(); }
};

// An open pane: hears the device's changes and counts them.
class Pane : public gum::Proxy {
public:
    void OnElementChanged(const gum::Path&) override { ++heard; }
    void OnAccessChanged(const gum::Path&) override { ++heard; }
    void OnPropertyChanged(const gum::Path&) override { ++heard; }
    int64_t heard = 0;
};

struct Device {
    Device()
    {
        writer.SetLevel(6);
        path = gum::Path("/Global/Project/Devices");
        path.Append(gum::Intern("0x1"));
        writer.AddElement(path, PresetModelTypeName(1));
        pane.Subscribe(path + gum::Path("*", "*", true));
    }
    TreeUp tree;
    gum::Proxy writer;
    Pane pane;
    gum::Path path;
};

// Both blocks as an amplifier with nothing locked reports them.
void BM_UnchangedBlocks(benchmark::State& state)
{
    Device d;
    DeviceAccessFlags flags;
    flags.flags = kAccessAllowMute | kAccessAllowRecall;
    for (auto _ : state) {
        Command::setdeviceflags device(d.path, flags);
        device.Stamp(&d.writer, 0);
        device();
        Command::setpresetflags preset(d.path, PresetAccessWords{});
        preset.Stamp(&d.writer, 0);
        preset();
    }
    state.SetLabel("target: under 0.2 ms");
}
BENCHMARK(BM_UnchangedBlocks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Every lock set, then every lock cleared (two block pairs per iteration).
void BM_LockingBlocks(benchmark::State& state)
{
    Device d;
    DeviceAccessFlags locked;
    locked.flags = kAccessFrontLocked | kAccessNetworkRead | kAccessSourcesWrite;
    locked.recall.fill(0x3FF);
    locked.modify.fill(0x3FF);
    locked.erase.fill(0x3FF);
    PresetAccessWords words;
    words.fill(~uint64_t{0});
    for (auto _ : state) {
        for (bool on : {true, false}) {
            Command::setdeviceflags device(d.path, on ? locked : DeviceAccessFlags{});
            device.Stamp(&d.writer, 0);
            device();
            Command::setpresetflags preset(d.path, on ? words : PresetAccessWords{});
            preset.Stamp(&d.writer, 0);
            preset();
        }
    }
    state.counters["heard"] = benchmark::Counter(double(d.pane.heard), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LockingBlocks)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
