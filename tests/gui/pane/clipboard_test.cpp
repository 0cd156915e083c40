/*
 * Runs the settings clipboard against a live gum tree that holds two devices of the same kind, A1
 * and B2. A copy puts an element under PathClipboard, and a paste writes that element's values
 * onto a target path of the same type. The helpers read and write at level 7, so the locks a case
 * sets restrain the clipboard, which acts at guest level, and not the helpers. The tree has to
 * exist before Clipboard::Init and the clipboard goes before the tree. Paths that start at
 * PathSelectedDevice depend on the selection variable at the moment they are resolved.
 */
#include "gui/pane/clipboard.h"

#include "tests/gui/logcapture.h"
#include "support/devicetree.h"

#include "model/gui_paths.h"
#include "model/names.h"

#include "gum/guarded.h"
#include "gum/tree.h"

#include <functional>
#include <memory>

#include <wx/log.h>
#include <wx/menu.h>

namespace {

using guitest::LogCapture;

// The device paths are members because the table test replaces both devices for each case. Lambdas
// that capture the fixture by reference then see the new paths.
class ClipboardTest : public guitest::DeviceTreeTest {
protected:
    void SetUp() override
    {
        // The base comes first: AddDevice and Clipboard::Init both work on the tree it sets up.
        DeviceTreeTest::SetUp();
        devA = AddDevice(1, "A1");
        devB = AddDevice(1, "B2");
        Clipboard::Init();
        tree = gum::Tree::Get();
    }
    void TearDown() override
    {
        // Reverse of SetUp, so the clipboard is gone before the tree services it uses.
        Clipboard::Shutdown();
        DeviceTreeTest::TearDown();
    }

    // Joins names without looking anything up, so it also gives a path for a device that does not
    // exist, as the "ZZ" cases need.
    static gum::Path Geq(const gum::Path& device) { return device + kPathIn[0] + gum::Path(kNameGeq); }
    static gum::Path Limiter(const gum::Path& device)
    {
        return device + kPathOut[0] + gum::Path(kNameLimiter);
    }
    static gum::Path Prop(const gum::Path& element, const char* name)
    {
        return element.WithProperty(gum::Intern(name));
    }

    // An empty name means that no device is selected, and a path through PathSelectedDevice then
    // leads to no element.
    void Select(const wxString& device) { tree->SetVariable(kNameSelectedDevice, gum::Intern(device)); }
    float Band1(const gum::Path& geq)
    {
        // A value no test expects: a read that leaves v unfilled shows as -99 and cannot pass for
        // the default of 0.
        float v = -99;
        gum::GuardedGet<float>(tree, 7, Prop(geq, "Band 1"), &gum::Property::GetValue, v);
        return v;
    }
    void SetBand1(const gum::Path& geq, float v)
    {
        // ASSERT_TRUE in a helper leaves the helper, not the test that called it; the test goes on
        // and is marked as failed.
        ASSERT_TRUE(
            gum::GuardedSet<float>(tree, 7, nullptr, Prop(geq, "Band 1"), &gum::Property::SetValue, v));
    }
    wxArrayString Held()
    {
        // The wildcard is appended to a copy of the path, so the listing gives the elements
        // directly below PathClipboard.
        gum::Path children = PathClipboard;
        children.Append(gum::WildcardName());
        wxArrayString names;
        gum::Tree::Get()->GetElementNames(7, children, names);
        return names;
    }
    wxString HeldType()
    {
        const wxArrayString names = Held();
        // With no element or several, a text such as "<0 elements>" comes back. A comparison with
        // "GEQ" then fails and shows the count, and names[0] is not read from an empty array.
        if (names.size() != 1)
            return "<" + wxString::Format("%zu", names.size()) + " elements>";
        return tree->GetElement(PathClipboard + gum::Path(gum::Intern(names[0])))->GetExType();
    }

    // Borrowed from gum::Tree::Get() in SetUp; the fixture does not own it.
    gum::Tree* tree = nullptr;
    gum::Path devA, devB;
};

TEST_F(ClipboardTest, MakesItsElementAndActsAsGuest)
{
    const gum::ElementPtr e = tree->GetElement(PathClipboard);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->GetDescription(), "Place holder for copy/paste");
    EXPECT_EQ(e->GetExType(), "");
    // Level 0 for reading and writing leaves the element open to a guest.
    EXPECT_EQ(e->GetReadLevel(), 0u);
    EXPECT_EQ(e->GetWriteLevel(), 0u);
    EXPECT_EQ(Held().size(), 0u);
    // Shut down and made again: the element and its content stay.
    ASSERT_TRUE(Clipboard::Get()->Copy(Geq(devA)));
    Clipboard::Shutdown();
    Clipboard::Init();
    EXPECT_EQ(HeldType(), "GEQ");
}

// At namespace scope because a wxAssertHandler_t is a plain function pointer and its function can
// capture nothing.
std::vector<wxString> s_asserts;
// Stands in for the toolkit's own handler, which would interrupt the run. The message is kept;
// file, line, function and condition are dropped.
void RecordAssert(const wxString&, int, const wxString&, const wxString&, const wxString& msg)
{
    s_asserts.push_back(msg);
}

// Misuse of the single instance is reported where assertions are on, and
// changes nothing.
TEST_F(ClipboardTest, InitTwiceAndGetBeforeInitAreReported)
{
    // The list outlives a single test, so leftovers are cleared before counting.
    s_asserts.clear();
    const wxAssertHandler_t previous = wxSetAssertHandler(RecordAssert);
    Clipboard* first = Clipboard::Get();
    Clipboard::Init();
    EXPECT_EQ(Clipboard::Get(), first);
    Clipboard::Shutdown();
    // With no instance, Get asserts and returns null. The Get calls made while an instance exists
    // add no record, so the total is two.
    EXPECT_EQ(Clipboard::Get(), nullptr);
    wxSetAssertHandler(previous);
    // Made again before the checks below, since a failing ASSERT leaves the test at once and
    // TearDown shuts the clipboard down in either case.
    Clipboard::Init();
    ASSERT_EQ(s_asserts.size(), 2u);
    EXPECT_EQ(s_asserts[0], "Clipboard::Init() called twice !");
    EXPECT_EQ(s_asserts[1], "Call Init() first !");
}

// The edge cases of copy and paste, with the exact log texts.
TEST_F(ClipboardTest, CopyAndPasteCases)
{
    // prepare runs before logging is captured, act is the call under test with its result and log
    // texts, and check looks at the state left behind.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::function<bool()> act;
        bool result;
        std::vector<const char*> logged;
        std::function<void()> check;
    };
    Clipboard& cb = *Clipboard::Get();
    const Case cases[] = {
        {"copy with no device selected keeps the previous content",
         [&] {
             // The copy with A1 selected gives the clipboard something to lose. Clearing the
             // selection makes the same path lead nowhere.
             Select("A1");
             ASSERT_TRUE(cb.Copy(PathSelectedDevice + kPathIn[0] + gum::Path(kNameGeq)));
             Select("");
         },
         [&] { return cb.Copy(PathSelectedDevice + kPathIn[0] + gum::Path(kNameGeq)); },
         false,
         {"Copy to clipboard failed: source element not found"},
         [&] { EXPECT_EQ(HeldType(), "GEQ"); }},
        {"copy of an element locked above guest keeps the previous content",
         [&] {
             ASSERT_TRUE(cb.Copy(Geq(devA)));
             // Read level 3 is above the guest's 0. The element is still there, so the refusal
             // names access rights and not a missing source.
             tree->GetElement(Limiter(devA))->SetReadLevel(3);
         },
         [&] { return cb.Copy(Limiter(devA)); },
         false,
         {"Copy to clipboard failed: insufficient access rights"},
         [&] { EXPECT_EQ(HeldType(), "GEQ"); }},
        {"paste with an empty clipboard",
         [&] {},
         [&] { return cb.Paste(Geq(devB)); },
         false,
         {"Paste from clipboard failed: No message"},
         [&] {}},
        {"paste of a GEQ onto a limiter changes nothing",
         [&] { ASSERT_TRUE(cb.Copy(Geq(devA))); },
         [&] { return cb.Paste(Limiter(devB)); },
         false,
         {"Paste from clipboard failed: elements are not of the same type"},
         [&] { EXPECT_EQ(HeldType(), "GEQ"); }},
        {"paste onto a missing element",
         [&] { ASSERT_TRUE(cb.Copy(Geq(devA))); },
         [&] { return cb.Paste(Geq(gum::DevicesPath + gum::Path("ZZ"))); },
         false,
         {"Paste from clipboard failed: destination element not found"},
         [&] {}},
        {"a target locked above guest refuses the whole paste",
         [&] {
             // The source differs from the target's default of 0, so a paste that got through in
             // part would show as 4.5.
             SetBand1(devA + kPathIn[0] + gum::Path(kNameGeq), 4.5f);
             ASSERT_TRUE(cb.Copy(Geq(devA)));
             tree->GetElement(Geq(devB))->SetWriteLevel(1);
         },
         [&] { return cb.Paste(Geq(devB)); },
         false,
         {"Paste from clipboard failed: insufficient access rights"},
         [&] { EXPECT_EQ(Band1(Geq(devB)), 0.0f); }},
        {"a locked property keeps its value, the rest is pasted, and the paste succeeds",
         [&] {
             SetBand1(Geq(devA), 4.5f);
             ASSERT_TRUE(gum::GuardedSet<bool>(tree, 7, nullptr, Prop(Geq(devA), "Enable"),
                                               &gum::Property::SetValue, true));
             ASSERT_TRUE(cb.Copy(Geq(devA)));
             // The lock sits on one property and not on the element. Band 1 is skipped in silence
             // while Enable, set to true on the source, still arrives.
             tree->GetProperty(Prop(Geq(devB), "Band 1"))->SetWriteLevel(2);
         },
         [&] { return cb.Paste(Geq(devB)); },
         true,
         {},
         [&] {
             EXPECT_EQ(Band1(Geq(devB)), 0.0f);
             bool enabled = false;
             gum::GuardedGet<bool>(tree, 7, Prop(Geq(devB), "Enable"), &gum::Property::GetValue, enabled);
             EXPECT_TRUE(enabled);
         }},
        {"after a paste the target carries the copied levels",
         [&] {
             // The source is readable by anyone but locked for writing.
             tree->GetElement(Geq(devA))->SetReadLevel(0);
             tree->GetElement(Geq(devA))->SetWriteLevel(2);
             ASSERT_TRUE(cb.Copy(Geq(devA)));
             // The target starts with levels 1 and 0 and the source has 0 and 2, so both must
             // change for the check to pass. Read level 1 on the target does not stop the paste;
             // its write level of 0 lets the guest in.
             tree->GetElement(Geq(devB))->SetReadLevel(1);
             tree->GetElement(Geq(devB))->SetWriteLevel(0);
         },
         [&] { return cb.Paste(Geq(devB)); },
         true,
         {},
         [&] {
             EXPECT_EQ(tree->GetElement(Geq(devB))->GetReadLevel(), 0u);
             EXPECT_EQ(tree->GetElement(Geq(devB))->GetWriteLevel(), 2u);
         }},
        {"copying the same element twice holds it once",
         [&] { ASSERT_TRUE(cb.Copy(Geq(devA))); },
         [&] { return cb.Copy(Geq(devA)); },
         true,
         {},
         [&] {
             EXPECT_EQ(Held().size(), 1u);
             EXPECT_EQ(HeldType(), "GEQ");
         }},
        {"a copy replaces what the clipboard held",
         [&] { ASSERT_TRUE(cb.Copy(Geq(devA))); },
         [&] { return cb.Copy(Limiter(devA)); },
         true,
         {},
         [&] {
             EXPECT_EQ(Held().size(), 1u);
             EXPECT_EQ(HeldType(), "Limiter");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty clipboard and fresh devices.
        ASSERT_TRUE(gum::Tree::RemoveElement(*tree->GetElement(gum::DevicesPath), "A1"));
        ASSERT_TRUE(gum::Tree::RemoveElement(*tree->GetElement(gum::DevicesPath), "B2"));
        // New devices bring back default values and levels, undoing the locks and bands of the
        // case before.
        devA = AddDevice(1, "A1");
        devB = AddDevice(1, "B2");
        // Held() returns its own array of names, so removing elements does not disturb the loop.
        for (const wxString& name : Held())
            gum::Tree::RemoveElement(*tree->GetElement(PathClipboard), name);
        Select("A1");
        c.prepare();
        // Capture starts after prepare, so records from setting up a case are not counted.
        LogCapture log;
        EXPECT_EQ(c.act(), c.result);
        // The counts must agree before the loop below indexes both lists.
        ASSERT_EQ(log.records.size(), c.logged.size());
        for (std::size_t i = 0; i < c.logged.size(); ++i) {
            EXPECT_EQ(log.records[i].text, c.logged[i]);
            EXPECT_EQ(log.records[i].level, wxLOG_Status);
            EXPECT_TRUE(log.records[i].function == "Copy" || log.records[i].function == "Paste")
                << log.records[i].function;
        }
        c.check();
    }
}

TEST_F(ClipboardTest, PastedValuesReachListenersAsOneBatch)
{
    struct Listener : gum::Proxy {
        // The subscription covers B2 alone, so the writes to A1 that prepare the source do not
        // reach the counters.
        Listener() { Subscribe(gum::Path(wxS("/Global/Project/Devices/B2/*"), wxS("*"), true)); }
        void OnNotify(const std::vector<gum::Path>& paths) override
        {
            ++batches;
            count += paths.size();
        }
        int batches = 0;
        std::size_t count = 0;
    } listener;
    SetBand1(Geq(devA), 3.0f);
    ASSERT_TRUE(
        gum::GuardedSet<float>(tree, 7, nullptr, Prop(Geq(devA), "Band 2"), &gum::Property::SetValue, -2.0f));
    Clipboard& cb = *Clipboard::Get();
    ASSERT_TRUE(cb.Copy(Geq(devA)));
    ASSERT_TRUE(cb.Paste(Geq(devB)));
    // Checked straight after Paste with no event loop run between: the batch has been delivered
    // when Paste returns.
    EXPECT_EQ(listener.batches, 1);
    // A lower bound, since Band 1 and Band 2 both change; how many more paths a paste reports is
    // left open.
    EXPECT_GE(listener.count, 2u);
    EXPECT_EQ(Band1(Geq(devB)), 3.0f);
    // CanPaste is true for an element of the held type, and false for another type or a missing
    // element.
    EXPECT_TRUE(cb.CanPaste(Geq(devA)));
    EXPECT_FALSE(cb.CanPaste(Limiter(devA)));
    EXPECT_FALSE(cb.CanPaste(gum::DevicesPath + gum::Path("ZZ")));
}

// The two context-menu items: labels and enabled states.
TEST_F(ClipboardTest, MenuItemLabels)
{
    struct Case {
        const char* name;
        const char* held;  // "GEQ", "Limiter" or "" for empty
        wxString selected;
        gum::Path source;
        const char* copyLabel;
        bool copyEnabled;
        const char* pasteLabel;
        bool pasteEnabled;
    };
    const gum::Path selGeq = PathSelectedDevice + kPathIn[0] + gum::Path(kNameGeq);
    // The paste label names what is held even when it does not fit the pane. With no device
    // selected both labels lose their type, although a GEQ is held.
    const Case cases[] = {
        {"GEQ pane, limiter held", "Limiter", "A1", selGeq, "Copy GEQ", true, "Paste Limiter", false},
        {"GEQ pane, GEQ held", "GEQ", "A1", selGeq, "Copy GEQ", true, "Paste GEQ", true},
        {"GEQ pane, empty clipboard", "", "A1", selGeq, "Copy GEQ", true, "Paste", false},
        {"no device selected", "GEQ", "", selGeq, "Copy", false, "Paste", false},
    };
    Clipboard& cb = *Clipboard::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const wxString& name : Held())
            gum::Tree::RemoveElement(*tree->GetElement(PathClipboard), name);
        if (wxString(c.held) == "GEQ") {
            ASSERT_TRUE(cb.Copy(Geq(devA)));
        } else if (wxString(c.held) == "Limiter") {
            ASSERT_TRUE(cb.Copy(Limiter(devA)));
        }
        // Selected after the copy. The copies above use A1's own path, so an empty selection does
        // not get in their way.
        Select(c.selected);
        wxMenu menu;
        menu.Append(wxID_ABOUT, "Something of the pane");
        cb.AppendMenuItems(c.source, &menu);
        // One item was there before, so the new ones stand at positions 1 and 2. A total of 3 also
        // rules out a separator.
        ASSERT_EQ(menu.GetMenuItemCount(), 3u);
        const wxMenuItem* copy = menu.FindItemByPosition(1);
        const wxMenuItem* paste = menu.FindItemByPosition(2);
        EXPECT_EQ(copy->GetItemLabelText(), c.copyLabel);
        EXPECT_EQ(copy->IsEnabled(), c.copyEnabled);
        EXPECT_EQ(paste->GetItemLabelText(), c.pasteLabel);
        EXPECT_EQ(paste->IsEnabled(), c.pasteEnabled);
        EXPECT_NE(copy->GetId(), paste->GetId());
    }
    cb.AppendMenuItems(selGeq, nullptr);  // nothing to append to
}

// The items keep the path as written: the device is the one selected when
// an item is chosen, not when the menu was made.
TEST_F(ClipboardTest, ChoosingAnItemResolvesTheSelectionThen)
{
    Clipboard& cb = *Clipboard::Get();
    // The value 7 marks B2's settings, while A1 keeps its default, so the value tells which device
    // was copied.
    SetBand1(Geq(devB), 7.0f);
    Select("A1");
    wxMenu menu;
    cb.AppendMenuItems(PathSelectedDevice + kPathIn[0] + gum::Path(kNameGeq), &menu);
    const int copyId = menu.FindItemByPosition(0)->GetId();
    const int pasteId = menu.FindItemByPosition(1)->GetId();

    Select("B2");
    wxCommandEvent copy(wxEVT_MENU, copyId);
    // The event goes to the menu itself, with no window involved, so the menu's own handlers have
    // to act on it.
    menu.ProcessEvent(copy);
    ASSERT_EQ(Held().size(), 1u);
    const gum::Path held = PathClipboard + gum::Path(gum::Intern(Held()[0]));
    EXPECT_EQ(Band1(held), 7.0f) << "the copy is of B2's equaliser";

    Select("A1");
    wxCommandEvent paste(wxEVT_MENU, pasteId);
    menu.ProcessEvent(paste);
    EXPECT_EQ(Band1(Geq(devA)), 7.0f);

    // A menu outliving the clipboard does nothing when chosen.
    Clipboard::Shutdown();
    Select("B2");
    wxCommandEvent late(wxEVT_MENU, pasteId);
    menu.ProcessEvent(late);
    // An instance is needed again for TearDown to shut down.
    Clipboard::Init();
}

// Ten thousand context menus made and destroyed give back every window id
// they took: the ids are held by the menus' own handlers and go with them.
TEST_F(ClipboardTest, MenusGiveTheirIdsAndHandlersBack)
{
    Clipboard& cb = *Clipboard::Get();
    const gum::Path source = Geq(devA);
    ASSERT_EQ(Clipboard::HeldMenuIds(), 0u);
    {
        wxMenu menu;
        cb.AppendMenuItems(source, &menu);
        // Two ids, one for the copy item and one for the paste item, held while the menu lives.
        EXPECT_EQ(Clipboard::HeldMenuIds(), 2u);
    }
    EXPECT_EQ(Clipboard::HeldMenuIds(), 0u);
    for (int i = 0; i < 10000; ++i) {
        auto menu = std::make_unique<wxMenu>();
        cb.AppendMenuItems(source, menu.get());
        // Were the ids not given back, the toolkit's finite supply of automatic ids could run out
        // and wxID_NONE would appear here.
        ASSERT_NE(menu->FindItemByPosition(0)->GetId(), wxID_NONE);
    }
    EXPECT_EQ(Clipboard::HeldMenuIds(), 0u);
}

}  // namespace
