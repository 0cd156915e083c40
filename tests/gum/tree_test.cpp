/*
 * Checks the tree's basic services: the layout that Init() creates, repeated start and shutdown,
 * lookups, proxy registration, creation of properties and elements, and counting. Most tests take
 * a fresh tree from the fixture, but the lifecycle tests call Init() and Shutdown() themselves
 * because they need the state without a tree. Templates are registered through static calls and
 * not on one tree, so a test that adds them also removes them, and the test that expects none
 * relies on that. One Error is often reused from call to call, so each check of it has to follow
 * its own call directly.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <wx/log.h>

#include "tree_fixture.h"

namespace gum {
namespace {

using testing::TreeTest;

// Each of these elements starts readable by anybody and writable from 5, while the root needs 7.
// That difference is why a caller at 5 can work below /Global but not alter /Global itself.
TEST_F(TreeTest, LayoutAfterInit)
{
    struct Row {
        const char* path;
        const char* exType;
        const char* description;
        uint32_t write;
    };
    const Row rows[] = {
        {"/Global", "Folder", "Replicated data", 5},
        {"/Local", "Folder", "Application local data", 5},
        {"/Local/Ganging", "Folder", "Advanced ganging settings", 5},
        {"/Local/GUI", "Folder", "GUI settings", 5},
        {"/Local/GUI/Triggers", "Folder", "GUI triggers", 5},
        {"/Global/Project", "Project", "", 5},
        {"/Global/Project/Devices", "Folder", "", 5},
    };
    for (const Row& r : rows) {
        const ElementPtr e = T().GetElement(Path(r.path));
        ASSERT_TRUE(e) << r.path;
        EXPECT_EQ(e->GetExType(), r.exType) << r.path;
        EXPECT_EQ(e->GetDescription(), r.description) << r.path;
        EXPECT_EQ(e->GetReadLevel(), 0u) << r.path;
        EXPECT_EQ(e->GetWriteLevel(), r.write) << r.path;
    }
    Error err(77, "untouched");
    const ElementPtr root = T().GetElement(RootPath, &err);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetName(), "Root");
    EXPECT_EQ(root->GetDescription(), "Root of the gum tree");
    EXPECT_EQ(root->GetWriteLevel(), 7u);
    EXPECT_EQ(err.m_code, 77);  // the root lookup leaves the record alone
    EXPECT_EQ(err.m_message, "untouched");

    const ElementPtr ganging = T().GetElement(Path("/Local/Ganging"));
    std::vector<wxString> names;
    for (const auto& p : ganging->GetProperties()) {
        names.push_back(p->GetName());
        EXPECT_EQ(p->GetTypeId(), static_cast<int32_t>(kTypeString));
        // A non-empty start value makes sure the empty string really comes from GetValue.
        wxString v = "x";
        EXPECT_TRUE(p->GetValue(v) && v.empty());
    }
    // The comparison includes the order, so the sequence in which Init() adds these properties is
    // part of what is checked.
    EXPECT_EQ(names, (std::vector<wxString>{"InterDevice", "InterDevice channel", "InterDevice function"}));
    const PropertyPtr trigger = T().GetProperty(Path("/Local/GUI/Triggers", "Refresh ganging panel"));
    ASSERT_TRUE(trigger);
    EXPECT_EQ(trigger->GetTypeId(), static_cast<int32_t>(kTypeTrigger));
    EXPECT_EQ(trigger->GetDescription(), "Trigger a refresh of the ganging panel");
}

// Repeating the cycle shows that Shutdown() leaves nothing that would disturb the next Init(). The
// plain TEST is needed because the fixture would already have created a tree before the first
// check.
TEST(TreeLifecycleTest, InitAndShutdownRepeat)
{
    EXPECT_EQ(Tree::Get(), nullptr);
    for (int round = 0; round < 3; ++round) {
        Init();
        ASSERT_NE(Tree::Get(), nullptr);
        Init();  // a second Init keeps the tree
        // Project is the one child of /Global; a second Init() that built the layout again could
        // show up here as a different count.
        EXPECT_EQ(CountElementsOf(*Tree::Get()->GetElement(GlobalPath), false), 1);
        // Stored so that the lookup after Shutdown() can show that variables don't outlive the
        // tree.
        StoreVariable(Intern("$SELECTED_DEVICE"), Intern("X"));
        {
            // The recorder registers itself on construction and leaves on destruction, so the
            // closing brace has to come before the count of 0 is checked.
            testing::Recorder r;
            EXPECT_TRUE(r.IsRegistered());
            EXPECT_TRUE(r.Subscribe(DevicesPath));
        }
        EXPECT_EQ(Tree::Get()->ProxyCount(), 0u);
        Shutdown();
        EXPECT_EQ(Tree::Get(), nullptr);
        EXPECT_EQ(LookupVariable(Intern("$SELECTED_DEVICE")), EmptyName());
        // Static paths survive.
        EXPECT_EQ(DevicesPath.ToResolvedString(), "/Global/Project/Devices");
    }
}

TEST_F(TreeTest, Lookups)
{
    Error err;
    auto device = std::make_shared<Element>("A1", "W44");
    device->InsertProperty(std::make_shared<PropertyBool>("Online"));
    ASSERT_TRUE(Tree::InsertElement(*T().GetElement(DevicesPath), device));

    // The missing part is in the middle of the path, and the whole lookup fails with 404 without
    // falling back to the part that exists.
    EXPECT_EQ(T().GetElement(Path("/Global/Nothing/Devices"), &err), nullptr);
    EXPECT_EQ(err.m_code, 404);
    EXPECT_EQ(err.m_message, "element not found");
    EXPECT_EQ(T().GetElement(Path("/Global/Project/Devices/*")), nullptr);  // "*" is no name

    // The path keeps the variable and resolves it at each lookup. The same object therefore finds
    // nothing at first and the device once the variable holds A1.
    const Path selected("/Global/Project/Devices/$SELECTED_DEVICE");
    EXPECT_FALSE(T().ElementExists(selected));
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("A1"));
    EXPECT_EQ(T().GetElement(selected, &err), device);
    EXPECT_EQ(err.m_message, "element found");

    EXPECT_EQ(T().GetProperty(selected, &err), nullptr);  // element path: no property
    EXPECT_EQ(err.m_message, "property not found");
    EXPECT_TRUE(T().PropertyExists(selected.WithProperty(Intern("Online")), &err));
    EXPECT_EQ(err.m_message, "property found");
    // The message tells which half failed: here the element is missing, while above the element
    // was found and the property wasn't.
    EXPECT_EQ(T().GetProperty(Path("/Global/Missing", "Online"), &err), nullptr);
    EXPECT_EQ(err.m_message, "element not found");

    // The element form works on elements outside the tree.
    Element loose("Loose");
    loose.InsertElement(std::make_shared<Element>("Child"));
    EXPECT_TRUE(Tree::GetElement(loose, "Child", &err));
    EXPECT_FALSE(Tree::GetElement(loose, "Other", &err));
    EXPECT_EQ(err.m_code, 404);
}

// Constructing a Recorder with a tree present already registers it, so the first explicit call is
// a duplicate and gives 408. After one successful removal a second gives 409, and registering
// again works.
TEST_F(TreeTest, ProxyRegistration)
{
    testing::Recorder r;
    Error err;
    EXPECT_FALSE(T().RegisterProxy(&r, &err));
    EXPECT_EQ(err.m_code, 408);
    EXPECT_TRUE(T().UnregisterProxy(&r, &err));
    EXPECT_EQ(err.m_message, "proxy successfully unregistered");
    EXPECT_FALSE(T().UnregisterProxy(&r, &err));
    EXPECT_EQ(err.m_code, 409);
    EXPECT_TRUE(T().RegisterProxy(&r, &err));
    EXPECT_EQ(err.m_message, "proxy successfully registered");
}

// A proxy created before the tree stays unregistered even after Init(), since nothing picks it up
// later. It also outlives the tree here, so its destructor runs with no tree present.
TEST(TreeLifecycleTest, ProxyWithoutTreeIsToldAndRefusesSubscriptions)
{
    // Keeps wxWidgets log output silent for the rest of this test.
    wxLogNull quiet;
    testing::Recorder early;
    EXPECT_FALSE(early.IsRegistered());
    Error err;
    EXPECT_FALSE(early.Subscribe(DevicesPath, &err));
    EXPECT_EQ(err.m_code, 2);
    Init();
    EXPECT_FALSE(early.IsRegistered());
    Shutdown();
}

TEST_F(TreeTest, CreatingProperties)
{
    Error err;
    // The accepted type numbers have a gap: 7 and 8 are missing here and appear in the refused
    // list below, together with the values just outside the range.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12}) {
        const PropertyPtr p = Tree::CreateProperty(type, "P", "Kind", &err);
        ASSERT_TRUE(p) << type;
        EXPECT_EQ(p->GetTypeId(), type);
        EXPECT_EQ(p->GetExType(), "Kind");
        EXPECT_EQ(p->GetReadLevel(), 0u);
        EXPECT_EQ(err.m_message, "property creation succeed");
    }
    bool b = false;
    // The default of a new bool is true; b starts as false so that the call has to set it.
    EXPECT_TRUE(Tree::CreateProperty(kTypeBool, "B", "")->GetDefault(b) && b);
    int64_t lo = 0, hi = 0;
    // Without explicit limits the range spans the whole 64-bit type, and both variables start at 0
    // to show they were written.
    const PropertyPtr i64 = Tree::CreateProperty(kTypeInt64, "I", "");
    EXPECT_TRUE(i64->GetMin(lo) && i64->GetMax(hi));
    EXPECT_EQ(lo, std::numeric_limits<int64_t>::lowest());
    EXPECT_EQ(hi, std::numeric_limits<int64_t>::max());
    int32_t index = 0;
    // An enumeration without choices has no valid index, and its value is -1.
    EXPECT_TRUE(Tree::CreateProperty(kTypeEnum, "E", "")->GetValue(index) && index == -1);

    // Unknown or uncreatable types fail with a failure code.
    for (int type : {-1, 7, 8, 13}) {
        EXPECT_EQ(Tree::CreateProperty(type, "P", "", &err), nullptr) << type;
        EXPECT_EQ(err.m_code, 2) << type;
        EXPECT_EQ(err.m_message, "unknown property type");
    }
    // Names are checked, never turned into variables.
    EXPECT_EQ(Tree::CreateProperty(kTypeBool, "$SELECTED_DEVICE", "", &err), nullptr);
    EXPECT_EQ(err.m_code, 3);
    // The name is fine here; the star in the extended type is what gets refused, with the same
    // code as a bad name.
    EXPECT_EQ(Tree::CreateProperty(kTypeBool, "ok", "a*b", &err), nullptr);
    EXPECT_EQ(err.m_code, 3);
}

TEST_F(TreeTest, CreatingElementsThroughTemplates)
{
    int built = 0;
    // The builder holds a reference to the local counter, so it must be unregistered before this
    // test returns.
    ASSERT_TRUE(Tree::RegisterTemplate("Limiter", [&](const wxString& name) {
        ++built;
        auto e = std::make_shared<Element>(name, "Limiter");
        e->InsertProperty(std::make_shared<PropertyFloat32>("Threshold"));
        return e;
    }));
    // A second builder under the same name is turned down and the first stays in force, as the
    // Threshold property found below shows.
    EXPECT_FALSE(Tree::RegisterTemplate("Limiter", [](const wxString&) { return ElementPtr(); }));
    ASSERT_TRUE(Tree::RegisterTemplate("Broken", [](const wxString&) { return ElementPtr(); }));
    ASSERT_TRUE(Tree::RegisterTemplate(
        "Throwing", [](const wxString&) -> ElementPtr { throw std::runtime_error("builder failed"); }));

    Error err;
    const ElementPtr limiter = Tree::CreateElement("Lim 1", "Limiter", &err);
    ASSERT_TRUE(limiter);
    EXPECT_EQ(limiter->GetName(), "Lim 1");
    EXPECT_TRUE(limiter->GetProperty("Threshold"));
    EXPECT_EQ(err.m_message, "element successfully created");

    EXPECT_EQ(Tree::CreateElement("", "Limiter", &err), nullptr);
    EXPECT_EQ(err.m_code, 3);
    EXPECT_EQ(built, 1);  // no builder runs for an invalid name

    // Template names are matched with their case, so "limiter" finds no builder and gives a plain
    // element without properties.
    const ElementPtr plain = Tree::CreateElement("L", "limiter");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->PropertyCount(), 0u);
    EXPECT_EQ(Tree::CreateElement("B", "Broken", &err), nullptr);
    EXPECT_EQ(err.m_code, 2);
    // An exception from a builder doesn't reach the caller: it becomes a null result with code 2
    // and the exception's own text as the message. A builder that returns null gets the same code.
    EXPECT_EQ(Tree::CreateElement("T", "Throwing", &err), nullptr);
    EXPECT_EQ(err.m_code, 2);
    EXPECT_EQ(err.m_message, "builder failed");
    EXPECT_EQ(Tree::CreateElement("X", wxString('x', 65), &err), nullptr);
    EXPECT_EQ(err.m_code, 5);

    for (const char* t : {"Limiter", "Broken", "Throwing"})
        EXPECT_TRUE(Tree::UnregisterTemplate(t));
    EXPECT_FALSE(Tree::UnregisterTemplate("Limiter"));
}

// The element templates are registered by an explicit call of the program
// (this library alone registers none): until then, a template's extended
// type is refused with a message that names it, never made into a plain
// element, while every other extended type still makes a plain element.
TEST_F(TreeTest, TemplateTypesWithoutBuilderAreRefused)
{
    ASSERT_EQ(Tree::TemplateTypes().size(), 13u);
    for (const wxString& type : Tree::TemplateTypes()) {
        // Holds only while other tests in this program take back the templates they register.
        ASSERT_FALSE(Tree::HasTemplate(type)) << type;
        Error err;
        EXPECT_EQ(Tree::CreateElement("0x12", type, &err), nullptr) << type;
        EXPECT_EQ(err.m_code, 2) << type;
        EXPECT_TRUE(err.m_message.Contains("\"" + type + "\"")) << err.m_message;
    }
    // The name contains a superscript two, so it is built from UTF-8 explicitly and doesn't depend
    // on the current locale.
    EXPECT_TRUE(Tree::IsTemplateType(wxString::FromUTF8("Sorvani-K\u00b2 26")));
    EXPECT_TRUE(Tree::IsTemplateType("Pellan W44"));
    // The type has to match in full and in case: part of a template's name or a lower-case
    // spelling is an ordinary type and still makes a plain element.
    for (const char* plain : {"W44", "PEQ band", "geq", "Folder"}) {
        EXPECT_FALSE(Tree::IsTemplateType(plain)) << plain;
        Error err;
        EXPECT_TRUE(Tree::CreateElement("E", plain, &err)) << plain;
        EXPECT_EQ(err.m_code, 0);
    }
    // Registered, the same type builds its subtree.
    ASSERT_TRUE(
        Tree::RegisterTemplate("GEQ", [](const wxString& n) { return std::make_shared<Element>(n, "GEQ"); }));
    EXPECT_TRUE(Tree::CreateElement("G", "GEQ"));
    EXPECT_TRUE(Tree::UnregisterTemplate("GEQ"));
}

// Two children with three children each give 2 + 2 * 3 = 8 elements; the top isn't counted itself.
// Its own properties are, so Q alone gives 1 and the children's two P make it 3.
TEST_F(TreeTest, Counting)
{
    Element top("Top");
    for (int i = 0; i < 2; ++i) {
        auto child = std::make_shared<Element>(wxString::Format("C%d", i));
        child->InsertProperty(std::make_shared<PropertyBool>("P"));
        for (int j = 0; j < 3; ++j)
            child->InsertElement(std::make_shared<Element>(wxString::Format("G%d", j)));
        top.InsertElement(child);
    }
    top.InsertProperty(std::make_shared<PropertyBool>("Q"));
    EXPECT_EQ(CountElementsOf(top, false), 2);
    EXPECT_EQ(CountElementsOf(top, true), 8);
    EXPECT_EQ(CountPropertiesOf(top, false), 1);
    EXPECT_EQ(CountPropertiesOf(top, true), 3);
}

}  // namespace
}  // namespace gum
