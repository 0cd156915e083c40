// Inner nodes of the object tree.
//
// An element holds its child elements and its properties, each in a
// container that is unique by name (exact, case-sensitive text) and keeps
// insertion order; listings, clones and copies follow that order. A child
// element and a property of one element may share a name.
//
// The element's own operations check no access level and notify nobody; the
// tree's path operations do both around them. Elements are used from the GUI
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "gum/named_list.h"
#include "gum/object.h"
#include "gum/property.h"

namespace gum {

class Element;
using ElementPtr = std::shared_ptr<Element>;

// Counters of structural change, raised by every element, in the tree or
// not: one when a child element or property is removed or renamed (or the
// properties cleared), the other when one is inserted or renamed. A
// reference resolved from a path stays right while neither the removals nor
// (for a path that named nothing) the insertions have changed.
uint64_t StructureRemovals();
uint64_t StructureInsertions();

class Element final : public Object {
public:
    // Plain iteration walks the insertion order; each entry has `name` and
    // `ptr`.
    using ElementContainer = NamedList<Element>;
    using PropertyContainer = NamedList<Property>;

    // Read level 0, write level 0, empty description, no entries. The name and
    // extended type are repaired as for every object.
    explicit Element(const wxString& name, const wxString& exType = wxString());
    // The name, extended type, description and levels of `source`, no
    // entries (what Clone starts from: nothing is looked up or repaired again).
    struct ObjectPartOnly {};
    Element(const Element& source, ObjectPartOnly);
    ~Element() override;

    // --- properties
    // Code 4 when another property has the name, 6 when this very object is
    // already here.
    bool InsertProperty(const PropertyPtr& property, Error* err = nullptr);
    // By object identity; 404 when the object is not one of this element's.
    bool RemoveProperty(const PropertyPtr& property, Error* err = nullptr);
    bool RemoveProperty(const wxString& name, Error* err = nullptr);
    void ClearProperties();
    PropertyPtr GetProperty(const wxString& name, Error* err = nullptr) const;
    PropertyPtr GetProperty(PathName name, Error* err = nullptr) const;
    // Without an error record; the name is not resolved.
    PropertyPtr FindProperty(PathName name) const;
    const PropertyContainer& GetProperties() const { return m_properties; }
    // Renames a property in place (it keeps its position). Code 3 for an
    // invalid name, 4 when the name is used (its own included), 404 when there
    // is no property of the old name. The entry is never lost.
    bool SetPropertyName(const wxString& oldName, const wxString& newName, Error* err = nullptr);

    // --- child elements
    bool InsertElement(const ElementPtr& child, Error* err = nullptr);
    bool RemoveElement(const ElementPtr& child, Error* err = nullptr);
    bool RemoveElement(const wxString& name, Error* err = nullptr);
    ElementPtr GetElement(const wxString& name, Error* err = nullptr) const;
    ElementPtr GetElement(PathName name, Error* err = nullptr) const;
    ElementPtr FindElement(PathName name) const;
    bool MoveElementLast(const wxString& name, Error* err = nullptr);
    // Moves `name` directly before `before`; the same child twice moves nothing.
    bool MoveElementBefore(const wxString& name, const wxString& before, Error* err = nullptr);
    bool SetElementName(const wxString& oldName, const wxString& newName, Error* err = nullptr);
    const ElementContainer& GetElements() const { return m_elements; }
    // Snapshots in insertion order, for walks that may change the element.
    std::vector<ElementPtr> ChildList() const;
    std::vector<PropertyPtr> PropertyList() const;
    std::size_t ElementCount() const { return m_elements.size(); }
    std::size_t PropertyCount() const { return m_properties.size(); }

    // --- whole subtrees
    // A deep, detached copy sharing nothing with this element.
    ElementPtr Clone() const;
    // Same extended type (exact text): code 0; otherwise code 2; 404 when empty.
    bool CanCopy(const ElementPtr& source, Error* err = nullptr) const;
    // Copies levels and values of every common property and, recursively, of
    // every common child of the same extended type. Nothing is inserted or
    // removed; names, descriptions and extended types stay.
    bool Copy(const ElementPtr& source, Error* err = nullptr);

private:
    ElementContainer m_elements;
    PropertyContainer m_properties;
};

}  // namespace gum
