// The preset security editor, the "Change password" dialog and its flow.
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/settings/securityeditors.h"
#include "gui/settings/securitypanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/decoratedpanel.h"
#include "gumctrl/securitymatrix.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"
#include "widgets/titlefit.h"
#include "widgets/textrule.h"

namespace {

constexpr int kColourRedLight = 14;
constexpr int kColourGreenAppleLight = 30;

const long kEditorStyle = wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER;

wxFont BoldGuiFont()
{
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    return bold;
}

void ShowError(const wxString& text, const wxString& caption)
{
    wxMessageBox(text, caption, wxOK | wxICON_ERROR, nullptr);
}

}  // namespace

GumTextCtrl* NewOwnerField(wxWindow* parent, const gum::Path& path)
{
    auto* field = new GumTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(180, -1));
    field->SetValidator(LabelValidator(kOwnerMaxLength));
    field->SetPath(path);
    return field;
}

// --- PasswordEditor --------------------------------------------------------------------

PasswordEditor::PasswordEditor(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Change password", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* hint = new wxStaticText(
        this, wxID_ANY,
        wxString::Format(wxString::FromUTF8("The password is case sensitive.\nAlphanumeric characters a-z, A-Z, "
                                            "0\u20139 and white-space\nare allowed with a maximum length of %u "
                                            "characters.\n\nChoose a hard-to-guess password, don't write it down !"),
                         unsigned(kPasswordMaxLength)));
    hint->SetFont(BoldGuiFont());
    sizer->Add(hint, 0, wxALL, 5);
    auto* caution = new wxStaticText(this, wxID_ANY, "CAUTION:\nThere is no way to recover or reset the password !");
    caution->SetFont(BoldGuiFont());
    caution->SetForegroundColour(ResProv::GetDarkColour(kRoleHighlightImportant));
    sizer->Add(caution, 0, wxALL, 5);
    sizer->AddSpacer(5);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    auto row = [this, grid](const wxString& label) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL);
        wxTextCtrl* field = NewPasswordField(this, 200);
        grid->Add(field, 0, wxALIGN_CENTRE_VERTICAL);
        return field;
    };
    m_current = row("Current password:");
    m_new = row("New password:");
    m_retype = row("Retype new password:");
    sizer->Add(grid, 0, wxLEFT | wxRIGHT | wxTOP, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(this, wxID_OK, "OK");
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(sizer);

    m_new->Bind(wxEVT_TEXT, &PasswordEditor::OnText, this);
    m_retype->Bind(wxEVT_TEXT, &PasswordEditor::OnText, this);
    m_current->SetFocus();
}

PasswordEditor::~PasswordEditor()
{
    for (wxTextCtrl* field : {m_current, m_new, m_retype})
        WipePasswordField(field);
}

void PasswordEditor::OnText(wxCommandEvent& event)
{
    event.Skip();
    wxString typed = m_new->GetValue();
    wxString again = m_retype->GetValue();
    const bool equal = typed.length() == again.length() && typed.compare(again) == 0;
    WipeSecret(typed);
    WipeSecret(again);
    m_retype->SetBackgroundColour(ResProv::GetColour(equal ? kColourGreenAppleLight : kColourRedLight));
    m_ok->Enable(equal);
    m_retype->Refresh();
}

bool ChangePassword(wxWindow* parent, gum::Proxy& editor, const gum::Path& target)
{
    PasswordEditor dialog(parent);
    dialog.CentreOnScreen(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxString current = dialog.m_current->GetValue();
    wxString typed = dialog.m_new->GetValue();
    wxString again = dialog.m_retype->GetValue();
    const bool known = PasswordMatches(editor, target, current);
    const bool equal = typed.length() == again.length() && typed.compare(again) == 0;
    WipeSecret(current);
    WipeSecret(again);
    bool written = false;
    if (!known) {
        ShowError("The current password do not match.\nThe password has not been modified !", "Wrong password");
    } else if (equal) {
        gum::Error err;
        written = gum::GuardedSet<wxString>(gum::Tree::Get(), editor.GetLevel(), &editor, target,
                                            &gum::Property::SetValue, typed, &err) ||
                  err.GetCode() == gum::kValueUnchanged;
        if (!written)
            ShowError("The password could not be written.\nThe password has not been modified !", "Error");
    }
    WipeSecret(typed);
    return written;
}

// --- PresetSecurityEditor -------------------------------------------------------------

PresetSecurityEditor::PresetSecurityEditor(wxWindow* parent, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxSize(950, 700), kEditorStyle, "dialog")
{
    const wxColour light = ResProv::GetLightColour(kRoleWidgetBackground);
    auto* panel = new DecoratedPanel(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                     DecoratedPanel::kPaneStyle, "DecoratedPanel");
    panel->SetBackgroundColour(light);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto heading = [panel](const wxString& text) {
        auto* t = new TitleStaticText(panel, wxID_ANY, text);
        t->SetForegroundColour(TextColourFor(ResProv::GetLightColour(kRoleWidgetBackground)));
        return t;
    };

    auto* owner = new wxBoxSizer(wxVERTICAL);
    panel->AddDecoration(owner, DecoratedPanel::kCornersAll);
    panel->SetDecorationColour(owner, light);
    owner->Add(heading("Owner"), 0, wxALL, 5);
    auto* ownerRow = new wxBoxSizer(wxHORIZONTAL);
    m_owner = NewOwnerField(panel, PathCurrentPresetOwner());
    ownerRow->Add(m_owner, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    ownerRow->AddStretchSpacer();
    m_changePassword =
        new Button(panel, kIdSecurityChangePassword, "Change password", wxDefaultPosition, wxSize(130, 24));
    ownerRow->Add(m_changePassword, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    owner->Add(ownerRow, 0, wxEXPAND);
    sizer->Add(owner, 0, wxEXPAND | wxALL, 5);

    auto* locks = new wxBoxSizer(wxVERTICAL);
    panel->AddDecoration(locks, DecoratedPanel::kCornersAll);
    panel->SetDecorationColour(locks, light);
    locks->Add(heading("Locks"), 0, wxALL, 5);
    auto* bulk = new wxBoxSizer(wxHORIZONTAL);
    m_resetAll = new Button(panel, wxID_ANY, "Reset All", wxDefaultPosition, wxSize(100, 24));
    m_allReadOnly = new Button(panel, wxID_ANY, "All Read-Only", wxDefaultPosition, wxSize(100, 24));
    m_allHidden = new Button(panel, wxID_ANY, "All Hidden", wxDefaultPosition, wxSize(100, 24));
    bulk->Add(m_resetAll, 0, wxRIGHT, 5);
    bulk->Add(m_allReadOnly, 0, wxRIGHT, 5);
    bulk->Add(m_allHidden, 0);
    locks->Add(bulk, 0, wxALL, 5);
    m_matrix = new SecurityMatrix(panel, true);
    locks->Add(m_matrix, 1, wxEXPAND | wxALL, 5);
    sizer->Add(locks, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* ok = new Button(panel, wxID_OK, "OK", wxDefaultPosition, wxSize(80, 24));
    ok->SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));
    sizer->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    panel->SetSizer(sizer);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    FitTitle(this);
    Layout();

    m_resetAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(0); });
    m_allReadOnly->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(1); });
    m_allHidden->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(2); });
    Bind(wxEVT_BUTTON, &PresetSecurityEditor::OnChangePassword, this, kIdSecurityChangePassword);
    // The OK button is the program's own; it closes the dialog as a toolkit
    // OK button would.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(wxID_OK); });

    m_owner->SetFocus();
    Subscribe(PathDeviceOnline);
}

PresetSecurityEditor::~PresetSecurityEditor() = default;

void PresetSecurityEditor::OnVariableChanged(gum::PathName variable)
{
    static const gum::PathName selected = gum::Intern("$SELECTED_DEVICE");
    if (variable == selected)
        RefreshState();
}

void PresetSecurityEditor::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(PathDeviceOnline))
        RefreshState();
}

void PresetSecurityEditor::RefreshState()
{
    bool online = false;
    if (!gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), PathDeviceOnline, &gum::Property::GetValue, online))
        online = false;
    m_owner->Enable(online);
    m_changePassword->Enable(online);
    m_resetAll->Enable(online);
    m_allReadOnly->Enable(online);
    m_allHidden->Enable(online);
    m_matrix->Enable(online);
}

void PresetSecurityEditor::OnChangePassword(wxCommandEvent&)
{
    ChangePassword(this, *this, PathCurrentPresetPassword());
}
