/*
 * Draws a padlock picture beside an optional label and steps its state on each left click. A click
 * runs through NextState, repaints and sends the event; OnPaint then picks the picture from mode
 * and state with PictureFor and sizes it with PictureSide. Read-only works by unbinding the click
 * handlers, so they must be bound exactly once while the control is writable.
 */
#include "widgets/padlock.h"

#include <algorithm>

#include <wx/dcbuffer.h>

#include "widgets/resprov.h"

wxIMPLEMENT_DYNAMIC_CLASS(PadlockEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_PADLOCK, PadlockEvent);

Padlock::Padlock(wxWindow* parent, const wxString& label, int m, wxWindowID id, const wxPoint& pos,
                 const wxSize& size)
    : mode(m)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style, and with it OnPaint has to fill the
    // background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(parent, id, pos, size, wxBORDER_NONE, "Padlock");
    SetLabel(label);
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    // Comes after SetLabel because DoGetBestSize measures the label to fill in a default size.
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &Padlock::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &Padlock::OnClick, this);
    // A quick second click arrives as a double click, not as a second button press, so both must
    // step the state.
    Bind(wxEVT_LEFT_DCLICK, &Padlock::OnClick, this);
}

void Padlock::SetReadOnly(bool ro)
{
    // A repeated Bind would survive a single Unbind and leave a read-only padlock clickable.
    if (ro == readOnly)
        return;
    if (ro) {
        Unbind(wxEVT_LEFT_DOWN, &Padlock::OnClick, this);
        Unbind(wxEVT_LEFT_DCLICK, &Padlock::OnClick, this);
    } else {
        Bind(wxEVT_LEFT_DOWN, &Padlock::OnClick, this);
        Bind(wxEVT_LEFT_DCLICK, &Padlock::OnClick, this);
    }
    readOnly = ro;
}

int Padlock::NextState(int m, int s)
{
    switch (m) {
    case 0:
    case 2: return s == 0 ? 2 : 0;
    case 1: return s == 0 ? 1 : 0;
    // Steps 0, 1, 2, 0; a state outside that range returns to 0.
    default: return s >= 2 || s < 0 ? 0 : s + 1;
    }
}

int Padlock::PictureFor(int m, int s)
{
    switch (s) {
    case 0: return m == 0 ? -1 : kImagePadlockGreen;
    case 1: return (m == 1 || m == 3) ? kImagePadlockOrange : kImagePadlockRed;
    case 2: return kImagePadlockRed;
    default: return -1;
    }
}

int Padlock::PictureSide(const wxSize& client) const
{
    return std::min({client.x, client.y, GetLabel().empty() ? 26 : 22});
}

void Padlock::OnClick(wxMouseEvent&)
{
    state = NextState(mode, state);
    Refresh();
    if (!IsReadOnly()) {
        PadlockEvent ev(EVT_PADLOCK, GetId(), state);
        ev.SetEventObject(this);
        GetEventHandler()->ProcessEvent(ev);
    }
}

wxSize Padlock::DoGetBestSize() const
{
    const wxString label = GetLabel();
    if (label.empty())
        return wxSize(22, 22);
    wxClientDC dc(const_cast<Padlock*>(this));
    dc.SetFont(GetFont());
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    // A text 40 wide and 13 high gives 71 x 26: 22 for the picture, 9 spare.
    return wxSize(tw + 31, std::max(th, 26));
}

void Padlock::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize sz = GetClientSize();
    if (sz.x < 2 || sz.y < 2)
        return;
    const int picture = PictureFor(mode, state);
    const wxRect all(0, 0, sz.x, sz.y);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    if (picture != -1) {
        const int s = PictureSide(sz);
        const wxBitmap bmp = ResProv::GetScaledBitmap(picture, s, s, true);
        dc.DrawLabel(GetLabel(), bmp, all, wxALIGN_LEFT | wxALIGN_TOP);
    } else if (!GetLabel().empty()) {
        dc.DrawLabel(GetLabel(), all, wxALIGN_LEFT | wxALIGN_TOP);
    }
}
