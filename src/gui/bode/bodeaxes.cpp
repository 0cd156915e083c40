#include "gui/bode/bodeaxes.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Ticks from `from` to `to` (inclusive) in steps of `step`, labelled with
// their values as integers.
AxisRange Magnitude(double minimum, double maximum, int divisions, int from, int to, int step)
{
    AxisRange r{minimum, maximum, divisions, {}, {}};
    for (int v = from; v <= to; v += step) {
        r.tickValues.push_back(v);
        r.tickLabels.push_back(wxString::Format("%d", v));
    }
    return r;
}

// Ticks at the given multiples of pi, labelled in degrees.
AxisRange Phase(double halfSpanInPi)
{
    AxisRange r{-halfSpanInPi * kPi, halfSpanInPi * kPi, 4, {}, {}};
    for (int k = -2; k <= 2; ++k) {
        const double multiple = halfSpanInPi * k / 2.0;
        r.tickValues.push_back(multiple * kPi);
        r.tickLabels.push_back(wxString::Format("%d", static_cast<int>(std::lround(multiple * 180.0))) +
                               wxString::FromUTF8("\xC2\xB0"));
    }
    return r;
}

// Ticks from the top down, given in milliseconds, labelled in milliseconds.
AxisRange GroupDelay(double minimum, double maximum, int divisions, std::vector<int> ticksMs)
{
    AxisRange r{minimum, maximum, divisions, {}, {}};
    for (int ms : ticksMs) {
        r.tickValues.push_back(ms / 1000.0);
        r.tickLabels.push_back(wxString::Format("%d", ms));
    }
    return r;
}

}  // namespace

const std::vector<AxisRange> MagnitudeRanges = {
    Magnitude(-6, 6, 8, -6, 6, 3),        Magnitude(-18, 18, 12, -18, 18, 6),
    Magnitude(-36, 18, 9, -36, 18, 6),    Magnitude(-12, 6, 6, -12, 6, 3),
    Magnitude(-24, 6, 10, -24, 6, 6),     Magnitude(-48, 6, 9, -48, 6, 6),
    Magnitude(-120, 10, 13, -120, 0, 20),  // the top, 10 dB, has no tick
};

const std::vector<AxisRange> PhaseRanges = {Phase(1.0), Phase(4.0)};

const std::vector<AxisRange> GroupDelayRanges = {
    GroupDelay(-0.005, 0.03, 7, {30, 25, 20, 15, 10, 5, 0, -5, -10, -15, -20}),
    GroupDelay(0.0, 0.1, 8, {100, 75, 50, 25, 0}),
    GroupDelay(0.0, 0.5, 8, {500, 375, 250, 125, 0}),
};

const wxArrayString& MagnitudeRangeChoices()
{
    static const wxArrayString choices = [] {
        wxArrayString a;
        for (const char* text : {"-6 to +6dB", "-18 to +18dB", "-36 to +18dB", "-12 to +6dB", "-24 to +6dB",
                                 "-48 to +6dB", "-120 to +10dB"})
            a.Add(text);
        return a;
    }();
    return choices;
}
