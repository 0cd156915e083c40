/*
 * Interns texts in one process-wide pool and resolves variables through a separate map from name
 * to name. A PathName is a pointer to a pool entry, so equal texts mean equal pointers, and
 * Classify sets the entry's flags once, when it is stored. Changes to the map go through the
 * store, remove and clear functions, which advance a generation counter so that dependent
 * structures can tell when their resolved names are stale.
 */
#include "gum/name.h"

#include <unordered_map>

#include "gum/intern_pool.h"

namespace gum {
namespace {

using Table = detail::InternPool<detail::NameEntry>;

// Marks a newly stored name by what its text is.
void Classify(detail::NameEntry& e)
{
    e.variable = !e.text.empty() && e.text[0] == '$';
    e.wildcard = e.text == wxS("*");
}

// Created on first use, also during static initialisation, and deliberately
// never destroyed: names must stay valid in static destructors at exit.
Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

// Variables: GUI thread only.
std::unordered_map<PathName, PathName, PathNameHash>& Variables()
{
    static auto* map = new std::unordered_map<PathName, PathName, PathNameHash>;
    return *map;
}

}  // namespace

namespace detail {
const NameEntry* EmptyEntry()
{
    // Kept in a static so that default-constructing a PathName takes the pool's mutex only the
    // first time.
    static const NameEntry* empty = TheTable().Insert(wxString(), Classify);
    return empty;
}
}  // namespace detail

void NameTable::Create()
{
    (void)TheTable();
}

PathName NameTable::Insert(const wxString& text)
{
    return Intern(text);
}

std::size_t NameTable::Size()
{
    return TheTable().Size();
}

PathName Intern(const wxString& text)
{
    return PathName(TheTable().Insert(text, Classify));
}

bool FindName(const wxString& text, PathName& out)
{
    const detail::NameEntry* e = TheTable().Find(text);
    if (!e)
        return false;
    out = PathName(e);
    return true;
}

PathName EmptyName()
{
    return PathName();
}

PathName WildcardName()
{
    static const PathName wildcard = Intern(wxS("*"));
    return wildcard;
}

PathName ResolveName(PathName name)
{
    // If $a holds $b, the result is $b itself, not the value of $b.
    return name.IsVariable() ? LookupVariable(name) : name;
}

bool NamesEqual(PathName a, PathName b)
{
    if (a == b)
        return true;
    // Two distinct entries without variables must differ in text, so plain names never touch the
    // GUI-thread map.
    if (!a.IsVariable() && !b.IsVariable())
        return false;
    // Two unset variables both resolve to the empty name and therefore compare equal.
    return ResolveName(a) == ResolveName(b);
}

PathName LookupVariable(PathName variable)
{
    auto& map = Variables();
    auto it = map.find(variable);
    return it == map.end() ? EmptyName() : it->second;
}

namespace {
uint64_t g_variablesGeneration = 0;
}

uint64_t VariablesGeneration()
{
    return g_variablesGeneration;
}

bool StoreVariable(PathName variable, PathName value)
{
    Variables()[variable] = value;
    ++g_variablesGeneration;
    return true;
}

bool RemoveVariable(PathName variable)
{
    // Advances even when nothing is erased, which costs dependents at most a needless refresh.
    ++g_variablesGeneration;
    return Variables().erase(variable) > 0;
}

void ClearVariables()
{
    Variables().clear();
    ++g_variablesGeneration;
}

namespace {
// Parses the text after `prefix` as a positive decimal number without sign
// or blanks; 0 when it is not one.
unsigned long PositiveSuffix(const wxString& text, const wxString& prefix)
{
    if (text.length() <= prefix.length() || !text.StartsWith(prefix))
        return 0;
    unsigned long value = 0;
    for (std::size_t i = prefix.length(); i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c.GetValue() - '0');
        if (value > 0x7fffffffUL)
            return 0;
    }
    return value;
}
}  // namespace

int BandIndex(PathName name)
{
    const unsigned long n = PositiveSuffix(ResolveName(name).Text(), wxS("Band "));
    // Names count from 1 and indexes from 0: "Band 12" gives 11. The parser's 0 stands for every
    // refused text, and its upper limit keeps n - 1 within int.
    return n == 0 ? kInvalidIndex : static_cast<int>(n - 1);
}

int OutputIndex(PathName name)
{
    const unsigned long n = PositiveSuffix(ResolveName(name).Text(), wxS("Out "));
    return n == 0 ? kInvalidIndex : static_cast<int>(n - 1);
}

namespace detail {

namespace {
bool IsTrimmed(wxUniChar c)
{
    const auto v = c.GetValue();
    return v == ' ' || v == '\t' || v == '\n' || v == '\v' || v == '\f' || v == '\r';
}
}  // namespace

wxString TrimWhite(const wxString& text)
{
    std::size_t begin = 0, end = text.length();
    while (begin < end && IsTrimmed(text[begin]))
        ++begin;
    while (end > begin && IsTrimmed(text[end - 1]))
        --end;
    if (begin == 0 && end == text.length())
        return text;
    return text.Mid(begin, end - begin);
}

std::size_t Utf16Length(const wxString& text)
{
    std::size_t n = 0;
    // A 16-bit wchar_t already stores such a character as two elements, counted once each; a
    // 32-bit one stores a single element, counted as two. Both give the same length.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        n += (*it).GetValue() > 0xFFFF ? 2 : 1;
    return n;
}

}  // namespace detail
}  // namespace gum
