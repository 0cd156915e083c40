// The toolkit's file dialog, keeping the folder and file name it proposes
// and the path set on it. A native dialog reports its path only once it has
// been shown; this one also reports a path set while the dialog was
// answered without being shown (tests answer dialogs through the modal hook).
#pragma once

#include <wx/filedlg.h>

class FileDialog : public wxFileDialog {
public:
    FileDialog(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& file,
               const wxString& wildcard, long style)
        : wxFileDialog(parent, message, folder, file, wildcard, style, wxDefaultPosition, wxDefaultSize, "filedlg"),
          m_folder(folder),
          m_file(file)
    {
    }

    void SetPath(const wxString& path) override
    {
        m_path = path;
        wxFileDialog::SetPath(path);
    }
    wxString GetPath() const override
    {
        const wxString shown = wxFileDialog::GetPath();
        return shown.empty() ? m_path : shown;
    }

    const wxString& ProposedFolder() const { return m_folder; }
    const wxString& ProposedFile() const { return m_file; }

private:
    wxString m_folder, m_file, m_path;
};
