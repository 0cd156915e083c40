// The process-wide object tree.
//
// One tree exists between gum::Init and gum::Shutdown, reached through
// gum::Tree::Get. It owns the root element, keeps the registered proxies and
// the batching state, and offers every tree operation: lookups by path,
// creation (with the template registry), change notification and, in path
// forms that test the caller's access level and tell the other proxies, the
// metadata and structural operations. Element forms (static members taking
// the parent element) neither test nor notify; builders use them on elements
// that are not in the tree yet.
//
// The tree is used from the GUI thread only and has no lock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include <wx/arrstr.h>

#include "gum/element.h"
#include "gum/error.h"
#include "gum/path.h"
#include "gum/property.h"
#include "gum/proxy.h"

namespace gum {

// Builds a complete, detached element subtree named `name`.
using ElementBuilder = std::function<ElementPtr(const wxString& name)>;

// Builds the object model: the tree with its fixed layout and the project
// folders, and an empty variable map. A tree that exists is kept.
void Init();
// Frees the tree and the variables (never the name table). Proxies still
// alive are forgotten without being called.
void Shutdown();

// Number of descendant elements / of properties in the subtree.
int32_t CountElementsOf(const Element& element, bool recursive);
int32_t CountPropertiesOf(const Element& element, bool recursive);

class SubscriptionIndex;
class PropertyHandle;

// The subscriptions that a change of one path reaches, kept by a caller that
// notifies the same path again and again (see PropertyHandle). It is
// collected again whenever subscriptions, variables, the originator or the
// tree have changed since; the caller keeps it with the path it was used
// for.
class DeliveryList {
public:
    DeliveryList() = default;
    DeliveryList(const DeliveryList&) = delete;
    DeliveryList& operator=(const DeliveryList&) = delete;
    // Collected again on the next use.
    void Forget() { m_treeSerial = 0; }

private:
    friend class Tree;
    uint64_t m_treeSerial = 0;
    uint64_t m_indexGeneration = 0;
    uint64_t m_variables = 0;
    Proxy* m_originator = nullptr;
    std::vector<std::shared_ptr<Subscription>> m_subs;
};

class Tree {
public:
    static Tree* Get();
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const ElementPtr& GetRoot() const { return m_root; }
    // Different for every tree and after Clear.
    uint64_t Serial() const { return m_serial; }

    // --- proxies
    bool RegisterProxy(Proxy* proxy, Error* err = nullptr);
    // Also drops the proxy's subscriptions: it hears nothing more, neither
    // structural changes nor values, until it registers and subscribes again.
    bool UnregisterProxy(Proxy* proxy, Error* err = nullptr);
    bool IsRegistered(const Proxy* proxy) const;
    std::size_t ProxyCount() const { return m_proxies.size(); }
    // Subscriptions of all registered proxies.
    std::size_t SubscriptionCount() const;
    // Forgets every proxy (without telling them) and releases the root.
    void Clear();

    // --- lookups (no access test; `$` variables resolved)
    ElementPtr GetElement(const Path& path, Error* err = nullptr) const;
    static ElementPtr GetElement(const Element& parent, const wxString& name, Error* err = nullptr);
    PropertyPtr GetProperty(const Path& path, Error* err = nullptr) const;
    // The same walk without an error record or a reference: the property is
    // valid until the tree's structure next changes (see StructureRemovals).
    Property* FindProperty(const Path& path) const;
    const Element* FindElement(const Path& path) const;

    // A handle to the property at `path` kept by the tree for callers that
    // come back to the same paths without keeping handles of their own (the
    // results of the network side). The reference stays valid until
    // TrimResolved; a path that names nothing gets a handle that is not valid
    // until the property appears.
    PropertyHandle& Resolved(const Path& path);
    // Where a caller found a kept handle: with it, the next Resolved of the
    // same path skips the look-up while the tree has forgotten no kept handle
    // since. The caller keeps one per path (a result that is reused for the
    // same property) and never uses it for another path.
    struct ResolvedRef {
        PropertyHandle* handle = nullptr;
        uint64_t treeSerial = 0;
        uint64_t forgotten = 0;
    };
    PropertyHandle& Resolved(const Path& path, ResolvedRef& ref);
    // Forgets the kept handles whose property has gone, once something was
    // removed from the tree since the last trim. Call it where no handle from
    // Resolved is in use (between batches of results).
    void TrimResolved();
    std::size_t ResolvedCount() const;
    bool ElementExists(const Path& path, Error* err = nullptr) const;
    bool PropertyExists(const Path& path, Error* err = nullptr) const;

    // --- creation and templates
    // Type ids 0-6 and 9-12; anything else fails with code 2. Names and
    // extended types must be valid (code 3/5).
    static PropertyPtr CreateProperty(int typeId, const wxString& name, const wxString& exType,
                                      Error* err = nullptr);
    // A registered extended type runs its builder; a builder that gives
    // nothing is a failure (code 2). An element template without a builder
    // (see IsTemplateType) is a failure too (code 2, naming the template),
    // never a plain element: a device must not appear with an empty subtree.
    // Any other extended type makes a plain element.
    static ElementPtr CreateElement(const wxString& name, const wxString& exType, Error* err = nullptr);

    // The template registry: static data that outlives every tree, empty
    // until the program registers its builders at start-up (the device-model
    // library's model::RegisterTemplates). A builder already registered for
    // an extended type stays (false).
    static bool RegisterTemplate(const wxString& exType, ElementBuilder builder);
    static bool UnregisterTemplate(const wxString& exType);
    static bool HasTemplate(const wxString& exType);
    // The extended types that are element templates: "Network adapter",
    // "GEQ", "PEQ", "X-over", "Compressor", "Limiter", "FIR filter" and the
    // six model names, in registration order. Exact, case-sensitive text.
    static const std::vector<wxString>& TemplateTypes();
    static bool IsTemplateType(const wxString& exType);

    // --- element forms of the structural operations (no test, no notification)
    static bool InsertElement(Element& parent, const ElementPtr& child, Error* err = nullptr);
    static bool RemoveElement(Element& parent, const ElementPtr& child, Error* err = nullptr);
    static bool RemoveElement(Element& parent, const wxString& name, Error* err = nullptr);
    static bool MoveElementLast(Element& parent, const wxString& name, Error* err = nullptr);
    static bool MoveElementBefore(Element& parent, const wxString& name, const wxString& before,
                                  Error* err = nullptr);
    static bool SetElementName(Element& parent, const wxString& oldName, const wxString& newName,
                               Error* err = nullptr);
    static bool SetPropertyName(Element& element, const wxString& oldName, const wxString& newName,
                                Error* err = nullptr);

    // --- change notification
    // A property's value changed: the change callbacks of the other proxies'
    // matching subscriptions are called, or the path is queued in a batch.
    void Notify(Proxy* originator, const Path& path);
    // The same for a path notified again and again: the matching
    // subscriptions are kept in `list` and collected only when something
    // they depend on has changed. Neither `path` nor `list` is touched once
    // the first callback runs (a callback may destroy them).
    void Notify(Proxy* originator, const Path& path, DeliveryList& list);
    void BeginUpdate();
    // The outermost close delivers the batch, skipping `originator`.
    void EndUpdate(Proxy* originator);
    int32_t GetBatchDepth() const { return m_batchDepth; }
    // Stores the value and calls OnVariableChanged on every registered proxy.
    bool SetVariable(PathName variable, PathName value);
    // Registered proxies other than `originator` with a subscription matching
    // the path, in registry order.
    std::vector<Proxy*> GetSubscribers(const Path& path, Proxy* originator);
    using Handler1 = void (Proxy::*)(const Path&);
    using Handler2 = void (Proxy::*)(const Path&, const Path&);
    // Calls a structural or access handler at once (never batched).
    void NotifyProxies(Proxy* originator, const Path& path, Handler1 handler);
    void NotifyProxies(Proxy* originator, const Path& first, const Path& second, Handler2 handler);
    // Changes an element's write (read) level and that of everything below it
    // the caller may write, telling the proxies.
    bool SetElementWriteLevelRecursive(int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                                       const ElementPtr& element, Error* err = nullptr);
    bool SetElementReadLevelRecursive(int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                                      const ElementPtr& element, Error* err = nullptr);

    // --- access tests (effective level: that of the parent of an element
    // path, of the holder of a property path; 0 for the root; 8 when missing)
    uint32_t GetEffectiveReadLevel(const Path& path) const;
    uint32_t GetEffectiveWriteLevel(const Path& path) const;
    bool CheckReadAccess(int32_t level, const Path& path, Error* err = nullptr) const;
    bool CheckWriteAccess(int32_t level, const Path& path, Error* err = nullptr) const;
    bool CheckElementReadAccess(int32_t level, const Path& path, Error* err = nullptr) const;
    bool CheckElementWriteAccess(int32_t level, const Path& path, Error* err = nullptr) const;

    // --- queries anybody may make
    bool GetPropertyReadLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool GetPropertyWriteLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool GetPropertyType(const Path& path, uint32_t& type, Error* err = nullptr) const;
    bool GetPropertyTypeName(const Path& path, wxString& name, Error* err = nullptr) const;
    bool PropertyHasUnit(const Path& path, bool& hasUnit, Error* err = nullptr) const;
    bool GetPropertyUnit(const Path& path, wxString& unit, Error* err = nullptr) const;
    bool GetPropertyChoices(const Path& path, wxArrayString& choices, Error* err = nullptr) const;
    bool GetElementReadLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    bool GetElementWriteLevel(const Path& path, uint32_t& level, Error* err = nullptr) const;
    int32_t CountElements(const Path& path, bool recursive, Error* err = nullptr) const;
    int32_t CountProperties(const Path& path, bool recursive, Error* err = nullptr) const;

    // --- queries guarded by the effective read level (names: by the read
    // level of the element listed from; a path ending in "*" lists all)
    bool GetElementDescription(int32_t level, const Path& path, wxString& text, Error* err = nullptr) const;
    bool GetElementExType(int32_t level, const Path& path, wxString& text, Error* err = nullptr) const;
    bool GetPropertyDescription(int32_t level, const Path& path, wxString& text, Error* err = nullptr) const;
    bool GetPropertyExType(int32_t level, const Path& path, wxString& text, Error* err = nullptr) const;
    bool GetPropertyNames(int32_t level, const Path& path, wxArrayString& names, Error* err = nullptr) const;
    bool GetElementNames(int32_t level, const Path& path, wxArrayString& names, Error* err = nullptr) const;

    // --- property changes, guarded by the property's write level (levels are
    // never set above the caller's own)
    bool SetPropertyUnit(int32_t level, Proxy* originator, const Path& path, const wxString& unit,
                         Error* err = nullptr);
    bool TriggerProperty(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool ResetProperty(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool SetPropertyValueAndDefault(int32_t level, Proxy* originator, const Path& path, const wxString& value,
                                    const wxString& defaultValue, Error* err = nullptr);
    bool AddPropertyChoice(int32_t level, Proxy* originator, const Path& path, const wxString& choice,
                           Error* err = nullptr);
    bool RemovePropertyChoice(int32_t level, Proxy* originator, const Path& path, const wxString& choice,
                              Error* err = nullptr);
    bool ClearPropertyChoices(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool SetPropertyReadLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                              Error* err = nullptr);
    bool SetPropertyWriteLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                               Error* err = nullptr);
    bool SetPropertyDescription(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                                Error* err = nullptr);
    bool SetPropertyExType(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                           Error* err = nullptr);

    // --- element changes, guarded by the parent's write level. An element's
    // level is never set below its parent's of the same kind.
    bool SetElementDescription(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                               Error* err = nullptr);
    bool SetElementExType(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                          Error* err = nullptr);
    bool SetElementReadLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                             Error* err = nullptr);
    bool SetElementWriteLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                              Error* err = nullptr);
    // Both levels at once, read first, with one walk down the tree: what
    // SetElementReadLevel then SetElementWriteLevel do (each level set, its
    // notifications sent and its refusal given as theirs), for a caller that
    // sets many elements' levels together. True when the element exists and
    // both levels are now the ones asked for (or the parent's, where that is
    // higher); `changed` tells whether either of the element's own levels
    // changed.
    bool SetElementLevels(int32_t level, Proxy* originator, const Path& path, uint32_t read, uint32_t write,
                          bool* changed = nullptr, Error* err = nullptr);

    // --- structural path forms
    bool InsertElement(int32_t level, Proxy* originator, const Path& parentPath, const ElementPtr& element,
                       Error* err = nullptr);
    bool InsertProperty(int32_t level, Proxy* originator, const Path& path, const PropertyPtr& property,
                        Error* err = nullptr);
    // A last component (property name) "*" removes every child (property).
    bool RemoveElement(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool RemoveProperty(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool SetElementName(int32_t level, Proxy* originator, const Path& path, const wxString& newName,
                        Error* err = nullptr);
    bool SetPropertyName(int32_t level, Proxy* originator, const Path& path, const wxString& newName,
                         Error* err = nullptr);
    bool MoveElementLast(int32_t level, Proxy* originator, const Path& path, Error* err = nullptr);
    bool MoveElementBefore(int32_t level, Proxy* originator, const Path& parentPath, const wxString& name,
                           const wxString& before, Error* err = nullptr);

    // --- copying values and duplicating subtrees
    bool Copy(int32_t level, Proxy* originator, const Path& source, const Path& destination,
              Error* err = nullptr);
    bool CopyElement(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                     Error* err = nullptr);
    bool CopyProperty(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                      Error* err = nullptr);
    bool Duplicate(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                   Error* err = nullptr);

private:
    friend void Init();
    friend void Shutdown();
    friend class Proxy;
    Tree();

    // Proxy bookkeeping.
    struct Recipient {
        Proxy* proxy;
        uint64_t serial;
    };
    bool Alive(const Recipient& r) const;
    void AddSubscription(const std::shared_ptr<Subscription>& sub);
    void RemoveSubscription(Subscription& sub);
    // Subscriptions whose filters match the path, grouped by proxy in registry
    // order and in each proxy's subscription order; the originator is skipped.
    std::vector<std::shared_ptr<Subscription>> MatchingSubscriptions(const Path& path, Proxy* originator);
    // Buffers of one delivery, reused so that a notification allocates
    // nothing once they have grown; one set per nesting level (a callback may
    // notify again).
    struct Scratch {
        std::vector<const std::shared_ptr<Subscription>*> candidates;
        std::vector<std::shared_ptr<Subscription>> subs;
        Path path;
    };
    class ScratchUse;
    // Appends the matching subscriptions in delivery order (see
    // MatchingSubscriptions) to `out`.
    void CollectMatching(const Path& path, Proxy* originator, Scratch& scratch,
                         std::vector<std::shared_ptr<Subscription>>& out);
    const std::shared_ptr<Element>* WalkTo(const Path& path, Error* err) const;
    std::vector<Recipient> Recipients(const Path& path, Proxy* originator);
    void DeliverBatch(Proxy* originator, const std::vector<Path>& paths);
    PropertyPtr WritableProperty(int32_t level, const Path& path, Error* err) const;
    static bool RefuseLevelAboveCaller(int32_t level, uint32_t newLevel, Error* err);
    bool SetElementLevel(bool write, int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                         Error* err);
    bool SetLevelRecursive(bool write, int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                           const ElementPtr& element, Error* err);

    std::map<Proxy*, uint64_t> m_proxies;  // registry order: object identity
    // The registry in its order as one array, made again after a change: a
    // variable's broadcast copies it instead of walking the map's nodes.
    std::vector<Recipient> m_everybody;
    bool m_everybodyStale = true;
    // Proxies removed from the registry (or replaced at their address) so far:
    // while the count stays, every recipient gathered before is still
    // registered under its serial and needs no look-up.
    uint64_t m_removals = 0;
    ElementPtr m_root;
    int32_t m_batchDepth = 0;
    std::unique_ptr<std::vector<Path>> m_pending;
    std::unique_ptr<std::vector<Path>> m_spareBatch;  // a delivered batch's list, for the next batch
    std::unique_ptr<SubscriptionIndex> m_index;
    std::vector<std::unique_ptr<Scratch>> m_scratch;
    std::size_t m_scratchDepth = 0;
    // The kept handles, in shards by path: a map grows by rehashing all it
    // holds at once, and a thousand devices' results keep some fifty thousand
    // handles, whose rehash would stall one batch for milliseconds. A shard
    // holds a sixty-fourth of them.
    static constexpr std::size_t kResolvedShards = 64;
    // The handles live in the map's nodes (one allocation per path; a node
    // stays where it is until erased, so references to it stay good).
    using ResolvedMap = std::unordered_map<Path, PropertyHandle, PathHash>;
    static std::size_t ResolvedShard(const Path& path);
    std::array<ResolvedMap, kResolvedShards> m_resolved;
    uint64_t m_resolvedTrimmedAt = 0;
    uint64_t m_resolvedForgotten = 0;  // trims that forgot a kept handle
    uint64_t m_serial;
    uint64_t m_nextProxySerial = 1;
};

}  // namespace gum
