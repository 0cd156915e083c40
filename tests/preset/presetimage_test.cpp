/*
 * Pins down the values a preset image holds after initialization and how its 64-bit access words
 * are packed. Expected values are written out as literals, so a changed default has to be changed
 * here as well. The tests get their images from DefaultImage, which runs InitPresetImage on a new
 * object, or from BusyImage, which fills one with seeded random values. Where possible whole
 * images are compared, so a stray difference in a field not named in a test still fails it.
 */
#include "preset/presetimage.h"

#include "presettesting.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace presettest;

namespace {

TEST(PresetImage, DefaultsOfEveryChannel)
{
    const auto image = DefaultImage(4);
    EXPECT_EQ(image->header.magic, 0x50525354u);
    EXPECT_EQ(image->header.version, 0x00010004u);
    EXPECT_EQ(Text(image->header.label), u"Default");
    EXPECT_EQ(Text(image->header.description), u"");
    EXPECT_EQ(image->header.timestamp, 0u);

    const char16_t* inputLabels[] = {u"Input A", u"Input B", u"Input C", u"Input D"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PresetInput& in = image->inputs[i];
        EXPECT_EQ(Text(in.label), inputLabels[i]);
        EXPECT_EQ(in.mute, 0u);
        EXPECT_EQ(in.gain, 1.0f);
        EXPECT_EQ(in.group, 0);
        EXPECT_EQ(in.channelExtra, (PresetChannelExtra{0, 200, 1.0f}));
        EXPECT_EQ(in.geq.geqBypass, 0xFFFFFFFFu);
        EXPECT_EQ(in.geq.geqMode, 0);
        // The values follow the member order of the block, so members that change places in the
        // struct need the same change here.
        EXPECT_EQ(in.compressor, (PresetCompressorBlock{0xFFFFFFFF, -1, 0, 0, 1.0f, 5.0f, 250.0f, 0, 0}));
        EXPECT_EQ(in.delay.bypass, 0xFFFFFFFFu);
        EXPECT_EQ(in.delay.distance, 0.0f);
    }

    const float peqFrequencies[] = {31, 63, 125, 200, 315, 500, 800, 1250, 2000, 3150, 6300, 12500};
    for (int o = 0; o < 8; ++o) {
        SCOPED_TRACE(o);
        const PresetOutput& out = image->outputs[o];
        // Labels count from one: o = 0 expects "Output 1" and o = 7 "Output 8".
        EXPECT_EQ(Text(out.label), u"Output " + std::u16string(1, char16_t(u'1' + o)));
        EXPECT_EQ(out.gain, 1.0f);
        EXPECT_EQ(out.channelExtra, (PresetChannelExtra{0, 200, 1.0f}));
        // The whole PEQ is on while each of its bands is bypassed.
        EXPECT_EQ(out.peq.peqBypass, 0u);
        for (int b = 0; b < 12; ++b) {
            EXPECT_EQ(out.peq.bands[b].bypass, 0xFFFFFFFFu);
            EXPECT_EQ(out.peq.bands[b].frequency, peqFrequencies[b]);
            EXPECT_EQ(out.peq.bands[b].q, 2.5f);
            EXPECT_EQ(out.peq.bands[b].spare, 6.0f);
            EXPECT_EQ(out.peq.bands[b].gain, 0.0f);
            EXPECT_EQ(out.peq.bands[b].type, 0);
        }
        // The input loop above does not look at the bands, so this ties the PEQ of input 0 to the
        // values just checked.
        EXPECT_EQ(out.peq, image->inputs[0].peq);
        // Crossovers alternate: odd outputs are the low way, even ones the high way.
        EXPECT_EQ(out.xover.hpFrequency, o % 2 == 0 ? 50.0f : 1000.0f);
        EXPECT_EQ(out.xover.lpFrequency, o % 2 == 0 ? 1000.0f : 20000.0f);
        EXPECT_EQ(out.xover.hpBypass, 0xFFFFFFFFu);
        EXPECT_EQ(out.xover.lpBypass, 0xFFFFFFFFu);
        EXPECT_EQ(out.limiter, (PresetLimiterBlock{0xFFFFFFFF, -9.0f, 0.0f, 1.0f, 16.0f, 32.0f}));
        EXPECT_EQ(out.delay.bypass, 0xFFFFFFFFu);
        EXPECT_EQ(out.drvAlign.bypass, 0xFFFFFFFFu);
        EXPECT_EQ(out.fir.bypass, 0xFFFFFFFFu);
        EXPECT_EQ(out.fir.tapCount, 0);
    }

    const PresetTrailer& t = image->trailer;
    EXPECT_EQ(t.sampleRate, 3);
    EXPECT_EQ(t.inputMaxLevel, 0);
    EXPECT_EQ(t.outputMaxLevel, 1);
    EXPECT_EQ(t.inputGroups, (std::array<std::uint32_t, 2>{}));
    EXPECT_EQ(t.outputGroups, (std::array<std::uint32_t, 4>{}));
    EXPECT_EQ(t.accessFlags, (std::array<std::uint32_t, 26>{}));
    EXPECT_EQ(t.layout, 0);
}

TEST(PresetImage, DefaultRoutingFollowsTheInputCount)
{
    struct Case {
        int inputs;
        std::array<std::array<std::uint32_t, 8>, 4> route;
    };
    // Rows are inputs and columns are outputs. With four inputs, input i feeds outputs i and i +
    // 4, so row 2 has its ones in columns 2 and 6. A count of -1 routes nothing, just like 0.
    const Case cases[] = {
        {4,
         {{{1, 0, 0, 0, 1, 0, 0, 0},
           {0, 1, 0, 0, 0, 1, 0, 0},
           {0, 0, 1, 0, 0, 0, 1, 0},
           {0, 0, 0, 1, 0, 0, 0, 1}}}},
        // Two inputs: In A feeds the odd outputs, In B the even ones.
        {2, {{{1, 0, 1, 0, 1, 0, 1, 0}, {0, 1, 0, 1, 0, 1, 0, 1}, {}, {}}}},
        {0, {}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputs);
        const auto image = DefaultImage(c.inputs);
        EXPECT_EQ(image->trailer.route, c.route);
        // Levels are 0 for each count, also at the crossings that are routed.
        EXPECT_EQ(image->trailer.level, (std::array<std::array<float, 8>, 4>{}));
        // Only the matrix depends on the count: inputs C and D keep every default.
        auto four = DefaultImage(4);
        four->trailer.route = c.route;
        EXPECT_EQ(*image, *four);
    }
}

TEST(PresetImage, InitClearsAnImageAndResetIsTheSame)
{
    // BusyImage fills only the channels of its model, so the last output gets values by hand to
    // show that clearing covers the whole array.
    auto dirty = BusyImage(1, 7);
    dirty->outputs[7].fir.taps.fill(0.5f);  // beyond the model's channels
    dirty->outputs[7].fir.tapCount = 9;
    InitPresetImage(*dirty, 2);
    EXPECT_EQ(*dirty, *DefaultImage(2));

    auto reset = BusyImage(0, 8);
    ResetPresetImage(*reset, 2);
    EXPECT_EQ(*reset, *DefaultImage(2));
}

TEST(PresetImage, AccessWordsAreLittleEndianHalves)
{
    auto image = DefaultImage(4);
    // Word w takes flags 2w (low half) and 2w + 1 (high half). Word 4 therefore puts 3 into flag 8
    // and 0xC0000000 into flag 9.
    SetPresetAccessWord(*image, 4, 0xC000000000000003ull);  // output 1
    SetPresetAccessWord(*image, 12, 0x0000000300000000ull);
    // The 26 flags make 13 words, 0 to 12. Writing word 13 must change nothing, so flags 24 and 25
    // still hold word 12 below.
    SetPresetAccessWord(*image, 13, 1);  // no such word
    EXPECT_EQ(image->trailer.accessFlags[8], 0x00000003u);
    EXPECT_EQ(image->trailer.accessFlags[9], 0xC0000000u);
    EXPECT_EQ(image->trailer.accessFlags[24], 0u);
    EXPECT_EQ(image->trailer.accessFlags[25], 3u);
    EXPECT_EQ(GetPresetAccessWord(*image, 4), 0xC000000000000003ull);
    EXPECT_EQ(GetPresetAccessWord(*image, 13), 0u);
    // An index outside the range reads as 0 at either end.
    EXPECT_EQ(GetPresetAccessWord(*image, -1), 0u);
}

}  // namespace
