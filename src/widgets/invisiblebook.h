// A book of pages without tabs: shows exactly one page window, sized to
// fill the panel, and reports page changes to its parent.
//
// A book made with `scrollPages` never makes a page smaller than the least
// size its layout needs: when the book is smaller than that, the page keeps
// its least size and the book shows scroll bars to reach the rest, beside
// the page (never drawn over it and hidden until the pointer nears them).
//
// A page may also be added as the function that makes it: the book makes
// it when it is first selected or asked for (GetPage), or one at a time in
// idle time once the shown page has first been painted
// (BuildPagesAfterFirstPaint), so that a book of many pages shows its
// first page without waiting for the rest.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/timer.h>

class InvisibleBook : public wxScrolled<wxPanel> {
public:
    // Makes a page with the book as its parent.
    using PageMaker = std::function<wxWindow*()>;

    explicit InvisibleBook(wxWindow* parent, bool scrollPages = false);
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
    // Appends a page that `make` makes on first need (hidden, unselected).
    bool AddLazyPage(PageMaker make, const wxString& text);
    // Makes the first page not made yet; false when every page is made.
    bool BuildNextPage();
    bool IsPageBuilt(size_t index) const { return index < pages.size() && pages[index].window; }
    bool AllPagesBuilt() const;
    // Makes the pages not made yet, one in each idle time, from the first
    // paint of the shown page on, or `fallbackMs` from now where no paint
    // comes first (a window kept hidden, or no page shown).
    void BuildPagesAfterFirstPaint(int fallbackMs);
    // Destroys the pages, last to first (the destructor does the same).
    virtual void DeleteAllPages();
    virtual bool DeletePage(size_t index);
    virtual bool InsertPage(size_t index, wxWindow* page, const wxString& text, bool select);
    virtual bool RemovePage(size_t index);
    virtual size_t GetPageCount() const { return pages.size(); }

    // The page, made now if it was not made yet.
    wxWindow* GetPage(size_t index);
    wxString GetCurrentPageText() const;

    bool ScrollsPages() const { return scrollPages; }
    // Sizes the shown page to the book again (to its least size where that
    // is larger and the book scrolls its pages). Pages whose content
    // changed call it through their parent when their least size changed.
    void FitPage();

    // Moves the shown page only. The toolkit's own scrolling moves every
    // child window, the hidden pages too, and GTK complains of each hidden
    // one it is made to place.
    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override;

private:
    struct Page {
        wxWindow* window = nullptr;  // null until made
        wxString text;
        PageMaker make;
    };
    bool DoRemovePage(size_t index, bool destroy);
    // Makes page `index` if it has a maker and no window yet.
    wxWindow* Build(size_t index);
    void StartBuilding();
    void OnIdleBuild(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    // The size the shown page gets for the book's client size.
    wxSize PageSize(wxWindow* page) const;

    bool scrollPages = false;
    std::unique_ptr<wxTimer> buildTimer;
    bool building = false;

    int selection = -1;
    std::vector<Page> pages;
};
