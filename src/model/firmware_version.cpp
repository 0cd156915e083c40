#include "model/firmware_version.h"

#include <array>

namespace model {
namespace {

bool IsDigit(wxUniChar c)
{
    return c >= '0' && c <= '9';
}

// Matches four runs of digits, each followed by exactly one character of
// any kind before the next run, starting at `pos`; greedy runs that give
// back digits when the rest does not match, as a regular expression
// (\d+).(\d+).(\d+).(\d+) would. The runs' positions go to `runs`.
bool MatchRuns(const wxString& text, std::size_t pos, int run,
               std::array<std::pair<std::size_t, std::size_t>, 4>& runs)
{
    std::size_t end = pos;
    while (end < text.length() && IsDigit(text[end]))
        ++end;
    if (end == pos)
        return false;
    for (std::size_t last = end; last > pos; --last) {
        runs[run] = {pos, last};
        if (run == 3)
            return true;
        if (last < text.length() && MatchRuns(text, last + 1, run + 1, runs))
            return true;
    }
    return false;
}

}  // namespace

std::optional<uint32_t> ParseFirmwareVersion(const wxString& text)
{
    // The first match in the text, as the dotted-quad reader of the shared
    // utilities finds it; a component is accepted only when it fits its byte.
    std::array<std::pair<std::size_t, std::size_t>, 4> runs{};
    bool found = false;
    for (std::size_t start = 0; start < text.length() && !found; ++start)
        found = MatchRuns(text, start, 0, runs);
    if (!found)
        return std::nullopt;
    uint32_t word = 0;
    for (const auto& [first, last] : runs) {
        uint32_t component = 0;
        for (std::size_t i = first; i < last; ++i) {
            component = component * 10 + static_cast<uint32_t>(text[i].GetValue() - '0');
            if (component > 255)
                return std::nullopt;
        }
        word = word << 8 | component;
    }
    return word;
}

}  // namespace model
