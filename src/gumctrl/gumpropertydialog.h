// A modal dialog that edits every attribute of one property of the object
// tree (type, extended type, name, description, value and default, limits
// and unit of numbers, read and write levels), or adds a new property to an
// element. It works on the tree directly, at its own proxy level, and does
// not follow the tree while it is open.
//
// The mode comes from the tree: a path naming an existing property edits it
// ("Edit property"); any other path adds a property, named by the Name
// field, to the element the path names ("Add a property").
//
// OK writes the fields; whatever the object model refuses (a rename, a
// value, a limit, a level...) is logged as an error and keeps the dialog
// open with what the user typed; an unchanged or clamped value is no
// refusal. Numbers keep the exact value read: a field left alone writes
// back exactly that. Secret values (model::IsSecretProperty, or the
// extended type "Password" being typed) are shown in password fields only.
//
// GUI thread only.
#pragma once

#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "gum/path.h"
#include "gum/proxy.h"
#include "gumctrl/numberfield.h"

namespace gum {

class GumPropertyDialog : public wxDialog, public Proxy {
public:
    enum { ID_TYPE = 6000, ID_MIN = 6001, ID_MAX = 6002 };

    // Shows the dialog for `path` over `parent` and returns wxID_OK when OK
    // succeeded (the path then names the property under its final name),
    // wxID_CANCEL otherwise.
    static int Run(Path& path, wxWindow* parent);

    GumPropertyDialog(wxWindow* parent, const Path& path);
    ~GumPropertyDialog() override;

    bool TransferDataToWindow() override;
    bool TransferDataFromWindow() override;
    // Adapts the numeric fields and the visible value group to a type id.
    void UpdateForType(int type);

    const Path& GetPath() const { return m_path; }
    bool IsAddMode() const { return m_add; }

    // The fields, for owners and tests.
    wxComboBox* TypeList() const { return m_type; }
    wxTextCtrl* NameField() const { return m_name; }
    wxTextCtrl* ExTypeField() const { return m_exType; }
    wxTextCtrl* DescriptionField() const { return m_description; }
    wxTextCtrl* TextCurrentField() const { return m_textCurrent; }
    wxTextCtrl* TextDefaultField() const { return m_textDefault; }
    wxTextCtrl* UnitField() const { return m_unit; }
    NumberField* CurrentField() const { return m_current; }
    NumberField* MinField() const { return m_min; }
    NumberField* MaxField() const { return m_max; }
    NumberField* DefaultField() const { return m_default; }
    NumberField* ReadField() const { return m_read; }
    NumberField* WriteField() const { return m_write; }
    bool IsStringGroupShown() const;
    bool IsNumberGroupShown() const;
    bool AreValuesMasked() const { return m_masked; }

private:
    void CreateControls();
    void OnTypeSelected(wxCommandEvent& event);
    void OnLimitChanged(wxSpinDoubleEvent& event);
    void OnExTypeText(wxCommandEvent& event);
    // Shows the text values in password fields, or in plain ones.
    void SetMasked(bool masked);
    bool IsSecret() const;
    bool WriteNumbers(uint32_t type, Error& err);
    // Logs a refused step; false when it was a refusal.
    bool Check(bool ok, const Error& err);

    Path m_path;
    bool m_add = false;
    bool m_masked = false;
    bool m_failed = false;  // a step of the current save was refused
    Error m_lastError;

    wxTextCtrl* m_name = nullptr;
    wxTextCtrl* m_exType = nullptr;
    wxTextCtrl* m_description = nullptr;
    wxTextCtrl* m_textCurrent = nullptr;
    wxTextCtrl* m_textDefault = nullptr;
    wxTextCtrl* m_unit = nullptr;
    NumberField* m_current = nullptr;
    NumberField* m_min = nullptr;
    NumberField* m_max = nullptr;
    NumberField* m_default = nullptr;
    NumberField* m_read = nullptr;
    NumberField* m_write = nullptr;
    wxComboBox* m_type = nullptr;
    wxStaticBoxSizer* m_stringGroup = nullptr;
    wxStaticBoxSizer* m_numberGroup = nullptr;
    wxFlexGridSizer* m_stringGrid = nullptr;
    // Numeric fields (current, min, max, default) whose value the object
    // model would not give (a float's open limit), with what they showed
    // instead: left so, they write nothing.
    struct Unread {
        bool unread = false;
        ExactNumber shown;
    } m_unread[4];
};

}  // namespace gum
