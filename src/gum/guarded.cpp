/*
 * Finds the property at a path and hands it out only when the caller's level suffices, refusing
 * null trees.
 */
#include "gum/guarded.h"

namespace gum {

PropertyPtr GuardedLookup(Tree* tree, int32_t level, const Path& path, bool write, Error* err)
{
    if (!tree) {
        SetError(err, Error::InternalError);
        return nullptr;
    }
    PropertyPtr p = tree->GetProperty(path, err);
    if (!p)
        return nullptr;
    return AccessGranted(*p, level, write, err) ? p : nullptr;
}

}  // namespace gum
