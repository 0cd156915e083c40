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

// A UTF-8 literal as a wxString, without the locale's conversion (plain ASCII
// is widened directly; anything else is read as UTF-8).
wxString FromLiteral(const char* utf8);

// "<prefix><n><suffix>", e.g. Numbered("Band ", 3) is "Band 3" (faster than
// formatting: a device names some thousand elements this way).
wxString Numbered(const char* prefix, unsigned n, const char* suffix = "");

// Texts in this library are UTF-8 literals ("°C", "K²").
inline wxString U(const char* text)
{
    return FromLiteral(text);
}

// A text argument of the helpers below: a wxString passed by reference, or a
// literal turned into a wxString once, quickly (a device is built from some
// 10,000 literal texts).
class Text {
public:
    Text() : m_text(&m_owned) {}
    Text(const char* utf8) : m_owned(FromLiteral(utf8)), m_text(&m_owned) {}
    Text(const wchar_t* text) : m_owned(text), m_text(&m_owned) {}
    Text(const wxString& text) : m_text(&text) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    operator const wxString&() const { return *m_text; }
    const wxString& Str() const { return *m_text; }
    bool empty() const { return m_text->empty(); }

private:
    wxString m_owned;
    const wxString* m_text;
};

constexpr unsigned kWriteGui = 5;
constexpr unsigned kWriteCommunication = 6;
constexpr unsigned kWriteInternal = 7;

// A new element (not inserted anywhere) with its description.
ElementPtr NewElement(const Text& name, const Text& exType, const Text& description);

// A new child element, inserted at the end of the parent's children.
ElementPtr AddElement(gum::Element& parent, const Text& name, const Text& exType, const Text& description);

// An element template built by its builder (template name as element name),
// given a description and inserted. The template registry maps the same
// names to the same builders.
ElementPtr AddTemplate(gum::Element& parent, ElementPtr (*builder)(const wxString&), const Text& templateName,
                       const Text& description);

// Inserts a configured child element.
void Insert(gum::Element& parent, const ElementPtr& child);

// Sets the description and write level of a configured property and inserts it.
void Finish(gum::Element& element, const PropertyPtr& property, const Text& description, unsigned writeLevel);

void AddBool(gum::Element& element, const Text& name, bool value, const Text& description,
             unsigned writeLevel = 0, const Text& exType = Text());

void AddString(gum::Element& element, const Text& name, const Text& exType, const Text& value,
               const Text& defaultValue, const Text& description, unsigned writeLevel = 0);

// The shared choice list of a table of UTF-8 texts, made once per distinct
// table and kept for the whole process (so a hundred devices share one list
// per kind of enumeration, and building them costs a lookup).
gum::ChoiceListPtr SharedChoices(const char* const* choices, std::size_t count);

void AddEnum(gum::Element& element, const Text& name, std::initializer_list<const char*> choices, int value,
             int defaultValue, const Text& description, unsigned writeLevel = 0);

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
void AddNumber(gum::Element& element, const Text& name, const Text& exType, Limits limits, T value,
               const Text& unit, const Text& description, unsigned writeLevel = 0)
{
    auto property = std::make_shared<P>(name, exType);
    if (limits.min != -std::numeric_limits<double>::infinity())
        property->SetMin(limits.min, nullptr);
    if (limits.max != std::numeric_limits<double>::infinity())
        property->SetMax(limits.max, nullptr);
    property->SetValue(value, nullptr);
    property->SetDefault(value, nullptr);
    if (!unit.empty())
        property->SetUnit(unit.Str(), nullptr);
    Finish(element, property, description, writeLevel);
}

// A 32-bit float; value and default equal.
void AddFloat(gum::Element& element, const Text& name, const Text& exType, Limits limits, double value,
              const Text& unit, const Text& description, unsigned writeLevel = 0);

// A meter reading: only the maximum (0) is set, so its minimum stays minus
// infinity; value and default are given (the silent level for a level, 0
// for a gain reduction); written only by the communication layer.
void AddMeter(gum::Element& element, const Text& name, const Text& exType, float value, const Text& unit,
              const Text& description);

}  // namespace model::detail
