// The navigation half of the object-tree browser: a tree control listing
// every element of the object tree, nested as the elements are, with the
// properties of each element below its sub-elements. Each item carries the
// path of its object (GumTreeItemData), which the owner hands to a
// GumPropertyGrid to show that object.
//
// The tree follows structural changes of the object tree (elements and
// properties added, removed or renamed) with one rebuild posted to its own
// event queue, however many changes arrive in one turn of the event loop;
// value changes cost it nothing. A rebuild keeps the items that were
// expanded and the selection, where they still exist.
//
// GUI thread only.
#pragma once

#include <map>

#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include "gum/path.h"
#include "gum/proxy.h"

namespace gum {

// What a tree item stands for: an element (kind 0) with its path, or a
// property (kind 1) with its element's path and its name.
class GumTreeItemData : public wxTreeItemData {
public:
    enum Kind : int32_t { kElement = 0, kProperty = 1 };
    GumTreeItemData(int32_t kind, const Path& path) : m_kind(kind), m_path(path) {}
    int32_t GetKind() const { return m_kind; }
    const Path& GetPath() const { return m_path; }

private:
    int32_t m_kind;
    Path m_path;
};

class GumTreeCtrl : public wxTreeCtrl, public Proxy {
public:
    // Item images in the shared icon list.
    enum Icon { kIconBoxClosed = 0, kIconBoxOpen = 1, kIconApple = 2 };

    GumTreeCtrl() = default;
    GumTreeCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                const wxString& name = wxTreeCtrlNameStr)
    {
        Create(parent, id, pos, size, style, name);
    }
    ~GumTreeCtrl() override;

    // Creates the native control, sets the icons, lists the tree and
    // subscribes to every element and property. False only when the native
    // control cannot be created.
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                const wxString& name = wxTreeCtrlNameStr);

    // Rebuilds every item from the object tree at this proxy's level.
    void Populate();
    // Adds the sub-elements (recursively) and then the properties of the
    // element `parent` below `item`.
    void PopulateElementRecursively(const Path& parent, wxTreeItemId item);
    // Gives the control the shared icon list (loaded on first use).
    void SetIcons();

    // The item data of an item (null for none).
    GumTreeItemData* GetData(wxTreeItemId item) const;
    // The item whose path is `path` (an element path or a property path),
    // invalid when there is none.
    wxTreeItemId FindItem(const Path& path) const;

    // The shared icon list of every browser tree (16 x 16, three icons).
    static wxImageList* GetIconList();
    // How many times the icon pictures were read (once per process).
    static int IconLoadCount();
    // Rebuilds done so far (for tests).
    int GetPopulateCount() const { return m_populateCount; }

    // Structural notifications: a posted, coalesced rebuild.
    void OnElementAdded(const Path& path) override { RequestRebuild(); }
    void OnElementRemoved(const Path& path) override { RequestRebuild(); }
    void OnElementMoved(const Path& path) override { RequestRebuild(); }
    void OnElementModified(const Path& oldPath, const Path& newPath) override;
    void OnPropertyAdded(const Path& path) override { RequestRebuild(); }
    void OnPropertyRemoved(const Path& path) override { RequestRebuild(); }
    void OnPropertyModified(const Path& oldPath, const Path& newPath) override;
    // Value changes: nothing to do (the tree shows names only).
    void OnPropertyChanged(const Path& path) override {}
    void OnNotify(const std::vector<Path>& paths) override {}

private:
    void RequestRebuild();
    wxTreeItemId FindIn(wxTreeItemId item, const Path& path) const;
    // Expanded state of every element item with children, by path.
    void CollectExpansion(wxTreeItemId item, std::map<Path, bool>& out) const;
    void ApplyExpansion(wxTreeItemId item, const std::map<Path, bool>& expansion);

    bool m_rebuildPending = false;
    bool m_populated = false;
    int m_populateCount = 0;
};

}  // namespace gum
