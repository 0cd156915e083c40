/*
 * A modal dialog that edits one property of the object tree, or adds one when its path names none.
 * Run shows it; the toolkit then calls TransferDataToWindow to fill the fields and, on OK,
 * TransferDataFromWindow to write them back, where a false result keeps the dialog open. The type
 * id steers both ways: numbers pass through four fields as ExactNumber, strings and booleans
 * through two text fields, and only the matching group is visible. The loading step notes which
 * numbers could not be read, and the writing step uses those notes. Refusals meet in Check, whose
 * m_failed flag decides the outcome of an OK.
 */
#include "gumctrl/gumpropertydialog.h"

#include <cmath>
#include <limits>

#include <wx/button.h>
#include <wx/log.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/types.h"
#include "model/secrets.h"

namespace gum {

namespace {

// What a number field needs to know about a type: its limits, the step of the arrows and the
// decimals shown.
struct TypeRange {
    double min, max, step;
    unsigned digits;
};

// Limits, step and decimals of the numeric fields by type id (5 or less).
TypeRange RangeOf(int type)
{
    // An Int16, for example, gets -32768 to 32767 in steps of 1 without decimals, a Float32 steps
    // of 0.1 with one decimal. The floating point limits are the largest finite values, so an
    // infinite stored limit lies outside them and needs the widening done in TransferDataToWindow.
    switch (type) {
    case kTypeInt8: return {-128, 127, 1, 0};
    case kTypeInt16: return {-32768, 32767, 1, 0};
    case kTypeInt32: return {-2147483648.0, 2147483647.0, 1, 0};
    case kTypeInt64: return {-9.223372036854776e18, 9.223372036854776e18, 1, 0};
    case kTypeFloat32: return {-3.4028234663852886e38, 3.4028234663852886e38, 0.1, 1};
    case kTypeFloat64: return {-1.7976931348623157e308, 1.7976931348623157e308, 0.1, 1};
    default: return {0, 0, 0, 0};
    }
}

// Relies on the ids: the integer types run from 0 up to kTypeInt64, and the floating point types
// follow. UpdateForType leans on the same order when it takes everything up to kTypeFloat64 as a
// number.
bool IsIntegerType(int type)
{
    return type >= 0 && type <= int(kTypeInt64);
}

// Returns a reference to one of its arguments, so a temporary passed in is good only until the end
// of the calling expression. Members of the dialog must write gum::Lower, since the plain name
// finds wxWindow::Lower there.
const ExactNumber& Lower(const ExactNumber& a, const ExactNumber& b)
{
    return Compare(a, b) <= 0 ? a : b;
}
const ExactNumber& Higher(const ExactNumber& a, const ExactNumber& b)
{
    return Compare(a, b) >= 0 ? a : b;
}

// The accessors are overloaded by value type; the return type PropertySetter<T> is what picks the
// overload, so T must be given by the caller. WriteNumbers uses int64_t for integer types and
// double for the others.
template <typename T>
PropertySetter<T> SetterOf(Property::Field f)
{
    switch (f) {
    case Property::Field::kMin: return &Property::SetMin;
    case Property::Field::kMax: return &Property::SetMax;
    case Property::Field::kDefault: return &Property::SetDefault;
    case Property::Field::kValue: break;
    }
    return &Property::SetValue;
}

// The reading twin of SetterOf, resolved the same way. The kValue case leaves the switch for the
// common return at the end.
template <typename T>
PropertyGetter<T> GetterOf(Property::Field f)
{
    switch (f) {
    case Property::Field::kMin: return &Property::GetMin;
    case Property::Field::kMax: return &Property::GetMax;
    case Property::Field::kDefault: return &Property::GetDefault;
    case Property::Field::kValue: break;
    }
    return &Property::GetValue;
}

}  // namespace

// The caller's path changes only after OK, because an add or a rename gives the property a new
// path; after any other result it keeps what was passed in.
int GumPropertyDialog::Run(Path& path, wxWindow* parent)
{
    GumPropertyDialog dialog(parent, path);
    dialog.Centre(wxBOTH);
    const int result = dialog.ShowModal();
    if (result == wxID_OK)
        path = dialog.GetPath();
    return result;
}

// The events of the type box and the two limit fields travel up from their static boxes to the
// dialog, so they are bound here by id. The values are not loaded yet: that happens when the
// dialog is initialised for showing.
GumPropertyDialog::GumPropertyDialog(wxWindow* parent, const Path& path)
    : wxDialog(parent, wxID_ANY, "Edit property", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE),
      m_path(path)
{
    CreateControls();
    Bind(wxEVT_COMBOBOX, &GumPropertyDialog::OnTypeSelected, this, ID_TYPE);
    Bind(wxEVT_SPINCTRLDOUBLE, &GumPropertyDialog::OnLimitChanged, this, ID_MIN);
    Bind(wxEVT_SPINCTRLDOUBLE, &GumPropertyDialog::OnLimitChanged, this, ID_MAX);
}

GumPropertyDialog::~GumPropertyDialog() = default;

void GumPropertyDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL;
    const int controlFlags = wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT;
    // Labels right-aligned in their grid column (a row sizer aligns vertically only).
    const auto label = [&](wxWindow* parent, wxSizer* sizer, const wxString& text) {
        // A wxStaticBoxSizer is a wxBoxSizer too, so the access rights row counts as a row.
        // Horizontal alignment has no meaning in a horizontal box sizer and trips a toolkit
        // assertion in debug builds, hence the flag is removed there.
        const bool inRow = dynamic_cast<wxBoxSizer*>(sizer) != nullptr;
        sizer->Add(new wxStaticText(parent, wxID_STATIC, text), 0,
                   inRow ? labelFlags & ~wxALIGN_RIGHT : labelFlags, 5);
    };

    // General
    auto* general = new wxStaticBoxSizer(wxHORIZONTAL, this, "General");
    top->Add(general, 0, wxEXPAND | wxALL, 10);
    // The controls of a group are children of its static box, not of the dialog, which is how the
    // toolkit wants windows inside a static box to be parented.
    wxWindow* box = general->GetStaticBox();
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    general->Add(grid, 0, wxEXPAND, 0);
    label(box, grid, "Type:");
    // The position in this list serves as the type id: OnTypeSelected, SetSelection and
    // AddProperty all pass one for the other. The names must therefore stay in id order.
    const wxArrayString types = GetTypeNames();
    m_type = new wxComboBox(box, ID_TYPE, gum::GetTypeName(0), wxDefaultPosition, wxSize(150, -1), types,
                            wxCB_READONLY);
    grid->Add(m_type, 1, wxTOP | wxBOTTOM | wxRIGHT, 5);
    label(box, grid, "Extended type:");
    m_exType = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_exType, 0, controlFlags, 5);
    label(box, grid, "Name:");
    m_name = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_name, 0, controlFlags, 5);
    label(box, grid, "Description:");
    m_description = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    grid->Add(m_description, 0, controlFlags, 5);
    // Bound on the field itself, so only the extended type triggers a new look at the masking, not
    // the other text fields.
    m_exType->Bind(wxEVT_TEXT, &GumPropertyDialog::OnExTypeText, this);

    // String value
    m_stringGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, "String value");
    top->Add(m_stringGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    box = m_stringGroup->GetStaticBox();
    // Kept as a member because SetMasked later replaces the two text fields inside this grid.
    m_stringGrid = new wxFlexGridSizer(2, 0, 0);
    m_stringGroup->Add(m_stringGrid, 0, wxEXPAND, 0);
    label(box, m_stringGrid, "Current:");
    m_textCurrent = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_stringGrid->Add(m_textCurrent, 0, controlFlags, 5);
    label(box, m_stringGrid, "Default:");
    m_textDefault = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    m_stringGrid->Add(m_textDefault, 0, controlFlags, 5);

    // Numerical value
    m_numberGroup = new wxStaticBoxSizer(wxHORIZONTAL, this, "Numerical value");
    top->Add(m_numberGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    box = m_numberGroup->GetStaticBox();
    grid = new wxFlexGridSizer(2, 0, 0);
    m_numberGroup->Add(grid, 0, wxEXPAND, 0);
    // The range 0 to 100 is only a start; UpdateForType sets the kind, range, step and decimals of
    // the actual type before values are loaded.
    const auto number = [&](const wxString& text, wxWindowID id) {
        label(box, grid, text);
        auto* field =
            new NumberField(box, id, wxSize(180, -1), wxSP_ARROW_KEYS | wxALIGN_RIGHT, 0, 100, 0, 1);
        grid->Add(field, 0, controlFlags, 5);
        return field;
    };
    m_current = number("Current:", wxID_ANY);
    // Only the two limits carry an id of their own, as only their changes have to reach
    // OnLimitChanged.
    m_min = number("Min:", ID_MIN);
    m_max = number("Max:", ID_MAX);
    m_default = number("Default:", wxID_ANY);
    label(box, grid, "Unit:");
    m_unit = new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(80, -1));
    grid->Add(m_unit, 0, controlFlags, 5);

    // Access rights
    auto* access = new wxStaticBoxSizer(wxHORIZONTAL, this, "Access rights");
    top->Add(access, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    box = access->GetStaticBox();
    const auto level = [&](const wxString& text) {
        label(box, access, text);
        auto* field = new NumberField(box, wxID_ANY, wxSize(50, -1), wxALIGN_RIGHT, 0, 255, 0, 1);
        // Whole numbers only: TransferDataFromWindow takes the integer member of these two fields
        // directly, without a conversion from double.
        field->SetKind(true);
        access->Add(field, 0, controlFlags, 5);
        return field;
    };
    m_read = level("Read:");
    m_write = level("Write:");

    // Buttons
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxEXPAND, 0);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(this, wxID_OK, "Ok"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Hidden before the fit, so the first size leaves no room for the string group. UpdateForType
    // swaps the groups and fits again.
    top->Show(m_stringGroup, false, true);
    SetSizerAndFit(top);
}

bool GumPropertyDialog::IsStringGroupShown() const
{
    return GetSizer()->IsShown(m_stringGroup);
}
bool GumPropertyDialog::IsNumberGroupShown() const
{
    return GetSizer()->IsShown(m_numberGroup);
}

// Prepares the fields for a type and drops whatever range an earlier type or limit left in them,
// so it has to run before values are put in. A type that is neither a number, a string nor a
// boolean leaves the visible groups as they are.
void GumPropertyDialog::UpdateForType(int type)
{
    if (type <= int(kTypeFloat64)) {
        const TypeRange r = RangeOf(type);
        const bool integer = IsIntegerType(type);
        for (NumberField* f : {m_current, m_min, m_max, m_default}) {
            f->SetKind(integer, type == int(kTypeFloat32));
            f->SetRange(r.min, r.max);
            f->SetIncrement(r.step);
            f->SetDigits(r.digits);
        }
        // The limits start at the full range of the type, so after a change of type they restrict
        // nothing until the user or the loading step narrows them.
        m_min->SetValue(r.min);
        m_max->SetValue(r.max);
        GetSizer()->Show(m_numberGroup, true, true);
        GetSizer()->Show(m_stringGroup, false, true);
    } else if (type == int(kTypeString) || type == int(kTypeBool)) {
        GetSizer()->Show(m_numberGroup, false, true);
        GetSizer()->Show(m_stringGroup, true, true);
    }
    Layout();
    // The size fitted at creation is also the minimum size: drop it, so
    // that the dialog can shrink to the group it shows now.
    SetMinSize(wxDefaultSize);
    GetSizer()->SetSizeHints(this);
}

void GumPropertyDialog::OnTypeSelected(wxCommandEvent& event)
{
    UpdateForType(event.GetInt());
}

// Keeps the four number fields consistent while the user edits a limit. With limits 0 and 100 and
// a current value of 80, a new maximum of 50 makes the range of the current value 0 to 50, which
// lowers it to 50, and the minimum can no longer be raised past 50. A new minimum works the same
// way from below.
void GumPropertyDialog::OnLimitChanged(wxSpinDoubleEvent& event)
{
    // The exact value of the field, not the event's double.
    if (event.GetId() == ID_MAX) {
        const ExactNumber v = m_max->GetExact();
        m_current->SetExactRange(m_current->GetExactMin(), v);  // lowers the value when above
        m_min->SetExactRange(m_min->GetExactMin(), v);
        m_default->SetExactRange(m_default->GetExactMin(), v);
    } else if (event.GetId() == ID_MIN) {
        const ExactNumber v = m_min->GetExact();
        m_current->SetExactRange(v, m_current->GetExactMax());
        m_max->SetExactRange(v, m_max->GetExactMax());
        m_default->SetExactRange(v, m_default->GetExactMax());
    }
}

// Either ground is enough: the extended type as typed now, or the property as it is stored.
// Clearing the typed text therefore does not unmask a stored property that counts as secret by
// itself.
bool GumPropertyDialog::IsSecret() const
{
    if (model::IsSecretExType(m_exType->GetValue()))
        return true;
    // While adding, the path does not name a finished property, so only the typed text counts.
    const PropertyPtr p = m_add || !Tree::Get() ? nullptr : Tree::Get()->GetProperty(m_path);
    return p && model::IsSecretProperty(*p);
}

void GumPropertyDialog::OnExTypeText(wxCommandEvent& event)
{
    SetMasked(IsSecret());
    event.Skip();
}

// Does nothing when the state is already right, which matters because it is called for each edit
// of the extended type. Otherwise both string fields are replaced and keep their text. The old
// windows are destroyed, so nothing may hold on to their pointers or rely on handlers bound to
// them.
void GumPropertyDialog::SetMasked(bool masked)
{
    if (masked == m_masked)
        return;
    m_masked = masked;
    // GTK cannot switch a text field to a password field: replace them.
    const auto swap = [&](wxTextCtrl*& field) {
        auto* next = new wxTextCtrl(field->GetParent(), wxID_ANY, field->GetValue(), wxDefaultPosition,
                                    wxSize(200, -1), masked ? wxTE_PASSWORD : 0);
        // A new window starts out shown; without this it would appear although the string group is
        // hidden.
        next->Show(field->IsShown());
        // The sizer and the tab order are moved over while the old field still exists, since both
        // steps need it as the reference.
        m_stringGrid->Replace(field, next);
        next->MoveAfterInTabOrder(field);
        field->Destroy();
        field = next;
    };
    swap(m_textCurrent);
    swap(m_textDefault);
    Layout();
}

// Chooses between editing and adding by whether the path exists. A read that fails shows no
// message: the field keeps what it had, and for the numbers the failure is noted in m_unread.
bool GumPropertyDialog::TransferDataToWindow()
{
    Error err;
    Tree* tree = Tree::Get();
    const int32_t L = GetLevel();
    if (PropertyExists(m_path)) {
        SetTitle("Edit property");
        m_add = false;
        m_type->Disable();
        // A type that stays at -1 selects nothing in the list (it equals wxNOT_FOUND) and enters
        // neither of the value branches below.
        uint32_t typeId = uint32_t(-1);
        GetPropertyType(m_path, typeId, &err);
        const int type = static_cast<int>(typeId);
        m_type->SetSelection(type);
        // Before the values: the widening below starts from the full range of the type that this
        // call sets.
        UpdateForType(type);
        m_name->ChangeValue(ResolveName(m_path.GetProperty()).Text());
        wxString text;
        if (GetPropertyExType(m_path, text, &err))
            m_exType->ChangeValue(text);
        if (GetPropertyDescription(m_path, text, &err))
            m_description->ChangeValue(text);
        // ChangeValue sends no text event, so OnExTypeText has not run for the loaded text. The
        // fields are masked here, before the strings are put into them.
        SetMasked(IsSecret());
        if (type == int(kTypeString) || type == int(kTypeBool)) {
            if (GuardedGet<wxString>(tree, L, m_path, &Property::GetValue, text, &err))
                m_textCurrent->ChangeValue(text);
            if (GuardedGet<wxString>(tree, L, m_path, &Property::GetDefault, text, &err))
                m_textDefault->ChangeValue(text);
        } else if (type >= 0 && type <= int(kTypeFloat64)) {
            // The exact values: integers as integers, floats as stored.
            const auto read = [&](Property::Field f, ExactNumber& out) {
                // Integers are not read through a double, which is exact only up to 2^53:
                // 9007199254740993 would come back as 9007199254740992.
                if (IsIntegerType(type)) {
                    int64_t v = 0;
                    if (!GuardedGet<int64_t>(tree, L, m_path, GetterOf<int64_t>(f), v, &err))
                        return false;
                    out = ExactNumber::Int(v);
                } else {
                    double v = 0;
                    if (!GuardedGet<double>(tree, L, m_path, GetterOf<double>(f), v, &err))
                        return false;
                    out = ExactNumber::Real(v);
                }
                return true;
            };
            ExactNumber value, min, max, def;
            const bool hasValue = read(Property::Field::kValue, value);
            const bool hasMin = read(Property::Field::kMin, min);
            const bool hasMax = read(Property::Field::kMax, max);
            const bool hasDefault = read(Property::Field::kDefault, def);
            // Limits beyond the type's range (a float's infinite limits) are
            // shown as they are, not cut to the range.
            if (hasMin) {
                // For a Float32 with a minimum of minus infinity, the lower end becomes minus
                // infinity while the upper end stays at the largest finite float, so SetExact has
                // room for the stored number.
                m_min->SetExactRange(gum::Lower(m_min->GetExactMin(), min),
                                     gum::Higher(m_min->GetExactMax(), min));
                m_min->SetExact(min);
            }
            if (hasMax) {
                m_max->SetExactRange(gum::Lower(m_max->GetExactMin(), max),
                                     gum::Higher(m_max->GetExactMax(), max));
                m_max->SetExact(max);
            }
            if (hasMin && hasMax) {
                // Only when both limits are known do they bound each other and the two values;
                // otherwise the range of the type stays in force.
                m_max->SetExactRange(min, m_max->GetExactMax());
                m_min->SetExactRange(m_min->GetExactMin(), max);
                // A stored value outside its limits widens the range to itself: with limits 0 and
                // 10 and a value of 12, the field accepts 0 to 12 and shows 12. A value that could
                // not be read adds nothing, and its field gets exactly the limits.
                for (auto [field, has, v] :
                     {std::tuple{m_current, hasValue, value}, std::tuple{m_default, hasDefault, def}})
                    field->SetExactRange(has ? gum::Lower(min, v) : min, has ? gum::Higher(max, v) : max);
            }
            if (hasValue)
                m_current->SetExact(value);
            if (hasDefault)
                m_default->SetExact(def);
            // In the order of Property::Field, because WriteNumbers uses the field as the index
            // into m_unread. The shown numbers are recorded last, since setting a range or a value
            // above may still change them; a later difference then means that the user edited the
            // field.
            const bool has[4] = {hasValue, hasMin, hasMax, hasDefault};
            const NumberField* fields[4] = {m_current, m_min, m_max, m_default};
            for (int i = 0; i < 4; ++i)
                m_unread[i] = {!has[i], fields[i]->GetExact()};
            if (GetPropertyUnit(m_path, text, &err))
                m_unit->ChangeValue(text);
        }
        uint32_t level = 0;
        if (GetPropertyReadLevel(m_path, level, &err))
            m_read->SetExact(ExactNumber::Int(level));
        if (GetPropertyWriteLevel(m_path, level, &err))
            m_write->SetExact(ExactNumber::Int(level));
    } else {
        SetTitle("Add a property");
        m_add = true;
        // Notes from an earlier load must not keep the numbers of a new property from being
        // written.
        for (Unread& u : m_unread)
            u = Unread();
        m_type->Enable();
        if (m_type->GetSelection() < 0)
            m_type->SetSelection(0);
        UpdateForType(m_type->GetSelection());
        m_current->SetValue(0);
        m_min->SetValue(-128);
        m_max->SetValue(127);
        m_default->SetValue(0);
        m_read->SetValue(0);
        m_write->SetValue(0);
        SetMasked(IsSecret());
    }
    return true;
}

// Every write passes its result through here. A failure is logged and remembered, and m_failed
// stays set until the next OK, so later successes do not cover an earlier refusal.
bool GumPropertyDialog::Check(bool ok, const Error& err)
{
    // An unchanged value is no refusal (nor is a clamped one: that succeeds).
    if (ok || err.GetCode() == kValueUnchanged)
        return true;
    wxLogError("Error while updating the property: %s", err.GetMessage());
    m_failed = true;
    m_lastError = err;
    return false;
}

// Writes the four numbers straight to the property rather than through the guarded setters, so
// that they result in one notification. It therefore has to do two things itself: compare the
// access level before writing and notify the tree afterwards.
bool GumPropertyDialog::WriteNumbers(uint32_t type, Error& err)
{
    Tree* tree = Tree::Get();
    const PropertyPtr p = tree->GetProperty(m_path, &err);
    if (!p)
        return Check(false, err);
    // Compared as signed 64-bit numbers, so that a negative level would count as below the write
    // level instead of turning into a large unsigned one.
    if (GetLevel() < static_cast<int64_t>(p->GetWriteLevel()))
        return Check(false, Error::InsufficientAccessRights);
    const bool integer = IsIntegerType(static_cast<int>(type));
    bool changed = false;
    const auto set = [&](Property::Field f, const ExactNumber& v) {
        // A field the model would not fill, left as it was, has nothing to
        // say; and only a value read can be infinite: it is still there.
        const Unread& unread = m_unread[static_cast<int>(f)];
        if ((unread.unread && unread.shown == v) || !v.IsFinite())
            return;
        Error e;
        // A number held as a double is cut towards zero for an integer property, so 2.7 is written
        // as 2.
        const bool ok = integer ? ((*p).*SetterOf<int64_t>(f))(v.integer ? v.i : int64_t(v.d), &e)
                                : ((*p).*SetterOf<double>(f))(v.AsDouble(), &e);
        // Only a setter that reports success counts as a change; four unchanged numbers cause no
        // notification.
        changed |= ok;
        Check(ok, e);
    };
    const ExactNumber min = m_min->GetExact(), max = m_max->GetExact();
    // The limits in the order that works for any valid final range: a
    // minimum above the stored maximum needs the new maximum first.
    ExactNumber storedMax;
    if (integer) {
        int64_t v = 0;
        p->GetMax(v);
        storedMax = ExactNumber::Int(v);
    } else {
        double v = 0;
        p->GetMax(v);
        storedMax = ExactNumber::Real(v);
    }
    // With a stored range of 0 to 10 and a new one of 20 to 30, the minimum 20 is above 10, so the
    // maximum goes first. For a new range of -5 to -1 the minimum goes first, as a maximum of -1
    // would fall below the stored minimum 0. The value and the default follow when the final
    // limits are in place.
    if (Compare(min, storedMax) > 0) {
        set(Property::Field::kMax, max);
        set(Property::Field::kMin, min);
    } else {
        set(Property::Field::kMin, min);
        set(Property::Field::kMax, max);
    }
    set(Property::Field::kValue, m_current->GetExact());
    set(Property::Field::kDefault, m_default->GetExact());
    // One notification after all four writes, so clients refresh once and with the final numbers.
    if (changed)
        tree->Notify(this, m_path);
    return !m_failed;
}

// Writes in a fixed order: create, name, texts, values, access levels. Steps that succeeded stay
// in the tree when a later one fails, so the next OK continues from there.
bool GumPropertyDialog::TransferDataFromWindow()
{
    // Text typed into a number field and not yet taken over (OK pressed
    // with the keyboard) counts as typed.
    for (NumberField* f : {m_min, m_max, m_current, m_default, m_read, m_write})
        if (f->GetTextValue() != f->Format(f->GetExact()))
            f->CommitText(f->GetTextValue());
    Error err;
    m_failed = false;
    Tree* tree = Tree::Get();
    if (!tree)
        return false;
    const int32_t L = GetLevel();
    if (m_add) {
        // The path names the property before it is created, as all later calls address it through
        // m_path. If the creation fails, m_add stays true and the next OK sets the name again from
        // the field.
        m_path.SetProperty(Intern(m_name->GetValue()));
        if (!AddProperty(m_path.ElementPath(), m_type->GetSelection(), m_name->GetValue(),
                         m_exType->GetValue(), &err)) {
            wxLogError("Error while creating a new property: %s", err.GetMessage());
            return false;
        }
        // It exists now: a second OK edits it.
        m_add = false;
        m_type->Disable();
        SetTitle("Edit property");
    }
    // The rename comes first, and the path follows only when it was accepted, so the calls below
    // always address the name the property really has.
    if (m_name->GetValue() != ResolveName(m_path.GetProperty()).Text()) {
        if (Check(Proxy::SetPropertyName(m_path, m_name->GetValue(), &err), err))
            m_path.SetProperty(Intern(m_name->GetValue()));
    }
    Check(SetPropertyExType(m_path, m_exType->GetValue(), &err), err);
    Check(SetPropertyDescription(m_path, m_description->GetValue(), &err), err);
    uint32_t type = 0;
    // A refused name, extended type or description stops here, before any value or access level is
    // touched.
    if (!m_failed && Check(GetPropertyType(m_path, type, &err), err)) {
        if (type == kTypeString || type == kTypeBool) {
            Error e;
            Check(GuardedSet<wxString>(tree, L, this, m_path, &Property::SetValue, m_textCurrent->GetValue(),
                                       &e),
                  e);
            Check(GuardedSet<wxString>(tree, L, this, m_path, &Property::SetDefault,
                                       m_textDefault->GetValue(), &e),
                  e);
        } else if (IsNumericType(type)) {
            // The result needs no look here: a failure has already set m_failed through Check.
            WriteNumbers(type, err);
            Error e;
            Check(SetPropertyUnit(m_path, m_unit->GetValue(), &e), e);
        }
        Error e;
        // The access levels come after the values. If the dialog's level is 5 and the new write
        // level 7, storing the 7 first would make WriteNumbers refuse the numbers entered in the
        // same OK.
        Check(SetPropertyReadLevel(m_path, static_cast<uint32_t>(m_read->GetExact().i), &e), e);
        Check(SetPropertyWriteLevel(m_path, static_cast<uint32_t>(m_write->GetExact().i), &e), e);
    }
    if (m_failed) {
        wxLogError("Error while updating the property: %s", m_lastError.GetMessage());
        return false;
    }
    return true;
}

}  // namespace gum
