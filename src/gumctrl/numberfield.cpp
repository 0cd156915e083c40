/*
 * A text field with optional spin arrows that edits either a 64-bit integer or a real number
 * without passing integers through a double. Each value is first brought to the field's kind by
 * ToKind, then limited by Clamp, then written to the text by Show. Setters stop there and send no
 * event, while typed text and steps go through ChangeByUser, which sends one when the value
 * differs. The limits are kept in the same kind as the value, so a change of kind converts all
 * three.
 */
#include "gumctrl/numberfield.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <wx/sizer.h>

#include "gum/numtext.h"

namespace gum {

namespace {

// The first double above the int64_t range. The largest int64_t has no exact double and would
// round up to this value, so upper bounds are tested with >= against it; the lower end, its
// negative, is exact and still fits.
constexpr double kTwo63 = 9223372036854775808.0;

// A double brought to a 64-bit integer: rounded, saturated at the ends.
int64_t ToInt64(double d)
{
    if (std::isnan(d))
        return 0;
    d = std::round(d);
    if (d >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (d < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

// Compares an integer with a double exactly.
int CompareMixed(int64_t i, double d)
{
    if (d >= kTwo63)
        return -1;
    if (d < -kTwo63)
        return 1;
    const double t = std::trunc(d);
    const auto ti = static_cast<int64_t>(t);
    if (i != ti)
        return i < ti ? -1 : 1;
    const double frac = d - t;
    return frac > 0 ? -1 : frac < 0 ? 1 : 0;
}

}  // namespace

bool ExactNumber::IsFinite() const
{
    return integer || std::isfinite(d);
}

// A total order across both kinds: NaN equals NaN and sorts above everything else, infinity
// included. The last line swaps the arguments of CompareMixed and so negates its result.
int Compare(const ExactNumber& a, const ExactNumber& b)
{
    if (a.integer && b.integer)
        return a.i < b.i ? -1 : a.i > b.i ? 1 : 0;
    if (!a.integer && !b.integer) {
        if (std::isnan(a.d) || std::isnan(b.d))
            return std::isnan(a.d) && std::isnan(b.d) ? 0 : (std::isnan(a.d) ? 1 : -1);
        return a.d < b.d ? -1 : a.d > b.d ? 1 : 0;
    }
    if (a.integer)
        return std::isnan(b.d) ? -1 : CompareMixed(a.i, b.d);
    return std::isnan(a.d) ? 1 : -CompareMixed(b.i, a.d);
}

NumberField::NumberField(wxWindow* parent, wxWindowID id, const wxSize& size, long style, double min,
                         double max, double initial, double inc)
    : wxPanel(parent, id, wxDefaultPosition, size, wxTAB_TRAVERSAL | wxNO_BORDER)
{
    long textStyle = wxTE_PROCESS_ENTER;
    if (style & wxALIGN_RIGHT)
        textStyle |= wxTE_RIGHT;
    m_text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, textStyle);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    if (style & wxSP_ARROW_KEYS) {
        m_spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
        // The button serves only as a pair of arrows. Each event is vetoed, so its position never
        // moves and it cannot run into an end of this range; the number itself lives in m_value.
        m_spin->SetRange(-1000, 1000);
        m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) {
            Step(1);
            e.Veto();
        });
        m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) {
            Step(-1);
            e.Veto();
        });
        m_text->Bind(wxEVT_KEY_DOWN, &NumberField::OnKey, this);
        sizer->Add(m_spin, 0, wxEXPAND);
    }
    SetSizer(sizer);
    m_text->Bind(wxEVT_TEXT_ENTER, &NumberField::OnEnter, this);
    m_text->Bind(wxEVT_KILL_FOCUS, &NumberField::OnKillFocus, this);
    m_increment = inc;
    // The range goes first, so that the initial value is clamped to the limits asked for.
    SetRange(min, max);
    SetValue(initial);
    if (size != wxDefaultSize)
        SetMinSize(wxSize(size.x, -1));
}

// The flags are set before the conversions because ToKind reads m_integer. Turning to integers
// rounds the limits for good: 0.4 to 9.6 becomes 0 to 10 and stays so after a switch back to
// reals.
void NumberField::SetKind(bool integer, bool single)
{
    m_integer = integer;
    m_single = single && !integer;
    m_min = ToKind(m_min);
    m_max = ToKind(m_max);
    m_value = Clamp(ToKind(m_value));
    Show(m_value);
}

void NumberField::SetDigits(unsigned digits)
{
    m_digits = digits;
    Show(m_value);
}

ExactNumber NumberField::ToKind(const ExactNumber& v) const
{
    if (m_integer)
        return v.integer ? v : ExactNumber::Int(ToInt64(v.d));
    return v.integer ? ExactNumber::Real(static_cast<double>(v.i)) : v;
}

// Expects a value already in the field's kind; clamping before rounding could let the result leave
// the limits. NaN sorts highest, so it ends at m_max unless that is NaN too.
ExactNumber NumberField::Clamp(const ExactNumber& v) const
{
    if (Compare(v, m_min) < 0)
        return m_min;
    if (Compare(v, m_max) > 0)
        return m_max;
    return v;
}

void NumberField::SetExact(const ExactNumber& value)
{
    m_value = Clamp(ToKind(value));
    Show(m_value);
}

// A reversed range is ignored and the old one stays, while equal limits are accepted and pin the
// value. The order is checked after conversion, and the current value is pulled into the new range
// without an event.
void NumberField::SetExactRange(const ExactNumber& min, const ExactNumber& max)
{
    const ExactNumber lo = ToKind(min), hi = ToKind(max);
    if (Compare(lo, hi) > 0)
        return;
    m_min = lo;
    m_max = hi;
    m_value = Clamp(m_value);
    Show(m_value);
}

wxString NumberField::Format(const ExactNumber& value) const
{
    if (value.integer)
        return detail::FormatInteger(value.i);
    const double d = value.d;
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    // The shortest text that reads back as the same number.
    char buf[64];
    // A single is formatted as a float, since 0.1f held in a double would otherwise print as
    // 0.10000000149011612.
    const auto res = m_single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(d))
                              : std::to_chars(buf, buf + sizeof buf, d);
    std::string text(buf, res.ptr);
    // The digits are a minimum: zeros are added but nothing is cut. With m_digits at 3, "2.5" has
    // one decimal and becomes "2.500", and "5" gets a point first and becomes "5.000". Text with
    // an exponent is left alone, as zeros after it would change the number.
    if (text.find_first_of("e") == std::string::npos && m_digits > 0) {
        std::size_t dot = text.find('.');
        if (dot == std::string::npos) {
            text += '.';
            dot = text.size() - 1;
        }
        const std::size_t decimals = text.size() - dot - 1;
        if (decimals < m_digits)
            text.append(m_digits - decimals, '0');
    }
    return wxString::FromAscii(text.c_str());
}

void NumberField::Show(const ExactNumber& v)
{
    // ChangeValue, unlike SetValue, sends no text event.
    m_text->ChangeValue(Format(v));
}

bool NumberField::ChangeByUser(const ExactNumber& v)
{
    const ExactNumber next = Clamp(ToKind(v));
    // Shown before the comparison, so the text is corrected even when the value stays: with a
    // maximum and value of 10, typing 50 puts back 10 and sends nothing.
    Show(next);
    if (next == m_value)
        return false;
    // Stored before the event, so a handler that reads the field sees the new value. The event
    // carries a double, which may round integers beyond 2^53; m_value keeps them exact.
    m_value = next;
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, GetId(), m_value.AsDouble());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
    return true;
}

bool NumberField::CommitText(const wxString& text)
{
    ExactNumber typed;
    int64_t i = 0;
    double d = 0;
    // Integers are parsed directly to keep all their digits. Text refused there is tried as a real
    // number and rounded by ToKind, so 2.6 in an integer field becomes 3.
    if (m_integer && detail::ParseInteger(text, i))
        typed = ExactNumber::Int(i);
    else if (detail::ParseDouble(text, d))
        typed = ExactNumber::Real(d);
    else {
        Show(m_value);  // not a number: the value again
        return false;
    }
    return ChangeByUser(typed);
}

void NumberField::Step(int direction)
{
    if (m_increment <= 0)
        return;
    if (m_integer) {
        // At least 1, because an increment such as 0.25 rounds to 0 and the arrows would do
        // nothing.
        const auto inc = std::max<int64_t>(1, ToInt64(m_increment));
        const int64_t v = m_value.i;
        const int64_t delta = direction * inc;
        constexpr int64_t top = std::numeric_limits<int64_t>::max(),
                          bottom = std::numeric_limits<int64_t>::min();
        // The room left is tested before adding, as signed overflow is undefined: 3 below the top
        // with a delta of 10 gives the top. ChangeByUser then applies the field's own limits.
        const int64_t next =
            delta > 0 ? (v > top - delta ? top : v + delta) : (v < bottom - delta ? bottom : v + delta);
        ChangeByUser(ExactNumber::Int(next));
    } else {
        ChangeByUser(ExactNumber::Real(m_value.d + direction * m_increment));
    }
}

void NumberField::OnEnter(wxCommandEvent&)
{
    CommitText(m_text->GetValue());
}

void NumberField::OnKillFocus(wxFocusEvent& event)
{
    CommitText(m_text->GetValue());
    // The native text control needs the focus event for its own handling, so it is passed on after
    // the commit.
    event.Skip();
}

void NumberField::OnKey(wxKeyEvent& event)
{
    // Handled keys are swallowed so the caret does not move as well; all others must be skipped or
    // typing would not reach the text control.
    switch (event.GetKeyCode()) {
    case WXK_UP: Step(1); break;
    case WXK_DOWN: Step(-1); break;
    case WXK_PAGEUP: Step(10); break;
    case WXK_PAGEDOWN: Step(-10); break;
    default: event.Skip(); break;
    }
}

}  // namespace gum
