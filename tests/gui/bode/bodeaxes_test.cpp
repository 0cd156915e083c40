// The Bode axis range tables.
#include <gtest/gtest.h>

#include "gui/bode/bodeaxes.h"

namespace {

// The phase rows are written in radians as multiples of this, although their labels read in
// degrees, so -kPi stands next to the text for -180.
constexpr double kPi = 3.14159265358979323846;

// Decodes each literal as UTF-8 explicitly, so the two bytes C2 B0 become one degree character
// whatever the locale is. The order is kept, because the labels are later compared by position.
std::vector<wxString> Texts(std::initializer_list<const char*> utf8)
{
    std::vector<wxString> v;
    for (const char* s : utf8)
        v.push_back(wxString::FromUTF8(s));
    return v;
}

}  // namespace

TEST(BodeAxes, EveryEntryOfTheThreeTables)
{
    struct Case {
        const char* name;
        // A reference, so a case looks at the table entry itself and not at a copy of it.
        const AxisRange& range;
        double minimum, maximum;
        int divisions;
        std::vector<double> ticks;
        std::vector<wxString> labels;
    };
    // Tick values are in base units and labels in display units: a group delay tick of 0.03 s is
    // labelled 30 (milliseconds). Divisions and ticks are independent: the first row splits 12 dB
    // into 8 divisions of 1.5 dB but has a tick every 3 dB.
    const Case cases[] = {
        {"magnitude 0", MagnitudeRanges[0], -6, 6, 8, {-6, -3, 0, 3, 6}, Texts({"-6", "-3", "0", "3", "6"})},
        {"magnitude 1",
         MagnitudeRanges[1],
         -18,
         18,
         12,
         {-18, -12, -6, 0, 6, 12, 18},
         Texts({"-18", "-12", "-6", "0", "6", "12", "18"})},
        {"magnitude 2",
         MagnitudeRanges[2],
         -36,
         18,
         9,
         {-36, -30, -24, -18, -12, -6, 0, 6, 12, 18},
         Texts({"-36", "-30", "-24", "-18", "-12", "-6", "0", "6", "12", "18"})},
        {"magnitude 3",
         MagnitudeRanges[3],
         -12,
         6,
         6,
         {-12, -9, -6, -3, 0, 3, 6},
         Texts({"-12", "-9", "-6", "-3", "0", "3", "6"})},
        {"magnitude 4",
         MagnitudeRanges[4],
         -24,
         6,
         10,
         {-24, -18, -12, -6, 0, 6},
         Texts({"-24", "-18", "-12", "-6", "0", "6"})},
        {"magnitude 5",
         MagnitudeRanges[5],
         -48,
         6,
         9,
         {-48, -42, -36, -30, -24, -18, -12, -6, 0, 6},
         Texts({"-48", "-42", "-36", "-30", "-24", "-18", "-12", "-6", "0", "6"})},
        {"magnitude 6",
         MagnitudeRanges[6],
         -120,
         10,
         13,
         {-120, -100, -80, -60, -40, -20, 0},
         Texts({"-120", "-100", "-80", "-60", "-40", "-20", "0"})},
        {"phase wrapped",
         PhaseRanges[0],
         -kPi,
         kPi,
         4,
         {-kPi, -kPi / 2, 0, kPi / 2, kPi},
         Texts({"-180\xC2\xB0", "-90\xC2\xB0", "0\xC2\xB0", "90\xC2\xB0", "180\xC2\xB0"})},
        {"phase unwrapped",
         PhaseRanges[1],
         -4 * kPi,
         4 * kPi,
         4,
         {-4 * kPi, -2 * kPi, 0, 2 * kPi, 4 * kPi},
         Texts({"-720\xC2\xB0", "-360\xC2\xB0", "0\xC2\xB0", "360\xC2\xB0", "720\xC2\xB0"})},
        {"group delay 0",
         GroupDelayRanges[0],
         -0.005,
         0.03,
         7,
         {0.03, 0.025, 0.02, 0.015, 0.01, 0.005, 0, -0.005, -0.01, -0.015, -0.02},
         Texts({"30", "25", "20", "15", "10", "5", "0", "-5", "-10", "-15", "-20"})},
        {"group delay 1",
         GroupDelayRanges[1],
         0,
         0.1,
         8,
         {0.1, 0.075, 0.05, 0.025, 0},
         Texts({"100", "75", "50", "25", "0"})},
        {"group delay 2",
         GroupDelayRanges[2],
         0,
         0.5,
         8,
         {0.5, 0.375, 0.25, 0.125, 0},
         Texts({"500", "375", "250", "125", "0"})},
    };
    // Exact sizes, so that an entry added to a table fails here until it also gets a row in the
    // cases above.
    ASSERT_EQ(MagnitudeRanges.size(), 7u);
    ASSERT_EQ(PhaseRanges.size(), 2u);
    ASSERT_EQ(GroupDelayRanges.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.range.minimum, c.minimum);
        EXPECT_DOUBLE_EQ(c.range.maximum, c.maximum);
        EXPECT_EQ(c.range.divisions, c.divisions);
        // Fatal on a mismatch, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(c.range.tickValues.size(), c.ticks.size());
        for (size_t i = 0; i < c.ticks.size(); ++i)
            EXPECT_NEAR(c.range.tickValues[i], c.ticks[i], 1e-12) << i;
        // Compares the whole list at once, which covers the number of labels as well as their
        // order.
        EXPECT_EQ(c.range.tickLabels, c.labels);
    }
    // The top of the widest magnitude range has no tick; the first group
    // delay range has ticks below its minimum.
    for (double v : MagnitudeRanges[6].tickValues)
        EXPECT_NE(v, 10.0);
    // The ticks of this range run downwards, so back() is the lowest one: -0.02 against a minimum
    // of -0.005.
    EXPECT_LT(GroupDelayRanges[0].tickValues.back(), GroupDelayRanges[0].minimum);
    // The degree sign is one character, not a byte sequence.
    EXPECT_EQ(PhaseRanges[1].tickLabels[0].length(), 5u);
}

TEST(BodeAxes, MagnitudeRangeChoiceTexts)
{
    // Bound by reference, since the last check compares its address with that of a second call.
    const wxArrayString& c = MagnitudeRangeChoices();
    // Choice i describes range i, so the two lists must have equal length and the same order.
    ASSERT_EQ(c.size(), MagnitudeRanges.size());
    const char* expected[] = {"-6 to +6dB",  "-18 to +18dB", "-36 to +18dB", "-12 to +6dB",
                              "-24 to +6dB", "-48 to +6dB",  "-120 to +10dB"};
    for (size_t i = 0; i < c.size(); ++i)
        EXPECT_EQ(c[i], expected[i]);
    // Equal addresses show that a second call hands out the same array and does not build another.
    EXPECT_EQ(&MagnitudeRangeChoices(), &c) << "built once";
}
