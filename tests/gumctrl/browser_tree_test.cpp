// The element tree of the property browser.
#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "gumctrl/gumtreectrl.h"

namespace gctest {
namespace {

using gum::GumTreeCtrl;
using gum::GumTreeItemData;

// "name[kind path]{children}" of an item and everything below it, with
// "+" before an expanded item.
wxString Dump(const GumTreeCtrl& t, wxTreeItemId item)
{
    // An item without data is dumped by its name alone, so missing data shows up as a difference
    // in the text.
    const GumTreeItemData* d = t.GetData(item);
    wxString s = (t.IsExpanded(item) ? "+" : "") + t.GetItemText(item);
    if (d)
        s += wxString::Format("[%d %s]", d->GetKind(), d->GetPath().ToString());
    wxTreeItemIdValue cookie;
    wxString children;
    // The cookie holds the position of one walk, so each level of the recursion has its own. Each
    // child is followed by a comma, the last one too: two leaves give "{a,b,}".
    for (wxTreeItemId c = t.GetFirstChild(item, cookie); c.IsOk(); c = t.GetNextChild(item, cookie))
        children += Dump(t, c) + ",";
    return children.empty() ? s : s + "{" + children + "}";
}

// Texts of the direct children only, in display order.
std::vector<wxString> ChildTexts(const GumTreeCtrl& t, wxTreeItemId item)
{
    std::vector<wxString> out;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = t.GetFirstChild(item, cookie); c.IsOk(); c = t.GetNextChild(item, cookie))
        out.push_back(t.GetItemText(c));
    return out;
}

using BrowserTree = BrowserTest;

TEST_F(BrowserTree, ListsSubElementsBeforePropertiesAndOpensDownToTheLeafElements)
{
    // "Sub" is added after all the properties of the fixture, so its first place in the list below
    // comes from the control's sorting and not from the order of creation.
    ASSERT_TRUE(writer->AddElement(kBrowser + gum::Path("Sub"), ""));
    ASSERT_TRUE(writer->AddProperty(kBrowser + gum::Path("Sub"), 6, "Leaf", ""));
    auto* t = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    const wxTreeItemId root = t->GetRootItem();
    ASSERT_TRUE(root.IsOk());
    EXPECT_EQ(t->GetItemText(root), "Root");
    EXPECT_TRUE(t->IsExpanded(root));
    EXPECT_EQ(ChildTexts(*t, root), (std::vector<wxString>{"Global", "Local"}));

    // Sub-elements first, then the properties in the element's order.
    const wxTreeItemId browser = t->FindItem(kBrowser);
    ASSERT_TRUE(browser.IsOk());
    EXPECT_EQ(ChildTexts(*t, browser), (std::vector<wxString>{"Sub", "I8", "I16", "I32", "I64", "F32", "F64",
                                                              "Text", "Flag", "Mode", "Curve", "Health"}));
    // An element with sub-elements starts open, one with properties only folded.
    EXPECT_TRUE(t->IsExpanded(browser));
    const wxTreeItemId sub = t->FindItem(kBrowser + gum::Path("Sub"));
    ASSERT_TRUE(sub.IsOk());
    EXPECT_FALSE(t->IsExpanded(sub));
    // Being closed must not be mistaken for being empty: the leaf is already listed beneath.
    EXPECT_TRUE(t->ItemHasChildren(sub));

    // Item data and images.
    const GumTreeItemData* e = t->GetData(browser);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetKind(), GumTreeItemData::kElement);
    EXPECT_TRUE(e->GetPath().IsElementPath());
    const wxTreeItemId leaf = t->FindItem((kBrowser + gum::Path("Sub")).WithProperty(gum::Intern("Leaf")));
    ASSERT_TRUE(leaf.IsOk());
    const GumTreeItemData* p = t->GetData(leaf);
    EXPECT_EQ(p->GetKind(), GumTreeItemData::kProperty);
    // The text form has no leading slash, although the path was built from one with it, and a
    // colon separates the property from its element.
    EXPECT_EQ(p->GetPath().ToString(), "Local/Browser/Sub:Leaf");
    EXPECT_EQ(t->GetItemImage(leaf), GumTreeCtrl::kIconApple);
    EXPECT_EQ(t->GetItemImage(sub), GumTreeCtrl::kIconBoxClosed);
    EXPECT_EQ(t->GetItemImage(sub, wxTreeItemIcon_Expanded), GumTreeCtrl::kIconBoxOpen);
    // -1 means that no image is set for the selected state; the control then falls back on the
    // normal one.
    EXPECT_EQ(t->GetItemImage(sub, wxTreeItemIcon_Selected), -1);

    // A second listing gives the same items.
    const wxString first = Dump(*t, root);
    // Populate has to replace the items and not append to them. The root is fetched anew
    // afterwards because ids from the first listing may be gone. The dump includes the "+" marks,
    // so the open and closed states are compared too.
    t->Populate();
    EXPECT_EQ(Dump(*t, t->GetRootItem()), first);
}

TEST_F(BrowserTree, ShareOneIconListLoadedOnce)
{
    auto* a = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    auto* b = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    // Setting the icons once more must neither load them again nor give this tree a list of its
    // own.
    b->SetIcons();
    EXPECT_EQ(a->GetImageList(), b->GetImageList());
    EXPECT_EQ(a->GetImageList(), GumTreeCtrl::GetIconList());
    ASSERT_EQ(a->GetImageList()->GetImageCount(), 3);
    // The counter belongs to the class, not to a tree, so 1 must hold even if earlier tests in the
    // same process created trees.
    EXPECT_EQ(GumTreeCtrl::IconLoadCount(), 1);
    int w = 0, h = 0;
    a->GetImageList()->GetSize(0, w, h);
    EXPECT_EQ(wxSize(w, h), wxSize(16, 16));
}

TEST_F(BrowserTree, ARootWithoutChildrenIsOneItem)
{
    gum::Element& root = *tree->GetRoot();
    wxArrayString names;
    // The names are collected first and the elements removed afterwards, so the list being walked
    // does not change underneath the loop.
    ASSERT_TRUE(writer->GetElementNames(gum::Path(gum::Intern("*")), names));
    for (const wxString& name : names)
        ASSERT_TRUE(gum::Tree::RemoveElement(root, name));
    auto* t = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    // Kind 0 is an element, and "<empty>:" is how the root's path prints.
    EXPECT_EQ(Dump(*t, t->GetRootItem()), "Root[0 <empty>:]");
    EXPECT_EQ(t->GetCount(), 1u);
}

TEST_F(BrowserTree, AnElementAboveTheTreesLevelIsListedWithoutItsContents)
{
    // The sub-element gives the blocked element both sorts of contents, sub-elements and
    // properties; each sort fails with its own message below.
    ASSERT_TRUE(writer->AddElement(kBrowser + gum::Path("Sub"), ""));
    ASSERT_TRUE(writer->SetElementReadLevel(kBrowser, gum::kLevelCommunication));
    // Created after the preparation, so it records only what the listing itself logs.
    ErrorLog log;
    auto* t = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    const wxTreeItemId browser = t->FindItem(kBrowser);
    ASSERT_TRUE(browser.IsOk());
    EXPECT_FALSE(t->ItemHasChildren(browser));
    // Only the start and the end of a record are compared; the text between them is left open.
    const auto logged = [&](const wxString& prefix) {
        for (const wxString& r : log.Records())
            if (r.StartsWith(prefix) && r.EndsWith(" !"))
                return true;
        return false;
    };
    EXPECT_TRUE(logged("Error when populating Elements: "));
    EXPECT_TRUE(logged("Error while getting the element property: "));
    // The rest of the tree is there.
    EXPECT_TRUE(t->FindItem(device).IsOk());
}

TEST_F(BrowserTree, FollowsStructureWithOneRebuildPerTurnAndIgnoresValues)
{
    auto* t = new GumTreeCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(300, 400));
    const int built = t->GetPopulateCount();
    // A user folded the device open: the rebuild keeps that and the selection.
    const wxTreeItemId dev = t->FindItem(device);
    ASSERT_TRUE(dev.IsOk());
    // An element with sub-elements starts open, so a closed device after the rebuild can only come
    // from the state carried over.
    t->Collapse(dev);
    t->SelectItem(t->FindItem(P("Text")));

    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(Set<float>(P("F32"), float(i) + 0.5f));
    guitest::Pump();
    // Even after pumping the count is unchanged, so the value changes did not queue a rebuild
    // either.
    EXPECT_EQ(t->GetPopulateCount(), built);  // values cost nothing

    ASSERT_TRUE(writer->AddProperty(kBrowser, 6, "New1", ""));
    ASSERT_TRUE(writer->AddProperty(kBrowser, 6, "New2", ""));
    ASSERT_TRUE(writer->SetPropertyName(P("I8"), "Byte"));
    EXPECT_EQ(t->GetPopulateCount(), built);  // nothing inside the notifications
    guitest::Pump();
    // Two additions and a rename share a single rebuild.
    EXPECT_EQ(t->GetPopulateCount(), built + 1);
    EXPECT_TRUE(t->FindItem(P("New2")).IsOk());
    EXPECT_TRUE(t->FindItem(P("Byte")).IsOk());
    EXPECT_FALSE(t->FindItem(P("I8")).IsOk());
    EXPECT_FALSE(t->IsExpanded(t->FindItem(device)));
    // The selection is compared by path, since the rebuild makes new items and an id from before
    // cannot be relied on.
    const GumTreeItemData* sel = t->GetData(t->GetSelection());
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->GetPath(), P("Text"));

    // This also takes away the selected property, so the rebuild has to cope with a selection that
    // no longer exists.
    ASSERT_TRUE(writer->RemoveElement(kBrowser));
    guitest::Pump();
    EXPECT_EQ(t->GetPopulateCount(), built + 2);
    EXPECT_FALSE(t->FindItem(kBrowser).IsOk());
}

}  // namespace
}  // namespace gctest
