// The toolkit's file dialog, keeping the folder and file name it proposes
// and the path set on it. A native dialog reports its path only once it has
// been shown; this one also reports a path set while the dialog was
// answered without being shown (tests answer dialogs through the modal hook).
//
// The native chooser is given its folder, file or path only when it is
// about to be shown: it starts reading the folder as soon as it has one,
// and a chooser destroyed while that reading goes on gets its results
// afterwards and logs toolkit assertions (a dialog answered without being
// shown, or closed at once).
#pragma once

#include <wx/filedlg.h>
#include <wx/modalhook.h>

class FileDialog : public wxFileDialog {
public:
    FileDialog(wxWindow* parent, const wxString& message, const wxString& folder, const wxString& file,
               const wxString& wildcard, long style)
        : wxFileDialog(parent, message, wxString(), wxString(), wildcard, style, wxDefaultPosition,
                       wxDefaultSize, "filedlg"),
          m_folder(folder),
          m_file(file)
    {}

    int ShowModal() override
    {
        // A hook that answers the dialog answers it before the chooser has
        // anything to read (the toolkit asks the hooks again when it shows).
        const int answer = wxModalDialogHook::CallEnter(this);
        if (answer != wxID_NONE)
            return answer;
        if (!m_path.empty()) {
            wxFileDialog::SetPath(m_path);
        } else {
            if (!m_folder.empty())
                wxFileDialog::SetDirectory(m_folder);
            if (!m_file.empty())
                wxFileDialog::SetFilename(m_file);
        }
        return wxFileDialog::ShowModal();
    }

    void SetPath(const wxString& path) override { m_path = path; }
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
