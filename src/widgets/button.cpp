/*
 * Implements a push button and two toggles that share painting, locking and input through the
 * `state` bits. An input handler changes the state, repaints at once, takes the focus if the mouse
 * was used, and queues a command event. OnPaint describes the present appearance with CurrentLook
 * and runs Draw only when no stored picture matches. The toggles replace the input handlers and
 * the event: ToggleButton keeps its value in kPressed, while ColourToggleButton keeps it apart in
 * `value`.
 */
#include "widgets/button.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/tglbtn.h>

#include "widgets/focus.h"
#include "widgets/resprov.h"

Button::Button(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos, const wxSize& size)
{
    Create(parent, id, label, pos, size);
}

Button::~Button() = default;

bool Button::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                    const wxSize& size)
{
    // Required by wxAutoBufferedPaintDC in OnPaint.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS, wxDefaultValidator,
                           "Button"))
        return false;
    InheritAttributes();
    if (parent)
        SetBackgroundColour(parent->GetBackgroundColour());
    SetFont(ResProv::GetFont(3));
    SetLabel(label);
    // Comes after the font and the label, because DoGetBestSize measures both to fill in the
    // dimensions left at their default.
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &Button::OnPaint, this);
    Bind(wxEVT_SYS_COLOUR_CHANGED, [this](wxSysColourChangedEvent& event) {
        m_defaultAttributes.Clear();
        event.Skip();
    });
    Bind(wxEVT_SET_FOCUS, &Button::OnSetFocus, this);
    Bind(wxEVT_KILL_FOCUS, &Button::OnKillFocus, this);
    // SetLocked may already have connected them. Unbind removes one binding per call, so a doubled
    // one would survive DisconnectHandlers and keep a locked button active.
    if (!(state & kHandlersConnected))
        ConnectHandlers();
    return true;
}

// The handlers are bound through pointers to the virtual members, so the
// subclasses' versions run.
void Button::ConnectHandlers()
{
    Bind(wxEVT_KEY_DOWN, &Button::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &Button::OnKeyUp, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK,
                                                  wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Bind(t, &Button::OnMouse, this);
    state |= kHandlersConnected;
}

// Has to undo exactly the list in ConnectHandlers. The paint and focus handlers stay bound, so a
// locked button still draws itself.
void Button::DisconnectHandlers()
{
    Unbind(wxEVT_KEY_DOWN, &Button::OnKeyDown, this);
    Unbind(wxEVT_KEY_UP, &Button::OnKeyUp, this);
    for (const wxEventTypeTag<wxMouseEvent>& t : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK,
                                                  wxEVT_LEFT_UP, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
        Unbind(t, &Button::OnMouse, this);
    state &= ~kHandlersConnected;
}

// Locking works by removing the key and mouse handlers, so the handlers themselves need no test
// for it. The connected bit makes repeated calls with the same value harmless to the bindings.
void Button::SetLocked(bool locked)
{
    WidgetLocker::SetLocked(locked);
    if (locked) {
        if (state & kHandlersConnected)
            DisconnectHandlers();
    } else if (!(state & kHandlersConnected)) {
        ConnectHandlers();
    }
}

void Button::SendClickEvent()
{
    wxCommandEvent ev(wxEVT_BUTTON, GetId());
    ev.SetEventObject(this);
    // Queued rather than processed: the listener runs from the event loop after the input handler
    // has returned, so a slow listener does not run in the middle of OnMouse or OnKeyDown.
    GetEventHandler()->AddPendingEvent(ev);
}

// Redraw at once after input. Drawing through a client DC outside a paint
// event is not reliable on every toolkit port, so this asks for an
// immediate repaint instead.
void Button::Redraw()
{
    Refresh(false);
    Update();
}

void Button::SetColourRole(int role)
{
    if (role == colourRole)
        return;
    colourRole = role;
    // Marked for the next frame: a page re-marking its buttons after a
    // selection paints them together.
    Refresh();
}

// An empty label is ignored and leaves the present text or picture in place. A real one drops the
// picture, as the button shows either text or an image.
void Button::SetLabel(const wxString& label)
{
    if (label.empty())
        return;
    wxControl::SetLabel(label);
    imageId = -1;
}

bool Button::Enable(bool enable)
{
    const bool changed = wxControl::Enable(enable);
    if (changed)
        Refresh();
    return changed;
}

// The height is twice the text height; the width is the text plus one text height, but at least
// 3.5 text heights. A text of 60 by 16 gives 76 by 32, one of 20 by 16 gives 56 by 32.
wxSize Button::DoGetBestSize() const
{
    const wxString label = GetLabel();
    if (label.empty())
        return wxSize(60, 28);
    wxClientDC dc(const_cast<Button*>(this));
    dc.SetFont(GetFont());
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(label, &tw, &th);
    return wxSize(std::max(int(3.5 * th), tw + th), 2 * th);
}

// Tries the full, the short and the shortest label in turn, moving on while the text reaches the
// width less FitMargin(). With a margin of 6 and a width of 60, a text of 53 stays and one of 54
// is replaced. Empty alternatives are skipped, and the last candidate is returned even if it is
// still too wide.
wxString Button::FittingLabel(wxDC& dc, int w) const
{
    wxString text = GetLabel();
    wxCoord tw = 0, th = 0;
    m_extents.Get(dc, text, &tw, &th);
    if (!shortLabel.empty() && tw >= w - FitMargin()) {
        text = shortLabel;
        m_extents.Get(dc, text, &tw, &th);
    }
    if (!shortestLabel.empty() && tw >= w - FitMargin()) {
        text = shortestLabel;
        m_extents.Get(dc, text, &tw, &th);
    }
    return text;
}

// A dimension below 1 means half of the button's. At 80 by 40 without a set size the picture is 40
// by 20 at (20, 10), one pixel lower while pressed.
wxRect Button::ImageRect(int w, int h) const
{
    const int iw = imageSize.x < 1 ? w / 2 : imageSize.x;
    const int ih = imageSize.y < 1 ? h / 2 : imageSize.y;
    return wxRect((w - iw) / 2, (h - ih) / 2 + (IsPressed() ? 1 : 0), iw, ih);
}

wxColour Button::DisabledBody(int role)
{
    // The plain widget body with only a trace of the role's own colour: a
    // disabled coloured button (Save, Recall) must not look like an active
    // highlight, while a state shown by colour stays faintly readable.
    const wxColour own = ResProv::GetMediumColour(role);
    const wxColour body = ResProv::GetMediumColour(kRoleWidgetBody);
    // Weighted average in percent; the 50 rounds to the nearest value. With a tint of 20, the
    // channels 203 and 100 give 12110 / 100 = 121, where plain truncation would give 120.
    auto mix = [](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>((a * kDisabledTint + b * (100 - kDisabledTint) + 50) / 100);
    };
    return wxColour(mix(own.Red(), body.Red()), mix(own.Green(), body.Green()), mix(own.Blue(), body.Blue()));
}

void Button::Draw(wxDC& dc)
{
    const wxSize sz = GetClientSize();
    const int w = sz.x, h = sz.y;
    // With no area there is no body to build, so only the background is cleared.
    if (w <= 0 || h <= 0) {
        dc.SetBackground(wxBrush(GetBackgroundColour()));
        dc.Clear();
        return;
    }
    const int role = BodyRole();
    wxColour top, bottom;
    // Tested first, so a disabled button looks the same body-wise whether or not it is pressed.
    if (!IsThisEnabled()) {
        top = DisabledBody(role);
        bottom = top.ChangeLightness(80);
    } else if (!IsPressed()) {
        top = ResProv::GetLightColour(role);
        bottom = ResProv::GetMediumColour(role);
    } else {
        // The pressed body swaps the two colours, which turns the gradient over and makes it look
        // sunk.
        top = ResProv::GetMediumColour(role);
        bottom = ResProv::GetLightColour(role);
    }
    if (IsHover()) {
        top = top.ChangeLightness(85);
        bottom = bottom.ChangeLightness(85);
    }
    const bool focused = HasFocus();
    const wxColour outline =
        focused ? ResProv::GetMediumColour(kRoleWidgetFocus) : ResProv::GetDarkColour(kRoleWidgetOutline);
    // The background and the body, from the bitmap of this kind of body.
    WidgetBodyCache::Draw(dc, w, h, GetBackgroundColour(), top, bottom, outline, focused);

    // The padlock replaces the label or picture altogether. It takes 60 percent of the shorter
    // side: 18 pixels at (31, 6) on a button of 80 by 30.
    if (IsLocked() && IsLockIconShown()) {
        const int s = std::min(w, h) * 6 / 10;
        ResProv::DrawImage(kImagePadlockRed, dc, (w - s) / 2, (h - s) / 2, s, s);
        return;
    }
    if (GetLabel().empty()) {
        if (imageId != -1) {
            const wxRect r = ImageRect(w, h);
            ResProv::DrawImage(imageId, dc, r.x, r.y, r.width, r.height);
        }
        return;
    }
    dc.SetFont(GetFont());
    const wxString text = FittingLabel(dc, w);
    wxCoord tw = 0, th = 0;
    m_extents.Get(dc, text, &tw, &th);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(IsThisEnabled() ? ResProv::GetDarkColour(kRoleText)
                                         : ResProv::GetMediumColour(kRoleText));
    // The text moves down one pixel while pressed, in step with ImageRect.
    DrawLabelText(dc, text, (w - tw) / 2, (h - th) / 2 + (IsPressed() ? 1 : 0));
}

// Serves as the key for the stored pictures, so it must hold whatever Draw depends on besides the
// size. A new input to Draw that is not added here would let an outdated picture be painted.
Button::Look Button::CurrentLook() const
{
    Look look;
    look.labels[0] = GetLabel();
    look.labels[1] = shortLabel;
    look.labels[2] = shortestLabel;
    look.font = GetFont();
    look.background = GetBackgroundColour();
    const int role = BodyRole();
    look.colours[0] = ResProv::GetLightColour(role);
    look.colours[1] = ResProv::GetMediumColour(role);
    look.colours[2] = DisabledBody(role);
    look.colours[3] = ResProv::GetMediumColour(kRoleWidgetFocus);
    look.colours[4] = ResProv::GetDarkColour(kRoleWidgetOutline);
    look.colours[5] = ResProv::GetDarkColour(kRoleText);
    look.colours[6] = ResProv::GetMediumColour(kRoleText);
    look.theme = ResProv::Generation();
    look.imageSize = imageSize;
    look.imageId = imageId;
    // Only the bits that change the drawing; with kHandlersConnected included, equal looks would
    // count as different.
    look.state = state & (kPressed | kHover);
    look.locked = IsLocked() && IsLockIconShown();
    look.enabled = IsThisEnabled();
    look.focused = HasFocus();
    return look;
}

void Button::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // A device change flips toggles between a few looks: each is drawn once
    // and painted from its picture after that.
    m_pictures.Paint(dc, GetClientSize(), CurrentLook(), [this](wxDC& target) { Draw(target); });
}

void Button::OnSetFocus(wxFocusEvent& event)
{
    Refresh();
    event.Skip();
}

void Button::OnKillFocus(wxFocusEvent& event)
{
    // The key-up that would end the press may now go to another window.
    state &= ~kPressed;
    Refresh();
    event.Skip();
}

void Button::TakeFocus()
{
    if (!HasFocus())
        SetFocus();
}

void Button::OnMouse(wxMouseEvent& event)
{
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_ENTER_WINDOW) {
        state |= kHover;
        Redraw();
    } else if (t == wxEVT_LEAVE_WINDOW) {
        // The mouse is not captured, so a release outside would not arrive here; leaving ends the
        // press instead.
        state &= ~(kPressed | kHover);
        // A quick second press arrives as a double click, and treating both alike makes every fast
        // press count.
        Redraw();
    } else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        state |= kPressed;
        Redraw();
        TakeFocus();
        // The click is sent on the press, not on the release.
        SendClickEvent();
    } else if (t == wxEVT_LEFT_UP) {
        state &= ~kPressed;
        Redraw();
    } else {
        event.Skip();
    }
}

bool Button::Navigation(wxKeyEvent& event)
{
    return NavigateByKey(*this, event, kNavigateByUpDown | kNavigateByLeftRight);
}

void Button::OnKeyDown(wxKeyEvent& event)
{
    // Navigation keys are used up first and never reach the press logic.
    if (Navigation(event))
        return;
    if (IsPressKey(event.GetKeyCode())) {
        if (!IsPressed()) {  // a held key repeats: fire once
            state |= kPressed;
            Redraw();
            SendClickEvent();
        }
        return;
    }
    event.Skip();
}

void Button::OnKeyUp(wxKeyEvent& event)
{
    if (IsPressKey(event.GetKeyCode())) {
        if (IsPressed()) {
            state &= ~kPressed;
            Redraw();
        }
        return;
    }
    event.Skip();
}

// --- ToggleButton ----------------------------------------------------------

void ToggleButton::SendClickEvent()
{
    wxCommandEvent ev(wxEVT_TOGGLEBUTTON, GetId());
    ev.SetEventObject(this);
    // -1 stands for checked and 0 for unchecked, so the event's IsChecked() works. The value is
    // read here, hence the input handlers flip it before calling.
    ev.SetInt(GetValue() ? -1 : 0);
    GetEventHandler()->AddPendingEvent(ev);
}

// For program use: repaints on a change but sends no event. The checked value is the kPressed bit,
// which also makes a checked button look pressed.
void ToggleButton::SetValue(bool value)
{
    if (value == GetValue())
        return;
    state = value ? uint8_t(state | kPressed) : uint8_t(state & ~kPressed);
    Refresh();
}

void ToggleButton::OnKillFocus(wxFocusEvent& event)
{
    Refresh();  // the checked value stays
    event.Skip();
}

void ToggleButton::OnMouse(wxMouseEvent& event)
{
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_ENTER_WINDOW) {
        state |= kHover;
        Redraw();
    } else if (t == wxEVT_LEAVE_WINDOW) {
        // Unlike in Button, kPressed must survive here, since it holds the checked value. For the
        // same reason a release of the mouse has no branch.
        state &= ~kHover;
        Redraw();
    } else if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        state ^= kPressed;
        Redraw();
        TakeFocus();
        SendClickEvent();
    } else {
        event.Skip();
    }
}

void ToggleButton::OnKeyDown(wxKeyEvent& event)
{
    if (Navigation(event))
        return;
    if (IsPressKey(event.GetKeyCode())) {
        // kPressed cannot tell a held key from a checked button, so a separate latch stops key
        // repeats from flipping the value back and forth.
        if (!keyLatch) {
            keyLatch = 1;
            state ^= kPressed;
            Redraw();
            SendClickEvent();
        }
        return;
    }
    event.Skip();
}

void ToggleButton::OnKeyUp(wxKeyEvent& event)
{
    if (IsPressKey(event.GetKeyCode())) {
        keyLatch = 0;
        return;
    }
    event.Skip();
}

// --- ColourToggleButton ------------------------------------------------------

void ColourToggleButton::SendClickEvent()
{
    wxCommandEvent ev(wxEVT_TOGGLEBUTTON, GetId());
    ev.SetEventObject(this);
    // Reports `value`, not kPressed, which here only shows that the button is being held.
    ev.SetInt(value ? -1 : 0);
    GetEventHandler()->AddPendingEvent(ev);
}

void ColourToggleButton::SetOnColourRole(int role)
{
    if (role == onColourRole)
        return;
    onColourRole = role;
    // While off, the new role is only stored.
    if (value)
        Refresh();
}

void ColourToggleButton::OnMouse(wxMouseEvent& event)
{
    const wxEventType t = event.GetEventType();
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_DCLICK) {
        state |= kPressed;
        // Flipped before the event is sent, because SendClickEvent reads it. The release goes to
        // Button::OnMouse below, which clears kPressed and leaves the value alone.
        SetValue(!value);
        Redraw();
        TakeFocus();
        SendClickEvent();
        return;
    }
    Button::OnMouse(event);
}

void ColourToggleButton::OnKeyDown(wxKeyEvent& event)
{
    if (Navigation(event))
        return;
    if (IsPressKey(event.GetKeyCode())) {
        // With the value kept separately, kPressed is free to filter key repeats, as in Button.
        if (!IsPressed()) {
            state |= kPressed;
            SetValue(!value);
            Redraw();
            SendClickEvent();
        }
        return;
    }
    event.Skip();
}
