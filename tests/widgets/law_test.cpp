#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "widgets/law.h"

namespace {

struct LawCase {
    int type;
    double min, mid, max;
    double position;
    double value;  // expected value of the position
    double tol;
};

class LawValues : public ::testing::TestWithParam<LawCase> {};

TEST_P(LawValues, PositionGivesTheWorkedValue)
{
    const LawCase& c = GetParam();
    auto law = Law::Make(c.type, c.min, c.mid, c.max);
    ASSERT_TRUE(law);
    EXPECT_NEAR(law->ToValue(c.position), c.value, c.tol);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, LawValues,
    ::testing::Values(
        LawCase{Law::kLinear, -10, 0, 10, 0.25, -5, 1e-12},
        LawCase{Law::kLog, 0, 35, 70, 0.5, 70 / std::log(8.0) * std::log(4.5), 1e-9},
        LawCase{Law::kExp, 0, 1, 1000, 0.5, 1000 * (std::exp(2.0) - 1) / (std::exp(4.0) - 1), 1e-9},
        LawCase{Law::kSpline, -80, 0, 10, 0.45, -5, 1e-9}, LawCase{Law::kSpline, -80, 0, 10, 0.5, 0, 1e-9},
        LawCase{Law::kSpline, -80, 0, 10, 0.25, -33.42, 0.01},
        // overshoots above max between the last two knots
        LawCase{Law::kSpline, -80, 0, 10, 0.75, 11.55, 0.01}, LawCase{Law::kSpline, -80, 0, 10, 1.0, 10, 0},
        // first interval not monotone: 0.84 at 0.25 above 0.75 at 0.45
        LawCase{Law::kSpline, 0, 1, 100, 0.25, 0.84, 0.005},
        LawCase{Law::kSpline, 0, 1, 100, 0.45, 0.75, 1e-9},
        LawCase{Law::kSpline, -15, 0, 15, 0.75, 6.49, 0.01},
        LawCase{Law::kSpline, 0.03, 0.5, 6.5, 0.25, 0.1379, 0.0005},
        LawCase{Law::kSpline, 0.03, 0.5, 6.5, 0.75, 2.6824, 0.0005},
        // clamps: at and beyond the ends
        LawCase{Law::kLog, 0, 0, 70, -0.5, 0, 0}, LawCase{Law::kExp, 0, 0, 70, 1.0, 70, 0},
        LawCase{Law::kSpline, -80, 0, 10, 2.0, 10, 0}, LawCase{Law::kSpline, -80, 0, 10, 0.0, -80, 0}));

TEST(Law, PositionsOfValues)
{
    auto lin = Law::Make(Law::kLinear, -10, 0, 10);
    EXPECT_DOUBLE_EQ(lin->ToPosition(5), 0.75);
    EXPECT_EQ(lin->ToPosition(-10), 0.0);
    EXPECT_EQ(lin->ToPosition(10), 1.0);

    auto spline = Law::Make(Law::kSpline, -80, 0, 10);
    EXPECT_NEAR(spline->ToPosition(-20), 0.3345, 0.0005);
    EXPECT_EQ(spline->ToPosition(0), 0.5);  // found at the first step
    auto eq = Law::Make(Law::kSpline, -15, 0, 15);
    EXPECT_NEAR(eq->ToPosition(5), 0.7013, 0.0005);

    // Round trips through the inverse formulas.
    for (int type : {Law::kLinear, Law::kLog, Law::kExp}) {
        auto law = Law::Make(type, -20, 0, 80);
        for (double p : {0.1, 0.33, 0.5, 0.9})
            EXPECT_NEAR(law->ToPosition(law->ToValue(p)), p, 1e-12) << "type " << type;
    }
}

TEST(Law, SplineMiddleKnotFollowsTheRangeRatio)
{
    EXPECT_DOUBLE_EQ(SplineLaw(-80, 0, 10).Y1(), -5);   // r = 0.889: 15/16 of the way
    EXPECT_DOUBLE_EQ(SplineLaw(0, 1, 100).Y1(), 0.75);  // r = 0.01: 12/16
    EXPECT_DOUBLE_EQ(SplineLaw(-15, 0, 15).Y1(), -0.9375);
    EXPECT_DOUBLE_EQ(SplineLaw(0.03, 0.5, 6.5).Y1(), 0.3825);
}

TEST(Law, CreateRefusesUnknownTypes)
{
    EXPECT_EQ(Law::Create(4, 0, 1, 2), nullptr);
    EXPECT_EQ(Law::Create(-1, 0, 1, 2), nullptr);
    for (int type = 0; type <= 3; ++type) {
        std::unique_ptr<Law> law(Law::Create(type, 0, 1, 2));
        ASSERT_TRUE(law);
        EXPECT_EQ(law->GetType(), type);
    }
}

TEST(Law, DegenerateInputsGiveFiniteEnds)
{
    // A zero range: positions 0 below or at min, 1 above.
    for (int type = 0; type <= 3; ++type) {
        auto law = Law::Make(type, 5, 5, 5);
        EXPECT_EQ(law->ToPosition(5), 0.0);
        EXPECT_EQ(law->ToPosition(6), 1.0);
        EXPECT_EQ(law->ToValue(0.5), 5.0) << "type " << type;
        // Not-a-number in either direction gives the low end, never NaN.
        EXPECT_EQ(law->ToValue(std::nan("")), 5.0);
        EXPECT_EQ(law->ToPosition(std::nan("")), 0.0);
    }
}

TEST(Law, SplineInverseEndsWhereTheToleranceCannotBeMet)
{
    // With values this large the spacing of doubles exceeds the absolute
    // tolerance of the inverse search; it must still return the crossing.
    SplineLaw law(0, 1e15, 1e17);
    const double p = law.ToPosition(3e16);
    ASSERT_TRUE(std::isfinite(p));
    EXPECT_GT(p, 0.5);
    EXPECT_LT(p, 1.0);
    EXPECT_NEAR(law.ToValue(p), 3e16, 3e16 * 1e-9);
}

}  // namespace
