// The program's message boxes. The toolkit's native message dialog on GTK 3
// shows no icon (the desktop's dialog dropped it), so an error, a warning or
// a question would look alike; these show the icon the style asks for on
// every platform.
#pragma once

#include <wx/string.h>

class wxWindow;

// Shows a modal message dialog with `style` (buttons, icon, wxSTAY_ON_TOP,
// wxCENTRE as the toolkit's message dialog takes them) and returns the id
// of the button pressed (wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL).
int ShowMessageDialog(wxWindow* parent, const wxString& text, const wxString& caption, long style);

// The same with the toolkit's wxMessageBox conventions: the answer as wxOK,
// wxYES, wxNO or wxCANCEL.
int ShowMessageBox(const wxString& text, const wxString& caption, long style, wxWindow* parent);
