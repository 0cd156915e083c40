// The choice lists of enumeration properties, shared between properties.
//
// Every band of every equaliser of every device offers the same list of
// filter types; each enumeration property refers to one immutable list, and
// all properties with the same choices in the same order refer to the same
// list. A list is never changed once made: a property that gains or loses a
// choice gets another list (found in the pool or made), so a change to one
// property never shows in another.
//
// The pool holds the lists weakly: a list lives as long as a property refers
// to it. Any thread may make lists (the pool has its own mutex).
#pragma once

#include <memory>
#include <vector>

#include "gum/shared_text.h"

namespace gum {

using ChoiceVector = std::vector<SharedText>;
using ChoiceListPtr = std::shared_ptr<const ChoiceVector>;

// The pooled list with these choices (the same list for equal contents). An
// empty vector gives a null pointer: no list is made for no choices.
ChoiceListPtr ShareChoices(ChoiceVector choices);

// The pooled list of these choices in order; a text given again is left out
// (an enumeration never offers one choice twice). No choices give null.
ChoiceListPtr MakeChoiceList(const std::vector<wxString>& choices);

// Number of pooled lists still in use, for tests and measurements.
std::size_t SharedChoiceListCount();

}  // namespace gum
