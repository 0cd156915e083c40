/*
 * Lists the object tree through the proxy's name queries and lists it afresh after structural
 * changes. Create makes the native control, fills it and then subscribes; the notifications end in
 * RequestRebuild, which posts one Populate framed by saving and restoring the expansion and the
 * selection. Items do not survive a rebuild, so that state is carried across by Path, the one link
 * between an item and its object. The pictures sit in a single list shared by the controls and
 * released by a module at toolkit shutdown.
 */
#include "gumctrl/gumtreectrl.h"

#include <wx/artprov.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/module.h>

#include "widgets/resprov.h"

namespace gum {

namespace {

// Owned here and not by the controls: SetImageList, unlike AssignImageList, leaves ownership with
// the caller, so IconListModule has to delete the list.
wxImageList* g_icons = nullptr;
bool g_iconsLoaded = false;
int g_iconLoads = 0;

// Frees the shared icon list when the toolkit shuts down.
class IconListModule : public wxModule {
public:
    bool OnInit() override { return true; }
    void OnExit() override
    {
        delete g_icons;
        g_icons = nullptr;
        // Reset together with the pointer; otherwise a later GetIconList would create a new list
        // and return it without pictures.
        g_iconsLoaded = false;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(IconListModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(IconListModule, wxModule);

// An icon of the program's resources by name ("<name>.png" in the resources
// folder the theme's pictures come from); a stock picture of the toolkit
// when the file cannot be read.
wxBitmap LoadIcon(const wxString& name, const wxArtID& fallback)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const wxString file = ResProv::ResourcePath(name + ".png");
    wxImage img;
    if (wxFileExists(file)) {
        // Keeps the toolkit from reporting a damaged picture to the user; the image then stays
        // invalid and the fallback takes over.
        wxLogNull quiet;
        img.LoadFile(file, wxBITMAP_TYPE_PNG);
    }
    if (!img.IsOk())
        img = wxArtProvider::GetBitmap(fallback, wxART_OTHER, wxSize(16, 16)).ConvertToImage();
    // Scaling comes before the mask is made, so it can still blend the smooth alpha channel; the
    // list itself is created for 16 x 16 pictures.
    if (img.GetWidth() != 16 || img.GetHeight() != 16)
        img.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
    // The list keeps masks: turn the alpha channel into one.
    if (img.HasAlpha())
        img.ConvertAlphaToMask();
    return wxBitmap(img);
}

Path ChildPath(const Path& parent, PathName name)
{
    Path child = parent;
    child.Append(name);
    return child;
}

}  // namespace

wxImageList* GumTreeCtrl::GetIconList()
{
    if (!g_icons)
        g_icons = new wxImageList(16, 16, true, 1);
    if (!g_iconsLoaded) {
        g_iconsLoaded = true;
        ++g_iconLoads;
        // The order of these three calls fixes the image indexes and must match the Icon enum:
        // closed box 0, open box 1, apple 2.
        g_icons->Add(LoadIcon("icon_box_closed", wxART_FOLDER));
        g_icons->Add(LoadIcon("icon_box_open", wxART_FOLDER_OPEN));
        g_icons->Add(LoadIcon("icon_apple", wxART_NORMAL_FILE));
    }
    return g_icons;
}

int GumTreeCtrl::IconLoadCount()
{
    return g_iconLoads;
}

GumTreeCtrl::~GumTreeCtrl() = default;

bool GumTreeCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                         const wxString& name)
{
    if (!wxTreeCtrl::Create(parent, id, pos, size, style, wxDefaultValidator, name))
        return false;
    SetIcons();
    Populate();
    Error err;
    Path all(Intern("*"));
    all.SetProperty(Intern("*"));
    all.SetRecursive(true);
    // A failed subscription is only logged. Create still returns true, and the control keeps the
    // listing it has just made.
    if (!Subscribe(all, &err))
        wxLogError("Subscription failed: %s", err.GetMessage());
    return true;
}

void GumTreeCtrl::SetIcons()
{
    SetImageList(GetIconList());
}

void GumTreeCtrl::Populate()
{
    ++m_populateCount;
    Freeze();
    DeleteAllItems();
    Error err;
    wxArrayString names;
    // The empty path asks for the root's name, and the root item carries the same empty path. An
    // empty answer without an error leaves the control without items.
    if (!GetElementNames(Path(), names, &err)) {
        wxLogError("Error while populating the tree: %s !", err.GetMessage());
    } else if (!names.empty()) {
        const wxTreeItemId root =
            AddRoot(names[0], kIconBoxClosed, -1, new GumTreeItemData(GumTreeItemData::kElement, Path()));
        SetItemImage(root, kIconBoxOpen, wxTreeItemIcon_Expanded);
        PopulateElementRecursively(Path(), root);
        Expand(root);
    }
    Thaw();
    // Set even when the listing failed, so that a later structural notification can still request
    // another try.
    m_populated = true;
}

void GumTreeCtrl::PopulateElementRecursively(const Path& parent, wxTreeItemId item)
{
    Error err;
    // The wildcard child selects the direct sub-elements of the parent. The property and recursion
    // parts are copied from the parent here and into each child path below, so the paths stored in
    // the items keep one form and can be compared by FindIn.
    Path filter = ChildPath(parent, Intern("*"));
    filter.SetProperty(parent.GetProperty());
    filter.SetRecursive(parent.IsRecursive());
    wxArrayString names;
    if (!GetElementNames(filter, names, &err)) {
        wxLogError("Error when populating Elements: %s !", err.GetMessage());
        return;
    }
    for (const wxString& name : names) {
        Path child = ChildPath(parent, Intern(name));
        child.SetProperty(parent.GetProperty());
        child.SetRecursive(parent.IsRecursive());
        const wxTreeItemId childItem =
            AppendItem(item, name, kIconBoxClosed, -1, new GumTreeItemData(GumTreeItemData::kElement, child));
        SetItemImage(childItem, kIconBoxOpen, wxTreeItemIcon_Expanded);
        // Must run before the properties are appended: at this point the item has children only if
        // the element has sub-elements, which is what the check below relies on. An element with
        // properties alone therefore stays folded.
        PopulateElementRecursively(child, childItem);
        // Open down to the leaf elements; their properties stay folded.
        if (ItemHasChildren(childItem))
            Expand(childItem);
        wxArrayString props;
        Error perr;
        // A failure here costs this one element its property items and the loop goes on with its
        // siblings, whereas a failed element listing above ends the whole level.
        if (!GetPropertyNames(child, props, &perr)) {
            wxLogError("Error while getting the element property: %s !", perr.GetMessage());
            continue;
        }
        for (const wxString& prop : props)
            AppendItem(childItem, prop, kIconApple, -1,
                       new GumTreeItemData(GumTreeItemData::kProperty, child.WithProperty(Intern(prop))));
    }
}

// The cast relies on every item being created with a GumTreeItemData, as Populate and
// PopulateElementRecursively do. The IsOk test lets callers pass an empty selection directly.
GumTreeItemData* GumTreeCtrl::GetData(wxTreeItemId item) const
{
    return item.IsOk() ? static_cast<GumTreeItemData*>(GetItemData(item)) : nullptr;
}

wxTreeItemId GumTreeCtrl::FindItem(const Path& path) const
{
    const wxTreeItemId root = GetRootItem();
    return root.IsOk() ? FindIn(root, path) : wxTreeItemId();
}

// Tests the item itself before its children, depth first, and stops at the first match. A path
// that is absent costs a walk over the whole subtree.
wxTreeItemId GumTreeCtrl::FindIn(wxTreeItemId item, const Path& path) const
{
    if (const GumTreeItemData* d = GetData(item); d && d->GetPath() == path)
        return item;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie))
        if (const wxTreeItemId found = FindIn(c, path); found.IsOk())
            return found;
    return wxTreeItemId();
}

// Records the descendants of the item but not the item itself; for the root that is enough, since
// Populate expands it. Items without children are skipped because they have no state to keep.
void GumTreeCtrl::CollectExpansion(wxTreeItemId item, std::map<Path, bool>& out) const
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) {
        if (!ItemHasChildren(c))
            continue;
        if (const GumTreeItemData* d = GetData(c))
            out[d->GetPath()] = IsExpanded(c);
        CollectExpansion(c, out);
    }
}

// Counterpart of CollectExpansion, run on the new items. It descends into folded branches too, so
// an element inside a collapsed parent gets its own state back. A renamed element has a new path,
// finds no entry and keeps the state Populate gave it.
void GumTreeCtrl::ApplyExpansion(wxTreeItemId item, const std::map<Path, bool>& expansion)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = GetFirstChild(item, cookie); c.IsOk(); c = GetNextChild(item, cookie)) {
        if (!ItemHasChildren(c))
            continue;
        ApplyExpansion(c, expansion);
        const GumTreeItemData* d = GetData(c);
        const auto it = d ? expansion.find(d->GetPath()) : expansion.end();
        if (it == expansion.end())
            continue;  // new: as the listing opened it
        if (it->second)
            Expand(c);
        else
            Collapse(c);
    }
}

void GumTreeCtrl::OnElementModified(const Path& oldPath, const Path& newPath)
{
    if (oldPath != newPath)  // a rename; description and type changes show nowhere here
        RequestRebuild();
}

void GumTreeCtrl::OnPropertyModified(const Path& oldPath, const Path& newPath)
{
    if (oldPath != newPath)
        RequestRebuild();
}

// Does nothing before the first Populate or while a rebuild is waiting, so ten notifications in a
// row post one call. The work is deferred because it deletes items and queries the tree, which
// should not happen inside a notification.
void GumTreeCtrl::RequestRebuild()
{
    if (m_rebuildPending || !m_populated)
        return;
    m_rebuildPending = true;
    CallAfter([this] {
        // Cleared before the work starts, so a change reported during the rebuild posts another
        // one and is not lost.
        m_rebuildPending = false;
        // Keep what the user opened and selected, where it still exists.
        std::map<Path, bool> expansion;
        Path selected;
        bool hadSelection = false;
        if (const wxTreeItemId root = GetRootItem(); root.IsOk())
            CollectExpansion(root, expansion);
        if (const GumTreeItemData* d = GetData(GetSelection())) {
            // Copied, because the item data that d points to is deleted with its item in Populate.
            selected = d->GetPath();
            hadSelection = true;
        }
        // Freezing nests: Populate's own Thaw does not yet release the control, so it is repainted
        // only after expansion and selection are back.
        Freeze();
        Populate();
        if (const wxTreeItemId root = GetRootItem(); root.IsOk())
            ApplyExpansion(root, expansion);
        // SelectItem sends the usual selection events, so listeners learn of the new item. If the
        // object is gone, no selection is restored.
        if (hadSelection)
            if (const wxTreeItemId item = FindItem(selected); item.IsOk())
                SelectItem(item);
        Thaw();
    });
}

}  // namespace gum
