/*
 * Checks the byte layout of format 9 and the rules applied while packing and decoding it. A test
 * typically fills a PresetImage, turns it into bytes with BuildPresetFileData and looks at those
 * bytes or at the image Decode9 makes from them. Round trips alone would accept a mistake shared
 * by both directions, so sizes and field offsets are also compared with fixed numbers. The group
 * tests cover the channel masks separately, because building can change the masks of the image it
 * is given.
 */
#include "preset/presetformat.h"

#include "gum/utils.h"
#include "presettesting.h"

#include <gtest/gtest.h>

using namespace presettest;

namespace {

// Starts from a default image and decodes over it. The reader stops before the CRC and does not
// check it, which is why tests may patch bytes of `data` without computing a new one.
std::unique_ptr<PresetImage> Decode9(const PresetFileData& data)
{
    auto image = DefaultImage(Inputs(data.model));
    PresetReader in(data.bytes);
    EXPECT_TRUE(DecodePresetFormat9(*image, in, data.model, Inputs(data.model), Outputs(data.model)));
    // Everything but the CRC byte (and model 4's zero byte) is read.
    EXPECT_EQ(in.Position(), data.bytes.size() - (data.model == 4 ? 2 : 1));
    return image;
}

TEST(PresetFormat9, SizesAndChecksumPerModel)
{
    // The sum is 392 + 539 per input + 4624 per output + 423 + 4 per group mask + 1 for the CRC.
    // Model 0 has 2 inputs and 6 outputs: 392 + 1078 + 27744 + 423 + 16 + 1 = 29654. Models 4 and
    // 5 each have one extra byte.
    const std::size_t sizes[] = {29654, 39988, 39988, 39988, 21485, 21485};
    for (int model = 0; model < 6; ++model) {
        SCOPED_TRACE(model);
        auto image = DefaultImage(Inputs(model));
        const PresetFileData data = BuildPresetFileData(*image, model);
        EXPECT_EQ(PresetImageSize(model), sizes[model]);
        ASSERT_EQ(data.size(), sizes[model]);
        EXPECT_EQ(data.format, 9u);
        EXPECT_EQ(data.model, model);
        EXPECT_EQ(Crc8(data.bytes.data(), data.bytes.size()), 0);
        EXPECT_NE(data.bytes.back(), 0);  // the default image's checksum happens not to be 0
    }
    // Just outside the valid range on both sides: no bytes come back, but format and the requested
    // model are still filled in.
    for (int model : {-1, 6}) {
        auto image = DefaultImage(4);
        const PresetFileData data = BuildPresetFileData(*image, model);
        EXPECT_TRUE(data.empty());
        EXPECT_EQ(data.format, 9u);
        EXPECT_EQ(data.model, model);
        EXPECT_EQ(PresetImageSize(model), 0u);
    }
}

TEST(PresetFormat9, PackThenDecodeGivesTheImageBackForEveryModel)
{
    for (int model = 0; model < 6; ++model) {
        SCOPED_TRACE(model);
        const auto original = BusyImage(model, 100 + model);
        // Building takes the image as modifiable and may clear its group masks, so it works on a
        // copy and the original stays as the reference.
        auto packed = std::make_unique<PresetImage>(*original);
        const PresetFileData data = BuildPresetFileData(*packed, model);
        EXPECT_EQ(*packed, *original);  // valid masks: packing changes nothing
        EXPECT_EQ(*Decode9(data), *original);
    }
}

// Spot checks of the layout at the documented offsets, which a round trip
// through the same code could not show.
TEST(PresetFormat9, FieldsSitAtTheirOffsets)
{
    for (int model = 0; model < 6; ++model) {
        SCOPED_TRACE(model);
        const int I = Inputs(model), O = Outputs(model);
        auto image = DefaultImage(I);
        image->header.timestamp = 0x0123456789ABCDEFull;
        image->header.description[0] = u'd';
        image->header.owner.fill(u'O');  // 16 characters, no terminator
        image->header.password = {u'p', u'w'};
        image->trailer.passwordCopy = {u'p', u'w'};
        // The last input and the last output are filled rather than the first, so a wrong record
        // size or channel count moves their fields and is caught.
        PresetInput& in = image->inputs[I - 1];
        in.mute = 1;
        in.gain = -0.5f;
        in.delay.distance = 12.5f;
        in.geq.geqBands[29] = 6.0f;
        in.peq.bands[11].frequency = 16000.0f;
        in.compressor.sideChain = 0x0102;
        PresetOutput& out = image->outputs[O - 1];
        out.drvAlign.distance = 0.25f;
        out.xover.lpType = 9;
        out.fir.tapCount = 512;
        out.fir.taps[1023] = 0.75f;
        out.outputExtra[65] = 0xEE;
        out.gain = -2.0f;
        out.mute = 1;
        out.limiter.peakRelease = 99.0f;
        out.channelExtra.factor = 3.0f;
        PresetTrailer& t = image->trailer;
        t.route[3][7] = 0x11;
        t.level[0][0] = 1.5f;
        // The eleven single-byte settings, each with its own value.
        t.sampleRate = 5;
        t.inputMaxLevel = 2;
        t.outputMaxLevel = 3;
        t.inABMode = 7;
        t.inCDMode = 8;
        t.out12Mode = 9;
        t.out34Mode = 10;
        t.out56Mode = 11;
        t.out78Mode = 12;
        t.aesABSource = 0x13;
        t.aesCDSource = 0x12345601;
        SetPresetAccessWord(*image, 12, 0xA5ull << 56);
        t.ownerCopy[0] = u'Z';
        t.layout = 6;
        t.inputGroups = {0b0011, 0};
        t.outputGroups = {0b0011, 0};

        const PresetFileData data = BuildPresetFileData(*image, model);
        const auto& b = data.bytes;
        // For 4 inputs and 8 outputs, the last input starts at 2009, the last output at 34916, the
        // trailer at 39540 and the masks at 39963. Model 5 moves its masks by one byte for the
        // layout.
        const std::size_t inAt = 392 + 539 * (I - 1);
        const std::size_t outAt = 392 + 539 * I + 4624 * (O - 1);
        const std::size_t T = 392 + 539 * I + 4624 * O;
        const std::size_t masks = T + 423 + (model == 5 ? 1 : 0);
        struct Expect {
            const char* field;
            std::size_t at;
            int width;
            std::uint64_t value;
        };
        // Values are little-endian and floats appear as their IEEE bits, so -0.5 is 0xBF000000.
        // Fields follow each other without padding: the group byte at 534 is followed by a 32-bit
        // mute at 535. The matrix is stored as 4 x 8 for each model, which puts route[3][7] at (3
        // * 8 + 7) * 4 = 124. Of the 32-bit AES source 0x12345601 only the low byte is kept. The
        // input group is 1 only with 2 inputs, because mask 0b0011 does not reach input 4.
        const Expect expects[] = {
            {"magic", 0, 4, 0x50525354},
            {"version", 4, 4, 0x00010004},
            {"label", 8, 2, u'D'},
            {"description", 72, 2, u'd'},
            {"owner end", 328 + 30, 2, u'O'},
            {"password", 360, 2, u'p'},
            {"timestamp", 376, 8, 0x0123456789ABCDEFull},
            {"input label", 392, 2, u'I'},
            {"input gain", inAt + 46, 4, 0xBF000000},
            {"input delay distance", inAt + 50 + 8, 4, 0x41480000},
            {"input GEQ band 30", inAt + 74 + 12 + 29 * 4, 4, 0x40C00000},
            {"input PEQ band 12 frequency", inAt + 206 + 8 + 11 * 24 + 8, 4, 0x467A0000},
            {"input side-chain", inAt + 502 + 28, 2, 0x0102},
            {"input group", inAt + 534, 1, I == 2 ? 1u : 0u},
            {"input mute", inAt + 535, 4, 1},
            {"output drive alignment", outAt + 58 + 8, 4, 0x3E800000},
            {"output low-pass type", outAt + 82 + 13, 1, 9},
            {"output FIR count", outAt + 106 + 4, 2, 512},
            {"output last FIR tap", outAt + 106 + 16 + 1023 * 4, 4, 0x3F400000},
            {"output extra", outAt + 4218 + 65, 1, 0xEE},
            {"output gain", outAt + 4580, 4, 0xC0000000},
            {"output peak release", outAt + 4584 + 20, 4, 0x42C60000},
            {"output mute", outAt + 4608, 4, 1},
            {"output factor", outAt + 4612 + 8, 4, 0x40400000},
            {"route In D to Out 8", T + 124, 4, 0x11},
            {"level In A to Out 1", T + 128, 4, 0x3FC00000},
            {"sample rate, max levels, modes to out 56", T + 256, 8, 0x0B0A090807030205},
            {"out 78 mode, AES low bytes", T + 264, 3, 0x01130C},
            {"access word 12 top byte", T + 267 + 96 + 7, 1, 0xA5},
            {"owner copy", T + 371, 2, u'Z'},
            {"password copy", T + 405, 2, u'p'},
            {"first input mask", masks, 4, 0b0011},
            {"first output mask", masks + 4 * (I / 2), 4, 0b0011},
        };
        for (const Expect& e : expects)
            EXPECT_EQ(Peek(b, e.at, e.width), e.value) << e.field;
        // Model 5 stores its layout before the masks, model 4 a zero byte
        // after them; both end with the CRC.
        if (model == 5) {
            EXPECT_EQ(b[T + 423], 6);
        }
        if (model == 4) {
            EXPECT_EQ(masks + 4 * (I / 2 + O / 2), b.size() - 2);
            EXPECT_EQ(b[b.size() - 2], 0);
        } else {
            EXPECT_EQ(masks + 4 * (I / 2 + O / 2), b.size() - 1);
        }
    }
}

TEST(PresetGroups, NoMultiAssignedClearsAListWithAChannelInTwoGroups)
{
    struct Case {
        std::vector<std::uint32_t> masks;
        std::vector<std::uint32_t> after;
        bool warned;
    };
    // One shared channel clears the whole list, including groups that overlap nothing: in the
    // third case 0b1100 and 0b1000 share bit 3, and 0b0011 is lost as well. The warning comes once
    // per list, and an empty list is fine.
    const Case cases[] = {
        {{0b0011, 0b1100}, {0b0011, 0b1100}, false},
        {{0b0011, 0b0110}, {0, 0}, true},
        {{0b0011, 0, 0b1100, 0b1000}, {0, 0, 0, 0}, true},
        {{0b0001, 0b0001}, {0, 0}, true},  // even single-channel masks share a channel
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        WarningRecorder log;
        std::vector<std::uint32_t> masks = c.masks;
        no_multi_assigned(masks);
        EXPECT_EQ(masks, c.after);
        ASSERT_EQ(log.warnings.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(log.warnings[0].text, "Preset file contains channels assigned to multiple groups");
            EXPECT_EQ(log.warnings[0].function, "no_multi_assigned");
        }
    }
}

TEST(PresetGroups, CompactionKeepsRealGroupsOfExistingChannels)
{
    struct Case {
        const char* what;
        std::vector<std::uint32_t> src;
        std::size_t dstCount;
        int channels;
        std::vector<std::uint32_t> dst;
    };
    // Bits beyond the channel count are cut first, and then masks with fewer than two bits are
    // dropped. With 6 channels 0b01100000 keeps only bit 5 and so is no group any more. The
    // remaining masks move to the front in their old order, and those that find no room are lost.
    const Case cases[] = {
        {"unchanged", {0b0011, 0b1100}, 2, 4, {0b0011, 0b1100}},
        {"single channel is no group", {0b0100, 0b0011}, 2, 4, {0b0011, 0}},
        {"zero masks go last", {0, 0b110000, 0, 0b11}, 4, 8, {0b110000, 0b11, 0, 0}},
        {"bits beyond 6 outputs", {0b11000000, 0b0011}, 3, 6, {0b0011, 0, 0}},
        {"one bit left after the cut", {0b01100000, 0b1100}, 3, 6, {0b1100, 0, 0}},
        {"8 outputs to 4", {0b00110000, 0b0011, 0b1100, 0}, 2, 4, {0b0011, 0b1100}},
        {"more groups than room", {0b11, 0b1100, 0b110000}, 2, 8, {0b11, 0b1100}},
        {"no channels", {0b11}, 1, 0, {0}},
    };
    for (const Case& c : cases) {
        // The filler shows any slot that was not written; unused slots must end up as 0.
        std::vector<std::uint32_t> dst(c.dstCount, 0xDEAD);
        CompactGroupMasks(c.src, dst, c.channels);
        EXPECT_EQ(dst, c.dst) << c.what;
    }
}

TEST(PresetGroups, PackingDropsOverlappingInputGroupsButKeepsOutputGroups)
{
    auto image = DefaultImage(4);
    // Both masks contain bit 1, so the input list is cleared in the caller's image too. The output
    // list has no overlap and stays as it is there, but the single-channel 0b0100 is gone after
    // decoding.
    image->trailer.inputGroups = {0b0011, 0b0110};
    image->trailer.outputGroups = {0b0011, 0b0100, 0, 0};
    // A stale group number; with no input group left it must come back as 0.
    image->inputs[0].group = 1;
    WarningRecorder log;
    const PresetFileData data = BuildPresetFileData(*image, 1);
    EXPECT_EQ(log.warnings.size(), 1u);
    EXPECT_EQ(image->trailer.inputGroups, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(image->trailer.outputGroups, (std::array<std::uint32_t, 4>{0b0011, 0b0100, 0, 0}));

    const auto decoded = Decode9(data);
    EXPECT_EQ(decoded->trailer.inputGroups, (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(decoded->trailer.outputGroups, (std::array<std::uint32_t, 4>{0b0011, 0, 0, 0}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(decoded->inputs[i].group, 0) << i;
}

TEST(PresetGroups, InputGroupNumbersComeFromTheCompactedMasks)
{
    auto image = DefaultImage(4);
    image->trailer.inputGroups = {0b0001, 0b1100};  // the first is no group
    const auto decoded = Decode9(BuildPresetFileData(*image, 3));
    EXPECT_EQ(decoded->trailer.inputGroups, (std::array<std::uint32_t, 2>{0b1100, 0}));
    // Mask 0b1100 moves from the second place to the first, so inputs 3 and 4 get group 1 and not
    // 2. Numbers start at 1, and 0 means no group.
    const int groups[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(decoded->inputs[i].group, groups[i]) << i;
}

TEST(PresetFormat9, DecodingClearsMatrixCrossingsTheModelLacks)
{
    auto image = DefaultImage(2);
    PresetFileData data = BuildPresetFileData(*image, 0);
    const std::size_t T = 392 + 539 * 2 + 4624 * 6;
    // Covers the 128 bytes of routes and the 128 bytes of levels. Each route then reads as
    // 0x01010101 and each level as a tiny float that is not zero, so a crossing that was not
    // cleared is visible.
    for (std::size_t k = 0; k < 256; ++k)
        data.bytes[T + k] = 0x01;
    const auto decoded = Decode9(data);
    for (int i = 0; i < 4; ++i)
        for (int o = 0; o < 8; ++o) {
            const bool exists = i < 2 && o < 6;
            EXPECT_EQ(decoded->trailer.route[i][o], exists ? 0x01010101u : 0u) << i << o;
            EXPECT_EQ(decoded->trailer.level[i][o] != 0.0f, exists) << i << o;
        }
}

TEST(PresetFormat9, TheTrailerPasswordCopyWins)
{
    struct Case {
        std::u16string header, copy, result;
    };
    const Case cases[] = {
        {u"secret", u"other", u"other"},
        {u"abcdefgh", u"abc", u"abc"},  // zero-filled after the copy's end
        {u"", u"xyz", u"xyz"},
        {u"same", u"same", u"same"},
        {u"abcdefgh", u"abcdefgh", u"abcdefgh"},
    };
    for (const Case& c : cases) {
        auto image = DefaultImage(4);
        auto data = BuildPresetFileData(*image, 2);
        // The header text is padded to the full 8 characters to overwrite the whole field. After
        // decoding, the rest of the result must be zero too, or "abc" over "abcdefgh" would leave
        // "defgh" behind.
        PokeText(data.bytes, 360, c.header + std::u16string(8 - c.header.size(), u'\0'));
        PokeText(data.bytes, 392 + 4 * 539 + 8 * 4624 + 405, c.copy);
        const auto decoded = Decode9(data);
        const auto& pw = decoded->header.password;
        EXPECT_EQ(std::u16string(pw.begin(), pw.end()), c.result + std::u16string(8 - c.result.size(), u'\0'))
            << std::string(c.header.begin(), c.header.end());
    }
}

TEST(PresetFormat9, RefusesCountsAndBuffersThatDoNotFit)
{
    auto image = DefaultImage(4);
    // The packed image of model 1 is 39987 bytes, the file data size of 39988 without the CRC. One
    // byte less is refused before anything is written, as the untouched zeros show.
    std::vector<std::uint8_t> small(39986);
    EXPECT_FALSE(PackPresetImage(*image, small, 1, 4, 8));
    EXPECT_EQ(small, std::vector<std::uint8_t>(39986));
    std::vector<std::uint8_t> room(39987);
    EXPECT_TRUE(PackPresetImage(*image, room, 1, 4, 8));
    // The image has room for 4 inputs and 8 outputs, so one more of either is refused although the
    // buffer has not changed.
    EXPECT_FALSE(PackPresetImage(*image, room, 1, 5, 8));
    EXPECT_FALSE(PackPresetImage(*image, room, 1, 4, 9));

    // 1000 bytes end within the second input, which spans 931 to 1469. Decoding fails there, and
    // the position stays at the end of the data instead of running past it.
    PresetReader shortInput(room.data(), 1000);
    EXPECT_FALSE(DecodePresetFormat9(*image, shortInput, 1, 4, 8));
    EXPECT_EQ(shortInput.Position(), 1000u);
}

}  // namespace
