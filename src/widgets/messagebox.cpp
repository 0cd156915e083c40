#include "widgets/messagebox.h"

#include <wx/defs.h>
#include <wx/msgdlg.h>
#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
#endif

int ShowMessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
#ifdef __WXGTK__
    // The generic dialog draws the icon itself, from the desktop's theme.
    wxGenericMessageDialog dialog(parent, text, caption, style);
#else
    wxMessageDialog dialog(parent, text, caption, style);
#endif
    return dialog.ShowModal();
}

int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    // As wxMessageBox: OK when no other button is asked for (the dialog
    // picks an icon for a style that names none).
    if (!(style & (wxYES_NO | wxCANCEL | wxOK)))
        style |= wxOK;
    switch (ShowMessageDialog(parent, text, caption, style | wxCENTRE)) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
    }
}
