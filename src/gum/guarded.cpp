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
    const auto needed = static_cast<int64_t>(write ? p->GetWriteLevel() : p->GetReadLevel());
    if (static_cast<int64_t>(level) < needed) {
        SetError(err, Error::InsufficientAccessRights);
        return nullptr;
    }
    return p;
}

}  // namespace gum
