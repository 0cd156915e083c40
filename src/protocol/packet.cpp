/*
 * Converts between raw datagrams and the structs of the protocol. Beacons, data changes and
 * requests pass ParseHeader, then a kind test, then length tests, while a reply is judged by its
 * size and data length alone. Parsed structs copy the scalar fields but point into the caller's
 * buffer for records, arguments and reply data, so that buffer must outlive them. Outgoing
 * requests come from NewRequest and get their number later through WriteSequence. The Build
 * functions write at the offsets the parsers read, so both sides must change together.
 */
#include "protocol/packet.h"

namespace IComm {

const char* ParseResultText(ParseResult r)
{
    switch (r) {
    case ParseResult::Ok: return "ok";
    case ParseResult::TooShort: return "datagram too short";
    case ParseResult::BadMagic: return "unknown magic";
    case ParseResult::BadFormat: return "unsupported format";
    case ParseResult::OldGeneration: return "unsupported protocol generation";
    case ParseResult::WrongKind: return "unexpected datagram kind";
    case ParseResult::BadLength: return "length field beyond the datagram";
    case ParseResult::BadRecords: return "malformed property records";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "unknown";
}

ParseResult ParseHeader(const uint8_t* data, size_t size, Header& out)
{
    // This one test covers every load below, the last of which ends at byte 23. On any failure
    // `out` keeps its old contents.
    if (data == nullptr || size < kHeaderSize)
        return ParseResult::TooShort;
    const uint32_t magic = LoadU32(data);
    if (magic != kMagicTolm && magic != kMagicMlot)
        return ParseResult::BadMagic;
    if (data[6] != kFormat)
        return ParseResult::BadFormat;
    if (data[7] < kMinGeneration)
        return ParseResult::OldGeneration;
    out.magic = magic;
    out.kind = LoadU16(data + 4);
    out.format = data[6];
    out.generation = data[7];
    out.deviceId = LoadU64(data + 8);
    out.sequence = LoadU32(data + 16);
    // Taken as sent and not compared with `size`; the beacon and data-change parsers use it only
    // to decide whether records are read.
    out.length = LoadU32(data + 20);
    return ParseResult::Ok;
}

void WriteHeader(uint8_t* p, const Header& h)
{
    StoreU32(p, h.magic);
    StoreU16(p + 4, h.kind);
    p[6] = h.format;
    p[7] = h.generation;
    StoreU64(p + 8, h.deviceId);
    StoreU32(p + 16, h.sequence);
    StoreU32(p + 20, h.length);
    // Clears bytes 24 to 39, so the whole 40-byte header is defined even in a buffer that was not
    // zeroed.
    std::memset(p + 24, 0, 16);
}

bool RecordReader::Next(PropertyRecord& rec)
{
    // Malformed is sticky: after a bad record every later call returns false. Reaching the end
    // exactly also returns false but leaves the flag clear, so callers need Malformed() to tell
    // the two apart.
    if (m_malformed || m_pos >= m_end)
        return false;
    const size_t left = static_cast<size_t>(m_end - m_pos);
    if (left < kRecordHeaderSize) {
        m_malformed = true;
        return false;
    }
    const uint32_t length = LoadU32(m_pos + 8);
    // Compares by subtraction, which cannot wrap because `left` is at least 12 here; adding 12 to
    // a huge length could wrap where size_t has 32 bits. With 20 bytes left, a length of 8 fits
    // and 9 does not.
    if (length > left - kRecordHeaderSize) {
        m_malformed = true;
        return false;
    }
    rec.id = LoadU32(m_pos);
    rec.source = LoadIPv4(m_pos + 4);
    rec.value = m_pos + kRecordHeaderSize;
    rec.length = length;
    // Records follow each other without padding: a 5-byte value moves the position by 17.
    m_pos += kRecordHeaderSize + length;
    return true;
}

bool RecordsWellFormed(const uint8_t* area, size_t size)
{
    RecordReader reader(area, size);
    PropertyRecord rec;
    // The body is empty because Next does the checking. An empty area counts as well formed.
    while (reader.Next(rec)) {
    }
    return !reader.Malformed();
}

void AppendRecord(Packet& p, uint32_t id, uint32_t source, const void* value, uint32_t length)
{
    // The old size is the new record's offset. Positions are taken by index after the resize,
    // which may move the buffer; for the same reason `value` must not point into `p`.
    const size_t at = p.size();
    p.resize(at + kRecordHeaderSize + length);
    StoreU32(&p[at], id);
    StoreIPv4(&p[at + 4], source);
    StoreU32(&p[at + 8], length);
    // An empty value may come with a null pointer, and the index after the header would then be
    // one past the end.
    if (length > 0)
        std::memcpy(&p[at + kRecordHeaderSize], value, length);
}

namespace {

// The record area [offset, offset + length) must lie inside the datagram
// and hold whole records.
ParseResult CheckRecordArea(const uint8_t* data, size_t size, size_t offset, uint32_t length)
{
    // Both callers have made sure that size is at least offset, so the subtraction cannot wrap.
    // For a 100-byte beacon with offset 72, up to 28 record bytes fit; bytes after a shorter area
    // are ignored.
    if (length > size - offset)
        return ParseResult::BadLength;
    if (!RecordsWellFormed(data + offset, length))
        return ParseResult::BadRecords;
    return ParseResult::Ok;
}

}  // namespace

ParseResult ParseBeacon(const uint8_t* data, size_t size, Beacon& out)
{
    // Parsed into a local, so `out` is written only once every check has passed.
    Header h;
    ParseResult r = ParseHeader(data, size, h);
    if (r != ParseResult::Ok)
        return r;
    if (h.kind != kKindBeacon)
        return ParseResult::WrongKind;
    if (size < kBeaconFieldsEnd)
        return ParseResult::TooShort;
    uint32_t recordsLength = 0;
    // A length of 32 reaches offset 72 (40 + 32), just past the records length field.
    if (h.length >= kBeaconRecordsFromLength) {
        // Sizes 67 to 71 pass the earlier test but lack part of the records length at 68 to 71.
        if (size < kBeaconRecordsOffset)
            return ParseResult::TooShort;
        recordsLength = LoadU32(data + kBeaconRecordsLengthOffset);
        r = CheckRecordArea(data, size, kBeaconRecordsOffset, recordsLength);
        if (r != ParseResult::Ok)
            return r;
    }
    out.header = h;
    out.typeCode = LoadU16(data + 40);
    out.address = LoadIPv4(data + 56);
    out.commandPort = LoadU16(data + 64);
    out.locate = data[66] != 0;
    out.records = recordsLength > 0 ? data + kBeaconRecordsOffset : nullptr;
    out.recordsLength = recordsLength;
    return ParseResult::Ok;
}

ParseResult ParseDataChange(const uint8_t* data, size_t size, DataChange& out)
{
    Header h;
    ParseResult r = ParseHeader(data, size, h);
    if (r != ParseResult::Ok)
        return r;
    if (h.kind != kKindDataChange)
        return ParseResult::WrongKind;
    uint32_t recordsLength = 0;
    // Here 40 + 16 = 56 is the end of the records length at offset 52, which the size test below
    // makes readable.
    if (h.length >= kDataChangeRecordsFromLength) {
        if (size < kDataChangeRecordsOffset)
            return ParseResult::TooShort;
        recordsLength = LoadU32(data + 52);
        r = CheckRecordArea(data, size, kDataChangeRecordsOffset, recordsLength);
        if (r != ParseResult::Ok)
            return r;
    }
    out.header = h;
    out.records = recordsLength > 0 ? data + kDataChangeRecordsOffset : nullptr;
    out.recordsLength = recordsLength;
    return ParseResult::Ok;
}

namespace {
struct ModelCode {
    int model;
    uint16_t code;
};
// Shared by both lookups, so they stay inverse as long as each model and each code appears once.
// Index and code differ, as in model 0 with code 2. No entry uses code 0 or model -1, which keeps
// the not-found results unambiguous.
const ModelCode kModelCodes[] = {{0, 2}, {1, 1}, {2, 3}, {3, 5}, {4, 4}, {5, 256}};
}  // namespace

int ModelFromTypeCode(uint16_t code)
{
    for (const ModelCode& m : kModelCodes)
        if (m.code == code)
            return m.model;
    return -1;
}

uint16_t TypeCodeFromModel(int model)
{
    for (const ModelCode& m : kModelCodes)
        if (m.model == model)
            return m.code;
    return 0;
}

void FillRequestHeader(uint8_t* buf, uint32_t magic, uint8_t group, uint32_t id, uint8_t instance,
                       uint32_t argLength)
{
    // Bytes 8 to 19, 24 to 39 and 49 to 51 are not written here and rely on the zero-filled
    // buffer.
    StoreU32(buf, magic);
    StoreU16(buf + 4, kKindRequest);
    buf[6] = kFormat;
    buf[7] = kRequestGeneration;
    // Counts what follows the 40-byte common header: 20 more header bytes plus the arguments. Four
    // argument bytes make a 64-byte datagram with length 24.
    StoreU32(buf + 20, argLength + 20);
    StoreU32(buf + 40, CommandCode(group, id));
    StoreU32(buf + kRequestSequenceOffset, 0);
    buf[48] = instance;
    StoreU32(buf + 52, argLength);
}

PacketPtr NewRequest(uint32_t magic, uint8_t group, uint32_t id, uint8_t instance, uint32_t argLength)
{
    auto p = std::make_unique<Packet>(kRequestHeaderSize + argLength, 0);
    FillRequestHeader(p->data(), magic, group, id, instance, argLength);
    return p;
}

void WriteSequence(uint8_t* request, uint32_t sequence)
{
    // ParseRequest returns the copy at 16 in the header and the one at 44 as the request's
    // sequence, so both must be written.
    StoreU32(request + 16, sequence);
    StoreU32(request + kRequestSequenceOffset, sequence);
}

ParseResult ParseRequest(const uint8_t* data, size_t size, Request& out)
{
    Header h;
    ParseResult r = ParseHeader(data, size, h);
    if (r != ParseResult::Ok)
        return r;
    if (h.kind != kKindRequest)
        return ParseResult::WrongKind;
    if (size < kRequestHeaderSize)
        return ParseResult::TooShort;
    const uint32_t argLength = LoadU32(data + 52);
    // The size test above keeps this subtraction from wrapping.
    if (argLength > size - kRequestHeaderSize)
        return ParseResult::BadLength;
    out.header = h;
    out.code = LoadU32(data + 40);
    out.sequence = LoadU32(data + kRequestSequenceOffset);
    out.instance = data[48];
    out.args = data + kRequestHeaderSize;
    out.argLength = argLength;
    return ParseResult::Ok;
}

bool Reply::U32At(size_t offset, uint32_t& v) const
{
    if (!Has(offset, 4))
        return false;
    v = LoadU32(m_data + offset);
    return true;
}

bool Reply::F32At(size_t offset, float& v) const
{
    if (!Has(offset, 4))
        return false;
    v = LoadF32(m_data + offset);
    return true;
}

bool Reply::PropertyValue(const uint8_t*& value, uint32_t& length) const
{
    // DataLength reads the fixed part without a bounds check, so the reply must have come through
    // ParseReply. The data must reach offset 64 to hold the value length at 60: 12 data bytes end
    // at 68 and leave room for a value of up to 4.
    const size_t dataEnd = kReplyDataOffset + DataLength();
    if (dataEnd < kReplyValueOffset || dataEnd > m_size)
        return false;
    const uint32_t len = LoadU32(m_data + 60);
    if (len > dataEnd - kReplyValueOffset)
        return false;
    value = m_data + kReplyValueOffset;
    length = len;
    return true;
}

bool ReplySequence(const uint8_t* data, size_t size, uint32_t& sequence)
{
    // 44 bytes are just enough for the number at 40 to 43; nothing else in the datagram is
    // examined.
    if (data == nullptr || size < 44)
        return false;
    sequence = LoadU32(data + 40);
    return true;
}

ParseResult ParseReply(const uint8_t* data, size_t size, Reply& out)
{
    if (data == nullptr || size < kReplyDataOffset)
        return ParseResult::TooShort;
    if (LoadU32(data + kReplyDataLengthOffset) > size - kReplyDataOffset)
        return ParseResult::BadLength;
    // Stores only pointer and size; the Reply's accessors read the caller's buffer each time.
    out = Reply(data, size);
    return ParseResult::Ok;
}

Packet BuildReply(const Header& header, uint32_t sequence, uint32_t deviceStatus, const void* data,
                  uint32_t dataLength)
{
    Packet p(kReplyDataOffset + dataLength, 0);
    // Magic, format, generation and device id carry over from the given header; kind, sequence and
    // length are replaced. The sequence ends up at 16 and again at 40, where ReplySequence looks.
    Header h = header;
    h.kind = kKindRequest;
    h.sequence = sequence;
    h.length = static_cast<uint32_t>(p.size() - kHeaderSize);
    WriteHeader(p.data(), h);
    StoreU32(&p[40], sequence);
    StoreU32(&p[44], deviceStatus);
    StoreU32(&p[kReplyDataLengthOffset], dataLength);
    if (dataLength > 0)
        std::memcpy(&p[kReplyDataOffset], data, dataLength);
    return p;
}

Packet BuildBeacon(const BeaconFields& f, const Packet& records)
{
    // The records length field is written even without records, so the shortest beacon has 72
    // bytes and length 32, which still makes ParseBeacon read that field.
    Packet p(kBeaconRecordsOffset + records.size(), 0);
    Header h;
    h.magic = f.magic;
    h.kind = kKindBeacon;
    h.format = f.format;
    h.generation = f.generation;
    h.deviceId = f.deviceId;
    h.sequence = f.configCounter;
    h.length = static_cast<uint32_t>(p.size() - kHeaderSize);
    WriteHeader(p.data(), h);
    StoreU16(&p[40], f.typeCode);
    StoreIPv4(&p[56], f.address);
    StoreU16(&p[64], f.commandPort);
    p[66] = f.locate ? 1 : 0;
    StoreU32(&p[kBeaconRecordsLengthOffset], static_cast<uint32_t>(records.size()));
    if (!records.empty())
        std::memcpy(&p[kBeaconRecordsOffset], records.data(), records.size());
    return p;
}

Packet BuildDataChange(const Header& header, const Packet& records)
{
    Packet p(kDataChangeRecordsOffset + records.size(), 0);
    Header h = header;
    h.kind = kKindDataChange;
    // At least 16, so ParseDataChange reads the records length even when it is 0.
    h.length = static_cast<uint32_t>(p.size() - kHeaderSize);
    WriteHeader(p.data(), h);
    StoreU32(&p[52], static_cast<uint32_t>(records.size()));
    if (!records.empty())
        std::memcpy(&p[kDataChangeRecordsOffset], records.data(), records.size());
    return p;
}

}  // namespace IComm
