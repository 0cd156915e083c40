// Locale-independent number text used by the property classes: "." is the
// decimal separator whatever the process locale, and the grammar is strict.
#pragma once

#include <cstdint>
#include <wx/string.h>

namespace gum::detail {

// One decimal floating-point number: optional leading white space, optional
// sign, digits with an optional "." (at least one digit), optional exponent.
// Nothing may follow. "nan", "inf", hexadecimal forms and numbers beyond the
// range of a double are refused.
bool ParseDouble(const wxString& text, double& out);
// One base-10 integer: optional leading white space, optional sign, digits,
// nothing after, within the signed 64-bit range.
bool ParseInteger(const wxString& text, int64_t& out);

wxString FormatInteger(int64_t value);
// Fixed notation with the given number of decimals; "inf", "-inf", "nan" for
// the special values.
wxString FormatFixed(double value, int decimals);

}  // namespace gum::detail
