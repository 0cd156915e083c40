// What both security editors share (their owner box, "OK" and following the
// device), the preset security editor, the "Change password" dialog and its
// flow.
#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/pane/pane.h"
#include "gui/settings/securityeditors.h"
#include "gui/settings/securitypanel.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/decoratedpanel.h"
#include "gumctrl/securitymatrix.h"
#include "model/gui_paths.h"
#include "widgets/button.h"
#include "widgets/messagebox.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"
#include "widgets/titlefit.h"
#include "widgets/textrule.h"

namespace {

constexpr int kColourRedLight = 14;
constexpr int kColourGreenAppleLight = 30;

// Resizable, because the panel fills the dialog and the preset editor's lock matrix takes up extra
// height.
const long kEditorStyle = wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER;

wxFont BoldGuiFont()
{
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    return bold;
}

void ShowError(const wxString& text, const wxString& caption)
{
    ShowMessageBox(text, caption, wxOK | wxICON_ERROR, nullptr);
}

}  // namespace

// kOwnerMaxLength is also the length for which the security panel measures its owner texts, so
// changing the limit here changes the width there too.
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
    // FromUTF8 is needed for the dash in the text. The number comes from the same constant that
    // limits the fields, and the cast makes it match %u whatever type the constant has.
    auto* hint = new wxStaticText(
        this, wxID_ANY,
        wxString::Format(
            wxString::FromUTF8("The password is case sensitive.\nAlphanumeric characters a-z, A-Z, "
                               "0\u20139 and white-space\nare allowed with a maximum length of %u "
                               "characters.\n\nChoose a hard-to-guess password, don't write it down !"),
            unsigned(kPasswordMaxLength)));
    hint->SetFont(BoldGuiFont());
    sizer->Add(hint, 0, wxALL, 5);
    auto* caution =
        new wxStaticText(this, wxID_ANY, "CAUTION:\nThere is no way to recover or reset the password !");
    caution->SetFont(BoldGuiFont());
    caution->SetForegroundColour(ResProv::GetDarkColour(kRoleHighlightImportant));
    sizer->Add(caution, 0, wxALL, 5);
    sizer->AddSpacer(5);

    auto* grid = new wxFlexGridSizer(2, 5, 5);
    // Adds one label and one field to the two-column grid. The order of the calls below is both
    // the order on screen and the tab order.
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
    // OK starts enabled: both new fields are empty, hence equal, and OnText has not run yet.
    // ChangePassword therefore has to cope with an empty new password.
    m_ok = new wxButton(this, wxID_OK, "OK");
    m_ok->SetDefault();
    buttons->Add(m_ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
    SetSizerAndFit(sizer);

    // The current password field is not bound, because it is compared with the stored password
    // only after OK, in ChangePassword.
    m_new->Bind(wxEVT_TEXT, &PasswordEditor::OnText, this);
    m_retype->Bind(wxEVT_TEXT, &PasswordEditor::OnText, this);
    m_current->SetFocus();
}

// The fields are child windows, which the base class destroys after this body has run, so the
// pointers are still good here.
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
    // The comparison respects case: "Abc" and "abc" differ, while two empty fields are equal and
    // leave OK enabled.
    const bool equal = typed.length() == again.length() && typed.compare(again) == 0;
    // GetValue returned separate copies of the passwords, so each is wiped as soon as the
    // comparison is done.
    WipeSecret(typed);
    WipeSecret(again);
    m_retype->SetBackgroundColour(ResProv::GetColour(equal ? kColourGreenAppleLight : kColourRedLight));
    m_ok->Enable(equal);
    m_retype->Refresh();
}

// Cancel returns before any password is copied, and the dialog's destructor wipes its fields.
// After OK every path runs to the end of the function, where the last copy is wiped. Only a
// matching current password together with two equal new ones leads to a write.
bool ChangePassword(wxWindow* parent, gum::Proxy& editor, const gum::Path& target)
{
    PasswordEditor dialog(parent);
    dialog.CentreOnScreen(wxBOTH);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    wxString current = dialog.m_current->GetValue();
    wxString typed = dialog.m_new->GetValue();
    wxString again = dialog.m_retype->GetValue();
    // A stored password that cannot be read counts as no match too, so it ends in the "Wrong
    // password" message and nothing is written.
    const bool known = PasswordMatches(editor, target, current);
    // Equality is tested again here rather than relying on the state of the OK button. If the two
    // differ, none of the writing branches below runs and the result is false.
    const bool equal = typed.length() == again.length() && typed.compare(again) == 0;
    // The current password matched: it is the one an empty new one removes.
    const bool removes = known && !current.empty() && typed.empty();
    // These two are wiped before a message box can hold up the function. The flags above were
    // worked out first because they need the texts, and the new password stays until it has been
    // written.
    WipeSecret(current);
    WipeSecret(again);
    bool written = false;
    // With "abc" stored, typing "abc" and leaving both new fields empty asks before removing the
    // password. With nothing stored and all three fields empty, no question is asked, since there
    // is nothing to remove.
    if (!known) {
        ShowError("The current password do not match.\nThe password has not been modified !",
                  "Wrong password");
    } else if (equal && removes &&
               ShowMessageBox("Both new password fields are empty: the password will be removed\n"
                              "and these settings will no longer be protected.\n\n"
                              "Do you want to remove the password ?",
                              "Remove password", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, parent) != wxYES) {
        // Kept: an empty pair of fields is often a slip of the focus.
    } else if (equal) {
        gum::Error err;
        // The write uses the editor's own level. A refusal because the tree already holds this
        // value counts as success, so choosing the same password again shows no error.
        written = gum::GuardedSet<wxString>(gum::Tree::Get(), editor.GetLevel(), &editor, target,
                                            &gum::Property::SetValue, typed, &err) ||
                  err.GetCode() == gum::kValueUnchanged;
        if (!written)
            ShowError("The password could not be written.\nThe password has not been modified !", "Error");
    }
    WipeSecret(typed);
    return written;
}

// --- SecurityEditor --------------------------------------------------------------------

SecurityEditor::SecurityEditor(wxWindow* parent, const wxString& title, const wxSize& size,
                               const wxColour& background, const wxColour& headingColour,
                               const gum::Path& owner, const gum::Path& password)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, size, kEditorStyle, "dialog"),
      m_background(background),
      m_headingColour(headingColour),
      m_password(password)
{
    // The panel must exist before NewBox and NewOwnerField are called, as both create their
    // controls on it. The boxes collect in m_boxes, which becomes the panel's sizer only in
    // FinishLayout.
    m_panel = new DecoratedPanel(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 DecoratedPanel::kPaneStyle, "DecoratedPanel");
    m_panel->SetBackgroundColour(background);
    m_boxes = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* ownerBox = NewBox("Owner");
    auto* ownerRow = new wxBoxSizer(wxHORIZONTAL);
    m_owner = NewOwnerField(m_panel, owner);
    ownerRow->Add(m_owner, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    ownerRow->AddStretchSpacer();
    m_changePassword =
        new Button(m_panel, kIdSecurityChangePassword, "Change password", wxDefaultPosition, wxSize(130, 24));
    ownerRow->Add(m_changePassword, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 5);
    ownerBox->Add(ownerRow, 0, wxEXPAND);
    m_boxes->Add(ownerBox, 0, wxEXPAND | wxALL, 5);

    // Bound on the dialog by identifier: the button's command event travels up from the panel to
    // here.
    Bind(wxEVT_BUTTON, &SecurityEditor::OnChangePassword, this, kIdSecurityChangePassword);
}

SecurityEditor::~SecurityEditor() = default;

wxBoxSizer* SecurityEditor::NewBox(const wxString& heading)
{
    auto* box = new wxBoxSizer(wxVERTICAL);
    m_panel->AddDecoration(box, DecoratedPanel::kCornersAll);
    m_panel->SetDecorationColour(box, m_background);
    if (!heading.empty()) {
        auto* t = new TitleStaticText(m_panel, wxID_ANY, heading);
        t->SetForegroundColour(m_headingColour);
        box->Add(t, 0, wxALL, 5);
    }
    return box;
}

// A derived constructor calls this last. OK has to follow the boxes already in m_boxes, and the
// notifications subscribed to here lead to RefreshState, whose override uses controls that the
// derived constructor creates.
void SecurityEditor::FinishLayout()
{
    auto* ok = new Button(m_panel, wxID_OK, "OK", wxDefaultPosition, wxSize(80, 24));
    ok->SetBackgroundColour(ResProv::GetLightColour(kRoleWindowBackground));
    m_boxes->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    m_panel->SetSizer(m_boxes);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_panel, 1, wxEXPAND);
    SetSizer(outer);
    // Layout comes after FitTitle, so that the panel also fills a dialog that was widened for its
    // title.
    FitTitle(this);
    Layout();

    // The OK button is the program's own; it closes the dialog as a toolkit
    // OK button would.
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndDialog(wxID_OK); });

    m_owner->SetFocus();
    Subscribe(PathDeviceOnline);
}

bool SecurityEditor::IsOnline() const
{
    bool online = false;
    // A failed read counts as offline; the explicit assignment discards whatever the call may have
    // left in the variable.
    if (!gum::GuardedGet<bool>(gum::Tree::Get(), GetLevel(), PathDeviceOnline, &gum::Property::GetValue,
                               online))
        online = false;
    return online;
}

// Another device may be offline where the previous one was online, so the controls are enabled or
// disabled anew.
void SecurityEditor::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedDeviceVariable())
        RefreshState();
}

void SecurityEditor::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(PathDeviceOnline))
        RefreshState();
}

void SecurityEditor::OnChangePassword(wxCommandEvent&)
{
    // The editor is passed twice, as the parent window and as the proxy whose level reads and
    // writes. The result is not needed, because ChangePassword reports failures itself.
    ChangePassword(this, *this, m_password);
}

// --- PresetSecurityEditor -------------------------------------------------------------

PresetSecurityEditor::PresetSecurityEditor(wxWindow* parent, const wxString& title)
    : SecurityEditor(parent, title, wxSize(950, 700), ResProv::GetLightColour(kRoleWidgetBackground),
                     TextColourFor(ResProv::GetLightColour(kRoleWidgetBackground)), PathCurrentPresetOwner(),
                     PathCurrentPresetPassword())
{
    // The base constructor has already added the owner box, so this one lands below it. Its
    // proportion of 1 in m_boxes, and that of the matrix inside it, give the matrix all spare
    // height.
    wxBoxSizer* locks = NewBox("Locks");
    auto* bulk = new wxBoxSizer(wxHORIZONTAL);
    m_resetAll = new Button(m_panel, wxID_ANY, "Reset All", wxDefaultPosition, wxSize(100, 24));
    m_allReadOnly = new Button(m_panel, wxID_ANY, "All Read-Only", wxDefaultPosition, wxSize(100, 24));
    m_allHidden = new Button(m_panel, wxID_ANY, "All Hidden", wxDefaultPosition, wxSize(100, 24));
    bulk->Add(m_resetAll, 0, wxRIGHT, 5);
    bulk->Add(m_allReadOnly, 0, wxRIGHT, 5);
    bulk->Add(m_allHidden, 0);
    locks->Add(bulk, 0, wxALL, 5);
    m_matrix = new SecurityMatrix(m_panel, true);
    locks->Add(m_matrix, 1, wxEXPAND | wxALL, 5);
    m_boxes->Add(locks, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    // The three buttons set one value for all locks: 0 resets them, 1 makes them read-only and 2
    // hides them.
    m_resetAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(0); });
    m_allReadOnly->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(1); });
    m_allHidden->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_matrix->SetAllLocks(2); });
    FinishLayout();
}

PresetSecurityEditor::~PresetSecurityEditor() = default;

// OK is left out on purpose of this list: the dialog can still be closed while the device is
// offline.
void PresetSecurityEditor::RefreshState()
{
    const bool online = IsOnline();
    m_owner->Enable(online);
    m_changePassword->Enable(online);
    m_resetAll->Enable(online);
    m_allReadOnly->Enable(online);
    m_allHidden->Enable(online);
    m_matrix->Enable(online);
}
