// A number field with spin arrows that keeps its value exactly: a 64-bit
// integer stays an integer (never passes through a double), and a floating
// value is shown with every digit it needs to be read back unchanged (at
// least the set number of decimals). Typed text is taken over on Enter or
// when the field loses the focus; text that is no number gives the value
// back. Every change the user makes (typing, arrows, arrow keys) sends a
// wxEVT_SPINCTRLDOUBLE event, values set by the program send none.
#pragma once

#include <cstdint>

#include <wx/panel.h>
#include <wx/spinbutt.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace gum {

// A 64-bit integer or a double.
struct ExactNumber {
    bool integer = false;
    int64_t i = 0;
    double d = 0;

    static ExactNumber Int(int64_t v) { return {true, v, 0}; }
    static ExactNumber Real(double v) { return {false, 0, v}; }
    double AsDouble() const { return integer ? static_cast<double>(i) : d; }
    bool IsFinite() const;
};
// Exact comparison (-1, 0, 1) of two numbers of any kind; NaN compares equal
// only to NaN.
int Compare(const ExactNumber& a, const ExactNumber& b);
inline bool operator==(const ExactNumber& a, const ExactNumber& b)
{
    return Compare(a, b) == 0;
}

class NumberField : public wxPanel {
public:
    NumberField(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize,
                long style = wxSP_ARROW_KEYS, double min = 0, double max = 100, double initial = 0,
                double inc = 1);

    // Integer fields hold 64-bit integers; floating fields doubles, shown as
    // 32-bit floats when `single` is set. Switching keeps the value (rounded).
    void SetKind(bool integer, bool single = false);
    bool IsInteger() const { return m_integer; }

    // wxSpinCtrlDouble's interface.
    double GetValue() const { return m_value.AsDouble(); }
    double GetMin() const { return m_min.AsDouble(); }
    double GetMax() const { return m_max.AsDouble(); }
    double GetIncrement() const { return m_increment; }
    unsigned GetDigits() const { return m_digits; }
    void SetValue(double value) { SetExact(ExactNumber::Real(value)); }
    void SetRange(double min, double max) { SetExactRange(ExactNumber::Real(min), ExactNumber::Real(max)); }
    void SetIncrement(double inc) { m_increment = inc; }
    void SetDigits(unsigned digits);

    // The exact forms. A value is brought to the field's kind and clamped
    // into the range; a range whose ends are reversed is refused.
    const ExactNumber& GetExact() const { return m_value; }
    const ExactNumber& GetExactMin() const { return m_min; }
    const ExactNumber& GetExactMax() const { return m_max; }
    void SetExact(const ExactNumber& value);
    void SetExactRange(const ExactNumber& min, const ExactNumber& max);

    wxString GetTextValue() const { return m_text->GetValue(); }
    wxTextCtrl* GetText() const { return m_text; }
    // The text a value is shown with.
    wxString Format(const ExactNumber& value) const;
    // Takes text over as if typed and committed by the user; true when the
    // value changed (an event was sent).
    bool CommitText(const wxString& text);

private:
    ExactNumber ToKind(const ExactNumber& v) const;
    ExactNumber Clamp(const ExactNumber& v) const;
    void Show(const ExactNumber& v);
    bool ChangeByUser(const ExactNumber& v);
    void Step(int direction);
    void OnEnter(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnKey(wxKeyEvent& event);

    wxTextCtrl* m_text = nullptr;
    wxSpinButton* m_spin = nullptr;
    ExactNumber m_value = ExactNumber::Real(0);
    ExactNumber m_min = ExactNumber::Real(0);
    ExactNumber m_max = ExactNumber::Real(100);
    double m_increment = 1;
    unsigned m_digits = 0;
    bool m_integer = false;
    bool m_single = false;
};

}  // namespace gum
