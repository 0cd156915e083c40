/*
 * Recognises secret properties by their extended type and masks their values for display.
 */
#include "model/secrets.h"

namespace model {

bool IsSecretProperty(const gum::Property& property)
{
    return IsSecretExType(property.GetExType());
}

wxString DisplayValue(const gum::Property& property, const wxString& value)
{
    if (!IsSecretProperty(property))
        return value;
    // The fixed mask hides the value's length; an empty secret stays visibly empty.
    return value.empty() ? wxString() : wxString("********");
}

}  // namespace model
