/*
 * Holds the process-wide object tree and turns changes to it into calls on registered proxies.
 * Init creates the single instance with its fixed folders and Shutdown deletes it. Lookups go down
 * from the root, resolving each path component on the way. For a change, the subscription index
 * offers candidates, CollectMatching filters and sorts them, and delivery works on copies because
 * handlers may call back into the tree. While a batch is open, value changes are queued until the
 * outermost EndUpdate. Serial numbers tell apart proxies that reuse an address and trees that were
 * cleared in between.
 */
#include "gum/tree.h"

#include <algorithm>
#include <wx/log.h>

#include "gum/property_handle.h"
#include "gum/subscription_index.h"

namespace gum {

namespace {

const char* const kFile = __FILE__;

Tree* g_tree = nullptr;
// Only ever counts up, so the first tree gets 1 and the default 0 in Proxy and Subscription
// matches no tree.
uint64_t g_treeSerial = 0;

// The template registry: static data that outlives every tree.
std::map<wxString, ElementBuilder>& Templates()
{
    // Allocated on first use and never deleted, so templates can be registered during static
    // initialisation and looked up during exit.
    static auto* registry = new std::map<wxString, ElementBuilder>;
    return *registry;
}

// Gives null when the element cannot be created, which is why the callers test the result. Guests
// may read each folder made here; only the write level varies.
ElementPtr MakeFolder(const wxString& name, const wxString& description, uint32_t writeLevel)
{
    ElementPtr e = Tree::CreateElement(name, wxS("Folder"));
    if (e) {
        e->SetDescription(description);
        e->SetReadLevel(kLevelGuest);
        e->SetWriteLevel(writeLevel);
    }
    return e;
}

// The path of a child of the element that `path` names.
Path ChildPath(const Path& path, PathName child)
{
    Path p = path.ElementPath();
    p.Append(child);
    return p;
}

}  // namespace

// ---------------------------------------------------------------- start-up

void Init()
{
    // Names are interned from here on, so the table has to come before the tree.
    NameTable::Create();
    ClearVariables();
    // A second call keeps the existing tree together with its elements and proxies.
    if (!g_tree)
        g_tree = new Tree;
    Error err;
    const ElementPtr global = g_tree->GetElement(GlobalPath, &err);
    if (!global)
        return;
    if (ElementPtr project = Tree::CreateElement(wxS("Project"), wxS("Project"), &err)) {
        project->SetReadLevel(kLevelGuest);
        project->SetWriteLevel(kLevelGui);
        Tree::InsertElement(*global, project, &err);
    }
    // Looked up in the tree instead of reusing the pointer from the block above, so that the
    // devices folder goes under the project that is really there, whether or not the insertion
    // took place.
    const ElementPtr project = global->FindElement(Intern("Project"));
    if (!project)
        return;
    if (ElementPtr devices = Tree::CreateElement(wxS("Devices"), wxS("Folder"), &err)) {
        devices->SetReadLevel(kLevelGuest);
        devices->SetWriteLevel(kLevelGui);
        Tree::InsertElement(*project, devices, &err);
    }
}

void Shutdown()
{
    // The destructor marks the remaining proxies as unregistered while Get still returns this
    // tree; after the next line their operations find none. Deleting a null pointer does nothing,
    // so a repeated call is harmless.
    delete g_tree;
    g_tree = nullptr;
    ClearVariables();
}

Tree* Tree::Get()
{
    return g_tree;
}

// Builds the fixed skeleton: Global and Local under the root, then Ganging and GUI with its
// Triggers below Local. Everything goes in through the static forms, which take no originator,
// since no proxy can be registered yet. If the root cannot be created the tree stays empty, and
// lookups return null.
Tree::Tree() : m_serial(++g_treeSerial)
{
    m_index = std::make_unique<SubscriptionIndex>(m_serial);
    Error err;
    m_root = CreateElement(wxS("Root"), wxS("Root"), &err);
    if (!m_root)
        return;
    m_root->SetDescription(wxS("Root of the gum tree"));
    m_root->SetWriteLevel(kLevelInternal);

    if (ElementPtr global = MakeFolder(wxS("Global"), wxS("Replicated data"), kLevelGui))
        InsertElement(*m_root, global, &err);
    ElementPtr local = MakeFolder(wxS("Local"), wxS("Application local data"), kLevelGui);
    if (!local)
        return;
    InsertElement(*m_root, local, &err);

    if (ElementPtr ganging = MakeFolder(wxS("Ganging"), wxS("Advanced ganging settings"), kLevelGui)) {
        InsertElement(*local, ganging, &err);
        struct GangList {
            const char* name;
            const char* description;
        };
        const GangList lists[] = {
            {"InterDevice", "Nested list of inter-device gangs"},
            {"InterDevice channel", "Nested list of inter-device channel gangs"},
            {"InterDevice function", "Nested list of inter-device function gangs"},
        };
        for (const GangList& l : lists) {
            auto p = std::make_shared<PropertyString>(wxString::FromUTF8(l.name), wxString(), wxString());
            p->SetDefault(wxString());
            p->SetDescription(wxString::FromUTF8(l.description));
            ganging->InsertProperty(p, &err);
        }
    }
    if (ElementPtr gui = MakeFolder(wxS("GUI"), wxS("GUI settings"), kLevelGui)) {
        InsertElement(*local, gui, &err);
        if (ElementPtr triggers = MakeFolder(wxS("Triggers"), wxS("GUI triggers"), kLevelGui)) {
            InsertElement(*gui, triggers, &err);
            // Built directly, because CreateProperty has no case that makes a PropertyTrigger.
            auto refresh = std::make_shared<PropertyTrigger>(wxS("Refresh ganging panel"));
            refresh->SetDescription(wxS("Trigger a refresh of the ganging panel"));
            triggers->InsertProperty(refresh, &err);
        }
    }
}

// Proxies may outlive the tree. Dropping their flag makes IsRegistered tell the truth afterwards;
// their memory belongs to their owners.
Tree::~Tree()
{
    for (auto& [proxy, serial] : m_proxies)
        proxy->m_registered = false;
}

// Leaves an empty tree object without a root: proxies are forgotten, cached handles dropped and a
// new serial taken. Afterwards WalkTo returns null for any path.
void Tree::Clear()
{
    for (auto& [proxy, serial] : m_proxies)
        proxy->m_registered = false;
    m_proxies.clear();
    m_everybodyStale = true;
    // Makes a SetVariable delivery in progress check each remaining recipient again. The registry
    // is empty by now, so none of them is called.
    ++m_removals;
    for (ResolvedMap& shard : m_resolved)
        shard.clear();
    // The new serial invalidates what was cached for the old contents: ResolvedRef and
    // DeliveryList compare it before they use their pointers. It must be taken before the index is
    // created, which stamps it on its subscriptions.
    m_serial = ++g_treeSerial;
    // Subscriptions still held by proxies point to nodes of the index destroyed here. They carry
    // the old serial, so the new index will not follow those pointers.
    m_index = std::make_unique<SubscriptionIndex>(m_serial);
    m_root.reset();
}

// ---------------------------------------------------------------- proxies

bool Tree::RegisterProxy(Proxy* proxy, Error* err)
{
    if (!proxy) {
        SetError(err, Error::InvalidParameter);
        return false;
    }
    // Refused only if address, flag and serial all agree. An entry left at this address by an
    // earlier proxy has another serial and is replaced below. The count test comes first so that
    // the subscript cannot insert an entry.
    if (m_proxies.count(proxy) && proxy->m_registered && proxy->m_serial == m_proxies[proxy]) {
        SetError(err, kProxyAlreadyRegistered, wxS("proxy already registered"));
        return false;
    }
    const uint64_t serial = m_nextProxySerial++;
    if (!m_proxies.insert_or_assign(proxy, serial).second)
        ++m_removals;  // a new proxy at a stale entry's address
    m_everybodyStale = true;
    proxy->m_serial = serial;
    proxy->m_registered = true;
    proxy->m_treeSerial = m_serial;
    SetError(err, kSuccess, wxS("proxy successfully registered"));
    return true;
}

// Takes the proxy out of the registry before touching its subscriptions, so Alive already fails
// for it while the rest is cleaned up. An unknown proxy is reported and not dereferenced.
bool Tree::UnregisterProxy(Proxy* proxy, Error* err)
{
    const auto it = m_proxies.find(proxy);
    if (it == m_proxies.end()) {
        SetError(err, kProxyNotRegistered, wxS("proxy not registered yet"));
        return false;
    }
    m_proxies.erase(it);
    m_everybodyStale = true;
    ++m_removals;
    proxy->m_registered = false;
    // Its subscriptions go with it: an unregistered proxy hears nothing, and
    // nothing of it stays in the index.
    Proxy::SubscriptionMap subs;
    // Swapped into a local map, so the proxy has no subscriptions left while they are deactivated,
    // and the local references keep each one alive while the index lets go of it.
    subs.swap(proxy->m_subscriptions);
    for (auto& [filter, sub] : subs) {
        // A delivery in progress may hold its own reference to this subscription; the cleared flag
        // tells it that the subscription is gone.
        sub->active = false;
        if (proxy->m_treeSerial == m_serial)
            RemoveSubscription(*sub);
    }
    SetError(err, kSuccess, wxS("proxy successfully unregistered"));
    return true;
}

std::size_t Tree::SubscriptionCount() const
{
    return m_index->Size();
}

bool Tree::IsRegistered(const Proxy* proxy) const
{
    // Compares the address only and never dereferences it. The cast is needed because the registry
    // is keyed by non-const pointers.
    return m_proxies.count(const_cast<Proxy*>(proxy)) > 0;
}

// Both address and serial must match. If a proxy with serial 7 is destroyed and a new one with
// serial 8 appears at the same address, a recipient noted with 7 counts as gone.
bool Tree::Alive(const Recipient& r) const
{
    const auto it = m_proxies.find(r.proxy);
    return it != m_proxies.end() && it->second == r.serial;
}

void Tree::AddSubscription(const std::shared_ptr<Subscription>& sub)
{
    m_index->Add(sub);
}

void Tree::RemoveSubscription(Subscription& sub)
{
    m_index->Remove(sub);
}

// ---------------------------------------------------------------- lookups

const ElementPtr* Tree::WalkTo(const Path& path, Error* err) const
{
    // Raw steps: no reference is taken on the way down.
    const ElementPtr* current = &m_root;
    if (!*current)
        return nullptr;
    for (PathName c : path.GetComponents()) {
        const Element::ElementContainer& children = (*current)->GetElements();
        const std::size_t pos = children.Find(ResolveName(c));
        if (pos == Element::ElementContainer::npos) {
            SetError(err, Error::ElementNotFound);
            return nullptr;
        }
        current = &children[pos].ptr;
    }
    if (!path.IsRoot())
        SetError(err, kSuccess, wxS("element found"));
    return current;
}

// Copies the ElementPtr that WalkTo points to, so the result keeps the element alive even if it is
// removed from the tree later.
ElementPtr Tree::GetElement(const Path& path, Error* err) const
{
    return Guarded("GetElement", kFile, err, ElementPtr(), [&] {
        const ElementPtr* e = WalkTo(path, err);
        return e ? *e : ElementPtr();
    });
}

const Element* Tree::FindElement(const Path& path) const
{
    const ElementPtr* e = WalkTo(path, nullptr);
    return e ? e->get() : nullptr;
}

// Hands out a raw pointer that keeps nothing alive and reports no error; null means that either
// the element or the property is missing.
Property* Tree::FindProperty(const Path& path) const
{
    const Element* element = FindElement(path);
    if (!element)
        return nullptr;
    const Element::PropertyContainer& properties = element->GetProperties();
    const std::size_t pos = properties.Find(ResolveName(path.GetProperty()));
    return pos == Element::PropertyContainer::npos ? nullptr : properties[pos].ptr.get();
}

std::size_t Tree::ResolvedShard(const Path& path)
{
    // The top bits of a multiplicative mix: the map itself uses the hash
    // modulo its bucket count.
    static_assert(kResolvedShards == 64);
    // Shifting a 64-bit product right by 58 leaves 6 bits, so the result lies in 0 to 63, one
    // value per shard. Another shard count needs another shift.
    return static_cast<std::size_t>((static_cast<uint64_t>(path.Hash()) * 0x9E3779B97F4A7C15ULL) >> 58);
}

std::size_t Tree::ResolvedCount() const
{
    std::size_t n = 0;
    for (const ResolvedMap& shard : m_resolved)
        n += shard.size();
    return n;
}

// Finds the handle for the path or creates it from the path on first use. The path also picks the
// shard, so the same path reaches the same handle each time.
PropertyHandle& Tree::Resolved(const Path& path)
{
    return m_resolved[ResolvedShard(path)].try_emplace(path, path).first->second;
}

// Skips the hash lookup while the reference still fits. The path is not compared with the one the
// reference was filled for, so a ResolvedRef must be used with one path only.
PropertyHandle& Tree::Resolved(const Path& path, ResolvedRef& ref)
{
    // The serial changes when the tree is cleared, and the counter changes when TrimResolved
    // erases handles. Without either test the stored pointer could refer to an erased handle.
    if (ref.handle && ref.treeSerial == m_serial && ref.forgotten == m_resolvedForgotten)
        return *ref.handle;
    ref.handle = &Resolved(path);
    ref.treeSerial = m_serial;
    ref.forgotten = m_resolvedForgotten;
    return *ref.handle;
}

// Erases handles that are no longer valid. It scans the shards only if something was removed from
// the structure since the last trim, so frequent calls cost little.
void Tree::TrimResolved()
{
    const uint64_t removals = StructureRemovals();
    if (removals == m_resolvedTrimmedAt)
        return;
    m_resolvedTrimmedAt = removals;
    bool forgot = false;
    for (ResolvedMap& shard : m_resolved) {
        for (auto it = shard.begin(); it != shard.end();) {
            if (it->second.IsValid()) {
                ++it;
            } else {
                it = shard.erase(it);
                forgot = true;
            }
        }
    }
    // One step per trim is enough: it makes each ResolvedRef look its handle up again, including
    // those whose handle survived.
    if (forgot)
        ++m_resolvedForgotten;
}

ElementPtr Tree::GetElement(const Element& parent, const wxString& name, Error* err)
{
    return Guarded("GetElement", kFile, err, ElementPtr(), [&] { return parent.GetElement(name, err); });
}

PropertyPtr Tree::GetProperty(const Path& path, Error* err) const
{
    return Guarded("GetProperty", kFile, err, PropertyPtr(), [&]() -> PropertyPtr {
        const ElementPtr* element = WalkTo(path, err);
        if (!element) {
            // WalkTo sets no error when the tree has no root, so the error is set here for both
            // cases.
            SetError(err, Error::ElementNotFound);
            return nullptr;
        }
        return (*element)->GetProperty(ResolveName(path.GetProperty()), err);
    });
}

// Existence is a plain lookup, so err receives the outcome of that lookup, success text included.
bool Tree::ElementExists(const Path& path, Error* err) const
{
    return GetElement(path, err) != nullptr;
}

bool Tree::PropertyExists(const Path& path, Error* err) const
{
    return GetProperty(path, err) != nullptr;
}

// ---------------------------------------------------------------- creation

PropertyPtr Tree::CreateProperty(int typeId, const wxString& name, const wxString& exType, Error* err)
{
    return Guarded("CreateProperty", kFile, err, PropertyPtr(), [&]() -> PropertyPtr {
        // Names are checked, not repaired: a name from outside must not turn
        // into something else (a "$" would make it a variable reference).
        if (!Object::IsNameValid(name, err) || !Object::IsExTypeValid(exType, err))
            return nullptr;
        PropertyPtr p;
        // Each id selects the matching property class. An unknown id is reported as an invalid
        // parameter and creates nothing.
        switch (typeId) {
        case kTypeInt8: p = std::make_shared<PropertyInt8>(name, exType); break;
        case kTypeInt16: p = std::make_shared<PropertyInt16>(name, exType); break;
        case kTypeInt32: p = std::make_shared<PropertyInt32>(name, exType); break;
        case kTypeInt64: p = std::make_shared<PropertyInt64>(name, exType); break;
        case kTypeFloat32: p = std::make_shared<PropertyFloat32>(name, exType); break;
        case kTypeFloat64: p = std::make_shared<PropertyFloat64>(name, exType); break;
        case kTypeString: p = std::make_shared<PropertyString>(name, exType); break;
        case kTypeBool: p = std::make_shared<PropertyBool>(name, exType); break;
        case kTypeEnum: p = std::make_shared<PropertyEnum>(name, exType); break;
        case kTypeVectorFloat32: p = std::make_shared<PropertyVectorFloat32>(name, exType); break;
        case kTypeHealth: p = std::make_shared<PropertyHealth>(name, exType); break;
        default: SetError(err, kInvalidParameter, wxS("unknown property type")); return nullptr;
        }
        SetError(err, kSuccess, wxS("property creation succeed"));
        return p;
    });
}

// A registered builder wins. A type on the template list without a builder is an error, since a
// plain element would lack what the template adds. Other types become a plain Element: with no
// builders registered, "Folder" succeeds and "PEQ" fails.
ElementPtr Tree::CreateElement(const wxString& name, const wxString& exType, Error* err)
{
    return Guarded("CreateElement", kFile, err, ElementPtr(), [&]() -> ElementPtr {
        if (!Object::IsNameValid(name, err) || !Object::IsExTypeValid(exType, err))
            return nullptr;
        ElementPtr result;
        const auto& registry = Templates();
        const auto it = registry.find(exType);
        if (it != registry.end()) {
            result = it->second(name);
            if (!result) {
                SetError(err, kInvalidParameter,
                         wxString::Format(wxS("the template \"%s\" built no element"), exType));
                return nullptr;
            }
        } else if (IsTemplateType(exType)) {
            SetError(err, kInvalidParameter,
                     wxString::Format(wxS("no builder is registered for the element template \"%s\" "
                                          "(the templates are registered at start-up)"),
                                      exType));
            return nullptr;
        } else {
            result = std::make_shared<Element>(name, exType);
        }
        SetError(err, kSuccess, wxS("element successfully created"));
        return result;
    });
}

// The first registration of a type stays: a second one returns false and does not replace the
// builder. An empty builder is refused because CreateElement would call it without testing.
bool Tree::RegisterTemplate(const wxString& exType, ElementBuilder builder)
{
    if (!builder)
        return false;
    return Templates().emplace(exType, std::move(builder)).second;
}

bool Tree::UnregisterTemplate(const wxString& exType)
{
    return Templates().erase(exType) > 0;
}

bool Tree::HasTemplate(const wxString& exType)
{
    return Templates().count(exType) > 0;
}

// The list is built once and never deleted, so the returned reference stays valid for the whole
// process. Some keys contain superscript digits, hence the conversion from UTF-8.
const std::vector<wxString>& Tree::TemplateTypes()
{
    static const auto* types = [] {
        const char* const keys[] = {
            "Network adapter",
            "GEQ",
            "PEQ",
            "X-over",
            "Compressor",
            "Limiter",
            "FIR filter",
            "Sorvani-K\u00b2 26",
            "Sorvani-K\u00b2 48",
            "Sorvani-K\u00b3 48",
            "Sorvani-T\u00b3 10",
            "Pellan W44",
            "Sorvani-M\u00b2",
        };
        auto* list = new std::vector<wxString>;
        for (const char* key : keys)
            list->push_back(wxString::FromUTF8(key));
        return list;
    }();
    return *types;
}

bool Tree::IsTemplateType(const wxString& exType)
{
    const auto& types = TemplateTypes();
    return std::find(types.begin(), types.end(), exType) != types.end();
}

// The element itself is not counted. With two children that have three children each, the result
// is 2, or 2 + 3 + 3 = 8 when recursive.
int32_t CountElementsOf(const Element& element, bool recursive)
{
    int32_t n = static_cast<int32_t>(element.ElementCount());
    if (recursive)
        for (const auto& child : element.GetElements())
            n += CountElementsOf(*child.ptr, true);
    return n;
}

// Counts the element's own properties and, when recursive, those of all its descendants.
int32_t CountPropertiesOf(const Element& element, bool recursive)
{
    int32_t n = static_cast<int32_t>(element.PropertyCount());
    if (recursive)
        for (const auto& child : element.GetElements())
            n += CountPropertiesOf(*child.ptr, true);
    return n;
}

// ---------------------------------------------------------------- element forms

bool Tree::InsertElement(Element& parent, const ElementPtr& child, Error* err)
{
    return Guarded("InsertElement", kFile, err, false, [&] { return parent.InsertElement(child, err); });
}

bool Tree::RemoveElement(Element& parent, const ElementPtr& child, Error* err)
{
    return Guarded("RemoveElement", kFile, err, false, [&] { return parent.RemoveElement(child, err); });
}

bool Tree::RemoveElement(Element& parent, const wxString& name, Error* err)
{
    return Guarded("RemoveElement", kFile, err, false, [&] { return parent.RemoveElement(name, err); });
}

bool Tree::MoveElementLast(Element& parent, const wxString& name, Error* err)
{
    return Guarded("MoveElementLast", kFile, err, false, [&] { return parent.MoveElementLast(name, err); });
}

bool Tree::MoveElementBefore(Element& parent, const wxString& name, const wxString& before, Error* err)
{
    return Guarded("MoveElementBefore", kFile, err, false,
                   [&] { return parent.MoveElementBefore(name, before, err); });
}

bool Tree::SetElementName(Element& parent, const wxString& oldName, const wxString& newName, Error* err)
{
    return Guarded("SetElementName", kFile, err, false,
                   [&] { return parent.SetElementName(oldName, newName, err); });
}

bool Tree::SetPropertyName(Element& element, const wxString& oldName, const wxString& newName, Error* err)
{
    return Guarded("SetPropertyName", kFile, err, false,
                   [&] { return element.SetPropertyName(oldName, newName, err); });
}

// ---------------------------------------------------------------- notification

// One set of delivery buffers for the duration of a delivery.
class Tree::ScratchUse {
public:
    // Takes the buffers at the current depth and creates them on first need. A delivery uses set
    // 0, and a change made inside one of its handlers uses set 1, so the inner one cannot
    // overwrite the lists being walked. The sets are held by pointer, so growing the vector does
    // not move one in use.
    explicit ScratchUse(Tree& tree) : m_tree(tree)
    {
        if (tree.m_scratchDepth == tree.m_scratch.size())
            tree.m_scratch.push_back(std::make_unique<Scratch>());
        m_scratch = tree.m_scratch[tree.m_scratchDepth++].get();
    }
    ~ScratchUse()
    {
        m_scratch->candidates.clear();
        m_scratch->subs.clear();  // the references go, the capacity stays
        // Uses must end in reverse order of their start, which scope-bound objects guarantee.
        --m_tree.m_scratchDepth;
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;
    Scratch& operator*() const { return *m_scratch; }
    Scratch* operator->() const { return m_scratch; }

private:
    Tree& m_tree;
    Scratch* m_scratch;
};

// Appends to `out` the active subscriptions that match, leaving out the originator's. Entries
// already in `out` keep their place, as only the new part is sorted.
void Tree::CollectMatching(const Path& path, Proxy* originator, Scratch& scratch,
                           std::vector<std::shared_ptr<Subscription>>& out)
{
    scratch.candidates.clear();
    // The candidates point into the index and last only until it changes. They are copied into
    // owning pointers and dropped before any handler can run.
    m_index->Collect(path, scratch.candidates);
    const std::size_t first = out.size();
    for (const std::shared_ptr<Subscription>* entry : scratch.candidates) {
        const Subscription& sub = **entry;
        if (!sub.active || sub.proxy == originator || !sub.proxy)
            continue;
        if (sub.filter.Matches(path))
            out.push_back(*entry);
    }
    scratch.candidates.clear();
    // Registry order (proxy identity), then each proxy's subscription order.
    if (out.size() - first > 1)
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                  [](const auto& a, const auto& b) {
                      if (a->proxy != b->proxy)
                          return std::less<Proxy*>()(a->proxy, b->proxy);
                      return a->filter < b->filter;
                  });
}

std::vector<std::shared_ptr<Subscription>> Tree::MatchingSubscriptions(const Path& path, Proxy* originator)
{
    std::vector<std::shared_ptr<Subscription>> matching;
    ScratchUse scratch(*this);
    CollectMatching(path, originator, *scratch, matching);
    return matching;
}

// Reduces the matches to one entry per proxy and notes its serial, so that Alive can be asked
// right before each call.
std::vector<Tree::Recipient> Tree::Recipients(const Path& path, Proxy* originator)
{
    std::vector<Recipient> out;
    for (const auto& sub : MatchingSubscriptions(path, originator)) {
        if (!out.empty() && out.back().proxy == sub->proxy)
            continue;
        const auto it = m_proxies.find(sub->proxy);
        if (it != m_proxies.end())
            out.push_back({sub->proxy, it->second});
    }
    return out;
}

// The serials are dropped here, so the pointers are good only until a proxy is destroyed.
std::vector<Proxy*> Tree::GetSubscribers(const Path& path, Proxy* originator)
{
    std::vector<Proxy*> out;
    for (const Recipient& r : Recipients(path, originator))
        out.push_back(r.proxy);
    return out;
}

void Tree::Notify(Proxy* originator, const Path& path)
{
    // The originator is not stored with the path. When the batch closes, the proxy given to the
    // outermost EndUpdate is the one left out.
    if (m_batchDepth > 0) {
        m_pending->push_back(path);
        return;
    }
    ScratchUse scratch(*this);
    scratch->path = path;  // the caller's path may not outlive a handler
    CollectMatching(scratch->path, originator, *scratch, scratch->subs);
    if (!scratch->subs.empty())
        Proxy::Deliver(scratch->subs, scratch->path);
}

// Variant for a caller that keeps a DeliveryList and notifies the same path often: the matching is
// repeated only when something it depends on has changed. The path is not among the things
// compared, so a list must serve one path only.
void Tree::Notify(Proxy* originator, const Path& path, DeliveryList& list)
{
    if (m_batchDepth > 0) {
        m_pending->push_back(path);
        return;
    }
    ScratchUse scratch(*this);
    // The variables are compared separately because the index notices a changed variable only at
    // its next Add or Collect, so its generation alone could look current. The originator counts
    // because its own subscriptions were filtered out.
    if (list.m_treeSerial != m_serial || list.m_indexGeneration != m_index->Generation() ||
        list.m_variables != VariablesGeneration() || list.m_originator != originator) {
        list.m_subs.clear();
        CollectMatching(path, originator, *scratch, list.m_subs);
        list.m_treeSerial = m_serial;
        list.m_indexGeneration = m_index->Generation();  // after the index's own refresh
        list.m_variables = VariablesGeneration();
        list.m_originator = originator;
    }
    if (list.m_subs.empty())
        return;
    // Delivered from copies: a callback may destroy the list and the path.
    scratch->subs.assign(list.m_subs.begin(), list.m_subs.end());
    scratch->path = path;
    Proxy::Deliver(scratch->subs, scratch->path);
}

// Only the outermost call prepares a queue. The spare left by an earlier batch is reused, so its
// capacity need not be allocated again.
void Tree::BeginUpdate()
{
    if (m_batchDepth == 0) {
        if (m_spareBatch) {
            m_pending = std::move(m_spareBatch);
            m_pending->clear();
        } else {
            m_pending = std::make_unique<std::vector<Path>>();
        }
    }
    ++m_batchDepth;
}

// With two nested batches the depth goes 2, 1, 0, and only the step to 0 delivers. The originator
// of an inner close is therefore not used.
void Tree::EndUpdate(Proxy* originator)
{
    if (m_batchDepth == 0)
        return;  // unpaired close
    if (--m_batchDepth != 0)
        return;
    // Moved out before delivering. The depth is already 0, so a handler may change values, which
    // go out at once, or open a new batch with its own queue, without touching the list being
    // delivered.
    std::unique_ptr<std::vector<Path>> pending = std::move(m_pending);
    if (pending && !pending->empty())
        DeliverBatch(originator, *pending);
    // Kept for the next batch unless a callback opened one meanwhile.
    if (pending && !m_spareBatch) {
        pending->clear();
        m_spareBatch = std::move(pending);
    }
}

void Tree::DeliverBatch(Proxy* originator, const std::vector<Path>& paths)
{
    // Each interested proxy gets its matching paths, in pending order, once
    // per path.
    struct List {
        uint64_t serial = 0;
        std::vector<Path> paths;
    };
    std::map<Proxy*, List> lists;
    for (const Path& path : paths) {
        // The matches arrive grouped by proxy, so remembering the last one is enough to list a
        // path once however many filters match. A path queued twice is still listed twice.
        Proxy* last = nullptr;
        for (const auto& sub : MatchingSubscriptions(path, originator)) {
            if (sub->proxy == last)
                continue;
            last = sub->proxy;
            const auto it = m_proxies.find(last);
            if (it == m_proxies.end())
                continue;
            List& list = lists[last];
            list.serial = it->second;
            list.paths.push_back(path);
        }
    }
    for (auto& [proxy, list] : lists) {
        // All lists are complete before the first call, so an earlier handler may have destroyed
        // this proxy in the meantime.
        if (!Alive({proxy, list.serial}))
            continue;
        proxy->OnNotify(list.paths);
    }
}

// Tells every registered proxy, whatever its subscriptions; no originator is left out. The value
// is stored first, so handlers already see the new one. Proxies registered during the delivery are
// not called.
bool Tree::SetVariable(PathName variable, PathName value)
{
    StoreVariable(variable, value);
    // The recipient list is rebuilt only after the registry has changed, so repeated variable
    // changes do not walk the map again.
    if (m_everybodyStale) {
        m_everybody.clear();
        m_everybody.reserve(m_proxies.size());
        for (const auto& [proxy, serial] : m_proxies)
            m_everybody.push_back({proxy, serial});
        m_everybodyStale = false;
    }
    // A copy: the handlers may register and remove proxies. Each recipient is
    // looked up only once some proxy has gone (about 0.5 us a look-up in a
    // registry of thousands whose nodes the handlers pushed out of the cache).
    const std::vector<Recipient> everybody = m_everybody;
    const uint64_t removals = m_removals;
    for (const Recipient& r : everybody)
        if (m_removals == removals || Alive(r))
            r.proxy->OnVariableChanged(variable);
    return true;
}

void Tree::NotifyProxies(Proxy* originator, const Path& path, Handler1 handler)
{
    // Copied because a handler may destroy the object that holds the caller's path while other
    // proxies still wait for their call.
    const Path p(path);
    for (const Recipient& r : Recipients(p, originator))
        if (Alive(r))
            (r.proxy->*handler)(p);
}

void Tree::NotifyProxies(Proxy* originator, const Path& first, const Path& second, Handler2 handler)
{
    // Recipients are found by the first path alone; the second is only passed on to the handler.
    const Path a(first), b(second);
    for (const Recipient& r : Recipients(a, originator))
        if (Alive(r))
            (r.proxy->*handler)(a, b);
}

// Sets the read or write level of an element, its properties and everything below it. The result
// and err speak only for the element given: deeper refusals are skipped silently. With level 5, a
// child that needs 6 to write stays unchanged together with its whole subtree, while its siblings
// are still processed.
bool Tree::SetLevelRecursive(bool write, int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                             const ElementPtr& element, Error* err)
{
    if (!element) {
        SetError(err, Error::ElementNotFound);
        return false;
    }
    // The write level decides even when the read level is being set. It is tested before the
    // change, so raising it beyond the caller's own level succeeds once and blocks the next
    // attempt.
    if (level < static_cast<int32_t>(element->GetWriteLevel())) {
        SetError(err, kInvalidParameter, wxS("insufficient access rights"));
        return false;
    }
    const auto set = [write, newLevel](Object& o, Error* e) {
        const auto value = static_cast<uint32_t>(newLevel);
        return write ? o.SetWriteLevel(value, e) : o.SetReadLevel(value, e);
    };
    if (!set(*element, err))
        return false;
    NotifyProxies(originator, path, &Proxy::OnElementChanged);
    for (const PropertyPtr& p : element->PropertyList()) {
        // Each property is tested against its own write level, so a protected one keeps its value
        // and no handler is called for it.
        if (level >= static_cast<int32_t>(p->GetWriteLevel()) && set(*p, nullptr))
            NotifyProxies(originator, path.WithProperty(p->GetNameId()), &Proxy::OnAccessChanged);
    }
    for (const ElementPtr& child : element->ChildList())
        SetLevelRecursive(write, level, originator, ChildPath(path, child->GetNameId()), newLevel, child,
                          nullptr);
    return true;
}

// Both public forms differ only in the flag that selects which level is set.
bool Tree::SetElementWriteLevelRecursive(int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                                         const ElementPtr& element, Error* err)
{
    return SetLevelRecursive(true, level, originator, path, newLevel, element, err);
}

bool Tree::SetElementReadLevelRecursive(int32_t level, Proxy* originator, const Path& path, int32_t newLevel,
                                        const ElementPtr& element, Error* err)
{
    return SetLevelRecursive(false, level, originator, path, newLevel, element, err);
}

}  // namespace gum
