/*
 * Manages an object's name, extended type, description and access levels. Bad text is handled in
 * two ways: the constructor has no error parameter, so it repairs names and extended types, while
 * the setters refuse them and leave the field as it was. Lengths count UTF-16 units, independent
 * of the width of wchar_t. Names end up interned, the other texts as SharedText.
 */
#include "gum/object.h"

namespace gum {
namespace {

bool IsForbidden(wxUniChar c)
{
    return c == '/' || c == '\\' || c == '?' || c == '*' || c == '$';
}

bool HasForbidden(const wxString& text)
{
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
        if (IsForbidden(*it))
            return true;
    return false;
}

// Keeps the longest prefix of at most `limit` UTF-16 code units.
wxString CutTo(const wxString& text, std::size_t limit)
{
    // Units are compared with the limit, but Left counts string elements, so both are tracked.
    // With a 32-bit wchar_t and a limit of 3, two characters above 0xFFFF make 4 units; the second
    // is dropped whole.
    std::size_t units = 0, chars = 0;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it, ++chars) {
        units += (*it).GetValue() > 0xFFFF ? 2 : 1;
        if (units > limit)
            return text.Left(chars);
    }
    return text;
}

// Repairs a name or extended type given to the constructor. The dollar sign
// is replaced as well, so that a name from outside never becomes a variable
// reference.
wxString Sanitise(const wxString& text, std::size_t limit)
{
    // Trimming comes first so that leading blanks do not use up the limit. The replacement is one
    // for one, so it cannot lengthen the text again: "a/b" becomes "a_b".
    wxString s = CutTo(detail::TrimWhite(text), limit);
    for (wxString::iterator it = s.begin(); it != s.end(); ++it)
        if (IsForbidden(*it))
            *it = '_';
    return s;
}

bool IsTrimmedChar(wchar_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool NeedsTrim(const wxString& text)
{
    // The empty test must come first, because length() - 1 would wrap around for an empty text.
    return !text.empty() &&
           (IsTrimmedChar(text.wx_str()[0]) || IsTrimmedChar(text.wx_str()[text.length() - 1]));
}

// True when Sanitise would give the text back unchanged (the usual case:
// names and extended types written by the program itself), so it can be
// stored without making a repaired copy first.
bool IsSane(const wxString& text, std::size_t limit)
{
    // These tests mirror Sanitise: trimming, forbidden characters, length. A repair added there
    // needs its test here, or texts that need it would be stored unrepaired.
    if (NeedsTrim(text))
        return false;
    const wchar_t* p = text.wx_str();
    std::size_t units = 0;
    for (std::size_t i = 0, n = text.length(); i < n; ++i) {
        if (IsForbidden(p[i]))
            return false;
        units += static_cast<uint32_t>(p[i]) > 0xFFFF ? 2 : 1;
    }
    return units <= limit;
}

PathName RepairedName(const wxString& name)
{
    // An empty name counts as sane and is interned as the empty name, although SetName refuses
    // one.
    return IsSane(name, kMaxNameLength) ? Intern(name) : Intern(Sanitise(name, kMaxNameLength));
}

SharedText RepairedExType(const wxString& exType)
{
    if (exType.empty())
        return SharedText();
    return SharedText(IsSane(exType, kMaxExTypeLength) ? exType : Sanitise(exType, kMaxExTypeLength));
}

const char* const kLevelNames[] = {
    "Guest", "User", "Power user", "Administrator", "Preset owner", "GUI", "Communication", "Internal",
};

}  // namespace

wxString GetLevelName(uint32_t level)
{
    // Guards the table's eight entries; level 8 gives "Level 8".
    if (level < 8)
        return wxString::FromUTF8(kLevelNames[level]);
    return wxString::Format(wxS("Level %u"), level);
}

Object::Object(int32_t kind, const wxString& name, const wxString& exType, uint32_t readLevel,
               uint32_t writeLevel)
    : m_name(RepairedName(name)),
      m_exType(RepairedExType(exType)),
      m_kind(kind),
      m_readLevel(readLevel),
      m_writeLevel(writeLevel)
{}

Object::~Object() = default;

bool Object::IsNameValid(const wxString& name, Error* err)
{
    // The text is judged as given, so a single blank passes; SetName trims first and then refuses
    // it as too short.
    const std::size_t len = detail::Utf16Length(name);
    if (len == 0) {
        SetError(err, kInvalidName, wxS("the name is too short"));
        return false;
    }
    if (len > kMaxNameLength) {
        SetError(err, kInvalidName, wxS("the name is too long"));
        return false;
    }
    if (HasForbidden(name)) {
        SetError(err, kInvalidName, wxS("the name contains forbidden characters"));
        return false;
    }
    SetError(err, kSuccess, wxS("the name is valid"));
    return true;
}

bool Object::IsExTypeValid(const wxString& exType, Error* err)
{
    if (detail::Utf16Length(exType) > kMaxExTypeLength) {
        SetError(err, kTextTooLong, wxS("extended type too long"));
        return false;
    }
    if (HasForbidden(exType)) {
        SetError(err, kInvalidName, wxS("the extended type contains forbidden characters"));
        return false;
    }
    SetError(err, kSuccess, wxS("extended type valid"));
    return true;
}

bool Object::IsDescriptionValid(const wxString& description, Error* err)
{
    if (detail::Utf16Length(description) > kMaxDescriptionLength) {
        SetError(err, kTextTooLong, wxS("description too long"));
        return false;
    }
    SetError(err, kSuccess, wxS("description valid"));
    return true;
}

bool Object::SetName(const wxString& name, Error* err)
{
    const wxString trimmed = detail::TrimWhite(name);
    if (!IsNameValid(trimmed, err))
        return false;
    // Only the object's own name changes. A NamedList that holds it files it under a separate copy
    // of the name, which must be changed through NamedList::Rename for the object to be found
    // under the new one.
    m_name = Intern(trimmed);
    SetError(err, kSuccess, wxS("name successfully modified"));
    return true;
}

bool Object::SetExType(const wxString& exType, Error* err)
{
    const wxString trimmed = detail::TrimWhite(exType);
    if (!IsExTypeValid(trimmed, err))
        return false;
    m_exType = SharedText(trimmed);
    SetError(err, kSuccess, wxS("extended type successfully modified"));
    return true;
}

bool Object::SetDescription(const wxString& description, Error* err)
{
    // Only text with white space at an end is trimmed into a new string; otherwise `text` refers
    // to the caller's. Forbidden characters are not checked, so a description may contain them.
    const bool trim = NeedsTrim(description);
    const wxString trimmed = trim ? detail::TrimWhite(description) : wxString();
    const wxString& text = trim ? trimmed : description;
    if (detail::Utf16Length(text) > kMaxDescriptionLength) {
        SetError(err, kTextTooLong, wxS("description too long"));
        return false;
    }
    m_description = SharedText(text);
    SetError(err, kSuccess, wxS("description successfully modified"));
    return true;
}

namespace {
bool SetLevel(uint32_t& field, uint32_t level, Error* err)
{
    // Equality is tested before the range, so setting the current level again returns false with
    // ValueUnchanged, whatever that level is. kLevelAboveAll itself is still accepted.
    if (level == field) {
        SetError(err, Error::ValueUnchanged);
        return false;
    }
    if (level > kLevelAboveAll) {
        SetError(err, kInvalidParameter, wxS("invalid access right level"));
        return false;
    }
    field = level;
    SetError(err, kSuccess, wxS("access rights successfully modified"));
    return true;
}
}  // namespace

bool Object::SetReadLevel(uint32_t level, Error* err)
{
    return SetLevel(m_readLevel, level, err);
}
bool Object::SetWriteLevel(uint32_t level, Error* err)
{
    return SetLevel(m_writeLevel, level, err);
}

wxString ObjectKindName(int32_t kind)
{
    switch (kind) {
    case kElementKind: return wxS("Element");
    case kPropertyKind: return wxS("Property");
    default: return wxS("Unknown");
    }
}

}  // namespace gum
