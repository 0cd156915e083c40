// What the property kinds' source files share: the error record's
// success and refusal steps, the checked number conversions and the macro
// that writes a class's number reads through one member template. Only the
// property sources include it.
#pragma once

#include <cmath>
#include <limits>
#include <type_traits>

#include "gum/property.h"

namespace gum::property_detail {

inline void Succeed(Error* err)
{
    SetError(err, Error::Success);
}

inline bool Refuse(Error* err, const Error& outcome)
{
    SetError(err, outcome);
    return false;
}

// Stores `v` into `field` unless it holds it already (refused as unchanged).
template <typename T>
bool StoreChanged(T& field, const T& v, Error* err)
{
    if (field == v)
        return Refuse(err, Error::ValueUnchanged);
    field = v;
    Succeed(err);
    return true;
}

// Reads a stored number into U; false when U cannot hold it.
template <typename U, typename T>
bool ReadInto(T v, U& out)
{
    if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_integral_v<U>) {
            const auto w = static_cast<int64_t>(v);
            if (w < static_cast<int64_t>(std::numeric_limits<U>::lowest()) ||
                w > static_cast<int64_t>(std::numeric_limits<U>::max()))
                return false;
            out = static_cast<U>(w);
        } else {
            out = static_cast<U>(v);
        }
    } else {
        if (std::isnan(v))
            return false;
        if constexpr (std::is_integral_v<U>) {
            // The highest value of U may round up when converted to T (2^31 for a
            // 32-bit integer as a float); that number is let through as U's max.
            const T lo = static_cast<T>(std::numeric_limits<U>::lowest());
            const T hi = static_cast<T>(std::numeric_limits<U>::max());
            if (v < lo || v > hi)
                return false;
            out = v >= hi ? std::numeric_limits<U>::max() : static_cast<U>(v);
        } else {
            if (static_cast<double>(v) < static_cast<double>(std::numeric_limits<U>::lowest()) ||
                static_cast<double>(v) > static_cast<double>(std::numeric_limits<U>::max()))
                return false;
            out = static_cast<U>(v);
        }
    }
    return true;
}

inline bool NotFinite(double v, Error* err)
{
    if (std::isfinite(v))
        return false;
    SetError(err, Error::InvalidParameter);
    return true;
}

}  // namespace gum::property_detail

// The number reads of a class through its member template `Reader`
// (`Prefix` is the template head of a class template, else empty).
#define GUM_NUMBER_READS(Prefix, Class, Reader)                                                              \
    Prefix bool Class::DoGet(Field f, int8_t& v, Error* err) const                                           \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }                                                                                                        \
    Prefix bool Class::DoGet(Field f, int16_t& v, Error* err) const                                          \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }                                                                                                        \
    Prefix bool Class::DoGet(Field f, int32_t& v, Error* err) const                                          \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }                                                                                                        \
    Prefix bool Class::DoGet(Field f, int64_t& v, Error* err) const                                          \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }                                                                                                        \
    Prefix bool Class::DoGet(Field f, float& v, Error* err) const                                            \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }                                                                                                        \
    Prefix bool Class::DoGet(Field f, double& v, Error* err) const                                           \
    {                                                                                                        \
        return Reader(f, v, err);                                                                            \
    }
