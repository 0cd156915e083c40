/*
 * Exercises the property classes that are not plain numbers (bool, enum, string, trigger, float
 * vector and health codes) and the helpers that turn health codes into text and a level. Each test
 * builds its own properties, drives them through the setters and getters they share, and compares
 * the return value with the code or message left in an Error. One Error object is reused for many
 * calls, so it has to be checked right after the call it was passed to. Many steps also build on
 * the value left by the step before, so their order matters.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "gum/health.h"
#include "gum/property.h"

namespace gum {
namespace {

// The refusals are told apart by code: a missing unit or limit is an invalid parameter (2), while
// a value type or action the class does not support is 406. Callers that branch on the code depend
// on this split.
TEST(PropertyTest, BaseAnswersForUnsupportedOperations)
{
    Error e;
    PropertyBool flag("Mute");
    wxString unit;
    EXPECT_FALSE(flag.GetUnit(unit, &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "bool properties don't have a unit");
    PropertyString label("Label");
    EXPECT_FALSE(label.SetUnit("dB", &e));
    EXPECT_EQ(e.m_message, "string properties can't have a unit");
    // Left uninitialised on purpose: the read is expected to fail, and the variable is not looked
    // at afterwards.
    int32_t n;
    EXPECT_FALSE(label.GetMin(n, &e));  // limits: code 2
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "invalid parameter");
    EXPECT_FALSE(flag.SetMax(3, &e));
    EXPECT_EQ(e.m_code, 2);
    PropertyInt32 gain("Gain");
    bool b;
    EXPECT_FALSE(gain.GetValue(b, &e));  // values: 406
    EXPECT_EQ(e.m_code, 406);
    EXPECT_FALSE(gain.Trigger(&e));
    EXPECT_EQ(e.m_code, 406);
    PropertyTrigger trigger("Refresh");
    EXPECT_TRUE(trigger.Trigger(&e));
    EXPECT_EQ(e.m_code, 0);
    EXPECT_FALSE(trigger.SetValue(1, &e));
    EXPECT_EQ(e.m_code, 406);
    EXPECT_FALSE(trigger.SetValue("x", &e));  // 8-bit text forwards, and fails the same way
    EXPECT_EQ(e.m_code, 406);
}

TEST(PropertyTest, BoolConversions)
{
    Error e;
    PropertyBool p("Mute");
    int32_t i = 0;
    double d = 0;
    wxString text;
    // Nothing has been written yet, so this also fixes the starting state: a new bool property is
    // true, and so is its default.
    EXPECT_TRUE(p.GetValue(i) && i == -1);  // true reads as -1
    EXPECT_TRUE(p.GetValue(d) && d == -1.0);
    EXPECT_TRUE(p.GetDefault(text) && text == "true");
    EXPECT_TRUE(p.SetValue(false));
    EXPECT_TRUE(p.GetValue(i) && i == 0);
    EXPECT_TRUE(p.GetValue(text) && text == "false");
    EXPECT_FALSE(p.SetValue(false, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_TRUE(p.SetValue(5) && p.Value());
    EXPECT_TRUE(p.SetValue(0.0) && !p.Value());
    // Only the exact lower-case words count, and a bad text gives 407 here where the numeric
    // classes give 406. The value is false at this point, so the "true" written after the loop is
    // a real change; had one of these texts been taken as true, that write would return false as
    // unchanged.
    for (const char* bad : {"True", "1", " true", ""}) {
        EXPECT_FALSE(p.SetValue(bad, &e)) << bad;
        EXPECT_EQ(e.m_code, 407) << bad;
    }
    EXPECT_TRUE(p.SetValue("true") && p.Value());
    // The value is true and the default becomes false, so the reset below can only give false by
    // taking the new default.
    EXPECT_TRUE(p.SetDefault(false));
    p.ResetToDefault();
    EXPECT_FALSE(p.Value());
}

TEST(PropertyTest, EnumIndexTextAndLimits)
{
    Error e;
    PropertyEnum p("Mode");
    int32_t i = 0;
    float f = 0;
    int64_t i64 = 0;
    wxString text = "x";
    EXPECT_TRUE(p.GetValue(i) && i == -1);
    EXPECT_TRUE(p.GetValue(text) && text.empty());
    EXPECT_TRUE(p.GetMin(i) && i == -1);
    EXPECT_TRUE(p.GetMax(i) && i == -1);
    // The empty maximum is 32 bits all set: -1 as a signed 32-bit number, 4294967295 in 64 bits. A
    // float has 24 significant bits and rounds that up to 4294967296.
    EXPECT_TRUE(p.GetMax(i64) && i64 == 4294967295LL);
    EXPECT_TRUE(p.GetMax(f) && f == 4294967296.0f);

    for (const char* c : {"Off", "On", "Auto"})
        ASSERT_TRUE(p.AddChoice(c));
    EXPECT_FALSE(p.AddChoice("On", &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "choice already available");
    EXPECT_TRUE(p.GetMin(i) && i == 0);
    EXPECT_TRUE(p.GetMax(i) && i == 3);  // the count, not the highest index
    EXPECT_TRUE(p.GetMin(text) && text == "Off");
    EXPECT_TRUE(p.GetMax(text) && text == "Auto");

    // Three choices have the indices 0 to 2, so the number GetMax just reported is itself refused.
    // An index out of range is not clamped, unlike a value written to a numeric property.
    EXPECT_FALSE(p.SetValue(3, &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p.SetValue("On") && p.Index() == 1);
    EXPECT_FALSE(p.SetValue("On", &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_FALSE(p.SetValue("on", &e));
    EXPECT_EQ(e.m_code, 407);
    EXPECT_TRUE(p.SetValue(1.7, &e));  // truncated onto the same index: still a write
    EXPECT_EQ(p.Index(), 1);
    EXPECT_TRUE(p.SetValue(2.0f) && p.Index() == 2);
    EXPECT_TRUE(p.GetValue(text) && text == "Auto");
    EXPECT_FALSE(p.SetMin(0, &e));  // limits are read-only
    EXPECT_EQ(e.m_code, 2);
    EXPECT_FALSE(p.SetDefault("Off"));  // default index 0 already
    EXPECT_TRUE(p.SetDefault("On"));
    EXPECT_TRUE(p.GetDefault(text) && text == "On");

    wxArrayString choices;
    // The old entry shows that GetChoices replaces the contents of the array: appending would give
    // four entries instead of three.
    choices.Add("stale");
    EXPECT_TRUE(p.GetChoices(choices));
    ASSERT_EQ(choices.size(), 3u);
    EXPECT_EQ(choices[2], "Auto");

    // An int8_t ends at 127, so neither the count of 200 nor the index 150 fits. The write of 150
    // still succeeds because it lies within 0 to 199.
    int8_t small;
    PropertyEnum many("Many");
    for (int k = 0; k < 200; ++k)
        many.AddChoice(wxString::Format("c%d", k));
    EXPECT_FALSE(many.GetMax(small, &e));
    EXPECT_EQ(e.m_code, 407);
    ASSERT_TRUE(many.SetValue(150));
    EXPECT_FALSE(many.GetValue(small, &e));
    EXPECT_EQ(e.m_code, 407);
}

TEST(PropertyTest, EnumRemovingChoicesKeepsTheSelectedOption)
{
    struct Case {
        int value;
        int defaultIndex;
        const char* removed;
        int valueAfter;
        int defaultAfter;
        const char* selected;
    };
    // Rows hold the value and default index before, the choice removed, then both indices and the
    // selected text after. The two indices follow different rules: removing "B" with both at 1
    // clears the value to -1, but the default stays at 1, which now means "C". Removing "D" with
    // both at 3 pulls the default back to 2, the last index left.
    const Case cases[] = {
        {1, 0, "A", 0, 0, "B"},  // behind the removed choice: moves down with its option
        {3, 3, "A", 2, 2, "D"}, {1, 2, "D", 1, 2, "B"},  // before it: unchanged
        {1, 1, "B", -1, 1, ""},  // the selected option itself: nothing selected any more
        {3, 3, "D", -1, 2, ""},  // default kept within the choices
    };
    for (const Case& c : cases) {
        PropertyEnum p("E");
        for (const char* ch : {"A", "B", "C", "D"})
            p.AddChoice(ch);
        ASSERT_TRUE(p.SetValue(c.value));
        // Index 0 is already the default of a new enum, and setting an equal default returns
        // false, which would trip the assertion.
        if (c.defaultIndex) {
            ASSERT_TRUE(p.SetDefault(c.defaultIndex));
        }
        Error e;
        ASSERT_TRUE(p.RemoveChoice(c.removed, &e));
        EXPECT_EQ(e.m_message, "choice successfully removed");
        EXPECT_EQ(p.Index(), c.valueAfter) << c.removed;
        EXPECT_EQ(p.DefaultIndex(), c.defaultAfter) << c.removed;
        wxString text;
        EXPECT_TRUE(p.GetValue(text) && text == c.selected) << c.removed;
    }
    PropertyEnum p("E");
    p.AddChoice("Only");
    p.SetValue(0);
    Error e;
    EXPECT_FALSE(p.RemoveChoice("Missing", &e));
    EXPECT_EQ(e.m_message, "choice not found");
    ASSERT_TRUE(p.RemoveChoice("Only"));
    EXPECT_EQ(p.Index(), -1);
    // With no choices left the default is 0, not -1, the same as in a new property.
    EXPECT_EQ(p.DefaultIndex(), 0);
    p.AddChoice("X");
    // Selects something again, so that the -1 after ClearChoices is a real reset and not left over
    // from the removal above.
    p.SetValue(0);
    EXPECT_TRUE(p.ClearChoices());
    EXPECT_EQ(p.Index(), -1);
    EXPECT_TRUE(p.Choices().empty());
}

TEST(PropertyTest, EnumCopyTakesTheIndexNotTheText)
{
    auto a = std::make_shared<PropertyEnum>("E", "Mode");
    auto b = std::make_shared<PropertyEnum>("E", "Mode");
    for (const char* c : {"x", "y", "z"})
        a->AddChoice(c);
    for (const char* c : {"z", "y", "x"})
        b->AddChoice(c);
    a->SetValue("z");
    EXPECT_TRUE(b->CopyFrom(a));
    // "z" is index 2 in the source, and index 2 in the destination's reversed list is "x".
    EXPECT_EQ(b->Index(), 2);
    wxString text;
    EXPECT_TRUE(b->GetValue(text) && text == "x");
}

TEST(PropertyTest, StringNumberConversions)
{
    Error e;
    PropertyString p("Label", "", "42");
    struct Read {
        const char* text;
        bool i8;
        bool i16;
        bool i32;
        bool i64;
        bool real;
    };
    // The flags say which reads succeed. The whole text must be a number that fits the target: a
    // leading blank is accepted, a trailing one is not. "2.5" fails for the integer reads instead
    // of being truncated, although a numeric property does truncate a real number written to it.
    const Read reads[] = {
        {"42", true, true, true, true, true},
        {"300", false, true, true, true, true},
        {"-5", true, true, true, true, true},
        {" 42", true, true, true, true, true},
        {"42 ", false, false, false, false, false},
        {"0x2A", false, false, false, false, false},
        {"3000000000", false, false, false, true, true},  // beyond 32 bits: only the 64-bit read
        {"2.5", false, false, false, false, true},
        {"abc", false, false, false, false, false},
    };
    for (const Read& r : reads) {
        p.SetValue(r.text);
        int8_t a;
        int16_t b;
        int32_t c;
        int64_t d;
        double x;
        float y;
        EXPECT_EQ(p.GetValue(a, &e), r.i8) << r.text;
        // Text that is no number and a number too large for the type both end in 407, so the code
        // does not tell them apart.
        if (!r.i8) {
            EXPECT_EQ(e.m_code, 407) << r.text;
        }
        EXPECT_EQ(p.GetValue(b), r.i16) << r.text;
        EXPECT_EQ(p.GetValue(c), r.i32) << r.text;
        EXPECT_EQ(p.GetValue(d), r.i64) << r.text;
        EXPECT_EQ(p.GetValue(x, &e), r.real) << r.text;
        if (!r.real) {
            EXPECT_EQ(e.m_code, 407) << r.text;
        }
        EXPECT_EQ(p.GetValue(y), r.real) << r.text;
    }
    wxString text;
    EXPECT_TRUE(p.SetValue(-5) && p.GetValue(text) && text == "-5");
    EXPECT_TRUE(p.SetValue(int64_t{1000000000000}) && p.Value() == "1000000000000");
    // Real numbers are stored as text with six decimals.
    EXPECT_TRUE(p.SetValue(0.5) && p.Value() == "0.500000");
    EXPECT_FALSE(p.SetValue(0.5, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_FALSE(p.SetValue(std::nan(""), &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_TRUE(p.SetDefault("d") && p.SetValue("v"));
    p.ResetToDefault();
    EXPECT_EQ(p.Value(), "d");
}

TEST(PropertyTest, FloatVectorAndHealth)
{
    Error e;
    auto v = std::make_shared<PropertyVectorFloat32>("Coefficients");
    wxString text = "x";
    EXPECT_TRUE(v->GetValue(text) && text.empty());
    ASSERT_TRUE(v->SetValue(FloatVector{1.0f, 2.5f, -3.0f}));
    EXPECT_TRUE(v->GetValue(text) && text == "1.0, 2.5, -3.0");
    EXPECT_FALSE(v->SetValue(FloatVector{1.0f, 2.5f, -3.0f}, &e));
    EXPECT_EQ(e.m_code, 405);
    // A single not-a-number entry refuses the whole vector as an invalid parameter.
    EXPECT_FALSE(v->SetValue(FloatVector{1.0f, std::nanf("")}, &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_FALSE(v->SetValue("1.0", &e));  // no text setter
    EXPECT_EQ(e.m_code, 406);
    EXPECT_TRUE(v->SetUnit("coef"));
    auto other = std::make_shared<PropertyVectorFloat32>("Coefficients");
    EXPECT_TRUE(other->CopyFrom(v));
    EXPECT_EQ(other->Value().size(), 3u);
    v->ResetToDefault();
    EXPECT_TRUE(v->Value().empty());

    auto h = std::make_shared<PropertyHealth>("Health");
    EXPECT_TRUE(h->GetValue(text) && text == "OK");
    ASSERT_TRUE(h->SetValue(HealthCodes{1, HealthCritical | HealthKindTemperature}));
    // The critical code comes first although it was given second.
    EXPECT_TRUE(h->GetValue(text) && text == "Temperature critically high | Battery needs replacement");
    // 0x01000002 is the same number as the critical temperature code written above, so this list
    // is equal and the write counts as unchanged.
    EXPECT_FALSE(h->SetValue(HealthCodes{1, 0x01000002}, &e));
    EXPECT_EQ(e.m_code, 405);
    // Health codes are never copied from another property; a clone carries them.
    auto target = std::make_shared<PropertyHealth>("Health");
    // Filled beforehand to show that the refused copy returns false without writing to the
    // caller's Error.
    Error untouched(123, "kept");
    EXPECT_FALSE(target->CopyFrom(h, &untouched));
    EXPECT_EQ(untouched.m_code, 123);
    EXPECT_TRUE(target->Value().empty());
    EXPECT_EQ(h->Clone()->GetTypeId(), static_cast<int32_t>(kTypeHealth));
    HealthCodes codes;
    EXPECT_TRUE(h->Clone()->GetValue(codes) && codes.size() == 2);
}

TEST(PropertyTest, HealthCodeTexts)
{
    struct Case {
        int32_t code;
        const char* text;
    };
    // The top byte is the severity and the rest is the kind. 0x01000005 is therefore critical with
    // an unknown kind, and the battery text is the same at both severities.
    const Case cases[] = {
        {HealthKindFirmware, "Newer firmware is available"},
        {HealthCritical | HealthKindFirmware, "Firmware needs to be updated"},
        {HealthKindBattery, "Battery needs replacement"},
        {HealthCritical | HealthKindBattery, "Battery needs replacement"},
        {HealthKindTemperature, "Temperature high"},
        {HealthCritical | HealthKindTemperature, "Temperature critically high"},
        {HealthKindSyncSource, "Syncing on backup source"},
        {HealthCritical | HealthKindSyncSource, "No valid sync source found"},
        {5, "Unknown code"},
        {0x01000005, "Unknown critical code"},
        {0x02000002, "Temperature high"},  // top byte not 0x01: a warning
    };
    for (const Case& c : cases)
        EXPECT_EQ(HealthCodeText(c.code), c.text) << std::hex << c.code;

    const HealthCodes mixed{1, 0x01000002};
    // The second argument limits the number of lines, and 0 means no limit. Higher codes come
    // first: {0, 1, 2} limited to two gives 2, then 1, and drops 0.
    EXPECT_EQ(HealthToText({}, 0), "OK");
    EXPECT_EQ(HealthToText(mixed, 0), "Temperature critically high\nBattery needs replacement");
    EXPECT_EQ(HealthToText(mixed, 1), "Temperature critically high");
    EXPECT_EQ(HealthToText({0, 1, 2}, 2), "Temperature high\nBattery needs replacement");
    // The level is 0 for no codes, 1 for warnings only and 2 as soon as one code is critical,
    // wherever it stands in the list. 0x02000000 gives 1 because the top byte must be exactly
    // 0x01, not just large.
    EXPECT_EQ(HealthLevel({}), 0);
    EXPECT_EQ(HealthLevel({3}), 1);
    EXPECT_EQ(HealthLevel({2, 0x01000000}), 2);
    EXPECT_EQ(HealthLevel({0x02000000}), 1);
}

TEST(PropertyTest, ClonesAreEqualAndIndependent)
{
    auto p = std::make_shared<PropertyEnum>("Type", "Filter");
    p->AddChoice("LP");
    p->AddChoice("HP");
    p->SetValue(1);
    p->SetDescription("Filter type");
    p->SetReadLevel(1);
    p->SetWriteLevel(6);
    const PropertyPtr c = p->Clone();
    EXPECT_EQ(c->GetName(), "Type");
    EXPECT_EQ(c->GetExType(), "Filter");
    EXPECT_EQ(c->GetDescription(), "Filter type");
    EXPECT_EQ(c->GetReadLevel(), 1u);
    EXPECT_EQ(c->GetWriteLevel(), 6u);
    wxArrayString choices;
    EXPECT_TRUE(c->GetChoices(choices) && choices.size() == 2);
    // The clone holds its own index: selecting 0 here must leave the original at 1.
    ASSERT_TRUE(c->SetValue(0));
    EXPECT_EQ(p->Index(), 1);
}

}  // namespace
}  // namespace gum
