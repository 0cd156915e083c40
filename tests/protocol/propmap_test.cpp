// The table from tree keys to amplifier property ids, and the blocks.
#include "protocol/propmap.h"

#include <gtest/gtest.h>

using namespace IComm;

namespace {

TEST(PropertyIdMap, CountsAndKeysOfEachKind)
{
    // The table is filled here, ahead of the sizes and look-ups below; the test of the groups
    // makes no such call of its own.
    InitPropertyIdMap();
    // There are far fewer ids than keys because keys may share an id: Gain and Polarity/Reverse of
    // In A both give 0x2060. An id therefore does not lead back to a single key.
    EXPECT_EQ(PropertyIdMapSize(), 1471u);
    EXPECT_EQ(PropertyIdMapDistinctIds(), 158u);

    struct Case {
        const char* key;
        uint32_t id;
    };
    // Zero stands for a key that is not in the table. The rows probe the ends of the ranges: PEQ
    // band 12 is found and 13 is not, GEQ band 30 is found while 0 and 31 are not. Preset 0 of
    // category 9 is found, but category 0 is not.
    const Case cases[] = {
        {"Audio/Inputs/In A/Gain/Gain", 0x2060},
        {"Audio/Inputs/In A/Polarity/Reverse", 0x2060},
        {"Audio/Inputs/In D/Mute/Mute", 0x2067},
        {"Audio/Outputs/Out 8/Mute/Mute", 0x206F},
        {"Audio/Inputs/In C/PEQ/Band 12/Q", 0x2093},
        {"Audio/Inputs/In C/PEQ/Band 13/Q", 0},
        {"Audio/Inputs/In B/GEQ/Band 30", 0x208E},
        {"Audio/Inputs/In B/GEQ/Band 0", 0},
        {"Audio/Inputs/In B/GEQ/Band 31", 0},
        {"Audio/Inputs/In D/Compressor/Side-chain", 0x20C1},
        {"Audio/Inputs/In A/Delay/Distance", 0x20A6},
        {"Audio/Local IO/Inputs/Label In C", 0x2081},
        {"Audio/Outputs/Out 3/Gain/Gain", 0x2076},
        {"Audio/Mix Mtx/Out 2/In D/Level", 0x10000001},
        {"Audio/Outputs/Out 4/Delay/Enable", 0x11000003},
        {"Audio/Outputs/Out 4/Drv Align/Distance", 0x12000003},
        {"Audio/Outputs/Out 5/FIR filter/Enable", 0x14000004},
        {"Audio/Outputs/Out 5/FIR filter/Coefficients", 0x13000004},
        {"Audio/Outputs/Out 5/FIR filter/Label", 0x3024},
        {"Audio/Outputs/Out 6/X-over/Low-pass/Frequency", 0x20A2},
        {"Audio/Outputs/Out 7/Limiter/Auto TC", 0x20C8},
        {"Audio/Outputs/Out 8/PEQ/Band 1/Type", 0x209C},
        {"Audio/Local IO/Outputs/Label Out 8", 0x208A},
        {"About/Locate", 0x00F6},
        {"Settings/Meters/Peak hold", 0x20B2},
        {"Settings/LCD/Contrast", 0x2163},
        {"Audio/Ganging/Out group 3", 0x5005},
        {"Audio/Outputs/Layout", 0x6100},
        {"Presets/Category 9/Preset 0/Erase", 0x3000},
        {"Presets/Category 1/Preset 9/Recall", 0x3000},
        {"Presets/Category 0/Preset 0/Erase", 0},
        {"Security/Allow mute", 0x3000},
        {"audio/Inputs/In A/Gain/Gain", 0},  // keys are case-sensitive
        {"Audio/Inputs/In a/Gain/Gain", 0},
        {"Audio/Outputs/Out 9/Mute/Mute", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindPropertyId(c.key), c.id) << c.key;
}

TEST(PropertyIdMap, Groups)
{
    struct Case {
        uint32_t id;
        bool found;
        uint32_t first;
        bool input;
        int channel, function;
    };
    // In the found rows the id is the first id plus the channel, counted from zero: 0x2093 is
    // 0x2091 + 2. The function alone does not name a group: 0x20A5 and 0x10000007 are both output
    // function 0, with different first ids.
    const Case cases[] = {
        {0x2093, true, 0x2091, true, 2, 3},
        {0x20A5, true, 0x20A5, false, 0, 0},
        {0x2060, true, 0x2060, true, 0, 0},
        {0x20C1, true, 0x20BE, true, 3, 4},
        {0x10000007, true, 0x10000000, false, 7, 0},
        {0x215D, true, 0x215B, false, 2, 2},
        {0x207B, true, 0x2074, false, 7, 5},
        {0x20C9, true, 0x20C2, false, 7, 6},
        {0x13000004, false, 0, false, 0, 0},  // FIR ids are not ganged
        {0x14000000, false, 0, false, 0, 0},
        {0x2064, false, 0, false, 0, 0},  // mutes neither
        {0x20CA, false, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        PropertyGroup g;
        // A wrong answer ends the test here, because the fields of g are worth comparing only when
        // a group was found. For the other rows the remaining columns are fillers.
        ASSERT_EQ(GetPropertyGroup(c.id, g), c.found) << std::hex << c.id;
        if (!c.found)
            continue;
        EXPECT_EQ(g.firstId, c.first) << std::hex << c.id;
        EXPECT_EQ(g.input, c.input) << std::hex << c.id;
        EXPECT_EQ(g.channel, c.channel) << std::hex << c.id;
        EXPECT_EQ(g.function, c.function) << std::hex << c.id;
    }
}

}  // namespace
