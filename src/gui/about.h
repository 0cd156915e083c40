// The About box: the product picture, name and version, a link to the
// maker's web site, the release notes, the notice line and a Close button.
// Built anew for every request, shown modally, destroyed when it closes.
#pragma once

#include <wx/dialog.h>

class AboutDialog : public wxDialog {
public:
    // Window id of the Close button.
    static constexpr int kIdClose = 8299;
    // The maker's web site, shown as its own label.
    static const char* const kWebAddress;

    explicit AboutDialog(wxWindow* parent);

    // Closes the box (a non-forced close, which ends the modal loop).
    void OnClose(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};
