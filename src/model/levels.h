// Levels shared by the device trees and the code that fills their meters.
#pragma once

#include <limits>

namespace model {

// The reading of a silent meter, in dBfs. It stands for minus infinity,
// which the object model does not store (it keeps every value finite); any
// reading at or below it shows as silence.
constexpr float kSilentLevel = std::numeric_limits<float>::lowest();

}  // namespace model
