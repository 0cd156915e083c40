// Datagram layouts of the amplifier protocol: the common header, beacons,
// data-change packets, property records, requests and replies.
//
// Every multi-byte integer on the wire is little-endian, except IPv4
// addresses, which travel as their four octets in dotted order. In this
// code an IPv4 address is always a host-order u32 whose most significant
// byte is the first octet (192.168.0.1 is 0xC0A80001).
//
// All parsers take the bytes actually received and never read beyond them:
// a length or count field that points past the datagram makes it malformed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace IComm {

constexpr size_t kHeaderSize = 40;         // common header of every datagram
constexpr size_t kRequestHeaderSize = 60;  // request header, arguments follow
constexpr size_t kReplyDataOffset = 56;    // reply data starts here
constexpr size_t kReplyValueOffset = 64;   // a single value read starts here
constexpr size_t kBeaconRecordsOffset = 72;
constexpr size_t kDataChangeRecordsOffset = 56;
// A beacon's fields end with its locate byte: a beacon without records needs
// no more.
constexpr size_t kBeaconFieldsEnd = 67;
// The length fields from which a beacon's and a data-change packet's
// records are read.
constexpr uint32_t kBeaconRecordsFromLength = 32;
constexpr uint32_t kDataChangeRecordsFromLength = 16;
constexpr size_t kRecordHeaderSize = 12;
// Fields read and written at their place: a request's sequence number (its
// second copy, after the command code), a reply's data length and a
// beacon's records length.
constexpr size_t kRequestSequenceOffset = 44;
constexpr size_t kReplyDataLengthOffset = 48;
constexpr size_t kBeaconRecordsLengthOffset = 68;
constexpr size_t kMaxDatagram = 2048;  // receive buffers; longer is not handled

// The brand word "TOLM" as a little-endian u32, and the same four bytes in
// the other order. Amplifiers send either; requests echo what was learnt.
constexpr uint32_t kMagicTolm = 0x4D4C4F54;
constexpr uint32_t kMagicMlot = 0x544F4C4D;

constexpr uint16_t kKindBeacon = 0x4842;
constexpr uint16_t kKindDataChange = 0x4443;
constexpr uint16_t kKindRequest = 0x434D;

constexpr uint8_t kFormat = 1;
constexpr uint8_t kMinGeneration = 3;       // oldest generation accepted
constexpr uint8_t kRequestGeneration = 10;  // generation written into requests
constexpr uint8_t kNoInstance = 255;

// A datagram as a byte buffer (requests are built in one).
using Packet = std::vector<uint8_t>;
using PacketPtr = std::unique_ptr<Packet>;

// Little-endian access to raw bytes; the caller has checked the bounds.
inline uint16_t LoadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
inline uint32_t LoadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t LoadU64(const uint8_t* p)
{
    return uint64_t(LoadU32(p)) | uint64_t(LoadU32(p + 4)) << 32;
}
inline float LoadF32(const uint8_t* p)
{
    const uint32_t u = LoadU32(p);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// An IPv4 address stored as four octets in dotted order.
inline uint32_t LoadIPv4(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline void StoreU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreU32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void StoreU64(uint8_t* p, uint64_t v)
{
    StoreU32(p, static_cast<uint32_t>(v));
    StoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void StoreF32(uint8_t* p, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    StoreU32(p, u);
}
inline void StoreIPv4(uint8_t* p, uint32_t a)
{
    p[0] = static_cast<uint8_t>(a >> 24);
    p[1] = static_cast<uint8_t>(a >> 16);
    p[2] = static_cast<uint8_t>(a >> 8);
    p[3] = static_cast<uint8_t>(a);
}

// Why a datagram was not accepted.
enum class ParseResult {
    Ok,
    TooShort,       // fewer bytes than the layout's fixed part
    BadMagic,       // neither byte order of the brand word
    BadFormat,      // format byte is not 1
    OldGeneration,  // generation below 3
    WrongKind,      // not the kind the parser was asked for
    BadLength,      // a length field points beyond the bytes received
    BadRecords,     // the property records do not fit their area
};
const char* ParseResultText(ParseResult r);

struct Header {
    uint32_t magic = kMagicTolm;  // as received: either byte order
    uint16_t kind = 0;
    uint8_t format = kFormat;
    uint8_t generation = kRequestGeneration;
    uint64_t deviceId = 0;
    uint32_t sequence = 0;  // beacon: configuration counter
    uint32_t length = 0;    // bytes after the common header

    // (format << 8) | generation: selects record layouts.
    uint16_t ProtocolWord() const { return static_cast<uint16_t>(format << 8 | generation); }
};

// The listener's acceptance tests, in order: at least 40 bytes, a known
// magic, format 1, generation 3 or more. Fills the header on success.
ParseResult ParseHeader(const uint8_t* data, size_t size, Header& out);
// Writes the 40-byte common header.
void WriteHeader(uint8_t* p, const Header& h);

// One property record inside a beacon or a data-change packet.
struct PropertyRecord {
    uint32_t id = 0;
    uint32_t source = 0;  // client whose change this reports; 0 for none
    const uint8_t* value = nullptr;
    uint32_t length = 0;  // value bytes
};

// Walks the records of a record area. Every record lies wholly inside the
// area; a record that would run past it ends the walk and marks the area
// malformed.
class RecordReader {
public:
    RecordReader(const uint8_t* area, size_t size) : m_pos(area), m_end(area + size) {}
    bool Next(PropertyRecord& rec);
    bool Malformed() const { return m_malformed; }

private:
    const uint8_t* m_pos;
    const uint8_t* m_end;
    bool m_malformed = false;
};

// True when the area holds whole records and nothing else.
bool RecordsWellFormed(const uint8_t* area, size_t size);

// Appends one record to a packet being built.
void AppendRecord(Packet& p, uint32_t id, uint32_t source, const void* value, uint32_t length);

struct Beacon {
    Header header;
    uint16_t typeCode = 0;     // model code
    uint32_t address = 0;      // the amplifier's IPv4 address
    uint16_t commandPort = 0;  // where it accepts requests
    bool locate = false;
    const uint8_t* records = nullptr;
    uint32_t recordsLength = 0;

    // Records are decoded only when the length field is 32 or more.
    bool HasRecords() const { return header.length >= kBeaconRecordsFromLength && recordsLength > 0; }
};

// A beacon needs its fields up to the locate byte (67 bytes). Its records
// are read only when its length field is 32 or more: then the records
// length (offset 68) must have been received, and the record area must lie
// inside the datagram and hold whole records. With a smaller length field
// the beacon has no records, whatever follows.
ParseResult ParseBeacon(const uint8_t* data, size_t size, Beacon& out);

struct DataChange {
    Header header;
    const uint8_t* records = nullptr;
    uint32_t recordsLength = 0;

    // Decoded only when the length field is 16 or more.
    bool Decodable() const { return header.length >= kDataChangeRecordsFromLength; }
};

// A data-change packet whose length field is below 16 carries no records
// and needs only the common header; otherwise the records length (offset
// 52) and the record area are checked as for a beacon.
ParseResult ParseDataChange(const uint8_t* data, size_t size, DataChange& out);

// Model index (0..5) of a beacon's device type code; -1 for another code.
int ModelFromTypeCode(uint16_t code);
// The device type code of a model index; 0 for an unknown index.
uint16_t TypeCodeFromModel(int model);

// The request header: magic as learnt from the device, kind, format 1,
// generation 10, length a + 20, command code (group << 24 | id), instance
// and argument length a. The buffer is 60 + a zero-filled bytes; the two
// sequence fields are left 0 for the sender to write.
void FillRequestHeader(uint8_t* buf, uint32_t magic, uint8_t group, uint32_t id, uint8_t instance,
                       uint32_t argLength);
// A zero-filled request of 60 + a bytes with its header written.
PacketPtr NewRequest(uint32_t magic, uint8_t group, uint32_t id, uint8_t instance, uint32_t argLength);
// Writes the sequence number at both of its places (offsets 16 and 44).
void WriteSequence(uint8_t* request, uint32_t sequence);

inline uint32_t CommandCode(uint8_t group, uint32_t id)
{
    return uint32_t(group) << 24 | (id & 0xFFFFFF);
}

// A request as the amplifier sees it.
struct Request {
    Header header;
    uint32_t code = 0;
    uint32_t sequence = 0;  // offset 44
    uint8_t instance = 0;
    const uint8_t* args = nullptr;
    uint32_t argLength = 0;
};

// Needs the 60-byte header, the request kind and an argument length that
// fits the bytes received.
ParseResult ParseRequest(const uint8_t* data, size_t size, Request& out);

// A reply received on a device's socket.
class Reply {
public:
    Reply() = default;
    Reply(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    const uint8_t* Bytes() const { return m_data; }
    size_t Size() const { return m_size; }
    uint32_t Sequence() const { return LoadU32(m_data + 40); }
    uint32_t DeviceStatus() const { return LoadU32(m_data + 44); }
    uint32_t DataLength() const { return LoadU32(m_data + kReplyDataLengthOffset); }
    const uint8_t* Data() const { return m_data + kReplyDataOffset; }

    // Bounds-checked reads at offsets from the start of the datagram.
    bool U32At(size_t offset, uint32_t& v) const;
    bool F32At(size_t offset, float& v) const;
    bool Has(size_t offset, size_t count) const { return offset <= m_size && count <= m_size - offset; }

    // The value of a single-property read: its length at 60 and its bytes
    // from 64, both inside the reply's data.
    bool PropertyValue(const uint8_t*& value, uint32_t& length) const;

private:
    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
};

// The sequence number at offset 40; false for fewer than 44 bytes.
bool ReplySequence(const uint8_t* data, size_t size, uint32_t& sequence);
// A reply needs its 56-byte fixed part and a data length that fits.
ParseResult ParseReply(const uint8_t* data, size_t size, Reply& out);
// Builds a reply: common header (kind 0x434D), sequence, status and data.
Packet BuildReply(const Header& header, uint32_t sequence, uint32_t deviceStatus, const void* data,
                  uint32_t dataLength);

// Builders used by the simulated amplifier and the tests.
struct BeaconFields {
    uint32_t magic = kMagicTolm;
    uint8_t format = kFormat;
    uint8_t generation = 9;
    uint64_t deviceId = 0;
    uint32_t configCounter = 0;
    uint16_t typeCode = 0;
    uint32_t address = 0;
    uint16_t commandPort = 0;
    bool locate = false;
};
// `records` holds whole property records (AppendRecord).
Packet BuildBeacon(const BeaconFields& f, const Packet& records);
Packet BuildDataChange(const Header& header, const Packet& records);

}  // namespace IComm
