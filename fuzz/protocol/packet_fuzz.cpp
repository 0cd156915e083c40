// Feeds arbitrary datagrams to every parser of the amplifier protocol and
// walks whatever records they accept.
#include "protocol/packet.h"

#include <cstddef>
#include <cstdint>

using namespace IComm;

namespace {

uint32_t WalkRecords(const uint8_t* area, size_t size)
{
    RecordReader reader(area, size);
    PropertyRecord r;
    uint32_t sum = 0;
    while (reader.Next(r)) {
        // Touch every value byte: a record never reaches outside its area.
        for (uint32_t i = 0; i < r.length; ++i)
            sum += r.value[i];
        sum += r.id ^ r.source;
    }
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    volatile uint32_t sink = 0;
    Header h;
    if (ParseHeader(data, size, h) == ParseResult::Ok)
        sink = sink + h.ProtocolWord();

    Beacon b;
    if (ParseBeacon(data, size, b) == ParseResult::Ok) {
        sink = sink + static_cast<uint32_t>(ModelFromTypeCode(b.typeCode)) + b.address;
        if (b.HasRecords())
            sink = sink + WalkRecords(b.records, b.recordsLength);
    }
    DataChange dc;
    if (ParseDataChange(data, size, dc) == ParseResult::Ok && dc.Decodable())
        sink = sink + WalkRecords(dc.records, dc.recordsLength);

    Request req;
    if (ParseRequest(data, size, req) == ParseResult::Ok)
        for (uint32_t i = 0; i < req.argLength; ++i)
            sink = sink + req.args[i];

    Reply reply;
    if (ParseReply(data, size, reply) == ParseResult::Ok) {
        const uint8_t* v = nullptr;
        uint32_t len = 0;
        if (reply.PropertyValue(v, len))
            for (uint32_t i = 0; i < len; ++i)
                sink = sink + v[i];
        for (uint32_t i = 0; i < reply.DataLength(); ++i)
            sink = sink + reply.Data()[i];
        uint32_t u = 0;
        float f = 0;
        reply.U32At(size > 4 ? size - 4 : 0, u);
        reply.F32At(64, f);
    }
    // Any bytes are also a valid record area to walk.
    sink = sink + WalkRecords(data, size);
    (void)sink;
    return 0;
}
