// The security editors the Security page opens behind an owner password,
// and the "Change password" dialog they share.
//
// DeviceSecurityEditor edits the selected amplifier's owner, its password,
// the front-panel lock with its two exceptions, the locks of the network and
// sync-source settings and, in the "Preset library", the recall, overwrite
// and erase rights of each stored preset. PresetSecurityEditor edits the
// current preset's owner, password and per-function locks. Every control
// writes into the tree when it is operated; the communication layer sends
// each change to the amplifier at once. The dialogs close with "OK" only:
// there is nothing left to apply.
//
// Passwords: see securitypanel.h. The current password is compared exactly
// with the stored one before a new one is written; the new one leaves the
// program only as the string property the amplifier's protocol carries.
#pragma once

#include <memory>
#include <vector>

#include <wx/dataview.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "gum/path.h"
#include "gum/proxy.h"

class Button;
class DecoratedPanel;
class GumCheckBox;
class GumPadlock;
class GumPadlockBool;
class GumTextCtrl;
class SecurityMatrix;
class wxBoxSizer;
class wxButton;

// A GumTextCtrl for an owner name: the label characters, at most sixteen.
GumTextCtrl* NewOwnerField(wxWindow* parent, const gum::Path& path);

// "Change password": the current password, the new one and the new one
// again. OK is enabled while the last two are equal; the retype field shows
// green then, red otherwise. The fields are wiped when the dialog goes.
class PasswordEditor : public wxDialog {
public:
    explicit PasswordEditor(wxWindow* parent);
    ~PasswordEditor() override;

    void OnText(wxCommandEvent& event);

    wxTextCtrl* m_current = nullptr;
    wxTextCtrl* m_new = nullptr;
    wxTextCtrl* m_retype = nullptr;
    wxButton* m_ok = nullptr;
};

// The change-password flow on the password property `target`, for the
// editor `parent` (its proxy level writes): asks with a PasswordEditor,
// checks the current password, and writes the new one. Returns true when
// the new password was written (or equalled the stored one).
bool ChangePassword(wxWindow* parent, gum::Proxy& editor, const gum::Path& target);

// What both security editors are built of: one decorated panel whose boxes
// are filled in its own colour, the "Owner" box first (the owner's name and
// "Change password" for the owner's password) and "OK" last. The controls
// follow the selected device and whether it is online.
class SecurityEditor : public wxDialog, public gum::Proxy {
public:
    ~SecurityEditor() override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;
    // Enables the editing controls while the device is online.
    virtual void RefreshState() = 0;
    void OnChangePassword(wxCommandEvent& event);

    GumTextCtrl* m_owner = nullptr;
    Button* m_changePassword = nullptr;

protected:
    // The dialog, its panel in `background` and the "Owner" box, whose field
    // edits `owner` and whose "Change password" changes `password`; headings
    // are drawn in `headingColour`.
    SecurityEditor(wxWindow* parent, const wxString& title, const wxSize& size, const wxColour& background,
                   const wxColour& headingColour, const gum::Path& owner, const gum::Path& password);

    // A new box of the panel with its heading (none when empty); the caller
    // adds it to m_boxes.
    wxBoxSizer* NewBox(const wxString& heading);
    // Puts "OK" below the boxes and the panel into the dialog, widens it for
    // its title, gives the owner field the focus and starts following the
    // device's online state.
    void FinishLayout();
    // Whether the selected device is online, as the editor's level reads it.
    bool IsOnline() const;

    DecoratedPanel* m_panel = nullptr;
    wxBoxSizer* m_boxes = nullptr;  // the panel's boxes, top to bottom

private:
    wxColour m_background;
    wxColour m_headingColour;
    gum::Path m_password;
};

class PresetSecurityEditor : public SecurityEditor {
public:
    PresetSecurityEditor(wxWindow* parent, const wxString& title);
    ~PresetSecurityEditor() override;

    void RefreshState() override;

    Button* m_resetAll = nullptr;
    Button* m_allReadOnly = nullptr;
    Button* m_allHidden = nullptr;
    SecurityMatrix* m_matrix = nullptr;
};

// The "Preset library" model: categories 1 to 9, each with presets 0 to 9
// (category 0 holds the factory presets and is not listed). Columns: 0 the
// name, 1 the owner, 2 to 4 whether recall, overwrite ("Modify") and erase
// are withdrawn (true = withdrawn, the inverse of the tree's rights).
// Values are read from the tree whenever the view asks; when preset
// information arrives the rows are refreshed once per turn of the event
// loop, since the native view keeps what it showed until told.
class PresetModel : public wxDataViewModel, public gum::Proxy {
public:
    struct Node {
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        gum::Path path;  // the category or preset element; empty for the root
    };

    // `device`: the device element, e.g. "/Global/Project/Devices/
    // $SELECTED_DEVICE".
    explicit PresetModel(const gum::Path& device);

    unsigned int GetColumnCount() const override { return 5; }
    wxString GetColumnType(unsigned int column) const override;
    void GetValue(wxVariant& variant, const wxDataViewItem& item, unsigned int column) const override;
    // Writes a right; true when the tree took the value or already held it.
    bool SetValue(const wxVariant& variant, const wxDataViewItem& item, unsigned int column) override;
    wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    bool IsContainer(const wxDataViewItem& item) const override;
    unsigned int GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override;

    // The row of a category (1 to 9) or of a preset in it; invalid otherwise.
    wxDataViewItem CategoryItem(int category) const;
    wxDataViewItem PresetItem(int category, int preset) const;
    // How often the rows were refreshed after tree changes (a test aid).
    int GetRefreshCount() const { return m_refreshCount; }

protected:
    ~PresetModel() override;

private:
    static const Node* NodeOf(const wxDataViewItem& item) { return static_cast<const Node*>(item.GetID()); }
    void ScheduleRefresh();

    Node m_root;
    bool m_refreshPending = false;
    int m_refreshCount = 0;
};

// Draws a right as a padlock (red: withdrawn, green: granted) and toggles it
// on activation, through the model.
class PadlockRenderer : public wxDataViewCustomRenderer {
public:
    PadlockRenderer();

    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    wxSize GetSize() const override { return wxSize(20, 20); }
    bool Render(wxRect cell, wxDC* dc, int state) override;
    // Toggles the cell's right; false when the model did not take it.
    bool ActivateCell(const wxRect& cell, wxDataViewModel* model, const wxDataViewItem& item,
                      unsigned int column, const wxMouseEvent* mouseEvent) override;

    bool m_value = false;
};

class DeviceSecurityEditor : public SecurityEditor {
public:
    DeviceSecurityEditor(wxWindow* parent, const wxString& title);
    ~DeviceSecurityEditor() override;

    // Hides the front-panel controls on models without them and enables the
    // editing controls while the device is online.
    void RefreshState() override;

    GumPadlockBool* m_frontLock = nullptr;
    GumCheckBox* m_allowMute = nullptr;
    GumCheckBox* m_allowRecall = nullptr;
    GumPadlock* m_networkLock = nullptr;
    GumPadlock* m_sourcesLock = nullptr;
    wxDataViewCtrl* m_view = nullptr;
    PresetModel* m_model = nullptr;  // one reference held here, one by the view
};
