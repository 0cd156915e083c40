/*
 * Moves values between the editing widgets and the properties they are bound to. On the way in,
 * RefreshValue() reads the property and shows it through the base class, so that showing a value
 * does not write it again. On the way out, a user or program change goes through Write(), whose
 * result decides whether the widget keeps the value, shows what the property kept instead, or
 * stays as it was. RefreshAccess() works out the access state, which toolkit controls turn into
 * flags and enabling and drawn controls into lock flags.
 */
#include "gumctrl/boundcontrols.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <wx/spinctrl.h>
#include <wx/tglbtn.h>

namespace {

// Hands an event about a refreshed control to its parent, as a user change
// of the control would reach it, without passing the control's own handlers.
void TellParent(wxWindow* control, wxEvent& event)
{
    // ProcessEvent() runs the parent's handlers before it returns, so the control must already
    // show its new value when this is called. A control without a parent tells nobody.
    if (wxWindow* parent = control->GetParent()) {
        event.SetEventObject(control);
        parent->GetEventHandler()->ProcessEvent(event);
    }
}

double Apply(const ValueTransform& transform, double value)
{
    // An empty transform passes the value through unchanged: control and property then share one
    // unit.
    return transform ? transform(value) : value;
}

// A refresh from the tree (a device report, another device selected) only
// marks the control: the toolkit paints all that changed in its next frame,
// instead of one synchronous paint per control inside the notification.
void MarkForRepaint(wxWindow* w)
{
    w->Refresh(false);
}

// Applies the access state to a drawn control's lock flags and marks it for
// repainting only when they changed: most device changes leave them as they
// were, and an unchanged control need not be drawn again.
void ApplyAccess(wxWindow* w, WidgetLocker& locker, const SecuredGumCtrl::Access& access)
{
    const uint8_t before = locker.flags;
    // The access state says "hidden" while the locker wants "shown", hence the negation.
    locker.ShowValue(!access.hidden);
    locker.SetLocked(access.locked);
    if (locker.flags != before)
        MarkForRepaint(w);
}

}  // namespace

// --- check box -------------------------------------------------------------

GumCheckBox::GumCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                         const wxSize& size, long style, const wxString& name)
    : CheckBox(parent, id, label, pos, size, style)
{
    // The base constructor is not given the name, so it is set afterwards.
    SetName(name);
    Bind(wxEVT_CHECKBOX, &GumCheckBox::OnCheckBox, this);
}

void GumCheckBox::RefreshValue()
{
    // While hidden, the property is not read and the box shows unchecked. The parent gets no event
    // from this refresh.
    bool value = false;
    if (!IsHiddenByAccess())
        Read(value);
    CheckBox::SetValue(value);
}

void GumCheckBox::RefreshAccess()
{
    m_access = ComputeAccess();
    // The flags are brought up to date before ShouldEnable() is asked, so that the base class gets
    // the combined answer of access and the pane's own wish.
    SetFlag(kHidden, m_access.hidden);
    SetFlag(kLocked, m_access.locked);
    CheckBox::Enable(ShouldEnable());
}

bool GumCheckBox::Enable(bool enable)
{
    // The pane's wish is kept in a flag of its own, so that a later RefreshAccess() can apply it
    // again once a lock ends.
    SetFlag(kEnabledByApp, enable);
    return CheckBox::Enable(ShouldEnable());
}

void GumCheckBox::OnCheckBox(wxCommandEvent& event)
{
    Write(GetValue());
    // Skipping lets the event travel on to the pane; without it the pane would not hear of the
    // click.
    event.Skip();
}

// --- combo box and choice ---------------------------------------------------

template <class List>
void GumItemList<List>::BindSelection()
{
    // Inherited constructors run no code of this template, so each derived constructor has to call
    // this; otherwise selections would not reach the property. The two toolkit lists send
    // different event types, chosen here at compile time.
    if constexpr (std::is_base_of_v<wxComboBox, List>)
        this->Bind(wxEVT_COMBOBOX, &GumItemList::OnSelected, this);
    else
        this->Bind(wxEVT_CHOICE, &GumItemList::OnSelected, this);
}

template <class List>
wxString GumItemList<List>::SelectedText() const
{
    // Only the combo box has a field text to ask for. The branch that does not apply is discarded,
    // so it need not compile for the other list.
    if constexpr (std::is_base_of_v<wxComboBox, List>)
        return this->GetValue();
    else
        return this->GetStringSelection();
}

template <class List>
void GumItemList<List>::RefreshValue()
{
    if (IsHiddenByAccess()) {
        // Item 0 is the empty item that RefreshAccess() inserted when the property became hidden.
        // The parent is not told of this selection.
        this->SetSelection(0);  // the empty placeholder
        return;
    }
    int value = 0;
    if (!Read(value))
        return;
    // A value with no item (a choice list shorter than the property's)
    // selects nothing rather than tripping the toolkit.
    this->SetSelection(value >= 0 && unsigned(value) < this->GetCount() ? value : wxNOT_FOUND);
    // The toolkit's SetSelection() sends no event, so one is built by hand. It goes straight to
    // the parent because OnSelected() would write the value just read back to the property. A
    // stored 7 in a list of 5 items arrives there as -1.
    wxCommandEvent event(std::is_base_of_v<wxComboBox, List> ? wxEVT_COMBOBOX : wxEVT_CHOICE, this->GetId());
    event.SetString(SelectedText());
    event.SetInt(this->GetSelection());
    TellParent(this, event);
}

template <class List>
void GumItemList<List>::RefreshAccess()
{
    m_access = ComputeAccess();
    SetFlag(kLocked, m_access.locked);
    List::Enable(ShouldEnable());
    // The flag still holds the old state here and must not be set earlier: the difference between
    // old and new is what makes the placeholder come or go exactly once. Setting the flag first
    // would skip both the insertion and the deletion. The count test covers a list that was
    // emptied in the meantime.
    if (m_access.hidden != IsHiddenByAccess()) {
        SetFlag(kHidden, m_access.hidden);
        if (m_access.hidden)
            this->Insert(wxString(), 0);
        else if (this->GetCount() > 0)
            this->Delete(0);
    }
}

template <class List>
bool GumItemList<List>::Enable(bool enable)
{
    SetFlag(kEnabledByApp, enable);
    return List::Enable(ShouldEnable());
}

template <class List>
void GumItemList<List>::OnSelected(wxCommandEvent& event)
{
    // While the placeholder is in the list, every real item sits one place further down (value 2
    // at index 3), so an index must not be written then. After a clamped write the selection and
    // the event are both corrected, since the same event object goes on to the pane.
    if (!IsHiddenByAccess() && Write(this->GetSelection()) == WriteResult::kClamped) {
        int value = 0;
        if (Read(value) && value >= 0 && unsigned(value) < this->GetCount()) {
            this->SetSelection(value);
            event.SetInt(value);
            event.SetString(SelectedText());
        }
    }
    event.Skip();
}

// The member bodies live in this file and the header declares these instantiations extern, so a
// further list type needs its own line here.
template class GumItemList<wxComboBox>;
template class GumItemList<wxChoice>;

GumComboBox::GumComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, int n, const wxString choices[], long style,
                         const wxString& name)
    : GumItemList(parent, id, value, pos, size, n, choices, style, wxDefaultValidator, name)
{
    BindSelection();
}

GumComboBox::GumComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, const wxArrayString& choices, long style, const wxString& name)
    : GumItemList(parent, id, value, pos, size, choices, style, wxDefaultValidator, name)
{
    BindSelection();
}

GumChoice::GumChoice(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                     const wxArrayString& choices, const wxString& name)
    : GumItemList(parent, id, pos, size, choices, 0, wxDefaultValidator, name)
{
    BindSelection();
}

// --- text field ------------------------------------------------------------

GumTextCtrl::GumTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                         const wxSize& size, long style)
    : ColorTextCtrl(parent, id, value, pos, size, style)
{
    Bind(wxEVT_KEY_DOWN, &GumTextCtrl::OnKeyDown, this);
}

void GumTextCtrl::RefreshValue()
{
    wxString text;
    // A hidden property and a failed read look alike: both give an empty field.
    if (!IsHiddenByAccess() && !Read(text))
        text.clear();
    ShowCommitted(text);
}

void GumTextCtrl::RefreshAccess()
{
    m_access = ComputeAccess();
    SetFlag(kHidden, m_access.hidden);
    SetFlag(kLocked, m_access.locked);
    ColorTextCtrl::Enable(ShouldEnable());
    // The text depends on the hidden flag: it has to vanish when reading is withdrawn and come
    // back when it is granted. This call must therefore follow the flag updates.
    RefreshValue();
}

bool GumTextCtrl::Enable(bool enable)
{
    SetFlag(kEnabledByApp, enable);
    return ColorTextCtrl::Enable(ShouldEnable());
}

void GumTextCtrl::OnValueCommitted()
{
    if (IsLockedByAccess())
        return;
    // Reading the property back, rather than correcting the text here, makes the field show what
    // was really kept.
    if (Write(GetValue()) == WriteResult::kClamped)
        RefreshValue();
}

void GumTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // Every other key must be skipped, or the toolkit would not turn it into typed text. Escape
    // ends here.
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    RefreshValue();
    SetInsertionPointEnd();
}

// --- spin field ------------------------------------------------------------

GumSpinCtrlDouble::GumSpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxString& value,
                                     const wxPoint& pos, const wxSize& size, long style, double min,
                                     double max, double initial, double inc)
{
    // The base is default-constructed, so Create() has to come before the text field can be asked
    // for. Escape is bound on that inner field because it has the keyboard focus while typing, and
    // key events do not travel up to the parent window.
    Create(parent, id, value, pos, size, style, min, max, initial, inc);
    Bind(wxEVT_SPINCTRLDOUBLE, &GumSpinCtrlDouble::OnSpin, this);
    if (GetText())
        GetText()->Bind(wxEVT_KEY_DOWN, &GumSpinCtrlDouble::OnTextKey, this);
}

void GumSpinCtrlDouble::SetTransforms(ValueTransform toProperty, ValueTransform fromProperty)
{
    // The two functions must be inverses of each other: if one multiplies by 1000 and the other
    // divides by 1000, a shown 2.5 is written as 2500 and read back as 2.5. The shown value is not
    // recomputed here; they take effect with the next read or write.
    m_toProperty = std::move(toProperty);
    m_fromProperty = std::move(fromProperty);
}

void GumSpinCtrlDouble::ShowStored(bool tellParent)
{
    if (IsHiddenByAccess()) {
        // ChangeValue() empties the text without sending a text event.
        if (GetText())
            GetText()->ChangeValue(wxString());
        return;
    }
    double value = 0;
    if (!Read(value))
        return;
    // As stored, also beyond the field's own range: a clamped text would
    // show another value, and a step from it would write that one.
    SpinCtrlDouble::ShowValue(Apply(m_fromProperty, value));
    // The field shows the stored value on white again (a changed text
    // repaints itself; only a changed colour needs the field marked).
    if (GetText() && GetText()->SetBackgroundColour(*wxWHITE))
        GetText()->Refresh();
    if (tellParent) {
        // The event carries the field's own value, in the field's unit and not the property's.
        // OnSpin() is bypassed, so nothing is written back.
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, GetId(), GetValue());
        TellParent(this, event);
    }
}

void GumSpinCtrlDouble::RefreshValue()
{
    ShowStored(true);
}

void GumSpinCtrlDouble::RefreshAccess()
{
    m_access = ComputeAccess();
    SetFlag(kHidden, m_access.hidden);
    SetFlag(kLocked, m_access.locked);
    SpinCtrlDouble::Enable(ShouldEnable());
}

bool GumSpinCtrlDouble::Enable(bool enable)
{
    SetFlag(kEnabledByApp, enable);
    return SpinCtrlDouble::Enable(ShouldEnable());
}

void GumSpinCtrlDouble::SetValue(double value)
{
    // NaN and infinities are dropped before they can reach the transform or the property.
    if (!std::isfinite(value))
        return;
    const WriteResult result = Write(Apply(m_toProperty, value));
    // The qualified call sets only the widget; an unqualified one would call this method again. A
    // refused write matches neither branch and leaves the field alone.
    if (result == WriteResult::kStored)
        SpinCtrlDouble::SetValue(value);
    else if (result == WriteResult::kClamped)
        ShowStored(false);
}

void GumSpinCtrlDouble::OnSpin(wxSpinDoubleEvent& event)
{
    // ShowStored() gets false because the event itself goes on to the parent, which would
    // otherwise hear of the change twice. It must run before GetValue(), so that the event leaves
    // with the stored value.
    if (!IsLockedByAccess() && Write(Apply(m_toProperty, event.GetValue())) == WriteResult::kClamped) {
        ShowStored(false);
        event.SetValue(GetValue());
    }
    event.Skip();
}

void GumSpinCtrlDouble::OnTextKey(wxKeyEvent& event)
{
    if (event.GetKeyCode() != WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Restoring goes through RefreshValue(), so the parent is also told of the value shown again.
    RefreshValue();
}

// --- rotary ----------------------------------------------------------------

void GumRotary::SetTransforms(ValueTransform toProperty, ValueTransform fromProperty)
{
    m_toProperty = std::move(toProperty);
    m_fromProperty = std::move(fromProperty);
}

void GumRotary::SetValue(double value, bool notify)
{
    if (!std::isfinite(value))
        return;
    const WriteResult result = Write(Apply(m_toProperty, value));
    if (result == WriteResult::kStored)
        Rotary::SetValue(value, notify);
    else if (result == WriteResult::kClamped)
        ShowStored(notify);
}

bool GumRotary::CommitValue(double value)
{
    if (!std::isfinite(value))
        return false;
    // False tells the caller not to move the knob to the requested value. In the clamped case the
    // knob has already been put on the stored value, and answering true would let the request
    // overwrite it.
    switch (Write(Apply(m_toProperty, value))) {
    case WriteResult::kStored: return true;
    case WriteResult::kClamped:
        // The knob shows what the property kept, not what was asked.
        ShowStored(true);
        return false;
    case WriteResult::kRefused: break;
    }
    return false;
}

void GumRotary::ShowStored(bool notify)
{
    // The fallback is fetched again after a failed read, so it does not depend on what the read
    // left in the variable. It is already in the knob's unit and is not transformed.
    double value = GetMid();
    if (Read(value))
        value = Apply(m_fromProperty, value);
    else
        value = GetMid();
    // The base setter is named explicitly: the override would write the value just read back to
    // the property.
    Rotary::SetValue(value, notify);
}

void GumRotary::RefreshValue()
{
    // A refresh during a drag would pull the knob away from the mouse. It is dropped, not
    // postponed: nothing here repeats it when the drag ends.
    if (IsDragging())
        return;
    ShowStored(true);
}

void GumRotary::RefreshAccess()
{
    m_access = ComputeAccess();
    // The control is passed twice, once as the window to repaint and once as the holder of its
    // lock flags.
    ApplyAccess(this, *this, m_access);
}

// --- vertical fader --------------------------------------------------------

void GumVertFader::SetValue(double value)
{
    if (!std::isfinite(value))
        return;
    // The finite test has to come first, since clamping lets NaN through. With a range of 0 to 10,
    // a request for 12 is written as 10.
    value = std::clamp(value, GetMin(), GetMax());
    const WriteResult result = Write(value);
    if (result == WriteResult::kRefused)
        return;
    if (result == WriteResult::kClamped)
        Read(value);
    VertFader::SetValue(value);
}

bool GumVertFader::SetValueAndNotify(double value)
{
    if (!std::isfinite(value))
        return false;
    // What is written is what the fader will show.
    value = std::clamp(value, GetMin(), GetMax());
    const WriteResult result = Write(value);
    if (result == WriteResult::kRefused)
        return false;
    // The read replaces the requested value with the one the property kept, so that the base class
    // shows and reports that one.
    if (result == WriteResult::kClamped)
        Read(value);
    return VertFader::SetValueAndNotify(value);
}

void GumVertFader::RefreshValue()
{
    if (IsDragging())
        return;
    // The fader falls back to its default when the read fails, where the rotary uses its middle.
    double value = GetDefault();
    if (!Read(value))
        value = GetDefault();
    // The fader's own setters are avoided here because they would write the value back to the
    // property.
    if (StoreAndNotify(value))
        MarkForRepaint(this);
}

void GumVertFader::RefreshAccess()
{
    m_access = ComputeAccess();
    ApplyAccess(this, *this, m_access);
}

// --- horizontal fader ------------------------------------------------------

void GumHorizFader::SetTransforms(ValueTransform toProperty, ValueTransform fromProperty)
{
    m_toProperty = std::move(toProperty);
    m_fromProperty = std::move(fromProperty);
}

double GumHorizFader::StoredValue() const
{
    double value = 0;
    if (!Read(value))
        return GetDefault();
    // Only a value that was read is converted; the default is already in the fader's unit.
    return Apply(m_fromProperty, value);
}

void GumHorizFader::SetValue(double value)
{
    if (!std::isfinite(value))
        return;
    // The limits are in the fader's unit, so clamping comes before the transform. With a range of
    // 0 to 10 and a transform that doubles, 12 becomes 10 and 20 is written.
    value = std::clamp(value, GetMin(), GetMax());
    const WriteResult result = Write(Apply(m_toProperty, value));
    if (result == WriteResult::kRefused)
        return;
    HorizFader::SetValue(result == WriteResult::kClamped ? StoredValue() : value);
}

// The current value widens the allowed range. With a range of 0 to 10 and a stored 15 the limits
// become 0 and 15: a step down to 14 is written as 14 instead of jumping to 10, while 16 is held
// at 15.
bool GumHorizFader::SetValueAndNotify(double value)
{
    if (!std::isfinite(value))
        return false;
    // Within the range, or toward it from a stored value beyond it.
    value = std::clamp(value, std::min(GetMin(), GetValue()), std::max(GetMax(), GetValue()));
    const WriteResult result = Write(Apply(m_toProperty, value));
    if (result == WriteResult::kRefused)
        return false;
    if (result == WriteResult::kClamped)
        value = StoredValue();
    // The property may have clamped the request back to the value already shown. Nothing changed
    // for the user then, so no change is reported.
    if (value == GetValue())
        return false;
    return HorizFader::SetValueAndNotify(value);
}

void GumHorizFader::RefreshValue()
{
    if (IsDragging())
        return;
    // As stored, also beyond the fader's range: its box shows the value and
    // a step from it starts there.
    const double value = StoredValue();
    if (value == GetValue())
        return;
    HorizFader::ShowStoredValue(value);
    MarkForRepaint(this);
}

void GumHorizFader::RefreshAccess()
{
    m_access = ComputeAccess();
    ApplyAccess(this, *this, m_access);
}

// --- segmented buttons -----------------------------------------------------

GumSegmentedButtons::GumSegmentedButtons(wxWindow* parent, wxWindowID id, const wxString* labels,
                                         size_t count)
    : SegmentedButtons(parent, id, labels, count)
{
    Bind(wxEVT_COMBOBOX, &GumSegmentedButtons::OnButton, this);
}

bool GumSegmentedButtons::ShowStored()
{
    int value = 0;
    if (!Read(value))
        return false;
    // With three segments, a stored 2 selects the last one and a stored 5 gives -1, no selection.
    const int shown = value >= 0 && size_t(value) < labels.size() ? value : -1;
    if (shown != selection) {
        selection = shown;
        MarkForRepaint(this);
    }
    // True means that the value was read, not that the selection changed; RefreshValue() therefore
    // tells the parent even when the same segment stays selected.
    return true;
}

void GumSegmentedButtons::RefreshValue()
{
    if (!ShowStored())
        return;
    wxCommandEvent event(wxEVT_COMBOBOX, GetId());
    event.SetInt(selection);
    TellParent(this, event);
}

void GumSegmentedButtons::RefreshAccess()
{
    m_access = ComputeAccess();
    ApplyAccess(this, *this, m_access);
}

void GumSegmentedButtons::OnButton(wxCommandEvent& event)
{
    // The widget has already changed its selection, so that member is written, not the event's
    // number. The order of the tests matters: a locked control writes nothing, and the stored
    // value is read back only after a clamped write.
    if (!IsLocked() && Write(selection) == WriteResult::kClamped && ShowStored())
        event.SetInt(selection);
    event.Skip();
}

// --- colour toggle button ----------------------------------------------------

void GumColourToggleButton::SetValue(bool on)
{
    // For a two-state value a clamped write counts as taken.
    if (Write(on) != WriteResult::kRefused)
        value = on;
}

void GumColourToggleButton::RefreshValue()
{
    bool on = false;
    if (!Read(on))
        return;
    if (on != value) {
        value = on;
        MarkForRepaint(this);
    }
    wxCommandEvent event(wxEVT_TOGGLEBUTTON, GetId());
    // On is sent as -1, not 1, so handlers should test for non-zero.
    event.SetInt(on ? -1 : 0);
    TellParent(this, event);
}

void GumColourToggleButton::RefreshAccess()
{
    m_access = ComputeAccess();
    ApplyAccess(this, *this, m_access);
}

// --- static text -------------------------------------------------------------

void GumStaticText::RefreshValue()
{
    // GetLabel() returns the label with its "&" doubled, so the property's text is escaped before
    // the two are compared. "R&B" is held as "R&&B"; comparing it raw would find a difference at
    // every refresh.
    wxString text;
    if (!Read(text))
        text.clear();
    // The property's text as it is: an "&" is no mnemonic here. The same
    // text again (another device with the same label) leaves the label
    // alone: setting it measures the text and resizes the control.
    if (GetLabel() != wxControl::EscapeMnemonics(text))
        SetLabelText(text);
}
