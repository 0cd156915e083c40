// Behaviour of the element templates beyond their layout (which the device
// dumps cover): clamping into their limits, resets, independence, tables.
#include "model/templates.h"

#include "tree_dump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Builder = std::shared_ptr<gum::Element> (*)(const wxString&);

// Walks down one name at a time. Without a slash left, BeforeFirst gives the whole rest and
// AfterFirst an empty one, so "Band 1" takes one step and "" none, which leaves the root itself. A
// name that is not found ends the loop with a null element, and the result is then an empty
// pointer the caller can test.
gum::PropertyPtr Find(const gum::ElementPtr& root, const char* elementPath, const char* property)
{
    gum::ElementPtr element = root;
    wxString rest = wxString::FromUTF8(elementPath);
    while (element && !rest.empty()) {
        element = element->GetElement(rest.BeforeFirst('/'));
        rest = rest.AfterFirst('/');
    }
    return element ? element->GetProperty(wxString::FromUTF8(property)) : gum::PropertyPtr();
}

TEST(Templates, NumericSettingsClampIntoTheirLimits)
{
    // Clamping is not a failure: SetValue must return true for each row, and only the error code
    // tells whether the input was kept. In the first row 20 lies above the limit, so 15 is stored
    // and the code is 407.
    struct Case {
        Builder builder;
        const char* element;  // below the template's root
        const char* property;
        double input;
        // Compared after a cast to float, because that is the type read back; 0.1f held in this
        // double returns to the same float.
        double stored;
        // 407 where the stored value differs from the input, 0 where the input fits the limits.
        int code;
    };
    const Case cases[] = {
        {&BuildGeqTemplate, "", "Band 5", 20, 15, 407},
        {&BuildGeqTemplate, "", "Band 30", -16, -15, 407},
        {&BuildPeqTemplate, "Band 1", "Frequency", 5, 10, 407},
        {&BuildPeqTemplate, "Band 12", "Frequency", 30000, 22000, 407},
        {&BuildPeqTemplate, "Band 3", "Q", 0.05, 0.1f, 407},
        {&BuildPeqTemplate, "Band 3", "Gain", -41, -40, 407},
        {&BuildXoverTemplate, "High-pass", "Frequency", 25000, 20000, 407},
        {&BuildXoverTemplate, "Low-pass", "Frequency", 5, 10, 407},
        {&BuildCompressorTemplate, "", "Attack", 0.2, 0.5, 407},
        {&BuildCompressorTemplate, "", "Release", 3000, 3000, 0},
        {&BuildCompressorTemplate, "", "Ratio", 25, 20, 407},
        {&BuildLimiterTemplate, "", "Attack", 0.05, 0.1f, 407},
        {&BuildLimiterTemplate, "", "Release", 3000, 500, 407},
        // Meters have no minimum: any negative reading is kept, nothing above 0.
        {&BuildCompressorTemplate, "", "Meter GR", 3, 0, 407},
        {&BuildCompressorTemplate, "", "Meter In", -1e30, -1e30f, 0},
        {&BuildLimiterTemplate, "", "Meter GR", -120, -120, 0},
    };
    for (const Case& c : cases) {
        // A new tree for each row, so no value set by an earlier row can be read here.
        const gum::ElementPtr root = c.builder("T");
        const gum::PropertyPtr property = Find(root, c.element, c.property);
        ASSERT_TRUE(property) << c.element << ":" << c.property;
        gum::Error err;
        EXPECT_TRUE(property->SetValue(c.input, &err)) << c.property;
        EXPECT_EQ(err.GetCode(), c.code) << c.property;
        float stored = 0;
        property->GetValue(stored);
        EXPECT_EQ(stored, static_cast<float>(c.stored)) << c.element << ":" << c.property;
    }
}

TEST(Templates, ResetRestoresTheTemplateDefault)
{
    // All values pass through the text form, so one table serves numbers and strings. A number
    // reads back with a decimal: "10" is written to a band, and its default returns as "0.0".
    struct Case {
        Builder builder;
        const char* element;
        const char* property;
        const char* changed;
        const char* afterReset;
    };
    const Case cases[] = {
        {&BuildGeqTemplate, "", "Band 5", "10", "0.0"},
        {&BuildPeqTemplate, "Band 1", "Frequency", "1000", "31.0"},
        {&BuildPeqTemplate, "Band 8", "Frequency", "100", "1250.0"},
        // The FIR label's default is empty although a new filter reads a text.
        {&BuildFirFilterTemplate, "", "Label", "my.fir", ""},
        {&BuildNetworkAdapterTemplate, "", "Description", "eth0", "No desciption"},
    };
    for (const Case& c : cases) {
        const gum::ElementPtr root = c.builder("T");
        const gum::PropertyPtr property = Find(root, c.element, c.property);
        ASSERT_TRUE(property);
        // The write must succeed first; otherwise the property would still hold its initial value
        // and the reset would prove little.
        ASSERT_TRUE(property->SetValue(wxString(c.changed)));
        property->ResetToDefault();
        wxString text;
        property->GetValue(text);
        EXPECT_EQ(text, c.afterReset) << c.property;
    }
}

// Changes one tree in a child and at its root, then compares the other with a third, newly built
// one. The last check is needed too: if all trees shared their values, or the dump did not show
// them, the dumps would be equal and the first comparison alone would pass.
TEST(Templates, InstancesAreIndependent)
{
    const gum::ElementPtr first = BuildPeqTemplate("PEQ");
    const gum::ElementPtr second = BuildPeqTemplate("PEQ");
    ASSERT_TRUE(Find(first, "Band 2", "Gain")->SetValue(6.0));
    ASSERT_TRUE(Find(first, "", "Enable")->SetValue(false));
    EXPECT_TRUE(model_test::Dump(*second, "", true) == model_test::Dump(*BuildPeqTemplate("PEQ"), "", true));
    EXPECT_FALSE(model_test::Dump(*first, "", true) == model_test::Dump(*second, "", true));
}

// The caller chooses only the name; the extended type comes from the builder, whatever name is
// given.
TEST(Templates, BuilderGivesTheNameAndFixesTheExtendedType)
{
    const struct {
        Builder builder;
        const char* exType;
    } cases[] = {
        {&BuildGeqTemplate, "GEQ"},
        {&BuildPeqTemplate, "PEQ"},
        {&BuildXoverTemplate, "X-over"},
        {&BuildFirFilterTemplate, "FIR filter"},
        {&BuildCompressorTemplate, "Compressor"},
        {&BuildLimiterTemplate, "Limiter"},
        {&BuildNetworkAdapterTemplate, "Network adapter"},
    };
    for (const auto& c : cases) {
        const gum::ElementPtr element = c.builder("Some name");
        EXPECT_EQ(element->GetName(), "Some name");
        EXPECT_EQ(element->GetExType(), c.exType);
    }
}

TEST(Templates, NetworkAdapterMatchesItsTable)
{
    // LoadExpected throws when it cannot read the file, so a missing table fails the test instead
    // of comparing as empty.
    const gum::ElementPtr adapter = BuildNetworkAdapterTemplate("eth0");
    auto actual = model_test::Dump(*adapter, "", true);
    // The dump names the adapter's own properties relative to it.
    const auto expected = model_test::LoadExpected("network_adapter.txt");
    EXPECT_TRUE(expected == actual) << model_test::DiffLines(expected, actual);
}

TEST(Templates, PresetSlotFlags)
{
    // Modify and Erase follow the flag in both value and default, while Recall and Empty are true
    // for either flag.
    for (bool flag : {false, true}) {
        const gum::ElementPtr slot = BuildPresetTemplate("Preset 3", flag);
        EXPECT_EQ(slot->GetName(), "Preset 3");
        for (const char* name : {"Modify", "Erase"}) {
            // Both start as the opposite of what is expected, so a getter that leaves its argument
            // untouched fails the check.
            bool value = !flag, def = !flag;
            slot->GetProperty(wxString(name))->GetValue(value);
            slot->GetProperty(wxString(name))->GetDefault(def);
            EXPECT_EQ(value, flag) << name;
            EXPECT_EQ(def, flag) << name;
        }
        for (const char* name : {"Recall", "Empty"}) {
            bool value = false;
            slot->GetProperty(wxString(name))->GetValue(value);
            EXPECT_TRUE(value) << name;
        }
    }
}

// The two lookup functions count bands from 1 and answer an index outside the table, on either
// side, with an empty text or 0. The filter name arrays are indexed directly from 0, so [8] is the
// ninth name.
TEST(Templates, BandTablesAreReadFromBandOne)
{
    EXPECT_EQ(GeqBandLabel(1), "25");
    EXPECT_EQ(GeqBandLabel(2), "31");
    EXPECT_EQ(GeqBandLabel(18), "1k25");
    EXPECT_EQ(GeqBandLabel(22), "3k15");
    EXPECT_EQ(GeqBandLabel(30), "20k");
    EXPECT_EQ(GeqBandLabel(0), "");
    EXPECT_EQ(GeqBandLabel(31), "");
    EXPECT_EQ(PeqDefaultFrequency(1), 31.0f);
    EXPECT_EQ(PeqDefaultFrequency(8), 1250.0f);
    EXPECT_EQ(PeqDefaultFrequency(12), 12500.0f);
    EXPECT_EQ(PeqDefaultFrequency(0), 0.0f);
    EXPECT_EQ(PeqDefaultFrequency(13), 0.0f);
    // The bytes C2 B0 are the degree sign in UTF-8. Converting both sides with FromUTF8 keeps the
    // comparison independent of the locale.
    EXPECT_EQ(wxString::FromUTF8(PeqFilterTypeNames[8]), wxString::FromUTF8("All-Pass 180\xC2\xB0"));
    EXPECT_STREQ(XoverFilterTypeNames[12], "Bessel 12dB/oct");
}

}  // namespace
