// The settings panels of the analyser trace shown on the Bode canvas, one per
// bridge and measurement mode. Every setting is a control bound to a property
// of /Local/GUI/Analyser/Spectrum or /Local/GUI/Analyser/Transfer Funct, which
// the active bridge owns; the Smaart panels add the measurement group and
// measurement lists the bridge publishes, the transfer-function panels a
// "Find" button for the delay finder. The Bode pane creates and replaces them.
#pragma once

#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/panel.h>

#include "gum/path.h"
#include "gum/proxy.h"

class GumSpinCtrlDouble;
class wxCommandEvent;

// The grid the panels lay out with: cells are added left to right from the
// current row and column.
class GridBag : public wxGridBagSizer {
public:
    explicit GridBag(wxWindow* owner);

    void AddLabel(const wxString& text, int flag = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL, int extraFlag = 0,
                  int border = 0);
    void AddUnit(const wxString& text);
    // Adds `window` at the current cell with the span, flags and border.
    void AddCell(wxWindow* window, int flag, int border = 0, wxGBSpan span = wxGBSpan(1, 1));
    void NewRow();

    wxWindow* owner;
    int row = 0;
    int column = 0;
};

class LiveCaptSpectPanel : public wxPanel {
public:
    explicit LiveCaptSpectPanel(wxWindow* parent);
};

// The group and measurement lists of a Smaart panel, filled from the name
// lists the bridge publishes under `folder`.
class SmaartLists : public gum::Proxy {
protected:
    SmaartLists(wxWindow* panel, const gum::Path& folder);

    // Builds the two rows of the lists in `grid`.
    void AddLists(GridBag& grid);
    void Subscribe();
    void RefreshAll();

    void RefreshGroupNames();
    void RefreshMeasurementNames();
    void ShowSelectedGroup();
    void ShowSelectedMeasurement();
    void OnGroupSelected(wxCommandEvent& event);
    void OnMeasurementSelected(wxCommandEvent& event);

public:
    wxComboBox* groupCombo = nullptr;
    wxComboBox* measurementCombo = nullptr;

private:
    void FillList(const gum::Path& names, wxComboBox* combo);
    void ShowSelected(const gum::Path& selected, wxComboBox* combo);
    void WriteSelected(const gum::Path& selected, wxComboBox* combo);

    wxWindow* m_panel;
    gum::Path m_groupNames, m_measurementNames, m_selectedGroup, m_selectedMeasurement;
};

class SmaartSpectPanel : public wxPanel, public SmaartLists {
public:
    explicit SmaartSpectPanel(wxWindow* parent);
};

class SmaartTFnPanel : public wxPanel, public SmaartLists {
public:
    explicit SmaartTFnPanel(wxWindow* parent);

    // Enables the delay box exactly while "Auto Delay" is off.
    void RefreshDelayEnable();

    GumSpinCtrlDouble* delaySpin = nullptr;
};

class LiveCaptTFnPanel : public wxPanel, public gum::Proxy {
public:
    explicit LiveCaptTFnPanel(wxWindow* parent);

    void RefreshDelayEnable();
    void OnPropertyChanged(const gum::Path& path) override;

    GumSpinCtrlDouble* delaySpin = nullptr;
};
