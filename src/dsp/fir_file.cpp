#include "dsp/fir_file.h"

#include <wx/ffile.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace {

// A number token longer than this is not a coefficient.
constexpr std::size_t kMaxTokenLength = 256;

bool IsBlank(char32_t ch)
{
    return ch == ' ' || ch == '\t' || ch == '\v' || ch == '\f';
}

// Decimal exponent m of a decimal number text (its value is 0.d... * 10^m):
// tells whether a value out of range overflowed (m > 0) or underflowed.
long DecimalMagnitude(const std::string& t)
{
    std::string digits;
    long intDigits = -1;
    std::size_t i = 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.')
            intDigits = static_cast<long>(digits.size());
        else
            digits.push_back(t[i]);
    }
    if (intDigits < 0)
        intDigits = static_cast<long>(digits.size());
    const std::size_t lead = digits.find_first_not_of('0');
    if (lead == std::string::npos)
        return -1;
    long exponent = 0;
    bool negative = false;
    if (++i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    for (; i < t.size(); ++i)
        exponent = std::min(exponent * 10 + (t[i] - '0'), 100000L);
    return intDigits - static_cast<long>(lead) + (negative ? -exponent : exponent);
}

enum class NumberResult { Ok, Invalid, NotFinite };

// One number in the usual decimal form (optional sign, digits with optional
// point and fraction, optional exponent) or inf, infinity, nan in any case.
NumberResult ParseNumber(const std::string& token, float& value)
{
    std::size_t start = 0;
    bool negative = false;
    if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
        negative = token[0] == '-';
        start = 1;
    }
    const char* first = token.data() + start;
    const char* last = token.data() + token.size();
    if (first == last || *first == '+' || *first == '-')
        return NumberResult::Invalid;
    double d = 0.0;
    const auto [ptr, ec] = std::from_chars(first, last, d, std::chars_format::general);
    if (ptr != last)
        return NumberResult::Invalid;
    if (ec == std::errc::result_out_of_range) {
        if (DecimalMagnitude(std::string(first, last)) > 0)
            return NumberResult::NotFinite;
        d = 0.0;
    } else if (ec != std::errc()) {
        return NumberResult::Invalid;
    }
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX)
        return NumberResult::NotFinite;
    value = static_cast<float>(negative ? -d : d);
    return NumberResult::Ok;
}

}  // namespace

bool FirTextReader::DetectEncoding(bool final)
{
    if (m_encoding != Encoding::Undecided)
        return true;
    const auto& b = m_pending;
    auto starts = [&](std::initializer_list<std::uint8_t> mark) {
        if (b.size() < mark.size())
            return false;
        std::size_t i = 0;
        for (auto m : mark)
            if (b[i++] != m)
                return false;
        return true;
    };
    if (b.size() < 4 && !final) {
        // Too few bytes to tell UTF-32 from UTF-16 (FF FE 00 00) or to see a
        // whole mark; wait for more unless the start already rules them out.
        const bool maybeMark = b.empty() || b[0] == 0xEF || b[0] == 0xFF || b[0] == 0xFE || b[0] == 0x00;
        if (maybeMark)
            return false;
    }
    std::size_t skip = 0;
    if (starts({0xEF, 0xBB, 0xBF})) {
        m_encoding = Encoding::Utf8;
        skip = 3;
    } else if (starts({0xFF, 0xFE, 0x00, 0x00})) {
        m_encoding = Encoding::Utf32LE;
        skip = 4;
    } else if (starts({0x00, 0x00, 0xFE, 0xFF})) {
        m_encoding = Encoding::Utf32BE;
        skip = 4;
    } else if (starts({0xFF, 0xFE})) {
        m_encoding = Encoding::Utf16LE;
        skip = 2;
    } else if (starts({0xFE, 0xFF})) {
        m_encoding = Encoding::Utf16BE;
        skip = 2;
    } else {
        m_encoding = Encoding::Utf8;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(skip));
    return true;
}

// Turns the complete code units among the pending bytes into characters. Only
// ASCII can form a number, so every other unit becomes a character that fails
// the parse; an incomplete unit at the end of the text is a read error.
void FirTextReader::DecodePending(bool final)
{
    if (!DetectEncoding(final))
        return;
    std::size_t unit = 1;
    if (m_encoding == Encoding::Utf16LE || m_encoding == Encoding::Utf16BE)
        unit = 2;
    else if (m_encoding == Encoding::Utf32LE || m_encoding == Encoding::Utf32BE)
        unit = 4;
    const std::size_t whole = m_pending.size() - m_pending.size() % unit;
    for (std::size_t i = 0; i < whole && m_status == Status::Ok; i += unit) {
        const std::uint8_t* p = &m_pending[i];
        char32_t ch = 0;
        switch (m_encoding) {
        case Encoding::Utf16LE: ch = p[0] | (p[1] << 8); break;
        case Encoding::Utf16BE: ch = (p[0] << 8) | p[1]; break;
        case Encoding::Utf32LE: ch = p[0] | (p[1] << 8) | (p[2] << 16) | (char32_t(p[3]) << 24); break;
        case Encoding::Utf32BE: ch = (char32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; break;
        default: ch = p[0]; break;
        }
        Char(ch);
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(whole));
    if (final && !m_pending.empty())
        Fail(Status::ReadError);
}

void FirTextReader::Char(char32_t ch)
{
    if (ch == '\r') {
        EndLine();
        m_lastWasCR = true;
        return;
    }
    if (ch == '\n') {
        if (!m_lastWasCR)
            EndLine();
        m_lastWasCR = false;
        return;
    }
    m_lastWasCR = false;
    if (IsBlank(ch)) {
        if (!m_token.empty())
            m_afterToken = true;
        return;
    }
    // A second item on a line, anything but ASCII, an endless token.
    if (m_afterToken || ch >= 0x80 || ch == 0 || m_token.size() >= kMaxTokenLength) {
        Fail(Status::ParseError);
        return;
    }
    m_token.push_back(static_cast<char>(ch));
}

void FirTextReader::EndLine()
{
    if (m_token.empty())
        ++m_blankLines;
    else
        EndToken();
}

void FirTextReader::EndToken()
{
    // Empty lines are allowed only after the last number.
    if (m_blankLines > 0) {
        Fail(Status::ParseError);
        return;
    }
    float value = 0.0f;
    switch (ParseNumber(m_token, value)) {
    case NumberResult::Invalid: Fail(Status::ParseError); return;
    case NumberResult::NotFinite: Fail(Status::NotFinite); return;
    case NumberResult::Ok: break;
    }
    if (m_taps.size() >= kMaxFirTaps) {
        Fail(Status::TooManyTaps);
        return;
    }
    m_taps.push_back(value);
    m_token.clear();
    m_afterToken = false;
}

bool FirTextReader::Feed(const std::uint8_t* data, std::size_t size)
{
    if (m_status != Status::Ok)
        return false;
    // Decode in slices so the pending bytes stay small whatever the piece size.
    constexpr std::size_t kSlice = 4096;
    for (std::size_t off = 0; off < size && m_status == Status::Ok; off += kSlice) {
        const std::size_t n = std::min(kSlice, size - off);
        m_pending.insert(m_pending.end(), data + off, data + off + n);
        DecodePending(false);
    }
    return m_status == Status::Ok;
}

FirTextReader::Status FirTextReader::Finish(std::vector<float>& taps)
{
    if (m_status == Status::Ok)
        DecodePending(true);
    if (m_status == Status::Ok && !m_token.empty())
        EndToken();
    if (m_status == Status::Ok && m_taps.empty())
        Fail(Status::ParseError);
    if (m_status == Status::Ok)
        taps = std::move(m_taps);
    return m_status;
}

wxString FirTextReader::Message(Status status)
{
    switch (status) {
    case Status::Ok: return wxString();
    case Status::ReadError: return "failed to read the file";
    case Status::ParseError: return "failed to parse the file";
    case Status::NotFinite: return "the file holds a coefficient that is not a finite number";
    case Status::TooManyTaps:
        return wxString::Format("the file holds more than %zu coefficients", kMaxFirTaps);
    }
    return "failed to read the file";
}

bool LoadFirCoefficients(const wxString& path, std::vector<float>& coefficients, wxString& error)
{
    // Binary mode: the reader handles CR and LF itself, and text mode would
    // alter the bytes of UTF-16 text on some systems.
    wxFFile file(path, "rb");
    if (!file.IsOpened()) {
        error = "failed to open the file";
        return false;
    }
    FirTextReader reader;
    std::array<std::uint8_t, 65536> buffer;
    while (!file.Eof()) {
        const std::size_t n = file.Read(buffer.data(), buffer.size());
        if (file.Error()) {
            error = FirTextReader::Message(FirTextReader::Status::ReadError);
            return false;
        }
        if (n == 0)
            break;
        if (!reader.Feed(buffer.data(), n))
            break;  // the outcome is known; the rest of the file is not read
    }
    std::vector<float> taps;
    const FirTextReader::Status status = reader.Finish(taps);
    if (status != FirTextReader::Status::Ok) {
        error = FirTextReader::Message(status);
        return false;
    }
    coefficients.insert(coefficients.end(), taps.begin(), taps.end());
    return true;
}
