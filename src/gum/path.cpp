/*
 * Builds, slices, prints and compares paths held as lists of interned names. Text enters through
 * the parsing constructor, and the const methods answer with copies, so shared constants stay as
 * they are. Matching, validation and resolution look variables up at the moment of the call;
 * ordering, equality and hashing use the stored names, so a path kept as a key stays findable when
 * a variable changes. The constants at the end are built from the same constructors and operator+.
 */
#include "gum/path.h"

#include "gum/object.h"

namespace gum {

Path::Path(PathName component)
{
    m_components.push_back(component);
}

Path::Path(const wxString& elementPath, const wxString& property, bool recursive)
    : m_property(Intern(detail::TrimWhite(property))),
      m_recursive(recursive)
{
    const wxString text = detail::TrimWhite(elementPath);
    const std::size_t n = text.length();
    // Later empty pieces are kept: "/A//B" gives A, an empty name and B. A trailing slash adds
    // nothing, since pos then equals n and the loop ends; "" and "/" both give the root.
    std::size_t pos = (n > 0 && text[0] == '/') ? 1 : 0;
    while (pos < n) {
        const std::size_t slash = text.find('/', pos);
        if (slash == wxString::npos) {
            m_components.push_back(Intern(text.Mid(pos)));
            break;
        }
        m_components.push_back(Intern(text.Mid(pos, slash - pos)));
        pos = slash + 1;
    }
}

Path& Path::operator+=(const Path& other)
{
    // Inserting a container's own range into itself would read through iterators that the
    // insertion invalidates, so appending a path to itself goes through a copy.
    if (&other == this) {
        const Components copy = m_components;
        m_components.insert(m_components.end(), copy.begin(), copy.end());
    } else {
        m_components.insert(m_components.end(), other.m_components.begin(), other.m_components.end());
        // The left property is lost even when the right one is empty: "A:P" += "B" gives "A/B:".
        m_property = other.m_property;
        m_recursive = other.m_recursive;
    }
    return *this;
}

Path Path::operator+(const Path& other) const
{
    Path result(*this);
    result += other;
    return result;
}

void Path::RemoveLast()
{
    if (!m_components.empty())
        m_components.pop_back();
}

PathName Path::GetLast() const
{
    return m_components.empty() ? EmptyName() : m_components.back();
}

Path Path::SubPath(std::size_t first, int count) const
{
    Path result;
    const std::size_t n = m_components.size();
    if (n == 0 || first >= n)
        return result;
    if (count < -1)
        return result;
    std::size_t end = n;
    if (count != -1) {
        // A range past the end isn't cut short: of four components, first 1 and count 2 give the
        // second and third, but count 4 gives the root.
        if (first + static_cast<std::size_t>(count) > n)
            return result;
        end = first + static_cast<std::size_t>(count);
    }
    result.m_components.assign(m_components.begin() + first, m_components.begin() + end);
    return result;
}

Path Path::WithoutLast() const
{
    Path result(*this);
    result.RemoveLast();
    return result;
}

Path Path::Resolved() const
{
    Path result(*this);
    for (PathName& c : result.m_components)
        c = ResolveName(c);
    result.m_property = ResolveName(m_property);
    return result;
}

Path Path::ElementPath() const
{
    Path result(*this);
    result.m_property = EmptyName();
    return result;
}

Path Path::WithProperty(PathName property) const
{
    Path result(*this);
    result.m_property = property;
    return result;
}

wxString Path::ToString() const
{
    wxString s;
    if (m_components.empty()) {
        s = wxS("<empty>");
    } else {
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            if (i)
                s += '/';
            s += m_components[i].Text();
        }
    }
    s += ':';
    s += m_property.Text();
    return s;
}

wxString Path::ToResolvedString() const
{
    wxString s;
    for (PathName c : m_components) {
        s += '/';
        s += ResolveName(c).Text();
    }
    return s;
}

wxString Path::SubPathToString(std::size_t first, int count) const
{
    return SubPath(first, count).WithProperty(m_property).ToString();
}

bool Path::Matches(const Path& other) const
{
    const Path* shorter = this;
    const Path* longer = &other;
    if (shorter->Size() > longer->Size())
        std::swap(shorter, longer);
    const std::size_t n = shorter->Size();
    if (n != longer->Size()) {
        // Only the shorter path can bridge a difference in length, and then just its own n
        // components are compared: a recursive "*" matches Local/Temp. The root has no last
        // component to be a wildcard, so it never matches a longer path.
        if (n == 0 || !shorter->m_recursive || !IsWildcard(shorter->m_components.back()))
            return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const PathName a = shorter->m_components[i];
        const PathName b = longer->m_components[i];
        if (NamesDiffer(a, b) && !IsWildcard(a) && !IsWildcard(b))
            return false;
    }
    return NamesEqual(m_property, other.m_property) || IsWildcard(m_property) || IsWildcard(other.m_property);
}

bool Path::HasWildcard() const
{
    for (PathName c : m_components)
        if (IsWildcard(c))
            return true;
    return IsWildcard(m_property);
}

bool Path::IsValid(Error* err) const
{
    bool valid = true;
    const std::size_t n = m_components.size();
    for (std::size_t i = 0; i < n && valid; ++i) {
        const PathName c = m_components[i];
        if (IsWildcard(c))
            valid = i + 1 == n;
        else
            valid = Object::IsNameValid(ResolveName(c).Text());
    }
    if (valid && !IsEmptyName(m_property) && !IsWildcard(m_property))
        valid = Object::IsNameValid(ResolveName(m_property).Text());
    if (valid)
        SetError(err, kSuccess, wxS("valid path"));
    else
        SetError(err, kInvalidPath, wxS("invalid path"));
    return valid;
}

bool Path::operator<(const Path& other) const
{
    const std::size_t n = m_components.size();
    // Two paths that differ only in the recursive flag are equivalent here, so a set keeps one of
    // them, although operator== tells them apart.
    if (n != other.m_components.size())
        return n < other.m_components.size();
    for (std::size_t i = 0; i < n; ++i) {
        const PathName a = m_components[i];
        const PathName b = other.m_components[i];
        if (a != b)
            return PathName::IdentityLess(a, b);
    }
    return PathName::IdentityLess(m_property, other.m_property);
}

bool Path::operator==(const Path& other) const
{
    return m_recursive == other.m_recursive && m_property == other.m_property &&
           m_components.size() == other.m_components.size() &&
           std::equal(m_components.begin(), m_components.end(), other.m_components.begin());
}

std::size_t Path::Hash() const
{
    // The flag is mixed in because operator== compares it. Multiplying before each XOR makes the
    // result depend on the order of the components.
    std::size_t h = m_property.Hash() ^ (m_recursive ? 0x9e3779b97f4a7c15ULL : 0);
    for (PathName c : m_components)
        h = h * 1099511628211ULL ^ c.Hash();
    return h;
}

// Built before the static objects of other units (see GUM_EARLY_INIT).
GUM_EARLY_INIT const Path RootPath;
GUM_EARLY_INIT const Path GlobalPath(wxS("/Global"));
GUM_EARLY_INIT const Path ProjectPath(wxS("/Global/Project"));
GUM_EARLY_INIT const Path UsersPath(wxS("/Global/Project/Users"));
GUM_EARLY_INIT const Path DevicesPath(wxS("/Global/Project/Devices"));
GUM_EARLY_INIT const Path GangsPath(wxS("/Global/Project/Gangs"));
GUM_EARLY_INIT const Path LocalPath(wxS("/Local"));
GUM_EARLY_INIT const Path PreferencesPath(wxS("/Local/Preferences"));
GUM_EARLY_INIT const Path TempPath(wxS("/Local/Temp"));
GUM_EARLY_INIT const Path TempClipboardPath(wxS("/Local/Temp/Clipboard"));
GUM_EARLY_INIT const Path AnyElementPath(wxS("*"), wxS(""), true);
GUM_EARLY_INIT const Path AnyDevicePath(wxS("/Global/Project/Devices/*"));
// operator+ takes property and flag from its right operand, so both must be given there. The
// variable stays unresolved, so each match uses its current value.
GUM_EARLY_INIT const Path SelectedDeviceTreePath =
    Path(wxS("/Global/Project/Devices")) + Path(wxS("$SELECTED_DEVICE/*"), wxS("*"), true);
GUM_EARLY_INIT const Path AnyDevicePresetsPath =
    Path(wxS("/Global/Project/Devices")) + Path(wxS("*/Presets/*"), wxS("*"), true);
GUM_EARLY_INIT const Path AnyDeviceNetworkPath =
    Path(wxS("/Global/Project/Devices")) + Path(wxS("*/Settings/Network"), wxS("*"), true);

}  // namespace gum
