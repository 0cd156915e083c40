#include "gumctrl/decoratedpanel.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "gumctrl/gumctrl.h"
#include "widgets/resprov.h"

wxBEGIN_EVENT_TABLE(DecoratedPanel, wxPanel)
    EVT_PAINT(DecoratedPanel::OnPaint)
    EVT_SHOW(DecoratedPanel::OnShow)
wxEND_EVENT_TABLE()

DecoratedPanel::DecoratedPanel(wxWindow* parent, wxWindowID id, const wxString& /*title*/, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name)
{
    // The panel paints all of its area itself: the system never erases it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, id, pos, size, style, name);
}

DecoratedPanel::~DecoratedPanel()
{
    m_decorations.clear();
}

void DecoratedPanel::AddDecoration(wxSizer* sizer, const int& corners)
{
    if (!sizer)
        return;
    m_decorations.try_emplace(sizer, Decoration{corners, ResProv::GetDarkColour(kRoleWidgetBackground)});
}

bool DecoratedPanel::SetDecorationColour(wxSizer* sizer, const wxColour& colour)
{
    if (!sizer)
        return false;
    auto it = m_decorations.find(sizer);
    if (it == m_decorations.end())
        return false;
    it->second.colour = colour;
    return true;
}

bool DecoratedPanel::RemoveDecoration(wxSizer* sizer)
{
    if (!sizer)
        return false;
    return m_decorations.erase(sizer) > 0;
}

int DecoratedPanel::GradientBand(int height)
{
    return std::min(5 * height / 12, 320);
}

int DecoratedPanel::BoxRadius(int width)
{
    return std::min(width / 2, 6);
}

void DecoratedPanel::DrawBackground(wxDC& dc)
{
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y;
    const wxColour medium = ResProv::GetMediumColour(kRoleWindowBackground);
    dc.SetBrush(wxBrush(medium));
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int d = GradientBand(h);
    dc.DrawRectangle(0, 0, w, h - d);
    if (d > 0)
        dc.GradientFillLinear(wxRect(0, h - d, w, d), medium, ResProv::GetLightColour(kRoleWindowBackground),
                              wxDOWN);
}

void DecoratedPanel::DrawDecorations(wxDC& dc)
{
    DrawSizerDecorations(dc, GetSizer());
}

void DecoratedPanel::DrawSizerDecorations(wxDC& dc, wxSizer* sizer)
{
    if (!sizer)
        return;
    auto it = m_decorations.find(sizer);
    if (it != m_decorations.end()) {
        const wxPoint p = sizer->GetPosition();
        const wxSize s = sizer->GetSize();
        const int x = p.x, y = p.y, w = s.x, h = s.y;
        const int r = BoxRadius(w);
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(it->second.colour));
        const int corners = it->second.corners;
        if (corners == kCornersAll) {
            dc.DrawRoundedRectangle(x, y, w, h, r);
        } else {
            // Four overlapping pieces, one per corner, each rounded only
            // where its corner is: together they cover the whole box.
            struct Piece {
                int x, y, bit;
            } pieces[] = {{x, y, kCornerTopLeft},
                          {x + r, y, kCornerTopRight},
                          {x, y + r, kCornerBottomLeft},
                          {x + r, y + r, kCornerBottomRight}};
            for (const Piece& piece : pieces) {
                if (corners & piece.bit)
                    dc.DrawRoundedRectangle(piece.x, piece.y, w - r, h - r, r);
                else
                    dc.DrawRectangle(piece.x, piece.y, w - r, h - r);
            }
        }
    }
    // Nested groups are drawn after, and so above, the boxes that hold them.
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->IsSizer() && IsGroupShown(item))
            DrawSizerDecorations(dc, item->GetSizer());
    }
}

namespace {

bool ShowsAnyWindow(wxSizer* sizer)
{
    for (wxSizerItem* item : sizer->GetChildren()) {
        if (item->IsWindow() && item->GetWindow()->IsShown())
            return true;
        if (item->IsSizer() && ShowsAnyWindow(item->GetSizer()))
            return true;
    }
    return false;
}

}  // namespace

bool DecoratedPanel::IsGroupShown(wxSizerItem* item)
{
    if (!item->IsShown())
        return false;
    // An item that keeps its space while hidden tells the sizer it is
    // shown; its group is hidden when none of its windows is shown.
    if (item->GetFlag() & wxRESERVE_SPACE_EVEN_IF_HIDDEN)
        return ShowsAnyWindow(item->GetSizer());
    return true;
}

bool DecoratedPanel::SendIdleEvents(wxIdleEvent& event)
{
    if (IsShown())
        return wxPanel::SendIdleEvents(event);
    // The toolkit's own walk, without the children.
    OnInternalIdle();
    if (wxIdleEvent::GetMode() == wxIDLE_PROCESS_ALL || HasExtraStyle(wxWS_EX_PROCESS_IDLE)) {
        event.SetEventObject(this);
        HandleWindowEvent(event);
        return event.MoreRequested();
    }
    return false;
}

void DecoratedPanel::OnShow(wxShowEvent& event)
{
    // Bound controls on a page that was hidden catch up with the selection
    // changes they missed.
    if (event.IsShown())
        GumCtrl::RefreshShownControls();
    event.Skip();
}

void DecoratedPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DrawBackground(dc);
    DrawDecorations(dc);
}
