/*
 * Displays the owner and locks of the selected device and of its current preset, and opens an
 * editor for either one once the matching owner password has been typed. The path functions at the
 * top name the tree properties that the panel and the editors work on. RefreshState runs when the
 * selected device or a subscribed property changes, and decides which boxes are visible and which
 * "Edit" button is enabled. A click goes from OnEdit to EditDevice or EditPreset, then through
 * AskPassword and PasswordMatches, and only a match opens the modal editor. The password helpers
 * also serve the "Change password" dialog, and whoever copies a password out of a field must wipe
 * that copy.
 */
#include "gui/settings/securitypanel.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "gui/pane/pane.h"
#include "gui/settings/securityeditors.h"
#include "gum/guarded.h"
#include "gum/tree.h"
#include "gum/utils.h"
#include "gumctrl/boundcontrols.h"
#include "gumctrl/boundmeters.h"
#include "gumctrl/securitymatrix.h"
#include "model/gui_paths.h"
#include "widgets/bell.h"
#include "widgets/button.h"
#include "widgets/resprov.h"
#include "widgets/statictext.h"
#include "widgets/textrule.h"
#include "widgets/titlefit.h"

namespace {

constexpr int kFontPadlock = 3;

// Each call allocates a new path that is never freed. Callers therefore keep the returned
// reference in a function-level static, so that each path is built once; calling this directly on
// every read would use up memory.
const gum::Path& Make(const wxString& element, const char* property)
{
    // Built on first use and kept for the whole process, like the interned
    // names they hold.
    return *new gum::Path(PathSelectedDevice + gum::Path(element, property));
}

// The property holds the version as dotted text, which RefreshState turns into a number for
// comparison.
const gum::Path& ArmVersion()
{
    static const gum::Path& path = Make("About/Version", "ARM");
    return path;
}

const gum::Path& DeviceLabel()
{
    static const gum::Path& path = Make("About", "Label");
    return path;
}

const gum::Path& CurrentPresetName()
{
    static const gum::Path& path = Make("Presets", "Current preset backupname");
    return path;
}

// Firmware 1.5.0.0 and newer keep owners and locks.
constexpr uint32_t kOldestSecureFirmware = 0x0104FFFF;

// RefreshState compares this exactly with the element's type, so the superscript character has to
// be part of it.
const wxString& ModelM2()
{
    static const wxString name = wxString::FromUTF8("Sorvani-M\u00b2");
    return name;
}

}  // namespace

const gum::Path& PathSecurityOwner()
{
    static const gum::Path& path = Make("Security", "Owner");
    return path;
}
const gum::Path& PathSecurityPassword()
{
    static const gum::Path& path = Make("Security", "Password");
    return path;
}
const gum::Path& PathSecurityFrontLocked()
{
    static const gum::Path& path = Make("Security", "Front locked");
    return path;
}
const gum::Path& PathSecurityAllowMute()
{
    static const gum::Path& path = Make("Security", "Allow mute");
    return path;
}
const gum::Path& PathSecurityAllowRecall()
{
    static const gum::Path& path = Make("Security", "Allow recall");
    return path;
}
const gum::Path& PathSettingsNetwork()
{
    static const gum::Path& path = Make("Settings/Network", "");
    return path;
}
const gum::Path& PathSettingsSyncSources()
{
    static const gum::Path& path = Make("Settings/Audio Sync/Sources", "");
    return path;
}
const gum::Path& PathCurrentPresetOwner()
{
    static const gum::Path& path = Make("Presets/Current", "Owner");
    return path;
}
// EditPreset checks the typed password against this property and the preset editor changes the
// same one, so a new password is asked for from the next "Edit" on.
const gum::Path& PathCurrentPresetPassword()
{
    static const gum::Path& path = Make("Presets/Current", "Password");
    return path;
}

// --- password rules ---------------------------------------------------------------

const char* const kPasswordCharacters = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// The hint in PasswordEditor describes these characters in words, so a change to the set must be
// made there as well. The length limit reaches that hint through the shared constant.
TextRuleValidator PasswordValidator()
{
    return TextRuleValidator(kPasswordCharacters, kPasswordMaxLength);
}

wxTextCtrl* NewPasswordField(wxWindow* parent, int width)
{
    // No length limit of the toolkit's own: it would cut a pasted password
    // short without a word.
    return new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(width, -1), wxTE_PASSWORD,
                          PasswordValidator());
}

// Does nothing for a null field.
void WipePasswordField(wxTextCtrl* field)
{
    if (!field)
        return;
    // ChangeValue sends no text event, unlike SetValue. That matters in PasswordEditor's
    // destructor, where an event would run OnText in the middle of the clean-up.
    field->ChangeValue(wxString());
    field->DiscardEdits();
    // Called last, so that the validator's helper finds the field already empty.
    TextRuleValidator::Rebase(field);
}

// Overwrites the characters before clearing, because clear() alone may leave them in the string's
// buffer: "abc" becomes three spaces and then an empty text.
void WipeSecret(wxString& text)
{
    for (wxString::iterator it = text.begin(); it != text.end(); ++it)
        *it = ' ';
    text.clear();
}

// The stored password is read at the reader's level, and a failed read is no match. An empty
// stored password matches an empty entry, so where none is set, confirming the empty field is
// enough.
bool PasswordMatches(const gum::Proxy& reader, const gum::Path& stored, const wxString& typed)
{
    wxString password;
    if (!gum::GuardedGet<wxString>(gum::Tree::Get(), reader.GetLevel(), stored, &gum::Property::GetValue,
                                   password))
        return false;
    // Exact: same length, same characters, case counts, nothing trimmed.
    const bool match = password.length() == typed.length() && password.compare(typed) == 0;
    // Wiped only after the result has been kept in a flag, since the comparison needs the text.
    WipeSecret(password);
    return match;
}

// --- PasswordEntry ------------------------------------------------------------------

PasswordEntry::PasswordEntry(wxWindow* parent, const wxString& title, const wxString& prompt)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(this, wxID_ANY, prompt);
    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold.MakeBold();
    text->SetFont(bold);
    sizer->Add(text, 0, wxEXPAND | wxALL, 5);
    m_password = NewPasswordField(this, 250);
    sizer->Add(m_password, 0, wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxALIGN_RIGHT);
    SetSizerAndFit(sizer);
    // The step before sized the dialog to its contents only; the title may hold a long device or
    // preset name and need more width.
    FitTitle(this);
    m_password->SetFocus();
}

// Runs before the base class destroys the child windows, so the field can still be emptied.
// AskPassword relies on this when it lets the entry go out of scope.
PasswordEntry::~PasswordEntry()
{
    WipePasswordField(m_password);
}

// --- SecurityPanel ------------------------------------------------------------------

namespace {

// An inner box's texts and padlocks sit on its light fill.
template <class W>
W* OnLight(W* w)
{
    // The text colour is derived from the fill, so the two are set together. Returning the control
    // with its own type lets a call wrap a constructor inside an assignment or an Add.
    const wxColour light = ResProv::GetLightColour(kRoleWidgetBackground);
    w->SetBackgroundColour(light);
    w->SetForegroundColour(TextColourFor(light));
    return w;
}

// An owner's name beside its "Owner:" label: in the label's font, as wide
// as the longest name an owner field takes (of the widest characters), so
// no name is cut and the box keeps its width from owner to owner.
GumStaticText* OwnerValue(wxWindow* parent)
{
    auto* t = OnLight(new GumStaticText(parent, wxID_ANY, wxString()));
    const wxString longest = WidestText(t, wxString::FromUTF8(kLabelCharacters), kOwnerMaxLength);
    // Two pixels are added to the measured text: if sixteen of the widest characters took 176
    // pixels, the minimum would be 178. The height of -1 leaves that dimension to the control.
    t->SetMinSize(wxSize(t->GetTextExtent(longest).x + 2, -1));
    return t;
}

TitleStaticText* Title(wxWindow* parent, const wxString& text)
{
    auto* t = new TitleStaticText(parent, wxID_ANY, text);
    t->SetForegroundColour(ResProv::GetLightColour(kRoleText));
    return t;
}

}  // namespace

SecurityPanel::SecurityPanel(wxWindow* parent)
    : DecoratedPanel(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kPaneStyle,
                     "DecoratedPanel")
{
    SetBackgroundColour(ResProv::GetDarkColour(kRoleWidgetBackground));
    const wxColour light = ResProv::GetLightColour(kRoleWidgetBackground);
    wxFont padlockFont = ResProv::GetFont(kFontPadlock);
    // The height is fixed at 12 pixels, and a width of 0 leaves the matching character width to
    // the font system.
    padlockFont.SetPixelSize(wxSize(0, 12));

    auto* main = new wxBoxSizer(wxVERTICAL);

    // Device: owner, the three locks, "Edit".
    auto* device = new wxBoxSizer(wxVERTICAL);
    // Kept as a member because RefreshState hides the whole box for a virtual device.
    m_deviceBox = device;
    AddDecoration(device, kCornersAll);
    device->Add(Title(this, "Device"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    auto* deviceRow = new wxBoxSizer(wxHORIZONTAL);
    auto* ownerBox = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(ownerBox, kCornersAll);
    SetDecorationColour(ownerBox, light);
    ownerBox->Add(OnLight(new StaticText(this, wxID_ANY, "Owner:")), 0, wxALIGN_CENTRE_VERTICAL | wxALL, 8);
    m_deviceOwner = OwnerValue(this);
    m_deviceOwner->SetPath(PathSecurityOwner());
    ownerBox->Add(m_deviceOwner, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 8);
    deviceRow->Add(ownerBox, 0, wxEXPAND | wxALL, 5);

    auto* padlocks = new wxBoxSizer(wxHORIZONTAL);
    // Kept apart from the device box, since RefreshState can hide the padlocks alone while the
    // owner and "Edit" stay visible.
    m_padlockRow = padlocks;
    AddDecoration(padlocks, kCornersAll);
    SetDecorationColour(padlocks, light);
    m_frontLock = OnLight(new GumPadlockBool(this, "Front panel", 2));
    m_networkLock = OnLight(new GumPadlock(this, "Network settings"));
    m_sourcesLock = OnLight(new GumPadlock(this, "Audio sync sources"));
    m_networkLock->SetMode(3);
    m_sourcesLock->SetMode(3);
    m_frontLock->SetPath(PathSecurityFrontLocked());
    m_networkLock->SetPath(PathSettingsNetwork());
    m_sourcesLock->SetPath(PathSettingsSyncSources());
    // The casts give the list one element type, the common base of the two kinds of padlock.
    for (Padlock* lock : {static_cast<Padlock*>(m_frontLock), static_cast<Padlock*>(m_networkLock),
                          static_cast<Padlock*>(m_sourcesLock)}) {
        // The padlocks here only display; the device's locks are changed in the editor behind the
        // password.
        lock->SetReadOnly(true);
        lock->SetFont(padlockFont);
        // Has to follow SetFont, so that the initial size is worked out with the padlock font.
        lock->SetInitialSize(wxDefaultSize);
        padlocks->Add(lock, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 6);
    }
    deviceRow->Add(padlocks, 0, wxEXPAND | wxTOP | wxBOTTOM | wxRIGHT, 5);
    deviceRow->AddStretchSpacer();
    m_deviceEdit = new Button(this, kIdSecurityDeviceEdit, "Edit", wxDefaultPosition, wxSize(70, 24));
    // Both "Edit" buttons start disabled and stay so until RefreshState finds a device that
    // qualifies.
    m_deviceEdit->Disable();
    deviceRow->Add(m_deviceEdit, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 10);
    device->Add(deviceRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
    main->Add(device, 0, wxEXPAND | wxALL, 5);

    // Preset: owner, "Edit" and the per-function locks.
    auto* preset = new wxBoxSizer(wxVERTICAL);
    AddDecoration(preset, kCornersAll);
    preset->Add(Title(this, "Preset"), 0, wxALIGN_CENTRE_HORIZONTAL | wxALL, 5);
    auto* presetRow = new wxBoxSizer(wxHORIZONTAL);
    auto* presetOwnerBox = new wxBoxSizer(wxHORIZONTAL);
    AddDecoration(presetOwnerBox, kCornersAll);
    SetDecorationColour(presetOwnerBox, light);
    presetOwnerBox->Add(OnLight(new StaticText(this, wxID_ANY, "Owner:")), 0, wxALIGN_CENTRE_VERTICAL | wxALL,
                        8);
    m_presetOwner = OwnerValue(this);
    m_presetOwner->SetPath(PathCurrentPresetOwner());
    presetOwnerBox->Add(m_presetOwner, 0, wxALIGN_CENTRE_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 8);
    presetRow->Add(presetOwnerBox, 0, wxEXPAND | wxALL, 5);
    presetRow->AddStretchSpacer();
    m_presetEdit = new Button(this, kIdSecurityPresetEdit, "Edit", wxDefaultPosition, wxSize(70, 24));
    m_presetEdit->Disable();
    presetRow->Add(m_presetEdit, 0, wxALIGN_CENTRE_VERTICAL | wxALL, 10);
    preset->Add(presetRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_matrix = new SecurityMatrix(this, false);
    preset->Add(m_matrix, 1, wxEXPAND | wxALL, 10);
    main->Add(preset, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);

    SetSizer(main);
    // Both buttons share one handler, which tells them apart by the event's identifier.
    Bind(wxEVT_BUTTON, &SecurityPanel::OnEdit, this, kIdSecurityDeviceEdit);
    Bind(wxEVT_BUTTON, &SecurityPanel::OnEdit, this, kIdSecurityPresetEdit);

    // The page follows the device going on- and offline, and its firmware
    // version and kind, which may arrive after it came online.
    Subscribe(PathDeviceOnline);
    Subscribe(PathDeviceVirtual);
    Subscribe(ArmVersion());
}

SecurityPanel::~SecurityPanel() = default;

void SecurityPanel::OnVariableChanged(gum::PathName variable)
{
    if (variable == SelectedDeviceVariable())
        RefreshState();
}

// These are the same three paths the constructor subscribes to. A further property that
// RefreshState depends on must be added in both places.
void SecurityPanel::OnPropertyChanged(const gum::Path& path)
{
    if (path.Matches(PathDeviceOnline) || path.Matches(PathDeviceVirtual) || path.Matches(ArmVersion()))
        RefreshState();
}

// An online virtual device shows no device box but allows preset editing. An online real device
// allows both kinds of editing with recent firmware and neither with older firmware. Offline, both
// buttons are disabled, while the boxes still follow the kind of device.
void SecurityPanel::RefreshState()
{
    gum::Tree* tree = gum::Tree::Get();
    bool online = false, isVirtual = false;
    // Each failed read falls back to false, so an unknown online state disables editing and an
    // unknown kind is treated as a real device.
    if (!gum::GuardedGet<bool>(tree, GetLevel(), PathDeviceOnline, &gum::Property::GetValue, online))
        online = false;
    if (!gum::GuardedGet<bool>(tree, GetLevel(), PathDeviceVirtual, &gum::Property::GetValue, isVirtual))
        isVirtual = false;
    bool recent = false, m2 = false;
    // A virtual device is not asked for its firmware or type, so recent stays false for it; this
    // is why the preset button below tests isVirtual separately.
    if (!isVirtual) {
        wxString arm;
        uint32_t version = 0;
        if (gum::GuardedGet<wxString>(tree, GetLevel(), ArmVersion(), &gum::Property::GetValue, arm))
            version = ParseIPv4(arm);
        recent = (version & 0x7FFFFFFFu) > kOldestSecureFirmware;
        wxString type;
        m2 = GetElementExType(PathSelectedDevice, type) && type == ModelM2();
    }
    m_deviceBox->ShowItems(!isVirtual);
    // Must follow the call for the device box: showing the outer sizer also shows everything
    // nested in it, which would bring the padlocks back on the model without them.
    m_padlockRow->ShowItems(!isVirtual && !m2);
    m_deviceEdit->Enable(online && recent && !isVirtual);
    m_presetEdit->Enable(online && (recent || isVirtual));
    // Hiding items frees space only once the sizers are laid out again, and the repaint brings the
    // panel's own drawing in line with the new layout.
    Layout();
    Refresh();
}

// Strip returns a trimmed copy that serves only the test for blank text: a name of three spaces
// gives the fallback, while a name with spaces around it is returned unchanged.
wxString SecurityPanel::ReadText(const gum::Path& path, const wxString& fallback) const
{
    wxString text;
    // An empty (or blank) name reads as the fallback too: a title never ends
    // in a bare dash.
    if (!gum::GuardedGet<wxString>(gum::Tree::Get(), GetLevel(), path, &gum::Property::GetValue, text) ||
        text.Strip(wxString::both).empty())
        return fallback;
    return text;
}

void SecurityPanel::OnEdit(wxCommandEvent& event)
{
    if (event.GetId() == kIdSecurityDeviceEdit)
        EditDevice();
    else if (event.GetId() == kIdSecurityPresetEdit)
        EditPreset();
}

// Gives one attempt per click. Cancel returns false silently, while a wrong or unreadable password
// returns false after the bell, and the user has to press "Edit" again.
bool SecurityPanel::AskPassword(const wxString& title, const wxString& prompt, const gum::Path& stored,
                                bool centreOnScreen)
{
    bool match = false;
    {
        PasswordEntry entry(this, title, prompt);
        if (centreOnScreen)
            entry.CentreOnScreen(wxBOTH);
        else
            entry.CentreOnParent(wxBOTH);
        if (entry.ShowModal() != wxID_OK)
            return false;
        wxString typed = entry.m_password->GetValue();
        match = PasswordMatches(*this, stored, typed);
        WipeSecret(typed);
    }  // the entry and its field go before anything else opens
    if (!match)
        RingBell();
    return match;
}

void SecurityPanel::EditDevice()
{
    // Read once and used for both windows, so the editor carries the same title as the password
    // prompt even if the label changes in between.
    const wxString title = "Device security - " + ReadText(DeviceLabel(), "No name");
    if (!AskPassword(title, "Enter device's owner password:", PathSecurityPassword(), true))
        return;
    DeviceSecurityEditor editor(this, title);
    editor.CentreOnScreen(wxBOTH);
    // The result is ignored because the editor writes each change as it is made, leaving nothing
    // to apply or undo here.
    editor.ShowModal();
}

void SecurityPanel::EditPreset()
{
    const wxString title = "Preset security - " + ReadText(CurrentPresetName(), "Current");
    // A cancelled or wrong entry leaves before the trigger at the end, as no lock can have been
    // changed by then.
    if (!AskPassword(title, "Enter preset's owner password:", PathCurrentPresetPassword(), false))
        return;
    PresetSecurityEditor editor(this, title);
    editor.CentreOnScreen(wxBOTH);
    editor.ShowModal();
    // However it closed, the locks may have changed the gangs the ganging
    // pane shows.
    TriggerProperty(PathTriggerRefreshGanging);
}
