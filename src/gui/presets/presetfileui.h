// The open dialog and message boxes of opening a preset file, shown with the
// toolkit's own dialogs.
#pragma once

#include "preset/presetfile.h"

class wxWindow;

class WxPresetFileUi : public PresetFileUi {
public:
    explicit WxPresetFileUi(wxWindow* parent) : m_parent(parent) {}

    bool ChooseFileToOpen(wxString& path) override;
    void ShowMessage(const wxString& text, const wxString& caption, Icon icon) override;

private:
    wxWindow* m_parent;
};
