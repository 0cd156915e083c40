// IPv4 texts come from users and amplifiers: any text, of any length, is
// parsed in linear time without deep recursion, and the result agrees with
// the regular-expression search it stands for (on short texts, where that
// search is cheap) and survives formatting and parsing again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <wx/string.h>

#include "gum/utils.h"
#include "tests/gum/ipv4_reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every byte one character (Latin-1), so that any input is some text.
    std::wstring text(size, L' ');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<wchar_t>(data[i]);
    const uint32_t value = ParseIPv4(wxString(text));
    // The regular expression's "." refuses the NUL character; compare where
    // it is not in play.
    if (size <= 16 && text.find(L'\0') == std::wstring::npos && value != ReferenceIPv4(text))
        std::abort();
    if (ParseIPv4(FormatIPv4(value)) != value)
        std::abort();
    return 0;
}
