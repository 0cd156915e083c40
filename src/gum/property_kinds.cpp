// The property kinds kept as text or in lists: choices (enum), strings,
// triggers, float vectors and health codes. The numbers and the switch are
// in property.cpp.
#include "gum/property.h"

#include <algorithm>
#include <cmath>

#include "gum/health.h"
#include "gum/numtext.h"
#include "gum/property_detail.h"

namespace gum {

using namespace property_detail;

// ---------------------------------------------------------------- enum

PropertyEnum::PropertyEnum(const wxString& name, const wxString& exType) : Property(kTypeEnum, name, exType)
{}

// Copies through the concrete type, so a caller holding only a base pointer gets a complete enum
// property.
PropertyPtr PropertyEnum::Clone() const
{
    return std::make_shared<PropertyEnum>(*this);
}

// Falls back to one static empty list, so a reference can be returned even when m_choices is null.
// Don't hold the reference across a change of the choices: the change swaps the pointer and may
// free the old list.
const ChoiceVector& PropertyEnum::Choices() const
{
    static const ChoiceVector none;
    return m_choices ? *m_choices : none;
}

// Exact comparison, first match wins; -1 means there is no list or no such choice.
int64_t PropertyEnum::Find(const wxString& choice) const
{
    if (!m_choices)
        return -1;
    const ChoiceVector& list = *m_choices;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].Text() == choice)
            return static_cast<int64_t>(i);
    return -1;
}

// Only the value and the default are stored. The range is derived from the list, so the setters
// get null for kMin and kMax and report the field as unsupported.
int32_t* PropertyEnum::IndexPtr(Field f)
{
    if (f == Field::kValue)
        return &m_value;
    if (f == Field::kDefault)
        return &m_default;
    return nullptr;
}

// Serves the number reads for all six types. The result goes through a local first, so a refused
// read leaves the caller's variable as it was.
template <typename U>
bool PropertyEnum::ReadNumber(Field f, U& v, Error* err) const
{
    const auto count = static_cast<int64_t>(ChoiceCount());
    int64_t n = m_value;
    switch (f) {
    case Field::kValue: n = m_value; break;
    case Field::kDefault: n = m_default; break;
    case Field::kMin: n = count ? 0 : -1; break;
    case Field::kMax:
        // With an empty list, an int32_t receives -1, while an int64_t receives 4294967295.
        if (!count) {
            // No choices: the unsigned form of -1, as the type can take it.
            v = static_cast<U>(static_cast<uint32_t>(-1));
            Succeed(err);
            return true;
        }
        n = count;
        break;
    }
    U out;
    // The index must fit the requested type: 200 is refused for an int8_t, whose highest value is
    // 127.
    if (!ReadInto(n, out))
        return Refuse(err, Error::ValueOutOfRange);
    v = out;
    Succeed(err);
    return true;
}

// The first argument is empty because PropertyEnum is not a template.
GUM_NUMBER_READS(, PropertyEnum, ReadNumber)

bool PropertyEnum::DoGet(Field f, wxString& v, Error* err) const
{
    const auto count = static_cast<int64_t>(ChoiceCount());
    int64_t index = m_value;
    switch (f) {
    case Field::kValue: index = m_value; break;
    case Field::kDefault: index = m_default; break;
    case Field::kMin: index = 0; break;
    case Field::kMax: index = count - 1; break;
    }
    // The bounds test covers a value of -1 (nothing selected) and an empty list, where kMax gives
    // index -1 and kMin gives 0 with a count of 0. These reads succeed with an empty text, and
    // m_choices is not dereferenced when null.
    v = index >= 0 && index < count ? (*m_choices)[static_cast<std::size_t>(index)].Text() : wxString();
    Succeed(err);
    return true;
}

// Writes an index only if it names an existing choice.
bool PropertyEnum::SetIndex(Field f, int64_t index, Error* err)
{
    int32_t* p = IndexPtr(f);
    if (!p)
        return Unsupported(f, err);
    // Tested before the range, so writing -1 over an unselected value reports "unchanged" and not
    // "out of range".
    if (index == *p)
        return Refuse(err, Error::ValueUnchanged);
    if (index < 0 || index >= static_cast<int64_t>(ChoiceCount()))
        return Refuse(err, Error::ValueOutOfRange);
    *p = static_cast<int32_t>(index);
    Succeed(err);
    return true;
}

// Works in double until the index is known to be in range, because converting a number too large
// for int32_t would be undefined.
bool PropertyEnum::SetIndexFromFloat(Field f, double index, Error* err)
{
    int32_t* p = IndexPtr(f);
    if (!p)
        return Unsupported(f, err);
    if (NotFinite(index, err))
        return false;
    if (index == *p)
        return Refuse(err, Error::ValueUnchanged);
    // A fraction passes and is cut by the cast below: with three choices, 2.9 is below 3 and
    // stores index 2.
    if (index < 0 || index >= static_cast<double>(ChoiceCount()))
        return Refuse(err, Error::ValueOutOfRange);
    *p = static_cast<int32_t>(index);
    Succeed(err);
    return true;
}

// Selects by text. An unknown text is refused and not added to the list, so the value can't be put
// back to -1 this way unless the choices themselves are cleared or replaced.
bool PropertyEnum::DoSet(Field f, const wxString& v, Error* err)
{
    int32_t* p = IndexPtr(f);
    if (!p)
        return Unsupported(f, err);
    const int64_t i = Find(v);
    if (i < 0)
        return Refuse(err, Error::ValueOutOfRange);
    if (static_cast<int32_t>(i) == *p)
        return Refuse(err, Error::ValueUnchanged);
    *p = static_cast<int32_t>(i);
    Succeed(err);
    return true;
}

bool PropertyEnum::GetChoices(wxArrayString& choices, Error* err) const
{
    choices.Clear();
    choices.reserve(ChoiceCount());
    for (SharedText c : Choices())
        choices.Add(c.Text());
    Succeed(err);
    return true;
}

// The list is shared with other properties and never changed in place: a
// change makes (or finds) another list for this property alone.
bool PropertyEnum::AddChoice(const wxString& choice, Error* err)
{
    const SharedText text(choice);
    const ChoiceVector& current = Choices();
    if (std::find(current.begin(), current.end(), text) != current.end()) {
        SetError(err, kInvalidParameter, wxS("choice already available"));
        return false;
    }
    // The new choice goes at the end, so the existing indices, and with them m_value and
    // m_default, stay right without adjustment.
    ChoiceVector list;
    list.reserve(current.size() + 1);
    list.assign(current.begin(), current.end());
    list.push_back(text);
    m_choices = ShareChoices(std::move(list));
    Succeed(err);
    return true;
}

bool PropertyEnum::RemoveChoice(const wxString& choice, Error* err)
{
    const int64_t pos = Find(choice);
    if (pos < 0) {
        SetError(err, kInvalidParameter, wxS("choice not found"));
        return false;
    }
    // A copy, because other properties may be using the same list.
    ChoiceVector list = Choices();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(pos));
    m_choices = ShareChoices(std::move(list));
    // With choices A, B, C, D, removing B gives position 1: a value of 3 (D) becomes 2, a value of
    // 1 becomes -1, and a value of 0 stays.
    const auto removed = static_cast<int32_t>(pos);
    // Keep designating the same option: indices behind it move down; a value
    // on the removed option no longer selects anything.
    if (m_value > removed)
        --m_value;
    else if (m_value == removed)
        m_value = -1;
    // A default on the removed option keeps its index and so names the option that followed it.
    if (m_default > removed)
        --m_default;
    const auto count = static_cast<int32_t>(ChoiceCount());
    if (count == 0) {
        m_value = -1;
        m_default = 0;
    } else {
        // If the removed option was the last one, there is no follower: with three choices and a
        // default of 2, removing the third leaves a count of 2 and the default moves to 1.
        if (m_default >= count)
            m_default = count - 1;
        if (m_value >= count)
            m_value = count - 1;
    }
    SetError(err, kSuccess, wxS("choice successfully removed"));
    return true;
}

// Takes over the list pointer without copying the choices; an empty list is stored as null. Value
// and default are reset even if their old indices would still fit, so set them after this call.
void PropertyEnum::SetChoices(ChoiceListPtr choices)
{
    m_choices = choices && !choices->empty() ? std::move(choices) : nullptr;
    m_value = -1;
    m_default = 0;
}

bool PropertyEnum::ClearChoices(Error* err)
{
    m_choices.reset();
    m_value = -1;
    m_default = 0;
    Succeed(err);
    return true;
}

// Transfers the index, not the text, so both properties need their choices in the same order for
// the copy to mean the same option.
bool PropertyEnum::CopyChannel(const Property& source, Error* err)
{
    int32_t index;
    if (!source.GetValue(index, err))
        return false;
    return SetValue(index, err);
}

// ---------------------------------------------------------------- string

PropertyString::PropertyString(const wxString& name, const wxString& exType, const wxString& value)
    : Property(kTypeString, name, exType),
      m_value(value)
{}

PropertyPtr PropertyString::Clone() const
{
    return std::make_shared<PropertyString>(*this);
}

wxString* PropertyString::FieldPtr(Field f)
{
    if (f == Field::kValue)
        return &m_value;
    if (f == Field::kDefault)
        return &m_default;
    return nullptr;
}
// Reuses the non-const lookup; the cast is harmless because the result is handed out as pointer to
// const.
const wxString* PropertyString::FieldPtr(Field f) const
{
    return const_cast<PropertyString*>(this)->FieldPtr(f);
}

// Serves the reads up to 32 bits by parsing the stored text at every call.
template <typename U>
bool PropertyString::ReadInteger(Field f, U& v, Error* err) const
{
    const wxString* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    int64_t n;
    U out;
    // The order matters: n is only set once the parse succeeds. The text "300" passes the 32-bit
    // test, but ReadInto refuses it for an int8_t, and v keeps its old value.
    if (!detail::ParseInteger(*p, n) || n < std::numeric_limits<int32_t>::lowest() ||
        n > std::numeric_limits<int32_t>::max() || !ReadInto(n, out))
        return Refuse(err, Error::ValueOutOfRange);
    v = out;
    Succeed(err);
    return true;
}

bool PropertyString::DoGet(Field f, int8_t& v, Error* err) const
{
    return ReadInteger(f, v, err);
}
bool PropertyString::DoGet(Field f, int16_t& v, Error* err) const
{
    return ReadInteger(f, v, err);
}
bool PropertyString::DoGet(Field f, int32_t& v, Error* err) const
{
    return ReadInteger(f, v, err);
}

// Separate from ReadInteger because that one stops at the 32-bit range: "3000000000" can be read
// here but not there.
bool PropertyString::DoGet(Field f, int64_t& v, Error* err) const
{
    const wxString* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    int64_t n;
    if (!detail::ParseInteger(*p, n))
        return Refuse(err, Error::ValueOutOfRange);
    v = n;
    Succeed(err);
    return true;
}

bool PropertyString::DoGet(Field f, double& v, Error* err) const
{
    const wxString* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    double d;
    if (!detail::ParseDouble(*p, d))
        return Refuse(err, Error::ValueOutOfRange);
    v = d;
    Succeed(err);
    return true;
}

// Parses through the double overload, then narrows.
bool PropertyString::DoGet(Field f, float& v, Error* err) const
{
    double d;
    if (!DoGet(f, d, err))
        return false;
    float out;
    // The inner read has already reported success, so a number beyond float's range, such as 1e39,
    // must overwrite that with the range error.
    if (!ReadInto(d, out))
        return Refuse(err, Error::ValueOutOfRange);
    v = out;
    return true;
}

bool PropertyString::DoGet(Field f, wxString& v, Error* err) const
{
    const wxString* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    v = *p;
    Succeed(err);
    return true;
}

// Text equal to the stored one is refused as unchanged, and the numeric setters below end here
// too.
bool PropertyString::DoSet(Field f, const wxString& v, Error* err)
{
    wxString* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    return StoreChanged(*p, v, err);
}

// The number is compared as text after formatting, so a stored "007" differs from a written 7.
bool PropertyString::SetInteger(Field f, int64_t v, Error* err)
{
    return DoSet(f, detail::FormatInteger(v), err);
}

bool PropertyString::SetFloat(Field f, double v, Error* err)
{
    // Checked before the number, so an unsupported field is reported as such even when the value
    // is not finite.
    if (!FieldPtr(f))
        return Unsupported(f, err);
    if (NotFinite(v, err))
        return false;
    // Two numbers that format to the same text at this precision count as unchanged.
    return DoSet(f, detail::FormatFixed(v, 6), err);
}

// Asks the source for its text, so the source need not be a string property itself.
bool PropertyString::CopyChannel(const Property& source, Error* err)
{
    wxString v;
    if (!source.GetValue(v, err))
        return false;
    return SetValue(v, err);
}

// ---------------------------------------------------------------- trigger

PropertyTrigger::PropertyTrigger(const wxString& name, const wxString& exType)
    : Property(kTypeTrigger, name, exType)
{}

PropertyPtr PropertyTrigger::Clone() const
{
    return std::make_shared<PropertyTrigger>(*this);
}

// A trigger stores nothing; firing it only reports success, whether or not it was fired before.
bool PropertyTrigger::Trigger(Error* err)
{
    Succeed(err);
    return true;
}

// There is no state to copy, so this succeeds without looking at the source and leaves the error
// record untouched.
bool PropertyTrigger::CopyChannel(const Property&, Error*)
{
    return true;
}

// ---------------------------------------------------------------- float vector

PropertyVectorFloat32::PropertyVectorFloat32(const wxString& name, const wxString& exType)
    : Property(kTypeVectorFloat32, name, exType)
{}

PropertyPtr PropertyVectorFloat32::Clone() const
{
    return std::make_shared<PropertyVectorFloat32>(*this);
}

bool PropertyVectorFloat32::DoGet(Field f, FloatVector& v, Error* err) const
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    v = m_values;
    Succeed(err);
    return true;
}

// Lists the values with one decimal, for example "-6.0, 0.5"; an empty vector gives an empty text.
// Rounding loses digits, so use the FloatVector read for exact values.
bool PropertyVectorFloat32::DoGet(Field f, wxString& v, Error* err) const
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    wxString text;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (i)
            text += wxS(", ");
        text += detail::FormatFixed(m_values[i], 1);
    }
    v = text;
    Succeed(err);
    return true;
}

bool PropertyVectorFloat32::DoSet(Field f, const FloatVector& v, Error* err)
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    // All elements are checked before anything is stored, so one bad element leaves the old vector
    // whole. A NaN would also defeat the comparison in StoreChanged, as it never equals itself.
    for (float x : v)
        if (NotFinite(x, err))
            return false;
    return StoreChanged(m_values, v, err);
}

// Works only with a source that can be read as a FloatVector; otherwise the read fails and this
// vector stays as it is.
bool PropertyVectorFloat32::CopyChannel(const Property& source, Error* err)
{
    FloatVector v;
    if (!source.GetValue(v, err))
        return false;
    return SetValue(v, err);
}

// ---------------------------------------------------------------- health

PropertyHealth::PropertyHealth(const wxString& name, const wxString& exType)
    : Property(kTypeHealth, name, exType)
{}

PropertyPtr PropertyHealth::Clone() const
{
    return std::make_shared<PropertyHealth>(*this);
}

// Health codes are not taken over from another property. Both copy methods return false without
// writing the error record, so a caller can't learn the reason from it.
bool PropertyHealth::CopyFrom(const PropertyPtr&, Error*, bool)
{
    return false;
}

bool PropertyHealth::CopyChannel(const Property&, Error*)
{
    return false;
}

bool PropertyHealth::DoGet(Field f, HealthCodes& v, Error* err) const
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    v = m_codes;
    Succeed(err);
    return true;
}

bool PropertyHealth::DoGet(Field f, wxString& v, Error* err) const
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    wxString text = HealthToText(m_codes, 0);
    // Joins the lines into one, so the text fits where a single line is shown.
    text.Replace(wxS("\n"), wxS(" | "));
    v = text;
    Succeed(err);
    return true;
}

bool PropertyHealth::DoSet(Field f, const HealthCodes& v, Error* err)
{
    if (f != Field::kValue)
        return Unsupported(f, err);
    // The codes are compared as a whole, so a repeated identical report is refused as unchanged
    // and returns false.
    return StoreChanged(m_codes, v, err);
}

#undef GUM_NUMBER_READS

}  // namespace gum
