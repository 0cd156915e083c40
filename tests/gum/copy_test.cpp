/*
 * Checks copying and duplicating inside the tree, and guarded reads and writes, by the values left
 * behind and by the notices other proxies receive. Each test subscribes one or more Recorders,
 * acts through the tree, a Recorder or a guarded accessor, and then compares Take() with the exact
 * lines expected. Take() also empties the recorder, so its answer covers only the time since the
 * previous call. Preparing a case by changing an element or property object directly brings no
 * notice, which is why the expected lists hold only what the tested call caused.
 */
#include <gtest/gtest.h>

#include "gum/guarded.h"
#include "tree_fixture.h"

namespace gum {
namespace {

using testing::Lines;
using testing::Recorder;
using testing::TreeTest;

// Two PEQ-like elements under /Local/Work: "Src" and "Dst", each with a
// bypass flag and bands "Band 1", "Band 2" with Gain and Frequency.
class CopyTest : public TreeTest {
protected:
    // Only Band 1 takes gain1; Band 2 keeps a gain of 0, and the frequencies come out as 1000 and
    // 2000. Src built with -6 and Dst with 0 therefore differ in a single value, the Gain of Band
    // 1, and the notice lists in the tests rely on that.
    static ElementPtr Peq(const wxString& name, float gain1)
    {
        auto peq = std::make_shared<Element>(name, "PEQ");
        peq->InsertProperty(std::make_shared<PropertyBool>("Bypass"));
        for (int b = 1; b <= 2; ++b) {
            auto band = std::make_shared<Element>(wxString::Format("Band %d", b), "PEQ band");
            auto gain = std::make_shared<PropertyFloat32>("Gain", "Gain");
            gain->SetValue(b == 1 ? gain1 : 0.0f);
            band->InsertProperty(gain);
            auto freq = std::make_shared<PropertyFloat32>("Frequency");
            freq->SetValue(1000.0f * b);
            band->InsertProperty(freq);
            peq->InsertElement(band);
        }
        return peq;
    }
    void SetUp() override
    {
        TreeTest::SetUp();
        auto work = std::make_shared<Element>("Work", "Folder");
        work->InsertElement(Peq("Src", -6.0f));
        work->InsertElement(Peq("Dst", 0.0f));
        // The folder goes in already filled. The element at LocalPath is dereferenced without a
        // check, so the base SetUp must have created it by now.
        Tree::InsertElement(*T().GetElement(LocalPath), work);
    }
    // W("Src/Band 1", "Gain") gives the path /Local/Work/Src/Band 1 with property Gain; without
    // the second argument the path addresses the element itself.
    static Path W(const char* rest, const char* prop = "")
    {
        return Path(wxString("/Local/Work/") + rest, prop);
    }
};

TEST_F(CopyTest, ElementCopyNotifiesOnlyChangedValuesInOneBatch)
{
    Recorder watcher, actor;
    // The first subscription takes in the bands below Dst and their properties, the second the
    // properties of Dst itself, so a needless notice from either place would show up in the list.
    ASSERT_TRUE(watcher.Subscribe(Path("/Local/Work/Dst/*", "*", true)));
    ASSERT_TRUE(watcher.Subscribe(W("Dst", "*")));
    T().GetElement(W("Src/Band 2"))->SetReadLevel(1);  // levels differ on one band
    Error e;
    ASSERT_TRUE(actor.Copy(W("Src"), W("Dst"), &e));
    EXPECT_EQ(e.m_message, "element successfully copied");
    float g = 0;
    EXPECT_TRUE(T().GetProperty(W("Dst/Band 1", "Gain"))->GetValue(g) && g == -6.0f);
    // Band 2 is named for its read level, Band 1 only for its Gain going from 0 to -6. Bypass,
    // both frequencies and the Gain of Band 2 were equal already and must not appear. The order
    // counts too: the level change, then the batch line, then the single value.
    EXPECT_EQ(watcher.Take(), (Lines{"changed Local/Work/Dst/Band 2:", "batch Local/Work/Dst/Band 1:Gain",
                                     "value Local/Work/Dst/Band 1:Gain"}));
    EXPECT_TRUE(actor.events.empty());

    // Different extended types: refused, nothing changes.
    T().GetElement(W("Dst"))->SetExType("GEQ");
    // Src is still "PEQ" while Dst is now "GEQ". The two refusals after this one fail on the
    // source path and so never depend on the types.
    EXPECT_FALSE(actor.Copy(W("Src"), W("Dst"), &e));
    EXPECT_EQ(e.m_code, 2);
    EXPECT_EQ(e.m_message, "elements are not of the same type");
    EXPECT_FALSE(actor.Copy(RootPath, W("Dst"), &e));
    EXPECT_EQ(e.m_message, "internal error");
    EXPECT_FALSE(actor.Copy(W("Nope"), W("Dst"), &e));
    EXPECT_EQ(e.m_message, "source element not found");
}

TEST_F(CopyTest, PropertyCopyTellsChangedLevelsEvenWhenTheValueIsEqual)
{
    Recorder watcher;
    ASSERT_TRUE(watcher.Subscribe(W("Dst/Band 2", "*")));
    T().GetProperty(W("Src/Band 2", "Gain"))->SetWriteLevel(3);
    Error e;
    // The 5 is the access level of the caller. Both gains are 0, so the value step answers false
    // with 405, yet the write level 3 has been copied by then: a false result does not mean that
    // the destination is unchanged.
    EXPECT_FALSE(T().CopyProperty(5, nullptr, W("Src/Band 2", "Gain"), W("Dst/Band 2", "Gain"), &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_EQ(T().GetProperty(W("Dst/Band 2", "Gain"))->GetWriteLevel(), 3u);
    EXPECT_EQ(watcher.Take(), (Lines{"access Local/Work/Dst/Band 2:Gain"}));
    // Same levels and value: nothing at all.
    EXPECT_FALSE(T().CopyProperty(5, nullptr, W("Src/Band 2", "Gain"), W("Dst/Band 2", "Gain"), &e));
    EXPECT_TRUE(watcher.Take().empty());
    // Other extended type or class.
    EXPECT_FALSE(T().CopyProperty(5, nullptr, W("Src/Band 2", "Gain"), W("Dst/Band 2", "Frequency"), &e));
    // Both are PropertyFloat32, but Gain carries the extended type "Gain" and Frequency was made
    // without one.
    EXPECT_EQ(e.m_code, 406);
    // Level refusals.
    T().GetProperty(W("Src/Band 1", "Gain"))->SetReadLevel(6);
    // The source now needs level 6 to be read and the caller has 5, so the copy stops at the
    // source although the destination would accept it.
    EXPECT_FALSE(T().CopyProperty(5, nullptr, W("Src/Band 1", "Gain"), W("Dst/Band 1", "Gain"), &e));
    EXPECT_EQ(e.m_code, 411);
    EXPECT_FALSE(T().CopyProperty(5, nullptr, W("Src/Band 1", "Nope"), W("Dst/Band 1", "Gain"), &e));
    EXPECT_EQ(e.m_message, "source property not found");
}

// A property copy answers with what the value copy itself answered, and
// only a written value is told to the other proxies.
TEST_F(CopyTest, PropertyCopyReportsTheValueStepsOwnOutcome)
{
    // A negative index skips SetValue, which leaves an enum with choices but no selection, as in
    // choices(4, -1).
    const auto choices = [](int count, int index) {
        auto p = std::make_shared<PropertyEnum>("P", "Mode");
        for (int i = 0; i < count; ++i)
            p->AddChoice(wxString::Format("Mode %d", i));
        if (index >= 0)
            p->SetValue(index);
        return p;
    };
    const auto number = [](float value) {
        auto p = std::make_shared<PropertyFloat32>("P", "Gain");
        p->SetMax(12.0f);
        p->SetValue(value);
        return p;
    };
    // The field written is both the expected return value of CopyProperty and the switch for
    // whether a value notice must follow; what labels the case in failure output.
    struct Case {
        const char* what;
        PropertyPtr source, destination;
        bool written;
        int code;
    };
    // In the first row, index 3 exists among four choices but not among the destination's two, so
    // 407 comes back and the destination stays at index 0.
    const Case cases[] = {
        {"index 3 onto two choices", choices(4, 3), choices(2, 0), false, 407},
        {"nothing selected onto a selection", choices(4, -1), choices(2, 1), false, 407},
        {"equal value", number(3.0f), number(3.0f), false, 405},
        {"health state", std::make_shared<PropertyHealth>("P"), std::make_shared<PropertyHealth>("P"), false,
         406},
        {"clamped into the destination's limits", number(20.0f), number(0.0f), true, 0},
    };
    for (const Case& c : cases) {
        // Every case uses the name P, so the same two paths serve all rows. The pair has to be
        // removed at the end of the loop, since a second property of that name would be refused.
        T().GetElement(W("Src"))->InsertProperty(c.source);
        T().GetElement(W("Dst"))->InsertProperty(c.destination);
        // The sources keep write level 0, so a 2 here guarantees a level difference and thus an
        // access notice in each case, including those where no value is written.
        c.destination->SetWriteLevel(2);  // levels are copied whatever the value does
        Recorder watcher;
        ASSERT_TRUE(watcher.Subscribe(W("Dst", "P")));
        // Reading as text lets one comparison serve the enum, number and health properties alike.
        wxString before;
        c.destination->GetValue(before);
        Error e;
        EXPECT_EQ(T().CopyProperty(5, nullptr, W("Src", "P"), W("Dst", "P"), &e), c.written) << c.what;
        EXPECT_EQ(e.m_code, c.code) << c.what << ": " << e.m_message;
        EXPECT_EQ(c.destination->GetWriteLevel(), 0u) << c.what;
        wxString after;
        c.destination->GetValue(after);
        const Lines told = watcher.Take();
        if (c.written) {
            EXPECT_EQ(e.m_message, "property successfully copied");
            EXPECT_EQ(told, (Lines{"access Local/Work/Dst:P", "value Local/Work/Dst:P"})) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
            EXPECT_EQ(told, (Lines{"access Local/Work/Dst:P"})) << c.what;
        }
        T().GetElement(W("Src"))->RemoveProperty(wxString("P"));
        T().GetElement(W("Dst"))->RemoveProperty(wxString("P"));
    }
}

TEST_F(CopyTest, Duplicate)
{
    Recorder watcher, actor;
    ASSERT_TRUE(watcher.Subscribe(Path("/Local/Work/*")));
    ASSERT_TRUE(watcher.Subscribe(W("Dst/Band 1", "*")));
    Error e;
    // Element into a parent that already has that name.
    EXPECT_FALSE(actor.Duplicate(W("Src"), Path("/Local/Work"), &e));
    EXPECT_EQ(e.m_code, 4);
    // The copy lands beside Src and Dst as /Local/Work/Band 1, a name still free there, whereas
    // Src itself was refused just before.
    ASSERT_TRUE(actor.Duplicate(W("Src/Band 1"), Path("/Local/Work"), &e));
    EXPECT_EQ(watcher.Take(), (Lines{"added Local/Work/Band 1:"}));
    EXPECT_TRUE(T().ElementExists(W("Band 1")));

    // A property keeps its name and is announced where it really is.
    T().GetElement(W("Dst/Band 1"))->RemoveProperty(wxString("Gain"));
    // Gain had to be taken out first to make room. The property part of the target path,
    // "Whatever", does not rename the copy.
    ASSERT_TRUE(actor.Duplicate(W("Src/Band 1", "Gain"), W("Dst/Band 1", "Whatever"), &e));
    EXPECT_EQ(watcher.Take(), (Lines{"property added Local/Work/Dst/Band 1:Gain"}));
    float g = 0;
    EXPECT_TRUE(T().GetProperty(W("Dst/Band 1", "Gain"))->GetValue(g) && g == -6.0f);
    // Gain is back in Dst/Band 1 by now, and this target path names a property that exists, unlike
    // "Whatever" above.
    EXPECT_FALSE(actor.Duplicate(W("Src/Band 1", "Gain"), W("Dst/Band 1", "Frequency"), &e));
    EXPECT_EQ(e.m_message, "internal error");
    EXPECT_FALSE(actor.Duplicate(W("Src"), W("Missing"), &e));
    EXPECT_EQ(e.m_message, "internal error");
}

TEST_F(CopyTest, GuardedAccessors)
{
    Recorder watcher, writer;
    ASSERT_TRUE(watcher.Subscribe(W("Dst/Band 1", "Gain")));
    // The writer watches the same property as the watcher; without this, its empty list further
    // down would prove nothing about leaving out the originator.
    ASSERT_TRUE(writer.Subscribe(W("Dst/Band 1", "Gain")));
    auto limited = std::make_shared<PropertyInt32>("Limited");
    limited->SetMax(10);
    limited->SetWriteLevel(6);
    T().GetElement(W("Dst/Band 1"))->InsertProperty(limited);
    ASSERT_TRUE(watcher.Subscribe(W("Dst/Band 1", "Limited")));

    Error e;
    Tree* tree = &T();
    const Path gain = W("Dst/Band 1", "Gain");
    EXPECT_TRUE(GuardedSet(tree, 5, &writer, gain, &Property::SetValue, -3.0f, &e));
    EXPECT_EQ(watcher.Take(), (Lines{"value Local/Work/Dst/Band 1:Gain"}));
    EXPECT_TRUE(writer.Take().empty());  // the originator is not told
    EXPECT_FALSE(GuardedSet(tree, 5, &writer, gain, &Property::SetValue, -3.0f, &e));
    EXPECT_EQ(e.m_code, 405);
    EXPECT_TRUE(watcher.Take().empty());

    const Path lim = W("Dst/Band 1", "Limited");
    // Level 5 is below the write level 6 and is refused; level 6 in the next call passes, so an
    // equal level is enough.
    EXPECT_FALSE(GuardedSet(tree, 5, &writer, lim, &Property::SetValue, 3, &e));
    EXPECT_EQ(e.m_code, 411);
    EXPECT_TRUE(GuardedSet(tree, 6, &writer, lim, &Property::SetValue, 50, &e));
    // The 50 is stored as 10, the maximum. Here 407 accompanies a true result, while CopyProperty
    // above gives 407 with false, so callers must look at the result and not at the code alone.
    EXPECT_EQ(e.m_code, 407);  // clamped: stored, notified
    EXPECT_EQ(watcher.Take(), (Lines{"value Local/Work/Dst/Band 1:Limited"}));
    double d = 0;
    // The property is a PropertyInt32 but can be read into a double.
    EXPECT_TRUE(GuardedGet(tree, 0, lim, &Property::GetValue, d) && d == 10.0);
    EXPECT_TRUE(GuardedGet(tree, 0, lim, &Property::GetMax, d) && d == 10.0);
    limited->SetReadLevel(4);
    EXPECT_FALSE(GuardedGet(tree, 3, lim, &Property::GetValue, d, &e));
    EXPECT_EQ(e.m_code, 411);
    // The 42 is a marker: a failed read must leave the caller's variable as it was.
    d = 42;
    EXPECT_FALSE(GuardedGet(tree, 7, W("Dst/Band 1", "Nope"), &Property::GetValue, d, &e));
    EXPECT_EQ(e.m_code, 404);
    EXPECT_EQ(d, 42);
    EXPECT_FALSE(GuardedSet(tree, 7, nullptr, gain, &Property::SetMin, wxString("x"), &e));
    EXPECT_EQ(e.m_code, 406);

    // Inside a batch: one list per proxy at the close.
    T().BeginUpdate();
    // Each write differs from the value before it (-3 to 1, 10 to 2, 1 to 2), so none drops out as
    // equal. Gain is listed twice, in the order of the writes, as the batch does not merge
    // repeats.
    GuardedSet(tree, 7, &writer, gain, &Property::SetValue, 1.0f);
    GuardedSet(tree, 7, &writer, lim, &Property::SetValue, 2);
    GuardedSet(tree, 7, &writer, gain, &Property::SetValue, 2.0f);
    T().EndUpdate(&writer);
    const Lines lines = watcher.Take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0],
              "batch Local/Work/Dst/Band 1:Gain Local/Work/Dst/Band 1:Limited Local/Work/Dst/Band 1:Gain");
    EXPECT_TRUE(writer.Take().empty());
}

}  // namespace
}  // namespace gum
