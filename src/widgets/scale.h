// Scale marks drawn beside faders, rotary knobs and meters, and the fixed
// scale tables the panes give their controls.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include <wx/string.h>

struct ScaleMark {
    enum Flags {
        kNoLabel = 2,    // draw no label (read by the horizontal scale only)
        kMajor = 4,      // long or heavy tick
        kReference = 8,  // the table's nominal value
    };
    double value = 0.0;
    int flags = 0;
    wxString label;
};

// Marks in ascending order of value, no two with the same value.
class ScaleMarkList : public std::vector<ScaleMark> {
public:
    ScaleMarkList() = default;
    // Builds the list from n marks: a mark whose value is already present is
    // skipped (the first one wins), the others are kept in ascending order.
    // Marks given in ascending order take linear time.
    ScaleMarkList(const ScaleMark* marks, size_t n);
    // Adds a mark at its place unless its value is already present or is not
    // finite.
    void Add(const ScaleMark& mark);
};

// The marks to draw along a travel when each needs `spacing` pixels from
// the one drawn before it: `pixel` gives a mark's pixel coordinate (rising
// or falling with the value). Only marks with a label take part when
// `labelled` is set. The first mark and every major mark are kept; a later
// one is kept when it lies `spacing` or more beyond the last kept one. The
// last mark is kept: minor marks kept before it that lie too close give way
// (never the first).
// Linear in the number of marks; a list whose marks are all far enough
// apart comes back whole.
std::vector<size_t> SpacedMarks(const std::vector<ScaleMark>& marks,
                                const std::function<double(double)>& pixel, double spacing,
                                bool labelled = false);

// The 23 scale tables, read-only.
constexpr int kScaleTableCount = 23;
const ScaleMarkList& ScaleTable(int index);  // an index outside 0..22 gives an empty list

// Indices of the tables by use.
enum ScaleTableIndex {
    kScalePercent = 0,
    kScaleMakeUp = 1,
    kScaleRatio = 2,
    kScaleLimiterRelease = 3,
    kScaleLimiterAttack = 4,
    kScaleCompRelease = 5,
    kScaleCompAttack = 6,
    kScaleThresholdVolts = 7,
    kScaleThreshold27dBu = 8,
    kScaleThreshold24dBu = 9,
    kScaleThreshold21dBu = 10,
    kScaleThreshold18dBu = 11,
    kScaleThresholdDbfs = 12,
    kScaleDelayShort = 13,
    kScaleDelayLong = 14,
    kScaleGeqBand = 15,
    kScaleBandwidthOct = 16,
    kScaleQ = 17,
    kScalePeqGain = 18,
    kScaleFrequency = 19,
    kScaleMeterWide = 20,
    kScaleMeter = 21,
    kScaleGain = 22,
};
