/*
 * Carries typed text to a control's value. ColorTextCtrl turns yellow on a text event and, on
 * Enter or focus loss, sends an Enter event up to its parent. ControlValueBox listens for that
 * event on the owning control, parses the text, hands the number to the control's callback and
 * puts the control's own text back when nothing was applied. SpinCtrlDouble works apart from those
 * two: keys, arrows and typed text all end in DoSetValue, which keeps m_value and the shown text
 * in step and reports whether an event is due. Its SetValue, SetRange and SetDigits write to the
 * inner text control, so Create must come first.
 */
#include "widgets/valuebox.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/valtext.h>

#include "widgets/gesture.h"
#include "widgets/repeataction.h"
#include "widgets/resprov.h"
#include "widgets/textrule.h"

// --- ColorTextCtrl -------------------------------------------------------------

ColorTextCtrl::ColorTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                             const wxSize& size, long style, const wxValidator& validator)
    : wxTextCtrl(parent, id, value, pos, size, style | wxTE_PROCESS_ENTER, validator, "ColorTextCtrl")
{
    Bind(wxEVT_TEXT, &ColorTextCtrl::OnTextChanged, this);
    Bind(wxEVT_TEXT_ENTER, &ColorTextCtrl::OnEnter, this);
    Bind(wxEVT_KILL_FOCUS, &ColorTextCtrl::OnKillFocus, this);
}

// The flag and the colour change together, so IsPending agrees with what the user sees.
void ColorTextCtrl::SetPending(bool pending)
{
    m_pending = pending;
    SetBackgroundColour(pending ? ResProv::GetColour(kColourYellowMedium) : *wxWHITE);
    Refresh();
}

// The base call sends no text event, so the text rule has to be told of the new text. Rebase reads
// what the field holds now and therefore comes after the write. The pending colour is left as it
// was; ShowCommitted clears that too.
void ColorTextCtrl::ChangeValue(const wxString& value)
{
    wxTextCtrl::ChangeValue(value);
    TextRuleValidator::Rebase(this);
}

void ColorTextCtrl::ShowCommitted(const wxString& text)
{
    ChangeValue(text);
    SetPending(false);
}

void ColorTextCtrl::OnTextChanged(wxCommandEvent&)
{
    // Consumed: the parent sees committed values (Enter), not keystrokes.
    SetPending(true);
}

// The pending mark goes first, so an override of OnValueCommitted already finds the field
// committed. Skip then lets the event climb to the parent, which is how
// ControlValueBox::OnTextEnter gets it.
void ColorTextCtrl::OnEnter(wxCommandEvent& event)
{
    SetPending(false);
    OnValueCommitted();
    event.Skip();
}

// ProcessEvent runs the parent's handlers before it returns, so the commit is complete before the
// focus event goes on. The mark in the extra long tells them not to take the focus back. One text
// can be committed twice: Enter in a ControlValueBox moves the focus to the owner, and the box
// losing it sends a second Enter event.
void ColorTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    SetPending(false);
    OnValueCommitted();
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, GetId());
        enter.SetEventObject(this);
        enter.SetString(GetValue());
        enter.SetExtraLong(kFocusLossMark);
        parent->GetEventHandler()->ProcessEvent(enter);
    }
    // Passed on; nothing here moves the focus, so the window the user
    // clicked keeps it.
    event.Skip();
}

// Under GTK 18 is 2 * (8 + 1), the padding and the frame on both sides.
int TextFieldChromeWidth()
{
    // GTK's own theme pads an entry by 8 pixels inside a 1-pixel frame.
#ifdef __WXGTK__
    return 18;
#else
    return 8;
#endif
}

// A text 40 pixels wide needs a field of 58 under GTK and of 48 elsewhere.
int TextFieldWidthFor(const wxWindow& field, const wxString& text)
{
    return field.GetTextExtent(text).x + TextFieldChromeWidth();
}

// --- Value box of a fader or knob ----------------------------------------------

bool ParseTypedNumber(const wxString& text, double& out)
{
    double v;
    // ToCDouble ignores the user's locale and fails on an empty text or on leftovers such as "5x".
    // It can accept "inf" and "nan", which the second test refuses. `out` is written only on
    // success.
    if (!text.ToCDouble(&v) || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

ControlValueBox::ControlValueBox(wxWindow& owner, Apply apply, Text text)
    : m_owner(owner),
      m_apply(std::move(apply)),
      m_text(std::move(text))
{}

// The box is a child window of the owner, which destroys it. Enter events from the box climb to
// the owner, so they are bound there. Navigation is bound outside Connect and so stays bound while
// the control is locked.
ColorTextCtrl* ControlValueBox::Create(const wxRect& rect)
{
    m_box = new ColorTextCtrl(&m_owner, wxID_ANY, m_text(), rect.GetPosition(), rect.GetSize(),
                              wxBORDER_SIMPLE | wxTE_PROCESS_ENTER | wxTE_CENTRE,
                              wxTextValidator(wxFILTER_NUMERIC));
    m_box->Bind(wxEVT_KEY_DOWN, &ControlValueBox::OnBoxKey, this);
    m_owner.Bind(wxEVT_NAVIGATION_KEY, &ControlValueBox::OnNavigation, this);
    Connect(true);
    return m_box;
}

// The handlers go before the box is disabled: should disabling take the focus from it, the commit
// that follows finds no listener and cannot change a locked control.
void ControlValueBox::SetLocked(bool locked)
{
    Connect(!locked);
    if (m_box) {
        m_box->Enable(!locked);
        m_box->ChangeValue(m_text());
    }
}

void ControlValueBox::Connect(bool on)
{
    // Binding twice would run each handler twice for one event, and a single Unbind would then
    // leave one behind. The flag lets SetLocked be called repeatedly with the same state.
    if (on == m_connected)
        return;
    if (on) {
        m_owner.Bind(wxEVT_TEXT_ENTER, &ControlValueBox::OnTextEnter, this);
        m_owner.Bind(wxEVT_CHAR, &ControlValueBox::OnChar, this);
    } else {
        m_owner.Unbind(wxEVT_TEXT_ENTER, &ControlValueBox::OnTextEnter, this);
        m_owner.Unbind(wxEVT_CHAR, &ControlValueBox::OnChar, this);
    }
    m_connected = on;
}

void ControlValueBox::OnChar(wxKeyEvent& event)
{
    // Keys held with Alt or Ctrl and keys that type nothing (F10, arrows)
    // go on to the toolkit: they open the menus by their letters and run
    // the menus' shortcuts. Other characters typed on the control are
    // dropped.
    const int code = event.GetKeyCode();
    if (event.HasModifiers() || code < ' ' || code >= WXK_START) {
        event.Skip();
        return;
    }
    // Only a character that can open a whole number starts typing: '7' and '-' do, while '.' and
    // letters end here without Skip.
    if (!m_box || !(code == '+' || code == '-' || (code >= '0' && code <= '9')))
        return;
    // SetValue, unlike ChangeValue, sends the text event that turns the box yellow. The caret must
    // go to the end, or typing 7 and then 2 could give "27".
    m_box->SetFocus();
    m_box->SetValue(wxString(wxUniChar(code)));
    m_box->SetInsertionPointEnd();
}

void ControlValueBox::OnTextEnter(wxCommandEvent& event)
{
    // Enter from another child of the owner is not ours and goes on.
    if (!m_box || event.GetEventObject() != m_box) {
        event.Skip();
        return;
    }
    // Refused or unchanged, the box shows the value kept as the control
    // shows it ("05" typed for 5 comes back as the control writes 5).
    double v;
    // The order of the two tests matters: v has no value until the parse succeeds, and a text that
    // is no number must not reach the callback. When the callback returns true it has already
    // shown the new value itself.
    if (!ParseTypedNumber(m_box->GetValue(), v) || !m_apply(v))
        m_box->ChangeValue(m_text());
    if (!ColorTextCtrl::IsFocusLossCommit(event))
        m_owner.SetFocus();
}

void ControlValueBox::OnBoxKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // ShowCommitted also clears the yellow, which ChangeValue alone would leave.
    m_box->ShowCommitted(m_text());
    m_box->SetInsertionPointEnd();
}

void ControlValueBox::OnNavigation(wxNavigationKeyEvent& event)
{
    if (!m_box || (event.GetEventObject() != m_box && event.GetCurrentFocus() != m_box)) {
        event.Skip();
        return;
    }
    // The focus goes to the owner first so that Navigate starts from there; from the box it would
    // look among the owner's own children. Leaving the box also commits its text. Either test
    // above is enough to tell that the Tab came from the box.
    m_owner.SetFocus();
    m_owner.Navigate(event.GetDirection() ? wxNavigationKeyEvent::IsForward
                                          : wxNavigationKeyEvent::IsBackward);
}

// --- SpinCtrlDouble --------------------------------------------------------------

SpinCtrlDouble::SpinCtrlDouble() = default;
// Defined here, where RepeatAction is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete one.
SpinCtrlDouble::~SpinCtrlDouble() = default;

void SpinCtrlDouble::EndGesture()
{
    // Both arrows are null until Create has made them, and disabling or hiding may come earlier.
    if (m_up && m_down)
        ReleaseGesture(*this, {m_up.get(), m_down.get()});
}

void SpinCtrlDouble::DoEnable(bool enable)
{
    wxPanel::DoEnable(enable);
    if (!enable)
        EndGesture();
}

bool SpinCtrlDouble::Show(bool show)
{
    if (!show)
        EndGesture();
    return wxPanel::Show(show);
}

void SpinCtrlDouble::OnRepeat(RepeatActionEvent& e)
{
    // A parent hidden or disabled in the middle of a held arrow ends it; a
    // repeat queued before the arrow was let go is dropped.
    if (!TakesInput(*this)) {
        EndGesture();
        return;
    }
    // Both arrows send their events to this panel; the id tells which one it was. A first press is
    // not marked as repeated and passes even with a state of 0.
    RepeatAction* action = e.GetId() == m_up->GetId()     ? m_up.get()
                           : e.GetId() == m_down->GetId() ? m_down.get()
                                                          : nullptr;
    if (!action || (e.IsRepeated() && action->GetState() == 0))
        return;
    Step(action == m_up.get() ? m_increment : -m_increment);
}

bool SpinCtrlDouble::Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                            const wxSize& size, long style, double min, double max, double initial,
                            double inc)
{
    // Of the caller's style only the wrap flag is kept; Fit asks for it later with HasFlag.
    if (!wxPanel::Create(parent, id, pos, size, wxBORDER_NONE | (style & wxSP_WRAP) | wxTAB_TRAVERSAL,
                         "SpinCtrlDouble"))
        return false;
    // A range that is not finite or runs backwards is refused (0..100 is
    // kept); so are an increment and a start value that are not finite.
    if (std::isfinite(min) && std::isfinite(max) && min <= max) {
        m_min = min;
        m_max = max;
    }
    // Set while m_text is still null, so the decimals go straight into m_digits and are ready when
    // the first text is formatted below.
    if (!SetIncrement(inc))
        SetIncrement(1);
    // With 0..100, a start of 150 becomes 100 and one that is not finite becomes 0.
    m_value = std::isfinite(initial) ? std::clamp(initial, m_min, m_max) : m_min;
    m_text =
        new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_spin = new wxWindow(this, wxID_ANY, wxDefaultPosition, wxSize(16, -1), wxBORDER_NONE);
    // wxAutoBufferedPaintDC requires this background style on the window it paints.
    m_spin->SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_up = std::make_unique<RepeatAction>(this);
    m_down = std::make_unique<RepeatAction>(this);
    m_settingText = true;
    m_text->ChangeValue(Format(m_value));
    m_settingText = false;
    // A text that parses overrides `initial`; any other leaves it standing.
    if (!value.empty())
        SetValue(value);
    m_text->SetBackgroundColour(*wxWHITE);
    m_text->Bind(wxEVT_CHAR, &SpinCtrlDouble::OnChar, this);
    m_text->Bind(wxEVT_KILL_FOCUS, &SpinCtrlDouble::OnTextKillFocus, this);
    m_text->Bind(wxEVT_TEXT, &SpinCtrlDouble::OnText, this);
    // Enter is handled as a key; the text control's own Enter event would
    // otherwise reach the parent as well.
    m_text->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    m_spin->Bind(wxEVT_LEFT_DOWN, &SpinCtrlDouble::OnArrowPress, this);
    // The second of two quick clicks arrives as a double click instead of a press, and without
    // this binding it would not step.
    m_spin->Bind(wxEVT_LEFT_DCLICK, &SpinCtrlDouble::OnArrowPress, this);
    m_spin->Bind(wxEVT_LEFT_UP, &SpinCtrlDouble::OnArrowRelease, this);
    // Once the pointer has left, the button may be let go over another window, so leaving ends the
    // repeat as well.
    m_spin->Bind(wxEVT_LEAVE_WINDOW, &SpinCtrlDouble::OnArrowRelease, this);
    m_spin->Bind(wxEVT_PAINT, &SpinCtrlDouble::OnArrowPaint, this);
    Bind(EVT_REPEAT_ACTION, &SpinCtrlDouble::OnRepeat, this);
    Bind(wxEVT_SIZE, &SpinCtrlDouble::OnSize, this);
    // Sizes left at their default come from DoGetBestSize, which needs both children to exist;
    // before that it answers a fixed 100 by 30.
    SetInitialSize(size);
    Layout2();
    return true;
}

wxSize SpinCtrlDouble::DoGetBestSize() const
{
    if (!m_text || !m_spin)
        return wxSize(100, 30);
    const wxSize t = m_text->GetBestSize();
    return wxSize(std::max(t.x, 60) + kArrowsWidth, t.y);
}

void SpinCtrlDouble::Layout2()
{
    if (!m_text || !m_spin)
        return;
    const wxSize sz = GetClientSize();
    // The arrows give way in a narrow field: 100 pixels split into 84 and 16, but 20 pixels into
    // 10 and 10. The limits at 0 keep sizes from going negative.
    const int sw = std::min(kArrowsWidth, std::max(sz.x / 2, 0));
    m_text->SetSize(0, 0, std::max(sz.x - sw, 0), sz.y);
    m_spin->SetSize(std::max(sz.x - sw, 0), 0, sw, sz.y);
}

void SpinCtrlDouble::OnSize(wxSizeEvent& event)
{
    Layout2();
    event.Skip();
}

bool SpinCtrlDouble::SetIncrement(double inc)
{
    if (!std::isfinite(inc))
        return false;
    m_increment = inc;
    // As many decimals as the increment needs (0.5 shows one), at most 20.
    unsigned digits = 0;
    // Multiplies by ten until the number is whole: 0.25, 2.5, 25 gives two decimals. The tolerance
    // absorbs binary rounding, and an increment of 0 gives none.
    for (double f = std::fabs(inc);
         digits < 20 && f > 0 && std::fabs(f - std::round(f)) > 1e-9 * std::max(1.0, f); f *= 10)
        ++digits;
    if (m_text)
        SetDigits(digits);
    else
        m_digits = digits;
    return true;
}

std::vector<ShownText> SpinCtrlDouble::ShownTexts() const
{
    std::vector<ShownText> out;
    AddRangeEnds(out, m_text, m_min, m_max, int(m_digits));
    return out;
}

int SpinCtrlDouble::WidthFor(const wxString& text) const
{
    return (m_text ? TextFieldWidthFor(*m_text, text) : 0) + kArrowsWidth;
}

wxString SpinCtrlDouble::Format(double value) const
{
    return wxString::FromCDouble(value, int(m_digits));
}

// Only the text is rounded: 1.26 at one decimal shows as 1.3 while m_value keeps 1.26. Typing not
// yet taken over is dropped.
void SpinCtrlDouble::SetDigits(unsigned digits)
{
    m_digits = std::min(digits, 20u);
    m_settingText = true;
    m_text->ChangeValue(Format(m_value));
    m_settingText = false;
    m_edited = false;
}

bool SpinCtrlDouble::SetRange(double min, double max)
{
    if (!std::isfinite(min) || !std::isfinite(max) || min > max)
        return false;
    m_min = min;
    m_max = max;
    // Brings the value into the new range without an event: 80 becomes 50 when the range shrinks
    // to 0..50.
    DoSetValue(m_value);
    return true;
}

void SpinCtrlDouble::SetValue(double value)
{
    DoSetValue(value);
    m_edited = false;
}

void SpinCtrlDouble::SetValue(const wxString& text)
{
    double v;
    if (text.ToCDouble(&v) && std::isfinite(v))
        SetValue(v);
}

// Wrapping jumps to the other end and carries nothing over: in 0..100 a target of 104 gives 0 with
// wxSP_WRAP and 100 without.
double SpinCtrlDouble::Fit(double target) const
{
    if (target < m_min)
        return HasFlag(wxSP_WRAP) ? m_max : m_min;
    if (target > m_max)
        return HasFlag(wxSP_WRAP) ? m_min : m_max;
    return target;
}

void SpinCtrlDouble::ShowValue(double value)
{
    if (!std::isfinite(value))
        return;
    DoSetValue(value, false);
}

void SpinCtrlDouble::ShowRangeMark()
{
    // The tooltip is touched only when the value crosses the edge of the range, not on each change
    // beyond it.
    const bool beyond = IsBeyondRange();
    if (beyond == m_rangeMarked)
        return;
    m_rangeMarked = beyond;
    if (beyond)
        m_text->SetToolTip("Beyond this field's range, " + Format(m_min) + " to " + Format(m_max));
    else
        m_text->UnsetToolTip();
}

bool SpinCtrlDouble::DoSetValue(double value, bool clamp)
{
    if (!std::isfinite(value))
        value = m_value;
    if (clamp)
        value = std::clamp(value, std::min(m_min, m_max), std::max(m_min, m_max));
    const wxString text = Format(value);
    // Compared before m_value is overwritten. A text that differs counts too: "05" typed over 5
    // leaves the value alone but is rewritten, and the result is true.
    const bool changed = value != m_value || text != m_text->GetValue();
    m_value = value;
    if (text != m_text->GetValue()) {
        m_settingText = true;
        m_text->ChangeValue(text);
        m_settingText = false;
    }
    m_edited = false;
    ShowRangeMark();
    return changed;
}

bool SpinCtrlDouble::SyncFromText()
{
    // Untouched text must not be parsed, because it may be rounded or lie beyond the range: 1.26
    // shown as "1.3" would turn into 1.3 merely by leaving the field, and a value from ShowValue
    // would be clamped.
    if (!m_edited)
        return false;
    m_edited = false;
    double v;
    const wxString typed = m_text->GetValue();
    if (typed.Strip(wxString::both).ToCDouble(&v) && std::isfinite(v))
        return DoSetValue(v);
    // Not a number: the current value comes back.
    return DoSetValue(m_value);
}

void SpinCtrlDouble::SendSpinEvent()
{
    // Carries the panel's id and object, so handlers see the whole field and not its inner text
    // control.
    wxSpinDoubleEvent ev(wxEVT_SPINCTRLDOUBLE, GetId(), m_value);
    ev.SetEventObject(this);
    HandleWindowEvent(ev);
}

void SpinCtrlDouble::SetFieldColour(const wxColour& colour)
{
    m_text->SetBackgroundColour(colour);
    m_text->Refresh();
}

void SpinCtrlDouble::Step(double delta)
{
    // Typed text counts first: with "40" typed over 10, Up gives 41.
    SyncFromText();
    // From a value shown beyond the range: toward the range, never further
    // out (a step up above the maximum changes nothing).
    const bool beyond = IsBeyondRange();
    // With a maximum of 100 and a value of 120, a step of +1 is held at 120 and one of -10 gives
    // 110. DoSetValue must not clamp here, or that 110 would jump to 100.
    const double target =
        beyond ? std::clamp(m_value + delta, std::min(m_min, m_value), std::max(m_max, m_value))
               : Fit(m_value + delta);
    SetFieldColour(*wxWHITE);
    SyncFromText();
    if (DoSetValue(target, !beyond))
        SendSpinEvent();
}

void SpinCtrlDouble::OnChar(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
    case WXK_RIGHT:
        event.Skip();  // the caret moves
        return;
    case WXK_UP: Step(m_increment); return;
    case WXK_DOWN: Step(-m_increment); return;
    case WXK_PAGEUP: Step(10 * m_increment); return;
    case WXK_PAGEDOWN: Step(-10 * m_increment); return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        SetFieldColour(*wxWHITE);
        // Enter on a text that changes nothing sends no event.
        if (SyncFromText())
            SendSpinEvent();
        return;
    default: SetFieldColour(ResProv::GetColour(kColourYellowMedium)); event.Skip();  // edits the text
    }
}

void SpinCtrlDouble::OnText(wxCommandEvent&)
{
    // Without Skip the keystrokes stop here; the parent hears of a value through SendSpinEvent.
    if (!m_settingText)
        m_edited = true;
}

void SpinCtrlDouble::OnTextKillFocus(wxFocusEvent& event)
{
    // The focus going anywhere but to the arrows ends a held arrow.
    if (event.GetWindow() != m_spin)
        EndGesture();
    SetFieldColour(*wxWHITE);
    if (SyncFromText())
        SendSpinEvent();
    // The native entry still needs to see its focus going away.
    event.Skip();
}

void SpinCtrlDouble::OnArrowPress(wxMouseEvent& event)
{
    // Upper half steps up, lower half down; held, the step repeats. The
    // field takes the focus, as a spin field's own arrows give it.
    if (!m_text->HasFocus())
        m_text->SetFocus();
    (event.GetY() < m_spin->GetClientSize().y / 2 ? m_up : m_down)->Press();
}

void SpinCtrlDouble::OnArrowRelease(wxMouseEvent& event)
{
    // The pointer may have moved to the other half since the press, so its position does not tell
    // which arrow is held; both are released.
    m_up->Release();
    m_down->Release();
    event.Skip();
}

void SpinCtrlDouble::OnArrowPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_spin);
    const wxSize sz = m_spin->GetClientSize();
    dc.SetBackground(wxBrush(ResProv::GetLightColour(kRoleWidgetBody)));
    dc.Clear();
    // Too small for triangles; the background is already cleared, since nothing else paints it.
    if (sz.x < 4 || sz.y < 6)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(IsEnabled() ? ResProv::GetDarkColour(kRoleWidgetOutline)
                                    : ResProv::GetMediumColour(kRoleWidgetBody)));
    // At 16 by 30 this gives cx 8, half 15 and a 5: the upper triangle has its tip at (8, 5) and
    // its base from (3, 9) to (13, 9).
    const int cx = sz.x / 2, half = sz.y / 2, a = std::max(2, std::min(sz.x / 3, half / 2));
    const wxPoint up[] = {{cx, half / 2 - a / 2}, {cx - a, half / 2 + a / 2}, {cx + a, half / 2 + a / 2}};
    const wxPoint down[] = {
        {cx - a, half + half / 2 - a / 2}, {cx + a, half + half / 2 - a / 2}, {cx, half + half / 2 + a / 2}};
    dc.DrawPolygon(3, up);
    dc.DrawPolygon(3, down);
    dc.SetPen(wxPen(ResProv::GetDarkColour(kRoleWidgetOutline)));
    dc.DrawLine(0, half, sz.x, half);
}
