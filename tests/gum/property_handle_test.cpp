/*
 * Tests PropertyHandle, which holds a path together with the property found there so that repeated
 * reads and writes avoid the search. What is kept must never outlive its truth: removal, renaming,
 * a new tree, a changed variable or a changed subscription has to show at the next use. The first
 * tests use handles of their own; the last three use handles kept by the tree, which Resolved
 * hands out by reference and TrimResolved frees once their property is gone. Recorder lists the
 * notifications, and values are read back by path to confirm what a handle wrote.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <memory>

#include "gum/property_handle.h"
#include "tree_fixture.h"

namespace gum {
namespace {

using testing::Lines;
using testing::Recorder;
using testing::TreeTest;

// Two devices with one input channel each.
class PropertyHandleTest : public TreeTest {
protected:
    void SetUp() override
    {
        TreeTest::SetUp();
        for (const char* id : {"A1", "B2"})
            Tree::InsertElement(*T().GetElement(DevicesPath), Device(id));
    }
    // Each call builds a new, unattached device, so a device can be removed and replaced by
    // another of the same name. The range of -100 to 10 is what the clamping checks rely on.
    static ElementPtr Device(const char* id)
    {
        auto dev = std::make_shared<Element>(id, "W44");
        auto in = std::make_shared<Element>("In A", "Input");
        auto gain = std::make_shared<PropertyFloat32>("Gain");
        gain->SetMin(-100.0f);
        gain->SetMax(10.0f);
        in->InsertProperty(gain);
        in->InsertProperty(std::make_shared<PropertyBool>("Mute"));
        dev->InsertElement(in);
        return dev;
    }
    static Path In(const char* dev) { return Path(wxString("/Global/Project/Devices/") + dev + "/In A"); }
    static Path Gain(const char* dev) { return In(dev).WithProperty(Intern("Gain")); }
    static std::string S(const Path& p) { return Recorder::S(p); }
    // A null originator means that no subscriber is skipped, and err may be left null.
    static bool SetGain(PropertyHandle& h, float v, Proxy* originator = nullptr, Error* err = nullptr)
    {
        return h.Set<float>(kLevelGui, originator, &Property::SetValue, v, err);
    }
    // Reads by path and not through a handle, so a handle that wrote to the wrong object would be
    // noticed.
    static float GainOf(const char* dev)
    {
        float v = 0;
        EXPECT_TRUE(GuardedGet<float>(&T(), kLevelGui, Gain(dev), &Property::GetValue, v));
        return v;
    }
};

TEST_F(PropertyHandleTest, WritesAndNotifiesAsAGuardedSet)
{
    Recorder writer, pane, device;
    ASSERT_TRUE(pane.Subscribe(Gain("A1")));
    ASSERT_TRUE(device.Subscribe(Path("/Global/Project/Devices/A1/*", "*", true)));
    ASSERT_TRUE(writer.Subscribe(Gain("A1")));
    PropertyHandle h(Gain("A1"));
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h.Get(), T().GetProperty(Gain("A1")).get());

    Error err;
    EXPECT_TRUE(SetGain(h, -6.0f, &writer, &err));
    EXPECT_EQ(GainOf("A1"), -6.0f);
    EXPECT_TRUE(writer.Take().empty());  // the originator is skipped
    EXPECT_EQ(pane.Take(), (Lines{"value " + S(Gain("A1"))}));
    EXPECT_EQ(device.Take(), (Lines{"value " + S(Gain("A1"))}));

    // An equal value is no change: nothing is notified.
    EXPECT_FALSE(SetGain(h, -6.0f, &writer, &err));
    EXPECT_EQ(err.GetCode(), kValueUnchanged);
    EXPECT_TRUE(pane.Take().empty());
    // A clamped value is one.
    EXPECT_TRUE(SetGain(h, 50.0f, &writer, &err));
    EXPECT_EQ(err.GetCode(), kValueOutOfRange);
    EXPECT_EQ(GainOf("A1"), 10.0f);
    EXPECT_EQ(pane.Take().size(), 1u);

    float read = 0;
    EXPECT_TRUE(h.Read<float>(kLevelGui, &Property::GetValue, read));
    EXPECT_EQ(read, 10.0f);

    // The levels are checked at every use.
    T().GetProperty(Gain("A1"))->SetWriteLevel(kLevelInternal);
    EXPECT_FALSE(SetGain(h, 1.0f, &writer, &err));
    EXPECT_EQ(err.GetCode(), kInsufficientAccessRights);
    EXPECT_EQ(GainOf("A1"), 10.0f);
    T().GetProperty(Gain("A1"))->SetReadLevel(kLevelInternal);
    EXPECT_FALSE(h.Read<float>(kLevelGui, &Property::GetValue, read, &err));
    EXPECT_EQ(err.GetCode(), kInsufficientAccessRights);

    // Inside a batch the change waits for the close like any other.
    PropertyHandle mute(In("A1").WithProperty(Intern("Mute")));
    ASSERT_TRUE(pane.Subscribe(In("A1").WithProperty(Intern("Mute"))));
    bool muted = false;
    // The current value is read first so that its opposite is certain to be a change; an equal
    // value would produce no notification to wait for.
    ASSERT_TRUE(mute.Read<bool>(kLevelGui, &Property::GetValue, muted));
    T().BeginUpdate();
    EXPECT_TRUE(mute.Set<bool>(kLevelGui, &writer, &Property::SetValue, !muted));
    EXPECT_TRUE(pane.Take().empty());
    T().EndUpdate(&writer);
    // The recorder gets the batch line ahead of the value line, and both arrive only once
    // EndUpdate has closed the batch.
    EXPECT_EQ(pane.Take(), (Lines{"batch " + S(In("A1").WithProperty(Intern("Mute"))),
                                  "value " + S(In("A1").WithProperty(Intern("Mute")))}));
}

TEST_F(PropertyHandleTest, AHandleIsValidOnlyAsLongAsItsProperty)
{
    Proxy gui;
    PropertyHandle h(Gain("A1"));
    ASSERT_TRUE(SetGain(h, -1.0f));
    Error err;

    // The property removed (by path, with notification).
    ASSERT_TRUE(gui.RemoveProperty(Gain("A1")));
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(SetGain(h, -2.0f));  // without an error record too
    EXPECT_FALSE(SetGain(h, -2.0f, nullptr, &err));
    EXPECT_EQ(err.GetCode(), Error::PropertyNotFound.GetCode());
    // A property of that name inserted again is found.
    ASSERT_TRUE(gui.AddProperty(In("A1"), kTypeFloat32, "Gain", ""));
    // The handle was not reset in between: it searches its path again and finds the new property
    // object.
    EXPECT_TRUE(h.IsValid());
    EXPECT_TRUE(SetGain(h, -2.0f));
    EXPECT_EQ(GainOf("A1"), -2.0f);

    // The device element removed while something else still holds it.
    const ElementPtr held = T().GetElement(Path("/Global/Project/Devices/A1"));
    ASSERT_TRUE(gui.RemoveElement(Path("/Global/Project/Devices/A1")));
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(SetGain(h, -3.0f, nullptr, &err));
    // The error names the first thing missing: here the element is gone, whereas above only the
    // property was.
    EXPECT_EQ(err.GetCode(), Error::ElementNotFound.GetCode());
    float stale = 0;
    held->GetElement(wxString("In A"))->GetProperty(wxString("Gain"))->GetValue(stale);
    EXPECT_EQ(stale, -2.0f);  // the detached copy was not written

    // A new device of that name: the handle follows the path.
    Tree::InsertElement(*T().GetElement(DevicesPath), Device("A1"));
    EXPECT_TRUE(SetGain(h, -4.0f));
    EXPECT_EQ(GainOf("A1"), -4.0f);

    // Renamed elements and properties are no longer at the path.
    ASSERT_TRUE(gui.SetElementName(In("A1"), "In B"));
    EXPECT_FALSE(h.IsValid());
    // The element now answers to its new name, so the way back has to be spelled out instead of
    // using In("A1").
    ASSERT_TRUE(gui.SetElementName(Path("/Global/Project/Devices/A1/In B"), "In A"));
    EXPECT_TRUE(h.IsValid());
    ASSERT_TRUE(gui.SetPropertyName(Gain("A1"), "Level"));
    EXPECT_FALSE(h.IsValid());

    // Another tree: nothing of the old one is reached.
    PropertyHandle b(Gain("B2"));
    ASSERT_TRUE(b.IsValid());
    // The handle outlives the tree it was resolved in. It must report invalid with no tree at all,
    // then with a new tree lacking the device, and must not touch the old property in either
    // state.
    Shutdown();
    EXPECT_FALSE(b.IsValid());
    Init();
    EXPECT_FALSE(b.IsValid());
    Tree::InsertElement(*T().GetElement(DevicesPath), Device("B2"));
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.Get(), T().GetProperty(Gain("B2")).get());
}

TEST_F(PropertyHandleTest, VariablesAndResettingMoveTheHandle)
{
    T().SetVariable(Intern("$DEV"), Intern("A1"));
    PropertyHandle h(Path("/Global/Project/Devices/$DEV/In A", "Gain"));
    ASSERT_TRUE(SetGain(h, -5.0f));
    EXPECT_EQ(GainOf("A1"), -5.0f);
    // The handle keeps the variable in its path, so the next write goes to B2 and leaves A1 at -5.
    // A value naming no existing device makes it invalid without a reset.
    T().SetVariable(Intern("$DEV"), Intern("B2"));
    ASSERT_TRUE(SetGain(h, -7.0f));
    EXPECT_EQ(GainOf("B2"), -7.0f);
    EXPECT_EQ(GainOf("A1"), -5.0f);
    T().SetVariable(Intern("$DEV"), Intern("C3"));
    EXPECT_FALSE(h.IsValid());

    PropertyHandle copy(h);
    // The copy starts out invalid like its source. Reset and assignment each replace the path, and
    // what was found for the former one must go with it.
    copy.Reset(Gain("A1"));
    EXPECT_EQ(copy.Get(), T().GetProperty(Gain("A1")).get());
    copy = PropertyHandle(Gain("B2"));
    EXPECT_EQ(copy.Get(), T().GetProperty(Gain("B2")).get());
}

TEST_F(PropertyHandleTest, KeptDeliveriesFollowSubscriptionsAndSurviveCallbacks)
{
    PropertyHandle h(Gain("A1"));
    // This write finds no recipients. If that empty result were kept past the subscription below,
    // the next write would reach nobody.
    ASSERT_TRUE(SetGain(h, -1.0f));  // nobody listens yet
    Recorder a;
    ASSERT_TRUE(a.Subscribe(Gain("A1")));
    ASSERT_TRUE(SetGain(h, -2.0f));
    EXPECT_EQ(a.Take().size(), 1u);
    ASSERT_TRUE(a.Unsubscribe(Gain("A1")));
    ASSERT_TRUE(SetGain(h, -3.0f));
    EXPECT_TRUE(a.Take().empty());

    // A filter with a variable: matched with the variable's current value.
    ASSERT_TRUE(a.Subscribe(Path("/Global/Project/Devices/$SEL/In A", "Gain")));
    ASSERT_TRUE(SetGain(h, -4.0f));
    EXPECT_TRUE(a.Take().empty());
    T().SetVariable(Intern("$SEL"), Intern("A1"));
    // Discards whatever the variable change itself delivered, so that the count below belongs to
    // the write alone.
    a.Take();
    ASSERT_TRUE(SetGain(h, -5.0f));
    EXPECT_EQ(a.Take().size(), 1u);
    // Another originator: the list is made again for it.
    ASSERT_TRUE(SetGain(h, -6.0f, &a));
    EXPECT_TRUE(a.Take().empty());
    // The recipients worked out for originator a leave it out, so they must not be reused when
    // there is no originator.
    ASSERT_TRUE(SetGain(h, -7.0f));
    EXPECT_EQ(a.Take().size(), 1u);

    // A callback that destroys a later recipient, and the handle itself.
    auto held = std::make_unique<PropertyHandle>(Gain("A1"));
    auto victim = std::make_unique<Recorder>();
    Recorder killer;
    ASSERT_TRUE(killer.Subscribe(Gain("A1")));
    ASSERT_TRUE(victim->Subscribe(Gain("A1")));
    killer.onEvent = [&](const std::string&) {
        victim.reset();
        held.reset();
    };
    ASSERT_TRUE(SetGain(*held, -8.0f));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(GainOf("A1"), -8.0f);
}

TEST_F(PropertyHandleTest, TheTreeKeepsResolvedHandlesUntilTheirPropertyGoes)
{
    PropertyHandle& a = T().Resolved(Gain("A1"));
    PropertyHandle& b = T().Resolved(Gain("B2"));
    // The same path gives the same object and not merely an equal one, so a caller may hold on to
    // the reference until a trim frees the handle.
    EXPECT_EQ(&a, &T().Resolved(Gain("A1")));
    EXPECT_NE(&a, &b);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(T().ResolvedCount(), 2u);
    // A trim frees handles whose property is gone. Both are still valid here, so the count stays
    // at 2.
    T().TrimResolved();
    EXPECT_EQ(T().ResolvedCount(), 2u);

    Proxy gui;
    ASSERT_TRUE(gui.RemoveElement(Path("/Global/Project/Devices/B2")));
    T().TrimResolved();
    EXPECT_EQ(T().ResolvedCount(), 1u);
    EXPECT_TRUE(T().Resolved(Gain("A1")).IsValid());
    // Asking for a missing property is no failure: a handle is returned that reports itself
    // invalid.
    EXPECT_FALSE(T().Resolved(Gain("B2")).IsValid());
}

// A thousand devices' results keep tens of thousands of handles: each path
// keeps its own, found again as long as its property is there, and a trim
// forgets exactly those of a device that went.
TEST_F(PropertyHandleTest, ThousandsOfResolvedHandlesStayApartAndGoWithTheirDevice)
{
    constexpr int kDevices = 1500;
    std::vector<std::string> ids;
    for (int d = 0; d < kDevices; ++d) {
        ids.push_back("D" + std::to_string(d));
        ASSERT_TRUE(Tree::InsertElement(*T().GetElement(DevicesPath), Device(ids.back().c_str())));
    }
    // The addresses are kept while thousands more handles are added, so growth of the tree's
    // collection must not move the existing ones.
    std::vector<PropertyHandle*> handles;
    for (const std::string& id : ids)
        for (const char* property : {"Gain", "Mute"})
            handles.push_back(&T().Resolved(In(id.c_str()).WithProperty(Intern(property))));
    // A1 and B2 from SetUp are in the tree too, but no handle was asked for them, so the count is
    // exactly 2 * 1500 = 3000.
    EXPECT_EQ(T().ResolvedCount(), 2u * kDevices);
    std::set<PropertyHandle*> distinct(handles.begin(), handles.end());
    EXPECT_EQ(distinct.size(), handles.size());
    for (size_t i = 0; i < handles.size(); ++i) {
        // Handles were added in pairs, Gain before Mute: index 1401 gives device 1401 / 2 = 700
        // and, being odd, its Mute.
        const Path path = In(ids[i / 2].c_str()).WithProperty(Intern(i % 2 ? "Mute" : "Gain"));
        ASSERT_EQ(&T().Resolved(path), handles[i]) << i;
        ASSERT_EQ(handles[i]->Get(), T().GetProperty(path).get()) << i;
    }

    Proxy gui;
    ASSERT_TRUE(gui.RemoveElement(Path("/Global/Project/Devices/D700")));
    T().TrimResolved();
    EXPECT_EQ(T().ResolvedCount(), 2u * kDevices - 2u);
    // Index 2 * 699 = 1398 is the Gain of D699. Its address must be unchanged although a
    // neighbour's two handles were freed, leaving 2998.
    EXPECT_EQ(&T().Resolved(Gain("D699")), handles[2 * 699]);
    EXPECT_TRUE(T().Resolved(Gain("D701")).IsValid());
    EXPECT_FALSE(T().Resolved(Gain("D700")).IsValid());
}

TEST_F(PropertyHandleTest, AKeptReferenceSkipsTheLookUpUntilAKeptHandleIsForgotten)
{
    // A ResolvedRef belongs to the caller and is filled by the first call it is passed to. Use one
    // for one path, as refA and refB are here, since it stands in for the search by path.
    Tree::ResolvedRef refA, refB;
    PropertyHandle& a = T().Resolved(Gain("A1"), refA);
    EXPECT_EQ(&a, &T().Resolved(Gain("A1")));
    PropertyHandle& b = T().Resolved(Gain("B2"), refB);
    EXPECT_EQ(&T().Resolved(Gain("B2"), refB), &b);
    ASSERT_TRUE(T().Resolved(Gain("A1"), refA).Set<float>(kLevelGui, nullptr, &Property::SetValue, -3.0f));
    EXPECT_EQ(GainOf("A1"), -3.0f);

    // B2's kept handle is freed by the trim: both references look again and
    // never reach the freed handle.
    Proxy gui;
    ASSERT_TRUE(gui.RemoveElement(Path("/Global/Project/Devices/B2")));
    T().TrimResolved();
    // The reference still remembers the freed handle, so it must notice the trim and search again.
    // The handle it then gets is a new one, invalid because B2 is gone, and it is the same one
    // that a plain look-up returns.
    PropertyHandle& b2 = T().Resolved(Gain("B2"), refB);
    EXPECT_EQ(&b2, &T().Resolved(Gain("B2")));
    EXPECT_FALSE(b2.IsValid());
    // A1's handle was not freed, so the renewed search ends at the old address and the handle goes
    // on working.
    EXPECT_EQ(&T().Resolved(Gain("A1"), refA), &a);
    ASSERT_TRUE(T().Resolved(Gain("A1"), refA).Set<float>(kLevelGui, nullptr, &Property::SetValue, -4.0f));
    EXPECT_EQ(GainOf("A1"), -4.0f);
}

}  // namespace
}  // namespace gum
