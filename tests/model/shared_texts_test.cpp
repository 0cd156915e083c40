// Devices of one model share their descriptions and choice lists; editing one
// device's enumeration, description or unit must leave every other device as
// it was built.
#include "model/device_model.h"

#include "gum/element.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::shared_ptr<gum::Element> Find(const gum::ElementPtr& root, const char* elements)
{
    gum::ElementPtr e = root;
    wxString rest = elements;
    while (e && !rest.empty()) {
        const wxString head = rest.BeforeFirst('/');
        rest = rest.AfterFirst('/');
        e = e->GetElement(head);
    }
    return e;
}

gum::PropertyEnum& EnumAt(const gum::ElementPtr& device, const char* element, const char* name)
{
    const gum::ElementPtr e = Find(device, element);
    EXPECT_TRUE(e) << element;
    auto* p = dynamic_cast<gum::PropertyEnum*>(e ? e->GetProperty(wxString(name)).get() : nullptr);
    if (!p)
        throw std::runtime_error("no such enumeration");
    return *p;
}

TEST(SharedTextsTest, ChangingOneDeviceLeavesTheOthersAsBuilt)
{
    const gum::ElementPtr a = BuildK2_48Template("00000001");
    const gum::ElementPtr b = BuildK2_48Template("00000002");
    const char* const band = "Audio/Inputs/In A/PEQ/Band 1";
    const char* const otherBand = "Audio/Outputs/Out 8/PEQ/Band 12";

    gum::PropertyEnum& typeA = EnumAt(a, band, "Type");
    gum::PropertyEnum& typeB = EnumAt(b, band, "Type");
    gum::PropertyEnum& typeB2 = EnumAt(b, otherBand, "Type");
    // One list for every band of every device, and one stored description.
    EXPECT_EQ(&typeA.Choices(), &typeB.Choices());
    EXPECT_EQ(&typeA.Choices(), &typeB2.Choices());
    EXPECT_EQ(&typeA.GetDescription(), &typeB.GetDescription());
    const std::size_t count = typeA.Choices().size();
    ASSERT_EQ(count, 16u);

    wxArrayString before;
    ASSERT_TRUE(typeB.GetChoices(before));
    ASSERT_TRUE(typeA.AddChoice("Custom"));
    ASSERT_TRUE(typeA.RemoveChoice("Notch"));
    ASSERT_TRUE(typeA.SetValue(wxString("Custom")));
    ASSERT_TRUE(typeA.SetDescription("Edited"));
    wxArrayString after;
    ASSERT_TRUE(typeB.GetChoices(after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(typeB2.Choices().size(), count);
    EXPECT_EQ(typeB.GetDescription(), "Filter type");
    EXPECT_EQ(typeB.Index(), 0);

    // A unit of one device's property.
    const auto gainA = Find(a, "Audio/Inputs/In A/Gain")->GetProperty(wxString("Gain"));
    const auto gainB = Find(b, "Audio/Inputs/In A/Gain")->GetProperty(wxString("Gain"));
    ASSERT_TRUE(gainA && gainB);
    ASSERT_TRUE(gainA->SetUnit("%"));
    wxString unit;
    ASSERT_TRUE(gainB->GetUnit(unit));
    EXPECT_EQ(unit, "dB");

    // A device built after the change gets the lists as the model defines them.
    const gum::ElementPtr c = BuildK2_48Template("00000003");
    EXPECT_EQ(&EnumAt(c, band, "Type").Choices(), &typeB.Choices());
}

}  // namespace
