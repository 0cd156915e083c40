/*
 * Builds the elements and properties that model templates are made of. Elements are made by
 * NewElement or a template builder and attached by Insert. The property helpers create a typed
 * property, set its value and default, and pass it to Finish, which attaches it. Literal texts are
 * widened by FromLiteral, and enum choice lists come from a process-wide cache guarded by a mutex.
 */
#include "model/build_helpers.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace model::detail {

wxString FromLiteral(const char* utf8)
{
    const std::size_t length = std::strlen(utf8);
    // Holds up to 255 characters; a text of 256 bytes or more is converted by wxString instead. No
    // terminator is written, because the length is passed along with the buffer.
    wchar_t wide[256];
    if (length >= sizeof wide / sizeof wide[0])
        return wxString::FromUTF8(utf8, length);
    for (std::size_t i = 0; i < length; ++i) {
        // Plain char may be signed, and a byte such as 0xC3 would then be negative and slip past
        // the test below.
        const auto c = static_cast<unsigned char>(utf8[i]);
        // Such a byte is not ASCII, so the whole text is decoded again from its start and the part
        // already widened is dropped.
        if (c >= 0x80)
            return wxString::FromUTF8(utf8, length);
        wide[i] = static_cast<wchar_t>(c);
    }
    return wxString(wide, length);
}

gum::ChoiceListPtr SharedChoices(const char* const* choices, std::size_t count)
{
    // Keyed by the texts themselves, not by where they are stored.
    std::string key;
    // The closing zero keeps the borders between texts in the key: "ab", "c" and "a", "bc" would
    // otherwise both give "abc" and share one list. Order counts too, so the same texts in another
    // order make a separate list.
    for (std::size_t i = 0; i < count; ++i) {
        key += choices[i];
        key += '\0';
    }
    static std::mutex lock;
    static auto* made = new std::unordered_map<std::string, gum::ChoiceListPtr>;  // never freed
    // Held from the lookup to the insertion, so two threads asking for the same new texts cannot
    // each build a list.
    std::lock_guard<std::mutex> guard(lock);
    const auto it = made->find(key);
    if (it != made->end())
        return it->second;
    std::vector<wxString> texts;
    texts.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        texts.push_back(FromLiteral(choices[i]));
    gum::ChoiceListPtr list = gum::MakeChoiceList(texts);
    made->emplace(std::move(key), list);
    return list;
}

// Joins the parts without adding a space: "Out", 3 and "A" give "Out3A". The suffix may be empty
// but not null, since its first character is read.
wxString Numbered(const char* prefix, unsigned n, const char* suffix)
{
    wxString text = FromLiteral(prefix);
    text += std::to_wstring(n);
    if (*suffix)
        text += FromLiteral(suffix);
    return text;
}

ElementPtr NewElement(const Text& name, const Text& exType, const Text& description)
{
    ElementPtr element = std::make_shared<gum::Element>(name, exType);
    if (!description.empty())
        element->SetDescription(description, nullptr);
    return element;
}

ElementPtr AddElement(gum::Element& parent, const Text& name, const Text& exType, const Text& description)
{
    ElementPtr element = NewElement(name, exType, description);
    Insert(parent, element);
    return element;
}

ElementPtr AddTemplate(gum::Element& parent, ElementPtr (*builder)(const wxString&), const Text& templateName,
                       const Text& description)
{
    ElementPtr element = builder(templateName);
    // A builder that returns null adds nothing to the parent, and the caller gets the null back.
    if (!element)
        return element;
    // Set even when empty, unlike in NewElement, so it takes the place of a description the
    // builder gave.
    element->SetDescription(description, nullptr);
    Insert(parent, element);
    return element;
}

void Insert(gum::Element& parent, const ElementPtr& child)
{
    parent.InsertElement(child, nullptr);
}

// Comes last in building a property, so that the element receives it with value, default,
// description and write level already set. A writeLevel of 0 leaves the level the property was
// constructed with.
void Finish(gum::Element& element, const PropertyPtr& property, const Text& description, unsigned writeLevel)
{
    if (!description.empty())
        property->SetDescription(description, nullptr);
    if (writeLevel != 0)
        property->SetWriteLevel(writeLevel, nullptr);
    element.InsertProperty(property, nullptr);
}

void AddBool(gum::Element& element, const Text& name, bool value, const Text& description,
             unsigned writeLevel, const Text& exType)
{
    auto property = std::make_shared<gum::PropertyBool>(name, exType);
    property->SetValue(value, nullptr);
    // The starting value doubles as the default; AddString and AddEnum take the two separately.
    property->SetDefault(value, nullptr);
    Finish(element, property, description, writeLevel);
}

void AddString(gum::Element& element, const Text& name, const Text& exType, const Text& value,
               const Text& defaultValue, const Text& description, unsigned writeLevel)
{
    auto property = std::make_shared<gum::PropertyString>(name, exType, wxString());
    property->SetValue(value, nullptr);
    property->SetDefault(defaultValue, nullptr);
    Finish(element, property, description, writeLevel);
}

void AddEnum(gum::Element& element, const Text& name, std::initializer_list<const char*> choices, int value,
             int defaultValue, const Text& description, unsigned writeLevel)
{
    auto property = std::make_shared<gum::PropertyEnum>(name, wxString());
    // Enums with the same texts in the same order hold one common list, so it must not be changed
    // for a single property.
    property->SetChoices(SharedChoices(choices.begin(), choices.size()));
    property->SetValue(static_cast<std::int32_t>(value), nullptr);
    property->SetDefault(static_cast<std::int32_t>(defaultValue), nullptr);
    Finish(element, property, description, writeLevel);
}

void AddFloat(gum::Element& element, const Text& name, const Text& exType, Limits limits, double value,
              const Text& unit, const Text& description, unsigned writeLevel)
{
    AddNumber<gum::PropertyFloat32>(element, name, exType, limits, value, unit, description, writeLevel);
}

void AddMeter(gum::Element& element, const Text& name, const Text& exType, float value, const Text& unit,
              const Text& description)
{
    // The range is open downwards and ends at 0. The write level is fixed here rather than chosen
    // by the caller.
    AddNumber<gum::PropertyFloat32>(element, name, exType,
                                    Limits{-std::numeric_limits<double>::infinity(), 0.0}, value, unit,
                                    description, kWriteCommunication);
}

}  // namespace model::detail
