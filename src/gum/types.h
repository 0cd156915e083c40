// Property type ids and their display names.
#pragma once

#include <cstdint>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace gum {

enum PropertyType : uint32_t {
    kTypeInt8 = 0,
    kTypeInt16 = 1,
    kTypeInt32 = 2,
    kTypeInt64 = 3,
    kTypeFloat32 = 4,
    kTypeFloat64 = 5,
    kTypeString = 6,
    kTypeIpAddress = 7,  // a name only: addresses are string properties
    kTypeTrigger = 8,
    kTypeBool = 9,
    kTypeEnum = 10,
    kTypeVectorFloat32 = 11,
    kTypeHealth = 12,
};
constexpr uint32_t kTypeCount = 13;

// True for the six numeric types (ids 0 to 5).
constexpr bool IsNumericType(uint32_t type)
{
    return type <= kTypeFloat64;
}

// The display name ("8-bit integer" ... "healthstate (list of ints)"), or
// "unknown type" for any other id.
wxString GetTypeName(uint32_t type);
// The 13 display names in id order.
wxArrayString GetTypeNames();

}  // namespace gum
