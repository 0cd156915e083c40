#include "widgets/messagebox.h"

#include <wx/defs.h>
#include <wx/msgdlg.h>
#ifdef __WXGTK__
#include <wx/generic/msgdlgg.h>
#endif

int ShowMessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, long style)
{
    // A style that names no icon gets the one the toolkit's message box
    // picks (a question where there is a Yes button, else information):
    // the generic dialog draws an icon only when the style names one.
    if (!(style & wxICON_MASK))
        style |= (style & wxYES) ? wxICON_QUESTION : wxICON_INFORMATION;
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
    // As wxMessageBox: OK when no other button is asked for.
    if (!(style & (wxYES_NO | wxCANCEL | wxOK)))
        style |= wxOK;
    switch (ShowMessageDialog(parent, text, caption, style | wxCENTRE)) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
    }
}
