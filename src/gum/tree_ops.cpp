// Path forms of the tree operations: access checks, metadata, structure,
// copying and duplicating. Each looks its objects up by path, tests the
// caller's level and tells the other proxies what changed.
#include "gum/tree.h"

#include <algorithm>

namespace gum {

namespace {

// Passed to each Guarded call below, next to the name of the operation.
const char* const kFile = __FILE__;

// Returns false as well as writing the error, so a bool function can refuse in a single return
// statement. Functions that return a pointer call it and then return nullptr themselves.
bool Refuse(Error* err)
{
    SetError(err, Error::InsufficientAccessRights);
    return false;
}

// Both sides are widened to 64 bits because the caller's level is signed and the needed one is
// not. Compared directly, a level of -1 would turn into 4294967295 and pass; widened, -1 >= 0 is
// false, so a negative level does not even reach 0.
bool Reaches(int32_t level, uint32_t needed)
{
    return static_cast<int64_t>(level) >= static_cast<int64_t>(needed);
}

void Granted(Error* err)
{
    SetError(err, kSuccess, wxS("sufficient access rights"));
}

// Works on a copy, so the parent path stays as it was and a loop can use it again for the next
// child.
Path ChildOf(const Path& parent, PathName name)
{
    Path p = parent.ElementPath();
    p.Append(name);
    return p;
}

// The common end of the queries: false when the looked-up object is missing
// (the lookup wrote the error), else hands it to `take` and reports `done`.
template <class Ptr, class Message, class Take>
bool TakeFrom(const Ptr& object, Error* err, const Message& done, Take take)
{
    // Returning before `take` runs leaves the caller's output variable untouched when the object
    // is missing.
    if (!object)
        return false;
    take(*object);
    SetError(err, kSuccess, done);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- access tests

namespace {

// The level of the element that guards `path` (the parent of an element
// path, the holder of a property path): 0 for the root path, above every
// caller when the element is missing.
uint32_t GuardingLevel(const Tree& tree, const Path& path, bool write)
{
    // The root has no parent to guard it. A needed level of 0 admits any caller whose level is not
    // negative.
    if (path.IsRoot() && IsEmptyName(path.GetProperty()))
        return 0;
    // For an element path the last component is dropped, so the parent's level decides. A property
    // path already leads to the element holding the property, so it is looked up as it stands.
    const Path holder = IsEmptyName(path.GetProperty()) ? path.WithoutLast() : path;
    // Looked up without an Error: a missing holder is reported through the returned level, and the
    // access checks built on this therefore answer with a refusal rather than "not found".
    const ElementPtr e = tree.GetElement(holder);
    if (!e)
        return kLevelAboveAll;
    return write ? e->GetWriteLevel() : e->GetReadLevel();
}

// The element at `path` when the caller may write it; null, with the
// lookup's error or a refusal, otherwise.
ElementPtr WritableElement(const Tree& tree, int32_t level, const Path& path, Error* err)
{
    ElementPtr e = tree.GetElement(path, err);
    // The element's own write level counts here, not its parent's as in CheckWriteAccess. Callers
    // that change the list of children therefore pass the parent's path.
    if (e && !Reaches(level, e->GetWriteLevel())) {
        Refuse(err);
        return nullptr;
    }
    return e;
}

// Grants (true) or refuses the caller a level of `needed`.
bool Allow(int32_t level, uint32_t needed, Error* err)
{
    // The error is written on both outcomes, so after a granted check it holds the access text
    // until a later step writes its own result.
    if (!Reaches(level, needed))
        return Refuse(err);
    Granted(err);
    return true;
}

}  // namespace

// The level needed to read what lies at `path` is that of its holder. An element's own level thus
// governs its properties and children, not the element itself.
uint32_t Tree::GetEffectiveReadLevel(const Path& path) const
{
    return GuardingLevel(*this, path, false);
}

uint32_t Tree::GetEffectiveWriteLevel(const Path& path) const
{
    return GuardingLevel(*this, path, true);
}

// Tests the guarding level, so a caller may pass for an element whose own read level is out of its
// reach. CheckElementReadAccess is the stricter question about the element itself.
bool Tree::CheckReadAccess(int32_t level, const Path& path, Error* err) const
{
    return Allow(level, GetEffectiveReadLevel(path), err);
}

bool Tree::CheckWriteAccess(int32_t level, const Path& path, Error* err) const
{
    return Allow(level, GetEffectiveWriteLevel(path), err);
}

bool Tree::CheckElementReadAccess(int32_t level, const Path& path, Error* err) const
{
    // The element must exist here. If it does not, the lookup's error is kept and no level is
    // tested, unlike CheckReadAccess, which turns a missing holder into a refusal.
    const ElementPtr e = GetElement(path, err);
    return e && Allow(level, e->GetReadLevel(), err);
}

bool Tree::CheckElementWriteAccess(int32_t level, const Path& path, Error* err) const
{
    const ElementPtr e = GetElement(path, err);
    return e && Allow(level, e->GetWriteLevel(), err);
}

// ---------------------------------------------------------------- queries without access test

namespace {
const wxString kTypeRetrieved = wxS("property type successfully retrieved");
const wxString kAccessRetrieved = wxS("access rights successfully retrieved");
const wxString kElementLevelRetrieved = wxS("element access level successfully retrieved");
}  // namespace

// Takes no caller level, like the other queries of this section: whoever holds the tree may ask.
// On failure `level` keeps its old value.
bool Tree::GetPropertyReadLevel(const Path& path, uint32_t& level, Error* err) const
{
    return TakeFrom(GetProperty(path, err), err, kAccessRetrieved,
                    [&](const Property& p) { level = p.GetReadLevel(); });
}

bool Tree::GetPropertyWriteLevel(const Path& path, uint32_t& level, Error* err) const
{
    return TakeFrom(GetProperty(path, err), err, kAccessRetrieved,
                    [&](const Property& p) { level = p.GetWriteLevel(); });
}

bool Tree::GetPropertyType(const Path& path, uint32_t& type, Error* err) const
{
    return TakeFrom(GetProperty(path, err), err, kTypeRetrieved,
                    [&](const Property& p) { type = static_cast<uint32_t>(p.GetTypeId()); });
}

// Translates the same type id that GetPropertyType hands out as a number, so the two answers
// agree.
bool Tree::GetPropertyTypeName(const Path& path, wxString& name, Error* err) const
{
    return TakeFrom(GetProperty(path, err), err, kTypeRetrieved,
                    [&](const Property& p) { name = GetTypeName(static_cast<uint32_t>(p.GetTypeId())); });
}

bool Tree::PropertyHasUnit(const Path& path, bool& hasUnit, Error* err) const
{
    return TakeFrom(GetProperty(path, err), err, kTypeRetrieved,
                    [&](const Property& p) { hasUnit = p.HasUnit(); });
}

bool Tree::GetPropertyUnit(const Path& path, wxString& unit, Error* err) const
{
    // GetUnit reports its own outcome through the same Error, which is why this does not go
    // through TakeFrom: a success text written afterwards would cover that outcome.
    const PropertyPtr p = GetProperty(path, err);
    return p && p->GetUnit(unit, err);
}

bool Tree::GetPropertyChoices(const Path& path, wxArrayString& choices, Error* err) const
{
    const PropertyPtr p = GetProperty(path, err);
    return p && p->GetChoices(choices, err);
}

bool Tree::GetElementReadLevel(const Path& path, uint32_t& level, Error* err) const
{
    return TakeFrom(GetElement(path, err), err, kElementLevelRetrieved,
                    [&](const Element& e) { level = e.GetReadLevel(); });
}

bool Tree::GetElementWriteLevel(const Path& path, uint32_t& level, Error* err) const
{
    return TakeFrom(GetElement(path, err), err, kElementLevelRetrieved,
                    [&](const Element& e) { level = e.GetWriteLevel(); });
}

int32_t Tree::CountElements(const Path& path, bool recursive, Error* err) const
{
    const ElementPtr e = GetElement(path, err);
    // A result of 0 stands for a missing element as well as for one with nothing to count. A
    // caller that has to tell them apart must look at the error.
    return e ? CountElementsOf(*e, recursive) : 0;
}

int32_t Tree::CountProperties(const Path& path, bool recursive, Error* err) const
{
    const ElementPtr e = GetElement(path, err);
    return e ? CountPropertiesOf(*e, recursive) : 0;
}

// ---------------------------------------------------------------- queries with access test

bool Tree::GetElementDescription(int32_t level, const Path& path, wxString& text, Error* err) const
{
    return Guarded("GetElementDescription", kFile, err, false, [&] {
        // The check runs before the lookup, so a refused caller is not told whether the element
        // exists. The "sufficient access rights" text of a passed check is then replaced by the
        // outcome of the lookup.
        return CheckReadAccess(level, path, err) &&
               TakeFrom(GetElement(path, err), err, wxS("element description successfully retrieved"),
                        [&](const Element& e) { text = e.GetDescription(); });
    });
}

bool Tree::GetElementExType(int32_t level, const Path& path, wxString& text, Error* err) const
{
    return CheckReadAccess(level, path, err) &&
           TakeFrom(GetElement(path, err), err, wxS("element extended type successfully retrieved"),
                    [&](const Element& e) { text = e.GetExType(); });
}

bool Tree::GetPropertyDescription(int32_t level, const Path& path, wxString& text, Error* err) const
{
    // The read level of the element holding the property decides here; the property's own read
    // level is not consulted.
    return CheckReadAccess(level, path, err) &&
           TakeFrom(GetProperty(path, err), err, wxS("property description successfully retrieved"),
                    [&](const Property& p) { text = p.GetDescription(); });
}

bool Tree::GetPropertyExType(int32_t level, const Path& path, wxString& text, Error* err) const
{
    return CheckReadAccess(level, path, err) &&
           TakeFrom(GetProperty(path, err), err, wxS("property extended type successfully retrieved"),
                    [&](const Property& p) { text = p.GetExType(); });
}

bool Tree::GetPropertyNames(int32_t level, const Path& path, wxArrayString& names, Error* err) const
{
    // Emptied before anything can fail, so a caller that ignores the result does not go on with
    // names from an earlier call.
    names.Clear();
    return Guarded("GetPropertyNames", kFile, err, false, [&] {
        const ElementPtr e = GetElement(path, err);
        if (!e)
            return false;
        // A listing shows what is inside the element, so the element's own read level is tested,
        // not that of its parent.
        if (!Reaches(level, e->GetReadLevel()))
            return Refuse(err);
        for (const auto& p : e->GetProperties())
            names.Add(p->GetName());
        SetError(err, kSuccess, wxS("property name(s) successfully retrieved"));
        return true;
    });
}

// The last component of the path works as a filter on the children of the element before it: a
// wildcard lists them all, a plain name lists the child of that name.
bool Tree::GetElementNames(int32_t level, const Path& path, wxArrayString& names, Error* err) const
{
    names.Clear();
    return Guarded("GetElementNames", kFile, err, false, [&] {
        if (!path.IsValid(err))
            return false;
        // The root has no parent whose children could be filtered, so its own name is the whole
        // answer and no level is tested.
        if (path.IsRoot() && IsEmptyName(path.GetProperty())) {
            if (!m_root) {
                SetError(err, Error::ElementNotFound);
                return false;
            }
            names.Add(m_root->GetName());
            return true;
        }
        const ElementPtr parent = GetElement(path.WithoutLast(), err);
        if (!parent)
            return false;
        // The names belong to the parent's content, so the parent's read level is the one that
        // counts. The levels of the listed children are not looked at.
        if (!Reaches(level, parent->GetReadLevel())) {
            SetError(err, kInvalidParameter, wxS("insufficient access rights"));
            return false;
        }
        // Resolved once before the loop, so that each child is compared with the final name and
        // the wildcard test sees the resolved text too.
        const PathName last = ResolveName(path.GetLast());
        const bool all = last.IsWildcardText();
        for (const auto& child : parent->GetElements())
            if (all || child.name == last)
                names.Add(child->GetName());
        // Reached also when no child matched: an unknown name gives an empty list and success,
        // while a missing parent is an error.
        SetError(err, kSuccess, wxS("element list successfully retrieved"));
        return true;
    });
}

// ---------------------------------------------------------------- property changes

// Looks the property up and tests the caller against its write level.
PropertyPtr Tree::WritableProperty(int32_t level, const Path& path, Error* err) const
{
    PropertyPtr p = GetProperty(path, err);
    if (!p)
        return nullptr;
    // The property's own write level decides, and the element holding it is not asked. Adding,
    // removing and renaming properties works the other way round and tests the element.
    if (!Reaches(level, p->GetWriteLevel())) {
        Refuse(err);
        return nullptr;
    }
    return p;
}

bool Tree::SetPropertyUnit(int32_t level, Proxy* originator, const Path& path, const wxString& unit,
                           Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p || !p->SetUnit(unit, err))
        return false;
    // Sent once the property has accepted the unit, so a refused change reaches no proxy. SetUnit
    // has already written the outcome.
    Notify(originator, path);
    return true;
}

bool Tree::TriggerProperty(int32_t level, Proxy* originator, const Path& path, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p || !p->Trigger(err))
        return false;
    Notify(originator, path);
    return true;
}

bool Tree::ResetProperty(int32_t level, Proxy* originator, const Path& path, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p)
        return false;
    // Gives no outcome to test, so the success is written here and the proxies are told even if
    // the property already had its default.
    p->ResetToDefault();
    SetError(err, kSuccess, wxS("property successfully reset"));
    Notify(originator, path);
    return true;
}

bool Tree::SetPropertyValueAndDefault(int32_t level, Proxy* originator, const Path& path,
                                      const wxString& value, const wxString& defaultValue, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p)
        return false;
    // Both setters run before either result is tested. Joined in one condition, a short circuit
    // could skip the default after the value's outcome.
    const bool valueSet = p->SetValue(value, err);
    const bool defaultSet = p->SetDefault(defaultValue, err);
    // One success is enough. If the value is refused and the default accepted, the proxies are
    // told and the result is true, so true does not prove that both were taken.
    if (!valueSet && !defaultSet)
        return false;
    Notify(originator, path);
    return true;
}

// The originator is unnamed because no proxy is told from here. The same holds for removing and
// clearing choices below.
bool Tree::AddPropertyChoice(int32_t level, Proxy*, const Path& path, const wxString& choice, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    return p && p->AddChoice(choice, err);
}

bool Tree::RemovePropertyChoice(int32_t level, Proxy*, const Path& path, const wxString& choice, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    return p && p->RemoveChoice(choice, err);
}

bool Tree::ClearPropertyChoices(int32_t level, Proxy*, const Path& path, Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    return p && p->ClearChoices(err);
}

// A caller never raises a level above its own: it would lock itself (and
// every client at its level) out of what it just changed.
bool Tree::RefuseLevelAboveCaller(int32_t level, uint32_t newLevel, Error* err)
{
    // True means refused, the reverse of Allow, so that the call fits into the || chains of the
    // setters. The caller's own level is still permitted: a caller at 2 may set 2 but not 3.
    if (Reaches(level, newLevel))
        return false;
    SetError(err, kInvalidParameter, wxS("can't change the access right to a higher level than your own"));
    return true;
}

bool Tree::SetPropertyReadLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                                Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    // The order matters: the lookup must come first for `p` to be usable, and the bound must be
    // tested before the setter changes anything. The first part that fails has written the error.
    if (!p || RefuseLevelAboveCaller(level, newLevel, err) || !p->SetReadLevel(newLevel, err))
        return false;
    NotifyProxies(originator, path, &Proxy::OnAccessChanged);
    return true;
}

bool Tree::SetPropertyWriteLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                                 Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p || RefuseLevelAboveCaller(level, newLevel, err) || !p->SetWriteLevel(newLevel, err))
        return false;
    NotifyProxies(originator, path, &Proxy::OnAccessChanged);
    return true;
}

bool Tree::SetPropertyDescription(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                                  Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p || !p->SetDescription(text, err))
        return false;
    SetError(err, kSuccess, wxS("property description successfully modified"));
    // This form takes the path before and the path after the change. Both are the same here
    // because a new description does not move the property; a rename passes two different ones.
    NotifyProxies(originator, path, path, &Proxy::OnPropertyModified);
    return true;
}

bool Tree::SetPropertyExType(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                             Error* err)
{
    const PropertyPtr p = WritableProperty(level, path, err);
    if (!p || !p->SetExType(text, err))
        return false;
    SetError(err, kSuccess, wxS("property extended type successfully modified"));
    NotifyProxies(originator, path, path, &Proxy::OnPropertyModified);
    return true;
}

// ---------------------------------------------------------------- element changes

bool Tree::SetElementDescription(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                                 Error* err)
{
    return Guarded("SetElementDescription", kFile, err, false, [&] {
        // Guarded by the parent's write level, so a caller can change the description of an
        // element whose own write level it does not reach. SetElementExType follows the same rule.
        if (!CheckWriteAccess(level, path, err))
            return false;
        const ElementPtr e = GetElement(path, err);
        if (!e || !e->SetDescription(text, err))
            return false;
        SetError(err, kSuccess, wxS("element description successfully modified"));
        NotifyProxies(originator, path, path, &Proxy::OnElementModified);
        return true;
    });
}

bool Tree::SetElementExType(int32_t level, Proxy* originator, const Path& path, const wxString& text,
                            Error* err)
{
    if (!CheckWriteAccess(level, path, err))
        return false;
    const ElementPtr e = GetElement(path, err);
    if (!e || !e->SetExType(text, err))
        return false;
    SetError(err, kSuccess, wxS("element extended type successfully modified"));
    NotifyProxies(originator, path, path, &Proxy::OnElementModified);
    return true;
}

// Common to both level setters. The wanted level is first raised to the parent's, so an element
// does not become more open than its parent, and the raised level must then be within the caller's
// reach.
bool Tree::SetElementLevel(bool write, int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                           Error* err)
{
    // Resolved once, so the parent's level, the element and the recursive change all refer to the
    // same path.
    const Path resolved = path.Resolved();
    const uint32_t parentLevel = write ? GetEffectiveWriteLevel(resolved) : GetEffectiveReadLevel(resolved);
    // With a wanted level of 1 below a parent at 3 the effective level is 3: a caller at 2 is
    // refused although it asked for 1, and a caller at 3 succeeds with 3. A missing parent counts
    // as above every caller, so that case ends in the refusal below, before the element is looked
    // up.
    const uint32_t effective = std::max(newLevel, parentLevel);
    if (!Reaches(level, effective)) {
        SetError(err, kInvalidParameter,
                 wxS("can't change the access right to a higher level than your own"));
        return false;
    }
    const ElementPtr e = GetElement(resolved, err);
    if (!e)
        return false;
    // The cast cannot overflow: the test above has shown that the effective level is no higher
    // than the caller's, which is itself an int32_t.
    return SetLevelRecursive(write, level, originator, resolved, static_cast<int32_t>(effective), e, err);
}

bool Tree::SetElementReadLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                               Error* err)
{
    return SetElementLevel(false, level, originator, path, newLevel, err);
}

bool Tree::SetElementWriteLevel(int32_t level, Proxy* originator, const Path& path, uint32_t newLevel,
                                Error* err)
{
    return SetElementLevel(true, level, originator, path, newLevel, err);
}

bool Tree::SetElementLevels(int32_t level, Proxy* originator, const Path& path, uint32_t read, uint32_t write,
                            bool* changed, Error* err)
{
    // Cleared first, so the early return for a missing element reports no change. The pointer may
    // be null.
    if (changed)
        *changed = false;
    const Path resolved = path.Resolved();
    // One walk to the parent, whose levels bound the element's (the root
    // has none: 0); the element is its child. Both are held: a proxy told of
    // the read level may change the tree before the write level is set.
    ElementPtr parent, element;
    if (resolved.IsRoot()) {
        element = m_root;
    } else if (const ElementPtr* slot = WalkTo(resolved.WithoutLast(), nullptr)) {
        parent = *slot;
        const Element::ElementContainer& children = parent->GetElements();
        const std::size_t pos = children.Find(ResolveName(resolved.GetLast()));
        if (pos != Element::ElementContainer::npos)
            element = children[pos].ptr;
    }
    if (!element) {
        SetError(err, Error::ElementNotFound);
        return false;
    }
    // Kept from before the first setter, so that `changed` reports a real difference and not
    // merely a successful call.
    const uint32_t oldRead = element->GetReadLevel(), oldWrite = element->GetWriteLevel();
    bool refused = false;  // the first refusal is the one given, as the single setters give it
    // Read level first, then write level, each with its own bound and its own refusal. A refused
    // read level does not stop the write level from being set.
    for (const bool isWrite : {false, true}) {
        // After a refusal the second pass gets no Error to write to, so the message of the first
        // one survives.
        Error* e = refused ? nullptr : err;
        // Asked anew in each pass, so the bound for the write level reflects whatever a proxy did
        // to the parent when told of the read level.
        const uint32_t parentLevel = !parent ? 0 : isWrite ? parent->GetWriteLevel() : parent->GetReadLevel();
        const uint32_t effective = std::max(isWrite ? write : read, parentLevel);
        if (!Reaches(level, effective)) {
            SetError(e, kInvalidParameter,
                     wxS("can't change the access right to a higher level than your own"));
            refused = true;
            continue;
        }
        // An unchanged level is no refusal here.
        SetLevelRecursive(isWrite, level, originator, resolved, static_cast<int32_t>(effective), element, e);
        // Success is judged by the level the element has now, not by the setter's result, which is
        // ignored above. The |= keeps a refusal from the first pass.
        refused |= (isWrite ? element->GetWriteLevel() : element->GetReadLevel()) != effective;
    }
    // Independent of the return value: when the read level was changed and the write level
    // refused, `changed` is true and the function still returns false.
    if (changed)
        *changed = element->GetReadLevel() != oldRead || element->GetWriteLevel() != oldWrite;
    if (refused)
        return false;
    // Replaces whatever the setters wrote, for instance about a level that already was as wanted.
    SetError(err, kSuccess, wxS("access rights successfully modified"));
    return true;
}

// ---------------------------------------------------------------- structure

bool Tree::InsertElement(int32_t level, Proxy* originator, const Path& parentPath, const ElementPtr& element,
                         Error* err)
{
    return Guarded("InsertElement", kFile, err, false, [&] {
        // Walk down to the parent, refusing an element that would end up below
        // itself.
        ElementPtr parent = m_root;
        // The root is compared separately because the loop below tests just the elements it steps
        // into. Inserting an ancestor under its own descendant would close a cycle in the tree.
        if (parent == element) {
            SetError(err, kInvalidParameter, wxS("an element can't be inserted below itself"));
            return false;
        }
        for (PathName c : parentPath.GetComponents()) {
            if (!parent)
                break;
            parent = parent->GetElement(ResolveName(c), err);
            // Compares the objects, not their names, so another element of the same name on the
            // way down is no obstacle.
            if (parent && parent == element) {
                SetError(err, kInvalidParameter, wxS("an element can't be inserted below itself"));
                return false;
            }
        }
        // Gives one common error for a missing step, whatever the lookup of that step wrote.
        if (!parent) {
            SetError(err, Error::ElementNotFound);
            return false;
        }
        if (!Reaches(level, parent->GetWriteLevel()))
            return Refuse(err);
        if (!parent->InsertElement(element, err))
            return false;
        // The announced path is built from the element's own name, as the caller passes just the
        // path of the parent.
        NotifyProxies(originator, ChildOf(parentPath, element->GetNameId()), &Proxy::OnElementAdded);
        return true;
    });
}

bool Tree::InsertProperty(int32_t level, Proxy* originator, const Path& path, const PropertyPtr& property,
                          Error* err)
{
    return Guarded("InsertProperty", kFile, err, false, [&] {
        // The element part of `path` names the element that takes the property, and its write
        // level decides.
        const ElementPtr e = WritableElement(*this, level, path, err);
        if (!e)
            return false;
        if (!e->InsertProperty(property, err))
            return false;
        // Sent with `path` unchanged, so the caller must have put the name of the new property
        // into it, as Duplicate does. The insertion itself does not use that name.
        NotifyProxies(originator, path, &Proxy::OnPropertyAdded);
        SetError(err, kSuccess, wxS("property successfully inserted"));
        return true;
    });
}

bool Tree::RemoveElement(int32_t level, Proxy* originator, const Path& path, Error* err)
{
    return Guarded("RemoveElement", kFile, err, false, [&] {
        // The root has no parent to remove it from, so it is refused before the parent path is
        // formed.
        if (path.IsRoot() && IsEmptyName(path.GetProperty())) {
            SetError(err, kInvalidParameter, wxS("root element can't be removed"));
            return false;
        }
        const Path parentPath = path.WithoutLast();
        // The write level of the parent alone decides; the levels of the removed element and of
        // anything below it are not tested.
        const ElementPtr parent = WritableElement(*this, level, parentPath, err);
        if (!parent)
            return false;
        const PathName last = ResolveName(path.GetLast());
        if (last.IsWildcardText()) {
            for (const ElementPtr& child : parent->ChildList()) {
                if (!parent->RemoveElement(child))
                    continue;  // already gone through a handler
                // Each child is announced under its own name, since the wildcard path would not
                // tell a proxy which element went. The removal comes first, so handlers run on a
                // tree without it.
                NotifyProxies(originator, ChildOf(parentPath, child->GetNameId()), &Proxy::OnElementRemoved);
            }
            // Removing by wildcard succeeds also when there was no child to remove.
            SetError(err, Error::Success);
            return true;
        }
        const ElementPtr child = parent->GetElement(last, err);
        if (!child || !parent->RemoveElement(child, err))
            return false;
        NotifyProxies(originator, path, &Proxy::OnElementRemoved);
        SetError(err, Error::Success);
        return true;
    });
}

bool Tree::RemoveProperty(int32_t level, Proxy* originator, const Path& path, Error* err)
{
    return Guarded("RemoveProperty", kFile, err, false, [&] {
        // Needs write access to the element. A property whose own write level is higher than the
        // caller's can still be removed this way.
        const ElementPtr e = WritableElement(*this, level, path, err);
        if (!e)
            return false;
        const PathName name = ResolveName(path.GetProperty());
        if (name.IsWildcardText()) {
            for (const PropertyPtr& p : e->PropertyList()) {
                if (!e->RemoveProperty(p))
                    continue;
                // Puts the real name in place of the wildcard, so proxies are told which property
                // went.
                NotifyProxies(originator, path.WithProperty(p->GetNameId()), &Proxy::OnPropertyRemoved);
            }
            SetError(err, kSuccess, wxS("properties successfully removed"));
            return true;
        }
        const PropertyPtr p = e->GetProperty(name, err);
        if (!p || !e->RemoveProperty(p, err))
            return false;
        NotifyProxies(originator, path, &Proxy::OnPropertyRemoved);
        SetError(err, kSuccess, wxS("property successfully removed"));
        return true;
    });
}

bool Tree::SetElementName(int32_t level, Proxy* originator, const Path& path, const wxString& newName,
                          Error* err)
{
    return Guarded("SetElementName", kFile, err, false, [&] {
        const Path parentPath = path.WithoutLast();
        const ElementPtr parent = WritableElement(*this, level, parentPath, err);
        if (!parent)
            return false;
        // The root is not a child of anything, so there is no parent that could give it another
        // name.
        if (path.IsRoot()) {
            SetError(err, Error::ElementNotFound);
            return false;
        }
        // The parent does the renaming because its list of children stores each child's name
        // beside the pointer.
        if (!parent->SetElementName(ResolveName(path.GetLast()).Text(), newName, err))
            return false;
        // Proxies get the old path and the new one, so they can follow the element. White space
        // around the new name is trimmed first and does not become part of the announced path.
        NotifyProxies(originator, path, ChildOf(parentPath, Intern(detail::TrimWhite(newName))),
                      &Proxy::OnElementModified);
        return true;
    });
}

bool Tree::SetPropertyName(int32_t level, Proxy* originator, const Path& path, const wxString& newName,
                           Error* err)
{
    return Guarded("SetPropertyName", kFile, err, false, [&] {
        const ElementPtr e = WritableElement(*this, level, path, err);
        if (!e)
            return false;
        // Done through the element that holds the property, whose write level was tested above;
        // the property's own level plays no part.
        if (!e->SetPropertyName(ResolveName(path.GetProperty()).Text(), newName, err))
            return false;
        NotifyProxies(originator, path, path.WithProperty(Intern(detail::TrimWhite(newName))),
                      &Proxy::OnPropertyModified);
        return true;
    });
}

bool Tree::MoveElementLast(int32_t level, Proxy* originator, const Path& path, Error* err)
{
    return Guarded("MoveElementLast", kFile, err, false, [&] {
        const ElementPtr parent = WritableElement(*this, level, path.WithoutLast(), err);
        if (!parent)
            return false;
        // The root has no siblings to be moved among, so it shares the error with a move that the
        // parent refuses.
        if (path.IsRoot() || !parent->MoveElementLast(ResolveName(path.GetLast()).Text())) {
            SetError(err, kInvalidParameter, wxS("failed to move element"));
            return false;
        }
        // One path is enough here, unlike in a rename: the order among siblings is not part of a
        // path, so the element is still found where it was.
        NotifyProxies(originator, path, &Proxy::OnElementMoved);
        SetError(err, Error::Success);
        return true;
    });
}

bool Tree::MoveElementBefore(int32_t level, Proxy* originator, const Path& parentPath, const wxString& name,
                             const wxString& before, Error* err)
{
    return Guarded("MoveElementBefore", kFile, err, false, [&] {
        const ElementPtr parent = WritableElement(*this, level, parentPath, err);
        if (!parent)
            return false;
        // Both names are handed to the same parent, so this changes an order and does not carry an
        // element to another parent.
        if (!parent->MoveElementBefore(name, before)) {
            SetError(err, kInvalidParameter, wxS("failed to move element"));
            return false;
        }
        NotifyProxies(originator, ChildOf(parentPath, Intern(name)), &Proxy::OnElementMoved);
        SetError(err, Error::Success);
        return true;
    });
}

// ---------------------------------------------------------------- copying

namespace {

// The two ends of a copy: the source must exist and be readable at
// `level`, the destination exist, be writable at it and take the source's
// content. False, with the error of the first that fails, otherwise.
template <class Ptr>
bool CopyEndsAllowed(int32_t level, const Ptr& from, const Ptr& to, const wchar_t* noSource,
                     const wchar_t* noDestination, Error* err)
{
    // The source is dealt with completely before the destination, so when both ends are at fault
    // the caller hears about the source.
    if (!from) {
        SetError(err, kNotFound, noSource);
        return false;
    }
    if (!Reaches(level, from->GetReadLevel()))
        return Refuse(err);
    if (!to) {
        SetError(err, kNotFound, noDestination);
        return false;
    }
    if (!Reaches(level, to->GetWriteLevel()))
        return Refuse(err);
    // Asked last, because it needs both ends to exist and its answer concerns their content, not
    // the caller.
    return to->CanCopy(from, err);
}

}  // namespace

bool Tree::Copy(int32_t level, Proxy* originator, const Path& source, const Path& destination, Error* err)
{
    if (source.IsRoot()) {
        SetError(err, Error::InternalError);
        return false;
    }
    // The source alone picks the branch. The destination is then looked up as the same kind of
    // object, so a property must be copied to an existing property and an element to an existing
    // element.
    if (IsEmptyName(source.GetProperty()))
        return CopyElement(level, originator, source, destination, err);
    return CopyProperty(level, originator, source, destination, err);
}

bool Tree::CopyProperty(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                        Error* err)
{
    // Both lookups write to the same Error, the destination's after the source's. CopyEndsAllowed
    // therefore names the missing end itself instead of relying on what they left there.
    const PropertyPtr from = GetProperty(source, err), to = GetProperty(destination, err);
    if (!CopyEndsAllowed(level, from, to, wxS("source property not found"),
                         wxS("destination property not found"), err))
        return false;
    // Kept for the comparison after the copy, so that proxies hear of an access change just when a
    // level really differs.
    const uint32_t readBefore = to->GetReadLevel(), writeBefore = to->GetWriteLevel();
    // The value first, keeping its own outcome (the level setters would
    // write theirs over it), then the levels, also when the value failed.
    Error outcome(kIncompatibleType, wxS("health states are not copied"));  // a health copy writes none
    const bool written = to->CopyFrom(from, &outcome, false);
    to->SetReadLevel(from->GetReadLevel());
    to->SetWriteLevel(from->GetWriteLevel());
    // Changed levels are told also when the value itself was not written.
    if (to->GetReadLevel() != readBefore || to->GetWriteLevel() != writeBefore)
        NotifyProxies(originator, destination, &Proxy::OnAccessChanged);
    // What the value copy answered: 405 for an equal value, 407 for an index
    // the destination's choices do not have, code 2 for a value it refuses.
    SetError(err, outcome);
    // False does not mean that nothing happened. Copying an equal value ends here with 405, yet
    // the levels have been taken over and, if they differ from before, announced.
    if (!written)
        return false;
    Notify(originator, destination);
    return true;
}

bool Tree::CopyElement(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                       Error* err)
{
    const ElementPtr from = GetElement(source, err), to = GetElement(destination, err);
    if (!CopyEndsAllowed(level, from, to, wxS("source element not found"),
                         wxS("destination element not found"), err))
        return false;
    // Levels that already match are neither set nor announced. If either differs, both are set and
    // the proxies get one message for the pair.
    if (from->GetReadLevel() != to->GetReadLevel() || from->GetWriteLevel() != to->GetWriteLevel()) {
        to->SetReadLevel(from->GetReadLevel());
        to->SetWriteLevel(from->GetWriteLevel());
        NotifyProxies(originator, destination, &Proxy::OnElementChanged);
    }
    for (const PropertyPtr& p : from->PropertyList()) {
        const PathName name = p->GetNameId();
        // Passes no Error, so a property that cannot be copied does not stop the others. One that
        // the destination lacks fails its lookup and is skipped: copying fills existing properties
        // and does not add new ones.
        CopyProperty(level, originator, source.ElementPath().WithProperty(name),
                     destination.ElementPath().WithProperty(name), nullptr);
    }
    for (const ElementPtr& child : from->ChildList()) {
        const PathName name = child->GetNameId();
        // Children found just in the source are passed over, so the copy does not add elements
        // either. Duplicate is the operation that creates them.
        if (!to->FindElement(name))
            continue;
        // Each child goes through the full test of both ends again, so one the caller may not read
        // or write is left out along with everything below it.
        CopyElement(level, originator, ChildOf(source, name), ChildOf(destination, name), nullptr);
    }
    // Tells that the element itself passed its checks. Properties and children that were refused
    // on the way are not reflected in this result.
    SetError(err, kSuccess, wxS("element successfully copied"));
    return true;
}

bool Tree::Duplicate(int32_t level, Proxy* originator, const Path& source, const Path& destination,
                     Error* err)
{
    if (source.IsRoot()) {
        SetError(err, Error::InternalError);
        return false;
    }
    if (IsEmptyName(source.GetProperty())) {
        const ElementPtr from = GetElement(source, err);
        if (!from) {
            SetError(err, kNotFound, wxS("source element not found"));
            return false;
        }
        // The destination is the future parent and must exist. It is looked up without an Error,
        // since the one written below replaces any other.
        if (!GetElement(destination)) {
            SetError(err, Error::InternalError);
            return false;
        }
        if (!Reaches(level, from->GetReadLevel()))
            return Refuse(err);
        // The read level of the source was tested here; the write level of the destination is left
        // to InsertElement. The clone is a new object, so the test against inserting an element
        // below itself does not prevent duplicating one into its own subtree.
        return InsertElement(level, originator, destination.ElementPath(), from->Clone(), err);
    }
    const PropertyPtr from = GetProperty(source, err);
    if (!from) {
        SetError(err, kNotFound, wxS("source property not found"));
        return false;
    }
    // A property already at the destination is not overwritten. The lookup gets no Error because
    // finding nothing is the wanted outcome.
    if (GetProperty(destination)) {
        SetError(err, Error::InternalError);
        return false;
    }
    if (!GetElement(destination, err)) {
        SetError(err, kNotFound, wxS("destination property not found"));
        return false;
    }
    if (!Reaches(level, from->GetReadLevel()))
        return Refuse(err);
    // The clone keeps the source's name: announce it where it really is.
    const PropertyPtr clone = from->Clone();
    // The property name in `destination` serves just the test for an existing property.
    // Duplicating a property A to a free name B thus inserts, and announces, a property named A.
    // InsertProperty tests the write level of the destination element.
    return InsertProperty(level, originator, destination.ElementPath().WithProperty(clone->GetNameId()),
                          clone, err);
}

}  // namespace gum
