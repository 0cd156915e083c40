// IPv4 texts come from users and amplifiers: any text, of any length, is
// parsed in linear time without deep recursion, and the result agrees with
// the regular-expression search it stands for (on short texts, where that
// search is cheap) and survives formatting and parsing again.
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>

#include <wx/string.h>

#include "gum/utils.h"

namespace {

uint32_t Reference(const std::wstring& s)
{
    static const std::wregex pattern(L"([0-9]+).([0-9]+).([0-9]+).([0-9]+)", std::regex::extended);
    std::wsmatch m;
    if (s.empty() || !std::regex_search(s, m, pattern))
        return 0;
    uint32_t part[4];
    for (int k = 0; k < 4; ++k) {
        uint64_t v = 0;
        for (wchar_t ch : m[k + 1].str()) {
            v = v * 10 + static_cast<uint64_t>(ch - L'0');
            if (v > 0xFFFFFFFFu)
                v = 0xFFFFFFFFu;
        }
        part[k] = static_cast<uint32_t>(v);
    }
    return (part[0] << 24) | (part[1] << 16) | (part[2] << 8) | part[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every byte one character (Latin-1), so that any input is some text.
    std::wstring text(size, L' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<wchar_t>(data[i]);
    const uint32_t value = ParseIPv4(wxString(text));
    // The regular expression's "." refuses the NUL character; compare where
    // it is not in play.
    if (size <= 16 && text.find(L'\0') == std::wstring::npos && value != Reference(text))
        std::abort();
    if (ParseIPv4(FormatIPv4(value)) != value)
        std::abort();
    return 0;
}
