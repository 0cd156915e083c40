// GUI-thread cost of one Smaart transfer-function data reply: four blocks of
// 2,048 points, from the reply body's bytes (keys read, blocks checked and
// cut to 10 Hz .. 24 kHz, degrees to radians, fractions to percent) to the
// four vectors and three settings written into /Local/GUI/Analyser/Transfer
// Funct, with a subscriber on the folder as the Bode pane keeps. The bridge
// does exactly these steps for each data reply. Target: under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analyser/smaartwire.h"
#include "tests/analyser/smaartreplies.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"
#include "model/gui_paths.h"

namespace {

using namespace analyser::smaart;

std::vector<uint8_t> TransferReply(int points)
{
    std::vector<smaarttest::BlockSpec> blocks;
    for (uint32_t id : {1u, 2u, 4u, 8u}) {
        smaarttest::BlockSpec block{id, {}};
        for (int i = 0; i < points; ++i) {
            const float f = 20.0f * std::pow(1000.0f, float(i) / float(points - 1));
            block.values.push_back(id == 1   ? f
                                   : id == 2 ? std::sin(float(i)) * 6
                                   : id == 4 ? float(i % 360) - 180
                                             : 0.9f);
        }
        blocks.push_back(std::move(block));
    }
    const std::string text = "State:1\nAvg:15\nDelay:2.500\nInvalid:100";
    return smaarttest::Body(0, uint32_t(text.size() + 1), text + std::string(1, '\0'),
                            smaarttest::Blocks(blocks));
}

class Pane : public gum::Proxy {
public:
    Pane() { Subscribe(gum::Path(wxS("/Local/GUI/Analyser/Transfer Funct"), wxS("*"))); }
    void OnPropertyChanged(const gum::Path&) override { ++changes; }
    long changes = 0;
};

void BM_TransferReplyToTree(benchmark::State& state)
{
    gum::Init();
    {
        gum::Proxy bridge;
        bridge.AddElement(PathAnalyser, wxS("Folder"));
        bridge.AddElement(PathTransfer, wxS("Folder"));
        for (const gum::Path* p :
             {&PathTransferFrequency, &PathTransferMagnitude, &PathTransferPhase, &PathTransferCoherence})
            bridge.AddProperty(*p, gum::kTypeVectorFloat32);
        bridge.AddProperty(PathTransferAveraging, gum::kTypeInt32);
        bridge.AddProperty(PathTransferDelay, gum::kTypeFloat32);
        bridge.AddProperty(PathTransferAutoDelay, gum::kTypeBool);
        Pane pane;
        const std::vector<uint8_t> bytes = TransferReply(int(state.range(0)));
        gum::Tree* tree = gum::Tree::Get();
        auto write = [&](const gum::Path& path, const auto& value) {
            gum::GuardedSet(tree, gum::kLevelGui, &bridge, path, &gum::Property::SetValue, value);
        };
        int round = 0;
        for (auto _ : state) {
            SmaartReply reply(bytes.data(), bytes.size());
            const bool running = reply.Get("State") == "1";
            const auto avg = ParseWholeInt(reply.Get("Avg"));
            const auto delay = ParseLeadingNumber(reply.Get("Delay"));
            auto data =
                DecodeTransfer(reply.Data(), reply.DataSize(), ParseWholeNumber(reply.Get("Invalid")));
            if (!running || !data)
                state.SkipWithError("unusable reply");
            // A value that changes each round, so every write is notified.
            data->magnitude[0] = float(++round);
            write(PathTransferFrequency, data->frequency);
            write(PathTransferMagnitude, data->magnitude);
            write(PathTransferPhase, data->phase);
            write(PathTransferCoherence, data->coherence);
            write(PathTransferAveraging, int32_t(avg.value_or(0)));
            write(PathTransferDelay, float(delay.value_or(0) + (round & 1)));
            write(PathTransferAutoDelay, false);
            benchmark::DoNotOptimize(pane.changes);
        }
        state.counters["points kept"] = double(
            DecodeTransfer(bytes.data() + 24 + 39, bytes.size() - 24 - 39, std::nullopt)->frequency.size());
    }
    gum::Shutdown();
}
BENCHMARK(BM_TransferReplyToTree)->Arg(2048)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
