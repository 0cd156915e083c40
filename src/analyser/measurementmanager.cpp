/*
 * Turns a lists text into groups with their measurements, and keeps a selected group and, within
 * each group, a selected measurement as indexes where -1 means none. Update goes from the text to
 * the tree: it reads the names selected so far, parses, then writes the lists and the selection.
 * The two change handlers go the other way, from a name written in the tree to an index, and write
 * the outcome back, so a name that is not in the lists comes back empty.
 */
#include "analyser/measurementmanager.h"

#include "analyser/analyser.h"
#include "model/gui_paths.h"

#include "gum/guarded.h"
#include "gum/name.h"
#include "gum/tree.h"

#include <wx/tokenzr.h>

namespace analyser {

namespace {

const wxString kProgramName = wxS("Sorvani-Desk");

// Gives the first match, so of two equal names the later one is never found by name.
int IndexOf(const std::vector<wxString>& names, const wxString& name)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

wxString Join(const std::vector<wxString>& names)
{
    wxString out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            out += wxS('\n');
        out += names[i];
    }
    return out;
}

}  // namespace

// The subscriptions are made before the properties exist: SmaartAnalyser constructs this object in
// its own constructor, and its BuildTree adds the properties later, from Init.
MeasurementManager::MeasurementManager(const gum::Path& folder)
    : m_groupNamesPath(folder.WithProperty(gum::Intern(wxS("Group names")))),
      m_measurementNamesPath(folder.WithProperty(gum::Intern(wxS("Measurement names")))),
      m_selectedGroupPath(folder.WithProperty(gum::Intern(wxS("Selected group")))),
      m_selectedMeasurementPath(folder.WithProperty(gum::Intern(wxS("Selected measurement"))))
{
    SetLevel(gum::kLevelGui);
    Subscribe(m_selectedGroupPath, {[this](const gum::Path&) { OnSelectedGroupChanged(); }, {}});
    Subscribe(m_selectedMeasurementPath, {[this](const gum::Path&) { OnSelectedMeasurementChanged(); }, {}});
}

wxString MeasurementManager::Read(const gum::Path& path) const
{
    wxString value;
    if (!gum::GuardedGet(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, value))
        return wxString();
    return value;
}

void MeasurementManager::Write(const gum::Path& path, const wxString& value)
{
    gum::GuardedSet<wxString>(gum::Tree::Get(), GetLevel(), this, path, &gum::Property::SetValue, value);
}

wxString MeasurementManager::SelectedGroupName() const
{
    return m_selected >= 0 ? m_groups[m_selected].name : wxString();
}

wxString MeasurementManager::SelectedMeasurementName() const
{
    if (m_selected < 0)
        return wxString();
    const Group& g = m_groups[m_selected];
    return g.selected >= 0 ? g.measurements[g.selected] : wxString();
}

bool MeasurementManager::HasSelection() const
{
    return m_selected >= 0 && m_groups[m_selected].selected >= 0;
}

wxString MeasurementManager::MeasurementNames() const
{
    return m_selected >= 0 ? Join(m_groups[m_selected].measurements) : wxString();
}

void MeasurementManager::Update(const wxString& lists)
{
    // Both names are read before the writes below replace them; they are how ParseLists learns of
    // the earlier choice.
    const wxString previousGroup = Read(m_selectedGroupPath);
    const wxString previousMeasurement = Read(m_selectedMeasurementPath);
    ParseLists(lists, previousGroup, previousMeasurement);
    std::vector<wxString> names;
    for (const Group& g : m_groups)
        names.push_back(g.name);
    Write(m_groupNamesPath, Join(names));
    Write(m_measurementNamesPath, MeasurementNames());
    Write(m_selectedGroupPath, SelectedGroupName());
    Write(m_selectedMeasurementPath, SelectedMeasurementName());
}

void MeasurementManager::ParseLists(const wxString& lists, const wxString& previousGroup,
                                    const wxString& previousMeasurement)
{
    // m_parsedOnce lets a first text that is empty through, as m_lastText starts out empty too.
    // After this early return the groups and the selection stand, and Update writes them again.
    if (m_parsedOnce && lists == m_lastText)
        return;
    m_parsedOnce = true;
    m_lastText = lists;
    m_groups.clear();
    m_selected = -1;

    wxStringTokenizer lines(lists, wxS("\n"), wxTOKEN_STRTOK);
    if (!lines.HasMoreTokens())
        return;
    m_selected = 0;
    int defaultGroup = -1;
    int defaultMeasurement = -1;
    std::vector<wxString> groupNames;
    while (lines.HasMoreTokens()) {
        wxStringTokenizer fields(lines.GetNextToken(), wxS("\r"), wxTOKEN_STRTOK);
        if (!fields.HasMoreTokens())
            continue;
        // The default group is named by its place among the groups, so a
        // line that gives no group does not shift it.
        const int o = int(m_groups.size());
        Group group;
        group.name = fields.GetNextToken();
        if (defaultGroup == -1 && group.name == kProgramName)
            defaultGroup = o;
        for (int i = 1; fields.HasMoreTokens(); ++i) {
            const wxString field = fields.GetNextToken();
            // The first match counts, and once a default group is known only a measurement inside
            // it qualifies. A match also makes its group the default, so a later group named
            // kProgramName is passed over. If a line's fields are A, m1 and kProgramName, the
            // match comes at i = 2 and gives index 1, because field 0 is the group name.
            if (defaultMeasurement == -1 && (defaultGroup == -1 || defaultGroup == o) &&
                field == kProgramName) {
                defaultMeasurement = i - 1;
                defaultGroup = o;
            }
            group.measurements.push_back(field);
        }
        group.selected = group.measurements.empty() ? -1 : 0;
        m_groups.push_back(group);
        groupNames.push_back(group.name);

        // The selection is weighed after every line against the groups so
        // far.
        const int previous = IndexOf(groupNames, previousGroup);
        // An empty previousGroup lands here, since the tokenizer skips empty fields and no group
        // name is empty. Without a default either, m_selected stays at 0, the first group. A later
        // line can still bring the previous group and override the default.
        if (previous < 0) {
            if (defaultGroup != -1) {
                m_selected = defaultGroup < int(m_groups.size()) ? defaultGroup : -1;
                if (defaultMeasurement != -1 && m_selected >= 0) {
                    Group& g = m_groups[m_selected];
                    g.selected = defaultMeasurement < int(g.measurements.size()) ? defaultMeasurement : -1;
                }
            }
        } else {
            m_selected = previous;
            Group& g = m_groups[previous];
            const int m = IndexOf(g.measurements, previousMeasurement);
            if (m >= 0)
                g.selected = m;
            else if (defaultMeasurement != -1)
                g.selected = defaultMeasurement < int(g.measurements.size()) ? defaultMeasurement : -1;
        }
    }
    // Lines made only of separators give no group.
    if (m_selected >= int(m_groups.size()))
        m_selected = -1;
}

void MeasurementManager::OnSelectedGroupChanged()
{
    // Each group keeps its own selected measurement, so going to another group and back restores
    // the earlier choice. An unknown name leaves no group selected, which empties the measurement
    // list too.
    const wxString name = Read(m_selectedGroupPath);
    m_selected = -1;
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].name == name) {
            m_selected = int(i);
            break;
        }
    Write(m_measurementNamesPath, MeasurementNames());
    Write(m_selectedGroupPath, SelectedGroupName());
    Write(m_selectedMeasurementPath, SelectedMeasurementName());
    WriteStatus();
}

void MeasurementManager::OnSelectedMeasurementChanged()
{
    const wxString name = Read(m_selectedMeasurementPath);
    if (m_selected >= 0) {
        Group& g = m_groups[m_selected];
        // A name that is not in the group gives -1, which leads to an empty name and
        // kStatusConnected below.
        g.selected = IndexOf(g.measurements, name);
    }
    Write(m_selectedMeasurementPath, SelectedMeasurementName());
    WriteStatus();
}

void MeasurementManager::WriteStatus()
{
    // Update does not come here: after updating both managers, SmaartAnalyser writes the status
    // itself for the mode in use.
    gum::GuardedSet<int32_t>(gum::Tree::Get(), GetLevel(), this, PathAnalyserStatus, &gum::Property::SetValue,
                             HasSelection() ? kStatusReady : kStatusConnected);
}

}  // namespace analyser
