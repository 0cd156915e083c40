// Set-property requests: byte-exact values for every encoding, and a few
// of them carried over loopback to the simulated amplifier.
#include "links/device.h"
#include "protocol/setproperty.h"
#include "tools/ampsim/sim.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace IComm;

namespace {

const uint32_t kLoopback = 0x7F000001;
const uint32_t kFw157 = 0x01050700;
const uint32_t kFw160 = 0x01060000;
const uint32_t kFw14 = 0x01040200;

enum class W { U8, U16, U32, F32 };
// One stretch of the value that the test expects to find. A double holds any 32-bit integer or
// float exactly, so one type serves all four widths.
struct Field {
    size_t offset;  // from the start of the value
    W width;
    double value;
};

// One request and what its packet must look like. The sizes, wire types and most values are
// written out as numbers, so a changed constant or encoder in the program shows up as a failure.
struct Case {
    const char* name;
    std::function<CommandPtr()> make;
    bool firmware13;  // the device's flag when the command is queued
    // The whole packet: 60 bytes ahead of the arguments, 4 of property id, 4 of wire type, then
    // the value. A four-byte value therefore gives 72.
    size_t requestSize;
    uint32_t wireType;
    uint32_t replyTimeoutMs;
    std::vector<Field> fields;  // every other value byte must be 0
};

size_t WidthOf(W w)
{
    return w == W::U8 ? 1 : w == W::U16 ? 2 : 4;
}

// A device that is never reached, only lends its firmware-1.3 flag.
std::shared_ptr<Device> FlagDevice(bool firmware13)
{
    auto d = Device::Create(kLoopback, 9, 1, gum::Intern("0x99"), kMagicTolm);
    d->SetFirmware13(firmware13);
    return d;
}

template <class Fill>
Block Make(size_t size, Fill fill)
{
    Block b(size, 0);
    fill(b);
    return b;
}

// Gives each band different numbers, so bands or members that change places are noticed. Band 5,
// for example, is disabled with type 9, 600 Hz, gain -9 and q 5.5.
PeqValues SomePeq()
{
    PeqValues v;
    v.enable = false;
    for (int i = 0; i < kPeqBands; ++i)
        v.bands[i] = {i % 2 == 0, i + 4 < kPeqTypes ? i + 4 : 0, 100.0f * (i + 1), -1.5f * (i + 1), 0.5f + i};
    return v;
}

std::vector<Case> Cases()
{
    std::vector<Case> c;
    c.push_back({"gain 0 dB",
                 [] { return MakeSetGain(kIdGainInA, 0.0, false); },
                 true,
                 72,
                 4,
                 50,
                 {{0, W::F32, 1.0}}});
    // Reversal negates the linear gain, not the decibels: 0 dB is a factor of 1 and goes out as
    // -1.
    c.push_back({"gain 0 dB reversed",
                 [] { return MakeSetGain(kIdGainOut1 + 7, 0.0, true); },
                 true,
                 72,
                 4,
                 50,
                 {{0, W::F32, -1.0}}});
    c.push_back({"gain -6 dB reversed",
                 [] { return MakeSetGain(kIdGainOut1, -6.0, true); },
                 true,
                 72,
                 4,
                 50,
                 {{0, W::F32, -std::pow(10.0, -6.0 / 20.0)}}});
    // The same factory builds the backlight request below, yet that one expects 50 ms and this one
    // 300. The reply timeout cannot be derived from the wire type.
    c.push_back({"mute", [] { return MakeSetU32(kIdMuteFirst + 3, 1); }, true, 72, 2, 300, {{0, W::U32, 1}}});
    // The one-byte code still takes up four value bytes (72 - 68), and the three after it must be
    // zero. Both max-level cases fit 3 minus the level.
    c.push_back({"max level 0 -> 3",
                 [] { return MakeSetInt8(0x2055, MaxLevelCode(0)); },
                 true,
                 72,
                 0,
                 300,
                 {{0, W::U8, 3}}});
    c.push_back({"max level 2 -> 1",
                 [] { return MakeSetInt8(0x2056, MaxLevelCode(2)); },
                 true,
                 72,
                 0,
                 300,
                 {{0, W::U8, 1}}});
    // 0xFF read as a signed byte is -1, which widens to 0xFFFFFFFF.
    c.push_back({"backlight sign-extended",
                 [] { return MakeSetU32(kIdBacklight, SignExtend8(0xFF)); },
                 true,
                 72,
                 2,
                 50,
                 {{0, W::U32, 0xFFFFFFFF}}});
    c.push_back({"contrast on 1.6",
                 [] { return MakeSetContrast(-2, kFw160); },
                 true,
                 72,
                 2,
                 50,
                 {{0, W::U32, 0xFFFFFFFE}}});
    // This firmware is just above 1.2.0, so the value stays a float with wire type 4.
    c.push_back({"humidity as float",
                 [] { return MakeSetHumidity(41.75f, 0x01020100); },
                 true,
                 72,
                 4,
                 300,
                 {{0, W::F32, 41.75}}});
    // The low byte 0xFF does not lift the version above 1.2.0, so the integer form is still
    // expected and 41.75 loses its fraction.
    c.push_back({"humidity truncated on 1.2.0",
                 [] { return MakeSetHumidity(41.75f, 0x010200FF); },
                 true,
                 72,
                 2,
                 300,
                 {{0, W::U32, 41}}});
    // 78 leaves ten value bytes: three UTF-16 units and four bytes that must be zero.
    c.push_back({"text of three characters",
                 [] { return MakeSetText(2, u"Amp"); },
                 true,
                 78,
                 6,
                 300,
                 {{0, W::U16, 'A'}, {2, W::U16, 'm'}, {4, W::U16, 'p'}}});
    c.push_back({"data-change period",
                 [] { return std::make_unique<setdcperiod>(50); },
                 true,
                 72,
                 2,
                 300,
                 {{0, W::U32, 50}}});
    // A false enable is sent as 1. Band i lies at 12 + 4 * i, so band 29 lies at 128 and fills the
    // last four of the 132 value bytes.
    c.push_back({"geq",
                 [] {
                     GeqValues v;
                     v.enable = false;
                     v.mode = 0x102;  // only the low byte travels
                     v.bands[0] = -3.0f;
                     v.bands[29] = 6.0f;
                     return std::make_unique<SetProperty<PropertyTypeId::Geq>>(kIdGeqInA, EncodeGeq(v));
                 },
                 true,
                 200,
                 32775,
                 50,
                 {{4, W::U32, 1}, {8, W::U8, 2}, {12, W::F32, -3.0}, {128, W::F32, 6.0}}});
    {
        std::vector<Field> f{{0, W::U32, 1}};
        const PeqValues v = SomePeq();
        // The expected codes are spelled out here instead of being taken from PeqTypeToCode, so a
        // mistake in that table cannot hide itself.
        const int codes[kPeqTypes] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11, 15};
        // Bands follow an 8-byte head at 24 bytes apiece. Band 5 starts at 128, and its type 9
        // must appear as code 12 in the byte at 132.
        for (int b = 0; b < kPeqBands; ++b) {
            const size_t o = 8 + 24 * b;
            // An enabled band leaves this word zero, which needs no entry because unlisted bytes
            // are checked for zero.
            if (!v.bands[b].enable)
                f.push_back({o, W::U32, 1});
            if (codes[v.bands[b].type] != 0)
                f.push_back({o + 4, W::U8, double(codes[v.bands[b].type])});
            f.push_back({o + 8, W::F32, v.bands[b].frequency});
            f.push_back({o + 12, W::F32, v.bands[b].gain});
            f.push_back({o + 16, W::F32, v.bands[b].q});
        }
        c.push_back({"peq",
                     [] {
                         return std::make_unique<SetProperty<PropertyTypeId::Peq>>(kIdPeqOut1,
                                                                                   EncodePeq(SomePeq()));
                     },
                     true, 364, 32776, 50, f});
    }
    // The two filters get different types and frequencies so that a swap would fail. The types are
    // single bytes side by side at 12 and 13.
    c.push_back(
        {"crossover",
         [] {
             XoverValues v;
             v.highPass = {true, 3, 80.0f};
             v.lowPass = {false, 7, 12000.0f};
             return std::make_unique<SetProperty<PropertyTypeId::Xover>>(kIdXoverOut1, EncodeXover(v));
         },
         true,
         92,
         32777,
         50,
         {{8, W::U32, 1}, {12, W::U8, 3}, {13, W::U8, 7}, {16, W::F32, 80.0}, {20, W::F32, 12000.0}}});
    // Both rounds build the same commands. The attached device's flag alone moves the wire type up
    // by one, while size and value bytes stay the same.
    for (bool fw13 : {true, false}) {
        // The 200 at offset 4 is expected although the initialiser supplies just 2 and 1.5.
        c.push_back({fw13 ? "meters" : "meters before 1.3",
                     [] {
                         return std::make_unique<SetProperty<PropertyTypeId::Meters>>(
                             kIdMetersFirst, EncodeMeters({2, 1.5f}));
                     },
                     fw13,
                     80,
                     fw13 ? 32782u : 32781u,
                     50,
                     {{0, W::U32, 2}, {4, W::U32, 200}, {8, W::F32, 1.5}}});
        c.push_back({fw13 ? "compressor" : "compressor before 1.3",
                     [] {
                         CompressorValues v;
                         v.enable = false;
                         v.softKnee = 1;
                         v.threshold = -10.0f;
                         v.makeUp = 2.0f;
                         v.ratio = 4.0f;
                         v.attack = 5.0f;
                         v.release = 100.0f;
                         // Just the low 16 bits travel: 0x10003 arrives as 3, and the two bytes
                         // after it must stay zero.
                         v.sideChain = 0x10003;
                         return std::make_unique<SetProperty<PropertyTypeId::Compressor>>(
                             kIdCompressorInA, EncodeCompressor(v));
                     },
                     fw13,
                     100,
                     fw13 ? 32784u : 32783u,
                     50,
                     {{0, W::U32, 1},
                      {4, W::U32, 1},
                      {8, W::F32, -10.0},
                      {12, W::F32, 2.0},
                      {16, W::F32, 4.0},
                      {20, W::F32, 5.0},
                      {24, W::F32, 100.0},
                      {28, W::U16, 3}}});
        // Two tables of 4 rows by 8 four-byte cells, routes first and levels from 128. Cell [1][2]
        // is at 32 + 8 = 40 in its table, and level [3][7] at 252 is the last word of the value.
        c.push_back({fw13 ? "mix" : "mix before 1.3",
                     [] {
                         MixValues v;
                         v.route[1][2] = true;
                         v.level[1][2] = 0.5f;
                         v.level[3][7] = 0.25f;
                         return std::make_unique<SetProperty<PropertyTypeId::Mix>>(kIdMix, EncodeMix(v));
                     },
                     fw13,
                     324,
                     fw13 ? 32786u : 32785u,
                     50,
                     {{32 + 8, W::U32, 1}, {128 + 32 + 8, W::F32, 0.5}, {128 + 96 + 28, W::F32, 0.25}}});
    }
    c.push_back(
        {"short delay",
         [] {
             return std::make_unique<setdelayprops>(kIdDrvAlignOut1 + 2, EncodeShortDelay({false, 3.5f}));
         },
         true,
         92,
         kWireDelay,
         50,
         {{0, W::U32, 1}, {4, W::U16, 5}, {8, W::F32, 3.5}}});
    c.push_back({"long delay of an input",
                 [] {
                     return std::make_unique<setdelayprops>(kIdDelayInA, EncodeLongDelayInput({true, 2.0f}));
                 },
                 true,
                 120,
                 kWireDelay,
                 50,
                 {{0, W::U32, 1}, {8, W::U16, 5}, {20, W::F32, 2.0}}});
    // Compared with the input form, an output adds a second delay: another 5 at offset 10 and its
    // own time at 24. The input form must leave those bytes zero.
    c.push_back({"long delay of an output",
                 [] {
                     return std::make_unique<setdelayprops>(
                         kIdDelayOut1 + 4, EncodeLongDelayOutput({true, 2.0f}, {false, 0.75f}));
                 },
                 true,
                 120,
                 kWireDelay,
                 50,
                 {{0, W::U32, 1},
                  {4, W::U32, 1},
                  {8, W::U16, 5},
                  {10, W::U16, 5},
                  {16, W::U32, 1},
                  {20, W::F32, 2.0},
                  {24, W::F32, 0.75}}});
    const LimiterValues lim{-3.0f, -1.0f, 10.0f, 200.0f, 50.0f};
    // Before 1.6 the block is 20 bytes and has no room for the fifth limiter value, so the 50 must
    // not appear.
    c.push_back(
        {"limiter on 1.5.7",
         [lim] { return std::make_unique<setlimitprops>(kIdLimiterOut1, EncodeLimiter(lim, kFw157)); },
         true,
         88,
         kWireLimiter,
         50,
         {{4, W::F32, -3.0}, {8, W::F32, -1.0}, {12, W::F32, 10.0}, {16, W::F32, 200.0}}});
    // The top bit set on the firmware number must not disturb the choice of the long block, which
    // carries the fifth value at 20.
    c.push_back({"limiter on 1.6.0",
                 [lim] {
                     return std::make_unique<setlimitprops>(kIdLimiterOut1,
                                                            EncodeLimiter(lim, kFw160 | 0x80000000));
                 },
                 true,
                 92,
                 kWireLimiter,
                 50,
                 {{4, W::F32, -3.0},
                  {8, W::F32, -1.0},
                  {12, W::F32, 10.0},
                  {16, W::F32, 200.0},
                  {20, W::F32, 50.0}}});
    // The whole block is filled with 0xAB, but just the first kDeviceAccessSentSize bytes may show
    // it. Whatever follows within the 72 value bytes must be zero.
    c.push_back({"device access",
                 [] {
                     Block b(kDeviceAccessBlockSize, 0xAB);
                     return std::make_unique<setdeviceaccess>(0x3010, b);
                 },
                 true, 140, 36864, 300,
                 [] {
                     std::vector<Field> f;
                     for (size_t i = 0; i < kDeviceAccessSentSize; ++i)
                         f.push_back({i, W::U8, 0xAB});
                     return f;
                 }()});
    // Marks the first and last of the 104 value bytes, so a cut or shifted block is noticed.
    c.push_back({"preset access",
                 [] {
                     Block b(kPresetAccessBlockSize, 0);
                     b[0] = 1;
                     b[103] = 2;
                     return std::make_unique<setpresetaccess>(0x3011, b);
                 },
                 true,
                 172,
                 36865,
                 300,
                 {{0, W::U8, 1}, {103, W::U8, 2}}});
    return c;
}

// Builds each case's packet without sending it and checks the header, the listed fields and then
// the rest of the value.
TEST(SetPropertyEncoding, RequestsAreByteExact)
{
    auto fw13 = FlagDevice(true);
    auto fw12 = FlagDevice(false);
    for (const Case& tc : Cases()) {
        SCOPED_TRACE(tc.name);
        CommandPtr cmd = tc.make();
        ASSERT_TRUE(cmd);
        // Must come before BuildRequest, because the wire type of meters, compressor and mix
        // depends on this device's flag.
        cmd->AttachDevice(tc.firmware13 ? fw13.get() : fw12.get());
        PacketPtr p = cmd->BuildRequest();
        // Stops the test on a wrong size, since the checks below read at fixed offsets.
        ASSERT_EQ(p->size(), tc.requestSize);
        const uint8_t* d = p->data();
        EXPECT_EQ(LoadU32(d + 52), tc.requestSize - 60) << "argument length";
        EXPECT_EQ(LoadU32(d + 40), kCmdSetProperty);
        EXPECT_EQ(d[48], kNoInstance);
        EXPECT_EQ(LoadU32(d + 60), cmd->QueueKey());
        EXPECT_EQ(LoadU32(d + 64), tc.wireType);
        EXPECT_EQ(cmd->ReplyTimeoutMs(), tc.replyTimeoutMs);
        EXPECT_EQ(cmd->SendTimeoutMs(), 30u);
        // A copy, because the loop wipes the fields it has checked.
        std::vector<uint8_t> value(d + 68, d + p->size());
        for (const Field& f : tc.fields) {
            ASSERT_LE(f.offset + WidthOf(f.width), value.size()) << f.offset;
            const uint8_t* v = value.data() + f.offset;
            switch (f.width) {
            case W::U8: EXPECT_EQ(v[0], f.value) << "offset " << f.offset; break;
            case W::U16: EXPECT_EQ(LoadU16(v), f.value) << "offset " << f.offset; break;
            case W::U32:
                EXPECT_EQ(LoadU32(v), static_cast<uint32_t>(f.value)) << "offset " << f.offset;
                break;
            // Both sides are compared as floats: the double for -6 dB has digits that a float
            // cannot hold.
            case W::F32: EXPECT_EQ(LoadF32(v), static_cast<float>(f.value)) << "offset " << f.offset; break;
            }
            // Clearing a checked field means that anything still non-zero afterwards is a byte no
            // field accounts for.
            std::fill(value.begin() + f.offset, value.begin() + f.offset + WidthOf(f.width), 0);
        }
        for (size_t i = 0; i < value.size(); ++i)
            EXPECT_EQ(value[i], 0) << "unlisted value byte " << i;
    }
    fw13->Stop();
    fw12->Stop();
}

// Types 9 to 11 and codes 12 to 14 trade places with types 12 to 14 and codes 9 to 11. Each listed
// pair is converted there and back.
TEST(SetPropertyEncoding, PeqTypeTableSwapsTheMiddleGroupsAndRefusesOutsiders)
{
    const std::vector<std::pair<int, int>> pairs{{0, 0},  {8, 8},   {9, 12}, {11, 14},
                                                 {12, 9}, {14, 11}, {15, 15}};
    for (auto [index, code] : pairs) {
        uint8_t c = 0xEE;
        int back = -1;
        ASSERT_TRUE(PeqTypeToCode(index, c));
        EXPECT_EQ(c, code) << index;
        ASSERT_TRUE(PeqCodeToType(c, back));
        EXPECT_EQ(back, index);
    }
    // Refused numbers must leave the output as it was, so both variables start with values that
    // would reveal a write.
    uint8_t c = 0xEE;
    int i = -1;
    EXPECT_FALSE(PeqTypeToCode(16, c));
    EXPECT_FALSE(PeqTypeToCode(-1, c));
    EXPECT_FALSE(PeqCodeToType(200, i));
    EXPECT_EQ(c, 0xEE);
    EXPECT_EQ(i, -1);
}

TEST(SetPropertyEncoding, FirmwareChoosesBlocksAndSettableValues)
{
    EXPECT_EQ(MakeSetContrast(5, kFw14), nullptr);  // 1.4 has no contrast setting
    EXPECT_NE(MakeSetContrast(5, 0x01050000), nullptr);
    // Compared with the flag bit left in, 0x81040200 would rank above 0x01050000 as an unsigned
    // number and pass for newer firmware.
    EXPECT_FALSE(UsesShortDelayBlock(kFw14 | 0x80000000));
    EXPECT_TRUE(UsesShortDelayBlock(0x01050000));
    // 0x0105FFFF is the highest 1.5 number, so this pair pins the change of block size to exactly
    // 1.6.0.
    EXPECT_EQ(EncodeLimiter({}, 0x0105FFFF).size(), kShortLimiterBlockSize);
    EXPECT_EQ(EncodeLimiter({}, 0x01060000).size(), kLongLimiterBlockSize);
    // A humidity that does not fit an integer is not sent as garbage.
    PacketPtr p = MakeSetHumidity(NAN, 0x01020000)->BuildRequest();
    // Firmware 1.2.0 takes the integer form, and converting NaN to an integer is undefined in C++,
    // so a definite 0 is required.
    EXPECT_EQ(LoadU32(p->data() + 68), 0u);
}

// Set requests travel to the simulated amplifier and land there as sent.
TEST(SetPropertyEncoding, AmplifierReceivesValuesOverLoopback)
{
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The socket stays open during the test, so the
    // number given to the simulator remains taken.
    boost::asio::ip::udp::socket sink(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
    ampsim::Simulator sim("127.0.0.1", sink.local_endpoint().port());
    auto amp = sim.Add(ampsim::Config{});
    auto dev = Device::Create(kLoopback, amp->CommandPort(), 1, gum::Intern("0x1"), kMagicTolm);
    dev->SetOnline(true);
    dev->SetFirmware13(false);

    ASSERT_TRUE(dev->Queue(MakeSetGain(kIdGainOut1 + 1, -6.0, true)));
    ASSERT_TRUE(dev->Queue(MakeSetText(3, u"Stage left")));
    CompressorValues comp;
    comp.ratio = 3.0f;
    ASSERT_TRUE(dev->Queue(std::make_unique<SetProperty<PropertyTypeId::Compressor>>(
        kIdCompressorInA + 2, EncodeCompressor(comp))));
    // Sending runs alongside the test, so the values can be read back safely only after all three
    // requests have arrived.
    ASSERT_TRUE(amp->WaitForRequests(3, 3000));

    float gain = 0;
    ASSERT_TRUE(amp->GetFloat(kIdGainOut1 + 1, gain));
    EXPECT_NEAR(gain, -0.501187, 1e-6);
    std::vector<uint8_t> v;
    ASSERT_TRUE(amp->GetProperty(3, v));
    const Block text = TextValue(u"Stage left");
    EXPECT_EQ(v, Block(text.begin(), text.end() - 2));  // the amplifier keeps the units before the NUL
    const auto reqs = amp->Requests();
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_EQ(reqs[2].code, ampsim::kCmdSetProperty);
    // The arguments start with the id at 0 and the wire type at 4. The value begins at 8, with the
    // compressor's ratio 16 bytes into it.
    EXPECT_EQ(LoadU32(reqs[2].args.data() + 4), 32783u);  // the device had no firmware-1.3 flag
    EXPECT_EQ(LoadF32(reqs[2].args.data() + 8 + 16), 3.0f);
    dev->Stop();
}

}  // namespace
