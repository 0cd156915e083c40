// Cost of decoding amplifier reports in the listener thread: the metering
// of one amplifier (every meter record of the newest layout, 50 ms apart
// on the wire) and one parametric-equaliser block, and the GUI thread's
// share of applying the equaliser block to a device tree, and its share of
// an amplifier's metering, the first time and later.
#include "protocol/decode.h"
#include "links/device.h"
#include "protocol/functors.h"
#include "protocol/packet.h"
#include "protocol/setproperty.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/registry.h"
#include "tests/protocol/decodertesting.h"

#include <benchmark/benchmark.h>

#include <wx/log.h>

#include <memory>
#include <vector>

using namespace IComm;

namespace {

struct Bench {
    explicit Bench(bool tree)
    {
        wxLog::EnableLogging(false);
        if (tree) {
            gum::Init();
            model::RegisterTemplates();
        }
        rig = std::make_unique<decodertest::DecoderRig>();
        path = gum::Path("/Global/Project/Devices/0x1");
        if (tree)
            rig->listener->AddElement(path, wxString::FromUTF8("Sorvani-K³ 48"));
        DeviceOptions o;
        o.localAddress = "127.0.0.1";
        device = Device::Create(0x7F000001, 9, 3, path.GetLast(), kMagicTolm, o);
    }
    ~Bench()
    {
        device->Stop();
        rig.reset();
        if (gum::Tree::Get())
            gum::Shutdown();
    }
    void Decode(const Packet& records)
    {
        RecordArea area;
        area.device = device;
        area.devicePath = path;
        area.records = records.data();
        area.length = records.size();
        area.protocolWord = 0x109;
        std::vector<CommandPtr> commands;
        std::lock_guard<std::mutex> lock(rig->queue->Mutex());
        rig->decoder->HandleRecords(area, {0x7F000002}, commands);
    }
    void Apply() { rig->ExecuteQueued(); }

    std::unique_ptr<decodertest::DecoderRig> rig;
    gum::Path path;
    std::shared_ptr<Device> device;
};

Packet MeteringRecords()
{
    Packet p;
    std::vector<uint8_t> v(32, 0);
    for (size_t k = 0; k + 4 <= v.size(); k += 4)
        StoreF32(&v[k], 1234567.0f);
    for (uint32_t id = 0x20D2; id <= 0x20E5; ++id) {
        if (id >= 0x20DA && id <= 0x20DD)
            continue;  // not sent in this layout
        AppendRecord(p, id, 0, v.data(), id >= 0x20DE ? 32 : 12);
    }
    return p;
}

Packet PeqRecord()
{
    std::vector<uint8_t> v(kPeqBlockSize, 0);
    for (int b = 0; b < kPeqBands; ++b) {
        StoreF32(&v[8 + 24 * b + 8], 100.0f * float(b + 1));
        StoreF32(&v[8 + 24 * b + 12], -3.0f);
        StoreF32(&v[8 + 24 * b + 16], 1.4f);
    }
    Packet p;
    AppendRecord(p, 0x2095, 0, v.data(), static_cast<uint32_t>(v.size()));
    return p;
}

// The listener thread's part for one amplifier's metering report; waiting
// results for the same meters are replaced, as under load.
void BM_DecodeMeteringReport(benchmark::State& state)
{
    Bench b(false);
    const Packet records = MeteringRecords();
    for (auto _ : state)
        b.Decode(records);
    state.SetItemsProcessed(state.iterations() * 16);
}
BENCHMARK(BM_DecodeMeteringReport);

// A parametric-equaliser report: the echo look-up and one block copy.
void BM_DecodeEqualiserBlock(benchmark::State& state)
{
    Bench b(false);
    const Packet records = PeqRecord();
    for (auto _ : state)
        b.Decode(records);
}
BENCHMARK(BM_DecodeEqualiserBlock);

// The same block decoded and applied to the device tree in one batch
// (values alternate so every application changes the tree).
void BM_DecodeAndApplyEqualiserBlock(benchmark::State& state)
{
    Bench b(true);
    Packet records[2] = {PeqRecord(), PeqRecord()};
    StoreF32(&records[1][kRecordHeaderSize + 8 + 12], -6.0f);
    size_t i = 0;
    for (auto _ : state) {
        b.Decode(records[i++ & 1]);
        b.Apply();
    }
}
BENCHMARK(BM_DecodeAndApplyEqualiserBlock);

// The GUI thread's part of an amplifier's metering, as the listener hands
// it over for an amplifier that is not selected (all its readings in one
// result). First: a newly added amplifier's first report, where every
// reading finds its property in the tree; one amplifier more each time, as
// at the bring-up of a thousand. Later: the same amplifier's next reports.
// The model has two inputs and six outputs (the amplifier reports the
// meters of four and eight).
void MeteringOfAnAmplifier(benchmark::State& state, bool first)
{
    Bench b(true);
    int64_t now = 0;
    b.rig->decoder->SetMeteringThinning(1, [&] { return now; });
    const Packet records = MeteringRecords();
    int added = 0;
    DeviceOptions o;
    o.localAddress = "127.0.0.1";
    auto addDevice = [&] {
        b.device->Stop();
        b.path = gum::Path(wxString::Format("/Global/Project/Devices/0x%x", 0x100 + added++));
        b.rig->listener->AddElement(b.path, wxString::FromUTF8("Sorvani-K² 26"));
        b.device = Device::Create(0x7F000001, 9, 0, b.path.GetLast(), kMagicTolm, o);
    };
    addDevice();
    for (auto _ : state) {
        state.PauseTiming();
        if (first)
            addDevice();
        now += 1000;
        b.Decode(records);
        b.rig->queue->Flush();
        state.ResumeTiming();
        if (b.rig->batch) {
            b.rig->queue->Execute(*b.rig->batch);
            b.rig->batch.reset();
        }
    }
}
void BM_FirstMeteringOfAnAmplifier(benchmark::State& state)
{
    MeteringOfAnAmplifier(state, true);
}
void BM_LaterMeteringOfAnAmplifier(benchmark::State& state)
{
    MeteringOfAnAmplifier(state, false);
}
BENCHMARK(BM_FirstMeteringOfAnAmplifier)->Iterations(1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaterMeteringOfAnAmplifier)->Iterations(1024)->Unit(benchmark::kMicrosecond);

}  // namespace
BENCHMARK_MAIN();
