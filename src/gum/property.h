// Typed values of the object tree.
//
// Every value is reached through the one interface of gum::Property: typed
// getters and setters of the value, the limits and the default, the unit, the
// choices of an enumeration, firing a trigger, cloning and copying. A class
// supports only what makes sense for it; anything else fails: value, default,
// choice and trigger operations with 406 "incompatible type", limit
// operations with code 2, unit operations with code 2 and a message naming
// the type.
//
// Setters given the value already held answer 405 "value unchanged" and
// return false, so false always means "nothing changed, nothing to notify".
// A numeric setter stores an input outside [min, max] as the nearer limit,
// answers 407 "value out of range" and still returns true. Not-a-number and
// infinite inputs are refused with code 2.
//
// Properties are used from the GUI thread only.
//
// The private member templates of the classes below (the typed reads) are
// defined and used in property.cpp only: every override that calls one is
// defined there too, so no other unit needs their definitions, whatever
// the compiler inlines.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <type_traits>
#include <vector>
#include <wx/arrstr.h>
#include <wx/string.h>

#include "gum/choices.h"
#include "gum/object.h"
#include "gum/shared_text.h"
#include "gum/types.h"

namespace gum {

class Property;
using PropertyPtr = std::shared_ptr<Property>;
using FloatVector = std::vector<float>;
using HealthCodes = std::set<int>;

// The overloads of the typed interface, for arithmetic types that have no
// exact overload of their own (unsigned, long long, char...).
template <typename U>
concept OtherArithmetic =
    std::is_arithmetic_v<U> && !std::is_same_v<U, bool> && !std::is_same_v<U, int8_t> &&
    !std::is_same_v<U, int16_t> && !std::is_same_v<U, int32_t> && !std::is_same_v<U, int64_t> &&
    !std::is_same_v<U, float> && !std::is_same_v<U, double>;

class Property : public Object {
public:
    // Which field a typed getter or setter addresses.
    enum class Field { kValue, kMin, kMax, kDefault };

    ~Property() override;

    int32_t GetTypeId() const { return m_typeId; }

    // Unit (numeric, float-vector and health properties).
    virtual bool HasUnit() const { return false; }
    virtual bool GetUnit(wxString& unit, Error* err = nullptr) const;
    virtual bool SetUnit(const wxString& unit, Error* err = nullptr);

#define GUM_PROPERTY_ACCESSORS(Getter, Setter, FieldName)                                                    \
    bool Getter(int8_t& v, Error* err = nullptr) const                                                       \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(int16_t& v, Error* err = nullptr) const                                                      \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(int32_t& v, Error* err = nullptr) const                                                      \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(int64_t& v, Error* err = nullptr) const                                                      \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(float& v, Error* err = nullptr) const                                                        \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(double& v, Error* err = nullptr) const                                                       \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Getter(wxString& v, Error* err = nullptr) const                                                     \
    {                                                                                                        \
        return DoGet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    template <OtherArithmetic U>                                                                             \
    bool Getter(U& v, Error* err = nullptr) const                                                            \
    {                                                                                                        \
        return GetOther(Field::FieldName, v, err);                                                           \
    }                                                                                                        \
    bool Setter(const int8_t& v, Error* err = nullptr)                                                       \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const int16_t& v, Error* err = nullptr)                                                      \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const int32_t& v, Error* err = nullptr)                                                      \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const int64_t& v, Error* err = nullptr)                                                      \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const float& v, Error* err = nullptr)                                                        \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const double& v, Error* err = nullptr)                                                       \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const wxString& v, Error* err = nullptr)                                                     \
    {                                                                                                        \
        return DoSet(Field::FieldName, v, err);                                                              \
    }                                                                                                        \
    bool Setter(const char* v, Error* err = nullptr)                                                         \
    {                                                                                                        \
        return DoSet(Field::FieldName, wxString(v), err);                                                    \
    }                                                                                                        \
    bool Setter(const wchar_t* v, Error* err = nullptr)                                                      \
    {                                                                                                        \
        return DoSet(Field::FieldName, wxString(v), err);                                                    \
    }                                                                                                        \
    template <OtherArithmetic U>                                                                             \
    bool Setter(const U& v, Error* err = nullptr)                                                            \
    {                                                                                                        \
        return SetOther(Field::FieldName, v, err);                                                           \
    }

    // Value: bool, the six number types, float vector, health codes, text.
    GUM_PROPERTY_ACCESSORS(GetValue, SetValue, kValue)
    bool GetValue(bool& v, Error* err = nullptr) const
    {
        return DoGet(Field::kValue, v, err);
    }
    bool GetValue(FloatVector& v, Error* err = nullptr) const
    {
        return DoGet(Field::kValue, v, err);
    }
    bool GetValue(HealthCodes& v, Error* err = nullptr) const
    {
        return DoGet(Field::kValue, v, err);
    }
    bool SetValue(const bool& v, Error* err = nullptr)
    {
        return DoSet(Field::kValue, v, err);
    }
    bool SetValue(const FloatVector& v, Error* err = nullptr)
    {
        return DoSet(Field::kValue, v, err);
    }
    bool SetValue(const HealthCodes& v, Error* err = nullptr)
    {
        return DoSet(Field::kValue, v, err);
    }

    // Limits: the six number types and text.
    GUM_PROPERTY_ACCESSORS(GetMin, SetMin, kMin)
    GUM_PROPERTY_ACCESSORS(GetMax, SetMax, kMax)

    // Default: bool, the six number types and text.
    GUM_PROPERTY_ACCESSORS(GetDefault, SetDefault, kDefault)
    bool GetDefault(bool& v, Error* err = nullptr) const
    {
        return DoGet(Field::kDefault, v, err);
    }
    bool SetDefault(const bool& v, Error* err = nullptr)
    {
        return DoSet(Field::kDefault, v, err);
    }
#undef GUM_PROPERTY_ACCESSORS

    // Copies the default into the value (without clamping).
    virtual void ResetToDefault() = 0;

    // Choices of an enumeration.
    virtual bool GetChoices(wxArrayString& choices, Error* err = nullptr) const;
    virtual bool AddChoice(const wxString& choice, Error* err = nullptr);
    virtual bool RemoveChoice(const wxString& choice, Error* err = nullptr);
    virtual bool ClearChoices(Error* err = nullptr);

    // Fires a trigger property (the tree sends the notification).
    virtual bool Trigger(Error* err = nullptr);

    // A new, detached property of the same class with every field copied.
    virtual PropertyPtr Clone() const = 0;
    // Same type id and same extended type (exact text).
    bool CanCopy(const PropertyPtr& source, Error* err = nullptr) const;
    // Copies the source's value through this class's value channel (clamped
    // into this property's own limits), and with copyAccess the two levels.
    // Returns the result of the value write (false when it was unchanged).
    virtual bool CopyFrom(const PropertyPtr& source, Error* err = nullptr, bool copyAccess = true);

protected:
    Property(int32_t typeId, const wxString& name, const wxString& exType);
    Property(const Property&) = default;

    // Typed hooks of the interface above. The base answers as an unsupported
    // operation (406 for value and default, code 2 for limits).
    virtual bool DoGet(Field f, bool& v, Error* err) const;
    virtual bool DoGet(Field f, int8_t& v, Error* err) const;
    virtual bool DoGet(Field f, int16_t& v, Error* err) const;
    virtual bool DoGet(Field f, int32_t& v, Error* err) const;
    virtual bool DoGet(Field f, int64_t& v, Error* err) const;
    virtual bool DoGet(Field f, float& v, Error* err) const;
    virtual bool DoGet(Field f, double& v, Error* err) const;
    virtual bool DoGet(Field f, FloatVector& v, Error* err) const;
    virtual bool DoGet(Field f, HealthCodes& v, Error* err) const;
    virtual bool DoGet(Field f, wxString& v, Error* err) const;
    virtual bool DoSet(Field f, const bool& v, Error* err);
    virtual bool DoSet(Field f, const int8_t& v, Error* err);
    virtual bool DoSet(Field f, const int16_t& v, Error* err);
    virtual bool DoSet(Field f, const int32_t& v, Error* err);
    virtual bool DoSet(Field f, const int64_t& v, Error* err);
    virtual bool DoSet(Field f, const float& v, Error* err);
    virtual bool DoSet(Field f, const double& v, Error* err);
    virtual bool DoSet(Field f, const FloatVector& v, Error* err);
    virtual bool DoSet(Field f, const HealthCodes& v, Error* err);
    virtual bool DoSet(Field f, const wxString& v, Error* err);

    // Reads the source through this class's value channel and writes it here.
    virtual bool CopyChannel(const Property& source, Error* err) = 0;

    static bool Unsupported(Field f, Error* err);
    // Shared unit behaviour of the classes with a unit.
    static bool ReadUnit(SharedText stored, wxString& unit, Error* err);
    static bool WriteUnit(SharedText& stored, const wxString& unit, Error* err);

private:
    template <typename U>
    bool GetOther(Field f, U& v, Error* err) const;
    template <typename U>
    bool SetOther(Field f, const U& v, Error* err);

    int32_t m_typeId;
};

template <typename U>
bool Property::GetOther(Field f, U& v, Error* err) const
{
    if constexpr (std::is_floating_point_v<U>) {
        double d;
        if (!DoGet(f, d, err))
            return false;
        v = static_cast<U>(d);
        return true;
    } else {
        int64_t i;
        if (!DoGet(f, i, err))
            return false;
        if (std::is_unsigned_v<U>
                ? (i < 0 || static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<U>::max()))
                : (i < static_cast<int64_t>(std::numeric_limits<U>::lowest()) ||
                   i > static_cast<int64_t>(std::numeric_limits<U>::max()))) {
            SetError(err, Error::ValueOutOfRange);
            return false;
        }
        v = static_cast<U>(i);
        return true;
    }
}

template <typename U>
bool Property::SetOther(Field f, const U& v, Error* err)
{
    if constexpr (std::is_floating_point_v<U>) {
        return DoSet(f, static_cast<double>(v), err);
    } else if constexpr (std::is_unsigned_v<U> && sizeof(U) >= sizeof(int64_t)) {
        if (v > static_cast<U>(std::numeric_limits<int64_t>::max()))
            return DoSet(f, static_cast<double>(v), err);
        return DoSet(f, static_cast<int64_t>(v), err);
    } else {
        return DoSet(f, static_cast<int64_t>(v), err);
    }
}

// Numbers with a unit, limits and a default. T is one of int8_t, int16_t,
// int32_t, int64_t, float, double.
template <typename T>
class PropertyNumeric : public Property {
public:
    bool HasUnit() const override { return true; }
    bool GetUnit(wxString& unit, Error* err = nullptr) const override { return ReadUnit(m_unit, unit, err); }
    bool SetUnit(const wxString& unit, Error* err = nullptr) override { return WriteUnit(m_unit, unit, err); }
    void ResetToDefault() override { m_value = m_default; }

    // Direct typed reads for code that knows the class.
    T Value() const { return m_value; }
    T Min() const { return m_min; }
    T Max() const { return m_max; }
    T Default() const { return m_default; }
    const wxString& Unit() const { return m_unit.Text(); }

protected:
    using Property::DoGet;
    using Property::DoSet;
    PropertyNumeric(int32_t typeId, const wxString& name, const wxString& exType);
    PropertyNumeric(const PropertyNumeric&) = default;

    bool DoGet(Field f, int8_t& v, Error* err) const override;
    bool DoGet(Field f, int16_t& v, Error* err) const override;
    bool DoGet(Field f, int32_t& v, Error* err) const override;
    bool DoGet(Field f, int64_t& v, Error* err) const override;
    bool DoGet(Field f, float& v, Error* err) const override;
    bool DoGet(Field f, double& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const int8_t& v, Error* err) override { return WriteInteger(f, v, err); }
    bool DoSet(Field f, const int16_t& v, Error* err) override { return WriteInteger(f, v, err); }
    bool DoSet(Field f, const int32_t& v, Error* err) override { return WriteInteger(f, v, err); }
    bool DoSet(Field f, const int64_t& v, Error* err) override { return WriteInteger(f, v, err); }
    bool DoSet(Field f, const float& v, Error* err) override { return WriteFloat(f, v, err); }
    bool DoSet(Field f, const double& v, Error* err) override { return WriteFloat(f, v, err); }
    bool DoSet(Field f, const wxString& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

    // Text default of the 64-bit class: a whole base-10 integer inside the
    // limits, stored without clamping.
    bool SetDefaultFromIntegerText(const wxString& text, Error* err);

private:
    T& FieldRef(Field f);
    const T& FieldRef(Field f) const;
    template <typename U>
    bool Read(Field f, U& v, Error* err) const;
    bool WriteInteger(Field f, int64_t input, Error* err);
    bool WriteFloat(Field f, double input, Error* err);

    SharedText m_unit;
    T m_value{};
    T m_min;
    T m_max;
    T m_default{};
};

#define GUM_NUMERIC_CLASS(Name, T)                                                                           \
    class Name final : public PropertyNumeric<T> {                                                           \
    public:                                                                                                  \
        explicit Name(const wxString& name, const wxString& exType = wxString());                            \
        PropertyPtr Clone() const override;                                                                  \
                                                                                                             \
    protected:                                                                                               \
        using PropertyNumeric<T>::DoSet;                                                                     \
        bool DoSet(Field f, const wxString& v, Error* err) override;                                         \
    };
GUM_NUMERIC_CLASS(PropertyInt8, int8_t)
GUM_NUMERIC_CLASS(PropertyInt16, int16_t)
GUM_NUMERIC_CLASS(PropertyInt32, int32_t)
GUM_NUMERIC_CLASS(PropertyInt64, int64_t)
GUM_NUMERIC_CLASS(PropertyFloat32, float)
GUM_NUMERIC_CLASS(PropertyFloat64, double)
#undef GUM_NUMERIC_CLASS

extern template class PropertyNumeric<int8_t>;
extern template class PropertyNumeric<int16_t>;
extern template class PropertyNumeric<int32_t>;
extern template class PropertyNumeric<int64_t>;
extern template class PropertyNumeric<float>;
extern template class PropertyNumeric<double>;

// A switch. New properties are true. Numbers read -1 for true and 0 for
// false; text reads and accepts exactly "true" and "false".
class PropertyBool final : public Property {
public:
    explicit PropertyBool(const wxString& name, const wxString& exType = wxString());
    void ResetToDefault() override { m_value = m_default; }
    PropertyPtr Clone() const override;
    bool Value() const { return m_value; }

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool DoGet(Field f, bool& v, Error* err) const override;
    bool DoGet(Field f, int8_t& v, Error* err) const override;
    bool DoGet(Field f, int16_t& v, Error* err) const override;
    bool DoGet(Field f, int32_t& v, Error* err) const override;
    bool DoGet(Field f, int64_t& v, Error* err) const override;
    bool DoGet(Field f, float& v, Error* err) const override;
    bool DoGet(Field f, double& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const bool& v, Error* err) override;
    bool DoSet(Field f, const int8_t& v, Error* err) override { return DoSet(f, v != 0, err); }
    bool DoSet(Field f, const int16_t& v, Error* err) override { return DoSet(f, v != 0, err); }
    bool DoSet(Field f, const int32_t& v, Error* err) override { return DoSet(f, v != 0, err); }
    bool DoSet(Field f, const int64_t& v, Error* err) override { return DoSet(f, v != 0, err); }
    bool DoSet(Field f, const float& v, Error* err) override { return SetFromFloat(f, v, err); }
    bool DoSet(Field f, const double& v, Error* err) override { return SetFromFloat(f, v, err); }
    bool DoSet(Field f, const wxString& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

private:
    bool* FieldPtr(Field f);
    const bool* FieldPtr(Field f) const;
    template <typename U>
    bool ReadNumber(Field f, U& v, Error* err) const;
    bool SetFromFloat(Field f, double v, Error* err);

    bool m_value = true;
    bool m_default = true;
};

// A choice among named options, stored as an index (-1: nothing selected).
// Numbers read and set the index, text reads and sets the choice text; the
// limits read 0 and the number of choices (first and last choice as text).
class PropertyEnum final : public Property {
public:
    explicit PropertyEnum(const wxString& name, const wxString& exType = wxString());
    void ResetToDefault() override { m_value = m_default; }
    PropertyPtr Clone() const override;

    bool GetChoices(wxArrayString& choices, Error* err = nullptr) const override;
    bool AddChoice(const wxString& choice, Error* err = nullptr) override;
    // Indices behind the removed choice move down with their choice; an index
    // on the removed choice is cleared (value -1) or kept in range (default).
    bool RemoveChoice(const wxString& choice, Error* err = nullptr) override;
    bool ClearChoices(Error* err = nullptr) override;
    // Replaces every choice by a list made with gum::MakeChoiceList (shared,
    // not copied): nothing is selected and the default is 0, as after
    // ClearChoices. Builders of many alike properties make the list once.
    void SetChoices(ChoiceListPtr choices);

    int32_t Index() const { return m_value; }
    int32_t DefaultIndex() const { return m_default; }
    // The choices in order (a list shared with other properties; see
    // gum/choices.h).
    const ChoiceVector& Choices() const;

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool DoGet(Field f, int8_t& v, Error* err) const override;
    bool DoGet(Field f, int16_t& v, Error* err) const override;
    bool DoGet(Field f, int32_t& v, Error* err) const override;
    bool DoGet(Field f, int64_t& v, Error* err) const override;
    bool DoGet(Field f, float& v, Error* err) const override;
    bool DoGet(Field f, double& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const int8_t& v, Error* err) override { return SetIndex(f, v, err); }
    bool DoSet(Field f, const int16_t& v, Error* err) override { return SetIndex(f, v, err); }
    bool DoSet(Field f, const int32_t& v, Error* err) override { return SetIndex(f, v, err); }
    bool DoSet(Field f, const int64_t& v, Error* err) override { return SetIndex(f, v, err); }
    bool DoSet(Field f, const float& v, Error* err) override { return SetIndexFromFloat(f, v, err); }
    bool DoSet(Field f, const double& v, Error* err) override { return SetIndexFromFloat(f, v, err); }
    bool DoSet(Field f, const wxString& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

private:
    template <typename U>
    bool ReadNumber(Field f, U& v, Error* err) const;
    bool SetIndex(Field f, int64_t index, Error* err);
    bool SetIndexFromFloat(Field f, double index, Error* err);
    int32_t* IndexPtr(Field f);

    std::size_t ChoiceCount() const { return m_choices ? m_choices->size() : 0; }
    // Index of the choice, or -1.
    int64_t Find(const wxString& choice) const;

    int32_t m_value = -1;
    int32_t m_default = 0;
    ChoiceListPtr m_choices;  // null when there are no choices
};

// Free text. Numbers are written as decimal text ("%i", "%lld", or fixed
// with six decimals) and read back when the whole text is one number.
class PropertyString final : public Property {
public:
    PropertyString(const wxString& name, const wxString& exType = wxString(),
                   const wxString& value = wxString());
    void ResetToDefault() override { m_value = m_default; }
    PropertyPtr Clone() const override;
    const wxString& Value() const { return m_value; }

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool DoGet(Field f, int8_t& v, Error* err) const override;
    bool DoGet(Field f, int16_t& v, Error* err) const override;
    bool DoGet(Field f, int32_t& v, Error* err) const override;
    bool DoGet(Field f, int64_t& v, Error* err) const override;
    bool DoGet(Field f, float& v, Error* err) const override;
    bool DoGet(Field f, double& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const int8_t& v, Error* err) override { return SetInteger(f, v, err); }
    bool DoSet(Field f, const int16_t& v, Error* err) override { return SetInteger(f, v, err); }
    bool DoSet(Field f, const int32_t& v, Error* err) override { return SetInteger(f, v, err); }
    bool DoSet(Field f, const int64_t& v, Error* err) override { return SetInteger(f, v, err); }
    bool DoSet(Field f, const float& v, Error* err) override { return SetFloat(f, v, err); }
    bool DoSet(Field f, const double& v, Error* err) override { return SetFloat(f, v, err); }
    bool DoSet(Field f, const wxString& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

private:
    wxString* FieldPtr(Field f);
    const wxString* FieldPtr(Field f) const;
    template <typename U>
    bool ReadInteger(Field f, U& v, Error* err) const;
    bool SetInteger(Field f, int64_t v, Error* err);
    bool SetFloat(Field f, double v, Error* err);

    wxString m_value;
    wxString m_default;
};

// A command without a value; the tree's trigger operation notifies.
class PropertyTrigger final : public Property {
public:
    explicit PropertyTrigger(const wxString& name, const wxString& exType = wxString());
    bool Trigger(Error* err = nullptr) override;
    void ResetToDefault() override {}
    PropertyPtr Clone() const override;

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool CopyChannel(const Property& source, Error* err) override;
};

// An array of 32-bit floats (FIR coefficients); text form "1.0, 2.5, -3.0".
class PropertyVectorFloat32 final : public Property {
public:
    explicit PropertyVectorFloat32(const wxString& name, const wxString& exType = wxString());
    bool HasUnit() const override { return true; }
    bool GetUnit(wxString& unit, Error* err = nullptr) const override { return ReadUnit(m_unit, unit, err); }
    bool SetUnit(const wxString& unit, Error* err = nullptr) override { return WriteUnit(m_unit, unit, err); }
    void ResetToDefault() override { m_values.clear(); }
    PropertyPtr Clone() const override;
    const FloatVector& Value() const { return m_values; }

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool DoGet(Field f, FloatVector& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const FloatVector& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

private:
    SharedText m_unit;
    FloatVector m_values;
};

// The set of health codes of a device. It is never copied from another
// property (a clone copies it).
class PropertyHealth final : public Property {
public:
    explicit PropertyHealth(const wxString& name, const wxString& exType = wxString());
    bool HasUnit() const override { return true; }
    bool GetUnit(wxString& unit, Error* err = nullptr) const override { return ReadUnit(m_unit, unit, err); }
    bool SetUnit(const wxString& unit, Error* err = nullptr) override { return WriteUnit(m_unit, unit, err); }
    void ResetToDefault() override { m_codes.clear(); }
    PropertyPtr Clone() const override;
    // Refuses: returns false and writes nothing.
    bool CopyFrom(const PropertyPtr& source, Error* err = nullptr, bool copyAccess = true) override;
    const HealthCodes& Value() const { return m_codes; }

protected:
    using Property::DoGet;
    using Property::DoSet;
    bool DoGet(Field f, HealthCodes& v, Error* err) const override;
    bool DoGet(Field f, wxString& v, Error* err) const override;
    bool DoSet(Field f, const HealthCodes& v, Error* err) override;
    bool CopyChannel(const Property& source, Error* err) override;

private:
    SharedText m_unit;
    HealthCodes m_codes;
};

}  // namespace gum
