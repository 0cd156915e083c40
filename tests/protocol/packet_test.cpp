// Byte layouts of the amplifier protocol and the acceptance rules.
#include "protocol/command.h"
#include "protocol/packet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace IComm;

namespace {

// A datagram written byte by byte, independent of the builders under test.
struct Bytes {
    // Starts as n zero bytes, so each position a test does not write is 0 and the whole-datagram
    // comparisons with the builders also check their padding.
    std::vector<uint8_t> b;
    explicit Bytes(size_t n) : b(n, 0) {}
    // The setters take absolute offsets, do no bounds check and return the object, so later calls
    // in a chain can overwrite earlier fields.
    Bytes& u8(size_t at, uint8_t v)
    {
        b[at] = v;
        return *this;
    }
    Bytes& u16(size_t at, uint16_t v)
    {
        b[at] = v & 0xFF;
        b[at + 1] = v >> 8;
        return *this;
    }
    // Lowest byte first: 0x2060 is stored as 60 20 00 00.
    Bytes& u32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return *this;
    }
    // Copies the characters without the terminating zero, so the four magic letters leave the kind
    // at offset 4 untouched.
    Bytes& text(size_t at, const char* s)
    {
        std::memcpy(&b[at], s, std::strlen(s));
        return *this;
    }
    // Offset 20 receives the number of bytes after the 40-byte common header, so a 72-byte beacon
    // gets 32. The buffer must hold at least 40 bytes, or the subtraction wraps. Tests that need a
    // wrong length overwrite offset 20 afterwards.
    Bytes& header(const char* magic, uint16_t kind, uint8_t format, uint8_t generation)
    {
        return text(0, magic)
            .u16(4, kind)
            .u8(6, format)
            .u8(7, generation)
            .u32(20, static_cast<uint32_t>(b.size() - 40));
    }
};

TEST(PacketHeader, AcceptanceTable)
{
    struct Case {
        const char* what;
        size_t size;
        const char* magic;
        uint8_t format, generation;
        ParseResult expected;
    };
    // Either byte order of the magic is accepted, but not another letter or case. The format must
    // be exactly 1, while the generation has only a lower bound of 3, tested on both sides with 2
    // and 3.
    const Case cases[] = {
        {"39 bytes", 39, "TOLM", 1, 3, ParseResult::TooShort},
        {"40 bytes, generation 3", 40, "TOLM", 1, 3, ParseResult::Ok},
        {"reversed magic", 40, "MLOT", 1, 9, ParseResult::Ok},
        {"other magic", 40, "TOLL", 1, 9, ParseResult::BadMagic},
        {"lower-case magic", 40, "tolm", 1, 9, ParseResult::BadMagic},
        {"format 0", 40, "TOLM", 0, 9, ParseResult::BadFormat},
        {"format 2", 40, "TOLM", 2, 9, ParseResult::BadFormat},
        {"generation 2", 40, "TOLM", 1, 2, ParseResult::OldGeneration},
        {"generation 255", 40, "TOLM", 1, 255, ParseResult::Ok},
    };
    for (const Case& c : cases) {
        // The buffer has at least 40 bytes because header() writes up to offset 23 and subtracts
        // 40 from the size. The 39-byte case is made by passing the smaller size to the parser.
        Bytes d(std::max<size_t>(c.size, 40));
        d.header(c.magic, kKindBeacon, c.format, c.generation).u32(8, 0xABCD).u32(12, 0x12);
        Header h;
        EXPECT_EQ(ParseHeader(d.b.data(), c.size, h), c.expected) << c.what;
        if (c.expected == ParseResult::Ok) {
            // The id is 64 bits from two little-endian words: 0xABCD at offset 8 is the low half
            // and 0x12 at offset 12 the high half.
            EXPECT_EQ(h.deviceId, 0x000000120000ABCDull) << c.what;
            // Format in the high byte, generation in the low one: generation 3 gives 0x103.
            EXPECT_EQ(h.ProtocolWord(), 0x100 | c.generation) << c.what;
        }
    }
    Header h;
    // A null pointer is reported as too short even though the size given would be enough.
    EXPECT_EQ(ParseHeader(nullptr, 100, h), ParseResult::TooShort);
}

TEST(PacketHeader, MagicIsKeptInTheOrderReceived)
{
    Bytes d(40);
    d.header("MLOT", kKindDataChange, 1, 4);
    Header h;
    ASSERT_EQ(ParseHeader(d.b.data(), 40, h), ParseResult::Ok);
    EXPECT_EQ(h.magic, kMagicMlot);
    // A request echoes exactly those four bytes.
    PacketPtr r = NewRequest(h.magic, 2, 3, 0, 4);
    EXPECT_EQ(std::memcmp(r->data(), "MLOT", 4), 0);
    r = NewRequest(kMagicTolm, 2, 3, 0, 4);
    EXPECT_EQ(std::memcmp(r->data(), "TOLM", 4), 0);
}

TEST(PacketRequest, LayoutWithTwelveArgumentBytes)
{
    PacketPtr p = NewRequest(kMagicTolm, 2, 2, 255, 12);
    // 60 fixed bytes plus 12 argument bytes. The length at offset 20 leaves out the common header:
    // 72 - 40 = 32.
    ASSERT_EQ(p->size(), 72u);
    const uint8_t* b = p->data();
    EXPECT_EQ(std::memcmp(b, "TOLM", 4), 0);
    EXPECT_EQ(b[4], 0x4D);  // kind 0x434D, little-endian
    EXPECT_EQ(b[5], 0x43);
    EXPECT_EQ(b[6], 1);
    EXPECT_EQ(b[7], 10);
    EXPECT_EQ(LoadU64(b + 8), 0u);
    EXPECT_EQ(LoadU32(b + 20), 32u);
    // The first id argument fills the top byte of the command code and the second the lower three:
    // 2 and 2 give 0x02000002.
    EXPECT_EQ(LoadU32(b + 40), 0x02000002u);
    EXPECT_EQ(b[48], 255);
    EXPECT_EQ(LoadU32(b + 52), 12u);
    // Samples of the bytes that must stay 0: unused header fields, the padding after the byte at
    // 48, the gap between argument length and arguments, and the first and last argument byte.
    for (size_t i : {24u, 30u, 39u, 49u, 50u, 51u, 56u, 59u, 60u, 71u})
        EXPECT_EQ(b[i], 0) << i;

    // One call stores the number twice, in the common header at 16 and in the request's own part
    // at 44; both have to agree.
    WriteSequence(p->data(), 0x01020304);
    EXPECT_EQ(LoadU32(b + 16), 0x01020304u);
    EXPECT_EQ(LoadU32(b + 44), 0x01020304u);

    // The command code keeps the low 24 bits of the id.
    p = NewRequest(kMagicTolm, 0x80, 0x12345678, 0, 0);
    // 0x12345678 loses its top byte 0x12, and 0x80 takes that place.
    EXPECT_EQ(LoadU32(p->data() + 40), 0x80345678u);
    EXPECT_EQ(p->size(), 60u);
    EXPECT_EQ(LoadU32(p->data() + 20), 20u);

    Request req;
    ASSERT_EQ(ParseRequest(p->data(), p->size(), req), ParseResult::Ok);
    EXPECT_EQ(req.code, 0x80345678u);
    (*p)[52] = 1;  // argument length beyond the datagram
    // The datagram ends at byte 60, where arguments would begin, so even one claimed byte is too
    // many.
    EXPECT_EQ(ParseRequest(p->data(), p->size(), req), ParseResult::BadLength);
}

// recordsLength is the length the beacon claims and recordBytes the room really added after the 72
// fixed bytes. Keeping them apart lets a test make the two disagree. The record area itself is
// left zero for the caller to fill.
Bytes BeaconBytes(uint32_t recordsLength, size_t recordBytes)
{
    Bytes d(72 + recordBytes);
    d.header("TOLM", kKindBeacon, 1, 7)
        .u32(8, 0x1F)
        .u32(16, 77)
        .u16(40, 256)
        .u8(56, 192)
        .u8(57, 168)
        .u8(58, 0)
        .u8(59, 7)
        .u16(64, 4321)
        .u8(66, 1)
        .u32(68, recordsLength);
    return d;
}

TEST(PacketBeacon, FieldsAndRecords)
{
    // Two records: id 0x2060 with a float, id 0x0002 with 4 text bytes.
    Bytes d = BeaconBytes(16 + 16, 32);
    // A record is 12 bytes of id, source and value length, followed by the value; with 4 value
    // bytes each takes 16, so the second one starts at 88. The source is stored most significant
    // byte first, unlike the other words. 0x3F800000 is 1.0f.
    d.u32(72, 0x2060).u8(76, 10).u8(77, 0).u8(78, 0).u8(79, 2).u32(80, 4).u32(84, 0x3F800000);
    // Each letter is followed by a zero byte, so two letters fill the 4 value bytes.
    d.u32(88, 0x0002).u32(96, 4).u8(100, 'H').u8(102, 'i');
    Beacon b;
    ASSERT_EQ(ParseBeacon(d.b.data(), d.b.size(), b), ParseResult::Ok);
    EXPECT_EQ(b.header.deviceId, 0x1Fu);
    EXPECT_EQ(b.header.sequence, 77u);  // configuration counter
    EXPECT_EQ(b.typeCode, 256);
    EXPECT_EQ(ModelFromTypeCode(b.typeCode), 5);
    EXPECT_EQ(b.address, 0xC0A80007u);
    EXPECT_EQ(b.commandPort, 4321);
    EXPECT_TRUE(b.locate);
    EXPECT_TRUE(b.HasRecords());

    RecordReader reader(b.records, b.recordsLength);
    PropertyRecord r;
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.id, 0x2060u);
    EXPECT_EQ(r.source, 0x0A000002u);
    EXPECT_EQ(r.length, 4u);
    EXPECT_FLOAT_EQ(LoadF32(r.value), 1.0f);
    ASSERT_TRUE(reader.Next(r));
    EXPECT_EQ(r.id, 2u);
    EXPECT_EQ(r.value[0], 'H');
    // Next() also returns false on a broken record, so Malformed() is needed to tell a proper end
    // from a damaged area.
    EXPECT_FALSE(reader.Next(r));
    EXPECT_FALSE(reader.Malformed());

    // The builder writes the same layout.
    BeaconFields f;
    f.generation = 7;
    f.deviceId = 0x1F;
    f.configCounter = 77;
    f.typeCode = 256;
    f.address = 0xC0A80007;
    f.commandPort = 4321;
    f.locate = true;
    Packet records(d.b.begin() + 72, d.b.end());
    // Compares every byte, including the length at offset 20 and the bytes no field sets.
    EXPECT_EQ(BuildBeacon(f, records), d.b);
}

TEST(PacketBeacon, LengthsAreCheckedAgainstTheBytesReceived)
{
    struct Case {
        const char* what;
        uint32_t recordsLength;
        size_t recordBytes;
        uint32_t valueLength;
        size_t received;
        ParseResult expected;
    };
    // The claimed lengths are checked from the outside in: the record area against the datagram
    // (BadLength), then each record against the area (BadRecords). A value of 5 needs 12 + 5 = 17
    // bytes in an area of 16. The huge length plus 12 would wrap to 4 in 32 bits, so a check by
    // plain 32-bit addition would let it through.
    const Case cases[] = {
        {"no records", 0, 0, 0, 72, ParseResult::Ok},
        {"records length cut", 0, 0, 0, 71, ParseResult::TooShort},
        {"records length beyond the datagram", 64, 16, 4, 88, ParseResult::BadLength},
        {"value length beyond the area", 16, 16, 5, 88, ParseResult::BadRecords},
        {"huge value length", 16, 16, 0xFFFFFFF8u, 88, ParseResult::BadRecords},
        {"partial record header", 8, 8, 0, 80, ParseResult::BadRecords},
        {"datagram cut inside the records", 16, 16, 4, 80, ParseResult::BadLength},
    };
    for (const Case& c : cases) {
        Bytes d = BeaconBytes(c.recordsLength, c.recordBytes);
        // With 8 record bytes the buffer ends at 80, so writing the value length there would run
        // past it.
        if (c.recordBytes >= 12)
            d.u32(72, 0x2060).u32(80, c.valueLength);
        Beacon b;
        // The parser gets the received size, which can be smaller than the buffer; bytes after it
        // exist in memory but must not count.
        EXPECT_EQ(ParseBeacon(d.b.data(), c.received, b), c.expected) << c.what;
    }
    // A beacon whose length field is below 32 has no records: it needs its
    // fields up to the locate byte only, and what follows is not read.
    const struct {
        const char* what;
        size_t received;
        uint32_t lengthField;
        uint32_t recordsLength;
        ParseResult expected;
    } short_cases[] = {
        {"ends after the locate byte", 67, 27, 0, ParseResult::Ok},
        {"cut before the locate byte", 66, 26, 0, ParseResult::TooShort},
        {"length field 31, records length beyond", 72, 31, 0xFFFF, ParseResult::Ok},
        {"length field 32, records length cut", 70, 32, 0, ParseResult::TooShort},
    };
    for (const auto& c : short_cases) {
        Bytes d = BeaconBytes(c.recordsLength, 0);
        // Replaces the 32 that header() stored. The locate byte is at offset 66, so 67 bytes are
        // the least that parse. With 31 the 0xFFFF at offset 68 is ignored, while 32 makes that
        // word required, and 70 received bytes cut it in half.
        d.u32(20, c.lengthField);
        Beacon b;
        ASSERT_EQ(ParseBeacon(d.b.data(), c.received, b), c.expected) << c.what;
        if (c.expected == ParseResult::Ok) {
            EXPECT_FALSE(b.HasRecords()) << c.what;
            EXPECT_EQ(b.recordsLength, 0u) << c.what;
            EXPECT_EQ(b.commandPort, 4321) << c.what;
            EXPECT_TRUE(b.locate) << c.what;
        }
    }
    Bytes d = BeaconBytes(0, 0);
    Beacon b;
    ASSERT_EQ(ParseBeacon(d.b.data(), d.b.size(), b), ParseResult::Ok);
    EXPECT_FALSE(b.HasRecords());
    DataChange dc;
    // The same bytes are a valid beacon and long enough for a data change, so only the kind can
    // cause the refusal.
    EXPECT_EQ(ParseDataChange(d.b.data(), d.b.size(), dc), ParseResult::WrongKind);
}

TEST(PacketDataChange, RecordsAndLengthGate)
{
    Bytes d(56 + 16);
    // The records length is at offset 52 and the records begin at 56, after 16 bytes of the
    // message's own fields.
    d.header("TOLM", kKindDataChange, 1, 8).u32(8, 5).u32(52, 16);
    d.u32(56, 0x2064).u32(64, 4).u32(68, 1);
    DataChange dc;
    ASSERT_EQ(ParseDataChange(d.b.data(), d.b.size(), dc), ParseResult::Ok);
    EXPECT_TRUE(dc.Decodable());
    EXPECT_EQ(dc.recordsLength, 16u);
    EXPECT_TRUE(RecordsWellFormed(dc.records, dc.recordsLength));

    Header h;
    h.deviceId = 5;
    h.generation = 8;
    Packet recs;
    const uint32_t one = 1;
    AppendRecord(recs, 0x2064, 0, &one, 4);
    // Only id and generation are set in h, so the match also relies on a default Header giving the
    // TOLM magic and zeros elsewhere.
    EXPECT_EQ(BuildDataChange(h, recs), d.b);

    d.u32(20, 15);  // length field below 16: not decoded
    ASSERT_EQ(ParseDataChange(d.b.data(), d.b.size(), dc), ParseResult::Ok);
    EXPECT_FALSE(dc.Decodable());

    // One byte more than the 16 present. It does no harm while the length field is 15, because the
    // records length then counts as absent; raising the field to 16 makes the same datagram fail.
    d.u32(52, 17);
    EXPECT_EQ(ParseDataChange(d.b.data(), d.b.size(), dc), ParseResult::Ok);  // not read
    d.u32(20, 16);
    EXPECT_EQ(ParseDataChange(d.b.data(), d.b.size(), dc), ParseResult::BadLength);
    EXPECT_EQ(ParseDataChange(d.b.data(), 55, dc), ParseResult::TooShort);

    // Without records it may end after the common header.
    Bytes bare(40);
    bare.header("TOLM", kKindDataChange, 1, 8);
    ASSERT_EQ(ParseDataChange(bare.b.data(), bare.b.size(), dc), ParseResult::Ok);
    EXPECT_FALSE(dc.Decodable());
    EXPECT_EQ(dc.recordsLength, 0u);
}

TEST(PacketReply, FieldsAndBounds)
{
    Header h;
    const uint8_t value[] = {0x20, 0x7C, 0, 0, 4, 0, 0, 0, 0x00, 0x00, 0xAC, 0x41};  // id, len, 21.5f
    Packet p = BuildReply(h, 41, 0, value, sizeof value);
    // 56 fixed bytes hold the sequence at 40, the status at 44 and the data length at 48; the data
    // starts at 56.
    ASSERT_EQ(p.size(), 56u + 12u);
    EXPECT_EQ(LoadU32(&p[40]), 41u);
    EXPECT_EQ(LoadU32(&p[44]), 0u);
    EXPECT_EQ(LoadU32(&p[48]), 12u);

    Reply r;
    ASSERT_EQ(ParseReply(p.data(), p.size(), r), ParseResult::Ok);
    const uint8_t* v = nullptr;
    uint32_t len = 0;
    ASSERT_TRUE(r.PropertyValue(v, len));
    EXPECT_EQ(len, 4u);
    EXPECT_FLOAT_EQ(LoadF32(v), 21.5f);
    float f = 0;
    // The offset counts from the start of the datagram: 56 plus 8 bytes of id and length is 64. A
    // float there ends exactly at 68, while one at 65 would need a 69th byte.
    EXPECT_TRUE(r.F32At(64, f));
    EXPECT_FALSE(r.F32At(65, f));

    // The reply still parses because its data length of 12 is right; the inner value length is
    // checked only by PropertyValue().
    StoreU32(&p[60], 5);  // value length beyond the data
    ASSERT_EQ(ParseReply(p.data(), p.size(), r), ParseResult::Ok);
    EXPECT_FALSE(r.PropertyValue(v, len));

    StoreU32(&p[48], 13);  // data length beyond the datagram
    EXPECT_EQ(ParseReply(p.data(), p.size(), r), ParseResult::BadLength);
    EXPECT_EQ(ParseReply(p.data(), 55, r), ParseResult::TooShort);
    uint32_t seq = 0;
    // The sequence ends at byte 44, so it can be read from a reply that ParseReply() refuses as
    // too short.
    EXPECT_TRUE(ReplySequence(p.data(), 44, seq));
    EXPECT_EQ(seq, 41u);
    EXPECT_FALSE(ReplySequence(p.data(), 43, seq));
}

TEST(PacketModels, TypeCodeTable)
{
    // Pairs of type code and model index. The order differs between the two, as code 5 is model 3
    // and code 4 is model 4, so neither can be computed from the other. -1 marks an unknown code
    // and is left out of the reverse check.
    const int codes[][2] = {{2, 0}, {1, 1}, {3, 2}, {5, 3}, {4, 4}, {256, 5}, {6, -1}, {0, -1}};
    for (const auto& c : codes) {
        EXPECT_EQ(ModelFromTypeCode(static_cast<uint16_t>(c[0])), c[1]) << c[0];
        if (c[1] >= 0) {
            EXPECT_EQ(TypeCodeFromModel(c[1]), c[0]);
        }
    }
    // An unknown model gives 0, which is itself no valid type code.
    EXPECT_EQ(TypeCodeFromModel(6), 0);
}

TEST(StatusTexts, BothTables)
{
    EXPECT_EQ(CommStatusText(0), "Success");
    EXPECT_EQ(CommStatusText(1), "Command ignored");
    EXPECT_EQ(CommStatusText(3), "Timeout on reply");
    EXPECT_EQ(CommStatusText(5), "Exception");
    EXPECT_EQ(CommStatusText(6), "Unknown communication status!");
    EXPECT_EQ(CommStatusText(-1), "Unknown communication status!");
    EXPECT_EQ(DeviceStatusText(0), "Ok");
    EXPECT_EQ(DeviceStatusText(6), "Setup error");
    EXPECT_EQ(DeviceStatusText(11), "Busy");
    EXPECT_EQ(DeviceStatusText(12), "Unknown status value (12)");
    EXPECT_EQ(DeviceStatusText(0xFFFF0000), "Network layer error");
    EXPECT_EQ(DeviceStatusText(0xFFFF0003), "Receive timeout");
    EXPECT_EQ(DeviceStatusText(0xFFFF0004), "Send wrong arg");
    // Unknown values are printed as signed numbers: 0xFFFF0005 is 5 - 65536 = -65531.
    EXPECT_EQ(DeviceStatusText(0xFFFF0005), "Unknown status value (-65531)");
    EXPECT_EQ(DeviceStatusText(0xFFFFFFFF), "Unknown status value (-1)");
}

}  // namespace
