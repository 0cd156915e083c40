#include "widgets/invisiblebook.h"

#include "platform/scrollbars.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>

InvisibleBook::InvisibleBook(wxWindow* parent, bool scrollPages)
    : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                          wxFULL_REPAINT_ON_RESIZE | (scrollPages ? wxHSCROLL | wxVSCROLL : 0),
                          wxEmptyString),
      scrollPages(scrollPages)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (scrollPages) {
        SetScrollRate(10, 10);
        // A page that scrolls shows its bars, not only when the pointer is
        // near them.
        platform::KeepScrollBarsShown(GetHandle());
    } else
        SetScrollRate(0, 0);
    Bind(wxEVT_SIZE, &InvisibleBook::OnSize, this);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { wxPaintDC dc(this); });
}

InvisibleBook::~InvisibleBook()
{
    DeleteAllPages();
}

wxWindow* InvisibleBook::Build(size_t index)
{
    if (index >= pages.size())
        return nullptr;
    if (pages[index].window || !pages[index].make)
        return pages[index].window;
    // The maker is taken first: a page that asks the book for pages while
    // it is made never makes itself twice.
    PageMaker make = std::move(pages[index].make);
    pages[index].make = nullptr;
    wxWindow* page = make();
    // The maker may have made pages before this one, which leaves the index
    // where it was (pages are only appended).
    if (index < pages.size() && page) {
        pages[index].window = page;
        if (int(index) != selection)
            page->Hide();
    }
    return page;
}

wxWindow* InvisibleBook::GetPage(size_t index)
{
    return Build(index);
}

bool InvisibleBook::AddLazyPage(PageMaker make, const wxString& text)
{
    if (!make)
        return false;
    pages.push_back({nullptr, text, std::move(make)});
    return true;
}

bool InvisibleBook::BuildNextPage()
{
    for (size_t i = 0; i < pages.size(); ++i)
        if (!pages[i].window && pages[i].make) {
            Build(i);
            return true;
        }
    return false;
}

bool InvisibleBook::AllPagesBuilt() const
{
    return std::none_of(pages.begin(), pages.end(), [](const Page& p) { return !p.window && p.make; });
}

void InvisibleBook::BuildPagesAfterFirstPaint(int fallbackMs)
{
    if (AllPagesBuilt())
        return;
    if (selection >= 0 && pages[selection].window)
        pages[selection].window->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            event.Skip();
            StartBuilding();
        });
    buildTimer = std::make_unique<wxTimer>(this);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { StartBuilding(); }, buildTimer->GetId());
    buildTimer->StartOnce(fallbackMs);
    Bind(wxEVT_IDLE, &InvisibleBook::OnIdleBuild, this);
}

void InvisibleBook::StartBuilding()
{
    if (building || AllPagesBuilt())
        return;
    building = true;
    if (buildTimer)
        buildTimer->Stop();
    // Where idle events go only to the windows that ask for them, the book
    // asks while it has pages to make.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_PROCESS_IDLE);
    wxWakeUpIdle();
}

void InvisibleBook::OnIdleBuild(wxIdleEvent& event)
{
    event.Skip();
    if (!building)
        return;
    // One page each time: input and the toolkit's own work come between.
    if (BuildNextPage() && !AllPagesBuilt()) {
        event.RequestMore();
        return;
    }
    building = false;
    SetExtraStyle(GetExtraStyle() & ~wxWS_EX_PROCESS_IDLE);
}

int InvisibleBook::ChangeSelection(size_t index)
{
    const int old = selection;
    if ((old >= 0 && index == size_t(old)) || index >= pages.size() || !Build(index))
        return old;
    wxWindow* page = pages[index].window;
    selection = int(index);
    if (scrollPages) {
        Scroll(0, 0);
        FitPage();
    } else {
        page->SetSize(page->GetPosition().x, page->GetPosition().y, GetClientSize().x, GetClientSize().y);
    }
    page->Show();
    if (old >= 0 && size_t(old) < pages.size() && pages[old].window)
        pages[old].window->Hide();
    return old;
}

int InvisibleBook::SetSelection(size_t index)
{
    const int old = ChangeSelection(index);
    // Out of range: nothing changed, so nothing is reported.
    if (index >= pages.size())
        return old;
    if (old != int(index) && GetParent()) {
        wxBookCtrlEvent ev(wxEVT_NOTEBOOK_PAGE_CHANGED, GetId(), selection, -1);
        ev.SetEventObject(this);
        GetParent()->GetEventHandler()->AddPendingEvent(ev);
    }
    return old;
}

bool InvisibleBook::InsertPage(size_t index, wxWindow* page, const wxString& text, bool select)
{
    if (!page || index > pages.size())
        return false;
    if (std::any_of(pages.begin(), pages.end(), [page](const Page& p) { return p.window == page; }))
        return false;
    pages.insert(pages.begin() + index, {page, text, nullptr});
    if (selection >= int(index))
        ++selection;
    if (select)
        SetSelection(index);
    else
        page->Hide();
    return true;
}

bool InvisibleBook::AddPage(wxWindow* page, const wxString& text, bool select)
{
    return InsertPage(pages.size(), page, text, select);
}

bool InvisibleBook::DoRemovePage(size_t index, bool destroy)
{
    if (index >= pages.size())
        return false;
    if (int(index) == selection)
        SetSelection(index > 0 ? index - 1 : pages.size() - 1);
    wxWindow* page = pages[index].window;
    pages.erase(pages.begin() + index);
    if (selection > int(index))
        --selection;
    else if (selection == int(index))  // it was the only page
        selection = -1;
    if (pages.empty())
        selection = -1;
    if (page) {
        if (destroy)
            page->Destroy();
        else
            page->Hide();
    }
    return true;
}

bool InvisibleBook::DeletePage(size_t index)
{
    return DoRemovePage(index, true);
}

bool InvisibleBook::RemovePage(size_t index)
{
    return DoRemovePage(index, false);
}

void InvisibleBook::DeleteAllPages()
{
    // Last to first: a page may use what an earlier page holds.
    for (auto p = pages.rbegin(); p != pages.rend(); ++p)
        if (p->window)
            p->window->Destroy();
    pages.clear();
    selection = -1;
}

wxString InvisibleBook::GetCurrentPageText() const
{
    if (selection < 0 || size_t(selection) >= pages.size())
        return {};
    return pages[selection].text;
}

namespace {

// Tells a sizer the width it will have, and the sizers stacked in it theirs:
// a box sizer passes the width on only when it is laid out, and the least
// height of a page whose parts wrap or stand below one another when narrow
// is wanted before.
void InformWidth(wxSizer* sizer, int width, int height)
{
    sizer->InformFirstDirection(wxHORIZONTAL, width, height);
    auto* box = dynamic_cast<wxBoxSizer*>(sizer);
    if (!box || box->GetOrientation() != wxVERTICAL)
        return;
    for (wxSizerItem* item : box->GetChildren()) {
        if (!item->IsShown() || !item->GetSizer())
            continue;
        const int flag = item->GetFlag();
        const int border =
            ((flag & wxLEFT) ? item->GetBorder() : 0) + ((flag & wxRIGHT) ? item->GetBorder() : 0);
        InformWidth(item->GetSizer(), width - border, -1);
    }
}

}  // namespace

wxSize InvisibleBook::PageSize(wxWindow* page) const
{
    wxSize size = GetClientSize();
    if (!scrollPages)
        return size;
    wxSizer* sizer = page->GetSizer();
    if (!sizer) {
        size.IncTo(page->GetEffectiveMinSize());
        return size;
    }
    // The sizer's minimum is computed afresh, so rows a page hid or showed
    // since count at once. Sizers whose height depends on their width
    // (items that wrap, boxes that stand below one another when narrow) are
    // told the width first; when the page cannot be that narrow, the height
    // is that of the width it needs.
    InformWidth(sizer, size.x, size.y);
    wxSize least = sizer->GetMinSize();
    if (least.x > size.x) {
        InformWidth(sizer, least.x, size.y);
        least = sizer->GetMinSize();
    }
    size.IncTo(least);
    return size;
}

void InvisibleBook::FitPage()
{
    if (selection < 0 || size_t(selection) >= pages.size() || !pages[selection].window)
        return;
    wxWindow* page = pages[selection].window;
    if (!scrollPages) {
        page->SetSize(page->GetPosition().x, page->GetPosition().y, GetClientSize().x, GetClientSize().y);
        return;
    }
    const wxSize size = PageSize(page);
    SetVirtualSize(size);
    // The book shows the part of the page its scroll position says.
    const wxPoint origin = CalcScrolledPosition(wxPoint(0, 0));
    page->SetSize(origin.x, origin.y, size.x, size.y, wxSIZE_ALLOW_MINUS_ONE);
}

void InvisibleBook::ScrollWindow(int dx, int dy, const wxRect* area)
{
    if (!scrollPages) {
        wxScrolled<wxPanel>::ScrollWindow(dx, dy, area);
        return;
    }
    if (selection < 0 || size_t(selection) >= pages.size() || !pages[selection].window)
        return;
    // The scroll position is not yet the new one here: the page moves by
    // the distance asked (-1 is a position like any other).
    wxWindow* page = pages[selection].window;
    const wxRect rect = page->GetRect();
    page->SetSize(rect.x + dx, rect.y + dy, rect.width, rect.height, wxSIZE_ALLOW_MINUS_ONE);
}

void InvisibleBook::OnSize(wxSizeEvent& event)
{
    if (scrollPages) {
        FitPage();
        event.Skip();
        return;
    }
    if (selection >= 0 && size_t(selection) < pages.size() && pages[selection].window) {
        wxWindow* page = pages[selection].window;
        const wxSize client = GetClientSize();
        page->SetSize(page->GetPosition().x, page->GetPosition().y, client.x, client.y);
    }
    event.Skip();
}
