#include "gum/element.h"

#include <algorithm>

namespace gum {

namespace {

const char* const kFile = __FILE__;

// A name looked up by text: never interned means no entry can carry it, and
// the lookup does not grow the name table.
PathName Lookup(const wxString& text) {
  PathName name;
  if (!FindName(text, name)) return WildcardName();  // never the name of a stored object
  return name;
}

template <typename T>
std::shared_ptr<T> FindByName(const NamedContainer<T>& c, PathName name) {
  const auto& byName = c.template get<ByName>();
  const auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->ptr;
}

template <typename T>
typename NamedContainer<T>::iterator FindByObject(NamedContainer<T>& c, const std::shared_ptr<T>& object) {
  return std::find_if(c.begin(), c.end(), [&](const NamedEntry<T>& e) { return e.ptr == object; });
}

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
bool Insert(NamedContainer<T>& c, const std::shared_ptr<T>& object, const Messages& m, Error* err) {
  if (!object) {
    SetError(err, Error::InvalidParameter);
    return false;
  }
  const PathName name = object->GetNameId();
  if (const auto existing = FindByName(c, name)) {
    if (existing == object)
      SetError(err, kAlreadyInserted, wxString::FromUTF8(m.alreadyInserted));
    else
      SetError(err, kNameAlreadyUsed, wxString::FromUTF8(m.exists));
    return false;
  }
  c.push_back(NamedEntry<T>{name, object});
  SetError(err, kSuccess, wxString::FromUTF8(m.added));
  return true;
}

template <typename T>
bool RemoveObject(NamedContainer<T>& c, const std::shared_ptr<T>& object, const Messages& m, Error* err) {
  const auto it = object ? FindByObject(c, object) : c.end();
  if (it == c.end()) {
    SetError(err, m.notFound);
    return false;
  }
  c.erase(it);
  SetError(err, kSuccess, wxString::FromUTF8(m.removed));
  return true;
}

template <typename T>
bool RemoveName(NamedContainer<T>& c, const wxString& name, const Messages& m, Error* err) {
  auto& byName = c.template get<ByName>();
  const auto it = byName.find(Lookup(name));
  if (it == byName.end()) {
    SetError(err, m.notFound);
    return false;
  }
  byName.erase(it);
  SetError(err, kSuccess, wxString::FromUTF8(m.removed));
  return true;
}

// Renames an entry in place; it keeps its position in the insertion order.
template <typename T>
bool Rename(NamedContainer<T>& c, const wxString& oldName, const wxString& newName, const Messages& m,
            Error* err) {
  const wxString trimmed = detail::TrimWhite(newName);
  if (!Object::IsNameValid(trimmed, err)) return false;
  const PathName newId = Intern(trimmed);
  auto& byName = c.template get<ByName>();
  if (byName.find(newId) != byName.end()) {
    SetError(err, kNameAlreadyUsed, wxString::FromUTF8(m.exists));
    return false;
  }
  const auto it = byName.find(Lookup(oldName));
  if (it == byName.end()) {
    SetError(err, m.notFound);
    return false;
  }
  T& object = *it->ptr;
  if (!object.SetName(trimmed, err)) return false;
  const bool renamed = byName.modify(it, [&](NamedEntry<T>& e) { e.name = newId; },
                                     [&](NamedEntry<T>& e) { e.name = object.GetNameId(); });
  if (!renamed) {
    // Cannot happen after the checks above; the entry stays under its old name.
    object.SetName(oldName);
    SetError(err, Error::InternalError);
    return false;
  }
  SetError(err, Error::Success);
  return true;
}

template <typename T>
std::vector<std::shared_ptr<T>> Snapshot(const NamedContainer<T>& c) {
  std::vector<std::shared_ptr<T>> out;
  out.reserve(c.size());
  for (const auto& e : c) out.push_back(e.ptr);
  return out;
}

}  // namespace

Element::Element(const wxString& name, const wxString& exType)
    : Object(kElementKind, name, exType, kLevelGuest, kLevelGuest) {}

Element::~Element() {
  // Children first, then properties.
  m_elements.clear();
  m_properties.clear();
}

bool Element::InsertProperty(const PropertyPtr& property, Error* err) {
  return Guarded("InsertProperty", kFile, err, false,
                 [&] { return Insert(m_properties, property, kPropertyMessages, err); });
}

bool Element::RemoveProperty(const PropertyPtr& property, Error* err) {
  return Guarded("RemoveProperty", kFile, err, false,
                 [&] { return RemoveObject(m_properties, property, kPropertyMessages, err); });
}

bool Element::RemoveProperty(const wxString& name, Error* err) {
  return Guarded("RemoveProperty", kFile, err, false,
                 [&] { return RemoveName(m_properties, name, kPropertyMessages, err); });
}

void Element::ClearProperties() { m_properties.clear(); }

PropertyPtr Element::GetProperty(const wxString& name, Error* err) const {
  return Guarded("GetProperty", kFile, err, PropertyPtr(), [&] { return GetProperty(Lookup(name), err); });
}

PropertyPtr Element::GetProperty(PathName name, Error* err) const {
  PropertyPtr p = FindByName(m_properties, name);
  if (p)
    SetError(err, kSuccess, wxS("property found"));
  else
    SetError(err, Error::PropertyNotFound);
  return p;
}

PropertyPtr Element::FindProperty(PathName name) const { return FindByName(m_properties, name); }

bool Element::SetPropertyName(const wxString& oldName, const wxString& newName, Error* err) {
  return Rename(m_properties, oldName, newName, kPropertyMessages, err);
}

bool Element::InsertElement(const ElementPtr& child, Error* err) {
  if (child.get() == this) {
    SetError(err, Error::InvalidParameter);
    return false;
  }
  return Insert(m_elements, child, kElementMessages, err);
}

bool Element::RemoveElement(const ElementPtr& child, Error* err) {
  return RemoveObject(m_elements, child, kElementMessages, err);
}

bool Element::RemoveElement(const wxString& name, Error* err) {
  return RemoveName(m_elements, name, kElementMessages, err);
}

ElementPtr Element::GetElement(const wxString& name, Error* err) const {
  return GetElement(Lookup(name), err);
}

ElementPtr Element::GetElement(PathName name, Error* err) const {
  ElementPtr e = FindByName(m_elements, name);
  if (e)
    SetError(err, kSuccess, wxS("element found"));
  else
    SetError(err, Error::ElementNotFound);
  return e;
}

ElementPtr Element::FindElement(PathName name) const { return FindByName(m_elements, name); }

bool Element::MoveElementLast(const wxString& name, Error* err) {
  auto& byName = m_elements.get<ByName>();
  const auto it = byName.find(Lookup(name));
  if (it == byName.end()) {
    SetError(err, Error::ElementNotFound);
    return false;
  }
  m_elements.relocate(m_elements.end(), m_elements.project<0>(it));
  SetError(err, kSuccess, wxS("element successfully moved"));
  return true;
}

bool Element::MoveElementBefore(const wxString& name, const wxString& before, Error* err) {
  auto& byName = m_elements.get<ByName>();
  const auto it = byName.find(Lookup(name));
  const auto other = byName.find(Lookup(before));
  if (it == byName.end() || other == byName.end()) {
    SetError(err, Error::ElementNotFound);
    return false;
  }
  if (it != other) m_elements.relocate(m_elements.project<0>(other), m_elements.project<0>(it));
  SetError(err, kSuccess, wxS("element successfully moved"));
  return true;
}

bool Element::SetElementName(const wxString& oldName, const wxString& newName, Error* err) {
  return Rename(m_elements, oldName, newName, kElementMessages, err);
}

std::vector<ElementPtr> Element::ChildList() const { return Snapshot(m_elements); }
std::vector<PropertyPtr> Element::PropertyList() const { return Snapshot(m_properties); }

ElementPtr Element::Clone() const {
  auto copy = std::make_shared<Element>(GetName(), GetExType());
  copy->SetDescription(GetDescription());
  copy->SetReadLevel(GetReadLevel());
  copy->SetWriteLevel(GetWriteLevel());
  for (const auto& p : m_properties) copy->InsertProperty(p.ptr->Clone());
  for (const auto& e : m_elements) copy->InsertElement(e.ptr->Clone());
  return copy;
}

bool Element::CanCopy(const ElementPtr& source, Error* err) const {
  if (!source) {
    SetError(err, Error::ElementNotFound);
    return false;
  }
  if (source->GetExType() != GetExType()) {
    SetError(err, kInvalidParameter, wxS("elements are not of the same type"));
    return false;
  }
  SetError(err, kSuccess, wxS("element can be copied"));
  return true;
}

bool Element::Copy(const ElementPtr& source, Error* err) {
  if (!CanCopy(source, err)) return false;
  SetReadLevel(source->GetReadLevel(), err);
  SetWriteLevel(source->GetWriteLevel(), err);
  for (const auto& p : source->m_properties) {
    if (const PropertyPtr mine = FindProperty(p.name)) mine->CopyFrom(p.ptr, nullptr, true);
  }
  for (const auto& e : source->m_elements) {
    if (const ElementPtr mine = FindElement(e.name)) mine->Copy(e.ptr, nullptr);
  }
  SetError(err, kSuccess, wxS("element successfully copied"));
  return true;
}

}  // namespace gum
