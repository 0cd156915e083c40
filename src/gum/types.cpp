/*
 * Maps property type ids to display names through one table, for a single id or as a whole list.
 */
#include "gum/types.h"

namespace gum {
namespace {
// The position is the type id, so entries must keep the order of PropertyType.
const char* const kTypeNames[kTypeCount] = {
    "8-bit integer",
    "16-bit integer",
    "32-bit integer",
    "64-bit integer",
    "32-bit float",
    "64-bit float",
    "string",
    "IP address",
    "trigger",
    "bool",
    "enum",
    "array of 32-bit floats",
    "healthstate (list of ints)",
};
}  // namespace

wxString GetTypeName(uint32_t type)
{
    return wxString::FromUTF8(type < kTypeCount ? kTypeNames[type] : "unknown type");
}

wxArrayString GetTypeNames()
{
    wxArrayString names;
    for (const char* n : kTypeNames)
        names.Add(wxString::FromUTF8(n));
    return names;
}

}  // namespace gum
