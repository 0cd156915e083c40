/*
 * Keeps a vector of bands with the ALL band at index 0, lays them out, paints them, and turns
 * mouse and key input into changes of the selection and of the bands' flag bits. LayoutBands
 * derives the geometry from the client size and the number of visible bands; Draw and HitTest read
 * those stored results, so a layout has to come first. Input handlers change the fields, ask for a
 * repaint and then call SendSelectionEvent, whose listeners run before it returns. A press and a
 * held toggle key are remembered in stateBits until the release or until EndGesture clears them.
 */
#include "widgets/bandselector.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>

#include "widgets/drawing.h"
#include "widgets/focus.h"
#include "widgets/gesture.h"
#include "widgets/resprov.h"

wxIMPLEMENT_DYNAMIC_CLASS(BandSelectorEvent, wxCommandEvent);
wxDEFINE_EVENT(EVT_BANDSELECTOR, BandSelectorEvent);

BandSelector::BandSelector(wxWindow* parent, wxWindowID id, int count, const wxPoint& pos, const wxSize& size)
{
    // wxAutoBufferedPaintDC in OnPaint requires this style; with it the toolkit leaves the
    // background to Draw, which clears the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    wxWindow::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, "BandSelector");
    // One entry more than `count`, for ALL: a count of 5 gives indices 0 to 5, and a negative
    // count leaves ALL alone. Flags start at 0, so every band begins disabled, unlocked and
    // visible.
    bands.resize(size_t(std::max(count, 0)) + 1);
    bands[0].label = "ALL";
    for (size_t i = 1; i < bands.size(); ++i)
        bands[i].label = wxString::Format("%u", unsigned(i));
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    labelFont = ResProv::GetFont(3);
    legendFont = ResProv::GetFont(3);
    Bind(wxEVT_PAINT, &BandSelector::OnPaint, this);
    Bind(wxEVT_SIZE, &BandSelector::OnSize, this);
    for (const wxEventTypeTag<wxMouseEvent>& t :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_LEAVE_WINDOW,
          wxEVT_ENTER_WINDOW, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOUSEWHEEL})
        Bind(t, &BandSelector::OnMouse, this);
    // wxWidgets expects a window that captures the mouse to handle this event and asserts when it
    // does not.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &BandSelector::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &BandSelector::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &BandSelector::OnKeyUp, this);
    // The key-up or button-up of a running gesture may go to another window once the focus is
    // gone, so the gesture ends here.
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        EndGesture();
        e.Skip();
    });
    RepaintOnFocusChange(*this);
}

BandSelector::~BandSelector()
{
    // Destroyed while a band is pressed: give the pointer back.
    ReleaseGesture(*this, {});
}

// Clears the key latch together with the press, otherwise a key released elsewhere would leave
// Enter and Space dead until their next key-up. The hover mark goes too, and a repaint is
// requested only if the selector is on screen.
void BandSelector::EndGesture()
{
    ReleaseGesture(*this, {});
    stateBits &= ~(kPressed | kKeyLatch);
    if (hover != -1) {
        hover = -1;
        if (IsShownOnScreen())
            Refresh();
    }
}

void BandSelector::DoEnable(bool enable)
{
    wxWindow::DoEnable(enable);
    if (!enable)
        EndGesture();
}

// The gesture ends before the window is hidden, while it can still give the mouse back normally.
bool BandSelector::Show(bool show)
{
    if (!show)
        EndGesture();
    return wxWindow::Show(show);
}

// Silent selection for program use: no event is sent. An index outside the vector returns false
// and changes nothing; hidden and disabled bands are accepted.
bool BandSelector::SetSelection(int index)
{
    if (!Valid(index))
        return false;
    if (index == selection)
        return true;
    selection = index;
    Refresh();
    return true;
}

// The result tells whether the index was valid, not whether anything changed: choosing the current
// band again returns true and sends no event.
bool BandSelector::SelectAndNotify(int index)
{
    const int old = selection;
    if (!SetSelection(index))
        return false;
    if (selection != old)
        SendSelectionEvent();
    return true;
}

bool BandSelector::IsBandEnabled(int index) const
{
    return Valid(index) && (bands[size_t(index)].flags & Band::kEnabled);
}

// Sets the flag even on a locked band, since the lock only holds back user input. Sends no event
// and requests no repaint; SetBandEnabledAndNotify adds both.
bool BandSelector::EnableBand(int index, bool enable)
{
    if (!Valid(index))
        return false;
    Band& b = bands[size_t(index)];
    if (bool(b.flags & Band::kEnabled) != enable) {
        // The flag is known to differ from `enable`, so flipping it gives the wanted value. The
        // band's y depends on the flag and has to be recomputed.
        b.flags ^= Band::kEnabled;
        MoveBands();
    }
    return true;
}

bool BandSelector::SetBandEnabledAndNotify(int index, bool enable)
{
    if (!Valid(index))
        return false;
    // Remembered before EnableBand overwrites it, so that an unchanged state causes neither a
    // repaint nor an event.
    const bool was = IsBandEnabled(index);
    EnableBand(index, enable);
    if (was != enable) {
        Refresh();
        SendSelectionEvent();
    }
    return true;
}

wxString BandSelector::GetBandLabel(int index) const
{
    return Valid(index) ? bands[size_t(index)].label : wxString();
}

bool BandSelector::SetBandLabel(int index, const wxString& label)
{
    if (!Valid(index))
        return false;
    if (bands[size_t(index)].label != label) {
        bands[size_t(index)].label = label;
        Refresh();
    }
    return true;
}

int BandSelector::GetBandImage(int index) const
{
    return Valid(index) ? bands[size_t(index)].imageId : -1;
}

// An id of -1 means no picture. The new picture appears with the next repaint.
bool BandSelector::SetBandImage(int index, int imageId)
{
    if (!Valid(index))
        return false;
    bands[size_t(index)].imageId = imageId;
    return true;
}

// The answer goes into `out`; the result only says whether the index was valid. On false `out`
// keeps its old value, so callers should initialise it.
bool BandSelector::IsBandLocked(int index, bool& out) const
{
    if (!Valid(index))
        return false;
    out = bands[size_t(index)].flags & Band::kLocked;
    return true;
}

bool BandSelector::IsBandHidden(int index, bool& out) const
{
    if (!Valid(index))
        return false;
    out = bands[size_t(index)].flags & Band::kHidden;
    return true;
}

// A locked band ignores dragging, double clicks and the toggle keys, but it can still be selected.
bool BandSelector::LockBand(int index, bool lock)
{
    if (!Valid(index))
        return false;
    Band& b = bands[size_t(index)];
    b.flags = lock ? uint8_t(b.flags | Band::kLocked) : uint8_t(b.flags & ~Band::kLocked);
    return true;
}

bool BandSelector::HideBand(int index, bool hide)
{
    if (!Valid(index))
        return false;
    Band& b = bands[size_t(index)];
    b.flags = hide ? uint8_t(b.flags | Band::kHidden) : uint8_t(b.flags & ~Band::kHidden);
    // Hiding a band changes the number of columns, so all the widths and positions have to be
    // worked out again.
    LayoutBands();
    return true;
}

// Includes ALL when it is visible, unlike the count in LayoutBands, which covers the numbered
// bands only.
int BandSelector::CountVisibleBands() const
{
    return int(
        std::count_if(bands.begin(), bands.end(), [](const Band& b) { return !(b.flags & Band::kHidden); }));
}

// Derives each y from the enabled flag and the two offsets set by LayoutBands. It must run after
// every change of either, because HitTest uses the stored y as well.
void BandSelector::MoveBands()
{
    for (Band& b : bands)
        b.y = (b.flags & Band::kEnabled) ? raisedOffset : loweredOffset;
}

// Divides the width into ALL, the legend with its arrows, and the numbered bands at the right
// edge. Example: 600 by 80 pixels, 4 visible bands and a legend text 50 wide give s = 21, e = 76
// and room = 514. Then bw = 511 / 5 = 102, the first band starts at 600 - 411 = 189, the legend at
// 107 and the arrows at 162.
void BandSelector::LayoutBands()
{
    const wxSize sz = GetClientSize();
    const int W = sz.x, H = sz.y;
    int n = 0;
    for (size_t i = 1; i < bands.size(); ++i)
        if (!(bands[i].flags & Band::kHidden))
            ++n;
    const int s = H / 4 + 1;
    legendHeight = s;
    arrowSize = s;
    legendFont = ResProv::GetFont(3);
    // The pixel height is kept at 1 or more so that a window without height still yields a usable
    // font.
    legendFont.SetPixelSize(wxSize(0, std::max(s, 1)));
    int tw = 0;
    {
        // The legend width has to be measured with the font just sized, as the columns depend on
        // it. The block ends the client DC before the layout goes on.
        wxClientDC dc(this);
        dc.SetFont(legendFont);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("Disable", &w, &h);
        tw = w;
    }
    const int e = s + tw + 5;
    const int room = W - e - 10;
    const int bh = 2 * H / 3;
    labelHeight = bh / 2;
    labelFont = ResProv::GetFont(3);
    labelFont.SetPixelSize(wxSize(0, std::max(labelHeight, 1)));
    raisedOffset = 0;
    // A band takes two thirds of the height, so a lowered one starts at the remaining third: with
    // H = 80, bh is 53 and the offset 27.
    loweredOffset = H - bh;
    int bw;
    if (n > 0) {
        // ALL is as wide as a numbered band, hence n + 1 columns; one pixel separates neighbouring
        // numbered bands. The clamp keeps a narrow window from producing negative widths.
        bw = std::max((room - n + 1) / (n + 1), 0);
        const int x0 = W - (n * bw + n - 1);
        // Centres the legend block of width e in the space between the right edge of ALL and the
        // first numbered band.
        legendX = (x0 - bw - e) / 2 + bw;
        int x = x0;
        for (size_t i = 1; i < bands.size(); ++i) {
            Band& b = bands[i];
            if (b.flags & Band::kHidden)
                continue;
            b.x = x;
            b.width = bw;
            b.height = bh;
            x += bw + 1;
        }
    } else {
        // With no numbered band visible, ALL takes the room up to 100 pixels and the legend
        // follows 5 pixels after it.
        bw = std::min(room, 100);
        if (room <= 0) {
            bw = 0;
            legendX = 5;
        } else {
            legendX = bw + 5;
        }
    }
    bands[0].x = 0;
    bands[0].width = bw;
    bands[0].height = bh;
    // Uses the new offsets, so it has to follow their assignment above.
    MoveBands();
    arrowX = legendX + tw + 5;
    enableY = H / 8;
    disableY = 5 * H / 8;
    // Pictures are limited by both sides of the band: bw = 102 and bh = 53 give min(34, 47) = 34,
    // and for the padlock min(25, 37) = 25.
    imageSize = std::min(bw / 3, 18 * bh / 20);
    padlockSize = std::min(bw / 4, 14 * bh / 20);
}

int BandSelector::HitTest(const wxPoint& pt) const
{
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        if (b.flags & Band::kHidden)
            continue;
        // Both edges are inclusive. As numbered bands are bw + 1 apart, the separating pixel
        // counts for the band on its left and no column between two of them is dead.
        if (pt.x >= b.x && pt.x <= b.x + b.width && pt.y >= b.y && pt.y <= b.y + b.height)
            return int(i);
    }
    return -1;
}

// Reports the selected band with its current enabled state. ProcessEvent runs the listeners at
// once, so callers must finish changing the fields first.
void BandSelector::SendSelectionEvent()
{
    BandSelectorEvent ev(EVT_BANDSELECTOR, GetId(), selection, IsBandEnabled(selection));
    ev.SetEventObject(this);
    GetEventHandler()->ProcessEvent(ev);
}

void BandSelector::OnSize(wxSizeEvent& event)
{
    LayoutBands();
    Refresh();
    event.Skip();
}

void BandSelector::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void BandSelector::Draw(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const int s = arrowSize;
    const wxColour legend = ResProv::GetLightColour(kRoleText);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(legend));
    const wxPoint up[] = {{arrowX + s / 2, enableY}, {arrowX, enableY + s}, {arrowX + s, enableY + s}};
    const wxPoint down[] = {
        {arrowX, disableY + 1}, {arrowX + s, disableY + 1}, {arrowX + s / 2, disableY + s}};
    dc.DrawPolygon(3, up);
    dc.DrawPolygon(3, down);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(legend);
    dc.SetFont(legendFont);
    dc.DrawText("Enable", legendX, enableY);
    dc.DrawText("Disable", legendX, disableY);

    dc.SetFont(labelFont);
    dc.SetTextForeground(*wxBLACK);
    const bool focused = HasFocus();
    for (size_t i = 0; i < bands.size(); ++i) {
        const Band& b = bands[i];
        if ((b.flags & Band::kHidden) || b.width <= 0 || b.height <= 0)
            continue;
        const bool enabled = b.flags & Band::kEnabled;
        int role = kRoleWidgetBody;
        // ALL gets no selection colour; when selected it is marked only by the focus frame below.
        if (int(i) == selection && selection > 0)
            role = kRoleHighlightSelection;
        else if (enabled)
            role = kRoleHighlightEnabled;
        wxColour top = ResProv::GetLightColour(role), bottom = ResProv::GetMediumColour(role);
        if (int(i) == hover) {
            top = top.ChangeLightness(85);
            bottom = bottom.ChangeLightness(85);
        }
        const bool frame = int(i) == selection && focused;
        DrawWidgetBody(dc, b.x, b.y, b.width, b.height, top, bottom,
                       frame ? ResProv::GetMediumColour(kRoleWidgetFocus)
                             : ResProv::GetDarkColour(kRoleWidgetOutline),
                       frame);

        // Keeps a label or picture that is too wide from spilling over the neighbouring bands.
        wxDCClipper clip(dc, b.Rect());
        int tw = 0, parts = 0, total = 0;
        if (!b.label.empty()) {
            wxCoord w = 0, h = 0;
            dc.GetTextExtent(b.label, &w, &h);
            tw = w;
            ++parts;
            total += tw;
        }
        // Below 13 pixels pictures are left out, the padlock included, and only the label remains.
        const bool pictures = imageSize > 12;
        const bool lock = pictures && (b.flags & Band::kLocked);
        const bool image = pictures && b.imageId != -1;
        if (lock) {
            ++parts;
            total += padlockSize;
        }
        if (image) {
            ++parts;
            total += imageSize;
        }
        if (parts == 0)
            continue;
        // Spreads the free width evenly before, between and after the parts. A band 102 wide with
        // a label of 20 and a padlock of 25 gets 57 / 3 = 19. When the parts are too wide the gap
        // turns negative: a label of 30 in a width of 20 starts 5 pixels to the left and is
        // clipped equally on both sides.
        const int gap = int(std::floor(double(b.width - total) / (parts + 1) + 0.5));
        int x = b.x;
        if (!b.label.empty()) {
            dc.DrawText(b.label, x + gap, b.y + (b.height - labelHeight) / 2);
            x += gap + tw;
        }
        if (lock) {
            ResProv::DrawImage(kImagePadlockRed, dc, x + gap, b.y + (b.height - padlockSize) / 2, padlockSize,
                               padlockSize);
            x += gap + padlockSize;
        }
        if (image)
            ResProv::DrawImage(b.imageId, dc, x + gap, b.y + (b.height - imageSize) / 2, imageSize,
                               imageSize);
    }
}

void BandSelector::OnMouse(wxMouseEvent& event)
{
    const wxEventType t = event.GetEventType();
    const int H = GetSize().y;
    const int band = HitTest(event.GetPosition());
    // Hovering is tracked only while no button is down, so the mark stays on the pressed band
    // during a drag.
    if (t == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY)) {
        if (band != hover) {
            hover = band;
            Refresh();
        }
    } else if (t == wxEVT_LEAVE_WINDOW) {
        if (hover != -1) {
            hover = -1;
            Refresh();
        }
    } else if (t == wxEVT_LEFT_DOWN && band >= 0) {
        // With the capture the drag goes on when the pointer leaves the selector, and the release
        // arrives here too.
        if (!HasCapture())
            CaptureMouse();
        stateBits |= kPressed;
        if (band == selection && band == hover) {
            SetFocus();
        } else {
            // The pressed band becomes the selection, which is the band the drag branch below acts
            // on.
            hover = band;
            selection = band;
            if (HasFocus())
                Refresh();
            else
                SetFocus();
            SendSelectionEvent();
        }
    } else if (t == wxEVT_LEFT_DCLICK && band >= 0 &&
               !(bands[size_t(band)].flags & (Band::kLocked | Band::kHidden))) {
        Band& b = bands[size_t(selection)];
        b.flags ^= Band::kEnabled;
        MoveBands();
        Refresh();
        SendSelectionEvent();
    } else if (t == wxEVT_LEFT_UP) {
        stateBits &= ~kPressed;
        if (HasCapture())
            ReleaseMouse();
    } else if (t == wxEVT_MOTION && (stateBits & kPressed) && !TakesInput(*this)) {
        // A parent hidden or disabled in the middle of a drag ends it.
        EndGesture();
    } else if (t == wxEVT_MOTION && (stateBits & kPressed)) {
        Band& b = bands[size_t(selection)];
        const bool locked = b.flags & Band::kLocked;
        const bool enabled = b.flags & Band::kEnabled;
        // Between the two limits nothing happens, so a small tremble does not toggle the band. At
        // a height of 80 it is enabled above y = 32 and disabled below y = 48. The flag tests keep
        // it to one event per crossing.
        if (event.GetY() < 2 * H / 5) {
            if (!enabled && !locked) {
                b.flags |= Band::kEnabled;
                MoveBands();
                Refresh();
                SendSelectionEvent();
            }
        } else if (event.GetY() > 3 * H / 5) {
            if (enabled && !locked) {
                b.flags &= ~Band::kEnabled;
                MoveBands();
                Refresh();
                SendSelectionEvent();
            }
        }
    } else if ((t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) && band < 0) {
        // A press that hits no band does nothing.
    } else {
        event.Skip();
    }
}

void BandSelector::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The toolkit has already taken the capture away.
    stateBits &= ~kPressed;
    Refresh();
}

void BandSelector::OnKeyDown(wxKeyEvent& event)
{
    // Up and Down may move the focus to another control; Left and Right are left for the
    // selection.
    if (NavigateByKey(*this, event, kNavigateByUpDown))
        return;
    const int code = event.GetKeyCode();
    switch (code) {
    case WXK_LEFT:
    case WXK_RIGHT: {
        // Collected in rising order, so the searches below skip hidden bands and work even when
        // the selection itself is hidden.
        std::vector<int> visible;
        for (size_t i = 0; i < bands.size(); ++i)
            if (!(bands[i].flags & Band::kHidden))
                visible.push_back(int(i));
        if (visible.empty())
            return;
        int next;
        if (code == WXK_LEFT) {
            // Takes the nearest lower band and wraps to the last one. With 0, 2 and 3 visible,
            // Left goes from 2 to 0 and from 0 to 3; Right mirrors this.
            auto it = std::find_if(visible.rbegin(), visible.rend(), [this](int i) { return i < selection; });
            next = it == visible.rend() ? visible.back() : *it;
        } else {
            auto it = std::find_if(visible.begin(), visible.end(), [this](int i) { return i > selection; });
            next = it == visible.end() ? visible.front() : *it;
        }
        if (next != selection) {
            selection = next;
            Refresh();
            SendSelectionEvent();
        }
        return;
    }
    case WXK_RETURN:
    case WXK_SPACE:
    case WXK_NUMPAD_ENTER:
        // A held key repeats its key-down; the latch allows one toggle until the key is released.
        if (!(stateBits & kKeyLatch)) {
            bool locked = false;
            IsBandLocked(selection, locked);
            if (!locked)
                SetBandEnabledAndNotify(selection, !IsBandEnabled(selection));
            stateBits |= kKeyLatch;
        }
        return;
    default: event.Skip();
    }
}

void BandSelector::OnKeyUp(wxKeyEvent& event)
{
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_SPACE || code == WXK_NUMPAD_ENTER) {
        stateBits &= ~kKeyLatch;
        return;
    }
    event.Skip();
}
