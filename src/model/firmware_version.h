// Firmware version texts as comparable version words.
#pragma once

#include <cstdint>
#include <optional>
#include <wx/string.h>

namespace model {

// The first four runs of decimal digits in the text that are each separated
// from the next by exactly one character ("2.4.1.0", "v2.4.1.0 beta"), as
// a << 24 | b << 16 | c << 8 | d. Unlike a plain dotted-quad parse nothing
// wraps: a component above 255, or a text without such a match (empty
// included), gives no version at all.
std::optional<uint32_t> ParseFirmwareVersion(const wxString& text);

}  // namespace model
