// The property grid of the property browser, and the browser as a whole.
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include "browser_fixture.h"
#include "gumctrl/gumpropertygrid.h"
#include "gumctrl/gumtreectrl.h"

namespace gctest {
namespace {

using gum::GumPropertyGrid;

// "Label:Kind" of the rows of a category ("Int", "Float", "String", "Bool",
// "Enum"), with "!" after a read-only row.
wxString Rows(const GumPropertyGrid& g, const wxString& category)
{
    // A missing category gives "-", while one that exists but has no rows gives an empty text, so
    // a failed comparison tells the two apart.
    wxPGProperty* cat = g.GetPropertyByName(category);
    if (!cat)
        return "-";
    wxString out;
    for (unsigned i = 0; i < cat->GetChildCount(); ++i) {
        wxPGProperty* row = cat->Item(i);
        // The kind is what remains of the row's wx class name once "wx" and "Property" are cut
        // out: "wxIntProperty" becomes "Int", "wxEnumProperty" becomes "Enum".
        wxString kind = row->GetClassInfo()->GetClassName();
        kind.Replace("wx", "");
        kind.Replace("Property", "");
        out += (out.empty() ? "" : ",") + row->GetLabel() + ":" + kind +
               (row->HasFlag(wxPG_PROP_READONLY) ? "!" : "");
    }
    return out;
}

// Labels of the root's direct children in display order, joined by commas. A row placed outside
// any category would turn up here too, so the comparisons also catch stray rows.
wxString Categories(const GumPropertyGrid& g)
{
    wxString out;
    wxPGProperty* root = g.GetRoot();
    for (unsigned i = 0; i < root->GetChildCount(); ++i)
        out += (out.empty() ? "" : ",") + root->Item(i)->GetLabel();
    return out;
}

// Adds a grid to the prepared object tree. The log is a member, so it is already the active target
// when SetUp runs, and errors logged during the preparation are in its records as well.
class BrowserGrid : public BrowserTest {
protected:
    void SetUp() override
    {
        // The base goes first: it provides the panel that becomes the grid's parent and the
        // objects the tests show. The parent window owns the grid, so nothing here deletes it.
        BrowserTest::SetUp();
        grid = new GumPropertyGrid(panel, wxID_ANY, wxDefaultPosition, wxSize(500, 500));
    }
    wxString Text(const wxString& category, const wxString& label)
    {
        wxPGProperty* row = grid->FindRow(category, label);
        return row ? row->GetValueAsString() : wxString("<none>");
    }
    GumPropertyGrid* grid = nullptr;
    ErrorLog log;
};

TEST_F(BrowserGrid, ShowsTheRowsOfEachTypeForAPropertyAndInItsElement)
{
    // I16 and I32 are not tried in property mode; they are checked only as rows of the element
    // further down.
    const struct {
        const char* name;
        const char* value;  // rows of "Value" in property mode
    } cases[] = {
        {"I8", "Current:Int,Default:Int,Min:Int,Max:Int,Unit:String"},
        {"I64", "Current:Int,Default:Int,Min:Int,Max:Int,Unit:String"},
        {"F32", "Current:Float,Default:Float,Min:Float,Max:Float,Unit:String"},
        {"F64", "Current:Float,Default:Float,Min:Float,Max:Float,Unit:String"},
        {"Text", "Current:String,Default:String"},
        {"Flag", "Current:Bool,Default:Bool"},
        {"Mode", "Current:Enum,Default:Enum"},
        {"Curve", "Current:String,Unit:String"},
        {"Health", "Current:String,Unit:String"},
    };
    for (const auto& c : cases) {
        // One grid serves all cases, so each SetPath must also clear away the rows of the path
        // before it; leftovers would show in the exact lists below.
        grid->SetPath(P(c.name));
        EXPECT_EQ(Categories(*grid), "General,Value,Access rights") << c.name;
        EXPECT_EQ(Rows(*grid, "General"), "Type:String!,Extended type:String,Name:String,Description:String")
            << c.name;
        EXPECT_EQ(Rows(*grid, "Value"), c.value) << c.name;
        EXPECT_EQ(Rows(*grid, "Access rights"), "Read:Enum,Write:Enum") << c.name;
        EXPECT_EQ(Text("General", "Name"), c.name);
    }
    grid->SetPath(P("F32"));
    EXPECT_EQ(Text("General", "Type"), "32-bit float property");
    // The attribute is the number of decimals the row displays.
    EXPECT_EQ(grid->FindRow("Value", "Current")->GetAttribute(wxPG_FLOAT_PRECISION).GetLong(), 1);

    grid->SetPath(kBrowser);
    EXPECT_EQ(Categories(*grid), "General,Properties,Access rights");
    EXPECT_EQ(Text("General", "Type"), "element");
    EXPECT_EQ(Text("General", "Name"), "Browser");
    // The rows come in the order in which the fixture added the properties, each with the kind
    // that suits its value.
    EXPECT_EQ(Rows(*grid, "Properties"), "I8:Int,I16:Int,I32:Int,I64:Int,F32:Float,F64:Float,Text:String,"
                                         "Flag:Bool,Mode:Enum,Curve:String,Health:String");
}

TEST_F(BrowserGrid, TheRootIsReadOnlyBelowInternalAndTheLevelsGateWhatShows)
{
    // An empty path stands for the root element.
    grid->SetPath(gum::Path());
    EXPECT_EQ(Text("General", "Type"), "element");
    EXPECT_EQ(Text("General", "Name"), "Root");
    // Every row carries the "!" here, and the two access rights are plain texts instead of the
    // enumerations that an editable object gets.
    EXPECT_EQ(Rows(*grid, "General"), "Type:String!,Extended type:String!,Name:String!,Description:String!");
    EXPECT_EQ(Rows(*grid, "Access rights"), "Read:String!,Write:String!");

    // A property whose own read level is above the grid's: no values.
    ASSERT_TRUE(writer->SetPropertyReadLevel(P("I8"), gum::kLevelCommunication));
    grid->SetPath(P("I8"));
    EXPECT_EQ(Categories(*grid), "General,Access rights");
    // The access rights stay visible without the values, so a user can see which level is needed
    // to read the property.
    EXPECT_EQ(Text("Access rights", "Read"), "Communication");
    // Its element unreadable: nothing at all.
    ASSERT_TRUE(writer->SetElementReadLevel(kBrowser, gum::kLevelCommunication));
    // I16 kept its own read level, so the empty grid can only come from the level of the element
    // around it. Not even the "General" category is left.
    grid->SetPath(P("I16"));
    EXPECT_EQ(grid->GetRoot()->GetChildCount(), 0u);
}

TEST_F(BrowserGrid, A64BitPropertyKeepsItsWholeRange)
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    // hi - 1 is 9223372036854775806. A double has 53 bits of precision and would round it to 2^63,
    // so a detour through floating point anywhere on the way would show up.
    ASSERT_TRUE(Set<int64_t>(P("I64"), hi - 1));
    grid->SetPath(P("I64"));
    wxPGProperty* current = grid->FindRow("Value", "Current");
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->GetValue().GetLongLong().GetValue(), hi - 1);
    // The limits on the "Min" and "Max" rows themselves must span the full type, or the editor
    // would refuse values that the property can hold.
    EXPECT_EQ(grid->FindRow("Value", "Min")->GetAttribute(wxPG_ATTR_MIN).GetLongLong().GetValue(), lo);
    EXPECT_EQ(grid->FindRow("Value", "Max")->GetAttribute(wxPG_ATTR_MAX).GetLongLong().GetValue(), hi);
    for (int64_t v : {lo, hi, lo + 1}) {
        // ChangePropertyValue acts like an edit by the user, with validation and change event, so
        // the value travels through the grid's own handler into the tree. The same row pointer
        // serves all three values, which works because a successful edit does not rebuild the
        // rows.
        grid->ChangePropertyValue(current, wxVariant(wxLongLong(v)));
        EXPECT_EQ(Get<int64_t>(P("I64")), v);
    }
    EXPECT_TRUE(log.Records().empty());
}

TEST_F(BrowserGrid, EditsReachTheTreeAndRefusalsRevertAfterTheChangeEvent)
{
    // The enumeration's default index alone.
    ASSERT_TRUE(Set<int64_t>(P("Mode"), 1));
    grid->SetPath(P("Mode"));
    // Index 2 is "High" and the current value is 1, "Low". The two differ so that a write to the
    // wrong member would be noticed.
    grid->ChangePropertyValue(grid->FindRow("Value", "Default"), 2L);
    EXPECT_EQ(Get<int64_t>(P("Mode"), &gum::Property::GetDefault), 2);
    EXPECT_EQ(Get<int64_t>(P("Mode")), 1);
    EXPECT_FALSE(grid->IsRebuildPending());  // a success rebuilds nothing

    // A float array cannot be written from its text.
    ASSERT_TRUE(Set<gum::FloatVector>(P("Curve"), gum::FloatVector{1.5f, 2.5f}));
    grid->SetPath(P("Curve"));
    // The expected text is taken from the grid before the edit, so the test does not depend on how
    // an array is formatted.
    const wxString shown = Text("Value", "Current");
    const int built = grid->GetPopulateCount();
    grid->ChangePropertyValue(grid->FindRow("Value", "Current"), wxString("9 9 9"));
    EXPECT_TRUE(log.Contains("Error while editing the property: unknown property type"));
    // Still the edited text: the rebuild waits for the event queue.
    EXPECT_EQ(Text("Value", "Current"), "9 9 9");
    EXPECT_EQ(grid->GetPopulateCount(), built);
    // Pumping runs the queued rebuild, which reads the row again from the unchanged tree and so
    // drops the refused text.
    guitest::Pump();
    EXPECT_EQ(grid->GetPopulateCount(), built + 1);
    EXPECT_EQ(Text("Value", "Current"), shown);

    // "Internal" for the write level is above the grid's own: refused.
    log.Clear();
    // The log was emptied just before because the whole record list is compared next, and the
    // refused array edit had left its own message there.
    grid->SetPath(P("Text"));
    grid->ChangePropertyValue(grid->FindRow("Access rights", "Write"), long(gum::kLevelInternal));
    EXPECT_EQ(log.Records(),
              std::vector<wxString>{"Error while editing the property: can't change the access "
                                    "right to a higher level than your own"});
    guitest::Pump();
    EXPECT_EQ(Text("Access rights", "Write"), "Guest");
    // 99 is a start value that the call has to overwrite; the 0 expected below is the level shown
    // as "Guest".
    uint32_t level = 99;
    ASSERT_TRUE(writer->GetPropertyWriteLevel(P("Text"), level));
    EXPECT_EQ(level, 0u);
    // "GUI" is its own level: accepted.
    grid->ChangePropertyValue(grid->FindRow("Access rights", "Write"), long(gum::kLevelGui));
    ASSERT_TRUE(writer->GetPropertyWriteLevel(P("Text"), level));
    EXPECT_EQ(level, uint32_t(gum::kLevelGui));

    // A value and a name through the rows.
    grid->ChangePropertyValue(grid->FindRow("Value", "Current"), wxString("hello"));
    EXPECT_EQ(Get<wxString>(P("Text")), "hello");
    grid->ChangePropertyValue(grid->FindRow("General", "Name"), wxString("Words"));
    // Checked without pumping: the shown path follows the rename at once, and only the rows wait
    // for the queue.
    EXPECT_EQ(grid->GetShownPath(), P("Words"));
    EXPECT_TRUE(tree->PropertyExists(P("Words")));
    // A name in use is refused and the row shows the tree's name again.
    grid->ChangePropertyValue(grid->FindRow("General", "Name"), wxString("I8"));
    EXPECT_TRUE(
        log.Contains("Error while editing the property: a property with the same name already exists"))
        << log.Records().back();
    guitest::Pump();
    EXPECT_EQ(Text("General", "Name"), "Words");
    EXPECT_EQ(grid->GetShownPath(), P("Words"));
}

TEST_F(BrowserGrid, FollowsRenamesAndRemovals)
{
    grid->SetPath(P("I8"));
    // This rename comes from the writer, not from the grid's own row, so the grid can learn of it
    // only through the tree's notification.
    ASSERT_TRUE(writer->SetPropertyName(P("I8"), "Byte"));
    EXPECT_EQ(grid->GetShownPath(), P("Byte"));
    guitest::Pump();
    EXPECT_EQ(Text("General", "Name"), "Byte");

    // The element that holds the shown property.
    ASSERT_TRUE(writer->SetElementName(kBrowser, "Renamed"));
    const gum::Path renamed("/Local/Renamed");
    EXPECT_EQ(grid->GetShownPath(), renamed.WithProperty(gum::Intern("Byte")));
    guitest::Pump();
    // I8 was never written and still holds 0. Seeing it proves that the rows were read again under
    // the element's new path, as the old path leads nowhere now.
    EXPECT_EQ(Text("Value", "Current"), "0");

    // The shown element.
    grid->SetPath(renamed);
    // For an element the watched path ends in "*" in place of a property name, so that changes of
    // its properties reach the grid too.
    EXPECT_EQ(grid->GetWatchPath(), renamed.WithProperty(gum::Intern("*")));
    ASSERT_TRUE(writer->SetElementName(renamed, "Again"));
    EXPECT_EQ(grid->GetShownPath(), gum::Path("/Local/Again"));
    guitest::Pump();
    EXPECT_EQ(Text("General", "Name"), "Again");

    // Removals go back to the root.
    grid->SetPath(gum::Path("/Local/Again", "F32"));
    ASSERT_TRUE(writer->RemoveProperty(gum::Path("/Local/Again", "F32")));
    EXPECT_TRUE(grid->GetShownPath().IsRoot());
    grid->SetPath(gum::Path("/Local/Again", "F64"));
    // F64 is not removed by itself here; it goes together with its element, and the grid has to
    // notice that as well.
    ASSERT_TRUE(writer->RemoveElement(gum::Path("/Local/Again")));
    EXPECT_TRUE(grid->GetShownPath().IsRoot());
    guitest::Pump();
    EXPECT_EQ(Text("General", "Name"), "Root");
}

TEST_F(BrowserGrid, ABurstOfChangesCostsOneRebuild)
{
    grid->SetPath(kBrowser);
    const int built = grid->GetPopulateCount();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(Set<float>(P("F32"), float(i) + 0.25f));
    // None of the hundred notifications may rebuild by itself; they share the one rebuild that
    // runs when the queue is pumped.
    EXPECT_EQ(grid->GetPopulateCount(), built);
    guitest::Pump();
    EXPECT_EQ(grid->GetPopulateCount(), built + 1);
    // The last round writes 99 + 0.25, which a float holds exactly and which lies below the limit
    // of 100 set by the fixture.
    EXPECT_DOUBLE_EQ(grid->FindRow("Properties", "F32")->GetValue().GetDouble(), 99.25);
}

TEST_F(BrowserGrid, SecretsShowOnlyInPasswordRows)
{
    const gum::Path security = device + gum::Path("Security");
    const gum::Path password = security.WithProperty(gum::Intern("Password"));
    ASSERT_TRUE(Set<wxString>(password, "hunter2"));
    grid->SetPath(security);
    wxPGProperty* row = grid->FindRow("Properties", "Password");
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->GetAttribute(wxPG_STRING_PASSWORD).GetBool());
    // The type "null" means that the attribute was never set: the row of a secret carries no
    // default value along.
    EXPECT_EQ(row->GetAttribute(wxPG_ATTR_DEFAULT_VALUE).GetType(), "null");
    // "Owner" is the counterexample: an ordinary text of the same element has no password
    // attribute at all.
    EXPECT_TRUE(grid->FindRow("Properties", "Owner")->GetAttribute(wxPG_STRING_PASSWORD).IsNull());
    grid->SetPath(password);
    EXPECT_TRUE(grid->FindRow("Value", "Current")->GetAttribute(wxPG_STRING_PASSWORD).GetBool());
    EXPECT_TRUE(grid->FindRow("Value", "Default")->GetAttribute(wxPG_STRING_PASSWORD).GetBool());
}

// Tree and grid side by side, the tree's selection handed to the grid.
TEST_F(BrowserGrid, TheBrowserShowsTheSelectedObject)
{
    // The fixture's grid makes way for a pair laid out by a sizer. The pointer is replaced two
    // lines on, before anything uses it again.
    grid->Destroy();
    auto* t = new gum::GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(320, 540));
    grid = new GumPropertyGrid(panel, wxID_ANY, wxDefaultPosition, wxSize(560, 540));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(t, 0, wxEXPAND | wxALL, 4);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    panel->Layout();
    t->Bind(wxEVT_TREE_SEL_CHANGED, [&](wxTreeEvent& e) {
        // An item without data has no path, so selecting one leaves the grid as it is.
        if (const gum::GumTreeItemData* d = t->GetData(e.GetItem()))
            grid->SetPath(d->GetPath());
    });
    const gum::Path security = device + gum::Path("Security");
    ASSERT_TRUE(Set<wxString>(security.WithProperty(gum::Intern("Password")), "hunter2"));
    const wxTreeItemId item = t->FindItem(security);
    ASSERT_TRUE(item.IsOk());
    // Fold the device's audio part so that the security element is in view.
    for (const char* el : {"Audio", "Settings", "Presets"})
        if (const wxTreeItemId i = t->FindItem(device + gum::Path(el)); i.IsOk())
            t->Collapse(i);
    t->Collapse(t->FindItem(kBrowser));
    t->Expand(item);
    // Selecting fires the event bound above, and that alone moves the grid to the security
    // element.
    t->SelectItem(item);
    t->EnsureVisible(item);
    guitest::Pump();
    EXPECT_EQ(grid->GetShownPath(), security);
    wxPGProperty* row = grid->FindRow("Properties", "Password");
    ASSERT_NE(row, nullptr);
    // Selecting the row opens its editor, so the picture also covers how a password looks while it
    // can be edited.
    grid->SelectProperty(row);
    guitest::Pump();
    const wxImage shot = guitest::Capture(panel);
    EXPECT_TRUE(guitest::MatchesShot(shot, "property-browser"));
}

}  // namespace
}  // namespace gctest
