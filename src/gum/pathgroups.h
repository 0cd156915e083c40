// Groups of element paths kept as text in one string property: groups
// separated by ";", the paths of a group by ",". The inter-device ganging is
// stored this way.
#pragma once

#include <cstdint>
#include <set>
#include <vector>
#include <wx/string.h>

#include "gum/error.h"
#include "gum/path.h"

namespace gum {

using PathGroup = std::set<Path>;
using PathGroups = std::vector<PathGroup>;

// Replaces `groups` by the groups read from the text. Paths are parsed as
// element paths; a path given twice is kept once; a group of fewer than two
// paths is dropped, so group indices count only the groups kept.
void ParsePathGroups(PathGroups& groups, const wxString& text);
// The text form, paths resolved ("/Global/Project/Devices/A1,...;...").
wxString PathGroupsToString(const PathGroups& groups);
// Whether group `index` holds the path (same names after resolving
// variables, same property). An index out of range answers false with code 2.
bool IsInPathGroup(const PathGroups& groups, std::size_t index, const Path& path, Error* err = nullptr);
bool IsInAnyPathGroup(const PathGroups& groups, const Path& path);
// Index of the first group holding the path, or -1.
int32_t FindPathGroup(const PathGroups& groups, const Path& path);

}  // namespace gum
