// Compares the filter models with reference values computed by scipy
// (make_golden.py writes dsp_golden.csv; see there for the sources).
#include "dsp/cascade.h"
#include "dsp/fir_filter.h"
#include "dsp/geq_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Member {
    std::string kind;  // iir, xover, fir
    int type = 0;
    bool highPass = false;
    double normFrequency = 0.0, gainDb = 0.0, q = 0.0;
    std::vector<double> taps;
};

struct Point {
    int index;
    std::complex<double> h;
    double gdMid, gdAt;
};

struct Case {
    std::string name;
    double fs = 0.0;
    std::vector<Member> members;
    bool geq = false;
    int geqMode = 0;
    std::array<double, GEQSystem::kBandCount> geqGains{};
    std::vector<Point> points;
    std::vector<double> impulse;
};

struct Golden {
    std::vector<double> grid;
    std::vector<Case> cases;
};

std::vector<std::string> Split(const std::string& line, char sep)
{
    std::vector<std::string> out;
    std::stringstream ss(line);
    std::string field;
    while (std::getline(ss, field, sep))
        out.push_back(field);
    return out;
}

double Num(const std::string& s)
{
    return std::strtod(s.c_str(), nullptr);
}

std::string GoldenPath()
{
    if (const char* src = std::getenv("SD_SOURCE_DIR"))
        return std::string(src) + "/tests/dsp/dsp_golden.csv";
    return "dsp_golden.csv";
}

const Golden& LoadGolden()
{
    static const Golden golden = [] {
        Golden g;
        std::ifstream in(GoldenPath());
        std::map<std::string, std::size_t> byName;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            const auto f = Split(line, ',');
            const std::string& what = f[0];
            if (what == "grid") {
                g.grid.push_back(Num(f[2]));
                continue;
            }
            if (what == "case") {
                byName[f[1]] = g.cases.size();
                Case c;
                c.name = f[1];
                c.fs = Num(f[2]);
                g.cases.push_back(std::move(c));
                continue;
            }
            Case& c = g.cases[byName.at(f[1])];
            if (what == "iir") {
                Member m;
                m.kind = "iir";
                m.type = std::stoi(f[2]);
                m.normFrequency = Num(f[3]);
                m.gainDb = Num(f[4]);
                m.q = Num(f[5]);
                c.members.push_back(m);
            } else if (what == "xover") {
                Member m;
                m.kind = "xover";
                m.type = std::stoi(f[2]);
                m.highPass = f[3] == "1";
                m.normFrequency = Num(f[4]);
                c.members.push_back(m);
            } else if (what == "fir") {
                Member m;
                m.kind = "fir";
                c.members.push_back(m);
            } else if (what == "tap") {
                c.members.back().taps.push_back(Num(f[2]));
            } else if (what == "geq") {
                c.geq = true;
                c.geqMode = std::stoi(f[2]);
                const auto gains = Split(f[3], ';');
                for (std::size_t i = 0; i < gains.size() && i < c.geqGains.size(); ++i)
                    c.geqGains[i] = Num(gains[i]);
            } else if (what == "point") {
                c.points.push_back({std::stoi(f[2]), {Num(f[3]), Num(f[4])}, Num(f[5]), Num(f[6])});
            } else if (what == "impulse") {
                c.impulse.push_back(Num(f[3]));
            }
        }
        return g;
    }();
    return golden;
}

std::unique_ptr<Filter> MakeMember(const Member& m)
{
    const FilterBellSymm proto(FilterParams{true, m.normFrequency, m.gainDb, m.q});
    if (m.kind == "iir")
        return CreateIIRFilter(&proto, m.type);
    if (m.kind == "xover")
        return CreateXoverFilter(&proto, m.type, m.highPass);
    return std::make_unique<FilterFIR>(FilterParams{true}, m.taps);
}

std::unique_ptr<FilterSystem> MakeSystem(const Case& c, const std::vector<double>& grid)
{
    std::unique_ptr<FilterSystem> system;
    if (c.geq) {
        auto geq = std::make_unique<GEQSystem>();
        geq->SetAll(c.fs, true, c.geqMode, c.geqGains);
        system = std::move(geq);
    } else {
        system = std::make_unique<FilterSystem>();
    }
    for (const Member& m : c.members)
        system->AddFilter(MakeMember(m));
    system->SetGrid(grid, c.fs);
    return system;
}

// Relative tolerance of responses: about 1e-9 where the formulas are the same.
// The Bessel models use the device's pole table, whose poles are given to
// about 1e-9 (scipy computes them to full precision).
double ResponseTolerance(const Case& c)
{
    for (const Member& m : c.members)
        if (m.kind == "xover" && m.type >= 12 && m.type <= 18)
            return 1e-7;
    return 1e-9;
}

class GoldenCase : public ::testing::TestWithParam<std::string> {
protected:
    const Case& Get()
    {
        for (const Case& c : LoadGolden().cases)
            if (c.name == GetParam())
                return c;
        throw std::runtime_error("no golden case " + GetParam());
    }
};

// Responses agree with the reference to a fraction of their size, with a
// small absolute floor for the crossovers' deep stop bands.
TEST_P(GoldenCase, ResponseMatchesReference)
{
    const Case& c = Get();
    auto system = MakeSystem(c, LoadGolden().grid);
    const ComplexVector& h = system->Update();
    const double tolerance = ResponseTolerance(c);
    ASSERT_FALSE(c.points.empty());
    for (const Point& p : c.points)
        EXPECT_LE(std::abs(h[p.index] - p.h), tolerance * std::abs(p.h) + 1e-12)
            << c.name << " at " << LoadGolden().grid[p.index] << " Hz: " << h[p.index] << " vs " << p.h;
}

// The IIR models' group delay is a forward difference of the phase over the
// grid, compared with the exact group delay in the middle of the two points
// (the difference quotient is off by up to a few tenths of a per cent of the
// curve's size at sharp resonances); the FIR models' group delay is exact.
TEST_P(GoldenCase, GroupDelayMatchesReference)
{
    const Case& c = Get();
    auto system = MakeSystem(c, LoadGolden().grid);
    const std::vector<double> gd = system->TotalGroupDelay();
    double scale = 0.0;  // largest reference group delay of the case
    for (const Point& p : c.points)
        if (!std::isnan(p.gdMid))
            scale = std::max(scale, std::fabs(p.gdMid));
    int compared = 0;
    for (const Point& p : c.points) {
        if (!std::isnan(p.gdAt)) {
            EXPECT_NEAR(gd[p.index], p.gdAt, 1e-9 * std::fabs(p.gdAt) + 1e-9)
                << c.name << " point " << p.index;
            ++compared;
        } else if (!std::isnan(p.gdMid)) {
            EXPECT_NEAR(gd[p.index], p.gdMid, 1e-2 * (std::fabs(p.gdMid) + scale) + 1e-3)
                << c.name << " point " << p.index;
            ++compared;
        }
    }
    if (c.name != "chain") {
        EXPECT_GT(compared, 0);
    }
}

class GoldenImpulse : public GoldenCase {};

// Sample processing matches scipy's lfilter (transposed direct form II).
TEST_P(GoldenImpulse, ImpulseResponseMatchesReference)
{
    const Case& c = Get();
    ASSERT_FALSE(c.impulse.empty());
    auto system = MakeSystem(c, LoadGolden().grid);
    for (int i = 0; i < system->GetFilterCount(); ++i)
        system->GetFilter(i)->Reset();
    double peak = 0.0;
    for (double v : c.impulse)
        peak = std::max(peak, std::fabs(v));
    for (std::size_t k = 0; k < c.impulse.size(); ++k) {
        double y = k == 0 ? 1.0 : 0.0;
        for (int i = 0; i < system->GetFilterCount(); ++i)
            y = system->GetFilter(i)->Process(y);
        EXPECT_NEAR(y, c.impulse[k], 1e-12 + ResponseTolerance(c) * peak) << c.name << " sample " << k;
    }
}

std::vector<std::string> CaseNames(bool withImpulse)
{
    std::vector<std::string> names;
    for (const Case& c : LoadGolden().cases)
        if (!withImpulse || !c.impulse.empty())
            names.push_back(c.name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Reference, GoldenCase, ::testing::ValuesIn(CaseNames(false)),
                         [](const auto& info) { return info.param; });
INSTANTIATE_TEST_SUITE_P(Reference, GoldenImpulse, ::testing::ValuesIn(CaseNames(true)),
                         [](const auto& info) { return info.param; });

TEST(Golden, FileIsComplete)
{
    const Golden& g = LoadGolden();
    EXPECT_EQ(g.grid.size(), 500u);
    // 24 single sections at 48 kHz, 2 at other rates, 38 crossovers, FIR, GEQ, chain.
    EXPECT_EQ(g.cases.size(), 67u);
}

}  // namespace
