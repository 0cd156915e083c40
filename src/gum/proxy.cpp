/*
 * Connects a client to the object tree and routes change notices to its callbacks. Construction
 * registers the client; each subscription is then held in the client's own map by filter and also
 * handed to the tree. Both delivery paths check a subscription's `active` flag right before
 * calling it, and ending a subscription clears that flag first, so a list gathered earlier can't
 * call into a client that is gone. Tree serials are compared before subscriptions are added or
 * removed, because the tree may have been replaced since registration. The rest answers questions
 * about level names, type names and the number ranges of types.
 */
#include "gum/proxy.h"

#include <limits>
#include <type_traits>
#include <wx/log.h>

#include "gum/object.h"
#include "gum/tree.h"

namespace gum {

namespace {


// True for a filter that names neither an element nor a property; such a filter can be neither
// subscribed nor unsubscribed.
bool EmptyFilter(const Path& filter)
{
    return filter.IsRoot() && IsEmptyName(filter.GetProperty());
}

}  // namespace

// Create the tree first: a failure here is only logged, and Subscribe refuses a client that is not
// registered.
Proxy::Proxy()
{
    Tree* tree = Tree::Get();
    Error err;
    if (!tree) {
        wxLogError(wxS("A tree client was created before the object tree exists; it will not be notified"));
        return;
    }
    if (!tree->RegisterProxy(this, &err))
        wxLogError(wxS("Tree client not registered: %s"), err.m_message);
}

Proxy::~Proxy()
{
    Tree* tree = Tree::Get();
    // False when the tree is gone or another one has taken its place; that tree must not be asked
    // to remove what it never held.
    const bool home = tree && m_registered && tree->m_serial == m_treeSerial;
    for (auto& [filter, sub] : m_subscriptions) {
        // Cleared even without the tree, since a delivery in progress may still hold this
        // subscription.
        sub->active = false;
        if (home)
            tree->RemoveSubscription(*sub);
    }
    m_subscriptions.clear();
    if (home)
        tree->UnregisterProxy(this);
}

// The callbacks capture `this`, which is sound only because the destructor deactivates the
// subscriptions.
bool Proxy::Subscribe(const Path& filter, Error* err)
{
    Callbacks callbacks;
    callbacks.change = [this](const Path& p) { OnPropertyChanged(p); };
    callbacks.access = [this](const Path& p) { OnAccessChanged(p); };
    return Subscribe(filter, callbacks, err);
}

bool Proxy::Subscribe(const Path& filter, const Callbacks& callbacks, Error* err)
{
    if (EmptyFilter(filter)) {
        SetError(err, kInvalidParameter, wxS("filter empty"));
        return false;
    }
    Tree* tree = Tree::Get();
    if (!tree || !m_registered || tree->m_serial != m_treeSerial) {
        SetError(err, kInvalidParameter, wxS("the client is not registered with the tree"));
        return false;
    }
    // One subscription per filter: to change the callbacks of an existing one, unsubscribe first.
    if (m_subscriptions.count(filter)) {
        SetError(err, kInvalidParameter, wxS("already subscribed"));
        return false;
    }
    auto sub = std::make_shared<Subscription>();
    sub->proxy = this;
    sub->filter = filter;
    sub->callbacks = callbacks;
    m_subscriptions.emplace(filter, sub);
    tree->AddSubscription(sub);
    SetError(err, kSuccess, wxS("subscription successful"));
    return true;
}

bool Proxy::Unsubscribe(const Path& filter, Error* err)
{
    if (EmptyFilter(filter)) {
        SetError(err, kInvalidParameter, wxS("filter empty"));
        return false;
    }
    const auto it = m_subscriptions.find(filter);
    if (it == m_subscriptions.end()) {
        SetError(err, kInvalidParameter, wxS("not subscribed"));
        return false;
    }
    // Keeps the subscription alive after the map entry is erased, as it is still needed for the
    // flag and the tree.
    const std::shared_ptr<Subscription> sub = it->second;
    m_subscriptions.erase(it);
    sub->active = false;
    Tree* tree = Tree::Get();
    if (tree && tree->m_serial == m_treeSerial)
        tree->RemoveSubscription(*sub);
    SetError(err, kSuccess, wxS("subscription removed"));
    return true;
}

void Proxy::UnsubscribeAll()
{
    Tree* tree = Tree::Get();
    const bool home = tree && tree->m_serial == m_treeSerial;
    // Emptying the member map first means the loop runs over a local one that calls into the tree
    // can't alter.
    SubscriptionMap subs;
    subs.swap(m_subscriptions);
    for (auto& [filter, sub] : subs) {
        sub->active = false;
        if (home)
            tree->RemoveSubscription(*sub);
    }
}

bool Proxy::IsSubscribed(const Path& filter) const
{
    return m_subscriptions.count(filter) > 0;
}

// Tests the path against each filter's pattern, whereas IsSubscribed looks for the very same
// filter.
bool Proxy::HasMatchingSubscription(const Path& path) const
{
    for (const auto& [filter, sub] : m_subscriptions)
        if (filter.Matches(path))
            return true;
    return false;
}

void Proxy::Deliver(const std::vector<std::shared_ptr<Subscription>>& subs, const Path& path)
{
    // Only the shared subscriptions are touched here: a callback may destroy
    // the proxy or change its subscriptions, which clears `active`.
    for (const auto& sub : subs)
        if (sub->active && sub->callbacks.change)
            sub->callbacks.change(path);
}

void Proxy::OnNotify(const std::vector<Path>& paths)
{
    // Calls are collected before the first one is made, because a callback may change
    // m_subscriptions during the walk. The entries point into `paths`, so that vector must stay
    // unchanged until the last call returns.
    std::vector<std::pair<std::shared_ptr<Subscription>, const Path*>> calls;
    for (const Path& path : paths)
        for (const auto& [filter, sub] : m_subscriptions)
            if (sub->callbacks.change && filter.Matches(path))
                calls.emplace_back(sub, &path);
    // `this` is not touched below: a callback may destroy it.
    for (const auto& [sub, path] : calls)
        if (sub->active)
            sub->callbacks.change(*path);
}

wxString Proxy::GetLevelName(uint32_t level)
{
    // The qualifier is needed: without it the name would find this method and call itself.
    return gum::GetLevelName(level);
}

bool Proxy::GetTypeName(const uint32_t& type, wxString& name)
{
    name = gum::GetTypeName(type);
    return true;
}

namespace {

template <typename T, typename Of>
void RangeOf(T& min, T& max)
{
    // lowest() and not min(), which for a float type is the smallest positive normal number.
    min = static_cast<T>(std::numeric_limits<Of>::lowest());
    max = static_cast<T>(std::numeric_limits<Of>::max());
}

// The range of a property type: a whole-number type's exactly; a float
// type's as it is in a double, and cut to int64's (reported as truncated)
// in a whole number.
template <typename T>
bool TypeLimits(uint32_t type, T& min, T& max, Error* err)
{
    constexpr bool whole = std::is_integral_v<T>;
    switch (type) {
    case kTypeInt8: RangeOf<T, int8_t>(min, max); break;
    case kTypeInt16: RangeOf<T, int16_t>(min, max); break;
    case kTypeInt32: RangeOf<T, int32_t>(min, max); break;
    case kTypeInt64: RangeOf<T, int64_t>(min, max); break;
    case kTypeFloat32:
        // Converting float's highest value, about 3.4e38, to int64_t would be undefined, so
        // whole-number callers get int64's limits instead.
        if constexpr (whole)
            RangeOf<T, int64_t>(min, max);
        else
            RangeOf<T, float>(min, max);
        break;
    case kTypeFloat64:
        if constexpr (whole)
            RangeOf<T, int64_t>(min, max);
        else
            RangeOf<T, double>(min, max);
        break;
    // Leaves min and max untouched.
    default: SetError(err, kIncompatibleType, wxS("invalid type")); return false;
    }
    // Truncated limits still return true; only the error record tells them from exact ones.
    if (whole && (type == kTypeFloat32 || type == kTypeFloat64))
        SetError(err, kTruncatedLimits, wxS("truncated limits"));
    else
        SetError(err, kSuccess, wxS("valid limits"));
    return true;
}

}  // namespace

bool Proxy::GetTypeLimits(uint32_t type, double& min, double& max, Error* err)
{
    return TypeLimits(type, min, max, err);
}

bool Proxy::GetTypeLimits(uint32_t type, int64_t& min, int64_t& max, Error* err)
{
    return TypeLimits(type, min, max, err);
}

}  // namespace gum
