/*
 * Runs the tree's operations, mostly those taking a caller's level and an Error, against one small
 * device and checks the result, the code or message, the resulting levels and the notifications.
 * The fixture builds the device and places it with calls that take no caller level, so each test
 * starts from known levels. Where notifications matter, a Recorder subscribes before the operation
 * and Take() hands over what it heard since the last look. Expected codes, levels and lines build
 * on the operations before them in the same test, so a step can't be moved or dropped alone.
 */
#include <gtest/gtest.h>

#include "tree_fixture.h"

namespace gum {
namespace {

using testing::Lines;
using testing::Recorder;
using testing::TreeTest;

// /Global/Project/Devices/A1 (write 5) / In A (write 0) with properties
// Gain (write 0), Locked (read 7, write 7); /Local/GUI with read level 6.
class TreeOpsTest : public TreeTest {
protected:
    // The base SetUp has to come first, because T() needs the tree it creates. The device is put
    // together completely while still outside the tree and then inserted as one subtree. Besides
    // Gain and Locked, the input gets Mode, an enumeration without choices that the choice cases
    // fill.
    void SetUp() override
    {
        TreeTest::SetUp();
        auto dev = std::make_shared<Element>("A1", "W44");
        dev->SetWriteLevel(5);
        auto in = std::make_shared<Element>("In A", "Input");
        auto gain = std::make_shared<PropertyFloat32>("Gain", "Gain");
        gain->SetDescription("Input gain");
        in->InsertProperty(gain);
        auto locked = std::make_shared<PropertyBool>("Locked");
        locked->SetReadLevel(7);
        locked->SetWriteLevel(7);
        locked->SetDescription("Lock");
        in->InsertProperty(locked);
        in->InsertProperty(std::make_shared<PropertyEnum>("Mode"));
        dev->InsertElement(in);
        // The static form takes a parent element and no caller level, so building the fixture
        // doesn't depend on the access rules under test.
        Tree::InsertElement(*T().GetElement(DevicesPath), dev);
        // Read level 6 puts /Local/GUI just out of reach of the callers at 5 used below, while its
        // parent /Local stays readable to them.
        T().GetElement(Path("/Local/GUI"))->SetReadLevel(6);
    }
    // Appends rest to the device's path, so Dev() is A1 itself, Dev("/In A") its input and
    // Dev("/In A", "Gain") a property of that input. The rest must bring its own leading slash.
    static Path Dev(const char* rest = "", const char* prop = "")
    {
        return Path(wxString("/Global/Project/Devices/A1") + rest, prop);
    }
};

// The cases run in order on one tree and some lean on earlier ones. Gain's write level goes from 0
// to 5 in one case, which is why the next refuses a caller at 4 and the one after accepts a caller
// at 5. In the same way the second "Off" is refused only because the first was added.
TEST_F(TreeOpsTest, AccessAndMetadataTable)
{
    struct Case {
        const char* what;
        // Wrapping the call lets operations with different parameters share one table; each gets
        // the loop's Error and returns its own success flag.
        std::function<bool(Error*)> op;
        bool ok;
        int code;
    };
    // These three only receive output. The lambdas hold them by reference, and the table checks
    // success and code, not the text, level or names that come back.
    wxString text;
    uint32_t level = 99;
    wxArrayString names;
    // Where a case is about something other than access, its caller's level is high enough to pass
    // the access check. The calls on Locked that expect 406 use level 7, equal to its write level,
    // so the refusal comes from the property's type and not from 411.
    const Case cases[] = {
        // Reads guarded by the effective read level (the parent's / holder's).
        {"description of /Local/GUI at 5 (guard: /Local)",
         [&](Error* e) { return T().GetElementDescription(5, Path("/Local/GUI"), text, e); }, true, 0},
        {"description below /Local/GUI at 5",
         [&](Error* e) { return T().GetElementDescription(5, Path("/Local/GUI/Triggers"), text, e); }, false,
         411},
        {"description with a missing parent: 411 not 404",
         [&](Error* e) { return T().GetElementDescription(7, Path("/Nope/X"), text, e); }, false, 411},
        {"level-7 property described at 0",
         [&](Error* e) { return T().GetPropertyDescription(0, Dev("/In A", "Locked"), text, e); }, true, 0},
        {"its levels read by anybody",
         [&](Error* e) { return T().GetPropertyReadLevel(Dev("/In A", "Locked"), level, e); }, true, 0},
        {"missing property level",
         [&](Error* e) { return T().GetPropertyReadLevel(Dev("/In A", "Nope"), level, e); }, false, 404},
        // Writes.
        {"description of /Global at 5 (guard: root 7)",
         [&](Error* e) { return T().SetElementDescription(5, nullptr, GlobalPath, "x", e); }, false, 411},
        {"description of /Global at 7",
         [&](Error* e) { return T().SetElementDescription(7, nullptr, GlobalPath, "Shared", e); }, true, 0},
        {"257-character description",
         [&](Error* e) { return T().SetElementDescription(7, nullptr, GlobalPath, wxString('d', 257), e); },
         false, 5},
        {"256-character property description",
         [&](Error* e) {
             // The length limit is inclusive: 256 characters pass here and 257 give code 5 in the
             // next case.
             return T().SetPropertyDescription(5, nullptr, Dev("/In A", "Gain"), wxString('d', 256), e);
         },
         true, 0},
        {"257-character property description",
         [&](Error* e) {
             return T().SetPropertyDescription(5, nullptr, Dev("/In A", "Gain"), wxString('d', 257), e);
         },
         false, 5},
        {"unit twice (second)",
         [&](Error* e) {
             // The first call's result is ignored, as it only puts "dB" in place. The second then
             // asks for the unit already set and gets 405. Later cases use "V" so that they ask
             // for a real change.
             T().SetPropertyUnit(5, nullptr, Dev("/In A", "Gain"), "dB");
             return T().SetPropertyUnit(5, nullptr, Dev("/In A", "Gain"), "dB", e);
         },
         false, 405},
        {"read level below the write level",
         [&](Error* e) { return T().SetPropertyReadLevel(5, nullptr, Dev("/In A", "Locked"), 0, e); }, false,
         411},
        // Property levels: never above the caller's own (the caller would lock
        // itself out, and a GUI client the communication layer).
        {"property write level above the caller",
         [&](Error* e) { return T().SetPropertyWriteLevel(5, nullptr, Dev("/In A", "Gain"), 6, e); }, false,
         2},
        {"property read level above the caller",
         [&](Error* e) { return T().SetPropertyReadLevel(5, nullptr, Dev("/In A", "Gain"), 8, e); }, false,
         2},
        {"property write level up to the caller's own",
         [&](Error* e) { return T().SetPropertyWriteLevel(5, nullptr, Dev("/In A", "Gain"), 5, e); }, true,
         0},
        {"then no longer writable below it",
         [&](Error* e) { return T().SetPropertyUnit(4, nullptr, Dev("/In A", "Gain"), "V", e); }, false, 411},
        {"but at it", [&](Error* e) { return T().SetPropertyUnit(5, nullptr, Dev("/In A", "Gain"), "V", e); },
         true, 0},
        {"choice on a non-enumeration",
         [&](Error* e) { return T().AddPropertyChoice(7, nullptr, Dev("/In A", "Locked"), "x", e); }, false,
         406},
        {"choice added",
         [&](Error* e) { return T().AddPropertyChoice(5, nullptr, Dev("/In A", "Mode"), "Off", e); }, true,
         0},
        {"choice added twice",
         [&](Error* e) { return T().AddPropertyChoice(5, nullptr, Dev("/In A", "Mode"), "Off", e); }, false,
         2},
        {"trigger on a bool",
         [&](Error* e) { return T().TriggerProperty(7, nullptr, Dev("/In A", "Locked"), e); }, false, 406},
        // Element levels: never below the parent's, never above the caller's.
        {"element write level 2 under a parent at 5",
         [&](Error* e) { return T().SetElementWriteLevel(5, nullptr, Dev(), 2, e); }, false, 405},
        {"element write level above the caller",
         [&](Error* e) { return T().SetElementWriteLevel(5, nullptr, Dev(), 7, e); }, false, 2},
        {"element read level",
         [&](Error* e) { return T().SetElementReadLevel(5, nullptr, Dev("/In A"), 3, e); }, true, 0},
        // Listings.
        {"names of a path with * in the middle",
         [&](Error* e) { return T().GetElementNames(5, Path("/Global/*/Devices"), names, e); }, false, 410},
        {"names under a parent the caller may not read",
         [&](Error* e) { return T().GetElementNames(5, Path("/Local/GUI/*"), names, e); }, false, 2},
        {"property names of an unreadable element",
         [&](Error* e) { return T().GetPropertyNames(5, Path("/Local/GUI"), names, e); }, false, 411},
    };
    // Each case gets a fresh Error, so a code left by an earlier refusal can't be taken for the
    // result of this one. Both checks print the case's label, since a line number alone wouldn't
    // tell which row failed.
    for (const Case& c : cases) {
        Error e;
        EXPECT_EQ(c.op(&e), c.ok) << c.what;
        EXPECT_EQ(e.m_code, c.code) << c.what << ": " << e.m_message;
    }
    // The device is still at 5 after the refused requests for 2 and 7, so a refusal leaves the
    // level as it was. The input's 3 comes from the one element level case that succeeds.
    EXPECT_EQ(T().GetElement(Dev())->GetWriteLevel(), 5u);
    EXPECT_EQ(T().GetElement(Dev("/In A"))->GetReadLevel(), 3u);
    // The property refusal says what the element one says.
    Error e;
    // Level 7 is above the caller's 5. Gain keeps the 5 that the table gave it, which the last
    // check of this test confirms.
    EXPECT_FALSE(T().SetPropertyWriteLevel(5, nullptr, Dev("/In A", "Gain"), 7, &e));
    EXPECT_EQ(e.m_message, "can't change the access right to a higher level than your own");
    EXPECT_EQ(T().GetProperty(Dev("/In A", "Gain"))->GetWriteLevel(), 5u);
}

// An element's level can't go below its parent's, so a request is first raised to that floor and
// then compared with the current level. If nothing would change, the call is refused with 405 and
// nobody is notified.
TEST_F(TreeOpsTest, ElementLevelChangeNotifiesAndStopsOnAnUnchangedLevel)
{
    Recorder r;
    // The path stops at the devices, yet the expected lines name the input one step further down
    // and its properties.
    ASSERT_TRUE(r.Subscribe(Path("/Global/Project/Devices/*", "*", true)));
    Error e;
    // The element sits at 5 already: asking for less gives the parent's 5.
    EXPECT_FALSE(T().SetElementWriteLevel(5, nullptr, Dev(), 3, &e));
    // Devices has write level 5, so the requested 3 becomes 5, which the device already has.
    EXPECT_EQ(e.m_code, 405);
    EXPECT_EQ(T().GetElement(Dev("/In A"))->GetWriteLevel(), 0u);  // nothing below touched
    EXPECT_TRUE(r.Take().empty());
    // Raising the input from 0 to 5 lifts Gain and Mode with it, each with its own access line
    // after the element's changed line. Locked is at 7, above the new floor, so it keeps its level
    // and no line is heard for it.
    ASSERT_TRUE(T().SetElementWriteLevel(5, nullptr, Dev("/In A"), 5, &e));
    EXPECT_EQ(r.Take(),
              (Lines{"changed Global/Project/Devices/A1/In A:", "access Global/Project/Devices/A1/In A:Gain",
                     "access Global/Project/Devices/A1/In A:Mode"}));
    EXPECT_EQ(T().GetProperty(Dev("/In A", "Locked"))->GetWriteLevel(), 7u);
}

// Setting both levels of an element with one walk does what the read
// setter then the write setter do: the same levels below it, the same
// notifications in the same order, the same refusals.
TEST_F(TreeOpsTest, BothElementLevelsAtOnceAsTheTwoSettersDo)
{
    struct Step {
        const char* what;
        const char* element;
        int32_t caller;
        uint32_t read, write;
        // The two flags are independent. The second step is ok with nothing changed, while the
        // third is refused for its write level but has already changed the read level.
        bool ok, changed;
        int code;  // of a refusal (0 when ok)
    };
    // Each step starts from the levels the previous one left. The first asks for write 4 and gets
    // 5, the device's level, so repeating it changes nothing. The sixth raises the device to read
    // 2 and write 6, which lifts the input too; the seventh then asks for 0 and 0 but is held at 2
    // and 6.
    const Step steps[] = {
        {"both set (write: the device's 5)", "/In A", 5, 3, 4, true, true, 0},
        {"the same again: nothing heard", "/In A", 5, 3, 4, true, false, 0},
        {"write above the caller: read still set", "/In A", 5, 1, 6, false, true, 2},
        {"read above the caller: write still tried", "/In A", 5, 7, 2, false, false, 2},
        {"the device, no lower than its parent's", "", 5, 0, 0, true, false, 0},
        {"the device locked, down to its children", "", 6, 2, 6, true, true, 0},
        {"a child asks less than the device's", "/In A", 6, 0, 0, true, false, 0},
        {"a missing element", "/Nope", 6, 1, 1, false, false, 404},
    };
    // The levels of the device, its input and the input's properties.
    const auto levels = [&] {
        // Two elements and three properties with a read and a write level each give ten numbers in
        // a fixed order, so one vector comparison covers the whole subtree.
        std::vector<uint32_t> out;
        for (const char* e : {"", "/In A"}) {
            const ElementPtr element = T().GetElement(Dev(e));
            out.push_back(element->GetReadLevel());
            out.push_back(element->GetWriteLevel());
        }
        for (const char* p : {"Gain", "Locked", "Mode"}) {
            out.push_back(T().GetProperty(Dev("/In A", p))->GetReadLevel());
            out.push_back(T().GetProperty(Dev("/In A", p))->GetWriteLevel());
        }
        return out;
    };
    // One entry per step: the levels after it and the lines heard during it. The index matches the
    // one in steps.
    std::vector<std::pair<std::vector<uint32_t>, Lines>> twoSetters;
    {
        // The inner block ends this recorder's life before the tree it is registered with is shut
        // down below.
        Recorder r;
        ASSERT_TRUE(r.Subscribe(Path("/Global/Project/Devices/*", "*", true)));
        for (const Step& s : steps) {
            // Results are ignored here, because some of these calls are meant to be refused. An
            // unchanged level gives 405 from a single setter, whereas the combined call reports
            // success with changed set to false.
            T().SetElementReadLevel(s.caller, nullptr, Dev(s.element), s.read);
            T().SetElementWriteLevel(s.caller, nullptr, Dev(s.element), s.write);
            twoSetters.emplace_back(levels(), r.Take());
        }
    }
    // Shutting down and building again puts the levels back to those of the fixture. Without this
    // the second run would start from the raised levels of the first and the comparison would mean
    // nothing.
    TearDown();
    SetUp();
    Recorder r;
    ASSERT_TRUE(r.Subscribe(Path("/Global/Project/Devices/*", "*", true)));
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        Error e;
        // Starting from the opposite of the expected value means the check passes only if the call
        // really writes the flag, even when it is refused.
        bool changed = !s.changed;
        EXPECT_EQ(T().SetElementLevels(s.caller, nullptr, Dev(s.element), s.read, s.write, &changed, &e),
                  s.ok)
            << s.what;
        EXPECT_EQ(changed, s.changed) << s.what;
        EXPECT_EQ(e.m_code, s.code) << s.what << ": " << e.m_message;
        // Comparing after each step, and not just at the end, shows which step first departs from
        // the two setters.
        EXPECT_EQ(levels(), twoSetters[i].first) << s.what;
        EXPECT_EQ(r.Take(), twoSetters[i].second) << s.what;
    }
    // The steps did reach the locks they name.
    EXPECT_EQ(T().GetElement(Dev("/In A"))->GetWriteLevel(), 6u);
    EXPECT_EQ(twoSetters[0].second.size(), 6u);  // changed + Gain + Mode, for each level
}

// Listing and counting treat a missing target differently: element names of an unknown device
// succeed with an empty list, while property names of a missing element fail.
TEST_F(TreeOpsTest, QueriesAndListings)
{
    Error e;
    wxArrayString names;
    for (const char* id : {"B2", "C3"})
        Tree::InsertElement(*T().GetElement(DevicesPath), std::make_shared<Element>(id));
    // With a star at the end the children are listed in insertion order; a path without one, as in
    // the next call, lists just the element itself.
    ASSERT_TRUE(T().GetElementNames(5, Path("/Global/Project/Devices/*"), names, &e));
    EXPECT_EQ(names, wxArrayString(3, std::vector<wxString>{"A1", "B2", "C3"}.data()));
    ASSERT_TRUE(T().GetElementNames(5, Path("/Global/Project/Devices/B2"), names, &e));
    EXPECT_EQ(names.size(), 1u);
    ASSERT_TRUE(T().GetElementNames(5, Path("/Global/Project/Devices/Z9"), names, &e));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(T().GetElementNames(0, RootPath, names, &e));
    EXPECT_EQ(names[0], "Root");
    // The extra entry shows that a failing call also empties the list and doesn't leave old names
    // behind.
    names.Add("stale");
    EXPECT_FALSE(T().GetPropertyNames(5, Path("/Missing"), names, &e));
    EXPECT_TRUE(names.empty());
    ASSERT_TRUE(T().GetPropertyNames(5, Dev("/In A"), names, &e));
    // All three are listed although Locked has read level 7 and the caller is at 5: the listing
    // isn't filtered by the properties' own levels.
    EXPECT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Gain");
    // A device without properties is a success with an empty list, unlike the missing element
    // above.
    ASSERT_TRUE(T().GetPropertyNames(5, Dev(), names, &e));
    EXPECT_TRUE(names.empty());

    // Starts as true so that the expected false has to be written by the call.
    bool hasUnit = true;
    EXPECT_TRUE(T().PropertyHasUnit(Dev("/In A", "Locked"), hasUnit, &e));
    EXPECT_FALSE(hasUnit);
    EXPECT_EQ(e.m_message, "property type successfully retrieved");
    wxString typeName;
    EXPECT_TRUE(T().GetPropertyTypeName(Dev("/In A", "Gain"), typeName) && typeName == "32-bit float");
    // A1, B2 and C3 are the three direct children; the recursive count adds the input inside A1
    // and gives 4.
    EXPECT_EQ(T().CountElements(DevicesPath, false), 3);
    EXPECT_EQ(T().CountElements(DevicesPath, true), 4);
    // A count of 0 alone can't tell a missing element from an empty one; the 404 in the Error
    // does.
    EXPECT_EQ(T().CountProperties(Path("/Missing"), true, &e), 0);
    EXPECT_EQ(e.m_code, 404);
}

TEST_F(TreeOpsTest, ValueLikeChangesNotify)
{
    Recorder r;
    ASSERT_TRUE(r.Subscribe(Dev("/In A", "*")));
    // Default() is read through the concrete type, so the checks below compare a float and not its
    // text form.
    auto gain = std::dynamic_pointer_cast<PropertyFloat32>(T().GetProperty(Dev("/In A", "Gain")));
    Error e;
    // Reset notifies even when the value already was the default.
    EXPECT_TRUE(T().ResetProperty(5, nullptr, Dev("/In A", "Gain"), &e));
    EXPECT_EQ(e.m_message, "property successfully reset");
    EXPECT_EQ(r.Take().size(), 1u);
    // The default moves from its old value to 3 and a single line is heard for the pair. Repeating
    // the same pair changes neither, so it gives 405 and silence.
    EXPECT_TRUE(T().SetPropertyValueAndDefault(5, nullptr, Dev("/In A", "Gain"), "0", "3", &e));
    EXPECT_EQ(gain->Default(), 3.0f);
    EXPECT_EQ(r.Take().size(), 1u);
    EXPECT_FALSE(T().SetPropertyValueAndDefault(5, nullptr, Dev("/In A", "Gain"), "0", "3", &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_TRUE(r.Take().empty());
    EXPECT_TRUE(T().AddPropertyChoice(5, nullptr, Dev("/In A", "Mode"), "On"));
    EXPECT_TRUE(r.Take().empty());  // choices are not announced
    // A new description is reported as a modification with two paths. They are equal here because
    // the name stays the same.
    EXPECT_TRUE(T().SetPropertyDescription(5, nullptr, Dev("/In A", "Gain"), "G", &e));
    EXPECT_EQ(
        r.Take(),
        (Lines{"property modified Global/Project/Devices/A1/In A:Gain Global/Project/Devices/A1/In A:Gain"}));
    // Firing the trigger works at level 5 even though SetUp raised the read level of /Local/GUI to
    // 6.
    EXPECT_TRUE(T().TriggerProperty(5, &r, Path("/Local/GUI/Triggers", "Refresh ganging panel")));
}

// One proxy acts at level 5 and another listens, so the expected lines are what a bystander hears.
// The steps share the tree: A1 becomes A9, B2 and C3 join it, and the order produced by the moves
// decides the order of the final removals.
TEST_F(TreeOpsTest, StructuralOperations)
{
    Recorder watcher, actor;
    actor.SetLevel(5);
    ASSERT_TRUE(watcher.Subscribe(AnyDevicePath));
    ASSERT_TRUE(watcher.Subscribe(Dev("", "*")));
    Error e;

    // Root and level refusals.
    EXPECT_FALSE(actor.RemoveElement(RootPath, &e));
    EXPECT_EQ(e.m_message, "root element can't be removed");
    // Removal is guarded by the parent's write level: /Global itself is at 5 like the actor, but
    // the root above it is at 7.
    EXPECT_FALSE(actor.RemoveElement(GlobalPath, &e));
    EXPECT_EQ(e.m_code, 411);

    // AddElement with a registered builder: the whole subtree, one event, not
    // for the caller.
    Tree::RegisterTemplate("Test device", [](const wxString& name) {
        auto e = std::make_shared<Element>(name, "Test device");
        e->InsertElement(std::make_shared<Element>("Audio"));
        return e;
    });
    ASSERT_TRUE(actor.AddElement(Path("/Global/Project/Devices/B2"), "Test device", &e));
    EXPECT_TRUE(T().ElementExists(Path("/Global/Project/Devices/B2/Audio")));
    EXPECT_EQ(watcher.Take(), (Lines{"added Global/Project/Devices/B2:"}));
    EXPECT_TRUE(actor.events.empty());
    EXPECT_FALSE(actor.AddElement(RootPath, "Folder", &e));  // empty name
    EXPECT_EQ(e.m_code, 3);
    // The name B2 is taken by the element just added, which gives code 4; the rename to B2 further
    // down gets the same code.
    EXPECT_FALSE(actor.AddElement(Path("/Global/Project/Devices/B2"), "", &e));
    EXPECT_EQ(e.m_code, 4);
    // Templates are registered through a static call and not on the test's tree, so the test
    // withdraws its own.
    Tree::UnregisterTemplate("Test device");

    // An element may not go below itself.
    const ElementPtr a1 = T().GetElement(Dev());
    // The caller's level is 7 to keep access out of the question. Putting the device under its own
    // input would close a loop in the tree.
    EXPECT_FALSE(T().InsertElement(7, nullptr, Dev("/In A"), a1, &e));
    EXPECT_EQ(e.m_code, 2);

    // Properties: add, rename, remove.
    ASSERT_TRUE(actor.AddProperty(Dev("", "Label"), kTypeString, &e));
    EXPECT_EQ(watcher.Take(), (Lines{"property added Global/Project/Devices/A1:Label"}));
    // This form takes the element's path and the property's name separately, and the line heard
    // carries the element's path with nothing after the colon.
    ASSERT_TRUE(actor.AddProperty(Dev(), kTypeBool, "Online", "", &e));
    EXPECT_EQ(watcher.Take(), (Lines{"property added Global/Project/Devices/A1:"}));
    EXPECT_FALSE(actor.SetPropertyName(Dev("", "Nope"), "X", &e));
    EXPECT_EQ(e.m_message, "property not found");
    ASSERT_TRUE(actor.SetPropertyName(Dev("", "Label"), "Name", &e));
    EXPECT_EQ(watcher.Take(),
              (Lines{"property modified Global/Project/Devices/A1:Label Global/Project/Devices/A1:Name"}));
    // The star removes each property with an event of its own. Name comes before Online because
    // renaming Label left it in its place.
    ASSERT_TRUE(actor.RemoveProperty(Dev("", "*"), &e));
    EXPECT_EQ(e.m_message, "properties successfully removed");
    EXPECT_EQ(watcher.Take(), (Lines{"property removed Global/Project/Devices/A1:Name",
                                     "property removed Global/Project/Devices/A1:Online"}));

    // Rename keeps the place among siblings and reports both paths.
    ASSERT_TRUE(actor.SetElementName(Path("/Global/Project/Devices/A1"), "A9", &e));
    EXPECT_EQ(watcher.Take(), (Lines{"modified Global/Project/Devices/A1: Global/Project/Devices/A9:"}));
    wxArrayString names;
    actor.GetElementNames(Path("/Global/Project/Devices/*"), names);
    EXPECT_EQ(names[0], "A9");
    EXPECT_FALSE(actor.SetElementName(Path("/Global/Project/Devices/A9"), "B2", &e));
    EXPECT_EQ(e.m_code, 4);
    EXPECT_FALSE(actor.SetElementName(Path("/Global/Project/Devices/A9"), "a/b", &e));
    EXPECT_EQ(e.m_code, 3);
    // Renaming a device is guarded by its parent, so raising Devices to 6 is enough to stop the
    // actor at 5. The level is put back afterwards because the moves and removals below need it.
    T().GetElement(DevicesPath)->SetWriteLevel(6);
    EXPECT_FALSE(actor.SetElementName(Path("/Global/Project/Devices/A9"), "A1", &e));
    EXPECT_EQ(e.m_code, 411);
    T().GetElement(DevicesPath)->SetWriteLevel(5);

    // Moves.
    Tree::InsertElement(*T().GetElement(DevicesPath), std::make_shared<Element>("C3"));
    // The variable makes the path lead to A9, yet the event shows the path as the caller wrote it,
    // with the variable still in it. Listeners comparing paths have to allow for that.
    StoreVariable(Intern("$SELECTED_DEVICE"), Intern("A9"));
    ASSERT_TRUE(actor.MoveElementLast(Path("/Global/Project/Devices/$SELECTED_DEVICE"), &e));
    EXPECT_EQ(watcher.Take(), (Lines{"moved Global/Project/Devices/$SELECTED_DEVICE:"}));
    actor.GetElementNames(Path("/Global/Project/Devices/*"), names);
    EXPECT_EQ(names.Last(), "A9");
    // Placing an element before itself counts as success, while an unknown sibling name fails.
    EXPECT_TRUE(actor.MoveElementBefore(DevicesPath, "C3", "C3", &e));
    EXPECT_FALSE(actor.MoveElementBefore(DevicesPath, "C3", "Z", &e));
    EXPECT_EQ(e.m_message, "failed to move element");
    // Drops whatever the two calls above caused, so that the next comparison sees only removals.
    watcher.Take();

    // Remove "*": one event per child, in order; fine on an empty folder.
    ASSERT_TRUE(actor.RemoveElement(Path("/Global/Project/Devices/*"), &e));
    EXPECT_EQ(watcher.Take(),
              (Lines{"removed Global/Project/Devices/B2:", "removed Global/Project/Devices/C3:",
                     "removed Global/Project/Devices/A9:"}));
    EXPECT_TRUE(actor.RemoveElement(Path("/Global/Project/Devices/*"), &e));
    EXPECT_TRUE(actor.events.empty());
}

}  // namespace
}  // namespace gum
