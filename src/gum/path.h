// Paths into the object tree.
//
// A path is a list of interned element names from the root downwards, a
// property name (the empty name for an element path) and a recursive flag.
// "*" is the wildcard: it matches any one component or property name, and as
// the last component of a recursive path any number of further components.
// Components and the property may be `$` variables; they are looked up when
// paths are matched, resolved or validated, never when they are built or
// ordered.
#pragma once

#include <boost/container/small_vector.hpp>
#include <wx/string.h>

#include "gum/error.h"
#include "gum/name.h"

// Static objects of the object model are built before those of other units,
// so constants elsewhere may be built from them during static start-up.
#if defined(__GNUC__) || defined(__clang__)
#define GUM_EARLY_INIT __attribute__((init_priority(200)))
#else
#define GUM_EARLY_INIT
#endif

namespace gum {

class Path {
public:
    using Components = boost::container::small_vector<PathName, 8>;

    // The root path: no components, empty property, not recursive.
    Path() = default;
    // One component.
    explicit Path(PathName component);
    // Parses an element path text ("/" separated, one optional leading "/",
    // white space trimmed at both ends) and a property text (trimmed).
    Path(const wxString& elementPath, const wxString& property = wxString(), bool recursive = false);

    // Appends the other path's components and takes over its property and
    // recursive flag.
    Path& operator+=(const Path& other);
    Path operator+(const Path& other) const;

    void Append(PathName component) { m_components.push_back(component); }
    // Formats one component printf-style, interns it and appends it.
    template <typename... Args>
    Path& AppendFormat(const wxFormatString& format, Args... args)
    {
        Append(Intern(wxString::Format(format, args...)));
        return *this;
    }
    void RemoveLast();

    const Components& GetComponents() const { return m_components; }
    std::size_t Size() const { return m_components.size(); }
    bool IsRoot() const { return m_components.empty(); }
    PathName GetComponent(std::size_t i) const { return m_components[i]; }
    PathName GetProperty() const { return m_property; }
    void SetProperty(PathName property) { m_property = property; }
    // True for an element path (empty property name, not resolved).
    bool IsElementPath() const { return IsEmptyName(m_property); }
    bool IsRecursive() const { return m_recursive; }
    void SetRecursive(bool recursive) { m_recursive = recursive; }

    // The last component, or the empty name for the root.
    PathName GetLast() const;
    // Components [first, first + count) (count -1: to the end) without property
    // or flag; the root path when the range does not fit.
    Path SubPath(std::size_t first, int count = -1) const;
    Path WithoutLast() const;
    // A copy whose components and property are resolved.
    Path Resolved() const;
    // This path as an element path (empty property).
    Path ElementPath() const;
    // A property path below this element path.
    Path WithProperty(PathName property) const;

    // "A/B:Prop" as stored, "<empty>:Prop" for the root.
    wxString ToString() const;
    // "/A/B" resolved, without property; empty for the root.
    wxString ToResolvedString() const;
    wxString SubPathToString(std::size_t first, int count = -1) const;

    // Matching with wildcards and variables (symmetric).
    bool Matches(const Path& other) const;
    bool DiffersFrom(const Path& other) const { return !Matches(other); }
    bool HasWildcard() const;
    // A wildcard only in the last position, every other component and the
    // property a valid name after resolution; 410 "invalid path" otherwise.
    bool IsValid(Error* err = nullptr) const;

    // Ordering of sets and maps: fewer components first, then components and
    // property by name identity, unresolved, so the order of stored keys never
    // changes when a variable does. The recursive flag plays no part.
    bool operator<(const Path& other) const;
    // The same components, property and flag (identity, unresolved).
    bool operator==(const Path& other) const;
    bool operator!=(const Path& other) const { return !(*this == other); }
    std::size_t Hash() const;

private:
    Components m_components;
    PathName m_property;
    bool m_recursive = false;
};

struct PathHash {
    std::size_t operator()(const Path& p) const { return p.Hash(); }
};

// Root path constants.
extern const Path RootPath;                // the root
extern const Path GlobalPath;              // /Global
extern const Path ProjectPath;             // /Global/Project
extern const Path UsersPath;               // /Global/Project/Users
extern const Path DevicesPath;             // /Global/Project/Devices
extern const Path GangsPath;               // /Global/Project/Gangs
extern const Path LocalPath;               // /Local
extern const Path PreferencesPath;         // /Local/Preferences
extern const Path TempPath;                // /Local/Temp
extern const Path TempClipboardPath;       // /Local/Temp/Clipboard
extern const Path AnyElementPath;          // "*", recursive
extern const Path AnyDevicePath;           // /Global/Project/Devices/*
extern const Path SelectedDeviceTreePath;  // Devices/$SELECTED_DEVICE/*:*, recursive
extern const Path AnyDevicePresetsPath;    // Devices/*/Presets/*:*, recursive
extern const Path AnyDeviceNetworkPath;    // Devices/*/Settings/Network:*, recursive

}  // namespace gum

template <>
struct std::hash<gum::Path> {
    std::size_t operator()(const gum::Path& p) const { return p.Hash(); }
};
