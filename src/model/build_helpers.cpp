#include "model/build_helpers.h"

namespace model::detail {

ElementPtr NewElement(const wxString& name, const wxString& exType, const wxString& description)
{
    ElementPtr element = std::make_shared<gum::Element>(name, exType);
    if (!description.empty())
        element->SetDescription(description, nullptr);
    return element;
}

ElementPtr AddElement(gum::Element& parent, const wxString& name, const wxString& exType,
                      const wxString& description)
{
    ElementPtr element = NewElement(name, exType, description);
    Insert(parent, element);
    return element;
}

ElementPtr AddTemplate(gum::Element& parent, ElementPtr (*builder)(const wxString&),
                       const wxString& templateName, const wxString& description)
{
    ElementPtr element = builder(templateName);
    if (!element)
        return element;
    element->SetDescription(description, nullptr);
    Insert(parent, element);
    return element;
}

void Insert(gum::Element& parent, const ElementPtr& child)
{
    parent.InsertElement(child, nullptr);
}

void Finish(gum::Element& element, const PropertyPtr& property, const wxString& description,
            unsigned writeLevel)
{
    if (!description.empty())
        property->SetDescription(description, nullptr);
    if (writeLevel != 0)
        property->SetWriteLevel(writeLevel, nullptr);
    element.InsertProperty(property, nullptr);
}

void AddBool(gum::Element& element, const wxString& name, bool value, const wxString& description,
             unsigned writeLevel, const wxString& exType)
{
    auto property = std::make_shared<gum::PropertyBool>(name, exType);
    property->SetValue(value, nullptr);
    property->SetDefault(value, nullptr);
    Finish(element, property, description, writeLevel);
}

void AddString(gum::Element& element, const wxString& name, const wxString& exType,
               const wxString& value, const wxString& defaultValue, const wxString& description,
               unsigned writeLevel)
{
    auto property = std::make_shared<gum::PropertyString>(name, exType, wxString());
    property->SetValue(value, nullptr);
    property->SetDefault(defaultValue, nullptr);
    Finish(element, property, description, writeLevel);
}

void AddEnum(gum::Element& element, const wxString& name, std::initializer_list<const char*> choices,
             int value, int defaultValue, const wxString& description, unsigned writeLevel)
{
    auto property = std::make_shared<gum::PropertyEnum>(name, wxString());
    for (const char* choice : choices)
        property->AddChoice(U(choice), nullptr);
    property->SetValue(static_cast<std::int32_t>(value), nullptr);
    property->SetDefault(static_cast<std::int32_t>(defaultValue), nullptr);
    Finish(element, property, description, writeLevel);
}

void AddFloat(gum::Element& element, const wxString& name, const wxString& exType, Limits limits,
              double value, const wxString& unit, const wxString& description, unsigned writeLevel)
{
    AddNumber<gum::PropertyFloat32>(element, name, exType, limits, value, unit, description,
                                    writeLevel);
}

void AddMeter(gum::Element& element, const wxString& name, const wxString& exType, float value,
              const wxString& unit, const wxString& description)
{
    AddNumber<gum::PropertyFloat32>(element, name, exType,
                                    Limits{-std::numeric_limits<double>::infinity(), 0.0}, value,
                                    unit, description, kWriteCommunication);
}

} // namespace model::detail
