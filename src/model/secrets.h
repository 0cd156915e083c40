// Secrets in the device trees: the device owner's password and the preset
// slots' passwords. They are marked by their extended type "Password";
// nothing may log them or show them outside a password field.
#pragma once

#include "gum/property.h"

#include <wx/string.h>

namespace model {

// Extended type that marks a secret property.
inline const char* const kSecretExType = "Password";

inline bool IsSecretExType(const wxString& exType)
{
    return exType == kSecretExType;
}

// True for a property whose value must never be logged or shown in clear.
bool IsSecretProperty(const gum::Property& property);

// The text to show or log for a value of `property`: the value itself, or a
// fixed mask for a secret.
wxString DisplayValue(const gum::Property& property, const wxString& value);

}  // namespace model
