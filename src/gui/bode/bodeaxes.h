// The Bode plot's axis ranges: for magnitude, phase and group delay, the
// entries a user can choose from, each with its grid divisions and labelled
// ticks.
#pragma once

#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>

struct AxisRange {
    double minimum;                    // bottom of the axis (dB, radians or seconds)
    double maximum;                    // top of the axis
    int divisions;                     // equal grid intervals between minimum and maximum
    std::vector<wxString> tickLabels;  // in the order of tickValues
    std::vector<double> tickValues;
};

// 7 entries, in the order of the "Magnitude range" choices.
extern const std::vector<AxisRange> MagnitudeRanges;
// Entry 0 wrapped (-180..180 degrees), entry 1 unwrapped (-720..720).
extern const std::vector<AxisRange> PhaseRanges;
// 3 entries: -5 to 30 ms, 0 to 100 ms, 0 to 500 ms. Entry 0 also carries
// ticks below its minimum.
extern const std::vector<AxisRange> GroupDelayRanges;

// The seven "Magnitude range" choice texts, in the order of MagnitudeRanges.
// The input and output panes offer the first three, the crossover pane the
// last four.
const wxArrayString& MagnitudeRangeChoices();
