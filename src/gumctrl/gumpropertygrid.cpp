/*
 * Shows one property, or one element with its properties, as rows of a wxPropertyGrid and writes
 * the user's edits back to the object tree at the proxy's own access level. ChangePath sets what
 * is shown and subscribes to it and to the elements above it; Populate then builds the rows from
 * the tree. An edit goes from OnPropertyGridEdit to EditProperty or EditElement, picked by
 * category and row label, and values end in WriteValue. Tree notifications and edits that affect
 * other rows do not rebuild at once: they call RequestRebuild, which queues one event that leads
 * to Populate.
 */
#include "gumctrl/gumpropertygrid.h"

#include <type_traits>

#include <wx/log.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/props.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "model/secrets.h"

namespace gum {

namespace {

// These labels are keys as well as text: RowName builds the row names from them, and EditProperty
// and EditElement compare the edited row's category with them.
const wxString kGeneral = "General";
const wxString kValue = "Value";
const wxString kProperties = "Properties";
const wxString kAccess = "Access rights";
// Stands in for an extended type or description that could not be read, so that one failed read
// does not stop the other rows from being built.
const wxString kError = "Error !";

// Both sides are widened to 64 bits because a plain comparison would turn the signed level into an
// unsigned one: a level of -1 would become 4294967295 and reach everything. Widened, -1 stays
// below a needed level of 0.
bool Reaches(int32_t level, uint32_t needed)
{
    return int64_t(level) >= int64_t(needed);
}

// Row names are unique in the whole grid (the category's label and the
// row's); rows are found and dispatched by their labels.
wxString RowName(const wxString& category, const wxString& label)
{
    return category + ":" + label;
}

// EditProperty and EditElement take the index chosen in this list as the level itself. That holds
// only while kLevelGuest is 0 and the loop leaves no level out.
wxArrayString LevelNames()
{
    wxArrayString names;
    for (uint32_t level = kLevelGuest; level <= kLevelInternal; ++level)
        names.Add(Proxy::GetLevelName(level));
    return names;
}

// An integer row can hand over its value as a long or as a long long, and an enum row gives its
// index as a long, so the variant's type is asked first. A double loses its fraction: 2.9 gives 2.
int64_t ToInt64(const wxVariant& v)
{
    if (v.IsType("longlong"))
        return v.GetLongLong().GetValue();
    if (v.IsType("double"))
        return static_cast<int64_t>(v.GetDouble());
    if (v.IsType("bool"))
        return v.GetBool() ? 1 : 0;
    return v.GetLong();
}

// A plain long has 32 bits on Windows, so limits and defaults of 64-bit properties travel as
// wxLongLong to keep their full range.
wxVariant Int64Variant(int64_t v)
{
    return wxVariant(wxLongLong(v));
}

// The typed setter of a value row by its label.
template <typename T>
PropertySetter<T> SetterOf(const wxString& field)
{
    // The return type picks the overload of each setter that takes a T. A label that is none of
    // these three, such as "Current", falls through to SetValue.
    if (field == "Default")
        return &Property::SetDefault;
    if (field == "Min")
        return &Property::SetMin;
    if (field == "Max")
        return &Property::SetMax;
    return &Property::SetValue;
}

// The path with `prefix`'s components replaced by `replacement`'s when
// `prefix` names the path's element or one above it.
bool ReplacePrefix(const Path& path, const Path& prefix, const Path& replacement, Path& out)
{
    // With path a, b, c, prefix a, b and replacement a, z the result is a, z, c, with the property
    // and the recursive flag of the path kept. A prefix longer than the path cannot lie above it,
    // and a root prefix is turned down too. On false, out is left as it was.
    if (prefix.Size() > path.Size() || prefix.IsRoot())
        return false;
    for (std::size_t i = 0; i < prefix.Size(); ++i)
        if (ResolveName(prefix.GetComponent(i)) != ResolveName(path.GetComponent(i)))
            return false;
    out = replacement.ElementPath();
    for (std::size_t i = prefix.Size(); i < path.Size(); ++i)
        out.Append(path.GetComponent(i));
    out.SetProperty(path.GetProperty());
    out.SetRecursive(path.IsRecursive());
    return true;
}

// The grid's own rebuild request.
wxDEFINE_EVENT(EVT_GUMGRID_REFRESH, wxCommandEvent);

}  // namespace

GumPropertyGrid::GumPropertyGrid(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxPropertyGrid(parent, id, pos, size, style)
{
    Bind(wxEVT_PG_CHANGED, &GumPropertyGrid::OnPropertyGridEdit, this);
    Bind(EVT_GUMGRID_REFRESH, &GumPropertyGrid::OnRefreshRequest, this);
}

GumPropertyGrid::~GumPropertyGrid() = default;

// Builds the rows at once, where tree notifications queue a rebuild. ChangePath has to come first,
// since Populate reads m_shown. A path that names nothing in the tree still gives true and leaves
// the grid empty.
bool GumPropertyGrid::SetPath(const Path& path)
{
    ChangePath(path);
    Populate();
    return true;
}

// Moves the subscriptions and m_shown together but leaves the rows as they are, so callers see to
// the rebuild. m_shown keeps the path as given; m_watch differs from it when no property is named,
// and then has "*" as its property so that changes to the element's properties are heard.
void GumPropertyGrid::ChangePath(const Path& path)
{
    UnsubscribeAll();
    m_watch = path;
    m_shown = m_watch;
    if (IsEmptyName(ResolveName(m_shown.GetProperty())))
        m_watch.SetProperty(Intern("*"));
    Subscribe(m_watch);
    // The elements above the shown object, so that its removal or a rename
    // of any of them is heard (their paths match no value change).
    m_ancestors.clear();
    // For a shown element a, b, c the loop subscribes to a, b and then a, as m_watch already names
    // the element itself. For a shown property of a, b, c it starts one step lower, at a, b, c,
    // the property's holder. The root ends the loop and is not subscribed to here.
    Path element = m_shown.ElementPath();
    if (IsEmptyName(ResolveName(m_shown.GetProperty())) && !element.IsRoot())
        element.RemoveLast();
    for (; !element.IsRoot(); element.RemoveLast()) {
        m_ancestors.push_back(element);
        Subscribe(element);
    }
}

// Gives null when there is no such row. A returned row lives until the next Populate, which clears
// the grid.
wxPGProperty* GumPropertyGrid::FindRow(const wxString& category, const wxString& label) const
{
    return GetPropertyByName(RowName(category, label));
}

// The flag folds a burst of notifications into a single queued rebuild: ten changes before the
// event is handled cost one Populate.
void GumPropertyGrid::RequestRebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // Queued to the grid itself: dropped with it if it goes first.
    QueueEvent(new wxCommandEvent(EVT_GUMGRID_REFRESH, GetId()));
}

void GumPropertyGrid::OnRefreshRequest(wxCommandEvent&)
{
    // Cleared before Populate and not after it, so that a request made while the rows are being
    // built queues another rebuild and is not lost.
    m_rebuildPending = false;
    Populate();
}

// ----------------------------------------------------------------- building

wxPGProperty* GumPropertyGrid::Row(wxPGProperty* category, wxPGProperty* row, bool editable)
{
    // The category goes into the name because a property of an element may itself be called "Name"
    // or "Type", and would then clash with the row of that label under General.
    row->SetName(RowName(category->GetLabel(), row->GetLabel()));
    AppendIn(category, row);
    if (!editable)
        SetPropertyReadOnly(row, true, wxPG_DONT_RECURSE);
    return row;
}

// Rebuilds from nothing, so row pointers taken earlier are dead afterwards. The property is tried
// before the element; if neither exists any more, the grid stays empty. Freeze and Thaw keep the
// half-built rows from being painted.
void GumPropertyGrid::Populate()
{
    ++m_populateCount;
    Freeze();
    Clear();
    // Clear has deleted the category this pointed to. It stays null until a value or properties
    // category is appended.
    m_category = nullptr;
    if (PropertyExists(m_shown))
        PopulateProperty();
    else if (ElementExists(m_shown))
        PopulateElement();
    Thaw();
}

// Three rights shape the rows. The element's read level decides whether anything is shown. Its
// write level (G) opens the property's attributes, such as name, description and limits, for
// editing, while the property's own write level (V) opens the current value.
void GumPropertyGrid::PopulateProperty()
{
    const int32_t L = GetLevel();
    const Path element = m_shown.ElementPath();
    uint32_t eR = 0, eW = 0, pR = 0, pW = 0;
    if (!GetElementReadLevel(element, eR) || !GetElementWriteLevel(element, eW) || !Reaches(L, eR))
        return;
    GetPropertyReadLevel(m_shown, pR);
    GetPropertyWriteLevel(m_shown, pW);
    const bool G = Reaches(L, eW);
    const bool V = Reaches(L, pW);

    wxPGProperty* general = Append(new wxPropertyCategory(kGeneral, kGeneral));
    wxString text;
    if (!GetPropertyTypeName(m_shown, text))
        text = "property";
    else
        text += " property";
    wxPGProperty* type = Row(general, new wxStringProperty("Type", wxPG_LABEL, text), false);
    type->ChangeFlag(wxPG_PROP_NOEDITOR, true);
    if (!GetPropertyExType(m_shown, text))
        text = kError;
    Row(general, new wxStringProperty("Extended type", wxPG_LABEL, text), G)->SetMaxLength(kMaxNameLength);
    Row(general, new wxStringProperty("Name", wxPG_LABEL, ResolveName(m_shown.GetProperty()).Text()), G)
        ->SetMaxLength(kMaxNameLength);
    if (!GetPropertyDescription(m_shown, text))
        text = kError;
    Row(general, new wxStringProperty("Description", wxPG_LABEL, text), G)
        ->SetMaxLength(kMaxDescriptionLength);

    // A level that reaches the element but not the property's read level still sees the general
    // and access rows, just no value.
    if (Reaches(L, pR)) {
        m_category = Append(new wxPropertyCategory(kValue, kValue));
        uint32_t typeId = 0;
        if (GetPropertyType(m_shown, typeId))
            AddValueRows(typeId, G, V);
    }
    AddAccessRows(pR, pW, G);
}

void GumPropertyGrid::AddValueRows(uint32_t type, bool G, bool V)
{
    Tree* tree = Tree::Get();
    const int32_t L = GetLevel();
    wxPGProperty* cat = m_category;
    // The rows of a number: whole numbers as integer rows, the two float
    // types as float rows with one decimal; the limits of each row are the
    // type's own where the property's do not apply.
    const auto numberRows = [&](auto zero) {
        using T = decltype(zero);
        // T comes from the type of the argument, int64_t or double; the argument's value is not
        // used. Everything is read before the first row is added, so a failed read leaves the
        // category without rows, not with some of them.
        T tmin = 0, tmax = 0, value = 0, min = 0, max = 0, def = 0;
        wxString unit;
        if (!GetTypeLimits(type, tmin, tmax))
            return;
        const PropertyPtr p = GuardedLookup(tree, L, m_shown, false, nullptr);
        if (!p || !p->GetValue(value) || !p->GetMin(min) || !p->GetMax(max) || !p->GetDefault(def) ||
            !GetPropertyUnit(m_shown, unit))
            return;
        const auto add = [&](const wxString& label, T v, T lo, T hi, bool editable) {
            wxPGProperty* row = nullptr;
            // Only the branch that fits T is instantiated, so a double never goes through
            // Int64Variant, which would cut off its fraction.
            if constexpr (std::is_integral_v<T>) {
                row = Row(cat, new wxIntProperty(label, wxPG_LABEL, wxLongLong(v)), editable);
                row->SetAttribute(wxPG_ATTR_MIN, Int64Variant(lo));
                row->SetAttribute(wxPG_ATTR_MAX, Int64Variant(hi));
            } else {
                row = Row(cat, new wxFloatProperty(label, wxPG_LABEL, v), editable);
                row->SetAttribute(wxPG_ATTR_MIN, lo);
                row->SetAttribute(wxPG_ATTR_MAX, hi);
            }
            row->SetAttribute(wxPG_ATTR_UNITS, unit);
            if constexpr (!std::is_integral_v<T>)
                row->SetAttribute(wxPG_FLOAT_PRECISION, 1);
        };
        // Min and Max bound each other, so they cannot cross. For a type that spans -128 to 127
        // and a property limited to 0 and 50, Current and Default take 0 to 50, Min takes -128 to
        // 50 and Max takes 0 to 127.
        add("Current", value, min, max, V);
        add("Default", def, min, max, G);
        add("Min", min, tmin, max, G);
        add("Max", max, min, tmax, G);
        Row(cat, new wxStringProperty("Unit", wxPG_LABEL, unit), G);
    };
    // Relies on the integer types having the lowest type ids; a new type numbered at or below
    // kTypeInt64 would be handled as a whole number here, in AddPropertyRow and in WriteValue.
    if (type <= kTypeInt64) {
        numberRows(int64_t{0});
    } else if (type == kTypeFloat32 || type == kTypeFloat64) {
        numberRows(0.0);
    } else if (type == kTypeString) {
        wxString value, def;
        const PropertyPtr p = GuardedLookup(tree, L, m_shown, false, nullptr);
        if (!p || !p->GetValue(value) || !p->GetDefault(def))
            return;
        const bool secret = model::IsSecretProperty(*p);
        wxPGProperty* current = Row(cat, new wxStringProperty("Current", wxPG_LABEL, value), V);
        wxPGProperty* dflt = Row(cat, new wxStringProperty("Default", wxPG_LABEL, def), G);
        if (secret) {
            current->SetAttribute(wxPG_STRING_PASSWORD, true);
            dflt->SetAttribute(wxPG_STRING_PASSWORD, true);
        }
    } else if (type == kTypeBool) {
        bool value = false, def = false;
        const PropertyPtr p = GuardedLookup(tree, L, m_shown, false, nullptr);
        if (!p || !p->GetValue(value) || !p->GetDefault(def))
            return;
        Row(cat, new wxBoolProperty("Current", wxPG_LABEL, value), V);
        Row(cat, new wxBoolProperty("Default", wxPG_LABEL, def), G);
    } else if (type == kTypeEnum) {
        wxArrayString choices;
        if (!GetPropertyChoices(m_shown, choices))
            return;
        int64_t value = 0, def = 0;
        GuardedGet<int64_t>(tree, L, m_shown, &Property::GetValue, value);
        GuardedGet<int64_t>(tree, L, m_shown, &Property::GetDefault, def);
        // An index outside the choices shows the first one: with three choices 2 stays 2, while 3
        // and -1 become 0. This affects the display alone, nothing is written to the property.
        const auto index = [&](int64_t i) { return i >= 0 && i < int64_t(choices.size()) ? long(i) : 0L; };
        Row(cat, new wxEnumProperty("Current", wxPG_LABEL, choices, wxArrayInt(), index(value)), V);
        Row(cat, new wxEnumProperty("Default", wxPG_LABEL, choices, wxArrayInt(), index(def)), V);
    } else if (type == kTypeVectorFloat32 || type == kTypeHealth) {
        wxString text, unit;
        if (!GuardedGet<wxString>(tree, L, m_shown, &Property::GetValue, text) ||
            !GetPropertyUnit(m_shown, unit))
            return;
        Row(cat, new wxStringProperty("Current", wxPG_LABEL, text), V);
        Row(cat, new wxStringProperty("Unit", wxPG_LABEL, unit), G);
    }
    // IP address and trigger properties have no value rows.
}

// Without the right to edit, each level is plain read-only text; with it, the row is a list of the
// names from LevelNames.
void GumPropertyGrid::AddAccessRows(uint32_t read, uint32_t write, bool editable)
{
    wxPGProperty* cat = Append(new wxPropertyCategory(kAccess, kAccess));
    const wxArrayString names = LevelNames();
    const auto add = [&](const wxString& label, uint32_t level) {
        const wxString name = GetLevelName(level);
        if (!editable) {
            Row(cat, new wxStringProperty(label, wxPG_LABEL, name), false);
            return;
        }
        // The level is found by its name, and one that is not in the list shows the first entry.
        const int index = names.Index(name);
        Row(cat, new wxEnumProperty(label, wxPG_LABEL, names, wxArrayInt(), index == wxNOT_FOUND ? 0 : index),
            true);
    };
    add("Read", read);
    add("Write", write);
}

// An element's own attributes and levels are governed by its parent's write level, as renaming it
// changes the parent's contents. Each property row below has its own rights, worked out in
// AddPropertyRow.
void GumPropertyGrid::PopulateElement()
{
    const int32_t L = GetLevel();
    // The root has no parent to ask, so these starting values stand for it: a read level of 0, and
    // kLevelAboveAll as the level needed to write.
    uint32_t cR = 0, cW = kLevelAboveAll;
    if (!m_shown.IsRoot()) {
        const Path parent = m_shown.ElementPath().WithoutLast();
        if (!GetElementReadLevel(parent, cR) || !GetElementWriteLevel(parent, cW))
            return;
    }
    if (!Reaches(L, cR))
        return;
    uint32_t eR = 0, eW = 0;
    GetElementReadLevel(m_shown.ElementPath(), eR);
    GetElementWriteLevel(m_shown.ElementPath(), eW);
    const bool P = Reaches(L, cW);

    wxPGProperty* general = Append(new wxPropertyCategory(kGeneral, kGeneral));
    wxPGProperty* type = Row(general, new wxStringProperty("Type", wxPG_LABEL, "element"), false);
    type->ChangeFlag(wxPG_PROP_NOEDITOR, true);
    wxString text;
    if (!GetElementExType(m_shown.ElementPath(), text))
        text = kError;
    Row(general, new wxStringProperty("Extended type", wxPG_LABEL, text), P)->SetMaxLength(kMaxNameLength);
    const wxString name = m_shown.IsRoot() ? wxString("Root") : ResolveName(m_shown.GetLast()).Text();
    Row(general, new wxStringProperty("Name", wxPG_LABEL, name), P)->SetMaxLength(kMaxNameLength);
    if (!GetElementDescription(m_shown.ElementPath(), text))
        text = kError;
    Row(general, new wxStringProperty("Description", wxPG_LABEL, text), P)
        ->SetMaxLength(kMaxDescriptionLength);

    Error err;
    wxArrayString names;
    // A failure here is logged and costs only the properties category; the general rows above it
    // and the access rows below it are still shown.
    if (!GetPropertyNames(m_shown.ElementPath(), names, &err)) {
        wxLogError("Error while updating the property: %s", err.GetMessage());
    } else if (!names.empty()) {
        m_category = Append(new wxPropertyCategory(kProperties, kProperties));
        for (const wxString& prop : names)
            AddPropertyRow(m_shown.ElementPath().WithProperty(Intern(prop)), prop);
    }
    AddAccessRows(eR, eW, P);
}

// Adds the row for one property to m_category, which must be set by then. Returns null and adds
// nothing when the property may not be read, a read fails or its type has no row. In each branch
// the reads come before the new, so an early return leaves no row without an owner; Row then hands
// it to the grid.
wxPGProperty* GumPropertyGrid::AddPropertyRow(const Path& path, const wxString& name)
{
    Tree* tree = Tree::Get();
    const int32_t L = GetLevel();
    uint32_t pR = 0, pW = 0, type = 0;
    if (!GetPropertyReadLevel(path, pR) || !Reaches(L, pR) || !GetPropertyWriteLevel(path, pW) ||
        !GetPropertyType(path, type))
        return nullptr;
    const bool W = Reaches(L, pW);
    const PropertyPtr p = GuardedLookup(tree, L, path, false, nullptr);
    wxString description;
    if (!p || !GetPropertyDescription(path, description))
        return nullptr;
    wxPGProperty* row = nullptr;
    bool secret = false;
    if (type <= kTypeInt64) {
        int64_t value = 0, min = 0, max = 0, def = 0;
        wxString unit;
        if (!p->GetValue(value) || !p->GetMin(min) || !p->GetMax(max) || !p->GetDefault(def) ||
            !GetPropertyUnit(path, unit))
            return nullptr;
        row = new wxIntProperty(name, wxPG_LABEL, wxLongLong(value));
        row->SetAttribute(wxPG_ATTR_MIN, Int64Variant(min));
        row->SetAttribute(wxPG_ATTR_MAX, Int64Variant(max));
        row->SetAttribute(wxPG_ATTR_DEFAULT_VALUE, Int64Variant(def));
        row->SetAttribute(wxPG_ATTR_UNITS, unit);
    } else if (type == kTypeFloat32 || type == kTypeFloat64) {
        double value = 0, min = 0, max = 0, def = 0;
        wxString unit;
        if (!p->GetValue(value) || !p->GetMin(min) || !p->GetMax(max) || !p->GetDefault(def) ||
            !GetPropertyUnit(path, unit))
            return nullptr;
        row = new wxFloatProperty(name, wxPG_LABEL, value);
        row->SetAttribute(wxPG_ATTR_MIN, min);
        row->SetAttribute(wxPG_ATTR_MAX, max);
        row->SetAttribute(wxPG_ATTR_DEFAULT_VALUE, def);
        row->SetAttribute(wxPG_FLOAT_PRECISION, 1);
        row->SetAttribute(wxPG_ATTR_UNITS, unit);
    } else if (type == kTypeString) {
        wxString value, def;
        if (!p->GetValue(value) || !p->GetDefault(def))
            return nullptr;
        row = new wxStringProperty(name, wxPG_LABEL, value);
        secret = model::IsSecretProperty(*p);
        // The default of a secret is kept out of the row: the password attribute set further down
        // masks the value's text, not the other attributes.
        if (!secret)
            row->SetAttribute(wxPG_ATTR_DEFAULT_VALUE, def);
    } else if (type == kTypeBool) {
        bool value = false, def = false;
        if (!p->GetValue(value) || !p->GetDefault(def))
            return nullptr;
        row = new wxBoolProperty(name, wxPG_LABEL, value);
        row->SetAttribute(wxPG_ATTR_DEFAULT_VALUE, def);
    } else if (type == kTypeEnum) {
        wxArrayString choices;
        int64_t value = 0, def = 0;
        if (!p->GetChoices(choices) || !p->GetValue(value) || !p->GetDefault(def))
            return nullptr;
        row = new wxEnumProperty(name, wxPG_LABEL, choices, wxArrayInt(),
                                 value >= 0 && value < int64_t(choices.size()) ? long(value) : 0L);
        row->SetAttribute(wxPG_ATTR_DEFAULT_VALUE, long(def));
    } else if (type == kTypeVectorFloat32 || type == kTypeHealth) {
        wxString text;
        if (!p->GetValue(text))
            return nullptr;
        row = new wxStringProperty(name, wxPG_LABEL, text);
    } else {
        return nullptr;  // IP addresses and triggers have no row
    }
    // The description has no row of its own in the element's view, so it goes along as the row's
    // help string.
    row->SetHelpString(description);
    Row(m_category, row, W);
    // Only once in the grid (the password editor needs it).
    if (secret)
        row->SetAttribute(wxPG_STRING_PASSWORD, true);
    return row;
}

// ----------------------------------------------------------------- editing

void GumPropertyGrid::OnPropertyGridEdit(wxPropertyGridEvent& event)
{
    wxPGProperty* row = event.GetProperty();
    if (!row)
        return;
    wxPGProperty* category = row->GetParent();
    // The category's label is half of what identifies a row, so a row that sits directly under the
    // grid's hidden root cannot be dispatched and is passed over.
    if (!category || category->IsRoot())
        return;
    const wxString categoryLabel = category->GetLabel();
    const wxString label = row->GetLabel();
    const wxVariant value = row->GetValue();
    Error err;
    bool refresh = false;
    // Asked again at each edit because the tree may have changed since the rows were built. When a
    // write is refused, the row still holds what was typed, so a rebuild puts the tree's own value
    // back.
    if (PropertyExists(m_shown)) {
        if (!EditProperty(categoryLabel, label, value, refresh, err)) {
            wxLogError("Error while editing the property: %s", err.GetMessage());
            refresh = true;
        }
    } else if (ElementExists(m_shown)) {
        if (!EditElement(categoryLabel, label, value, refresh, err)) {
            wxLogError("Error while editing the element: %s", err.GetMessage());
            refresh = true;
        }
    } else {
        wxLogError("Error while editing the object: invalid path");
        refresh = true;
    }
    // Never rebuilt here: the grid is still inside its change event.
    if (refresh)
        RequestRebuild();
}

// Returning false means the tree refused the change, with the reason in err. A row that is not
// known here changes nothing and counts as success. refresh is raised when other rows may depend
// on the edit.
bool GumPropertyGrid::EditProperty(const wxString& category, const wxString& label, const wxVariant& value,
                                   bool& refresh, Error& err)
{
    if (category == kGeneral) {
        if (label == "Name") {
            const wxString text = value.GetString();
            // Qualified because wxPropertyGrid has a SetPropertyName of its own, which renames a
            // row and not a property of the tree.
            if (!Proxy::SetPropertyName(m_shown, text, &err))
                return false;
            // m_shown has to follow the rename or later reads and edits would look for the old
            // name. The new path is built after the write succeeded; if a notification has moved
            // m_shown already, the result is the same.
            Path renamed = m_shown;
            renamed.SetProperty(Intern(text));
            ChangePath(renamed);
            return true;
        }
        if (label == "Extended type") {
            // A changed extended type can make the value a secret, or stop it being one.
            refresh = true;
            return SetPropertyExType(m_shown, value.GetString(), &err);
        }
        if (label == "Description")
            return SetPropertyDescription(m_shown, value.GetString(), &err);
        return true;
    }
    if (category == kValue) {
        uint32_t type = 0;
        if (!GetPropertyType(m_shown, type, &err))
            return false;
        return WriteValue(m_shown, type, label, value, refresh, err);
    }
    if (category == kAccess && (label == "Read" || label == "Write")) {
        const auto level = static_cast<uint32_t>(ToInt64(value));
        // What may be edited depends on the levels: the rows follow.
        refresh = true;
        return label == "Read" ? SetPropertyReadLevel(m_shown, level, &err)
                               : SetPropertyWriteLevel(m_shown, level, &err);
    }
    return true;
}

// Serves both views: the element's view passes "Current" as the field, the property's view passes
// the row's label. A true result can come with kValueOutOfRange in err, meaning that the value was
// stored but clamped: with limits 0 and 50, 80 ends as 50. So err must come in clean.
bool GumPropertyGrid::WriteValue(const Path& path, uint32_t type, const wxString& field,
                                 const wxVariant& value, bool& refresh, Error& err)
{
    Tree* tree = Tree::Get();
    const int32_t L = GetLevel();
    const bool limit = field == "Min" || field == "Max";
    bool ok = false;
    switch (type) {
    case kTypeInt8:
    case kTypeInt16:
    case kTypeInt32:
    case kTypeInt64:
    case kTypeFloat32:
    case kTypeFloat64:
        // Unit is the one row of a number that holds text, so it is taken out before the value is
        // converted to a number.
        if (field == "Unit")
            return SetPropertyUnit(path, value.GetString(), &err);
        if (type <= kTypeInt64)
            ok = GuardedSet<int64_t>(tree, L, this, path, SetterOf<int64_t>(field), ToInt64(value), &err);
        else
            ok = GuardedSet<double>(tree, L, this, path, SetterOf<double>(field), value.GetDouble(), &err);
        if (ok && limit)
            refresh = true;  // the bounds of the other rows follow
        break;
    case kTypeString:
        if (limit)
            return true;
        ok = GuardedSet<wxString>(tree, L, this, path, SetterOf<wxString>(field), value.GetString(), &err);
        break;
    case kTypeBool:
        if (limit)
            return true;
        // SetterOf<T> compiles only where SetMin and SetMax take a T as well, so the two setters
        // that apply to a bool are named directly.
        ok = field == "Current"
                 ? GuardedSet<bool>(tree, L, this, path, &Property::SetValue, value.GetBool(), &err)
                 : GuardedSet<bool>(tree, L, this, path, &Property::SetDefault, value.GetBool(), &err);
        break;
    case kTypeEnum:
        if (limit)
            return true;
        ok = GuardedSet<int64_t>(tree, L, this, path, SetterOf<int64_t>(field), ToInt64(value), &err);
        break;
    default: SetError(&err, kInvalidParameter, "unknown property type"); return false;
    }
    // A number outside the limits was stored as the nearer limit: show it.
    if (ok && err.GetCode() == kValueOutOfRange)
        refresh = true;
    return ok;
}

bool GumPropertyGrid::EditElement(const wxString& category, const wxString& label, const wxVariant& value,
                                  bool& refresh, Error& err)
{
    const Path element = m_shown.ElementPath();
    if (category == kGeneral) {
        if (label == "Name") {
            const wxString text = value.GetString();
            if (!SetElementName(element, text, &err))
                return false;
            // Swaps the last component and keeps the rest: a, b renamed to c becomes a, c. The
            // property and the recursive flag are set again so that the new path asks for the same
            // thing as the old one.
            Path renamed = m_shown.WithoutLast();
            renamed.Append(Intern(text));
            renamed.SetProperty(m_shown.GetProperty());
            renamed.SetRecursive(m_shown.IsRecursive());
            ChangePath(renamed);
            return true;
        }
        if (label == "Extended type")
            return SetElementExType(element, value.GetString(), &err);
        if (label == "Description")
            return SetElementDescription(element, value.GetString(), &err);
        return true;
    }
    if (category == kProperties) {
        // AddPropertyRow labels each row with the property's name, so the label leads straight
        // back to the property.
        const Path path = element.WithProperty(Intern(label));
        uint32_t type = 0;
        if (!GetPropertyType(path, type, &err))
            return false;
        if (type == kTypeEnum)
            type = kTypeInt64;  // the index, through the integer setter
        return WriteValue(path, type, "Current", value, refresh, err);
    }
    if (category == kAccess && (label == "Read" || label == "Write")) {
        // The value is the index in LevelNames, used as the level. The levels decide what may be
        // shown or edited, so the rows are rebuilt even after a successful write.
        const auto level = static_cast<uint32_t>(ToInt64(value));
        refresh = true;
        return label == "Read" ? SetElementReadLevel(element, level, &err)
                               : SetElementWriteLevel(element, level, &err);
    }
    return true;
}

// ----------------------------------------------------------------- following the tree

void GumPropertyGrid::OnPropertyAdded(const Path&)
{
    RequestRebuild();
}
void GumPropertyGrid::OnPropertyChanged(const Path&)
{
    RequestRebuild();
}

void GumPropertyGrid::OnElementChanged(const Path&)
{
    // The shown element's levels, or those of an element above it, which
    // decide what may be shown and edited.
    RequestRebuild();
}

void GumPropertyGrid::OnAccessChanged(const Path& path)
{
    // m_watch is the test here, not m_shown: with an element shown, its "*" lets a change to one
    // of the element's properties count as well.
    if (m_watch.Matches(path))
        RequestRebuild();
}

void GumPropertyGrid::OnElementRemoved(const Path& path)
{
    // ReplacePrefix serves only as a test here, and the path it builds is dropped. With a, b, c
    // shown, the removal of a or of a, b sends the grid back to Path(), while the removal of a, b,
    // c, d below it leads to a rebuild alone.
    Path unused;
    // The shown element, the holder of the shown property, or one above them.
    if (ReplacePrefix(m_shown, path, path, unused))
        ChangePath(Path());
    RequestRebuild();
}

void GumPropertyGrid::OnPropertyRemoved(const Path& path)
{
    // With an element shown there is no property name to compare, and the rebuild is enough to
    // drop the removed row.
    if (!IsEmptyName(ResolveName(m_shown.GetProperty())) &&
        ResolveName(path.GetProperty()) == ResolveName(m_shown.GetProperty()))
        ChangePath(Path());
    RequestRebuild();
}

void GumPropertyGrid::OnElementModified(const Path& oldPath, const Path& newPath)
{
    Path moved;
    // With a property of a, b shown and a renamed to z, the grid moves on to the same property of
    // z, b. Equal paths mean that nothing was renamed, so the subscriptions stay as they are.
    // After a rename made in this grid, m_shown may already have the new name; the old one then no
    // longer matches and nothing moves twice.
    if (oldPath != newPath && ReplacePrefix(m_shown, oldPath, newPath, moved))
        ChangePath(moved);
    RequestRebuild();
}

void GumPropertyGrid::OnPropertyModified(const Path& oldPath, const Path& newPath)
{
    // The path moves only when a property is shown and its name was the one replaced; other
    // modifications just refresh the rows.
    if (!IsEmptyName(ResolveName(m_shown.GetProperty())) &&
        ResolveName(oldPath.GetProperty()) == ResolveName(m_shown.GetProperty()) && oldPath != newPath)
        ChangePath(newPath);
    RequestRebuild();
}

}  // namespace gum
