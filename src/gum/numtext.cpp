/*
 * Converts between numbers and text with from_chars and to_chars, which ignore the locale. Both
 * parsers copy the text to ASCII without its leading white space, check by hand what from_chars
 * treats differently, and then require it to consume the whole rest. `out` is written only on
 * success.
 */
#include "gum/numtext.h"

#include <charconv>
#include <string>

namespace gum::detail {
namespace {

bool IsSpace(wxUniChar c)
{
    const auto v = c.GetValue();
    return v == ' ' || v == '\t' || v == '\n' || v == '\v' || v == '\f' || v == '\r';
}
bool IsDigit(wxUniChar c)
{
    return c.GetValue() >= '0' && c.GetValue() <= '9';
}

// Copies the text after leading white space into plain ASCII; false when a
// character that cannot belong to a number is met.
bool ToAscii(const wxString& text, std::string& out)
{
    std::size_t i = 0;
    while (i < text.length() && IsSpace(text[i]))
        ++i;
    out.clear();
    for (; i < text.length(); ++i) {
        const auto v = text[i].GetValue();
        if (v >= 128)
            return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

}  // namespace

bool ParseDouble(const wxString& text, double& out)
{
    std::string s;
    if (!ToAscii(text, s))
        return false;
    std::size_t i = 0;
    const std::size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    // from_chars accepts no "+", so it starts after the sign, which is applied at the end.
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && IsDigit(s[i]))
            ++i, ++digits;
    }
    // Digits on both sides of the point are counted together: "5." and ".5" pass, while ".", "nan"
    // and "inf" stop here.
    if (digits == 0)
        return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t expDigits = 0;
        while (i < n && IsDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
    }
    if (i != n)
        return false;
    double value = 0;
    const auto res = std::from_chars(s.data() + numberStart, s.data() + n, value, std::chars_format::general);
    // A value such as 1e400 has valid grammar and is refused only here, through the error code.
    if (res.ec != std::errc() || res.ptr != s.data() + n)
        return false;
    out = negative ? -value : value;
    return true;
}

bool ParseInteger(const wxString& text, int64_t& out)
{
    std::string s;
    if (!ToAscii(text, s))
        return false;
    std::size_t start = 0;
    if (!s.empty() && s[0] == '+')
        start = 1;  // from_chars takes "-" only
    // After skipping "+", from_chars would read "+-5" as -5.
    if (start < s.size() && s[start] == '-' && start == 1)
        return false;
    if (start >= s.size())
        return false;
    int64_t value = 0;
    const auto res = std::from_chars(s.data() + start, s.data() + s.size(), value, 10);
    // "12.5" converts to 12 but leaves the pointer at the ".", so it is refused.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size())
        return false;
    out = value;
    return true;
}

wxString FormatInteger(int64_t value)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return wxString::FromAscii(buf, static_cast<std::size_t>(res.ptr - buf));
}

wxString FormatFixed(double value, int decimals)
{
    // The largest double has 309 digits before the point, so with sign and point at least 89
    // decimals fit; a result that does not fit gives an empty string.
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return wxString();
    return wxString::FromAscii(buf, static_cast<std::size_t>(res.ptr - buf));
}

}  // namespace gum::detail
