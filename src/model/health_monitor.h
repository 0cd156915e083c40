// The health monitor: fills every real device's About:Health code set from
// rules on its temperature, battery, sync sources and firmware version.
//
// One instance lives from before the device listener starts until shutdown.
// For every device node added under /Global/Project/Devices whose name does
// not start with "Virtual" it attaches seven rules, each bound to one
// property of that device; whenever such a property changes, its rule
// removes its own kind of code from the device's health set, classifies the
// new value and writes the set back with the matching code. GUI thread only.
#pragma once

#include "gum/path.h"
#include "gum/proxy.h"

#include <cstdint>
#include <optional>
#include <wx/string.h>

namespace health {

// A rule, evaluated in a change callback with the acting proxy, the device
// node's path and the watched property's path relative to it.
class checkbase {
public:
    virtual ~checkbase() = default;
    virtual void operator()(gum::Proxy* proxy, gum::Path device, gum::Path relative) const = 0;
};

// Conversions from the watched value to the compared one; no value means
// "unknown", which adds no code.
template <class V>
struct id {
    std::optional<V> operator()(const V& value) const { return value; }
};

// A firmware version text as a version word (see ParseFirmwareVersion).
struct cvt_firmware {
    std::optional<unsigned int> operator()(const wxString& text) const;
};

// Reads a T from the watched property, converts it with Cvt to V and
// classifies it: 0 healthy (no code), 1 warning (code), 2 critical (code +
// HealthCritical). A value that cannot be read or converted is unknown: the
// kind's codes are removed and none is added.
template <class V, class T, class Cvt>
class stdcheck : public checkbase {
public:
    stdcheck(int32_t code, V low, V high) : m_code(code), m_low(low), m_high(high) {}
    void operator()(gum::Proxy* proxy, gum::Path device, gum::Path relative) const override;
    virtual int Classify(V value) const = 0;

protected:
    int32_t m_code;
    V m_low;
    V m_high;
};

// Warning above low, critical above high.
template <class V, class T, class Cvt>
class ranged : public stdcheck<V, T, Cvt> {
public:
    using stdcheck<V, T, Cvt>::stdcheck;
    int Classify(V value) const override { return value > this->m_high ? 2 : value > this->m_low ? 1 : 0; }
};

// Outside [low, high]: critical or warning as configured.
template <class V, class T, class Cvt>
class in_range : public stdcheck<V, T, Cvt> {
public:
    in_range(int32_t code, V low, V high, bool criticalOutside)
        : stdcheck<V, T, Cvt>(code, low, high),
          m_criticalOutside(criticalOutside)
    {}
    int Classify(V value) const override
    {
        if (value < this->m_low || value > this->m_high)
            return m_criticalOutside ? 2 : 1;
        return 0;
    }

private:
    bool m_criticalOutside;
};

// Critical below low, warning below high.
template <class V, class T, class Cvt>
class lower_limit : public stdcheck<V, T, Cvt> {
public:
    using stdcheck<V, T, Cvt>::stdcheck;
    int Classify(V value) const override { return value < this->m_low ? 2 : value < this->m_high ? 1 : 0; }
};

// The current sync source against the configured primary, secondary and
// tertiary sources. Bound to any of the four properties; all behave alike.
class check_syncsource : public checkbase {
public:
    explicit check_syncsource(int32_t code) : m_code(code) {}
    void operator()(gum::Proxy* proxy, gum::Path device, gum::Path relative) const override;

private:
    int32_t m_code;
};

}  // namespace health

class HealthMonitor : public gum::Proxy {
public:
    HealthMonitor();
    ~HealthMonitor() override;

    void OnElementAdded(const gum::Path& path) override;
    void OnElementRemoved(const gum::Path& path) override;

private:
    void AttachRules(const gum::Path& device);
    template <class Rule>
    void AddRule(const gum::Path& device, const gum::Path& relative, const Rule& rule);
    void RemoveRules(const gum::Path& device);
};
