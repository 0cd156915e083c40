// "Save a preset" and "Rename a category": asks for a preset's name and description. Both fields
// take only the label character set and at most 24 characters. The caller
// centres and runs it modally and, on OK, reads the two fields.
#pragma once

#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "widgets/textrule.h"

class PresetStoreDlg : public wxDialog {
public:
    static constexpr int kMaxLength = 24;

    PresetStoreDlg(wxWindow* parent, const wxString& name, const wxString& description);

    wxTextCtrl* m_name;
    wxTextCtrl* m_description;
};

// "Rename a category": asks for a category name (label character set, at
// most 16 characters). The caller centres and runs it modally and, on OK,
// reads the field.
class CategoryNameDlg : public wxDialog {
public:
    static constexpr int kMaxLength = 16;

    CategoryNameDlg(wxWindow* parent, const wxString& name);

    wxTextCtrl* m_name;
};
