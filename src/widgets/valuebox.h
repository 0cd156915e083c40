// Edit controls with the program's commit discipline: while the user types,
// the field is yellow (the text is not applied yet); Enter or leaving the
// field commits it and turns the field white again.
#pragma once

#include <functional>
#include <memory>

#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "widgets/showntext.h"

// A single-line text control. Enter or focus loss calls OnValueCommitted;
// focus loss also hands the parent an Enter event at once, so parents see
// every commit the same way.
class ColorTextCtrl : public wxTextCtrl {
public:
    ColorTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                  const wxValidator& validator = wxDefaultValidator);

    // Called on every Enter and every focus loss, changed or not.
    virtual void OnValueCommitted() {}

    // A text set by the program is where the field's text rule (if any)
    // starts from.
    void ChangeValue(const wxString& value) override;

    bool IsPending() const { return m_pending; }
    // Shows a committed text: white field, no text event.
    void ShowCommitted(const wxString& text);
    // True for the Enter event a value box hands its parent on focus loss
    // (the user moved the focus elsewhere; the parent must not take it back).
    static bool IsFocusLossCommit(const wxCommandEvent& event)
    {
        return event.GetExtraLong() == kFocusLossMark;
    }

    static constexpr long kFocusLossMark = 0x464C;

private:
    void OnTextChanged(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void SetPending(bool pending);

    bool m_pending = false;
};

// The width a single-line text field needs to show `text` whole in its own
// font: the text and the toolkit's padding and frame on both sides.
int TextFieldWidthFor(const wxWindow& field, const wxString& text);
// The toolkit's padding and frame beside a field's text, both sides.
int TextFieldChromeWidth();

// Parses a typed number strictly ('.' decimal point, optional sign and
// exponent, nothing left over, finite). False when it is not one.
bool ParseTypedNumber(const wxString& text, double& out);

// The value box a fader or knob carries over its face, and the typing that
// goes through it:
// - a digit or sign typed on the control starts a typed value in the box;
// - Enter or leaving the box commits the text: a number is applied as a user
//   change; a text that is no number, or a value the control refused or
//   already had, gives the box the control's own text back. Enter hands the
//   focus back to the control; a commit because the user clicked elsewhere
//   leaves the focus there;
// - Escape drops the typing and shows the control's text again;
// - Tab out of the box moves on from the control, as Tab on it would.
// The control says how a typed value is applied and which text shows its
// value. It owns this object, which must not outlive it.
class ControlValueBox {
public:
    // Applies a typed value as a user change, showing the new value in the
    // box and on the control; true when the value changed.
    using Apply = std::function<bool(double)>;
    // The text that shows the control's value.
    using Text = std::function<wxString()>;

    ControlValueBox(wxWindow& owner, Apply apply, Text text);
    ControlValueBox(const ControlValueBox&) = delete;
    ControlValueBox& operator=(const ControlValueBox&) = delete;

    // Creates the box (numeric, centred, simple border) with the control's
    // text and connects the typing.
    ColorTextCtrl* Create(const wxRect& rect);
    ColorTextCtrl* Get() const { return m_box; }
    // A locked control takes no typing and has a disabled box; either way
    // the box shows the control's text anew.
    void SetLocked(bool locked);

private:
    void Connect(bool on);
    void OnChar(wxKeyEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void OnBoxKey(wxKeyEvent& event);
    void OnNavigation(wxNavigationKeyEvent& event);

    wxWindow& m_owner;
    Apply m_apply;
    Text m_text;
    ColorTextCtrl* m_box = nullptr;
    bool m_connected = false;
};

// A number field with spin arrows: an inner text control that shows the
// value, stepping with Up/Down (one increment) and Page Up/Down (ten), and a
// wxEVT_SPINCTRLDOUBLE event for every committed change. Typed text is
// taken over on Enter or focus loss; a text that is not a number gives the
// current value back. The toolkit's GTK spin control is native and offers no
// inner text control, so this one is built from a text control and two
// drawn arrows (held, they repeat).
class SpinCtrlDouble : public wxPanel, public ShowsTexts {
public:
    SpinCtrlDouble();
    ~SpinCtrlDouble() override;
    SpinCtrlDouble(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                   long style = wxSP_ARROW_KEYS, double min = 0, double max = 100, double initial = 0,
                   double inc = 1)
        : SpinCtrlDouble()
    {
        Create(parent, id, value, pos, size, style, min, max, initial, inc);
    }
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                const wxSize& size, long style, double min, double max, double initial, double inc);

    double GetValue() const { return m_value; }
    double GetMin() const { return m_min; }
    double GetMax() const { return m_max; }
    double GetIncrement() const { return m_increment; }
    unsigned GetDigits() const { return m_digits; }
    wxString GetTextValue() const { return m_text ? m_text->GetValue() : wxString(); }
    wxTextCtrl* GetText() const { return m_text; }

    // Sets the value (clamped, no event); the shown text follows. A value
    // that is not finite (or a text that is not a number) is refused.
    void SetValue(double value);
    void SetValue(const wxString& text);
    // Shows a value held elsewhere as it is, also beyond the range (no
    // event); the field's tooltip then gives its range. A step from there
    // moves toward the range and never further out; typed values are
    // clamped as ever.
    void ShowValue(double value);
    bool IsBeyondRange() const { return m_value < m_min || m_value > m_max; }
    // Refused (false, nothing changes) unless both ends are finite and
    // min <= max.
    bool SetRange(double min, double max);
    // Also sets the number of decimals shown to what the increment needs.
    // An increment that is not finite is refused (false).
    bool SetIncrement(double inc);
    // Ends a held arrow: its repeat stops. Losing the focus, disabling,
    // hiding and destroying the field end it this way.
    void EndGesture();

    bool Show(bool show = true) override;
    void SetDigits(unsigned digits);

    // The text the value is shown with.
    wxString Format(double value) const;
    // The field with the texts of both ends of the range.
    std::vector<ShownText> ShownTexts() const override;
    // The width that shows `text` whole in the field beside the arrows.
    int WidthFor(const wxString& text) const;

protected:
    wxSize DoGetBestSize() const override;
    // Called for the field's own Enable and for a parent's.
    void DoEnable(bool enable) override;

private:
    void OnChar(wxKeyEvent& event);
    void OnRepeat(class RepeatActionEvent& event);
    void OnTextKillFocus(wxFocusEvent& event);
    void OnText(wxCommandEvent& event);
    void OnArrowPress(wxMouseEvent& event);
    void OnArrowRelease(wxMouseEvent& event);
    void OnArrowPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    // Takes typed text over; true when the value or the shown text changed.
    bool SyncFromText();
    // Sets the value the way a step does (clamped to the range unless
    // `clamp` is false); true when value or text changed.
    bool DoSetValue(double value, bool clamp = true);
    void ShowRangeMark();
    double Fit(double target) const;
    void Step(double delta);
    void SendSpinEvent();
    void SetFieldColour(const wxColour& colour);
    void Layout2();

    static constexpr int kArrowsWidth = 16;
    wxTextCtrl* m_text = nullptr;
    wxWindow* m_spin = nullptr;  // the two arrows, drawn
    std::unique_ptr<class RepeatAction> m_up, m_down;
    double m_value = 0, m_min = 0, m_max = 100, m_increment = 1;
    unsigned m_digits = 0;
    bool m_edited = false;       // text typed since the value was last shown
    bool m_settingText = false;  // our own text changes are not typing
    bool m_rangeMarked = false;  // the tooltip tells the range
};
