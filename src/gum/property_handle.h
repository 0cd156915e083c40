// A property resolved from its path once.
//
// Callers that write or read the same property again and again (meter
// readings, a bound control, the change dispatch) keep a handle instead of
// walking the path from the root at every write:
//
//   gum::PropertyHandle gain(path);
//   gain.Set<float>(level, this, &gum::Property::SetValue, -6.0f);
//
// A handle is valid as long as its property is where the path found it. It
// walks the path again only when something may have moved: a child removed
// or renamed anywhere, a variable changed, another tree; a path that named
// nothing is tried again after anything was inserted. A property that is
// removed (or whose element is) is therefore never written through a
// handle, and a property added later under the path is found.
//
// Set and Get check the caller's level against the property's write (read)
// level at every use, like GuardedSet and GuardedGet, and Set notifies the
// other proxies through a kept list of the matching subscriptions, so a
// write in the steady state neither walks the tree nor allocates.
//
// GUI thread only, like the tree.
#pragma once

#include <type_traits>

#include "gum/guarded.h"
#include "gum/tree.h"

namespace gum {

class PropertyHandle {
public:
    PropertyHandle() = default;
    explicit PropertyHandle(const Path& path) : m_path(path) {}
    PropertyHandle(const PropertyHandle& other) : m_path(other.m_path) {}
    PropertyHandle& operator=(const PropertyHandle& other)
    {
        if (this != &other)
            Reset(other.m_path);
        return *this;
    }

    // Points the handle at another path; it is resolved at its next use.
    void Reset(const Path& path);
    const Path& GetPath() const { return m_path; }

    // The property the path names now, or null (no such property, or no
    // tree). The pointer is good until the tree's structure next changes.
    Property* Get();
    bool IsValid() { return Get() != nullptr; }

    // As GuardedGet: 404 (element or property not found) when the path names
    // nothing, 411 when the level does not reach the read level.
    template <typename T>
    bool Read(int32_t level, std::type_identity_t<PropertyGetter<T>> getter, T& value, Error* err = nullptr)
    {
        Property* p = Checked(level, false, err);
        return p && (p->*getter)(value, err);
    }

    // As GuardedSet: notifies the tree, `originator` skipped, when the setter
    // reports a write. The handle may be destroyed by a change callback.
    template <typename T>
    bool Set(int32_t level, Proxy* originator, std::type_identity_t<PropertySetter<T>> setter, const T& value,
             Error* err = nullptr)
    {
        Property* p = Checked(level, true, err);
        if (!p || !(p->*setter)(value, err))
            return false;
        Tree::Get()->Notify(originator, m_path, m_deliveries);
        return true;
    }

private:
    // The property if the level reaches its read (write) level.
    Property* Checked(int32_t level, bool write, Error* err);

    Path m_path;
    Property* m_property = nullptr;
    uint64_t m_treeSerial = 0;
    uint64_t m_removals = 0;
    uint64_t m_insertions = 0;
    uint64_t m_variables = 0;
    DeliveryList m_deliveries;
};

}  // namespace gum
