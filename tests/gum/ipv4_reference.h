// The regular-expression search the IPv4 parser stands for, as the
// independent reference of its unit test and of its fuzz target: four
// digit runs with one character of any kind between them (leftmost,
// longest), each run saturating at 32 bits and shifted into its byte; 0
// without a match.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

// libstdc++'s regex compiler trips GCC's maybe-uninitialized analysis (in
// the file that includes this one, for the rest of it: the code is made
// where the templates are used).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

inline uint32_t ReferenceIPv4(const std::wstring& s)
{
    static const std::wregex pattern(L"([0-9]+).([0-9]+).([0-9]+).([0-9]+)", std::regex::extended);
    std::wsmatch m;
    if (s.empty() || !std::regex_search(s, m, pattern))
        return 0;
    uint32_t part[4];
    for (int k = 0; k < 4; ++k) {
        uint64_t v = 0;
        for (wchar_t ch : m[k + 1].str())
            v = std::min<uint64_t>(v * 10 + static_cast<uint64_t>(ch - L'0'), 0xFFFFFFFFu);
        part[k] = static_cast<uint32_t>(v);
    }
    return (part[0] << 24) | (part[1] << 16) | (part[2] << 8) | part[3];
}
