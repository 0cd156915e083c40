// Tools > Analyser bridge settings: chooses the analyser bridge (none,
// LiveCapture or Smaart) and shows what the chosen bridge reports about its
// server (name, version, status, address), live. Every value shown is read
// from /Local/GUI/Analyser; choosing a type replaces the bridge at once,
// choosing the type already active again restarts its bridge.
#pragma once

#include <wx/dialog.h>

#include "gum/proxy.h"

class wxCommandEvent;
class wxOwnerDrawnComboBox;
class wxStaticText;

class AnalyserCfgDialog : public wxDialog, public gum::Proxy {
public:
    explicit AnalyserCfgDialog(wxWindow* parent);
    ~AnalyserCfgDialog() override;

    void OnPropertyChanged(const gum::Path& path) override;

    wxOwnerDrawnComboBox* TypeCombo() const { return m_typeCombo; }
    wxStaticText* StatusText() const { return m_statusText; }

private:
    void OnTypeSelected(wxCommandEvent& event);
    void ShowType();
    void UpdateStatus();

    wxOwnerDrawnComboBox* m_typeCombo = nullptr;
    wxStaticText* m_statusText = nullptr;
};
