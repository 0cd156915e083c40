/*
 * Converts path groups between text and sets, and looks paths up in them. Parsing splits the text
 * into groups and these into paths; writing joins them again with variables resolved, so a text
 * read and written back no longer contains the variables. The searches over all groups rest on the
 * test for a single group.
 */
#include "gum/pathgroups.h"

namespace gum {

namespace {

// Splits like the toolkit's tokenizer for non-blank separators: empty pieces
// are kept while something other than a separator follows; a text made only
// of separators gives one empty piece; the empty text gives none.
std::vector<wxString> Split(const wxString& text, wxUniChar separator)
{
    std::vector<wxString> pieces;
    if (text.empty())
        return pieces;
    // Marks where splitting stops, so trailing separators add no pieces: "a,,b,," has its last
    // content at 3 and gives "a", "" and "b".
    std::size_t lastContent = wxString::npos;
    for (std::size_t i = 0; i < text.length(); ++i)
        if (text[i] != separator)
            lastContent = i;
    if (lastContent == wxString::npos)
        return {wxString()};
    std::size_t start = 0;
    while (start <= lastContent) {
        std::size_t end = text.find(separator, start);
        if (end == wxString::npos)
            end = text.length();
        pieces.push_back(text.Mid(start, end - start));
        start = end + 1;
    }
    return pieces;
}

bool SameMember(const Path& a, const Path& b)
{
    // The property is compared as stored, only the components after looking up variables; the
    // recursive flag is ignored.
    if (a.Size() != b.Size() || a.GetProperty() != b.GetProperty())
        return false;
    for (std::size_t i = 0; i < a.Size(); ++i)
        if (NamesDiffer(a.GetComponent(i), b.GetComponent(i)))
            return false;
    return true;
}

}  // namespace

void ParsePathGroups(PathGroups& groups, const wxString& text)
{
    groups.clear();
    for (const wxString& groupText : Split(text, ';')) {
        PathGroup group;
        // The set compares stored names, so a path written with a variable and the same path
        // written out stay two members. An empty piece becomes the root path and counts as a
        // member.
        for (const wxString& pathText : Split(groupText, ','))
            group.insert(Path(pathText, wxString()));
        if (group.size() >= 2)
            groups.push_back(std::move(group));
    }
}

wxString PathGroupsToString(const PathGroups& groups)
{
    wxString text;
    bool firstGroup = true;
    for (const PathGroup& group : groups) {
        if (group.empty())
            continue;
        if (!firstGroup)
            text += ';';
        firstGroup = false;
        bool firstPath = true;
        for (const Path& path : group) {
            if (!firstPath)
                text += ',';
            firstPath = false;
            text += path.ToResolvedString();
        }
    }
    return text;
}

bool IsInPathGroup(const PathGroups& groups, std::size_t index, const Path& path, Error* err)
{
    if (index >= groups.size()) {
        SetError(err, kInvalidParameter, wxS("no path group of that index"));
        return false;
    }
    const PathGroup& group = groups[index];
    // The ordered lookup by stored names is quick but misses equal paths spelled differently, so a
    // scan follows. Neither outcome touches err.
    if (group.count(path))
        return true;
    // Members or the path may be written with variables.
    for (const Path& member : group)
        if (SameMember(member, path))
            return true;
    return false;
}

bool IsInAnyPathGroup(const PathGroups& groups, const Path& path)
{
    return FindPathGroup(groups, path) >= 0;
}

int32_t FindPathGroup(const PathGroups& groups, const Path& path)
{
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (IsInPathGroup(groups, i, path))
            return static_cast<int32_t>(i);
    return -1;
}

}  // namespace gum
