#include "widgets/titlefit.h"

#include <algorithm>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

namespace {

// The message box of the toolkit's generic kind (a dialog of ours, unlike
// the native one, whose size cannot be set), widened for its title once its
// contents are made.
class TitledMessageDialog : public wxGenericMessageDialog {
public:
    TitledMessageDialog(wxWindow* parent, const wxString& message, const wxString& title, long style)
        : wxGenericMessageDialog(parent, message, title, style)
    {}
    int ShowModal() override
    {
        if (!m_made) {
            m_made = true;
            DoCreateMsgdialog();
            FitTitle(this);
            Centre(wxBOTH);
        }
        // The contents are made: the generic dialog's own ShowModal would make
        // them a second time.
        return wxDialog::ShowModal();
    }

private:
    bool m_made = false;
};

}  // namespace

int TitleBarWidth(const wxString& title)
{
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.MakeBold();
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    dc.SetFont(font);
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(title, &w, &h);
    // A title bar is the text's height plus padding above and below; its
    // buttons are square.
    const int button = h + 2 * std::max(6, h / 2);
    return w + 5 * button;
}

void FitTitle(wxTopLevelWindow* window)
{
    if (!window)
        return;
    const int need = TitleBarWidth(window->GetTitle());
    wxSize min = window->GetMinSize();
    if (min.x < need) {
        min.x = need;
        window->SetMinSize(min);
    }
    const wxSize size = window->GetSize();
    if (size.x < need)
        window->SetSize(need, size.y);
}

int QuestionBox(const wxString& message, const wxString& title, long style, wxWindow* parent)
{
    TitledMessageDialog dialog(parent, message, title, style);
    switch (dialog.ShowModal()) {
    case wxID_YES: return wxYES;
    case wxID_NO: return wxNO;
    case wxID_OK: return wxOK;
    default: return wxCANCEL;
    }
}
