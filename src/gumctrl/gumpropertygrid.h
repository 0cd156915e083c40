// The editing half of the object-tree browser: a property grid that shows
// one element or property of the object tree (metadata, values, access
// levels) in categories of rows, writes every edit back with the grid's own
// access level (its proxy level, 5 "GUI" by default) and follows the tree.
//
// The grid never rebuilds inside its own change event or inside a tree
// notification: rebuilds are posted to its event queue and coalesced, so a
// burst of changes under a shown element costs one rebuild, and a refused
// edit shows the tree's value again once the change event is over. Secret
// values (model::IsSecretProperty) are shown only in password rows.
//
// GUI thread only.
#pragma once

#include <vector>

#include <wx/propgrid/propgrid.h>

#include "gum/path.h"
#include "gum/proxy.h"

namespace gum {

class GumPropertyGrid : public wxPropertyGrid, public Proxy {
public:
    GumPropertyGrid(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize,
                    long style = wxPG_DEFAULT_STYLE | wxPG_SPLITTER_AUTO_CENTER);
    ~GumPropertyGrid() override;

    // Shows `path` (an element path, or a property path) and rebuilds.
    bool SetPath(const Path& path);
    // Moves the subscriptions to `path` without rebuilding.
    void ChangePath(const Path& path);
    // Rebuilds every row from the tree now.
    void Populate();

    const Path& GetShownPath() const { return m_shown; }
    const Path& GetWatchPath() const { return m_watch; }
    // The row of `label` in the category `category` (null when absent).
    wxPGProperty* FindRow(const wxString& category, const wxString& label) const;
    // Rebuilds done so far and whether one is waiting (for tests).
    int GetPopulateCount() const { return m_populateCount; }
    bool IsRebuildPending() const { return m_rebuildPending; }

    void OnElementRemoved(const Path& path) override;
    void OnElementModified(const Path& oldPath, const Path& newPath) override;
    void OnElementChanged(const Path& path) override;
    void OnPropertyAdded(const Path& path) override;
    void OnPropertyRemoved(const Path& path) override;
    void OnPropertyModified(const Path& oldPath, const Path& newPath) override;
    void OnPropertyChanged(const Path& path) override;
    void OnAccessChanged(const Path& path) override;

private:
    void OnPropertyGridEdit(wxPropertyGridEvent& event);
    void OnRefreshRequest(wxCommandEvent& event);
    // Posts one rebuild; further requests before it runs are absorbed.
    void RequestRebuild();

    void PopulateProperty();
    void PopulateElement();
    void AddAccessRows(uint32_t read, uint32_t write, bool editable);
    void AddValueRows(uint32_t type, bool generalEditable, bool valueEditable);
    wxPGProperty* AddPropertyRow(const Path& path, const wxString& name);
    wxPGProperty* Row(wxPGProperty* category, wxPGProperty* row, bool editable);

    // The writes of one edit; false with `err` filled when refused.
    bool EditProperty(const wxString& category, const wxString& label, const wxVariant& value, bool& refresh,
                      Error& err);
    bool EditElement(const wxString& category, const wxString& label, const wxVariant& value, bool& refresh,
                     Error& err);
    bool WriteValue(const Path& path, uint32_t type, const wxString& field, const wxVariant& value,
                    bool& refresh, Error& err);

    Path m_shown;
    Path m_watch;
    // Ancestor element paths watched for their removal and renames.
    std::vector<Path> m_ancestors;
    wxPGProperty* m_category = nullptr;  // the category rows are added to
    bool m_rebuildPending = false;
    int m_populateCount = 0;
};

}  // namespace gum
