// A book of pages without tabs: shows exactly one page window, sized to
// fill the panel, and reports page changes to its parent.
#pragma once

#include <utility>
#include <vector>

#include <wx/panel.h>

class InvisibleBook : public wxPanel {
public:
    explicit InvisibleBook(wxWindow* parent);
    ~InvisibleBook() override;

    virtual int GetSelection() const { return selection; }
    // Shows page `index` and posts a page-changed event to the parent when
    // the selection changed. An index outside the pages changes nothing and
    // posts nothing. Returns the previous selection.
    virtual int SetSelection(size_t index);
    // As SetSelection, without the event.
    virtual int ChangeSelection(size_t index);
    virtual bool AddPage(wxWindow* page, const wxString& text, bool select);
    virtual bool AddPage(wxWindow* page, const wxString& text) { return AddPage(page, text, true); }
    // Destroys the pages, last to first (the destructor does the same).
    virtual void DeleteAllPages();
    virtual bool DeletePage(size_t index);
    virtual bool InsertPage(size_t index, wxWindow* page, const wxString& text, bool select);
    virtual bool RemovePage(size_t index);
    virtual size_t GetPageCount() const { return pages.size(); }

    wxWindow* GetPage(size_t index) const { return index < pages.size() ? pages[index].first : nullptr; }
    wxString GetCurrentPageText() const;

private:
    bool DoRemovePage(size_t index, bool destroy);
    void OnSize(wxSizeEvent& event);

    int selection = -1;
    std::vector<std::pair<wxWindow*, wxString>> pages;
};
