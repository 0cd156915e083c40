// The groups and measurements of one Smaart mode (spectrum or transfer
// function), published in the four list properties of that mode's folder
// ("Group names", "Measurement names", "Selected group", "Selected
// measurement"), with the selection kept across updates and "Status" set
// from it. The Bode pane offers the lists and writes the user's choice.
//
// Lists text: one line per group (lines separated by line feeds), the group
// name followed by its measurement names, each field separated by carriage
// returns; empty lines and fields never count.
//
// GUI thread only.
#pragma once

#include "gum/proxy.h"

#include <vector>

#include <wx/string.h>

namespace analyser {

class MeasurementManager : public gum::Proxy {
public:
    struct Group {
        wxString name;
        std::vector<wxString> measurements;
        int selected = -1;
    };

    // `folder` is /Local/GUI/Analyser/Spectrum or .../Transfer Funct; the
    // properties are made by the bridge.
    explicit MeasurementManager(const gum::Path& folder);

    // Takes a new lists text and writes the four properties.
    void Update(const wxString& lists);
    // Takes a lists text apart and picks the selection: the previous group
    // and measurement when they still exist, else a group or measurement
    // named "Sorvani-Desk", else the first group and its first measurement.
    // The same text as last time changes nothing.
    void ParseLists(const wxString& lists, const wxString& previousGroup,
                    const wxString& previousMeasurement);

    const std::vector<Group>& Groups() const { return m_groups; }
    int SelectedGroup() const { return m_selected; }
    // The selected group's name and its selected measurement's name; empty
    // when not selected.
    wxString SelectedGroupName() const;
    wxString SelectedMeasurementName() const;
    // A group and, in it, a measurement are selected.
    bool HasSelection() const;

private:
    void OnSelectedGroupChanged();
    void OnSelectedMeasurementChanged();
    void WriteStatus();
    wxString Read(const gum::Path& path) const;
    void Write(const gum::Path& path, const wxString& value);
    wxString MeasurementNames() const;

    gum::Path m_groupNamesPath;
    gum::Path m_measurementNamesPath;
    gum::Path m_selectedGroupPath;
    gum::Path m_selectedMeasurementPath;
    wxString m_lastText;
    bool m_parsedOnce = false;
    std::vector<Group> m_groups;
    int m_selected = -1;
};

}  // namespace analyser
