/*
 * Runs the file chooser and the message box for opening a preset file, both parented to m_parent;
 * a cancelled choice returns false and leaves path as it was, and any icon but Error shows as
 * information.
 */
#include "gui/presets/presetfileui.h"

#include "gui/pane/filedialog.h"
#include "widgets/messagebox.h"

bool WxPresetFileUi::ChooseFileToOpen(wxString& path)
{
    FileDialog dialog(m_parent, kPresetOpenDialogTitle, wxEmptyString, wxEmptyString, kPresetOpenDialogFilter,
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.CentreOnScreen();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    path = dialog.GetPath();
    return true;
}

void WxPresetFileUi::ShowMessage(const wxString& text, const wxString& caption, Icon icon)
{
    ShowMessageDialog(m_parent, text, caption,
                      wxOK | (icon == Icon::Error ? wxICON_ERROR : wxICON_INFORMATION));
}
