#include "gum/property.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

#include "comma_locale.h"

namespace gum {
namespace {

// One row per numeric class: how it is made, and what its text forms and
// integer/float nature give for the shared scenario below.
struct NumericCase {
    const char* name;
    std::function<PropertyPtr()> make;
    uint32_t typeId;
    bool isFloat;
    const char* text3;       // the value 3 as text
    const char* textMinus7;  // the value -7 as text
    bool holds200;           // the type can hold 200
};

const NumericCase kCases[] = {
    {"Int8", [] { return std::make_shared<PropertyInt8>("P"); }, kTypeInt8, false, "3", "-7", false},
    {"Int16", [] { return std::make_shared<PropertyInt16>("P"); }, kTypeInt16, false, "3", "-7", true},
    {"Int32", [] { return std::make_shared<PropertyInt32>("P"); }, kTypeInt32, false, "3", "-7", true},
    {"Int64", [] { return std::make_shared<PropertyInt64>("P"); }, kTypeInt64, false, "3", "-7", true},
    {"Float32", [] { return std::make_shared<PropertyFloat32>("P"); }, kTypeFloat32, true, "3.0", "-7.0",
     true},
    {"Float64", [] { return std::make_shared<PropertyFloat64>("P"); }, kTypeFloat64, true, "3.0000",
     "-7.0000", true},
};

void RunScenario(const NumericCase& c)
{
    SCOPED_TRACE(c.name);
    const PropertyPtr p = c.make();
    Error e;
    double d = 99;
    int32_t i32 = 99;
    int8_t i8 = 99;
    wxString text;

    // Construction.
    EXPECT_EQ(p->GetTypeId(), static_cast<int32_t>(c.typeId));
    EXPECT_TRUE(p->IsProperty());
    EXPECT_TRUE(p->HasUnit());
    ASSERT_TRUE(p->GetValue(d, &e));
    EXPECT_EQ(d, 0.0);
    ASSERT_TRUE(p->GetDefault(d));
    EXPECT_EQ(d, 0.0);
    EXPECT_TRUE(p->GetUnit(text) && text.empty());
    if (c.isFloat) {
        // Infinite limits cannot be read as a number of any type.
        EXPECT_FALSE(p->GetMin(d, &e));
        EXPECT_EQ(e.m_code, 407);
        EXPECT_FALSE(p->GetMax(i32, &e));
        EXPECT_EQ(e.m_code, 407);
    } else {
        int64_t lo = 0, hi = 0;
        ASSERT_TRUE(p->GetMin(lo));
        ASSERT_TRUE(p->GetMax(hi));
        EXPECT_LT(lo, 0);
        EXPECT_GT(hi, 0);
    }

    // Limits [0, 10]; a limit crossing the other one is refused.
    ASSERT_TRUE(p->SetMin(0, &e));
    ASSERT_TRUE(p->SetMax(10.0, &e));
    EXPECT_FALSE(p->SetMin(int64_t{20}, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_FALSE(p->SetMax(int16_t{-1}, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_FALSE(p->SetMax(10, &e));
    EXPECT_EQ(e.m_code, 405);

    // Plain write, equal write, clamped writes.
    EXPECT_TRUE(p->SetValue(int8_t{7}, &e));
    EXPECT_EQ(e.m_code, 0);
    EXPECT_FALSE(p->SetValue(7.0f, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_TRUE(p->SetValue(int64_t{15}, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p->GetValue(i32) && i32 == 10);
    EXPECT_TRUE(p->SetValue(15, &e));  // clamped onto the value it already holds: still true
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p->SetValue(-3.9, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p->GetValue(d) && d == 0.0);
    EXPECT_TRUE(p->SetValue(3.9, &e));
    ASSERT_TRUE(p->GetValue(d));
    EXPECT_EQ(d, c.typeId == kTypeFloat32 ? double(3.9f) : c.isFloat ? 3.9 : 3.0);  // integers truncate
    EXPECT_TRUE(p->GetValue(i32) && i32 == 3);      // so do float-to-integer reads
    EXPECT_TRUE(p->SetValue(1000000000000.0, &e));  // far beyond the type: clamped, never wrapped
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p->GetValue(i32) && i32 == 10);

    // Text input: the whole text must be one number.
    EXPECT_TRUE(p->SetValue(wxString(" 7"), &e));
    EXPECT_TRUE(p->GetValue(i32) && i32 == 7);
    EXPECT_TRUE(p->SetValue("1e3", &e));  // 8-bit text forwards to the text setter
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p->SetValue("+.5e1", &e));
    EXPECT_TRUE(p->GetValue(i32) && i32 == 5);
    for (const char* bad :
         {"", "abc", "7 ", "1,5", "nan", "inf", "-infinity", "0x10", "1e", ".", "--1", "1e400"}) {
        EXPECT_FALSE(p->SetValue(bad, &e)) << bad;
        EXPECT_EQ(e.m_code, 406) << bad;
    }
    EXPECT_TRUE(p->GetValue(i32) && i32 == 5);

    // Not-a-number and infinities are invalid parameters, not clamped values.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(p->SetValue(bad, &e));
        EXPECT_EQ(e.m_code, 2);
        EXPECT_FALSE(p->SetDefault(static_cast<float>(bad), &e));
        EXPECT_FALSE(p->SetMax(bad, &e));
    }
    EXPECT_TRUE(p->GetValue(i32) && i32 == 5);

    // Text forms.
    ASSERT_TRUE(p->SetValue(3));
    EXPECT_TRUE(p->GetValue(text) && text == c.text3);
    ASSERT_TRUE(p->SetMin(-100) && p->SetMax(c.holds200 ? 1000 : 100));
    ASSERT_TRUE(p->SetValue(-7));
    EXPECT_TRUE(p->GetValue(text) && text == c.textMinus7);

    // Reads into a type that cannot hold the number fail and leave the
    // caller's variable alone.
    p->SetValue(200);
    if (c.holds200) {
        i8 = 42;
        EXPECT_FALSE(p->GetValue(i8, &e));
        EXPECT_EQ(e.m_code, 407);
        EXPECT_EQ(i8, 42);
        float f = 0;
        EXPECT_TRUE(p->GetValue(f) && f == 200.0f);
    }

    // Default and reset; a limit moved later does not move value or default.
    EXPECT_TRUE(p->SetDefault(2.0, &e));
    EXPECT_TRUE(p->SetValue(3, &e));
    EXPECT_TRUE(p->SetMin(5, &e));
    EXPECT_TRUE(p->GetValue(i32) && i32 == 3);
    p->ResetToDefault();
    EXPECT_TRUE(p->GetValue(d) && d == 2.0);

    // Unit, clone and incompatible operations.
    EXPECT_TRUE(p->SetUnit("dB", &e));
    EXPECT_FALSE(p->SetUnit("dB", &e));
    EXPECT_EQ(e.m_code, 405);
    const PropertyPtr clone = p->Clone();
    EXPECT_TRUE(clone->GetUnit(text) && text == "dB");
    EXPECT_TRUE(clone->GetMin(i32) && i32 == 5);
    EXPECT_TRUE(clone->SetValue(600));
    EXPECT_TRUE(p->GetValue(d) && d == 2.0);
    bool b;
    EXPECT_FALSE(p->GetValue(b, &e));
    EXPECT_EQ(e.m_code, 406);
    EXPECT_FALSE(p->AddChoice("x", &e));
    EXPECT_EQ(e.m_code, 406);
}

class NumericPropertyTest : public ::testing::Test {
protected:
    void TearDown() override { std::setlocale(LC_NUMERIC, "C"); }
};

TEST_F(NumericPropertyTest, SharedBehaviourOfTheSixClasses)
{
    for (const NumericCase& c : kCases)
        RunScenario(c);
}

TEST_F(NumericPropertyTest, SharedBehaviourUnderACommaDecimalLocale)
{
    if (!testing::UseCommaDecimalLocale())
        GTEST_SKIP() << "no comma-decimal locale can be made here";
    for (const NumericCase& c : kCases)
        RunScenario(c);
    PropertyFloat64 p("P");
    ASSERT_TRUE(p.SetValue("0.5"));
    wxString text;
    EXPECT_TRUE(p.GetValue(text) && text == "0.5000");
}

TEST_F(NumericPropertyTest, TypeBoundaries)
{
    Error e;
    // Limits at the edge of the integer types.
    PropertyInt8 i8("P");
    EXPECT_FALSE(i8.SetMin(-128.5, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(i8.SetMin(-127.9, &e));
    EXPECT_EQ(i8.Min(), -127);
    EXPECT_TRUE(i8.SetValue(300) && i8.Value() == 127);
    EXPECT_TRUE(i8.SetValue(-300) && i8.Value() == -127);

    PropertyInt32 i32("P");
    EXPECT_TRUE(i32.SetValue(-3.9) && i32.Value() == -3);
    EXPECT_TRUE(i32.SetValue(int64_t{1} << 40) && i32.Value() == std::numeric_limits<int32_t>::max());

    // 64-bit values keep every digit, defaults included.
    PropertyInt64 i64("P");
    wxString text;
    EXPECT_TRUE(i64.SetValue(int64_t{5000000000}) && i64.GetValue(text) && text == "5000000000");
    EXPECT_TRUE(i64.SetValue(wxString("9007199254740993")) && i64.Value() == 9007199254740993LL);
    EXPECT_TRUE(i64.SetMin(int64_t{-1000000000000}) && i64.SetMax(int64_t{1000000000000}));
    EXPECT_TRUE(i64.SetDefault("3000000000", &e));
    EXPECT_EQ(i64.Default(), 3000000000LL);
    EXPECT_TRUE(i64.SetDefault("3000000000", &e));      // the text default writes again, no 405
    EXPECT_FALSE(i64.SetDefault("2000000000000", &e));  // outside the limits: refused, not clamped
    EXPECT_EQ(e.m_code, 407);
    EXPECT_FALSE(i64.SetDefault("12.5", &e));
    EXPECT_EQ(i64.Default(), 3000000000LL);

    // A float that equals an integer type's max rounded up reads as that max.
    PropertyFloat32 f("P");
    ASSERT_TRUE(f.SetValue(2147483648.0));
    int32_t n = 0;
    EXPECT_TRUE(f.GetValue(n) && n == std::numeric_limits<int32_t>::max());
    ASSERT_TRUE(f.SetValue(1e20));
    EXPECT_FALSE(f.GetValue(n, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(f.SetValue(1e300, &e));  // stays finite in 32 bits, out of range
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(std::isfinite(f.Value()));

    // Other arithmetic types go through the nearest overloads.
    PropertyInt16 i16("P");
    EXPECT_TRUE(i16.SetValue(40000u) && i16.Value() == 32767);
    unsigned u = 0;
    EXPECT_TRUE(i16.GetValue(u) && u == 32767u);
    ASSERT_TRUE(i16.SetValue(-1));
    EXPECT_FALSE(i16.GetValue(u, &e));
    EXPECT_EQ(e.m_code, 407);
}

// A number beyond the 32-bit float range is out of range (407), never stored
// silently: as a value or default it is kept at the largest float (or the
// nearer limit), as a limit it is refused. A number that rounds to the
// largest float is still inside the range.
TEST_F(NumericPropertyTest, NumbersBeyondTheFloatRangeAreOutOfRange)
{
    const double largest = std::numeric_limits<float>::max();
    const double halfUnit = 0x1p103;  // half the last unit of the largest float
    struct Case {
        const char* what;
        std::function<bool(PropertyFloat32&, Error*)> set;
        bool result;
        int code;
        float value;  // the value afterwards
    };
    const auto value = [](auto v) { return [v](PropertyFloat32& p, Error* e) { return p.SetValue(v, e); }; };
    const Case cases[] = {
        {"1e39", value(1e39), true, 407, std::numeric_limits<float>::max()},
        {"-1e39", value(-1e39), true, 407, std::numeric_limits<float>::lowest()},
        {"text 1e39", value(wxString("1e39")), true, 407, std::numeric_limits<float>::max()},
        {"1e300", value(1e300), true, 407, std::numeric_limits<float>::max()},
        {"the largest float", value(largest), true, 0, std::numeric_limits<float>::max()},
        {"rounds to the largest float", value(largest + halfUnit / 2), true, 0,
         std::numeric_limits<float>::max()},
        {"rounds up beyond it", value(largest + halfUnit), true, 407, std::numeric_limits<float>::max()},
        {"1e39 onto limits [0, 10]",
         [](PropertyFloat32& p, Error* e) {
             return p.SetMin(0.0f) && p.SetMax(10.0f) && p.SetValue(1e39, e);
         },
         true, 407, 10.0f},
        {"maximum 1e39", [](PropertyFloat32& p, Error* e) { return p.SetMax(1e39, e); }, false, 407, 1.0f},
        {"minimum -1e39", [](PropertyFloat32& p, Error* e) { return p.SetMin(-1e39, e); }, false, 407, 1.0f},
    };
    for (const Case& c : cases) {
        PropertyFloat32 p("P");
        ASSERT_TRUE(p.SetValue(1.0f));
        Error e;
        EXPECT_EQ(c.set(p, &e), c.result) << c.what;
        EXPECT_EQ(e.m_code, c.code) << c.what;
        EXPECT_EQ(p.Value(), c.value) << c.what;
        EXPECT_TRUE(std::isinf(p.Max()) || p.Max() == 10.0f) << c.what;  // a refused limit stays
    }
    // Again at the largest float: still out of range, not "unchanged".
    PropertyFloat32 p("P");
    ASSERT_TRUE(p.SetValue(1e39));
    Error e;
    EXPECT_TRUE(p.SetValue(1e39, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p.SetDefault(-1e39, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_EQ(p.Default(), std::numeric_limits<float>::lowest());
    // The 64-bit class holds such numbers.
    PropertyFloat64 wide("P");
    EXPECT_TRUE(wide.SetValue(1e39, &e));
    EXPECT_EQ(e.m_code, 0);
}

TEST_F(NumericPropertyTest, CopyAndCompatibility)
{
    Error e;
    auto gain = std::make_shared<PropertyFloat32>("G", "Gain");
    auto gain2 = std::make_shared<PropertyFloat32>("H", "Gain");
    auto lower = std::make_shared<PropertyFloat32>("G", "gain");
    auto wide = std::make_shared<PropertyFloat64>("G", "");
    auto wideNoType = std::make_shared<PropertyFloat32>("G", "");
    EXPECT_TRUE(gain->CanCopy(gain2, &e));
    EXPECT_EQ(e.m_message, "property can be copied");
    EXPECT_FALSE(gain->CanCopy(lower, &e));
    EXPECT_EQ(e.m_code, 406);
    EXPECT_FALSE(wideNoType->CanCopy(wide, &e));
    EXPECT_EQ(e.m_message, "properties are not of the same type");
    EXPECT_FALSE(gain->CanCopy(nullptr, &e));
    EXPECT_EQ(e.m_code, 404);

    // The value is clamped into the destination's own limits; levels follow.
    ASSERT_TRUE(gain2->SetValue(20.0f));
    gain2->SetReadLevel(2);
    gain2->SetWriteLevel(6);
    ASSERT_TRUE(gain->SetMax(12.0f));
    EXPECT_TRUE(gain->CopyFrom(gain2, &e, true));
    EXPECT_EQ(e.m_message, "property successfully copied");
    EXPECT_EQ(gain->Value(), 12.0f);
    EXPECT_EQ(gain->GetReadLevel(), 2u);
    EXPECT_EQ(gain->GetWriteLevel(), 6u);

    // An equal value copies the levels all the same and returns false.
    ASSERT_TRUE(gain2->SetValue(12.0f));
    gain2->SetWriteLevel(5);
    EXPECT_FALSE(gain->CopyFrom(gain2, &e, true));
    EXPECT_EQ(gain->GetWriteLevel(), 5u);
    EXPECT_EQ(e.m_code, 0);  // the outcome of the write-level setter
}

}  // namespace
}  // namespace gum
