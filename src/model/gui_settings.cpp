/*
 * Creates the /Local/GUI properties with their starting values. BuildGuiSettings goes from the
 * general settings to the Bode options and then to the three graph groups, making each element
 * before the properties that belong to it. The small helpers add a property by type, fill in value
 * and default, and then describe it. Writes go through the caller's proxy and are subject to its
 * access level.
 */
#include "model/gui_settings.h"

#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/proxy.h"
#include "gum/tree.h"
#include "gum/types.h"

#include <cstdint>
#include <initializer_list>

namespace {

// Sets one field of the property through the access check and tells the
// other proxies when it changed.
template <typename T>
void Set(gum::Proxy& proxy, const gum::Path& path, gum::PropertySetter<T> setter, const T& value)
{
    gum::GuardedSet<T>(gum::Tree::Get(), proxy.GetLevel(), &proxy, path, setter, value);
}

// The property has to exist before its fields can be set. Value and default get the same state,
// through two separate guarded writes.
void AddBool(gum::Proxy& proxy, const gum::Path& path, bool value, const wxString& description)
{
    proxy.AddProperty(path, gum::kTypeBool);
    Set<bool>(proxy, path, &gum::Property::SetValue, value);
    Set<bool>(proxy, path, &gum::Property::SetDefault, value);
    proxy.SetPropertyDescription(path, description);
}

void AddEnum(gum::Proxy& proxy, const gum::Path& path, std::initializer_list<const char*> choices,
             int32_t index, const wxString& description)
{
    proxy.AddProperty(path, gum::kTypeEnum);
    // The choices go in before the index that selects one of them. The index counts from 0: in
    // {"Live", "Design"}, 0 is "Live".
    for (const char* choice : choices)
        proxy.AddPropertyChoice(path, wxString::FromUTF8(choice));
    Set<int32_t>(proxy, path, &gum::Property::SetValue, index);
    Set<int32_t>(proxy, path, &gum::Property::SetDefault, index);
    proxy.SetPropertyDescription(path, description);
}

// "Current function" is an 8-bit integer limited to the dashboard's pages;
// its limits and value go in together and notify once.
void AddCurrentFunction(gum::Proxy& proxy)
{
    const gum::Path& path = PathGuiCurrentFunction;
    proxy.AddProperty(path, gum::kTypeInt8);
    gum::Tree* tree = gum::Tree::Get();
    // Without a tree there is no property either, so the block below is skipped and tree is not
    // dereferenced there.
    const gum::PropertyPtr property = tree ? tree->GetProperty(path) : nullptr;
    // The setters are called directly on the property here, so the level check that Set leaves to
    // GuardedSet is made by hand.
    if (property && proxy.GetLevel() >= static_cast<int32_t>(property->GetWriteLevel())) {
        bool changed = false;
        // The limits come first, so that 8 is set within 0 to 22. The |= operator does not
        // short-circuit: all four setters run even after one has reported a change.
        changed |= property->SetMin(int32_t{0});
        changed |= property->SetMax(int32_t{22});
        changed |= property->SetValue(int32_t{8});
        changed |= property->SetDefault(int32_t{8});
        if (changed)
            tree->Notify(&proxy, path);
    }
    proxy.SetPropertyDescription(path, "Currently selected function");
}

enum Group { kIn, kXover, kOut };

// Adds one plot's options. The groups share most of them; they differ in the magnitude ranges, the
// gain description and one extra curve switch, GEQ for kIn and X-over for kOut, while kXover has
// neither.
void AddGraphGroup(gum::Proxy& proxy, const gum::Path& element, Group group)
{
    proxy.AddElement(element, wxString());
    gum::Path path = element;
    // Puts the next property name into the one local path and returns a reference to it, so a
    // result holds only until the next call. Working on a copy keeps the shared constant
    // unchanged.
    auto at = [&](const char* name) -> const gum::Path& {
        path.SetProperty(gum::Intern(wxString::FromUTF8(name)));
        return path;
    };
    AddBool(proxy, at("Magnitude"), true, "Show/hide the magnitude curve");
    // Index 2 means "-48 to +6dB" in this list but "-36 to +18dB" in the other, so changing a list
    // may also require a new index.
    if (group == kXover)
        AddEnum(proxy, at("Magnitude range"), {"-12 to +6dB", "-24 to +6dB", "-48 to +6dB", "-120 to +10dB"},
                2, "Magnitude curve range");
    else
        AddEnum(proxy, at("Magnitude range"), {"-6 to +6dB", "-18 to +18dB", "-36 to +18dB"}, 2,
                "Magnitude curve range");
    AddBool(proxy, at("Phase"), false, "Show/hide the phase curve");
    AddBool(proxy, at("Phase unwrapped"), true, "Show unwrapped phase");
    AddBool(proxy, at("Group delay"), false, "Show/hide the group delay curve");
    AddEnum(proxy, at("Group delay range"), {"-5 to 30ms", "0 to 100ms", "0 to 500ms"}, 0,
            "Group delay curve range");
    AddBool(proxy, at("Group delay expand"), true,
            "Use non-linear y-scale which expands group delay in high frequencies");
    AddBool(proxy, at("Gain"), false,
            group == kIn ? "Translate plot with input gain" : "Translate plot with output gain");
    if (group == kIn)
        AddBool(proxy, at("GEQ"), true, "Show/hide GEQ curve");
    if (group == kOut)
        AddBool(proxy, at("X-over"), true, "Show/hide X-over curve");
}

}  // namespace

namespace model {

const gum::Path& GuiExpertPath()
{
    // Built on the first call, so it does not depend on the order of static initialisation as a
    // namespace-scope path would.
    static const gum::Path path(wxS("/Local/GUI"), wxS("Expert"));
    return path;
}

void BuildGuiSettings(gum::Proxy& proxy)
{
    // The tree makes /Local/GUI itself; this only makes sure of it.
    proxy.AddElement(PathGuiMode.ElementPath(), wxString());

    AddEnum(proxy, PathGuiMode, {"Live", "Design"}, 0, "Live/design mode");
    AddCurrentFunction(proxy);
    AddBool(proxy, GuiExpertPath(), false, "Enable/disable the expert mode");

    // ElementPath drops the property and leaves /Local/GUI/Bode, the parent of the three graph
    // groups added last.
    proxy.AddElement(PathBodeMagnitudeLock.ElementPath(), wxString());
    AddBool(proxy, PathBodeMagnitudeLock, false, "Prevent magnitude modification");
    AddBool(proxy, PathBodeFrequencyLock, false, "Prevent frequency modification");
    AddBool(proxy, PathBodeQLock, false, "Prevent Q factor modification");
    AddBool(proxy, PathBodeBandwidthMode, false, "Bandwidth mode");
    AddBool(proxy, PathBodeViewPanel, false, "Show/hide view panel");
    AddBool(proxy, PathBodeViewGroupsPanel, false, "Show/hide view groups panel");
    AddBool(proxy, PathBodeAnalyserPanel, false, "Show/hide RTA panel");

    AddGraphGroup(proxy, PathBodeIn, kIn);
    AddGraphGroup(proxy, PathBodeXover, kXover);
    AddGraphGroup(proxy, PathBodeOut, kOut);
}

}  // namespace model
