/*
 * Checks the Smaart wire format in memory, with no socket or analyser: requests are encoded and
 * read back at fixed byte offsets, and hand-built replies are decoded. Replies come from the
 * shared byte builders, whose stated lengths and counts can be made to disagree with the real
 * ones, so malformed input is covered beside the good. Most decoding tests walk a table of cases,
 * each traced by its name or its input. The tests share no objects; the one that changes the
 * process locale puts "C" back before it ends.
 */
#include "analyser/smaartwire.h"

#include "gum/comma_locale.h"
#include "tests/analyser/smaartreplies.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace analyser::smaart;
using namespace smaarttest;

// Every word is read back little-endian. The word at offset 4 counts what follows the first 8
// bytes, so a request without text is 32 bytes long and states 24. The code stands at 20 and the
// text length at 28.
TEST(SmaartWire, RequestLayout)
{
    Request hello;
    ASSERT_TRUE(hello.Set(2, wxString()));
    hello.Stamp(0);
    EXPECT_EQ(hello.Size(), 32u);
    EXPECT_EQ(ReadU32(hello.Data() + 4), 24u);
    EXPECT_EQ(ReadU32(hello.Data() + 20), 2u);
    EXPECT_EQ(ReadU32(hello.Data() + 28), 0u);
    const uint8_t magic[] = {0x6D, 0x61, 0x64, 0x41};
    EXPECT_EQ(std::memcmp(hello.Data(), magic, 4), 0);
    EXPECT_EQ(ReadU32(hello.Data() + 8), 1u);
    EXPECT_EQ(ReadU32(hello.Data() + 12), 1u);

    // "Type:0" is 6 characters plus the NUL, so the text length is 7, the size 32 + 7 = 39 and the
    // stated length 39 - 8 = 31. The stamp lands at offset 16.
    Request type;
    ASSERT_TRUE(type.Set(100, "Type:0"));
    type.Stamp(7);
    EXPECT_EQ(type.Size(), 39u);
    EXPECT_EQ(ReadU32(type.Data() + 4), 31u);
    EXPECT_EQ(ReadU32(type.Data() + 16), 7u);
    EXPECT_EQ(ReadU32(type.Data() + 28), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(type.Data() + 32)), "Type:0");

    // Windows-1252 both ways; a character it lacks goes as "?".
    Request names;
    ASSERT_TRUE(names.Set(101, wxString::FromUTF8("Group:Caf\xC3\xA9 \xE2\x82\xAC \xE2\x99\xAA")));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(names.Data() + 32)), "Group:Caf\xE9 \x80 ?");
    // Byte 0x81 has no character in Windows-1252 and decodes to U+FFFD, while 0x80 is the euro
    // sign.
    EXPECT_EQ(FromCp1252("Caf\xE9 \x80\x81"), wxString::FromUTF8("Caf\xC3\xA9 \xE2\x82\xAC\xEF\xBF\xBD"));

    // The text area holds 991 characters and the NUL; more is refused and
    // the request stays as it was.
    Request full;
    // 991 characters and the NUL fill 992 bytes, which makes the largest request 32 + 992 = 1024
    // bytes.
    EXPECT_TRUE(full.Set(300, wxString('x', 991)));
    EXPECT_EQ(full.Size(), 32u + 992u);
    EXPECT_FALSE(full.Set(300, wxString('x', 992)));
    EXPECT_EQ(full.Size(), 32u + 992u);
    EXPECT_EQ(full.Code(), 300u);
}

TEST(SmaartWire, AnswersAndReplyHeaders)
{
    uint8_t b[8];
    uint16_t port = 0;
    WriteU32(b, kAnnounceMagic);
    WriteU32(b + 4, 0xABCD1234);
    EXPECT_TRUE(ParseAnswer(b, port));
    EXPECT_EQ(port, 0x1234) << "the low half of the second word";
    WriteU32(b, 0x676E6970);
    EXPECT_FALSE(ParseAnswer(b, port));

    uint32_t length = 0;
    WriteU32(b, kRequestMagic);
    WriteU32(b + 4, 40);
    EXPECT_EQ(ParseReplyHeader(b, length), kSuccess);
    EXPECT_EQ(length, 40u);
    // A length over the limit is refused from the 8-byte header alone, before a body of that size
    // would have to be read.
    WriteU32(b + 4, kMaxBodySize + 1);
    EXPECT_EQ(ParseReplyHeader(b, length), kReceiveError);
    WriteU32(b, 0x6D616441);  // the magic's bytes in the other order
    WriteU32(b + 4, 40);
    EXPECT_EQ(ParseReplyHeader(b, length), kReceiveError);
}

TEST(SmaartWire, ReplyBodies)
{
    // The text starts at byte 24 of a body: 16 bytes of head, then the status and the text length.
    // Whatever lies beyond the stated text length counts as data, so "Ver:12345" with a stated
    // length of 5 reads as "Ver:1" and leaves the 4 bytes "2345". A stated length beyond the body
    // is cut to what is there.
    struct Case {
        const char* name;
        std::vector<uint8_t> body;
        // An absent key and a key without a value both read as an empty string, so an empty value
        // here stands for either.
        std::vector<std::pair<const char*, const char*>> expect;  // key, value
        bool hasData;
        std::size_t dataSize;
    };
    const Case cases[] = {
        {"40 bytes, text length 16: no data",
         Body(0, 16, std::string("Version:8.5.1\0\0\0", 16)),
         {{"Version", "8.5.1"}},
         false,
         0},
        {"41 bytes: one data byte", Body(0, 16, std::string("Version:8.5.1\0\0\0", 16) + "Z"), {}, true, 1},
        {"first value wins, empty lines dropped",
         BodyText("State:1\nAvg:5\n\nAvg:7"),
         {{"State", "1"}, {"Avg", "5"}, {"Delay", ""}},
         false,
         0},
        {"text after a second colon is ignored", BodyText("Key:a:b"), {{"Key", "a"}}, false, 0},
        {"nothing after the only colon", BodyText("Key:\nOther"), {{"Key", ""}, {"Other", ""}}, false, 0},
        {"text without NUL ends at the body", Body(0, 500, "Ver:12"), {{"Ver", "12"}}, false, 0},
        {"text ends at its stated length", Body(0, 5, "Ver:12345"), {{"Ver", "1"}}, true, 4},
        {"no text", Body(0, 0, ""), {{"State", ""}}, false, 0},
        {"a body shorter than its head", std::vector<uint8_t>(10, 0), {{"State", ""}}, false, 0},
        {"Windows-1252 text", BodyText("Name:Caf\xE9"), {{"Name", "Caf\xC3\xA9"}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmaartReply reply(c.body.data(), c.body.size());
        for (const auto& [key, value] : c.expect)
            EXPECT_EQ(reply.Get(key), wxString::FromUTF8(value)) << key;
        EXPECT_EQ(reply.HasData(), c.hasData);
        EXPECT_EQ(reply.DataSize(), c.dataSize);
    }
    const std::vector<uint8_t> refused = Body(3, 0, "");
    EXPECT_EQ(SmaartReply(refused.data(), refused.size()).Status(), 3u);
    // The status occupies bytes 16 to 19, which a 10-byte body does not reach; it must not pass
    // for status 0, which means success.
    EXPECT_NE(SmaartReply(refused.data(), 10).Status(), 0u) << "too short reads as refused";
}

TEST(SmaartWire, MemberLists)
{
    // Only parts enclosed in quotes become items. An unquoted or empty part is dropped, but a
    // quoted empty one stays as an empty item. The split at commas ignores quotes, so "x,y" falls
    // into two halves with one quote each and gives nothing. A lone quote does not count as both
    // the opening and the closing one.
    struct Case {
        const char* value;
        std::vector<const char*> items;
    };
    const Case cases[] = {
        {"\"A\",\"B C\",,\"\"", {"A", "B C", ""}},
        {"\"x,y\"", {}},
        {"", {}},
        {"\"", {}},
        {"A,\"B\",\"C", {"B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const auto items = ParseMemberList(c.value);
        // Must stop the test on a mismatch, since the loop below indexes the expected items by the
        // parsed count.
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(items[i], c.items[i]);
    }
}

// The whole-text parsers refuse trailing characters and empty text; the leading-number parser
// skips spaces in front and ignores a unit behind, but still needs a number to start with.
TEST(SmaartWire, ReplyNumbers)
{
    EXPECT_EQ(ParseWholeInt("5"), 5);
    EXPECT_FALSE(ParseWholeInt("5x"));
    EXPECT_FALSE(ParseWholeInt(""));
    EXPECT_EQ(ParseWholeNumber("100"), 100.0);
    EXPECT_FALSE(ParseWholeNumber("100 dB"));
    EXPECT_EQ(ParseLeadingNumber("  2.5 ms"), 2.5);
    EXPECT_EQ(ParseLeadingNumber("-0.25"), -0.25);
    EXPECT_FALSE(ParseLeadingNumber("ms"));
}

TEST(SmaartWire, DelayTextIgnoresTheLocale)
{
    // The checks run whether or not such a locale was found; the result only decides whether the
    // test reports itself as skipped at the end.
    const bool comma = gum::testing::UseCommaDecimalLocale();
    EXPECT_EQ(FormatDelay(2.5), "2.500");
    EXPECT_EQ(FormatDelay(-0.25), "-0.250");
    // Rounding to three decimals carries into the whole part: 1999.6 thousandths become 2000.
    EXPECT_EQ(FormatDelay(1.9996), "2.000");
    EXPECT_EQ(FormatDelay(0.0), "0.000");
    // A delay beyond what a whole count of microseconds holds (an analyser's
    // "Delay:1e30") is sent as the largest one, not as an overflow.
    EXPECT_EQ(FormatDelay(1e30), "1000000000000.000");
    EXPECT_EQ(FormatDelay(-3.4e38), "-1000000000000.000");
    // Infinity is not limited to the largest delay like the huge finite values above, but sent as
    // zero.
    EXPECT_EQ(FormatDelay(std::numeric_limits<double>::infinity()), "0.000");
    EXPECT_EQ(ParseLeadingNumber("2.5"), 2.5);
    // The locale belongs to the whole process, so it is put back before the skip below can leave
    // the test.
    std::setlocale(LC_NUMERIC, "C");
    if (!comma)
        GTEST_SKIP() << "no comma-decimal locale here; checked under C only";
}

TEST(SmaartWire, TransferData)
{
    const std::vector<float> freq = {5, 8, 100, 20000, 24001, 30000};
    // Block ids are 1 for frequency, 2 for magnitude, 4 for phase and 8 for coherence. Phase
    // arrives in degrees and leaves in radians (90 becomes 1.5707963); coherence arrives as a
    // fraction and leaves in percent (0.5 becomes 50). A missing magnitude or phase block gives
    // zeros, a missing coherence block 100.
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        // A magnitude above this threshold is kept but gets coherence 0: with 100, the value 120
        // gives 0 and 99 gives 100.
        std::optional<double> invalid;
        bool usable;
        std::vector<float> frequency, magnitude, phase, coherence;
    };
    // The frequency block decides which indices survive, and the other blocks are cut at the same
    // ones: of the six frequencies only indices 2 and 3 remain, so magnitudes 1 to 6 become 3 and
    // 4. A block of another length than the frequencies could not be matched up, and the whole
    // reply is refused.
    const Case cases[] = {
        {"cuts below 10 Hz and above 24 kHz in every block",
         Blocks({{1, freq}, {2, {1, 2, 3, 4, 5, 6}}, {4, {0, 0, 90, -45, 0, 0}}, {8, {1, 1, 0.5f, 1, 1, 1}}}),
         std::nullopt,
         true,
         {100, 20000},
         {3, 4},
         {1.5707963f, -0.78539816f},
         {50, 100}},
        {"invalid threshold",
         Blocks({{1, freq}, {2, {0, 0, 120, 99, 0, 0}}}),
         100.0,
         true,
         {100, 20000},
         {120, 99},
         {0, 0},
         {0, 100}},
        {"only a frequency block",
         Blocks({{1, {100, 200}}}),
         std::nullopt,
         true,
         {100, 200},
         {0, 0},
         {0, 0},
         {100, 100}},
        {"unknown blocks skipped",
         Blocks({{16, {9, 9}}, {1, {100, 200}}}),
         std::nullopt,
         true,
         {100, 200},
         {0, 0},
         {0, 0},
         {100, 100}},
        {"no frequency block", Blocks({{2, {1, 2}}}), std::nullopt, false, {}, {}, {}, {}},
        {"five blocks",
         Blocks({{1, {100}}, {2, {1}}, {2, {1}}, {4, {1}}, {8, {1}}}),
         std::nullopt,
         false,
         {},
         {},
         {},
         {}},
        {"no block", Blocks({}), std::nullopt, false, {}, {}, {}, {}},
        {"all below 10 Hz", Blocks({{1, {1, 2, 9.9f}}}), std::nullopt, false, {}, {}, {}, {}},
        {"all above 24 kHz", Blocks({{1, {24001, 30000}}}), std::nullopt, false, {}, {}, {}, {}},
        {"a block shorter than the frequencies",
         Blocks({{1, {100, 200}}, {2, {1}}}),
         std::nullopt,
         false,
         {},
         {},
         {},
         {}},
        {"a block longer than the frequencies",
         Blocks({{1, {100, 200}}, {8, {1, 1, 1}}}),
         std::nullopt,
         false,
         {},
         {},
         {},
         {}},
        {"a byte length not whole floats",
         Blocks({{1, {100, 200}, -1}}),
         std::nullopt,
         false,
         {},
         {},
         {},
         {}},
        {"a block past the data", Blocks({{1, {100, 200}, 4}}), std::nullopt, false, {}, {}, {}, {}},
        {"more blocks counted than sent", Blocks({{1, {100, 200}}}, 1), std::nullopt, false, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = DecodeTransfer(c.data.data(), c.data.size(), c.invalid);
        ASSERT_EQ(out.has_value(), c.usable);
        // Refused cases have no result to compare, and dereferencing the empty optional would be
        // undefined.
        if (!out)
            continue;
        EXPECT_EQ(out->frequency, c.frequency);
        EXPECT_EQ(out->magnitude, c.magnitude);
        ASSERT_EQ(out->phase.size(), c.phase.size());
        for (std::size_t i = 0; i < c.phase.size(); ++i)
            EXPECT_NEAR(out->phase[i], c.phase[i], 1e-6);
        EXPECT_EQ(out->coherence, c.coherence);
    }
    EXPECT_FALSE(DecodeTransfer(nullptr, 0, std::nullopt));
}

TEST(SmaartWire, SpectrumData)
{
    // The magnitude block comes first here: blocks are told apart by id, not by position.
    const auto two = Blocks({{2, {-40, -50}}, {1, {100, 200}}});
    const auto out = DecodeSpectrum(two.data(), two.size());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->frequency, (std::vector<float>{100, 200}));
    EXPECT_EQ(out->magnitude, (std::vector<float>{-40, -50}));

    // Id 7 is skipped and its differing length does no harm. Unlike the transfer decoder, no zeros
    // are filled in for the magnitudes.
    const auto other = Blocks({{1, {100, 200}}, {7, {1}}});
    const auto partial = DecodeSpectrum(other.data(), other.size());
    ASSERT_TRUE(partial);
    EXPECT_TRUE(partial->magnitude.empty()) << "a missing block leaves its vector empty";

    // Refused in turn: three blocks, a single block, a second block stating 12 bytes where 4
    // follow, and 2 bytes that cannot hold the 4-byte count.
    for (const auto& bad : {Blocks({{1, {1}}, {2, {1}}, {2, {1}}}), Blocks({{1, {1}}}),
                            Blocks({{1, {1}}, {2, {1}, 8}}), std::vector<uint8_t>{2, 0}})
        EXPECT_FALSE(DecodeSpectrum(bad.data(), bad.size()));
}

}  // namespace
