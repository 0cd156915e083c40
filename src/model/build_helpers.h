// Small helpers shared by the template and device-tree builders: each makes
// one element or property, configures it completely (limits before values,
// so nothing is clamped) and inserts it into its parent.
#pragma once

#include "gum/element.h"
#include "gum/property.h"

#include <memory>
#include <initializer_list>
#include <limits>
#include <wx/string.h>

namespace model::detail {

using gum::ElementPtr;
using gum::PropertyPtr;

// Texts in this library are UTF-8 literals ("°C", "K²").
inline wxString U(const char* text) { return wxString::FromUTF8(text); }

constexpr unsigned kWriteGui = 5;
constexpr unsigned kWriteCommunication = 6;
constexpr unsigned kWriteInternal = 7;

// A new element (not inserted anywhere) with its description.
ElementPtr NewElement(const wxString& name, const wxString& exType, const wxString& description);

// A new child element, inserted at the end of the parent's children.
ElementPtr AddElement(gum::Element& parent, const wxString& name, const wxString& exType,
                      const wxString& description);

// An element template built by its builder (template name as element name),
// given a description and inserted. The template registry maps the same
// names to the same builders.
ElementPtr AddTemplate(gum::Element& parent, ElementPtr (*builder)(const wxString&),
                       const wxString& templateName, const wxString& description);

// Inserts a configured child element.
void Insert(gum::Element& parent, const ElementPtr& child);

// Sets the description and write level of a configured property and inserts it.
void Finish(gum::Element& element, const PropertyPtr& property, const wxString& description,
            unsigned writeLevel);

void AddBool(gum::Element& element, const wxString& name, bool value, const wxString& description,
             unsigned writeLevel = 0, const wxString& exType = wxString());

void AddString(gum::Element& element, const wxString& name, const wxString& exType,
               const wxString& value, const wxString& defaultValue, const wxString& description,
               unsigned writeLevel = 0);

void AddEnum(gum::Element& element, const wxString& name, std::initializer_list<const char*> choices,
             int value, int defaultValue, const wxString& description, unsigned writeLevel = 0);

// A numeric property of class P: limits first (an infinite limit of a float
// property is its initial one and is left alone; an integer property without
// limits keeps the full range of its type), then value and default, then the
// unit. Value and default are passed as T (64-bit float unless the table asks
// for a 32-bit float or an integer).
struct Limits {
    double min;
    double max;
};
constexpr Limits kFullRange{-std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity()};

template <class P, class T>
void AddNumber(gum::Element& element, const wxString& name, const wxString& exType, Limits limits,
               T value, const wxString& unit, const wxString& description, unsigned writeLevel = 0)
{
    auto property = std::make_shared<P>(name, exType);
    if (limits.min != -std::numeric_limits<double>::infinity())
        property->SetMin(limits.min, nullptr);
    if (limits.max != std::numeric_limits<double>::infinity())
        property->SetMax(limits.max, nullptr);
    property->SetValue(value, nullptr);
    property->SetDefault(value, nullptr);
    if (!unit.empty())
        property->SetUnit(unit, nullptr);
    Finish(element, property, description, writeLevel);
}

// A 32-bit float; value and default equal.
void AddFloat(gum::Element& element, const wxString& name, const wxString& exType, Limits limits,
              double value, const wxString& unit, const wxString& description,
              unsigned writeLevel = 0);

// A meter reading: only the maximum (0) is set, so its minimum stays minus
// infinity; value and default are given (the silent level for a level, 0
// for a gain reduction); written only by the communication layer.
void AddMeter(gum::Element& element, const wxString& name, const wxString& exType,
              float value, const wxString& unit, const wxString& description);

} // namespace model::detail
