/*
 * Checks ScaleMarkList, the SpacedMarks thinning function and the built-in lists behind
 * ScaleTable, as plain tests that create no window. The list tests add marks that are out of
 * order, repeated or not finite and read back what was kept. The thinning test runs a table of
 * cases, each with its own factor from value to pixels, and compares the indexes of the marks that
 * remain. The last two tests hold the tables to their sizes, order and flags, and then to single
 * values and labels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/scale.h"

namespace {

TEST(ScaleMarkList, KeepsAscendingOrderAndTheFirstOfEqualValues)
{
    // Given in falling order, so a list that merely appended would already fail at index 0, with
    // 15 instead of -80.
    const ScaleMark unordered[] = {{15, 0, "15"}, {10, 0, "10"}, {0, 0, "0"}, {-80, 0, "-80"}};
    ScaleMarkList list(unordered, 4);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].value, -80);
    EXPECT_EQ(list[1].value, 0);
    EXPECT_EQ(list[2].value, 10);
    EXPECT_EQ(list[3].value, 15);

    // Both marks have the value 0. The first must survive whole: neither the label nor the flags
    // of the second may overwrite it.
    const ScaleMark twice[] = {{0, 12, "0"}, {0, 0, "x"}};
    ScaleMarkList dup(twice, 2);
    ASSERT_EQ(dup.size(), 1u);
    EXPECT_EQ(dup[0].label, "0");
    EXPECT_EQ(dup[0].flags, 12);
}

TEST(ScaleMarkList, MarksOutOfOrderAndNotFinite)
{
    ScaleMarkList list;
    // Step by step: 1, then 1 3, then 2 goes between them, NaN is dropped, the second 3 is a
    // duplicate, -1 goes to the front and infinity is dropped. NaN compares false with every
    // number, so ordering alone cannot place or reject it.
    for (double v : {1.0, 3.0, 2.0, std::nan(""), 3.0, -1.0, HUGE_VAL})
        list.Add(ScaleMark{v, 0, ""});
    std::vector<double> values;
    for (const ScaleMark& m : list)
        values.push_back(m.value);
    EXPECT_EQ(values, (std::vector<double>{-1, 1, 2, 3}));
}

TEST(ScaleMarks, SpacedByPixels)
{
    // Marks at 0..n with a pixel per value unit times `scale`.
    auto marks = [](int n, const std::vector<int>& labelled = {}) {
        std::vector<ScaleMark> m;
        // With `labelled` empty each mark carries its number; otherwise the indexes not listed get
        // an empty label.
        for (int i = 0; i <= n; ++i)
            m.push_back(ScaleMark{double(i), 0,
                                  labelled.empty() || std::count(labelled.begin(), labelled.end(), i)
                                      ? wxString::Format("%d", i)
                                      : wxString()});
        return m;
    };
    // `spacing` is the least distance in pixels, and `want` holds indexes into `marks`, not
    // values.
    struct Case {
        const char* what;
        std::vector<ScaleMark> marks;
        double scale, spacing;
        bool labelled;
        std::vector<size_t> want;
    };
    // For "the last displaces a close one", 0, 4 and 8 are far enough apart, but 10 is only 2
    // pixels from 8 and takes its place. With two marks alone the first wins instead. In the
    // labelled case 5 gives way to 6 in the same manner.
    const Case cases[] = {
        {"far enough apart: all", marks(4), 10, 10, false, {0, 1, 2, 3, 4}},
        {"every third", marks(9), 1, 3, false, {0, 3, 6, 9}},
        {"the last displaces a close one", marks(10), 1, 4, false, {0, 4, 10}},
        {"falling pixels (a vertical travel)", marks(9), -1, 3, false, {0, 3, 6, 9}},
        {"two ends too close: the first", marks(1), 1, 5, false, {0}},
        {"labelled only, the last label kept", marks(6, {0, 1, 5, 6}), 1, 2, true, {0, 6}},
        {"no marks", {}, 1, 2, false, {}},
        {"major marks always",
         [] {
             // Marks 1 and 3 stay although they are closer than 5 pixels to their neighbours; 2 is
             // not major and drops out.
             auto m = std::vector<ScaleMark>{
                 {0, 0, "0"}, {1, ScaleMark::kMajor, "1"}, {2, 0, "2"}, {3, ScaleMark::kMajor, "3"}};
             return m;
         }(),
         1,
         5,
         false,
         {0, 1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SpacedMarks(
                      c.marks, [&c](double v) { return v * c.scale; }, c.spacing, c.labelled),
                  c.want);
    }
}

TEST(ScaleTables, SizesOrderAndFlags)
{
    // One size per table, in index order. A smaller kScaleTableCount would not compile, and a
    // larger one fills the missing sizes with 0, so a new table with marks fails until its size is
    // added here.
    const size_t sizes[kScaleTableCount] = {3,  11, 7, 7,  8, 7, 8, 10, 10, 11, 9, 10,
                                            10, 9,  6, 11, 9, 8, 9, 9,  38, 28, 11};
    for (int t = 0; t < kScaleTableCount; ++t) {
        const ScaleMarkList& list = ScaleTable(t);
        EXPECT_EQ(list.size(), sizes[t]) << "table " << t;
        // Strictly less, so two marks with equal values fail as well.
        for (size_t i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1].value, list[i].value) << "table " << t << " mark " << i;
        for (const ScaleMark& m : list)
            EXPECT_EQ(m.flags & ~(ScaleMark::kMajor | ScaleMark::kReference), 0) << "table " << t;
    }
    EXPECT_TRUE(ScaleTable(23).empty());
    EXPECT_TRUE(ScaleTable(-1).empty());
}

TEST(ScaleTables, MarksThatPanesRelyOn)
{
    // 0.333, not one third, under "1/3"; the reference mark at 1/2 octave.
    const ScaleMarkList& bw = ScaleTable(kScaleBandwidthOct);
    EXPECT_EQ(bw[1].value, 0.333);
    EXPECT_EQ(bw[1].label, "1/3");
    EXPECT_EQ(bw[2].flags, ScaleMark::kMajor | ScaleMark::kReference);

    // The gain table's only major mark is 0 dB.
    int majors = 0;
    // The count is needed besides the check in the loop: without any major mark that check would
    // never run.
    for (const ScaleMark& m : ScaleTable(kScaleGain))
        if (m.flags & ScaleMark::kMajor) {
            ++majors;
            EXPECT_EQ(m.value, 0);
        }
    EXPECT_EQ(majors, 1);

    // Meter scales: -45 is a blank label on the wide table, no label on the
    // meters' own; the meters' table ends at 0 dB.
    EXPECT_EQ(ScaleTable(kScaleMeterWide)[2].label, "   ");
    EXPECT_EQ(ScaleTable(kScaleMeter)[2].label, "");
    EXPECT_EQ(ScaleTable(kScaleMeter).back().value, 0);
    EXPECT_EQ(ScaleTable(kScaleMeterWide).back().value, 10);

    const ScaleMarkList& freq = ScaleTable(kScaleFrequency);
    EXPECT_EQ(freq[4].label, "1k");
    EXPECT_EQ(freq[5].label, "3k5");
    EXPECT_EQ(ScaleTable(kScaleCompRelease)[5].label, "2,5s");
    EXPECT_EQ(ScaleTable(kScaleGeqBand)[6].label, "+3");
    EXPECT_EQ(ScaleTable(kScalePeqGain)[3].label, "");  // -3 dB is an unlabelled tick
}

}  // namespace
