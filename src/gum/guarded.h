// Reading and writing one property value by path with an access check.
//
//   float gain;
//   gum::GuardedGet(tree, level, path, &gum::Property::GetValue, gain);
//   gum::GuardedSet(tree, level, this, path, &gum::Property::SetValue, -6.0f);
//
// The member passed chooses what is read or written (value, default,
// minimum, maximum). GuardedSet notifies the tree, with `originator` skipped,
// only when the member reports a write: an equal value (405) is no change, a
// clamped number (407) is one.
#pragma once

#include <type_traits>

#include "gum/tree.h"

namespace gum {

template <typename T>
using PropertyGetter = bool (Property::*)(T&, Error*) const;
template <typename T>
using PropertySetter = bool (Property::*)(const T&, Error*);

// True when the caller's level reaches the property's read (write) level;
// 411 otherwise.
inline bool AccessGranted(const Property& p, int32_t level, bool write, Error* err)
{
    const auto needed = static_cast<int64_t>(write ? p.GetWriteLevel() : p.GetReadLevel());
    if (static_cast<int64_t>(level) >= needed)
        return true;
    SetError(err, Error::InsufficientAccessRights);
    return false;
}

// The property at `path` if the caller's level reaches its read (write)
// level; 411 otherwise, or the lookup's 404.
PropertyPtr GuardedLookup(Tree* tree, int32_t level, const Path& path, bool write, Error* err);

template <typename T>
bool GuardedGet(Tree* tree, int32_t level, const Path& path, std::type_identity_t<PropertyGetter<T>> getter,
                T& value, Error* err = nullptr)
{
    const PropertyPtr p = GuardedLookup(tree, level, path, false, err);
    return p && ((*p).*getter)(value, err);
}

template <typename T>
bool GuardedSet(Tree* tree, int32_t level, Proxy* originator, const Path& path,
                std::type_identity_t<PropertySetter<T>> setter, const T& value, Error* err = nullptr)
{
    const PropertyPtr p = GuardedLookup(tree, level, path, true, err);
    if (!p || !((*p).*setter)(value, err))
        return false;
    tree->Notify(originator, path);
    return true;
}

}  // namespace gum
