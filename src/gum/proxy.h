// Clients of the object tree.
//
// A proxy registers with the tree for its whole life, keeps subscriptions
// (a path filter with a change callback and an access callback), carries the
// access level with which it acts on the tree (5 "GUI" by default) and hears
// of changes through its virtual handlers. It is never told of changes it
// made itself through its own operations.
//
// Value changes reach the change callbacks of the matching subscriptions
// (one call per matching subscription), at once or, inside a batch, through
// one OnNotify call with the list of paths when the outermost batch closes.
// Structural and access changes call one handler per subscribed proxy, at
// once. A proxy or subscription removed during a delivery is never called
// afterwards.
//
// Subscription filters are kept as written: a filter with `$` variables
// follows the variables' current values whenever it is matched. Two filters
// are the same subscription when their components and property are the same
// names as written (the recursive flag aside).
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "gum/error.h"
#include "gum/path.h"
#include "gum/types.h"
#include <wx/arrstr.h>

namespace gum {

class Tree;
struct Subscription;

class Proxy {
public:
    using Callback = std::function<void(const Path&)>;
    struct Callbacks {
        Callback change;  // value changes of matching paths
        Callback access;  // kept for the caller; access changes come through OnAccessChanged
    };

    // Registers with the process-wide tree. Without a tree the proxy logs an
    // error and stays unregistered: it hears nothing and cannot subscribe.
    Proxy();
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    virtual ~Proxy();

    bool IsRegistered() const { return m_registered; }
    int32_t GetLevel() const { return m_level; }
    void SetLevel(int32_t level) { m_level = level; }

    // Subscriptions. An empty filter (no component, no property) is refused
    // with code 2 "filter empty"; a filter already subscribed with code 2
    // "already subscribed" (the first callbacks stay).
    bool Subscribe(const Path& filter, Error* err = nullptr);
    bool Subscribe(const Path& filter, const Callbacks& callbacks, Error* err = nullptr);
    bool Unsubscribe(const Path& filter, Error* err = nullptr);
    void UnsubscribeAll();
    bool IsSubscribed(const Path& filter) const;
    std::size_t SubscriptionCount() const { return m_subscriptions.size(); }
    // True when a subscription's filter matches the path.
    bool HasMatchingSubscription(const Path& path) const;

    // Handlers; the base does nothing.
    virtual void OnVariableChanged(PathName variable) {}
    virtual void OnElementAdded(const Path& path) {}
    virtual void OnElementRemoved(const Path& path) {}
    virtual void OnElementMoved(const Path& path) {}
    virtual void OnElementModified(const Path& oldPath, const Path& newPath) {}
    virtual void OnElementChanged(const Path& path) {}
    virtual void OnPropertyAdded(const Path& path) {}
    virtual void OnPropertyRemoved(const Path& path) {}
    virtual void OnPropertyModified(const Path& oldPath, const Path& newPath) {}
    virtual void OnPropertyChanged(const Path& path) {}
    virtual void OnAccessChanged(const Path& path) {}
    // A batch delivery: calls, for each path in order, the change callback of
    // every matching subscription in subscription order.
    virtual void OnNotify(const std::vector<Path>& paths);

    // --- tree operations with this proxy's level and as originator
    bool AddElement(const Path& path, const wxString& exType, Error* err = nullptr);
    bool AddProperty(const Path& path, int typeId, Error* err = nullptr);
    bool AddProperty(const Path& elementPath, int typeId, const wxString& name, const wxString& exType,
                     Error* err = nullptr);
    bool ElementExists(const Path& path, Error* err = nullptr) const;
    int32_t CountElements(const Path& path, bool recursive, Error* err = nullptr) const;
    bool GetElementNames(const Path& path, wxArrayString& names, Error* err = nullptr) const;
    bool GetElementExType(const Path& path, wxString& text, Error* err = nullptr) const;
    bool SetElementExType(const Path& path, const wxString& text, Error* err = nullptr);
    bool GetElementDescription(const Path& path, wxString& text, Error* err = nullptr) const;
    bool SetElementDescription(const Path& path, const wxString& text, Error* err = nullptr);
    bool GetElementReadLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool SetElementReadLevel(const Path& path, const uint32_t& level, Error* err = nullptr);
    bool GetElementWriteLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool SetElementWriteLevel(const Path& path, const uint32_t& level, Error* err = nullptr);
    // Both levels, read first, with one walk (see Tree::SetElementLevels).
    bool SetElementLevels(const Path& path, uint32_t read, uint32_t write, bool* changed = nullptr,
                          Error* err = nullptr);
    bool SetElementName(const Path& path, const wxString& newName, Error* err = nullptr);
    bool MoveElementLast(const Path& path, Error* err = nullptr);
    bool MoveElementBefore(const Path& parentPath, const wxString& name, const wxString& before,
                           Error* err = nullptr);
    bool RemoveElement(const Path& path, Error* err = nullptr);
    bool PropertyExists(const Path& path, Error* err = nullptr) const;
    int32_t CountProperties(const Path& path, bool recursive, Error* err = nullptr) const;
    bool GetPropertyNames(const Path& path, wxArrayString& names, Error* err = nullptr) const;
    bool GetPropertyType(const Path& path, uint32_t& type, Error* err = nullptr) const;
    bool GetPropertyTypeName(const Path& path, wxString& name, Error* err = nullptr) const;
    bool GetPropertyExType(const Path& path, wxString& text, Error* err = nullptr) const;
    bool SetPropertyExType(const Path& path, const wxString& text, Error* err = nullptr);
    bool GetPropertyDescription(const Path& path, wxString& text, Error* err = nullptr) const;
    bool SetPropertyDescription(const Path& path, const wxString& text, Error* err = nullptr);
    bool PropertyHasUnit(const Path& path, bool& hasUnit, Error* err = nullptr) const;
    bool GetPropertyUnit(const Path& path, wxString& unit, Error* err = nullptr) const;
    bool SetPropertyUnit(const Path& path, const wxString& unit, Error* err = nullptr);
    bool GetPropertyChoices(const Path& path, wxArrayString& choices, Error* err = nullptr) const;
    bool AddPropertyChoice(const Path& path, const wxString& choice, Error* err = nullptr);
    bool RemovePropertyChoice(const Path& path, const wxString& choice, Error* err = nullptr);
    bool ClearPropertyChoices(const Path& path, Error* err = nullptr);
    bool TriggerProperty(const Path& path, Error* err = nullptr);
    bool GetPropertyReadLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool SetPropertyReadLevel(const Path& path, const uint32_t& level, Error* err = nullptr);
    bool GetPropertyWriteLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool SetPropertyWriteLevel(const Path& path, const uint32_t& level, Error* err = nullptr);
    bool RemoveProperty(const Path& path, Error* err = nullptr);
    bool SetPropertyName(const Path& path, const wxString& newName, Error* err = nullptr);
    // Inside one batch, so the value changes reach each proxy as one list.
    bool Copy(const Path& source, const Path& destination, Error* err = nullptr);
    bool Duplicate(const Path& source, const Path& destination, Error* err = nullptr);

    // Names and ranges that need no tree.
    static wxString GetLevelName(uint32_t level);
    static bool GetTypeName(const uint32_t& type, wxString& name);
    static bool GetTypeLimits(uint32_t type, double& min, double& max, Error* err = nullptr);
    static bool GetTypeLimits(uint32_t type, int64_t& min, int64_t& max, Error* err = nullptr);

private:
    friend class Tree;
    using SubscriptionMap = std::map<Path, std::shared_ptr<Subscription>>;

    // Calls the change callbacks of the subscriptions matching `path`; safe
    // against callbacks that destroy this proxy or change its subscriptions.
    static void Deliver(const std::vector<std::shared_ptr<Subscription>>& subs, const Path& path);

    SubscriptionMap m_subscriptions;
    int32_t m_level = 5;
    bool m_registered = false;
    uint64_t m_serial = 0;      // given by the tree at registration
    uint64_t m_treeSerial = 0;  // the tree it registered with
};

// One stored subscription. Shared so that a delivery in progress keeps it
// alive; `active` drops when it is removed or its proxy goes.
struct Subscription {
    Proxy* proxy = nullptr;
    Path filter;
    Proxy::Callbacks callbacks;
    bool active = true;
    // Bookkeeping of the tree's subscription index.
    uint64_t treeSerial = 0;
    void* node = nullptr;
    std::size_t slot = 0;
    bool usesVariables = false;
};

}  // namespace gum
