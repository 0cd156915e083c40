// The dashboard's "Security" page: who owns the selected amplifier and the
// preset it runs, the amplifier's three locks and the preset's per-function
// locks, all read-only; and the two ways into the security editors, each
// behind its owner's password.
//
// Passwords are the amplifier's own: it keeps them as plain strings and its
// protocol carries them so, and the tree mirrors them (marked secret). The
// amplifier has no login, so the comparison made here is the only gate.
// A stored password is read only to be compared, in memory and exactly
// (case, length, no trimming); a typed one lives in its masked field and in
// that comparison. Neither is logged or shown anywhere. A stored password
// that cannot be read matches nothing; an empty one (the amplifier's
// unconfigured state) is matched by an empty entry.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>
#include <wx/textctrl.h>


#include "gum/path.h"
#include "gum/proxy.h"
#include "gumctrl/decoratedpanel.h"
#include "widgets/textrule.h"

class Button;
class GumPadlock;
class GumPadlockBool;
class GumStaticText;
class SecurityMatrix;

// --- paths shared by the page and the editors ----------------------------------
// Below "/Global/Project/Devices/$SELECTED_DEVICE"; the variable is resolved
// at each use.
const gum::Path& PathSecurityOwner();          // Security "Owner"
const gum::Path& PathSecurityPassword();       // Security "Password"
const gum::Path& PathSecurityFrontLocked();    // Security "Front locked"
const gum::Path& PathSecurityAllowMute();      // Security "Allow mute"
const gum::Path& PathSecurityAllowRecall();    // Security "Allow recall"
const gum::Path& PathSettingsNetwork();        // the element Settings/Network (its levels)
const gum::Path& PathSettingsSyncSources();    // the element Settings/Audio Sync/Sources
const gum::Path& PathCurrentPresetOwner();     // Presets/Current "Owner"
const gum::Path& PathCurrentPresetPassword();  // Presets/Current "Password"

// Command ids of the page's and editors' buttons.
enum SecurityIds {
    kIdSecurityDeviceEdit = 8499,
    kIdSecurityPresetEdit = 8500,
    kIdSecurityChangePassword = 8501,
};

// --- password rules ---------------------------------------------------------------
constexpr int kPasswordMaxLength = 8;
constexpr int kOwnerMaxLength = 16;
// Space, A to Z, a to z, 0 to 9.
extern const char* const kPasswordCharacters;

// The password rule: password characters, at most eight, typed or pasted.
TextRuleValidator PasswordValidator();
// A masked single-line field `width` pixels wide that takes at most eight
// password characters, typed or pasted (a paste that holds any other
// character, or more, is refused whole).
wxTextCtrl* NewPasswordField(wxWindow* parent, int width);
// Clears a password field (and the text the toolkit keeps for undo).
void WipePasswordField(wxTextCtrl* field);
// Overwrites the characters of a string that held a password, then empties
// it.
void WipeSecret(wxString& text);

// True when `typed` equals the password stored at `stored`, read by `reader`
// at its level; a password that cannot be read matches nothing.
bool PasswordMatches(const gum::Proxy& reader, const gum::Path& stored, const wxString& typed);

// "Ask for a password": a prompt, one masked field and OK / Cancel. After
// ShowModal returns wxID_OK the caller reads the field; the field is wiped
// when the dialog goes.
class PasswordEntry : public wxDialog {
public:
    PasswordEntry(wxWindow* parent, const wxString& title, const wxString& prompt);
    ~PasswordEntry() override;

    wxTextCtrl* m_password = nullptr;
};

class SecurityPanel : public DecoratedPanel, public gum::Proxy {
public:
    explicit SecurityPanel(wxWindow* parent);
    ~SecurityPanel() override;

    void OnVariableChanged(gum::PathName variable) override;
    void OnPropertyChanged(const gum::Path& path) override;

    // Shows, hides, enables and disables the page's controls for the
    // selected device.
    void RefreshState();
    // The two "Edit" buttons: the owner password, then the editor.
    void OnEdit(wxCommandEvent& event);

    // The page's parts, for its owner and tests; owned by the window.
    wxSizer* m_deviceBox = nullptr;
    wxSizer* m_padlockRow = nullptr;
    Button* m_deviceEdit = nullptr;
    Button* m_presetEdit = nullptr;
    GumStaticText* m_deviceOwner = nullptr;
    GumStaticText* m_presetOwner = nullptr;
    GumPadlockBool* m_frontLock = nullptr;
    GumPadlock* m_networkLock = nullptr;
    GumPadlock* m_sourcesLock = nullptr;
    SecurityMatrix* m_matrix = nullptr;

private:
    void EditDevice();
    void EditPreset();
    // Asks for the owner password in a PasswordEntry; true when one was
    // given and matches `stored`, else the bell rings (not after Cancel).
    bool AskPassword(const wxString& title, const wxString& prompt, const gum::Path& stored,
                     bool centreOnScreen);
    wxString ReadText(const gum::Path& path, const wxString& fallback) const;
};
