/*
 * Lays out two small modal forms, each a two-column grid of captions and text fields above a
 * shared row of buttons. The constructors do all the work: they fill the fields with the texts
 * they are given, attach the label validator and size the window. No event handler is bound here,
 * since wxDialog itself closes the form on the wxID_OK and wxID_CANCEL buttons that AddButtons
 * creates. What the user typed stays in the public field pointers, which are valid while the
 * dialog exists.
 */
#include "gui/presets/presetstoredlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// OK (the default button) and Cancel, right-aligned below the fields.
void AddButtons(wxDialog* dialog, wxSizer* top)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(dialog, wxID_OK, "OK", wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(dialog, wxID_CANCEL, "Cancel", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT);
}

}  // namespace

PresetStoreDlg::PresetStoreDlg(wxWindow* parent, const wxString& name, const wxString& description)
    : wxDialog(parent, wxID_ANY, "Save a preset", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE,
               "dialog")
{
    // One local validator serves both fields, because each wxTextCtrl keeps its own clone of it.
    const TextRuleValidator validator = LabelValidator(kMaxLength);

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    // The grid fills its two columns in the order of adding, so a caption and its field must be
    // added as a pair.
    auto row = [&](const wxString& caption, const wxString& value) {
        grid->Add(
            new wxStaticText(this, wxID_STATIC, caption, wxDefaultPosition, wxDefaultSize, 0, "staticText"),
            0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* field =
            new wxTextCtrl(this, wxID_ANY, value, wxDefaultPosition, wxSize(250, -1), 0, validator, "text");
        grid->Add(field, 1, wxEXPAND | wxALL, 5);
        return field;
    };
    m_name = row("Name:", name);
    m_description = row("Description:", description);
    top->Add(grid, 0, wxEXPAND);

    AddButtons(this, top);

    SetSizer(top);
    // Fits the window to the sizer and makes that its minimum size, so all the controls must be in
    // place by now.
    top->SetSizeHints(this);
    m_name->SetFocus();
}

CategoryNameDlg::CategoryNameDlg(wxWindow* parent, const wxString& name)
    : wxDialog(parent, wxID_ANY, "Rename a category", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_STATIC, "Name:", wxDefaultPosition, wxDefaultSize, 0, "staticText"),
              0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // kMaxLength is this class's own limit of 16, not the 24 of PresetStoreDlg.
    m_name = new wxTextCtrl(this, wxID_ANY, name, wxDefaultPosition, wxSize(200, -1), 0,
                            LabelValidator(kMaxLength), "text");
    grid->Add(m_name, 1, wxEXPAND | wxALL, 5);
    top->Add(grid, 0, wxEXPAND);
    AddButtons(this, top);
    SetSizer(top);
    top->SetSizeHints(this);
    m_name->SetFocus();
}
