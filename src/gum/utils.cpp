#include "gum/utils.h"

#include "platform/filetime.h"
#include "platform/fonts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <system_error>
#include <vector>

uint8_t Crc8(const void* data, size_t length)
{
    if (data == nullptr || length == 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    unsigned c = 0;
    for (size_t i = 0; i < length; ++i) {
        c ^= bytes[i];
        c = (c & 0x80) ? ((c << 1) ^ 0x31) & 0xFF : (c << 1) & 0xFF;
    }
    return static_cast<uint8_t>(c);
}

namespace {
const int kSampleRates[] = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr int kSampleRateCount = 6;
}  // namespace

float LevelToDbfs(float level)
{
    // 1.1920928955078125e-07 is 2^-23: one over the 24-bit full scale.
    const float a = static_cast<float>(20.0 * std::log10(level * 1.1920928955078125e-07));
    return a > 0.0f ? 0.0f : a;
}

int SampleRateFromIndex(int index)
{
    return index >= 0 && index < kSampleRateCount ? kSampleRates[index] : 96000;
}

int SampleRateToIndex(int rate)
{
    for (int i = 0; i < kSampleRateCount; ++i)
        if (kSampleRates[i] == rate)
            return i;
    return -1;
}

wxString FormatIPv4(uint32_t value)
{
    std::string s = std::to_string(value >> 24) + '.' + std::to_string((value >> 16) & 0xFF) + '.' +
                    std::to_string((value >> 8) & 0xFF) + '.' + std::to_string(value & 0xFF);
    return wxString::FromAscii(s.c_str());
}

namespace {

// Decimal digits text[begin, end) as an unsigned number, saturating like the
// C library's conversion on a 32-bit unsigned long.
uint32_t ReadDecimal(const std::wstring& text, std::size_t begin, std::size_t end)
{
    uint64_t v = 0;
    for (std::size_t i = begin; i < end; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - L'0');
        if (v > 0xFFFFFFFFu)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace

uint32_t ParseIPv4(const wxString& text)
{
    // The match: four runs of digits r1 s r2 s r3 s r4, each s one character
    // of any kind (a digit too). Of all matches, the one that starts first;
    // from there the longest; of those, the one with the longest r1, then
    // r2, then r3. (A regular expression search for
    // "[0-9]+.[0-9]+.[0-9]+.[0-9]+" with leftmost-longest rules finds the
    // same, but backtracks and recurses once per character.)
    //
    // Linear time: far[k][i] is the farthest end that runs k..4 of a match
    // can reach when run k starts at i (kNone when they cannot), filled from
    // the right. Run k may end anywhere inside the digits from i, so
    // far[k][i] is the maximum of far[k + 1] over positions i + 2 ..
    // i + digits(i) + 1, a window that grows by one to the left at each step.
    if (text.empty())
        return 0;
    const std::wstring s = text.ToStdWstring();
    const std::size_t n = s.size();
    constexpr std::ptrdiff_t kNone = -1;
    const auto isDigit = [&](std::size_t i) { return i < n && s[i] >= L'0' && s[i] <= L'9'; };

    // far[k] has n + 2 entries so that i + 2 is always an index.
    std::vector<std::ptrdiff_t> far[4];
    for (auto& f : far)
        f.assign(n + 2, kNone);
    for (std::size_t i = n; i-- > 0;) {
        if (!isDigit(i))
            continue;
        // The last run reaches the end of the digits.
        far[3][i] = isDigit(i + 1) ? far[3][i + 1] : static_cast<std::ptrdiff_t>(i + 1);
        for (int k = 2; k >= 0; --k) {
            const std::ptrdiff_t here = far[k + 1][i + 2];
            const std::ptrdiff_t window = isDigit(i + 1) ? far[k][i + 1] : kNone;
            far[k][i] = std::max(here, window);
        }
    }
    std::size_t start = 0;
    while (start < n && far[0][start] == kNone)
        ++start;
    if (start == n)
        return 0;
    const std::ptrdiff_t end = far[0][start];

    // The runs, each as long as the end still allows.
    uint32_t parts[4];
    std::size_t from = start;
    for (int k = 0; k < 3; ++k) {
        std::size_t digitsEnd = from;
        while (isDigit(digitsEnd))
            ++digitsEnd;
        std::size_t stop = digitsEnd;  // one past the run's last digit
        while (stop > from + 1 && !(stop < n && far[k + 1][stop + 1] == end))
            --stop;
        parts[k] = ReadDecimal(s, from, stop);
        from = stop + 1;
    }
    parts[3] = ReadDecimal(s, from, static_cast<std::size_t>(end));
    return (parts[0] << 24) | (parts[1] << 16) | (parts[2] << 8) | parts[3];
}

wxString FormatFileTime(uint32_t low, uint32_t high)
{
    if (low == 0 && high == 0)
        return wxString();
    platform::CalendarTime t;
    if (!platform::FileTimeToCalendar((uint64_t(high) << 32) | low, t))
        return wxString();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return wxString::FromAscii(buf);
}

uint32_t ParseHex(const wxString& text)
{
    if (text.length() <= 7)
        return 0;
    const wxString piece = text.Mid(7, 8);
    uint32_t v = 0;
    for (wxUniChar ch : piece) {
        const wxUniChar::value_type c = ch.GetValue();
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        v = (v << 4) | digit;
    }
    return v;
}

std::u16string ToUtf16(const wxString& text)
{
    std::u16string out;
    out.reserve(text.length());
    for (wxUniChar ch : text) {
        const uint32_t cp = ch.GetValue();
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            const uint32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else if (cp > 0x10FFFF) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

wxString FromUtf16(std::u16string_view units)
{
    std::wstring out;
    out.reserve(units.size());
    if constexpr (sizeof(wchar_t) == 2) {
        for (char16_t u : units)
            out.push_back(static_cast<wchar_t>(u));
    } else {
        for (size_t i = 0; i < units.size(); ++i) {
            const char16_t u = units[i];
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                const uint32_t cp =
                    0x10000 + ((uint32_t(u) - 0xD800) << 10) + (uint32_t(units[i + 1]) - 0xDC00);
                out.push_back(static_cast<wchar_t>(cp));
                ++i;
            } else if (u >= 0xD800 && u <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0xFFFD));
            } else {
                out.push_back(static_cast<wchar_t>(u));
            }
        }
    }
    return wxString(out);
}

wxString StringFromWide(const char16_t* text)
{
    if (text == nullptr)
        return wxString();
    return FromUtf16(std::u16string_view(text));
}

wxString StringFromWideN(const char16_t* text, size_t n)
{
    if (text == nullptr)
        return wxString();
    size_t len = 0;
    while (len < n && text[len] != 0)
        ++len;
    return FromUtf16(std::u16string_view(text, len));
}

namespace {

void CopyToField(const wxString& text, char16_t* dest, size_t n)
{
    const std::u16string units = ToUtf16(text);
    size_t count = std::min(units.size(), n);
    // Keep a surrogate pair whole: drop a leading half whose partner would
    // fall outside the field.
    if (count > 0 && count < units.size() && units[count - 1] >= 0xD800 && units[count - 1] <= 0xDBFF)
        --count;
    std::memcpy(dest, units.data(), count * sizeof(char16_t));
}

}  // namespace

void StringToFixedBuffer(const wxString& text, char16_t* dest, size_t n, bool terminator)
{
    if (dest == nullptr || n == 0)
        return;
    std::memset(dest, 0, (n + (terminator ? 1 : 0)) * sizeof(char16_t));
    CopyToField(text, dest, n);
}

void StringToFixedBufferRaw(const wxString& text, char16_t* dest, size_t n)
{
    if (dest == nullptr || n == 0)
        return;
    std::memset(dest, 0, n * sizeof(char16_t));
    CopyToField(text, dest, n);
}

wxString GetFontFilePath(const wxString& fileName)
{
    const std::string folder = platform::SystemFontsFolder();
    const std::string name = platform::FontFileNameFor(fileName.ToStdString(wxConvUTF8));
    return wxString::FromUTF8(folder + name);
}

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

void SkipBlanks(std::u16string_view t, size_t& pos)
{
    while (pos < t.size() && IsBlank(t[pos]))
        ++pos;
}

// Consumes one end of line (CR LF, CR or LF) at pos.
bool ConsumeEndOfLine(std::u16string_view t, size_t& pos)
{
    if (pos >= t.size())
        return false;
    if (t[pos] == u'\r') {
        ++pos;
        if (pos < t.size() && t[pos] == u'\n')
            ++pos;
        return true;
    }
    if (t[pos] == u'\n') {
        ++pos;
        return true;
    }
    return false;
}

bool IsNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'.' ||
           c == u'+' || c == u'-';
}

// Reads one number at pos, as the C library's strtof would in the "C"
// locale (decimal, inf, infinity, nan; no hexadecimal).
bool ReadNumber(std::u16string_view t, size_t& pos, float& value)
{
    std::string s;
    for (size_t i = pos; i < t.size() && IsNumberChar(t[i]); ++i)
        s.push_back(static_cast<char>(t[i]));
    if (s.empty())
        return false;
    size_t start = 0;
    bool negative = false;
    if (s[0] == '+' || s[0] == '-') {
        negative = s[0] == '-';
        start = 1;
        if (start < s.size() && (s[start] == '+' || s[start] == '-'))
            return false;
    }
    const char* first = s.data() + start;
    const char* last = s.data() + s.size();
    float v = 0;
    auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
    if (ec == std::errc::invalid_argument)
        return false;
    if (ec == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as strtof does.
        double d = 0;
        auto [dptr, dec] = std::from_chars(first, last, d, std::chars_format::general);
        bool overflow;
        if (dec == std::errc())
            overflow = std::fabs(d) > 1.0;
        else {
            const std::string_view num(first, static_cast<size_t>(ptr - first));
            const size_t e = num.find_first_of("eE");
            overflow = !(e != std::string_view::npos && e + 1 < num.size() && num[e + 1] == '-');
        }
        v = overflow ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    value = negative ? -v : v;
    pos += start + static_cast<size_t>(ptr - first);
    return true;
}

}  // namespace

bool ParseFloatList(std::u16string_view text, std::vector<float>& list)
{
    size_t pos = 0;
    SkipBlanks(text, pos);
    float v;
    if (!ReadNumber(text, pos, v))
        return false;
    list.push_back(v);
    for (;;) {
        SkipBlanks(text, pos);
        const size_t lineEnd = pos;
        if (!ConsumeEndOfLine(text, pos))
            break;
        SkipBlanks(text, pos);
        if (!ReadNumber(text, pos, v)) {
            pos = lineEnd;
            break;
        }
        list.push_back(v);
    }
    SkipBlanks(text, pos);
    return true;
}

bool ParseFloatList(const wxString& text, std::vector<float>& list)
{
    const std::u16string units = ToUtf16(text);
    return ParseFloatList(std::u16string_view(units), list);
}
