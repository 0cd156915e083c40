/*
 * Checks a single Element without a tree around it: inserting, finding, moving, renaming and
 * removing children and properties, then cloning and copying whole subtrees. Refusals are checked
 * by their Error code, and mostly followed by a look at the contents to show that nothing moved.
 * Elements and properties are held by shared pointers, so a test can keep one and recognise the
 * same object after a rename or use it again after its removal. MakeDevice supplies the
 * three-level tree for the clone and copy tests.
 */
#include "gum/element.h"

#include <gtest/gtest.h>

namespace gum {
namespace {

// Gives the names in stored order, so that one comparison checks both membership and order;
// PropertyNames does the same for properties.
std::vector<wxString> ChildNames(const Element& e)
{
    std::vector<wxString> out;
    for (const auto& c : e.GetElements())
        out.push_back(c->GetName());
    return out;
}
std::vector<wxString> PropertyNames(const Element& e)
{
    std::vector<wxString> out;
    for (const auto& p : e.GetProperties())
        out.push_back(p->GetName());
    return out;
}

using Names = std::vector<wxString>;

TEST(ElementTest, PropertiesAreUniqueByExactNameInInsertionOrder)
{
    Element e("Gain", "Gain");
    Error err;
    auto zeta = std::make_shared<PropertyFloat32>("Zeta");
    ASSERT_TRUE(e.InsertProperty(zeta, &err));
    EXPECT_EQ(err.m_message, "property successfully added");
    ASSERT_TRUE(e.InsertProperty(std::make_shared<PropertyFloat32>("Alpha")));
    ASSERT_TRUE(e.InsertProperty(std::make_shared<PropertyFloat32>("alpha")));  // case matters
    EXPECT_EQ(PropertyNames(e), (Names{"Zeta", "Alpha", "alpha"}));

    // Uniqueness goes by name alone: a PropertyBool is refused although the existing "Alpha" is a
    // PropertyFloat32.
    EXPECT_FALSE(e.InsertProperty(std::make_shared<PropertyBool>("Alpha"), &err));
    EXPECT_EQ(err.m_code, 4);
    EXPECT_EQ(err.m_message, "a property with the same name already exists");
    // This object clashes by name as well, yet the answer is 6 and not 4, so being the same object
    // takes precedence over having the same name.
    EXPECT_FALSE(e.InsertProperty(zeta, &err));
    EXPECT_EQ(err.m_code, 6);
    EXPECT_EQ(err.m_message, "this property was already inserted");
    EXPECT_EQ(e.PropertyCount(), 3u);

    // A child element may share a property's name.
    EXPECT_TRUE(e.InsertElement(std::make_shared<Element>("Zeta")));

    // The child element "Zeta" exists by now too; the property lookup must still return the
    // property.
    EXPECT_EQ(e.GetProperty("Zeta", &err), zeta);
    EXPECT_EQ(err.m_message, "property found");
    EXPECT_EQ(e.GetProperty("Never interned anywhere 1234", &err), nullptr);
    EXPECT_EQ(err.m_code, 404);

    // Removal by object is by identity: a same-named object of another
    // element is not ours.
    auto foreign = std::make_shared<PropertyFloat32>("Zeta");
    EXPECT_FALSE(e.RemoveProperty(foreign, &err));
    EXPECT_EQ(err.m_code, 404);
    EXPECT_FALSE(e.RemoveProperty(wxString("Missing"), &err));
    EXPECT_EQ(err.m_message, "property not found");
    ASSERT_TRUE(zeta->SetValue(4.5f));
    EXPECT_TRUE(e.RemoveProperty(zeta, &err));
    EXPECT_EQ(err.m_message, "property successfully removed");
    // Still held by the caller: keeps its value and can go elsewhere.
    Element other("Other");
    // The insertion works because zeta was removed from e first, and the 4.5 set before the
    // removal travels with it.
    EXPECT_TRUE(other.InsertProperty(zeta));
    EXPECT_EQ(zeta->Value(), 4.5f);

    EXPECT_TRUE(e.RemoveProperty(wxString("Alpha")));
    // Only "alpha" is left at this point. Clearing the properties must not touch the children, so
    // the element "Zeta" still counts as one.
    e.ClearProperties();
    EXPECT_EQ(e.PropertyCount(), 0u);
    EXPECT_EQ(e.ElementCount(), 1u);
}

TEST(ElementTest, ChildOrderMovesAndRenames)
{
    Element parent("Inputs");
    for (const char* n : {"In A", "In B", "In C", "In D"})
        ASSERT_TRUE(parent.InsertElement(std::make_shared<Element>(n)));
    Error err;
    // Kept to prove, after the moves and renames, that the entry is still the same object and not
    // a new one under another name.
    const ElementPtr b = parent.GetElement("In B");
    EXPECT_FALSE(parent.InsertElement(std::make_shared<Element>("In B"), &err));
    EXPECT_EQ(err.m_code, 4);
    EXPECT_FALSE(parent.InsertElement(b, &err));
    EXPECT_EQ(err.m_code, 6);

    // Moving changes the order only. From A, B, C, D this gives B, C, D, A, and putting D before B
    // then gives D, B, C, A.
    EXPECT_TRUE(parent.MoveElementLast("In A", &err));
    EXPECT_EQ(err.m_message, "element successfully moved");
    EXPECT_EQ(ChildNames(parent), (Names{"In B", "In C", "In D", "In A"}));
    EXPECT_TRUE(parent.MoveElementBefore("In D", "In B"));
    EXPECT_EQ(ChildNames(parent), (Names{"In D", "In B", "In C", "In A"}));
    // Moving an element before itself succeeds and leaves the order alone, whereas an unknown
    // target name is refused with 404.
    EXPECT_TRUE(parent.MoveElementBefore("In C", "In C"));
    EXPECT_EQ(ChildNames(parent), (Names{"In D", "In B", "In C", "In A"}));
    EXPECT_FALSE(parent.MoveElementBefore("In C", "In X", &err));
    EXPECT_EQ(err.m_code, 404);

    // Rename in place.
    EXPECT_TRUE(parent.SetElementName("In B", "Left", &err));
    EXPECT_EQ(err.m_message, "success");
    EXPECT_EQ(ChildNames(parent), (Names{"In D", "Left", "In C", "In A"}));
    // The renamed child keeps its place, is found under the new name as the same object, and is no
    // longer found under the old one.
    EXPECT_EQ(parent.GetElement("Left"), b);
    EXPECT_EQ(parent.GetElement("In B"), nullptr);

    // Refused renames keep the entry under its old name.
    struct Refusal {
        const char* from;
        const char* to;
        int code;
    };
    // Code 4 stands for a name already taken, which includes the element's own current name; 3 for
    // a name that is not allowed, here one with a slash, one starting with a dollar sign and one
    // of blanks only; 404 for a missing element.
    const Refusal refusals[] = {
        {"Left", "In C", 4}, {"Left", "Left", 4}, {"Left", "a/b", 3},
        {"Left", "$X", 3},   {"Left", "   ", 3},  {"Missing", "Fresh", 404},
    };
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(parent.SetElementName(r.from, r.to, &err)) << r.to;
        EXPECT_EQ(err.m_code, r.code) << r.to;
        // Checked after every row, so a refused rename that disturbed the list is caught at the
        // row that caused it.
        EXPECT_EQ(ChildNames(parent), (Names{"In D", "Left", "In C", "In A"})) << r.to;
        EXPECT_EQ(parent.GetElement("Left"), b);
    }
    // A new name with blanks around it is stored trimmed and found so.
    EXPECT_TRUE(parent.SetElementName("Left", " Right "));
    EXPECT_EQ(parent.GetElement("Right"), b);
    EXPECT_EQ(b->GetName(), "Right");

    // Properties rename the same way.
    parent.InsertProperty(std::make_shared<PropertyBool>("One"));
    parent.InsertProperty(std::make_shared<PropertyBool>("Two"));
    EXPECT_TRUE(parent.SetPropertyName("One", "Three"));
    EXPECT_EQ(PropertyNames(parent), (Names{"Three", "Two"}));
    EXPECT_FALSE(parent.SetPropertyName("Three", "Two", &err));
    EXPECT_EQ(err.m_message, "a property with the same name already exists");

    // Removes by object while b still holds the element; the following removal by name fails
    // because the parent no longer lists it.
    EXPECT_TRUE(parent.RemoveElement(b, &err));
    EXPECT_EQ(err.m_message, "element successfully removed");
    EXPECT_FALSE(parent.RemoveElement(wxString("Right"), &err));
    EXPECT_EQ(err.m_message, "element not found");
}

// Three levels: Device / Audio / In A, with properties at each level.
ElementPtr MakeDevice(float gain)
{
    // The gain argument is the only thing that differs between two devices made here, so a test
    // knows exactly which value a copy has to carry over.
    auto device = std::make_shared<Element>("Dev", "Model");
    device->SetDescription("A device");
    device->SetWriteLevel(5);
    device->InsertProperty(std::make_shared<PropertyString>("Label", "", "Stage left"));
    auto audio = std::make_shared<Element>("Audio", "Folder");
    auto in = std::make_shared<Element>("In A", "Input");
    in->SetReadLevel(1);
    auto g = std::make_shared<PropertyFloat32>("Gain", "Gain");
    // The limits are set before the value. The gains the tests pass in, -12, -6 and 0, all lie
    // between -80 and 12 and are stored unchanged.
    g->SetMin(-80.0f);
    g->SetMax(12.0f);
    g->SetDefault(-3.0f);
    g->SetUnit("dB");
    g->SetValue(gain);
    in->InsertProperty(g);
    auto type = std::make_shared<PropertyEnum>("Type");
    type->AddChoice("LP");
    type->AddChoice("HP");
    // Index 1 selects "HP"; the copy test sets its source back to 0 to obtain a difference.
    type->SetValue(1);
    in->InsertProperty(type);
    audio->InsertElement(in);
    audio->InsertElement(std::make_shared<Element>("In B", "Input"));
    device->InsertElement(audio);
    return device;
}

TEST(ElementTest, CloneIsDeepAndIndependent)
{
    const ElementPtr device = MakeDevice(-6.0f);
    const ElementPtr clone = device->Clone();
    EXPECT_EQ(clone->GetName(), "Dev");
    EXPECT_EQ(clone->GetExType(), "Model");
    EXPECT_EQ(clone->GetDescription(), "A device");
    EXPECT_EQ(clone->GetWriteLevel(), 5u);
    const ElementPtr in = clone->GetElement("Audio")->GetElement("In A");
    // Stops the test here if the clone has no "In A", because the lines below dereference it.
    ASSERT_TRUE(in);
    EXPECT_EQ(in->GetReadLevel(), 1u);
    EXPECT_EQ(ChildNames(*clone->GetElement("Audio")), (Names{"In A", "In B"}));
    EXPECT_EQ(PropertyNames(*in), (Names{"Gain", "Type"}));
    auto gain = std::dynamic_pointer_cast<PropertyFloat32>(in->GetProperty("Gain"));
    ASSERT_TRUE(gain);
    // The cast shows that the clone kept the property's class, and the checks here that limits,
    // default and unit came along with the value.
    EXPECT_EQ(gain->Value(), -6.0f);
    EXPECT_EQ(gain->Min(), -80.0f);
    EXPECT_EQ(gain->Default(), -3.0f);
    EXPECT_EQ(gain->Unit(), "dB");
    wxArrayString choices;
    EXPECT_TRUE(in->GetProperty("Type")->GetChoices(choices) && choices.size() == 2);

    // Nothing is shared.
    gain->SetValue(0.0f);
    float original = 0;
    device->GetElement("Audio")->GetElement("In A")->GetProperty("Gain")->GetValue(original);
    EXPECT_EQ(original, -6.0f);
    EXPECT_NE(clone->GetElement("Audio"), device->GetElement("Audio"));
}

TEST(ElementTest, CopyTakesCommonValuesAndLevelsOnly)
{
    const ElementPtr source = MakeDevice(-12.0f);
    const ElementPtr target = MakeDevice(0.0f);
    Error err;
    // A level on the top element; the ones set below lie two levels deeper, so the test covers the
    // whole descent.
    source->SetReadLevel(2);
    auto sourceIn = source->GetElement("Audio")->GetElement("In A");
    sourceIn->GetProperty("Gain")->SetWriteLevel(6);
    sourceIn->GetProperty("Type")->SetValue(0);
    sourceIn->GetProperty("Type")->SetReadLevel(3);  // value already differs; level too
    // "Extra" exists only in the source and "Own" only in the target. The copy must neither create
    // the first nor remove or change the second.
    sourceIn->InsertProperty(std::make_shared<PropertyBool>("Extra"));
    auto targetIn = target->GetElement("Audio")->GetElement("In A");
    targetIn->InsertProperty(std::make_shared<PropertyString>("Own", "", "keep"));
    // A same-named child of another extended type is skipped with its subtree.
    source->GetElement("Audio")->GetElement("In B")->InsertProperty(std::make_shared<PropertyInt32>("N"));
    // The old "In B" has to go first, since a second child of that name would be refused. Its
    // replacement has extended type "Other" and N = 7, against "Input" and N = 99 in the source.
    target->GetElement("Audio")->RemoveElement(wxString("In B"));
    auto otherB = std::make_shared<Element>("In B", "Other");
    auto n = std::make_shared<PropertyInt32>("N");
    n->SetValue(7);
    otherB->InsertProperty(n);
    target->GetElement("Audio")->InsertElement(otherB);
    source->GetElement("Audio")->GetElement("In B")->GetProperty("N")->SetValue(99);

    // The copy reports success although "In B" is skipped: only a type mismatch at the top element
    // makes the call fail, as the "PEQ" and "peq" pair below shows.
    ASSERT_TRUE(target->Copy(source, &err));
    EXPECT_EQ(err.m_message, "element successfully copied");
    EXPECT_EQ(target->GetReadLevel(), 2u);
    float g = 0;
    EXPECT_TRUE(targetIn->GetProperty("Gain")->GetValue(g) && g == -12.0f);
    EXPECT_EQ(targetIn->GetProperty("Gain")->GetWriteLevel(), 6u);
    EXPECT_EQ(targetIn->GetProperty("Type")->GetReadLevel(), 3u);
    int32_t type = -1;
    EXPECT_TRUE(targetIn->GetProperty("Type")->GetValue(type) && type == 0);
    EXPECT_EQ(targetIn->GetProperty("Extra"), nullptr);  // nothing added
    wxString own;
    EXPECT_TRUE(targetIn->GetProperty("Own")->GetValue(own) && own == "keep");
    EXPECT_EQ(n->Value(), 7);  // other extended type: untouched

    // Levels are copied even where the value is already equal.
    sourceIn->GetProperty("Gain")->SetReadLevel(4);
    // The first copy already made the gains equal at -12, so the new read level 4 is the only
    // difference left for Gain.
    ASSERT_TRUE(target->Copy(source));
    EXPECT_EQ(targetIn->GetProperty("Gain")->GetReadLevel(), 4u);

    // Extended types compare exactly.
    auto peq = std::make_shared<Element>("P", "PEQ");
    auto lower = std::make_shared<Element>("P", "peq");
    EXPECT_FALSE(peq->Copy(lower, &err));
    EXPECT_EQ(err.m_code, 2);
    EXPECT_EQ(err.m_message, "elements are not of the same type");
    EXPECT_FALSE(peq->CanCopy(nullptr, &err));
    EXPECT_EQ(err.m_code, 404);
    // The names differ and both extended types are unset, so names play no part in whether a copy
    // is possible.
    EXPECT_TRUE(std::make_shared<Element>("A")->CanCopy(std::make_shared<Element>("B"), &err));
    EXPECT_EQ(err.m_message, "element can be copied");
}

TEST(ElementTest, InsertingNothingIsRefused)
{
    Element e("E");
    Error err;
    // A null pointer is answered with an error code and not dereferenced, for properties and
    // children alike.
    EXPECT_FALSE(e.InsertProperty(nullptr, &err));
    EXPECT_EQ(err.m_code, 2);
    EXPECT_FALSE(e.InsertElement(nullptr, &err));
    EXPECT_EQ(err.m_code, 2);
}

}  // namespace
}  // namespace gum
