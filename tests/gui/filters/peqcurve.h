// The parametric equaliser page's curve against the filters' own
// responses: one band is set through the tree as the page's controls set it
// (a client at the GUI level), in several orders, and the curve the page's
// graph computes is compared at every grid point below half the sample rate
// with the response of a filter made afresh from the band's values, and with
// scipy's reference (tests/dsp/dsp_golden.csv) where that file has the case.
// Shared by the page's tests on a virtual device and on a simulated
// amplifier.
#pragma once

#include <cmath>
#include <complex>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/filter.h"
#include "dsp/response.h"
#include "gui/bode/bodecanvas.h"
#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "support/guitest.h"

namespace peqcurve {

struct BandCase {
    const char* golden;  // the case of dsp_golden.csv at 48 kHz, or null
    int type;
    double hz, gainDb, q;
};

// Every filter kind, boosts and cuts, Q from 0.5 to 16 and frequencies from
// 31 Hz to 15 kHz. The golden cases are the file's single sections at
// 48 kHz (a kind without Q is given one all the same: the band has one).
inline const std::vector<BandCase>& Cases()
{
    static const std::vector<BandCase> cases = {
        {"bell_boost", 0, 1000, 6, 2},
        {"bell_cut", 0, 1000, -6, 2},
        {"bell_high", 0, 15000, 9, 0.7},
        {nullptr, 0, 250, -4.5, 4},
        {nullptr, 0, 250, -4.5, 16},
        {nullptr, 0, 31, 6, 2.5},
        {nullptr, 0, 12000, -8, 0.5},
        {"bellasym_cut", 1, 1000, -6, 2},
        {"bellasym_boost", 1, 250, 10, 4},
        {"notch", 2, 3000, 0, 5},
        {nullptr, 2, 500, 0, 16},
        {"lowshelf1_boost", 3, 200, 6, 2.5},
        {"lowshelf1_cut", 3, 200, -9, 2.5},
        {"lowshelf2_boost", 4, 100, 6, 2.5},
        {"lowshelf2_cut", 4, 100, -12, 2.5},
        {"highshelf1_boost", 5, 5000, 6, 2.5},
        {"highshelf1_cut", 5, 5000, -3, 2.5},
        {"highshelf2_boost", 6, 8000, 9, 2.5},
        {"highshelf2_cut", 6, 8000, -6, 2.5},
        {"allpass1", 7, 1000, 0, 2.5},
        {"allpass2", 8, 1000, 0, 1.5},
        {"highpass1", 9, 80, 0, 2.5},
        {"highpass2", 10, 80, 0, 2.5},
        {"highpass2q", 11, 80, 0, 0.9},
        {"lowpass1", 12, 5000, 0, 2.5},
        {"lowpass2", 13, 5000, 0, 2.5},
        {"lowpass2q", 14, 5000, 0, 2},
        {"bandpass", 15, 1000, 0, 3},
        {nullptr, 15, 6000, 0, 0.5},
    };
    return cases;
}

// scipy's magnitude in dB at the grid points the golden file lists, by case.
inline const std::map<std::string, std::map<int, double>>& Golden()
{
    static const std::map<std::string, std::map<int, double>> golden = [] {
        std::map<std::string, std::map<int, double>> g;
        std::ifstream in(guitest::SourceDir() + "/tests/dsp/dsp_golden.csv");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("point,", 0) != 0)
                continue;
            std::vector<std::string> f;
            std::stringstream ss(line);
            for (std::string s; std::getline(ss, s, ',');)
                f.push_back(s);
            if (f.size() < 5)
                continue;
            const std::complex<double> h(std::stod(f[3]), std::stod(f[4]));
            g[f[1]][std::stoi(f[2])] = 20 * std::log10(std::abs(h));
        }
        return g;
    }();
    return golden;
}

// The orders in which a page's controls may set a band's five values.
enum Order { kQLast, kGainLast, kTypeLast };
inline const char* OrderName(Order o)
{
    return o == kQLast ? "Q last" : o == kGainLast ? "gain last" : "type last";
}

// Sets the band's values through `client` (a proxy at the GUI level, as a
// bound control writes), pumping after each write as the event loop runs
// between a user's edits, and then running `settle` when there is one.
// `band` is the band element, absolute.
inline void SetBand(gum::Proxy& client, const gum::Path& band, const BandCase& c, Order order,
                    const std::function<void()>& settle = nullptr)
{
    gum::Tree* tree = gum::Tree::Get();
    auto prop = [&](const char* name) { return band.WithProperty(gum::Intern(name)); };
    const std::function<void()> steps[5] = {
        [&] {
            gum::GuardedSet<bool>(tree, client.GetLevel(), &client, prop("Enable"), &gum::Property::SetValue,
                                  true);
        },
        [&] {
            gum::GuardedSet<int32_t>(tree, client.GetLevel(), &client, prop("Type"), &gum::Property::SetValue,
                                     c.type);
        },
        [&] {
            gum::GuardedSet<double>(tree, client.GetLevel(), &client, prop("Frequency"),
                                    &gum::Property::SetValue, c.hz);
        },
        [&] {
            gum::GuardedSet<double>(tree, client.GetLevel(), &client, prop("Gain"), &gum::Property::SetValue,
                                    c.gainDb);
        },
        [&] {
            gum::GuardedSet<double>(tree, client.GetLevel(), &client, prop("Q"), &gum::Property::SetValue,
                                    c.q);
        },
    };
    static const int orders[3][5] = {{0, 1, 2, 3, 4}, {4, 1, 0, 2, 3}, {0, 2, 3, 4, 1}};
    for (int k : orders[order]) {
        steps[k]();
        guitest::Pump();
        if (settle)
            settle();
    }
}

// Where the canvas's total curve differs from the band's own response (all
// other bands off and the sibling out of the total), as a text; empty when
// it does not. `tol` in dB.
inline std::string CurveMismatch(glCanvas& canvas, const BandCase& c, double tol)
{
    canvas.ComputeFrame();
    const auto& views = canvas.LastFrame().views;
    if (views.empty() || views[0].view != glCanvas::kMagnitudeView)
        return "no magnitude view";
    std::vector<double> drawn;
    for (const auto& strip : views[0].total.strips)
        for (std::size_t j = 1; j < strip.xy.size(); j += 2)
            drawn.push_back(strip.xy[j]);
    const double fs = canvas.sampleRate;
    auto fresh = CreateIIRFilter(
        std::make_unique<FilterBellSymm>(FilterParams{true, c.hz / fs, c.gainDb, c.q}).get(), c.type);
    ComplexVector h(canvas.gridFrequencies.size());
    fresh->Response(MakeGridPoints(canvas.gridFrequencies, fs), h);
    std::vector<double> want;
    ToMagnitudeDb(h, want);
    const std::map<int, double>* golden = nullptr;
    if (c.golden && fs == 48000.0) {
        const auto it = Golden().find(c.golden);
        if (it == Golden().end())
            return std::string("golden case missing: ") + c.golden;
        golden = &it->second;
    }
    std::ostringstream out;
    for (std::size_t i = 0; i < want.size() && canvas.gridFrequencies[i] < fs / 2; ++i) {
        if (i >= drawn.size()) {
            out << "curve ends at point " << i;
            break;
        }
        if (std::fabs(drawn[i] - want[i]) > tol)
            out << canvas.gridFrequencies[i] << " Hz: drawn " << drawn[i] << " dB, filter " << want[i]
                << " dB; ";
        if (golden) {
            const auto g = golden->find(int(i));
            if (g != golden->end() && std::fabs(drawn[i] - g->second) > tol)
                out << canvas.gridFrequencies[i] << " Hz: drawn " << drawn[i] << " dB, scipy " << g->second
                    << " dB; ";
        }
    }
    return out.str();
}

}  // namespace peqcurve
