// Interned names and the `$` variables.
//
// Every element name, property name and path component is stored once in a
// process-wide name table and handled as a reference to that single stored
// text, so names are copied and compared in constant time. The table lives
// for the whole process (it is never freed, so static names and paths stay
// valid and gum::Init/gum::Shutdown can be repeated); insertion is guarded by
// a mutex, reading a name's text needs no lock, so any thread may intern.
//
// A name whose text begins with "$" is a variable reference: the comparisons
// and resolution below replace it by its current value from the variable map
// (GUI thread only). A variable without a value stands for the empty name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <wx/string.h>

namespace gum {

namespace detail {
struct NameEntry {
    wxString text;
    bool variable = false;  // text begins with "$"
    bool wildcard = false;  // text is "*"
};
const NameEntry* EmptyEntry();
}  // namespace detail

class PathName {
public:
    // The empty name.
    PathName() : m_entry(detail::EmptyEntry()) {}

    // The stored text. Read it by reference or copy it; avoid the implicit
    // narrow conversions of wxString on shared names from several threads (they
    // cache their result inside the string).
    const wxString& Text() const { return m_entry->text; }
    bool IsVariable() const { return m_entry->variable; }
    // True for "*" itself (a variable holding "*" is not resolved here).
    bool IsWildcardText() const { return m_entry->wildcard; }

    // Identity: the same stored text. Variables are not resolved; use
    // gum::NamesEqual where a variable must stand for its value.
    friend bool operator==(PathName a, PathName b) { return a.m_entry == b.m_entry; }
    friend bool operator!=(PathName a, PathName b) { return a.m_entry != b.m_entry; }
    // A fixed total order of names for the life of the process (not
    // alphabetical), used to order paths in sets and maps.
    static bool IdentityLess(PathName a, PathName b)
    {
        return std::less<const detail::NameEntry*>()(a.m_entry, b.m_entry);
    }
    std::size_t Hash() const { return std::hash<const void*>()(m_entry); }

private:
    explicit PathName(const detail::NameEntry* entry) : m_entry(entry) {}
    friend PathName Intern(const wxString& text);
    friend bool FindName(const wxString& text, PathName& out);
    const detail::NameEntry* m_entry;
};

struct PathNameHash {
    std::size_t operator()(PathName n) const { return n.Hash(); }
};

// The name table. It is created on first use (safe during static
// initialisation) and only grows.
class NameTable {
public:
    // Creates the table if it does not exist yet.
    static void Create();
    // Inserts the text unless present and returns the stored name.
    static PathName Insert(const wxString& text);
    // Number of distinct texts interned so far.
    static std::size_t Size();
};

// Turns a text into a name. The text is stored unchanged (no trimming, no
// case folding).
PathName Intern(const wxString& text);
inline PathName Intern(const char* text)
{
    return Intern(wxString::FromUTF8(text));
}

// Finds an interned text without adding it: false when the text was never
// interned (then no object can carry that name). Use it for lookups of names
// that come from outside, so they do not grow the table.
bool FindName(const wxString& text, PathName& out);

PathName EmptyName();
PathName WildcardName();
// True when the name is the empty name itself (an unset variable is not).
inline bool IsEmptyName(PathName name)
{
    return name == EmptyName();
}

// The name itself, or the current value of a variable reference (one level
// deep; an unset variable gives the empty name).
PathName ResolveName(PathName name);
// Equal after resolving variables on both sides.
bool NamesEqual(PathName a, PathName b);
inline bool NamesDiffer(PathName a, PathName b)
{
    return !NamesEqual(a, b);
}
// The name, resolved, is "*".
inline bool IsWildcard(PathName name)
{
    return name.IsWildcardText() || (name.IsVariable() && ResolveName(name).IsWildcardText());
}

// The variable map (GUI thread only). gum::Tree::SetVariable stores through
// StoreVariable and then tells the proxies; StoreVariable itself tells nobody.
PathName LookupVariable(PathName variable);
bool StoreVariable(PathName variable, PathName value);  // always true
bool RemoveVariable(PathName variable);                 // true when one was erased
void ClearVariables();                                  // used by Init/Shutdown
// Increases whenever a variable is stored, removed or cleared, so that
// structures keyed by resolved names know when to refresh.
uint64_t VariablesGeneration();

// Index of a channel or band name, after resolving a variable: "Band 1" and
// "Out 1" give 0. A name that is not of that form (including "Band 0") gives
// kInvalidIndex.
constexpr int kInvalidIndex = -1;
int BandIndex(PathName name);
int OutputIndex(PathName name);

namespace detail {
// Removes white space (blank, tab, line feed, vertical tab, form feed,
// carriage return) at both ends.
wxString TrimWhite(const wxString& text);
// Length in UTF-16 code units.
std::size_t Utf16Length(const wxString& text);
}  // namespace detail

}  // namespace gum

template <>
struct std::hash<gum::PathName> {
    std::size_t operator()(gum::PathName n) const { return n.Hash(); }
};
