/*
 * Builds the bridge settings dialog and keeps it in step with the property tree. Name, version and
 * address are bound to their paths and need no code here, while the status is a number that this
 * class turns into words. A choice in the list goes to the analyser manager, and the list is then
 * set again from the tree, so it shows the stored type rather than the click.
 */
#include "gui/analysercfgdialog.h"

#include <wx/button.h>
#include <wx/odcombo.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/settings.h>

#include "analyser/analyser.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gumctrl/boundcontrols.h"
#include "model/gui_paths.h"
#include "widgets/messagebox.h"
#include "widgets/titlefit.h"

AnalyserCfgDialog::AnalyserCfgDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Analyser bridge settings", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    // Set before the first read, because ShowType and UpdateStatus pass this level to every
    // guarded read.
    SetLevel(gum::kLevelGui);
    auto* panel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(panel, wxID_STATIC, "Type:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    // The order matters: the selected index goes unchanged to CreateAnalyser, and index 0 is taken
    // as None. The texts must also match the stored type names, since ShowType selects by string.
    const wxString types[] = {"None", "LiveCapture", "Smaart"};
    // The list draws its own items: it reports every choice, also that of
    // the item already shown, which restarts that bridge (a native combo
    // box reports only changes).
    m_typeCombo = new wxOwnerDrawnComboBox(panel, wxID_ANY, "None", wxDefaultPosition, wxDefaultSize, 3,
                                           types, wxCB_READONLY);
    m_typeCombo->Bind(wxEVT_COMBOBOX, &AnalyserCfgDialog::OnTypeSelected, this);
    typeRow->Add(m_typeCombo, 1, wxALL, 5);
    column->Add(typeRow, 0, wxEXPAND);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, "Server info");
    auto* grid = new wxFlexGridSizer(2, 5, 5);
    const int labelFlags = wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL;
    // Adds one label and one value, filling a row of the two-column grid. The value keeps its
    // fixed width of 120 when its text changes, so updates do not disturb the layout.
    auto bound = [&](const char* label, const gum::Path& path) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, label), 0, labelFlags);
        auto* value = new GumStaticText(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                        wxSize(120, -1), wxST_NO_AUTORESIZE);
        // The dialog's own text colour (the program's static text picks one
        // for the dark pane background).
        value->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
        value->SetPath(path);
        grid->Add(value, 0, wxALIGN_CENTER_VERTICAL);
    };
    bound("Name:", PathAnalyserName);
    bound("API/DLL version:", PathAnalyserVersion);
    grid->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, "Status:"), 0, labelFlags);
    m_statusText = new wxStaticText(box->GetStaticBox(), wxID_ANY, wxString(), wxDefaultPosition,
                                    wxSize(120, -1), wxST_NO_AUTORESIZE);
    grid->Add(m_statusText, 0, wxALIGN_CENTER_VERTICAL);
    bound("IP address:", PathAnalyserIpAddress);
    box->Add(grid, 0, wxALL, 5);
    column->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(panel, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxRIGHT | wxBOTTOM, 5);
    column->Add(buttons, 0, wxEXPAND);

    // Both controls exist by now, and filling them before the fit lets the sizer measure real
    // content.
    ShowType();
    UpdateStatus();
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    FitTitle(this);
    // Subscribing comes last, so a status notification always finds m_statusText already created.
    Subscribe(PathAnalyserStatus);
}

AnalyserCfgDialog::~AnalyserCfgDialog()
{
    // Done while the label still exists: the child windows are destroyed later, by the base class
    // destructor.
    UnsubscribeAll();
}

void AnalyserCfgDialog::OnPropertyChanged(const gum::Path&)
{
    // The path can be ignored because the dialog itself subscribes only to the status.
    UpdateStatus();
}

void AnalyserCfgDialog::ShowType()
{
    wxString type = "None";
    gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserType, &gum::Property::GetValue, type);
    // Selecting from code sends no wxEVT_COMBOBOX, so calling this from OnTypeSelected does not
    // start the bridge again.
    m_typeCombo->SetStringSelection(type);
}

void AnalyserCfgDialog::OnTypeSelected(wxCommandEvent& event)
{
    const int index = event.GetSelection();
    analyser::AnalyserManager* manager = analyser::AnalyserManager::Get();
    wxString why;
    // Without a manager this counts as not started, and why stays empty, so the message appears
    // without a detail paragraph.
    const bool started = manager && manager->CreateAnalyser(index, &why);
    // Choosing None never raises the error box, whatever CreateAnalyser returns.
    if (!started && index != 0)
        ShowMessageBox("Analyser bridge initialisation failed !" + (why.empty() ? wxString() : "\n\n" + why),
                       "Error", wxOK | wxCENTRE, nullptr);
    // Runs after success and failure alike, replacing the clicked entry with the type the tree
    // holds.
    ShowType();
}

void AnalyserCfgDialog::UpdateStatus()
{
    int32_t status = 0;
    // A failed read is treated as 0 and so shows Disconnected; any other value than 0 counts as
    // connected.
    if (!gum::GuardedGet(gum::Tree::Get(), GetLevel(), PathAnalyserStatus, &gum::Property::GetValue, status))
        status = 0;
    m_statusText->SetLabel(status != 0 ? "Connected" : "Disconnected");
}
