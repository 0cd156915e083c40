#include "widgets/dialogfit.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

namespace {

wxRect g_areaForTest;

void OnEscape(wxKeyEvent& event)
{
    // The event comes from the window with the focus, inside the dialog.
    auto* dialog =
        dynamic_cast<wxDialog*>(wxGetTopLevelParent(dynamic_cast<wxWindow*>(event.GetEventObject())));
    if (event.GetKeyCode() != WXK_ESCAPE || event.GetModifiers() != wxMOD_NONE || !dialog ||
        dialog->GetEscapeId() != wxID_ANY) {
        event.Skip();
        return;
    }
    wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
    if (dynamic_cast<wxButton*>(cancel)) {
        // The toolkit's own button: the dialog's own Escape handling clicks it.
        event.Skip();
        return;
    }
    if (cancel && cancel->IsEnabled() && cancel->IsShown()) {
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        cancel->ProcessWindowEvent(click);
        return;
    }
    dialog->Close();
}

}  // namespace

void SetDisplayClientAreaForTest(const wxRect& area)
{
    g_areaForTest = area;
}

wxRect DisplayClientArea(const wxWindow* window)
{
    if (!g_areaForTest.IsEmpty())
        return g_areaForTest;
    int index = wxNOT_FOUND;
    for (const wxWindow* w = window; w && index == wxNOT_FOUND; w = w->GetParent())
        if (w->IsShown() || w != window)
            index = wxDisplay::GetFromWindow(w);
    if (index == wxNOT_FOUND)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

void FitToDisplay(wxTopLevelWindow* window)
{
    if (!window)
        return;
    const wxRect area = DisplayClientArea(window);
    if (area.IsEmpty())
        return;
    auto* dialog = dynamic_cast<wxDialog*>(window);
    if (dialog && dialog->GetSizer() &&
        dialog->GetLayoutAdaptationMode() != wxDIALOG_ADAPTATION_MODE_DISABLED) {
        // Contents that need more than the area go into a scrolled window
        // (the toolkit's own layout adaptation; it keeps a row of the
        // toolkit's buttons below the scrolled part).
        const wxSize least = dialog->GetSizer()->GetMinSize() + (dialog->GetSize() - dialog->GetClientSize());
        if (least.x > area.width || least.y > area.height) {
            dialog->SetLayoutAdaptationMode(wxDIALOG_ADAPTATION_MODE_ENABLED);
            if (dialog->CanDoLayoutAdaptation())
                dialog->DoLayoutAdaptation();
        }
    }
    wxRect rect = window->GetRect();
    if (rect.width > area.width || rect.height > area.height) {
        rect.width = std::min(rect.width, area.width);
        rect.height = std::min(rect.height, area.height);
        // The least size would hold the window larger than the area.
        const wxSize least = window->GetMinSize();
        if (least.x > rect.width || least.y > rect.height)
            window->SetMinSize(wxSize(least.x > rect.width ? rect.width : least.x,
                                      least.y > rect.height ? rect.height : least.y));
    }
    rect.x = std::clamp(rect.x, area.x, area.GetRight() + 1 - rect.width);
    rect.y = std::clamp(rect.y, area.y, area.GetBottom() + 1 - rect.height);
    if (rect != window->GetRect())
        window->SetSize(rect);
}

void CloseOnEscape(wxDialog* dialog)
{
    if (!dialog)
        return;
    dialog->Unbind(wxEVT_CHAR_HOOK, &OnEscape);
    dialog->Bind(wxEVT_CHAR_HOOK, &OnEscape);
}

int DialogKeeper::Enter(wxDialog* dialog)
{
    // The toolkit's native file and folder dialogs size and place
    // themselves.
    if (dialog && !dynamic_cast<wxFileDialogBase*>(dialog) && !dynamic_cast<wxDirDialogBase*>(dialog)) {
        FitToDisplay(dialog);
        CloseOnEscape(dialog);
    }
    return wxID_NONE;
}
