/*
 * Keeps an element's children and properties in two name-keyed lists and builds insertion,
 * removal, renaming, moving, cloning and copying on them. The public methods are thin: most hand a
 * list and its message table to a shared template, so both kinds of entry follow the same rules.
 * Names given as text are turned into name ids first, and the lists are searched by id. Inserting,
 * removing and renaming also raise two process-wide counters, which a holder of a resolved path
 * compares to learn whether to resolve again. Clone and Copy recurse through the child elements.
 */
#include "gum/element.h"

#include <algorithm>
#include <atomic>

namespace gum {

namespace {

const char* const kFile = __FILE__;

// Relaxed counters: they only tell resolved references that something may
// have moved; builders on other threads may raise them too.
std::atomic<uint64_t> g_removals{1};
// Both counters start at 1, so a holder that remembers 0 sees a difference on its first
// comparison.
std::atomic<uint64_t> g_insertions{1};

void CountRemoval()
{
    g_removals.fetch_add(1, std::memory_order_relaxed);
}
void CountInsertion()
{
    g_insertions.fetch_add(1, std::memory_order_relaxed);
}

// A name looked up by text: never interned means no entry can carry it, and
// the lookup does not grow the name table.
PathName Lookup(const wxString& text)
{
    // The wildcard stands in for an unknown text, so the search that follows ends in npos and
    // callers need no separate branch for it.
    PathName name;
    if (!FindName(text, name))
        return WildcardName();  // never the name of a stored object
    return name;
}

// The texts for one kind of entry. notFound refers to a shared constant instead of copying it, so
// building these tables does not depend on that constant being constructed first.
struct Messages {
    const char* exists;
    const char* alreadyInserted;
    const char* added;
    const char* removed;
    const Error& notFound;
};
const Messages kPropertyMessages{"a property with the same name already exists",
                                 "this property was already inserted", "property successfully added",
                                 "property successfully removed", Error::PropertyNotFound};
const Messages kElementMessages{"an element with the same name already exists",
                                "this element was already inserted", "element successfully added",
                                "element successfully removed", Error::ElementNotFound};

template <typename T>
bool Insert(NamedList<T>& c, const std::shared_ptr<T>& object, const Messages& m, Error* err)
{
    if (!object) {
        SetError(err, Error::InvalidParameter);
        return false;
    }
    const PathName name = object->GetNameId();
    // The name decides first, then identity: the same object under its name gives code 6, a
    // different object with that name code 4. The list is unchanged in both cases.
    const std::size_t existing = c.Find(name);
    if (existing != NamedList<T>::npos) {
        if (c[existing].ptr == object)
            SetError(err, kAlreadyInserted, m.alreadyInserted);
        else
            SetError(err, kNameAlreadyUsed, m.exists);
        return false;
    }
    // The entry stores the name id beside the object, and searches use the stored id. The two must
    // stay equal, which is why an inserted object is renamed through Rename below and not by
    // itself.
    c.PushBack(name, object);
    CountInsertion();
    SetError(err, kSuccess, m.added);
    return true;
}

// Erases the entry at `pos` (npos: there is none).
template <typename T>
bool EraseAt(NamedList<T>& c, std::size_t pos, const Messages& m, Error* err)
{
    if (pos == NamedList<T>::npos) {
        SetError(err, m.notFound);
        return false;
    }
    // The entry's reference goes last, once the container is consistent again.
    const std::shared_ptr<T> keep = c[pos].ptr;
    c.Erase(pos);
    CountRemoval();
    SetError(err, kSuccess, m.removed);
    return true;
}

// Matches by address, so another object that merely has the same name is not removed. A null
// object takes the npos path and reports not found.
template <typename T>
bool RemoveObject(NamedList<T>& c, const std::shared_ptr<T>& object, const Messages& m, Error* err)
{
    return EraseAt(c, object ? c.FindObject(object.get()) : NamedList<T>::npos, m, err);
}

template <typename T>
bool RemoveName(NamedList<T>& c, const wxString& name, const Messages& m, Error* err)
{
    return EraseAt(c, c.Find(Lookup(name)), m, err);
}

// Renames an entry in place; it keeps its position in the insertion order.
template <typename T>
bool Rename(NamedList<T>& c, const wxString& oldName, const wxString& newName, const Messages& m, Error* err)
{
    // White space is trimmed before the check and the search, so " Gain " collides with an
    // existing "Gain".
    const wxString trimmed = detail::TrimWhite(newName);
    if (!Object::IsNameValid(trimmed, err))
        return false;
    // Interned only after the name has passed the check, so a refused text does not enter the name
    // table.
    const PathName newId = Intern(trimmed);
    // This search comes before the one for the old name. Renaming "Gain" to "Gain" therefore finds
    // the entry itself and gives code 4, and a taken new name is reported even when the old one
    // does not exist.
    if (c.Find(newId) != NamedList<T>::npos) {
        SetError(err, kNameAlreadyUsed, m.exists);
        return false;
    }
    const std::size_t pos = c.Find(Lookup(oldName));
    if (pos == NamedList<T>::npos) {
        SetError(err, m.notFound);
        return false;
    }
    T& object = *c[pos].ptr;
    // The object is renamed before its entry: if it refuses, the entry still has the matching old
    // id. The entry then takes the id from the object, so both agree.
    if (!object.SetName(trimmed, err))
        return false;
    c.Rename(pos, object.GetNameId());
    // A rename counts as both changes: a reference to the old name has gone stale, and a path that
    // named nothing may now lead here.
    CountRemoval();
    CountInsertion();
    SetError(err, Error::Success);
    return true;
}

// The copied pointers keep every listed object alive, so a walk over the result survives removals
// from the list itself.
template <typename T>
std::vector<std::shared_ptr<T>> Snapshot(const NamedList<T>& c)
{
    std::vector<std::shared_ptr<T>> out;
    out.reserve(c.size());
    for (const auto& e : c)
        out.push_back(e.ptr);
    return out;
}

}  // namespace

Element::Element(const wxString& name, const wxString& exType)
    : Object(kElementKind, name, exType, kLevelGuest, kLevelGuest)
{}

Element::Element(const Element& source, ObjectPartOnly) : Object(source) {}

Element::~Element()
{
    // Children first, then properties.
    m_elements.Clear();
    m_properties.Clear();
}

bool Element::InsertProperty(const PropertyPtr& property, Error* err)
{
    return Guarded("InsertProperty", kFile, err, false,
                   [&] { return Insert(m_properties, property, kPropertyMessages, err); });
}

bool Element::RemoveProperty(const PropertyPtr& property, Error* err)
{
    return Guarded("RemoveProperty", kFile, err, false,
                   [&] { return RemoveObject(m_properties, property, kPropertyMessages, err); });
}

bool Element::RemoveProperty(const wxString& name, Error* err)
{
    return Guarded("RemoveProperty", kFile, err, false,
                   [&] { return RemoveName(m_properties, name, kPropertyMessages, err); });
}

void Element::ClearProperties()
{
    // One step covers the whole list, be it 1 property or 40, because holders only ask whether the
    // counter differs. An empty list changes nothing and raises nothing.
    if (!m_properties.empty())
        CountRemoval();
    m_properties.Clear();
}

uint64_t StructureRemovals()
{
    return g_removals.load(std::memory_order_relaxed);
}
uint64_t StructureInsertions()
{
    return g_insertions.load(std::memory_order_relaxed);
}

PropertyPtr Element::GetProperty(const wxString& name, Error* err) const
{
    return Guarded("GetProperty", kFile, err, PropertyPtr(), [&] { return GetProperty(Lookup(name), err); });
}

PropertyPtr Element::GetProperty(PathName name, Error* err) const
{
    PropertyPtr p = m_properties.Get(name);
    if (p)
        SetError(err, kSuccess, wxS("property found"));
    else
        SetError(err, Error::PropertyNotFound);
    return p;
}

PropertyPtr Element::FindProperty(PathName name) const
{
    return m_properties.Get(name);
}

bool Element::SetPropertyName(const wxString& oldName, const wxString& newName, Error* err)
{
    return Rename(m_properties, oldName, newName, kPropertyMessages, err);
}

bool Element::InsertElement(const ElementPtr& child, Error* err)
{
    // An element holding itself would own itself and never be freed, and Clone would recurse
    // without end. A null child passes this test and is refused by Insert with the same error.
    if (child.get() == this) {
        SetError(err, Error::InvalidParameter);
        return false;
    }
    return Insert(m_elements, child, kElementMessages, err);
}

bool Element::RemoveElement(const ElementPtr& child, Error* err)
{
    return RemoveObject(m_elements, child, kElementMessages, err);
}

bool Element::RemoveElement(const wxString& name, Error* err)
{
    return RemoveName(m_elements, name, kElementMessages, err);
}

ElementPtr Element::GetElement(const wxString& name, Error* err) const
{
    return GetElement(Lookup(name), err);
}

ElementPtr Element::GetElement(PathName name, Error* err) const
{
    ElementPtr e = m_elements.Get(name);
    if (e)
        SetError(err, kSuccess, wxS("element found"));
    else
        SetError(err, Error::ElementNotFound);
    return e;
}

ElementPtr Element::FindElement(PathName name) const
{
    return m_elements.Get(name);
}

bool Element::MoveElementLast(const wxString& name, Error* err)
{
    const std::size_t pos = m_elements.Find(Lookup(name));
    if (pos == ElementContainer::npos) {
        SetError(err, Error::ElementNotFound);
        return false;
    }
    // As a target, npos means the end of the list. Moving raises neither counter, since each name
    // still leads to the same object.
    m_elements.Move(pos, ElementContainer::npos);
    SetError(err, kSuccess, wxS("element successfully moved"));
    return true;
}

bool Element::MoveElementBefore(const wxString& name, const wxString& before, Error* err)
{
    const std::size_t pos = m_elements.Find(Lookup(name));
    const std::size_t other = m_elements.Find(Lookup(before));
    if (pos == ElementContainer::npos || other == ElementContainer::npos) {
        SetError(err, Error::ElementNotFound);
        return false;
    }
    // Both names are looked up before anything moves, so an unknown one leaves the order as it
    // was. Equal positions count as success.
    if (pos != other)
        m_elements.Move(pos, other);
    SetError(err, kSuccess, wxS("element successfully moved"));
    return true;
}

bool Element::SetElementName(const wxString& oldName, const wxString& newName, Error* err)
{
    return Rename(m_elements, oldName, newName, kElementMessages, err);
}

std::vector<ElementPtr> Element::ChildList() const
{
    return Snapshot(m_elements);
}
std::vector<PropertyPtr> Element::PropertyList() const
{
    return Snapshot(m_properties);
}

ElementPtr Element::Clone() const
{
    // Name, extended type, description and levels as they are.
    auto copy = std::make_shared<Element>(*this, ObjectPartOnly{});
    copy->m_properties.Reserve(m_properties.size());
    copy->m_elements.Reserve(m_elements.size());
    // Entries go in by list order, which gives the copy the same order. Each insertion raises the
    // global counter although the copy is detached: 3 properties and 2 childless elements add 5.
    for (const auto& p : m_properties)
        copy->InsertProperty(p.ptr->Clone());
    for (const auto& e : m_elements)
        copy->InsertElement(e.ptr->Clone());
    return copy;
}

bool Element::CanCopy(const ElementPtr& source, Error* err) const
{
    if (!source) {
        SetError(err, Error::ElementNotFound);
        return false;
    }
    if (source->GetExTypeId() != GetExTypeId()) {
        SetError(err, kInvalidParameter, wxS("elements are not of the same type"));
        return false;
    }
    SetError(err, kSuccess, wxS("element can be copied"));
    return true;
}

bool Element::Copy(const ElementPtr& source, Error* err)
{
    if (!CanCopy(source, err))
        return false;
    // Whatever the level setters write to err is replaced by the final success record.
    SetReadLevel(source->GetReadLevel(), err);
    SetWriteLevel(source->GetWriteLevel(), err);
    // Pairs entries by name id, not position. With gain and mute in the source and gain and delay
    // here, only gain is copied; mute is skipped and delay keeps its value.
    for (const auto& p : source->m_properties) {
        if (const PropertyPtr mine = FindProperty(p.name))
            mine->CopyFrom(p.ptr, nullptr, true);
    }
    // Each child runs its own CanCopy, so a child of another extended type is left alone with its
    // whole subtree. Its result is dropped, and the parent still reports success.
    for (const auto& e : source->m_elements) {
        if (const ElementPtr mine = FindElement(e.name))
            mine->Copy(e.ptr, nullptr);
    }
    SetError(err, kSuccess, wxS("element successfully copied"));
    return true;
}

}  // namespace gum
