/*
 * Reads, converts and writes the fields of numeric and boolean properties, on top of a base class
 * that refuses whatever a type doesn't support. Numeric writes, from text too, are brought to one
 * input form and meet the limits in one function, which refuses bad limits but clamps values and
 * defaults. A true result can therefore come with an out-of-range error: something was stored, but
 * not the input. Copying checks the types first, then reads the source's value and passes it
 * through the target's own setter.
 */
#include "gum/property.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gum/health.h"
#include "gum/numtext.h"
#include "gum/property_detail.h"

namespace gum {

using namespace property_detail;

namespace {

bool IsLimit(Property::Field f)
{
    return f == Property::Field::kMin || f == Property::Field::kMax;
}

// Compares a double with a 64-bit integer exactly: <0, 0 or >0.
int Compare(double d, int64_t m)
{
    // The double 2^63 is the first value above the int64_t range, and casting it or anything
    // larger is undefined, so both ends are settled before the cast. -2^63 itself still fits and
    // passes.
    if (d >= 9223372036854775808.0)
        return 1;
    if (d < -9223372036854775808.0)
        return -1;
    // Whole parts are compared as integers, because turning m into a double would round it beyond
    // 2^53. The fraction decides only on a tie: 2.5 against 2 gives 1, and -2.5 against -2 gives
    // -1.
    const double t = std::trunc(d);
    const auto ti = static_cast<int64_t>(t);
    if (ti != m)
        return ti < m ? -1 : 1;
    const double frac = d - t;
    return frac > 0 ? 1 : (frac < 0 ? -1 : 0);
}

// An input number of any type, kept at its full magnitude.
struct Input {
    // Tells which member counts: d when true, i when false. The other is just filled with zero.
    bool isFloat;
    int64_t i;
    double d;
    // Compares with a stored integer.
    int CompareTo(int64_t m) const
    {
        if (isFloat)
            return Compare(d, m);
        return i < m ? -1 : (i > m ? 1 : 0);
    }
};

// True when a finite double does not round to a finite T: for a 32-bit
// float, from the largest float plus half its last unit on (ties round to
// infinity, since the largest float's last bit is odd).
template <typename T>
bool BeyondFloatRange(double d)
{
    if constexpr (std::is_same_v<T, float>) {
        // The largest float is 2^128 - 2^104 and its last unit 2^104, hence 2^103 for the half.
        // The sum is exact in a double. For T = double the answer is false, as a finite double
        // already has the type.
        constexpr double kOverflow = static_cast<double>(std::numeric_limits<float>::max()) + 0x1p103;
        return std::fabs(d) >= kOverflow;
    } else {
        return false;
    }
}

// Brings a double to a float type without overflowing it.
template <typename T>
T ToFloat(double d)
{
    if constexpr (std::is_same_v<T, float>) {
        // Casting a double beyond the float range is undefined, so it is clamped first. Between
        // the largest float and the overflow threshold this gives the same result as rounding.
        if (d > std::numeric_limits<float>::max())
            return std::numeric_limits<float>::max();
        if (d < std::numeric_limits<float>::lowest())
            return std::numeric_limits<float>::lowest();
    }
    return static_cast<T>(d);
}

}  // namespace

// ---------------------------------------------------------------- Property

Property::Property(int32_t typeId, const wxString& name, const wxString& exType)
    : Object(kPropertyKind, name, exType, kLevelGuest, kLevelGuest),
      m_typeId(typeId)
{}

Property::~Property() = default;

bool Property::GetUnit(wxString&, Error* err) const
{
    // The unit argument is left as it was.
    SetError(err, kInvalidParameter, GetTypeName(m_typeId) + wxS(" properties don't have a unit"));
    return false;
}

bool Property::SetUnit(const wxString&, Error* err)
{
    SetError(err, kInvalidParameter, GetTypeName(m_typeId) + wxS(" properties can't have a unit"));
    return false;
}

bool Property::ReadUnit(SharedText stored, wxString& unit, Error* err)
{
    unit = stored.Text();
    Succeed(err);
    return true;
}

bool Property::WriteUnit(SharedText& stored, const wxString& unit, Error* err)
{
    // The texts are compared exactly as given, without trimming. An equal unit counts as a failed
    // write.
    if (stored.Text() == unit)
        return Refuse(err, Error::ValueUnchanged);
    stored = SharedText(unit);
    Succeed(err);
    return true;
}

bool Property::Unsupported(Field f, Error* err)
{
    // Types without limits thus answer a question about kMin or kMax as a bad parameter, but one
    // about the value or default as a type mismatch.
    return Refuse(err, IsLimit(f) ? Error::InvalidParameter : Error::IncompatibleType);
}

// The base overloads answer for the channel types a class doesn't override. They leave the output
// argument untouched, so callers must test the result before using it.
bool Property::DoGet(Field f, bool&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, int8_t&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, int16_t&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, int32_t&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, int64_t&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, float&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, double&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, FloatVector&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, HealthCodes&, Error* err) const
{
    return Unsupported(f, err);
}
bool Property::DoGet(Field f, wxString&, Error* err) const
{
    return Unsupported(f, err);
}
// As with the reads, an overload that isn't overridden stores nothing.
bool Property::DoSet(Field f, const bool&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const int8_t&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const int16_t&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const int32_t&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const int64_t&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const float&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const double&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const FloatVector&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const HealthCodes&, Error* err)
{
    return Unsupported(f, err);
}
bool Property::DoSet(Field f, const wxString&, Error* err)
{
    return Unsupported(f, err);
}

bool Property::GetChoices(wxArrayString&, Error* err) const
{
    return Refuse(err, Error::IncompatibleType);
}
bool Property::AddChoice(const wxString&, Error* err)
{
    return Refuse(err, Error::IncompatibleType);
}
bool Property::RemoveChoice(const wxString&, Error* err)
{
    return Refuse(err, Error::IncompatibleType);
}
bool Property::ClearChoices(Error* err)
{
    return Refuse(err, Error::IncompatibleType);
}
bool Property::Trigger(Error* err)
{
    return Refuse(err, Error::IncompatibleType);
}

bool Property::CanCopy(const PropertyPtr& source, Error* err) const
{
    if (!source)
        return Refuse(err, Error::PropertyNotFound);
    // Both the type number and the extended type must agree, so an int32 can't be copied to an
    // int64 even if the value fits. Equal extended types share one text, which makes the identity
    // test enough.
    if (source->m_typeId != m_typeId || source->GetExTypeId() != GetExTypeId()) {
        SetError(err, kIncompatibleType, wxS("properties are not of the same type"));
        return false;
    }
    SetError(err, kSuccess, wxS("property can be copied"));
    return true;
}

bool Property::CopyFrom(const PropertyPtr& source, Error* err, bool copyAccess)
{
    if (!CanCopy(source, err))
        return false;
    // The result depends on the value alone. Levels are copied even when the value is refused, for
    // instance because the target already holds it.
    const bool written = CopyChannel(*source, err);
    if (copyAccess) {
        SetReadLevel(source->GetReadLevel(), err);
        SetWriteLevel(source->GetWriteLevel(), err);
    }
    // Replaces what the steps before reported, such as 405 for a level that was already the same.
    if (written)
        SetError(err, kSuccess, wxS("property successfully copied"));
    return written;
}

// ---------------------------------------------------------------- numbers

template <typename T>
PropertyNumeric<T>::PropertyNumeric(int32_t typeId, const wxString& name, const wxString& exType)
    : Property(typeId, name, exType)
{
    // Infinite limits let every finite value through. Once replaced they can't be set again
    // through WriteFloat, which turns away input that isn't finite. Integers start with the whole
    // range of their type.
    if constexpr (std::is_floating_point_v<T>) {
        m_min = -std::numeric_limits<T>::infinity();
        m_max = std::numeric_limits<T>::infinity();
    } else {
        m_min = std::numeric_limits<T>::lowest();
        m_max = std::numeric_limits<T>::max();
    }
}

template <typename T>
T& PropertyNumeric<T>::FieldRef(Field f)
{
    switch (f) {
    case Field::kMin: return m_min;
    case Field::kMax: return m_max;
    case Field::kDefault: return m_default;
    case Field::kValue: break;
    }
    return m_value;
}

template <typename T>
const T& PropertyNumeric<T>::FieldRef(Field f) const
{
    // The cast only reuses the selection above; nothing is written through it, so the const
    // promise holds.
    return const_cast<PropertyNumeric<T>*>(this)->FieldRef(f);
}

template <typename T>
template <typename U>
bool PropertyNumeric<T>::Read(Field f, U& v, Error* err) const
{
    // Converts into a local first, so a refused conversion leaves the caller's variable unchanged.
    U out;
    if (!ReadInto(FieldRef(f), out))
        return Refuse(err, Error::ValueOutOfRange);
    v = out;
    Succeed(err);
    return true;
}

GUM_NUMBER_READS(template <typename T>, PropertyNumeric<T>, Read)

template <typename T>
bool PropertyNumeric<T>::DoGet(Field f, wxString& v, Error* err) const
{
    const T n = FieldRef(f);
    // Text has a fixed number of decimals and may hold fewer digits than the field. CopyChannel
    // therefore passes the value as a T and not as text.
    if constexpr (std::is_same_v<T, float>)
        v = detail::FormatFixed(n, 1);
    else if constexpr (std::is_same_v<T, double>)
        v = detail::FormatFixed(n, 4);
    else
        v = detail::FormatInteger(n);
    Succeed(err);
    return true;
}

namespace {

// The setters of one numeric field, on an input kept at full magnitude.
template <typename T>
bool WriteNumber(Property::Field f, const Input& in, T& value, T& min, T& max, T& def, Error* err)
{
    using Field = Property::Field;
    // Integers are compared at full magnitude before any cast, so large input is clamped and
    // doesn't wrap: 300 written to an int8_t with default limits compares above 127, stores 127
    // and returns true with ValueOutOfRange.
    if constexpr (std::is_integral_v<T>) {
        const auto cmp = [&](T stored) { return in.CompareTo(static_cast<int64_t>(stored)); };
        // The input brought to T's kind: a float is truncated toward zero.
        const auto converted = [&]() -> T {
            // Must run only after the range tests, since casting a double that doesn't fit T is
            // undefined.
            return in.isFloat ? static_cast<T>(std::trunc(in.d)) : static_cast<T>(in.i);
        };
        if (f == Field::kMin || f == Field::kMax) {
            // Limits are tested before truncation and must stay within the type and on the right
            // side of each other, which keeps min <= max. With max 10, a minimum of 10.5 is
            // refused although it would truncate to 10.
            const bool refused = f == Field::kMin
                                     ? (in.CompareTo(std::numeric_limits<T>::lowest()) < 0 || cmp(max) > 0)
                                     : (cmp(min) < 0 || in.CompareTo(std::numeric_limits<T>::max()) > 0);
            if (refused)
                return Refuse(err, Error::ValueOutOfRange);
            T& limit = f == Field::kMin ? min : max;
            const T v = converted();
            if (v == limit)
                return Refuse(err, Error::ValueUnchanged);
            // Only the limit changes. A value or default already stored outside it stays until its
            // next write.
            limit = v;
            Succeed(err);
            return true;
        }
        T& field = f == Field::kValue ? value : def;
        // Values and defaults are truncated before the tests, unlike limits: with max 10, an input
        // of 10.9 becomes 10 and is stored as a success.
        Input truncated = in;
        if (in.isFloat)
            truncated.d = std::trunc(in.d);
        // Compares the input, not the clamped result. A field already at its maximum of 10 that is
        // given 11 therefore reports ValueOutOfRange and true, not ValueUnchanged.
        if (truncated.CompareTo(field) == 0)
            return Refuse(err, Error::ValueUnchanged);
        if (truncated.CompareTo(min) < 0) {
            field = min;
            SetError(err, Error::ValueOutOfRange);
            return true;
        }
        if (truncated.CompareTo(max) > 0) {
            field = max;
            SetError(err, Error::ValueOutOfRange);
            return true;
        }
        // Both limits have been passed and lie within T, so the cast keeps the number.
        field = in.isFloat ? static_cast<T>(truncated.d) : static_cast<T>(in.i);
        Succeed(err);
        return true;
    } else {
        const double raw = in.isFloat ? in.d : static_cast<double>(in.i);
        // An input that does not round to a finite T lies outside the type's
        // range: stored as the type's extreme (within the limits) with 407,
        // refused as a limit, as an integer property does with such inputs.
        const bool beyondType = BeyondFloatRange<T>(raw);
        const T v = ToFloat<T>(raw);
        if (f == Field::kMin || f == Field::kMax) {
            // Limits are compared as doubles, before rounding to T. With a float maximum of 1, a
            // minimum of 1.00000000001 is refused although it would round to 1.
            const bool refused = beyondType || (f == Field::kMin ? raw > static_cast<double>(max)
                                                                 : raw < static_cast<double>(min));
            if (refused)
                return Refuse(err, Error::ValueOutOfRange);
            T& limit = f == Field::kMin ? min : max;
            if (v == limit)
                return Refuse(err, Error::ValueUnchanged);
            limit = v;
            Succeed(err);
            return true;
        }
        T& field = f == Field::kValue ? value : def;
        // Input beyond the type has been clamped to the extreme and may equal the field by
        // accident. It must go on, so that it is reported as out of range and not as unchanged.
        if (v == field && !beyondType)
            return Refuse(err, Error::ValueUnchanged);
        if (v < min) {
            field = min;
            SetError(err, Error::ValueOutOfRange);
            return true;
        }
        if (v > max) {
            field = max;
            SetError(err, Error::ValueOutOfRange);
            return true;
        }
        field = v;
        // Reached by such input when the limits are infinite: 1e39 for a float becomes the largest
        // float, passes both limit tests and is stored, but still needs the error.
        if (beyondType)
            SetError(err, Error::ValueOutOfRange);
        else
            Succeed(err);
        return true;
    }
}

}  // namespace

template <typename T>
bool PropertyNumeric<T>::WriteInteger(Field f, int64_t input, Error* err)
{
    // Passing the integer as such keeps it exact; as a double, 9007199254740993 would become
    // 9007199254740992.
    return WriteNumber<T>(f, Input{false, input, 0.0}, m_value, m_min, m_max, m_default, err);
}

template <typename T>
bool PropertyNumeric<T>::WriteFloat(Field f, double input, Error* err)
{
    // Every ordered comparison with NaN is false, so it would slip past the limits and be stored
    // in a float field; for integer fields it would reach an undefined cast.
    if (NotFinite(input, err))
        return false;
    return WriteNumber<T>(f, Input{true, 0, input}, m_value, m_min, m_max, m_default, err);
}

template <typename T>
bool PropertyNumeric<T>::DoSet(Field f, const wxString& text, Error* err)
{
    // Integer fields try a whole number first, to keep digits a double can't hold. Other numbers
    // go on as doubles and are truncated in WriteNumber, so 3.7 is stored as 3.
    if constexpr (std::is_integral_v<T>) {
        int64_t i;
        if (detail::ParseInteger(text, i))
            return WriteInteger(f, i, err);
    }
    double d;
    if (!detail::ParseDouble(text, d))
        return Refuse(err, Error::IncompatibleType);
    return WriteFloat(f, d, err);
}

template <typename T>
bool PropertyNumeric<T>::CopyChannel(const Property& source, Error* err)
{
    T v;
    if (!source.GetValue(v, err))
        return false;
    // The target's limits apply: copying 50 into a property with maximum 10 stores 10. Limits and
    // default aren't copied.
    return SetValue(v, err);
}

template <typename T>
bool PropertyNumeric<T>::SetDefaultFromIntegerText(const wxString& text, Error* err)
{
    int64_t n;
    // Differs from WriteNumber: a default outside the limits is refused and not clamped, text that
    // isn't an integer also gives ValueOutOfRange, and setting the same default again succeeds.
    if (!detail::ParseInteger(text, n) || n < static_cast<int64_t>(m_min) || n > static_cast<int64_t>(m_max))
        return Refuse(err, Error::ValueOutOfRange);
    m_default = static_cast<T>(n);
    Succeed(err);
    return true;
}

// The template's members are defined in this file, so a number type used elsewhere needs its
// instantiation here to link.
template class PropertyNumeric<int8_t>;
template class PropertyNumeric<int16_t>;
template class PropertyNumeric<int32_t>;
template class PropertyNumeric<int64_t>;
template class PropertyNumeric<float>;
template class PropertyNumeric<double>;

// Clone copies through the concrete class, so limits, default, levels and texts go along and
// nothing is sliced off.
#define GUM_NUMERIC_CLASS_IMPL(Name, T, Id)                                                                  \
    Name::Name(const wxString& name, const wxString& exType) : PropertyNumeric<T>(Id, name, exType) {}       \
    PropertyPtr Name::Clone() const                                                                          \
    {                                                                                                        \
        return std::make_shared<Name>(*this);                                                                \
    }
// Each type number must belong to one T: CanCopy compares the numbers, and CopyChannel then reads
// the source as T.
GUM_NUMERIC_CLASS_IMPL(PropertyInt8, int8_t, kTypeInt8)
GUM_NUMERIC_CLASS_IMPL(PropertyInt16, int16_t, kTypeInt16)
GUM_NUMERIC_CLASS_IMPL(PropertyInt32, int32_t, kTypeInt32)
GUM_NUMERIC_CLASS_IMPL(PropertyInt64, int64_t, kTypeInt64)
GUM_NUMERIC_CLASS_IMPL(PropertyFloat32, float, kTypeFloat32)
GUM_NUMERIC_CLASS_IMPL(PropertyFloat64, double, kTypeFloat64)
#undef GUM_NUMERIC_CLASS_IMPL

bool PropertyInt8::DoSet(Field f, const wxString& v, Error* err)
{
    return PropertyNumeric::DoSet(f, v, err);
}
bool PropertyInt16::DoSet(Field f, const wxString& v, Error* err)
{
    return PropertyNumeric::DoSet(f, v, err);
}
bool PropertyInt32::DoSet(Field f, const wxString& v, Error* err)
{
    return PropertyNumeric::DoSet(f, v, err);
}
bool PropertyFloat32::DoSet(Field f, const wxString& v, Error* err)
{
    return PropertyNumeric::DoSet(f, v, err);
}
bool PropertyFloat64::DoSet(Field f, const wxString& v, Error* err)
{
    return PropertyNumeric::DoSet(f, v, err);
}
// The 64-bit class takes its text default as a whole integer, so that
// defaults beyond the precision of a double are kept exactly.
bool PropertyInt64::DoSet(Field f, const wxString& v, Error* err)
{
    if (f == Field::kDefault)
        return SetDefaultFromIntegerText(v, err);
    // The value and the limits keep the shared rules, including clamping and truncation.
    return PropertyNumeric::DoSet(f, v, err);
}

// ---------------------------------------------------------------- bool

PropertyBool::PropertyBool(const wxString& name, const wxString& exType) : Property(kTypeBool, name, exType)
{}

PropertyPtr PropertyBool::Clone() const
{
    return std::make_shared<PropertyBool>(*this);
}

// Null stands for the limits, which a bool doesn't have. Callers must test it and answer with
// Unsupported.
bool* PropertyBool::FieldPtr(Field f)
{
    if (f == Field::kValue)
        return &m_value;
    if (f == Field::kDefault)
        return &m_default;
    return nullptr;
}
const bool* PropertyBool::FieldPtr(Field f) const
{
    return const_cast<PropertyBool*>(this)->FieldPtr(f);
}

bool PropertyBool::DoGet(Field f, bool& v, Error* err) const
{
    const bool* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    v = *p;
    Succeed(err);
    return true;
}

template <typename U>
bool PropertyBool::ReadNumber(Field f, U& v, Error* err) const
{
    const bool* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    // True reads as -1 in number form. Writing that back gives true again, since any number other
    // than zero counts as true.
    v = *p ? static_cast<U>(-1) : static_cast<U>(0);
    Succeed(err);
    return true;
}

GUM_NUMBER_READS(, PropertyBool, ReadNumber)

bool PropertyBool::DoGet(Field f, wxString& v, Error* err) const
{
    const bool* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    // These are the same two words the text setter accepts, so the text form can be read back.
    v = *p ? wxS("true") : wxS("false");
    Succeed(err);
    return true;
}

bool PropertyBool::DoSet(Field f, const bool& v, Error* err)
{
    bool* p = FieldPtr(f);
    if (!p)
        return Unsupported(f, err);
    return StoreChanged(*p, v, err);
}

bool PropertyBool::SetFromFloat(Field f, double v, Error* err)
{
    // The field is tested before the input, so a limit is reported as unsupported whatever number
    // comes with it.
    if (!FieldPtr(f))
        return Unsupported(f, err);
    // NaN != 0.0 is true, so without this test NaN would be stored as true.
    if (NotFinite(v, err))
        return false;
    return DoSet(f, v != 0.0, err);
}

bool PropertyBool::DoSet(Field f, const wxString& v, Error* err)
{
    if (!FieldPtr(f))
        return Unsupported(f, err);
    // The match is exact: "True", " true" and "1" are all refused with ValueOutOfRange.
    if (v == wxS("true"))
        return DoSet(f, true, err);
    if (v == wxS("false"))
        return DoSet(f, false, err);
    return Refuse(err, Error::ValueOutOfRange);
}

bool PropertyBool::CopyChannel(const Property& source, Error* err)
{
    bool v;
    // v has no value until the read succeeds, so a failed read must return before v is used.
    if (!source.GetValue(v, err))
        return false;
    return SetValue(v, err);
}

#undef GUM_NUMBER_READS

}  // namespace gum
