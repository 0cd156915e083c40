/*
 * Draws a row of labelled segments as one rounded body and turns clicks and the Left and Right
 * keys into changes of `selection`, announced by a queued wxEVT_COMBOBOX. The input handlers
 * change `selection` or `hoverSegment` and call Refresh; the paint handler then gathers the state
 * into a Look and has the picture cache reuse a picture or call Draw. Whatever Draw reads must
 * therefore also be in the Look, or an outdated picture would be shown. Drawing, hit testing and
 * the reported text boxes share one segment width, rounded down to whole pixels.
 */
#include "widgets/segmented.h"

#include <algorithm>
#include <iterator>

#include <wx/dcbuffer.h>

#include "widgets/drawing.h"
#include "widgets/focus.h"
#include "widgets/resprov.h"

void DrawSegmentBody(wxDC& dc, int x, int w, int h, const wxColour& top, const wxColour& bottom,
                     bool roundLeft, bool roundRight)
{
    if (w <= 0 || h <= 0)
        return;
    // A quarter of the height, at most 5: a height of 12 gives 3, and below 4 it is 0, where plain
    // rectangles are drawn.
    const int r = std::min(h / 4, 5);
    dc.SetPen(*wxTRANSPARENT_PEN);
    auto shape = [&](int height) {
        if (roundLeft || roundRight) {
            if (r >= 1)
                dc.DrawRoundedRectangle(x, 0, w, height, r);
            else
                dc.DrawRectangle(x, 0, w, height);
            // Only one end is to be round: a plain rectangle over the other half squares its
            // corners again.
            if (roundLeft && !roundRight)
                dc.DrawRectangle(x + w / 2, 0, w - w / 2, height);
            else if (roundRight && !roundLeft)
                dc.DrawRectangle(x, 0, w / 2, height);
        } else {
            dc.DrawRectangle(x, 0, w, height);
        }
    };
    // The bottom colour fills the whole height, the top colour covers the upper half, and a
    // gradient over the middle third hides the edge between them. For a height of 30 the gradient
    // covers rows 10 to 19.
    dc.SetBrush(wxBrush(bottom));
    shape(h);
    dc.SetBrush(wxBrush(top));
    if (h / 2 > 0)
        shape(h / 2);
    if (h / 3 > 0)
        dc.GradientFillLinear(wxRect(x, h / 3, w, h / 3), top, bottom, wxSOUTH);
}

SegmentedButtons::SegmentedButtons(wxWindow* parent, wxWindowID id, const wxString* l, size_t count)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; it also stops the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // wxWANTS_CHARS lets the arrow keys reach OnKeyDown instead of being taken for dialog
    // navigation.
    wxWindow::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS, "panel");
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetFont(ResProv::GetFont(2));
    labels.assign(l, l + count);
    Bind(wxEVT_PAINT, &SegmentedButtons::OnPaint, this);
    RepaintOnFocusChange(*this);
    ConnectHandlers();
    // Comes last because it asks DoGetBestSize, which measures the labels in the font set above.
    SetInitialSize();
}

// Binds user input only. Painting is bound in the constructor, so a locked control still draws
// itself.
void SegmentedButtons::ConnectHandlers()
{
    Bind(wxEVT_KEY_DOWN, &SegmentedButtons::OnKeyDown, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_LEFT_DOWN,
                                                  wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(t, &SegmentedButtons::OnMouse, this);
    handlersConnected = true;
}

void SegmentedButtons::DisconnectHandlers()
{
    Unbind(wxEVT_KEY_DOWN, &SegmentedButtons::OnKeyDown, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DCLICK, wxEVT_LEFT_DOWN,
                                                  wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Unbind(t, &SegmentedButtons::OnMouse, this);
    handlersConnected = false;
}

// The flag keeps repeated calls from binding twice: a later Unbind removes one binding only, and a
// locked control would go on reacting.
void SegmentedButtons::SetLocked(bool locked)
{
    WidgetLocker::SetLocked(locked);
    if (locked) {
        if (handlersConnected)
            DisconnectHandlers();
    } else if (!handlersConnected) {
        ConnectHandlers();
    }
}

// Makes all cells as wide as the widest label plus one text height, and two text heights high,
// each at least 20. Three labels, the widest 30 by 12, give cells of 42 by 24 and a size of 126 by
// 24.
wxSize SegmentedButtons::DoGetBestSize() const
{
    if (labels.empty())
        return wxSize(0, 20);
    wxClientDC dc(const_cast<SegmentedButtons*>(this));
    dc.SetFont(GetFont());
    int cellW = 20, cellH = 20;
    for (const wxString& l : labels) {
        if (l.empty())
            continue;
        wxCoord tw = 0, th = 0;
        dc.GetTextExtent(l, &tw, &th);
        cellW = std::max(cellW, tw + th);
        cellH = std::max(cellH, 2 * th);
    }
    return wxSize(int(labels.size()) * cellW, cellH);
}

int SegmentedButtons::SegmentWidth() const
{
    if (labels.empty())
        return 0;
    // A client width of 100 with three labels gives 33 and leaves one column over at the right.
    return GetClientSize().x / int(labels.size());
}

int SegmentedButtons::SegmentAt(int x) const
{
    const int segW = SegmentWidth();
    // A negative x must be caught before the division, which rounds toward zero and would put -5
    // in segment 0.
    if (segW <= 0 || x < 0)
        return -1;
    const int k = x / segW;
    return k < int(labels.size()) ? k : -1;
}

// Call it after `selection` is changed, as the event carries that value. The event is queued, so
// its handlers run later from the event loop and not inside the mouse or key handler.
void SegmentedButtons::PostSelection()
{
    wxCommandEvent ev(wxEVT_COMBOBOX, GetId());
    ev.SetEventObject(this);
    ev.SetInt(selection);
    GetEventHandler()->AddPendingEvent(ev);
}

SegmentedButtons::Look SegmentedButtons::CurrentLook() const
{
    Look look;
    look.labels = labels;
    look.font = GetFont();
    look.background = GetBackgroundColour();
    // Each pair is a shade (0 medium, 1 light, 2 dark) and a role. The number of pairs must match
    // the size of Look::colours, and a colour newly used in Draw needs a pair here.
    const int roles[][2] = {{0, colourRole},         {1, colourRole},       {0, selectionRole},
                            {1, selectionRole},      {2, kRoleText},        {0, kRoleText},
                            {2, kRoleWidgetOutline}, {0, kRoleWidgetFocus}, {1, kRoleWidgetFocus}};
    for (size_t i = 0; i < std::size(roles); ++i) {
        const int role = roles[i][1];
        look.colours[i] = roles[i][0] == 0   ? ResProv::GetMediumColour(role)
                          : roles[i][0] == 1 ? ResProv::GetLightColour(role)
                                             : ResProv::GetDarkColour(role);
    }
    look.theme = ResProv::Generation();
    // Only what Draw shows of them.
    look.selection = ValueVisible() ? selection : -1;
    look.hoverSegment = ValueVisible() ? hoverSegment : -1;
    look.lockerFlags = IsLocked() && IsLockIconShown();
    look.enabled = IsThisEnabled();
    look.focused = HasFocus();
    return look;
}

void SegmentedButtons::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // A device change flips the selection between a few segments: each look
    // is drawn once and painted from its picture after that.
    m_pictures.Paint(dc, GetClientSize(), CurrentLook(), [this](wxDC& target) { Draw(target); });
}

// Boxes leave out the segment's first column, where Draw puts the separator of all but the first:
// with 33 pixel segments, label 2 gets x 67 and width 32.
std::vector<ShownText> SegmentedButtons::ShownTexts() const
{
    std::vector<ShownText> out;
    const int segW = SegmentWidth();
    const int h = GetClientSize().y;
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (!labels[i].empty())
            out.push_back(
                {ShownText::kDrawn, labels[i], wxRect(int(i) * segW + 1, 0, segW - 1, h), GetFont()});
    return out;
}

void SegmentedButtons::Draw(wxDC& dc)
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxSize sz = GetClientSize();
    const int w = sz.x, h = sz.y, n = int(labels.size());
    // The background is cleared by now, so a row without labels stays plain. Returning here also
    // keeps the division below from dividing by zero.
    if (w <= 0 || h <= 0 || n == 0)
        return;
    const int segW = w / n;
    const bool enabled = IsThisEnabled();
    wxColour top = enabled ? ResProv::GetLightColour(colourRole) : ResProv::GetMediumColour(colourRole);
    wxColour bottom = enabled ? ResProv::GetMediumColour(colourRole)
                              : ResProv::GetMediumColour(colourRole).ChangeLightness(80);
    // One body spans the full width, remainder strip included; only the selected and the hovered
    // segment are drawn over it.
    DrawSegmentBody(dc, 0, w, h, top, bottom, true, true);

    dc.SetFont(GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(enabled ? ResProv::GetDarkColour(kRoleText) : ResProv::GetMediumColour(kRoleText));
    for (int i = 0; i < n; ++i) {
        const int x = i * segW;
        if (ValueVisible()) {
            bool body = false;
            // Selection wins over hover for the colours, and its shades run the other way, medium
            // above light. Hovering the selected segment still darkens it below, as being disabled
            // does.
            if (i == selection) {
                top = ResProv::GetMediumColour(selectionRole);
                bottom = ResProv::GetLightColour(selectionRole);
                body = true;
            } else if (i == hoverSegment) {
                top = ResProv::GetLightColour(colourRole);
                bottom = ResProv::GetMediumColour(colourRole);
                body = true;
            }
            if (body) {
                if (!enabled || i == hoverSegment) {
                    top = top.ChangeLightness(80);
                    bottom = bottom.ChangeLightness(80);
                }
                // Only the outer ends of the row are round, so a single segment is round at both.
                DrawSegmentBody(dc, x, segW, h, top, bottom, i == 0, i == n - 1);
            }
        }
        // Drawn after the segment's own body, which would cover the line.
        if (i > 0) {
            dc.SetPen(wxPen(ResProv::GetDarkColour(kRoleWidgetOutline), 1));
            dc.DrawLine(x, 0, x, h);
        }
        if (!labels[i].empty()) {
            wxCoord tw = 0, th = 0;
            m_extents.Get(dc, labels[i], &tw, &th);
            // The extra pixel makes up for the separator column: a text 20 wide in a segment of 33
            // starts 7 pixels in.
            DrawLabelText(dc, labels[i], x + 1 + (segW - tw) / 2, (h - th) / 2);
        }
    }
    if (IsLocked() && IsLockIconShown()) {
        // The padlock takes six tenths of the shorter side and lies centred over the labels: in
        // 100 by 20 it is 12 pixels at (44, 4).
        const int s = std::min(w, h) * 6 / 10;
        ResProv::DrawImage(kImagePadlockRed, dc, (w - s) / 2, (h - s) / 2, s, s);
    }
    const int r = std::min(h / 4, 5);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    if (HasFocus()) {
        const wxColour focus = ResProv::GetMediumColour(kRoleWidgetFocus);
        dc.SetPen(wxPen(focus, 1));
        dc.DrawRoundedRectangle(0, 0, w, h, r);
        dc.SetPen(wxPen(Lightened(focus), 1));
        // The inner focus frame lies one pixel further in, so its radius is one less to follow the
        // outer curve.
        if (r - 1 >= 1)
            dc.DrawRoundedRectangle(1, 1, w - 2, h - 2, r - 1);
        else
            dc.DrawRectangle(1, 1, w - 2, h - 2);
    } else {
        dc.SetPen(wxPen(ResProv::GetDarkColour(kRoleWidgetOutline), 1));
        dc.DrawRoundedRectangle(0, 0, w, h, r);
    }
}

void SegmentedButtons::OnMouse(wxMouseEvent& event)
{
    const wxEventType t = event.GetEventType();
    // The remainder strip at the right and zero-wide segments hit nothing.
    const int k = SegmentAt(event.GetX());
    // While a button is held, motion leaves the hovered segment as it was.
    if (t == wxEVT_ENTER_WINDOW || (t == wxEVT_MOTION && !event.ButtonIsDown(wxMOUSE_BTN_ANY))) {
        if (k != hoverSegment) {
            hoverSegment = k;
            Refresh();
        }
    } else if (t == wxEVT_LEAVE_WINDOW) {
        hoverSegment = -1;
        // Leaving the window clears the hover, or the last segment would stay darkened.
        Refresh();
    } else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        // The second press of a quick pair arrives as a double click, so both count. Pressing the
        // selected segment posts nothing but still takes the focus.
        if (k >= 0 && k != selection) {
            selection = k;
            PostSelection();
            Refresh();
        }
        if (!HasFocus())
            SetFocus();
    }
}

void SegmentedButtons::OnKeyDown(wxKeyEvent& event)
{
    if (NavigateByKey(*this, event, kNavigateByUpDown))
        return;
    const int n = int(labels.size());
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        // Stops at the first segment, and with nothing selected (-1) does nothing; the key is used
        // up all the same.
        if (selection > 0) {
            --selection;
            PostSelection();
            Refresh();
        }
        break;
    case WXK_RIGHT:
        // Without a selection this key does not start one, and it does not wrap round at the last
        // segment.
        if (selection >= 0 && selection < n - 1) {
            ++selection;
            PostSelection();
            Refresh();
        }
        break;
    default: event.Skip();
    }
}
