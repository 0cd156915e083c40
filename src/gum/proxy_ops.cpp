// The tree operations of a proxy: each passes the proxy's level and the
// proxy itself as originator, so a proxy never hears of its own changes.
#include "gum/proxy.h"

#include "gum/tree.h"

namespace gum {

namespace {
const char* const kFile = __FILE__;

// Looks the tree up on each call instead of keeping a pointer, because Shutdown deletes the tree
// while proxies may live on. With no tree it records Error::InternalError and returns null, so the
// caller only has to return its own failure value. With a tree it leaves err to the operation that
// follows.
Tree* TheTree(Error* err)
{
    Tree* tree = Tree::Get();
    if (!tree)
        SetError(err, Error::InternalError);
    return tree;
}
}  // namespace

// The tree walks the path without asking for a level, so an element can be reported as existing
// whatever level this proxy holds.
bool Proxy::ElementExists(const Path& path, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->ElementExists(path, err) : false;
}

// Returns 0 when there is no tree, the same number an element without children gives, so a caller
// who cares must look at err.
int32_t Proxy::CountElements(const Path& path, bool recursive, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->CountElements(path, recursive, err) : 0;
}

// Unlike the count, the names are requested with m_level. Do not assume that the list has as many
// entries as CountElements reports.
bool Proxy::GetElementNames(const Path& path, wxArrayString& names, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetElementNames(m_level, path, names, err) : false;
}

// With no tree, `text` stays as the caller passed it, so the result has to be tested before the
// text is used. The same holds for the output arguments of the other getters.
bool Proxy::GetElementExType(const Path& path, wxString& text, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetElementExType(m_level, path, text, err) : false;
}

// Changes hand over `this` as well as the level. CollectMatching later drops the subscriptions
// whose proxy equals that pointer, which is how this proxy is kept out of the delivery.
bool Proxy::SetElementExType(const Path& path, const wxString& text, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetElementExType(m_level, this, path, text, err) : false;
}

bool Proxy::GetElementDescription(const Path& path, wxString& text, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetElementDescription(m_level, path, text, err) : false;
}

bool Proxy::SetElementDescription(const Path& path, const wxString& text, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetElementDescription(m_level, this, path, text, err) : false;
}

// Asking for a level passes no level of its own, so a proxy can find out what an element demands
// before it tries to use it. Setting one does pass m_level.
bool Proxy::GetElementReadLevel(const Path& path, uint32_t& level, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetElementReadLevel(path, level, err) : false;
}

bool Proxy::SetElementReadLevel(const Path& path, const uint32_t& level, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetElementReadLevel(m_level, this, path, level, err) : false;
}

bool Proxy::GetElementWriteLevel(const Path& path, uint32_t& level, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetElementWriteLevel(path, level, err) : false;
}

bool Proxy::SetElementWriteLevel(const Path& path, const uint32_t& level, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetElementWriteLevel(m_level, this, path, level, err) : false;
}

bool Proxy::SetElementLevels(const Path& path, uint32_t read, uint32_t write, bool* changed, Error* err)
{
    Tree* tree = TheTree(err);
    // Cleared before the tree is asked, so the flag reads false and not some leftover value when
    // there is no tree. A null pointer means that the caller does not want the flag.
    if (changed)
        *changed = false;
    return tree ? tree->SetElementLevels(m_level, this, path, read, write, changed, err) : false;
}

bool Proxy::SetElementName(const Path& path, const wxString& newName, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetElementName(m_level, this, path, newName, err) : false;
}

bool Proxy::MoveElementLast(const Path& path, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->MoveElementLast(m_level, this, path, err) : false;
}

// `name` and `before` go to the tree as given; no variable is resolved here, unlike the last
// component in AddElement.
bool Proxy::MoveElementBefore(const Path& parentPath, const wxString& name, const wxString& before,
                              Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->MoveElementBefore(m_level, this, parentPath, name, before, err) : false;
}

bool Proxy::RemoveElement(const Path& path, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->RemoveElement(m_level, this, path, err) : false;
}

bool Proxy::PropertyExists(const Path& path, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->PropertyExists(path, err) : false;
}

// As with elements, 0 is also the answer when there is no tree.
int32_t Proxy::CountProperties(const Path& path, bool recursive, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->CountProperties(path, recursive, err) : 0;
}

bool Proxy::GetPropertyNames(const Path& path, wxArrayString& names, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyNames(m_level, path, names, err) : false;
}

// The type and its name are asked for without a level, whereas the extended type and the
// description below are requested with m_level.
bool Proxy::GetPropertyType(const Path& path, uint32_t& type, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyType(path, type, err) : false;
}

bool Proxy::GetPropertyTypeName(const Path& path, wxString& name, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyTypeName(path, name, err) : false;
}

bool Proxy::GetPropertyExType(const Path& path, wxString& text, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyExType(m_level, path, text, err) : false;
}

bool Proxy::SetPropertyExType(const Path& path, const wxString& text, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyExType(m_level, this, path, text, err) : false;
}

bool Proxy::GetPropertyDescription(const Path& path, wxString& text, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyDescription(m_level, path, text, err) : false;
}

bool Proxy::SetPropertyDescription(const Path& path, const wxString& text, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyDescription(m_level, this, path, text, err) : false;
}

bool Proxy::PropertyHasUnit(const Path& path, bool& hasUnit, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->PropertyHasUnit(path, hasUnit, err) : false;
}

// Reading the unit passes no level, but changing it does, so being able to read a unit says
// nothing about the right to set it.
bool Proxy::GetPropertyUnit(const Path& path, wxString& unit, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyUnit(path, unit, err) : false;
}

bool Proxy::SetPropertyUnit(const Path& path, const wxString& unit, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyUnit(m_level, this, path, unit, err) : false;
}

// Reading the choices passes no level; adding, removing and clearing them all pass m_level and the
// originator.
bool Proxy::GetPropertyChoices(const Path& path, wxArrayString& choices, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyChoices(path, choices, err) : false;
}

bool Proxy::AddPropertyChoice(const Path& path, const wxString& choice, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->AddPropertyChoice(m_level, this, path, choice, err) : false;
}

bool Proxy::RemovePropertyChoice(const Path& path, const wxString& choice, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->RemovePropertyChoice(m_level, this, path, choice, err) : false;
}

bool Proxy::ClearPropertyChoices(const Path& path, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->ClearPropertyChoices(m_level, this, path, err) : false;
}

// Handled like a write: the level and the originator go along, although no value is passed.
bool Proxy::TriggerProperty(const Path& path, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->TriggerProperty(m_level, this, path, err) : false;
}

bool Proxy::GetPropertyReadLevel(const Path& path, uint32_t& level, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyReadLevel(path, level, err) : false;
}

bool Proxy::SetPropertyReadLevel(const Path& path, const uint32_t& level, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyReadLevel(m_level, this, path, level, err) : false;
}

bool Proxy::GetPropertyWriteLevel(const Path& path, uint32_t& level, Error* err) const
{
    Tree* tree = TheTree(err);
    return tree ? tree->GetPropertyWriteLevel(path, level, err) : false;
}

bool Proxy::SetPropertyWriteLevel(const Path& path, const uint32_t& level, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyWriteLevel(m_level, this, path, level, err) : false;
}

bool Proxy::RemoveProperty(const Path& path, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->RemoveProperty(m_level, this, path, err) : false;
}

bool Proxy::SetPropertyName(const Path& path, const wxString& newName, Error* err)
{
    Tree* tree = TheTree(err);
    return tree ? tree->SetPropertyName(m_level, this, path, newName, err) : false;
}

// Creates the element first and inserts it second, so a refused name or a failed template builder
// leaves the tree untouched. For a path with components A, B, C it creates an element named C and
// inserts it under A, B.
bool Proxy::AddElement(const Path& path, const wxString& exType, Error* err)
{
    return Guarded("AddElement", kFile, err, false, [&] {
        Tree* tree = TheTree(err);
        if (!tree)
            return false;
        // The last component is resolved first because CreateElement checks names and does not
        // repair them: a variable has to arrive as its current value, not as a reference.
        const ElementPtr element = Tree::CreateElement(ResolveName(path.GetLast()).Text(), exType, err);
        if (!element)
            return false;
        // err holds the success of the creation by now. Passing the same err on lets the insertion
        // overwrite it, so the caller sees the outcome of the whole operation.
        return tree->InsertElement(m_level, this, path.WithoutLast().ElementPath(), element, err);
    });
}

// Takes the name of the new property from the property part of the path, resolved like the element
// name in AddElement. The other overload takes name and extended type separately.
bool Proxy::AddProperty(const Path& path, int typeId, Error* err)
{
    return Guarded("AddProperty", kFile, err, false, [&] {
        Tree* tree = TheTree(err);
        if (!tree)
            return false;
        const PropertyPtr property =
            Tree::CreateProperty(typeId, ResolveName(path.GetProperty()).Text(), wxString(), err);
        if (!property)
            return false;
        return tree->InsertProperty(m_level, this, path, property, err);
    });
}

// Uses `name` as written, without resolving variables, so the check in CreateProperty judges
// exactly what the caller passed.
bool Proxy::AddProperty(const Path& elementPath, int typeId, const wxString& name, const wxString& exType,
                        Error* err)
{
    return Guarded("AddProperty", kFile, err, false, [&] {
        Tree* tree = TheTree(err);
        if (!tree)
            return false;
        const PropertyPtr property = Tree::CreateProperty(typeId, name, exType, err);
        if (!property)
            return false;
        return tree->InsertProperty(m_level, this, elementPath, property, err);
    });
}

// Notify only queues paths while a batch is open, so the copied values go out together when the
// batch closes.
bool Proxy::Copy(const Path& source, const Path& destination, Error* err)
{
    Tree* tree = TheTree(err);
    if (!tree)
        return false;
    tree->BeginUpdate();
    const bool ok = tree->Copy(m_level, this, source, destination, err);
    // Has to run whether or not the copy worked: a missing close would leave the batch depth above
    // zero, and later value changes would be queued without being delivered. `this` is passed
    // because queued paths do not record who changed them. Inside a batch the caller opened, this
    // close only lowers the depth, and the caller's own close delivers.
    tree->EndUpdate(this);
    return ok;
}

// Uses the same bracket as Copy, and the result is likewise kept aside so that the batch is closed
// before returning on success and failure alike.
bool Proxy::Duplicate(const Path& source, const Path& destination, Error* err)
{
    Tree* tree = TheTree(err);
    if (!tree)
        return false;
    tree->BeginUpdate();
    const bool ok = tree->Duplicate(m_level, this, source, destination, err);
    tree->EndUpdate(this);
    return ok;
}

}  // namespace gum
