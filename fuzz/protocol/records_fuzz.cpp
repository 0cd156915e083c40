// Feeds arbitrary property records to the record decoding and executes the
// results it queues against real device trees: no record may read outside
// its bytes, index past a table or leave the gang state or the tree in a
// state that breaks the next record.
//
// Input: one flags byte (bit 0 initial flag, bit 1 the 2-input model, bit 2
// a gang group of 0), one generation byte, then the record area.
#include "protocol/decode.h"
#include "protocol/functors.h"
#include "protocol/packet.h"
#include "protocol/peer.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "model/registry.h"
#include "tests/protocol/decodertesting.h"

#include <wx/log.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

using namespace IComm;

namespace {

struct World {
    World()
    {
        wxLog::EnableLogging(false);
        gum::Init();
        model::RegisterTemplates();
        rig = std::make_unique<decodertest::DecoderRig>();
        const char* models[2] = {"Sorvani-K³ 48", "Sorvani-K² 26"};
        const int indexes[2] = {3, 0};
        for (int i = 0; i < 2; ++i) {
            paths[i] = gum::Path(wxString::Format("/Global/Project/Devices/0x%d", i + 1));
            rig->listener->AddElement(paths[i], wxString::FromUTF8(models[i]));
            devices[i] = std::make_shared<Peer>(indexes[i], paths[i].GetLast(), kMagicTolm);
        }
    }

    std::unique_ptr<decodertest::DecoderRig> rig;  // after the tree: its proxies register with it
    gum::Path paths[2];
    std::shared_ptr<Peer> devices[2];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static World w;
    if (size < 2)
        return 0;
    const int which = (data[0] >> 1) & 1;
    std::vector<uint8_t> records(data + 2, data + size);  // exact bounds for the sanitizer
    RecordArea area;
    area.device = w.devices[which];
    area.devicePath = w.paths[which];
    area.records = records.data();
    area.length = records.size();
    area.protocolWord = static_cast<uint16_t>(0x100 | data[1]);
    area.group = (data[0] & 4) ? 0 : -1;
    area.initial = (data[0] & 1) != 0;
    w.devices[which]->ClearGanging();
    std::vector<CommandPtr> commands;  // never sent
    {
        std::lock_guard<std::mutex> lock(w.rig->queue->Mutex());
        w.rig->decoder->HandleRecords(area, {0x7F000002}, commands);
    }
    w.rig->ExecuteQueued(64);
    return 0;
}
